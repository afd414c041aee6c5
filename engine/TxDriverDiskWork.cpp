// Disk work the driver's line side asks for: queued where the channel's
// disk steps run (the disk thread, or the file tick itself when there is
// none), without the engine lock.

#include "engine/TxDriver.h"

#include "engine/DiskThread.h"
#include "engine/TelegramNumbering.h"
#include "support/FileError.h"

#include <QFileInfo>

namespace korvane {

void TTxChannelDriver::QueueFileWork(FileWorkQueue::Work work, int lane)
{
    fileWork_->Post(std::move(work), lane);
}

void TTxChannelDriver::QueueLogLine(const QString& line)
{
    QueueFileWork([env = env_, line] { env.Log(line); }, FileWorkLane::Log);
}

namespace {

// One run of the queue; the first failure's message, empty when none.
QString RunQueue(FileWorkQueue& queue)
{
    try {
        queue.Run();
    } catch (const FileError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

void TTxChannelDriver::RunQueuedFileWork()
{
    const auto settle = [this](const QString& failure) {
        if (failure.isEmpty()) {
            if (!failuresLogged_.isEmpty())
                failuresLogged_.remove(QStringLiteral("queued"));
        } else {
            // Kept for the next tick; the driver's other file work goes on.
            FileWorkFailed(QStringLiteral("queued"), failure, false);
        }
    };
    if (!env_.Disk) {
        settle(RunQueue(*fileWork_));
        return;
    }
    // One run at a time, on the disk thread; the next tick queues the next.
    if (queuedWorkRunning_ || fileWork_->Empty())
        return;
    queuedWorkRunning_ = true;
    Work().Post([queue = fileWork_] { return RunQueue(*queue); },
                [this, settle](const QString& failure) {
                    queuedWorkRunning_ = false;
                    settle(failure);
                });
}

void TTxChannelDriver::RewriteTelegram(const QString& path, std::function<void()> rewrite)
{
    Work().Post(
        [rewrite = std::move(rewrite)]() -> QString {
            try {
                rewrite();
            } catch (const FileError& e) {
                return e.message();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
            return {};
        },
        [this, path](const QString& failure) {
            if (failure.isEmpty())
                failuresLogged_.remove(path);
            else
                FileWorkFailed(path, failure);
        });
}

void TTxChannelDriver::FinishQueuedFileWork(const std::function<void()>& onFailure)
{
    {
        // A reception begun since the last file tick has moved the number
        // on: saved with the rest, so the next start does not give it again.
        EngineLock lock(Mutex());
        if (TlgRecNoSavePending) {
            TlgRecNoSavePending = false;
            QueueFileWork(RecNoSave(Numbering().TlgRecNo), FileWorkLane::RecNo);
        }
    }
    if (!env_.Disk) {
        fileWork_->RunAll(onFailure);
        return;
    }
    // After everything the channel queued before; the driver may be gone by then.
    env_.Disk->Post([queue = fileWork_, onFailure] { queue->RunAll(onFailure); });
}

QStringList TTxChannelDriver::UnwrittenFiles(int* pieces) const
{
    QStringList files;
    int count = 0;
    const auto add = [&files, &count](const QString& path) {
        ++count;
        const QString name = QFileInfo(path).fileName();
        if (!name.isEmpty() && !files.contains(name))
            files << name;
    };
    {
        EngineLock lock(Mutex());
        // Asked for on the line side and not yet made work of the file tick.
        if (Events.has(DriverEvent::WriteChunk) || Rx.ChunkPending())
            add(ConnectionFile);
        if (Events.has(DriverEvent::WriteTxJournal))
            add(TransmJrnFile);
        if (Events.has(DriverEvent::WriteRxJournal))
            add(ReceiveJrnFile);
        if (TlgRecNoSavePending)
            add(env_.IniFileName);
    }
    // Posted with the record work, and not yet known to be written.
    if (recNoSavesPosted_ > 0)
        add(env_.IniFileName);
    // The counters and the received-telegram number (a run under way may
    // hold them too); the daily log's lines are not told.
    if (fileWork_->Waiting(FileWorkLane::Counters) || fileWork_->Waiting(FileWorkLane::RecNo) || queuedWorkRunning_)
        add(env_.IniFileName);
    if (work_)
        for (const FileWorkItem& item : work_->Items())
            add(item.path);
    if (pieces)
        *pieces = count;
    return files;
}

} // namespace korvane
