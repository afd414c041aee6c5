// The main window's shut-down: "Выход", a termination signal's end, the
// channels' shut-down and the wait for their disk work, all as steps on the
// exit's timer.
#include "ui/mainwindow/Main.h"

#include "engine/ChannelWindowCodes.h"
#include "engine/ChannelWindowState.h"
#include "engine/DiskThread.h"
#include "platform/MessageBox.h"
#include "platform/MessageCaptions.h"
#include "protocols/DriverModes.h"
#include "ui/mainwindow/StatusPanels.h"
#include "ui/telegrams/TxEdit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace korvane {

namespace {

constexpr int WaitStepMs = 50;
constexpr int MaxWaitSteps = 5;
// A write failed and nothing more was written for this long: the operator
// is asked (a signal's end waits longer: nobody may be there to see it).
constexpr std::uint64_t FailingAskMs = 2000;
constexpr std::uint64_t FailingSignalMs = 10000;
// The disk began and ended no step of the work for this long: it hangs.
constexpr std::uint64_t StalledMs = 45000;
// The status bar's panel that shows what is left.
constexpr int LeftPanel = 2;

} // namespace

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Closing_.load()) {
        event->accept();
        return;
    }
    event->ignore();
    env_.Box->show(QStringLiteral("Для завершения работы программы используйте команду \"Выход\""),
                   MessageCaption(MessageIcon::Information), MessageIcon::Information, MessageButtons::Ok);
}

bool TMainForm::BeginExit(ExitAsked asked)
{
    // "Выход" again while the exit waits for the disk: the operator need
    // not wait; asked now whether to.
    if (settling_.waiting && settling_.ask && !signalled_) {
        exitTimer_->stop();
        exitStep_ = {};
        settling_.waiting = false;
        AskAboutUnwrittenWork();
        return false;
    }
    // A second "Выход" while the exit is asked about or under way.
    if (exiting_ || Closing_.load())
        return false;
    exiting_ = true;
    if (GlobalModes.ExitConfirmation) {
        if (asked == ExitAsked::Confirmed ? !CloseEditors() : !ConfirmExit()) {
            exiting_ = false;
            return false;
        }
        exitLine_ = QStringLiteral("+++ Программа завершается");
    } else {
        if (!CloseEditors()) {
            exiting_ = false;
            return false;
        }
        exitLine_ = QStringLiteral("### Программа завершается");
    }
    ShutdownChannels([this] { SettleDiskWork(true, [this] { EndExit(); }); });
    return true;
}

bool TMainForm::ConfirmExit()
{
    const MessageResult answer =
        env_.Box->show(QStringLiteral("Вы уверены, что хотите выйти из программы KORVANE?"),
                       MessageCaption(MessageIcon::Question), MessageIcon::Question, MessageButtons::YesNo);
    if (answer == MessageResult::Yes && CloseEditors())
        return true;
    Closing_.store(false);
    return false;
}

bool TMainForm::CloseEditors()
{
    // Each editor asks its own question; one kept open keeps the program.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (qobject_cast<TEditForm*>(sub->widget()) && !sub->close())
            return false;
    return true;
}

void TMainForm::ExitOnSignal(const QString& signalName)
{
    // A box or dialog waiting for the operator goes first, as if cancelled
    // (the exit's question about unwritten work: the end without it); the
    // end follows once its wait has returned.
    if (CancelWaitingBox()) {
        QTimer::singleShot(WaitStepMs, this, [this, signalName] { ExitOnSignal(signalName); });
        return;
    }
    // Whoever asked to end may be gone with the terminal or the session:
    // the exit under way asks nothing more of the operator.
    signalled_ = true;
    if (exiting_ || Closing_.load())
        return; // ending already
    exiting_ = true;
    Log(QStringLiteral("### Получен сигнал %1").arg(signalName));
    exitLine_ = QStringLiteral("### Программа завершается");
    ShutdownChannels([this] { SettleDiskWork(false, [this] { EndExit(); }); });
}

bool TMainForm::CancelWaitingBox()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    return true;
}

void TMainForm::AfterStep(std::function<void()> step)
{
    exitStep_ = std::move(step);
    exitTimer_->start(WaitStepMs);
}

void TMainForm::ExitTimerTimer()
{
    // Taken out first: the step may set the next one.
    if (const std::function<void()> step = std::exchange(exitStep_, {}))
        step();
}

void TMainForm::WaitThen(std::function<bool()> done, int steps, std::function<void()> then)
{
    AfterStep([this, done = std::move(done), steps, then = std::move(then)]() mutable {
        if (done() || steps <= 1)
            then();
        else
            WaitThen(std::move(done), steps - 1, std::move(then));
    });
}

