// The channels' disk work on a thread of its own: the file tick and the
// protocol tick go on at their pace while a disk step takes seconds, and
// nothing is reported written before it is on disk.

#include "engine/DiskThread.h"
#include "tests/engine/FileWorkRig.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

// Stopped (the program quits without the disk): no job queued or posted
// later begins, the one under way ends by itself and the thread is then
// idle, and a job that never ends (a disk that hangs) keeps neither Drain
// nor the owner's end waiting.
TEST(DiskThread, AStoppedThreadBeginsNothingMoreAndLeavesAJobThatHangsBehind)
{
    struct Gate {
        std::atomic<bool> open{false};
        std::atomic<int> ranAfter{0};
    };
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "a job that hangs" : "a job that ends");
        const auto gate = std::make_shared<Gate>();
        {
            DiskThread disk;
            disk.Post([gate] {
                while (!gate->open)
                    QThread::msleep(1);
            });
            disk.Post([gate] { ++gate->ranAfter; });
            const QDeadlineTimer begun(10000);
            while (disk.Begun() == 0 && !begun.hasExpired())
                QThread::msleep(1);
            ASSERT_EQ(disk.Begun(), 1u);
            disk.Stop();
            disk.Post([gate] { ++gate->ranAfter; });
            EXPECT_FALSE(disk.Idle());
            disk.Drain(); // nothing more will run: returns at once
            if (!hangs) {
                gate->open = true;
                const QDeadlineTimer ended(10000);
                while (!disk.Idle() && !ended.hasExpired())
                    QThread::msleep(1);
                EXPECT_TRUE(disk.Idle());
                EXPECT_EQ(disk.Done(), 1u);
            }
        } // the owner goes while the job hangs
        gate->open = true;
        QThread::msleep(20);
        EXPECT_EQ(gate->ranAfter, 0);
    }
}

TEST(DiskThread, RunsWorkInTheOrderItWasPostedFromEveryThread)
{
    std::vector<int> order;
    std::mutex m;
    {
        DiskThread disk;
        std::atomic<bool> release{false};
        // The first job holds the thread while two threads post behind it.
        disk.Post([&] {
            while (!release)
                QThread::msleep(1);
        });
        disk.Post([&] {
            std::lock_guard lock(m);
            order.push_back(1);
        });
        std::thread other([&] {
            disk.Post([&] {
                std::lock_guard lock(m);
                order.push_back(2);
            });
        });
        other.join();
        disk.Post([&] { throw std::runtime_error("a job that fails ends only itself"); });
        disk.Post([&] {
            std::lock_guard lock(m);
            order.push_back(3);
        });
        release = true;
        disk.Drain();
        EXPECT_EQ(disk.Done(), 5u);
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
        // Work still queued when the thread ends is done first.
        disk.Post([&] {
            QThread::msleep(50);
            std::lock_guard lock(m);
            order.push_back(4);
        });
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

// A disk step held for as long as the test likes; it gives up after a
// minute, so a file tick that waited for it would be seen.
class HeldDisk {
public:
    bool Step(const QString& path)
    {
        std::unique_lock lock(m_);
        if (!held_ || !path.endsWith(heldFile_))
            return true;
        ++waiting_;
        reached_.notify_all();
        if (!released_.wait_for(lock, std::chrono::minutes(1), [&] { return !held_; }))
            gaveUp_ = true;
        return true;
    }
    void Hold(const QString& file)
    {
        std::lock_guard lock(m_);
        held_ = true;
        heldFile_ = file;
    }
    bool WaitUntilReached()
    {
        std::unique_lock lock(m_);
        return reached_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ > 0; });
    }
    void Release()
    {
        {
            std::lock_guard lock(m_);
            held_ = false;
        }
        released_.notify_all();
    }
    bool GaveUp()
    {
        std::lock_guard lock(m_);
        return gaveUp_;
    }

private:
    std::mutex m_;
    std::condition_variable reached_, released_;
    bool held_ = false;
    QString heldFile_;
    int waiting_ = 0;
    bool gaveUp_ = false;
};

TEST(DiskThreadFileTick, TicksGoOnWhileADiskStepTakesSecondsAndNothingIsDoneBeforeItIsOnDisk)
{
    DiskThread disk;
    HeldDisk held;
    FileWorkRig f({}, &disk);
    disk.Drain(); // the start's reading of the work is over before the hook changes
    f.diskStep = [&](const char*, const QString& path) { return held.Step(path); };
    TTxChannelDriver& d = f.Driver();

    d.StartRecFile();
    const QString record = d.ConnectionFile;
    held.Hold(QFileInfo(record).fileName());
    for (char c : QByteArray("ZCZC 1234 TEXT OF THE TELEGRAM"))
        d.PutRxByte(static_cast<std::uint8_t>(c));
    d.FlushRxBuffer();
    f.Tick();
    ASSERT_TRUE(held.WaitUntilReached()) << "the block's append never began";

    // The disk step hangs: every tick still comes, and nothing says written.
    // The protocol tick counts itself within the second, and the seconds within the minute.
    const auto protocolTicksNow = [&] { return f.rig.scanner->Seconds * 20 + f.rig.scanner->ProtocolTicks; };
    const int protocolTicks = protocolTicksNow();
    const int fileTicks = f.rig.scanner->FileTicks;
    for (int i = 0; i < 40; ++i) {
        f.Tick();
        EXPECT_FALSE(d.Events.has(DriverEvent::ChunkWritten));
        EXPECT_FALSE(d.RecordWorkDone());
    }
    EXPECT_GE((protocolTicksNow() - protocolTicks + 1200) % 1200, 40);
    EXPECT_GE(f.rig.scanner->FileTicks - fileTicks, 40);
    EXPECT_FALSE(QFile::exists(record) && FileWorkRig::Read(record).contains("TEXT OF THE TELEGRAM"));

    // Once on disk, the next file tick hears of it.
    held.Release();
    bool written = false;
    const QDeadlineTimer deadline(30000);
    while (!written && !deadline.hasExpired()) {
        f.Tick();
        written = d.Events.has(DriverEvent::ChunkWritten);
        if (!written)
            QThread::msleep(5);
    }
    ASSERT_TRUE(written);
    EXPECT_TRUE(FileWorkRig::Read(record).endsWith("ZCZC 1234 TEXT OF THE TELEGRAM"));
    EXPECT_FALSE(held.GaveUp()) << "a file tick waited for the disk";

    f.rig.scanner.reset();
    disk.Drain();
}

} // namespace
