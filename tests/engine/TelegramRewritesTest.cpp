// The program's rewrites of one telegram - a call's done mark, written by
// the disk thread once the call's record and journal line are on disk, and
// a blocked number's '~', found by the scan on the main thread - done one
// at a time, each from the telegram as it then stands: neither undoes the
// other, and a number marked done is never called again.

#include "engine/CallFailurePolicy.h"
#include "engine/DiskThread.h"
#include "engine/OutgoingTelegrams.h"
#include "engine/PendingFileWork.h"
#include "engine/TelegramRewrites.h"
#include "support/FailureCodes.h"
#include "support/NumberLists.h"
#include "tests/engine/FileWorkRig.h"
#include "tests/engine/HeldRewrite.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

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

// A sent telegram's move to its .TRS, kept in the pending work before it
// is done: a start after a kill in that window finds another telegram
// under the name, not yet sent (the operator's), and files nothing of it.
TEST(TelegramRewrites, TheMoveOfASentTelegramTakesOnlyThatTelegram)
{
    QTemporaryDir dir;
    const QString tlg = dir.filePath("TEL00001.TLG");
    const QString trs = dir.filePath("TEL00001.TRS");
    const QByteArray sent("|*5001\r\nSENT\r\n");
    const QByteArray filed("|*5001\r\nFILED BEFORE\r\n");
    FileWorkRig::Write(trs, filed);
    {
        PendingFileWork work(dir.filePath("work"));
        FileWorkItem move;
        move.kind = FileWorkItem::Kind::Move;
        move.path = tlg;
        move.target = trs;
        move.offset = 0;
        move.number = TelegramRewrites::FileCheck(sent);
        work.Add(move);
        ASSERT_TRUE(work.Save());
    } // killed before the move was begun
    const QByteArray unsent("|      #5001\r\nNEW\r\n");
    FileWorkRig::Write(tlg, unsent);

    PendingFileWork restarted(dir.filePath("work"));
    ASSERT_TRUE(restarted.Load());
    restarted.Run(0, {});
    restarted.Run(0, {});
    EXPECT_EQ(FileWorkRig::Read(trs).toStdString(), filed.toStdString());
    EXPECT_EQ(FileWorkRig::Read(tlg).toStdString(), unsent.toStdString());
    EXPECT_TRUE(restarted.Empty());
}

} // namespace
