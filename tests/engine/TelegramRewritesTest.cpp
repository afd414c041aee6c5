// The program's rewrites of one telegram - a call's done mark, written by
// the disk thread once the call's record and journal line are on disk, and
// a blocked number's '~', found by the scan on the main thread - done one
// at a time, each from the telegram as it then stands: neither undoes the
// other, and a number marked done is never called again.

#include "engine/CallFailurePolicy.h"
#include "engine/DiskThread.h"
#include "engine/OutgoingTelegrams.h"
#include "support/FailureCodes.h"
#include "support/NumberLists.h"
#include "tests/engine/FileWorkRig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

using namespace korvane;
using namespace korvane::test;

namespace {

// The disk thread's first rewrite of one telegram waits, its reading done,
// until it is let go; a rewrite of it on any other thread lets it go and
// goes on only once that rewrite is on disk (or after a while).
class HeldRewrite {
public:
    HeldRewrite(DiskThread& disk, QString path) : disk_(disk), path_(std::move(path)) {}
    ~HeldRewrite() { Release(); }

    bool Step(const char* step, const QString& path)
    {
        if (std::strcmp(step, "replace") != 0 || path != path_)
            return true;
        std::unique_lock lock(m_);
        if (disk_.OnThread()) {
            if (std::exchange(heldOnce_, true))
                return true;
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::minutes(1), [&] { return released_; });
            held_ = false;
            return true;
        }
        if (!heldOnce_)
            return true;
        const QByteArray before = FileWorkRig::Read(path);
        released_ = true;
        changed_.notify_all();
        lock.unlock();
        const QDeadlineTimer deadline(30000);
        while (FileWorkRig::Read(path) == before && !deadline.hasExpired())
            QThread::msleep(1);
        return true;
    }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
    }
    void Release()
    {
        std::lock_guard lock(m_);
        released_ = true;
        changed_.notify_all();
    }

private:
    DiskThread& disk_;
    const QString path_;
    std::mutex m_;
    std::condition_variable changed_;
    bool heldOnce_ = false;
    bool held_ = false;
    bool released_ = false;
};

TEST(TelegramRewrites, ADoneMarkAndABlockedMarkWrittenAtOnceBothStandAndTheDoneNumberIsNotCalledAgain)
{
    DiskThread disk;
    FileWorkRig f({}, &disk);
    disk.Drain(); // the start's reading of the work is over before the hook changes
    f.rig.modes.Set([](TDriverModes& m) { m.ScanPeriod = 30; });
    TTxChannelDriver& d = f.Driver();
    const QString tlg = f.Out("TEL00001.TLG");
    FileWorkRig::Write(tlg, "|#111\r\n|#222\r\nTEXT\r\n");
    HeldRewrite held(disk, tlg);
    f.diskStep = [&](const char* step, const QString& path) { return held.Step(step, path); };
    auto scan = [&] {
        d.Events.clear(DriverEvent::DestinationChosen);
        d.Events.raise(DriverEvent::ScanOutgoing);
        f.Tick();
        return d.Events.has(DriverEvent::DestinationChosen);
    };

    ASSERT_TRUE(scan());
    ASSERT_EQ(d.Number, "111");
    // The call to 111 succeeds: its done mark is written on the disk thread,
    // which has read the telegram when 222 is given up and the scan blocks it.
    d.Events.clear(DriverEvent::DestinationChosen);
    d.Events.raise(DriverEvent::CallSucceeded);
    f.Tick();
    ASSERT_TRUE(held.WaitUntilHeld()) << "the done mark's rewrite never began";
    {
        const ListsBusyLock lock;
        auto bad = std::make_unique<TBadNumObject>();
        bad->Reason = FailureCodes::Np;
        BadNumbers->Add(QStringLiteral("222"), std::move(bad));
    }
    EXPECT_FALSE(scan());
    held.Release();

    // The scans that follow, until the telegram has its end.
    QStringList calledAgain;
    for (int i = 0; i < 300 && QFile::exists(tlg); ++i) {
        if (scan())
            calledAgain << d.Number;
        QThread::msleep(2);
    }
    EXPECT_EQ(calledAgain.join(' ').toStdString(), "");
    const QStringList files = QDir(f.rig.dir.filePath("out1")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_NE(files[0].toStdString(), "TEL00001.TLG") << "the telegram has its end";
    EXPECT_EQ(FileWorkRig::Read(f.Out(files[0])).toStdString(), "|*111\r\n|~222\r\nTEXT\r\n");

    f.rig.scanner.reset();
    disk.Drain();
}

} // namespace
