#pragma once

// The whole program with station 3456 alone on channel 1's line
// (tests/e2e/data/station-3456-calls.scenario) and an empty outgoing
// folder: the channel waits idle for the station's call, whose '+' comes
// long after the channel's start has had its clearing confirmed, however
// slowly the program starts; the station then sends its telegram.

#include "tests/e2e/ProgramRig.h"

#include "ui/channel/TxChWind.h"
#include "ui/mainwindow/Main.h"
#include "ui/mainwindow/StatusPanels.h"

#include <QFile>

#include <gtest/gtest.h>

namespace korvane::test {

class Station3456CallsRig : public ProgramRig {
protected:
    void SetUp() override
    {
        ProgramRig::SetUp();
        if (HasFatalFailure())
            return;
        qputenv("KORVANE_COM1", QByteArray("sim:" KORVANE_E2E_DATA "/station-3456-calls.scenario"));
        for (const QString& name : FilesIn(outgoing, QStringLiteral("*.TLG")))
            ASSERT_TRUE(QFile::remove(outgoing + QLatin1Char('/') + name)) << name.toStdString();
    }

    // Channel 1's window once the station's telegram is coming in: in
    // automatic mode the window shows the step that runs, and the
    // reception step with the telegram's start on the screen is a live
    // connection. Null when that is not so within two minutes (a bound for
    // a slow machine: the wait ends as soon as it is there).
    TTxChannelWindow* WaitForTheReception()
    {
        TMainForm& form = program->MainForm();
        TTxChannelWindow* window = nullptr;
        const bool receiving = RunUntil(
            [&] {
                window = form.ChannelWindowOf(1);
                return window && window->StatusBar1()->PanelText(3) == QStringLiteral("Прием данных")
                    && window->Memo()->toPlainText().contains(QStringLiteral("ZCZC"));
            },
            120);
        return receiving ? window : nullptr;
    }
};

} // namespace korvane::test