void TMainForm::ShutdownChannels(std::function<void()> then)
{
    // From here on no channel window shows a box of any kind.
    Closing_.store(true);
    actions_.ExitAction->setEnabled(false);
    ShutdownChannelsFrom(1, std::move(then));
}

void TMainForm::ShutdownChannelsFrom(int first, std::function<void()> then)
{
    for (int c = first; c <= kChannelCount; ++c) {
        TTxChannelDriver* d = scanner_ ? scanner_->Driver(c) : nullptr;
        if (!d)
            continue;
        bool hasWindow = false;
        {
            const EngineLock lock(scanner_->Mutex());
            // A channel in an alarm state gets no command and costs no wait:
            // the line alarms of the reception element show in the channel
            // state without the driver's alarm flag.
            if (!d->CurrentElement || ChannelStates::IsAlarm(d->ChannelState)
                || ChannelStates::IsAlarm(d->CurrentElement->State))
                continue;
            d->SetAlarm(0);
            hasWindow = dynamic_cast<ChannelWindowState*>(d->Window) != nullptr;
        }
        // Between the steps every timer and event runs: the operator may
        // close the channel window, which frees it. The driver and its
        // window are looked up anew at every step, and a window gone ends
        // the waits for it.
        const auto driverOf = [this, c]() -> TTxChannelDriver* { return scanner_ ? scanner_->Driver(c) : nullptr; };
        const auto windowOf = [this, driverOf]() -> ChannelWindowState* {
            TTxChannelDriver* driver = driverOf();
            if (!driver)
                return nullptr;
            const EngineLock lock(scanner_->Mutex());
            return dynamic_cast<ChannelWindowState*>(driver->Window);
        };
        // True also when the window has gone: nobody waits for it then.
        const auto windowShows = [windowOf](std::uint8_t code, std::uint8_t orCode) {
            return [windowOf, code, orCode] {
                ChannelWindowState* window = windowOf();
                return !window || window->MessageCode() == code || window->MessageCode() == orCode;
            };
        };
        auto next = [this, c, then = std::move(then)] { ShutdownChannelsFrom(c + 1, then); };
        // The last chunk of a reception is written, window or not.
        auto lastChunk = [this, driverOf, next = std::move(next)] {
            WaitThen(
                [driverOf] {
                    TTxChannelDriver* driver = driverOf();
                    return !driver || !driver->Events.has(DriverEvent::WriteChunk)
                        || driver->Events.has(DriverEvent::ChunkWritten);
                },
                MaxWaitSteps, next);
        };
        if (!hasWindow) {
            lastChunk();
            return;
        }
        auto clearDown = [this, windowOf, windowShows, lastChunk = std::move(lastChunk)] {
            ChannelWindowState* window = windowOf();
            if (!window) {
                lastChunk();
                return;
            }
            window->SetChannelCommand(ChannelCommands::Disconnect);
            WaitThen(windowShows(ChannelMessageCodes::Cleared, ChannelMessageCodes::Refused), MaxWaitSteps, lastChunk);
        };
        if (ChannelWindowState* window = windowOf(); window && !window->DialogMode()) {
            window->SetChannelCommand(ChannelCommands::Call);
            WaitThen(windowShows(ChannelMessageCodes::DialogFromIdle, ChannelMessageCodes::DialogFromIdle),
                     MaxWaitSteps, clearDown);
        } else {
            clearDown();
        }
        return;
    }
    if (then)
        then();
}

QStringList TMainForm::UnwrittenWork(int* pieces) const
{
    QStringList lines;
    int count = 0;
    for (int c = 1; c <= kChannelCount; ++c)
        if (TTxChannelDriver* d = scanner_ ? scanner_->Driver(c) : nullptr) {
            int n = 0;
            if (const QStringList files = d->UnwrittenFiles(&n); !files.isEmpty())
                lines << QStringLiteral("Канал %1: %2").arg(c).arg(files.join(QStringLiteral(", ")));
            count += n;
        }
    if (pieces)
        *pieces = count;
    return lines;
}

void TMainForm::ShowUnwrittenWork(const QStringList& left)
{
    statusBar_->SetPanelText(LeftPanel, left.isEmpty() ? QString()
                                                       : QStringLiteral("Запись на диск: %1").arg(left.join(QStringLiteral("; "))));
}

void TMainForm::SettleDiskWork(bool ask, std::function<void()> then)
{
    const std::uint64_t now = env_.Time->tickMs();
    settling_ = {};
    settling_.ask = ask;
    settling_.then = std::move(then);
    settling_.left = UnwrittenWork(&settling_.pieces);
    settling_.shrunkAt = now;
    settling_.movedAt = now;
    NoteDiskProgress(now);
    if (settling_.left.isEmpty()) {
        EndSettling();
        return;
    }
    ShowUnwrittenWork(settling_.left);
    // Meanwhile "Выход" asks at once whether to wait.
    if (ask)
        actions_.ExitAction->setEnabled(true);
    SettleLater();
}

