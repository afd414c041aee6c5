// The program entry.
// The program entry: the application object, the operator's boxes and
// sounds, and the program's windows (TProgram) in their order.

#include "platform/AudioToneOutput.h"
#include "platform/Clock.h"
#include "platform/QtWavePlayer.h"
#include "platform/ToneSystemBeep.h"
#include "support/LogFile.h"
#include "support/Tunes.h"
#include "ui/program/DisplayFallback.h"
#include "ui/program/ExitSignals.h"
#include "ui/program/ProgramLanguage.h"
#include "ui/program/Program.h"
#include "ui/program/SimulatedChannels.h"
#include "ui/program/SingleInstance.h"
#include "ui/program/ToolkitTranslations.h"
#include "ui/toolkit/QtMessageBox.h"

#ifdef KORVANE_WITH_SIM
#include "sim/SimPortFactory.h"
#endif

#include <QApplication>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <optional>

using namespace korvane;

namespace {

// Whether this start runs as the program: the first instance. A second start
// brings the running program forward and ends, having touched no file; it
// says so on the console. A start made only to hand over (KORVANE_HAND_OVER=1,
// the start script's when it finds the program running) never runs as the
// program, not even when the running one has ended meanwhile: its file lies
// in no program folder.
bool BecomeFirstOrHandOver(SingleInstance& instance)
{
    const bool handOverOnly = qEnvironmentVariable("KORVANE_HAND_OVER") == QLatin1String("1");
    if (!handOverOnly && instance.TryBecomeFirst())
        return true;
    const bool raised = instance.AskFirstToRaise();
    std::fputs(raised ? "Программа уже запущена: её главное окно выведено вперёд.\n"
                      : "Программа уже запущена (она сейчас запускается или завершается); второй запуск завершён.\n",
               stderr);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // A display named but not answering runs the program without windows:
    // the toolkit alone would end it at once, a hand-over start too.
    const DisplayFallback displays(argc, argv);
    QApplication app(argc, argv);
    if (const QString line = displays.NoWindowsLine(QGuiApplication::platformName()); !line.isEmpty())
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);

    SingleInstance instance(SingleInstance::DefaultKey());
    if (!BecomeFirstOrHandOver(instance))
        return 0;

    QApplication::setApplicationName(QStringLiteral("Korvane 2"));
    ToolkitTranslator toolkitTexts;
    UseRussianLanguage(toolkitTexts);

#ifdef KORVANE_WITH_SIM
    // KORVANE_COM<n>=sim:<scenario> puts channel n on a simulated network.
    sim::installSimulatedPorts();
#endif

    QtMessageBox box;
    // Every box of the start goes into the daily log, display or not.
    box.SetStarting(true);
    AudioToneOutput tone;
    ToneSystemBeep beep(tone);
    TunePlayer tunes(tone, systemClock());
    QtWavePlayer waves(WriteLogLine);

    // From here on a termination signal ends the program as "Выход" does.
    // One that comes while the program's windows are being made (the
    // channels already run, and a box of the start may wait for the
    // operator) cancels the start's boxes; the end follows once the main
    // window is up.
    ExitSignals exitSignals;
    std::optional<int> signalledAtStart;
    QTimer startBoxes;
    startBoxes.setInterval(50);
    QObject::connect(&startBoxes, &QTimer::timeout, &app, [] { TMainForm::CancelWaitingBox(); });
    const QMetaObject::Connection atStart =
        QObject::connect(&exitSignals, &ExitSignals::Received, &app, [&](int signal) {
            if (!signalledAtStart)
                signalledAtStart = signal;
            TMainForm::CancelWaitingBox();
            startBoxes.start();
        });

    MainFormEnvironment env;
    env.Box = &box;
    env.Beep = &beep;
    env.Waves = &waves;
    env.Tunes = &tunes;
    TProgram program(env);
    TMainForm& mainForm = program.MainForm();
    // A channel on a simulated network says so: its calls reach no real line.
    for (const QString& line : SimulatedChannelLines([&mainForm](int c) { return mainForm.ChannelActive(c); })) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
        WriteLogLine(line);
    }
    QObject::connect(&instance, &SingleInstance::RaiseRequested, &mainForm, [&mainForm] {
        mainForm.WMRestoreApp();
        mainForm.raise();
        mainForm.activateWindow();
    });
    QObject::disconnect(atStart);
    startBoxes.stop();
    box.SetStarting(false);
    QObject::connect(&exitSignals, &ExitSignals::Received, &mainForm,
                     [&mainForm](int signal) { mainForm.ExitOnSignal(ExitSignals::Name(signal)); });
    mainForm.show();
    if (signalledAtStart)
        QTimer::singleShot(0, &mainForm, [&mainForm, signal = *signalledAtStart] {
            mainForm.ExitOnSignal(ExitSignals::Name(signal));
        });
    const int status = QApplication::exec();
    // Not 0 also when the operator (or a signal's bounded wait) left work unwritten.
    return status != 0 ? status : mainForm.ExitStatus();
}
