#pragma once

// "Выход" given and run to its end, for a test outside every handler of the
// event loop: the program's exit returns at once and goes on on a timer,
// so the events are handled here until it has ended.

#include "ui/mainwindow/Main.h"

#include <QEventLoop>
#include <QObject>

namespace korvane::test {

inline void ExitToItsEnd(TMainForm& form)
{
    if (!form.BeginExit() || form.ExitHasEnded())
        return;
    QEventLoop loop;
    QObject::connect(&form, &TMainForm::ExitEnded, &loop, &QEventLoop::quit);
    if (!form.ExitHasEnded())
        loop.exec();
}

} // namespace korvane::test