void TMainForm::SettleLater()
{
    settling_.waiting = true;
    AfterStep([this] {
        settling_.waiting = false;
        SettleStep();
    });
}

void TMainForm::SettleStep()
{
    const std::uint64_t now = env_.Time->tickMs();
    int pieces = 0;
    const QStringList left = UnwrittenWork(&pieces);
    if (left.isEmpty()) {
        ShowUnwrittenWork({});
        EndSettling();
        return;
    }
    if (pieces < settling_.pieces || left != settling_.left) {
        settling_.shrunkAt = now;
        settling_.movedAt = now;
        ShowUnwrittenWork(left);
    }
    settling_.left = left;
    settling_.pieces = pieces;
    NoteDiskProgress(now);
    bool failing = false;
    for (int c = 1; c <= kChannelCount; ++c)
        if (TTxChannelDriver* d = scanner_ ? scanner_->Driver(c) : nullptr)
            failing = failing || d->WriteFailing();
    const bool asking = settling_.ask && !signalled_;
    const std::uint64_t failingFor = asking ? FailingAskMs : FailingSignalMs;
    // A disk that takes the work (however slowly) is waited for.
    const bool stuck = (failing && now - settling_.shrunkAt >= failingFor) || now - settling_.movedAt >= StalledMs;
    if (!stuck) {
        SettleLater();
        return;
    }
    if (asking)
        AskAboutUnwrittenWork();
    else
        QuitWithoutTheDisk();
}

void TMainForm::NoteDiskProgress(std::uint64_t now)
{
    const DiskThread* disk = Disk();
    if (!disk)
        return;
    const std::uint64_t begun = disk->Begun();
    const std::uint64_t done = disk->Done();
    if (begun != settling_.jobsBegun || done != settling_.jobsDone)
        settling_.movedAt = now;
    settling_.jobsBegun = begun;
    settling_.jobsDone = done;
}

void TMainForm::AskAboutUnwrittenWork()
{
    const MessageResult answer = env_.Box->show(
        QStringLiteral("Не записано на диск:\n%1\n\nДождаться записи? (\"Нет\" - выйти без записи)")
            .arg(settling_.left.join(u'\n')),
        MessageCaption(MessageIcon::Warning), MessageIcon::Warning, MessageButtons::YesNo);
    // The disk may have caught up while the box was shown: what is left is
    // looked at again.
    const QStringList left = UnwrittenWork(&settling_.pieces);
    if (left.isEmpty()) {
        ShowUnwrittenWork({});
        EndSettling();
        return;
    }
    settling_.left = left;
    ShowUnwrittenWork(left);
    if (answer != MessageResult::Yes) {
        QuitWithoutTheDisk();
        return;
    }
    // Waiting on: the question comes again only when the disk is stuck again.
    settling_.shrunkAt = settling_.movedAt = env_.Time->tickMs();
    SettleLater();
}

void TMainForm::QuitWithoutTheDisk()
{
    // No step of the disk work begins any more; the one under way (if any)
    // is waited for as long as the disk works at it, so that the words
    // below tell what stands on disk when the program ends.
    settling_.quitting = true;
    actions_.ExitAction->setEnabled(false);
    if (DiskThread* disk = Disk())
        disk->Stop();
    QuitStep();
}

void TMainForm::QuitStep()
{
    const std::uint64_t now = env_.Time->tickMs();
    if (const DiskThread* disk = Disk(); disk && !disk->Idle()) {
        NoteDiskProgress(now);
        // A step that hangs is not waited for: its files count as unwritten.
        if (now - settling_.movedAt < StalledMs) {
            AfterStep([this] { QuitStep(); });
            return;
        }
    }
    // What the last steps did is taken (the file tick does that), then what
    // is left is told.
    if (scanner_)
        scanner_->FileWorkTimerTimer();
    const QStringList left = UnwrittenWork();
    ShowUnwrittenWork(left);
    if (!left.isEmpty()) {
        Log(exitLine_);
        exitLine_.clear();
        const QString line =
            QStringLiteral("### Программа завершается без записи на диск: %1").arg(left.join(QStringLiteral("; ")));
        Log(line);
        if (env_.Console)
            env_.Console(line);
        else
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        exitStatus_ = 1;
    }
    EndSettling();
}

void TMainForm::EndSettling()
{
    if (const std::function<void()> then = std::exchange(settling_.then, {}))
        then();
}

void TMainForm::EndExit()
{
    if (!exitLine_.isEmpty())
        Log(exitLine_);
    exitEnded_ = true;
    close();
    emit ExitEnded();
}

} // namespace korvane
