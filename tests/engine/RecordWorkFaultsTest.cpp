// Record files and journals when the disk fails or the program is killed:
// a connection renamed at its end takes only its own blocks along, on disk,
// whether a last block follows or not; a full disk or an unwritable INI file
// stops nothing else, and what waits is written whole and in order when
// space returns (the work file tried no more often than its work, and all
// of it at once when one item is written); after a kill at any disk step a
// restart finishes the work, so a number is marked done exactly when its
// record and journal line are on disk, and a reception cut by a crash
// stands as .RE with its journal line; what was read of a damaged work file
// outlives a stop before it is saved again, and is done once.

#include "tests/engine/FileWorkRig.h"

#include "engine/DiskThread.h"
#include "engine/OutgoingTelegrams.h"
#include "engine/RecordFiles.h"
#include "engine/TelegramNumbering.h"
#include "platform/CodePages.h"
#include "platform/IniFile.h"
#include "platform/SafeFileWriter.h"
#include "protocols/TxProtoc.h"
#include "support/OemText.h"
#include "tests/fakes/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <future>
#include <vector>


using namespace korvane;
using namespace korvane::test;

namespace {

class RecordWorkFaults : public ::testing::Test {
protected:
    TTxChannelDriver& d() { return f.Driver(); }
    QByteArray Header(std::uint8_t kind = 1)
    {
        return AnsiToOem(RecordFileHeader({d().ConnectionStart, kind, {}, d().Numbering().TlgRecNo}));
    }
    void Receive(const QByteArray& text)
    {
        for (char c : text)
            d().PutRxByte(static_cast<std::uint8_t>(c));
    }
    static QByteArray Text(int n, char base)
    {
        QByteArray t;
        for (int i = 0; i < n; ++i)
            t.append(char(base + i % 20));
        return t;
    }
    // A connection of Kind to File begins now.
    void Begin(std::uint8_t kind, const QString& file)
    {
        f.rig.Advance(1000);
        d().ConnectionStart = f.rig.clock.now();
        d().ConnectionKind = kind;
        d().ConnectionFile = file;
    }
    QStringList Lines(const QString& journal)
    {
        return QString::fromLatin1(FileWorkRig::Read(f.rig.dir.filePath(journal))).split("\r\n", Qt::SkipEmptyParts);
    }
    QStringList Leftovers()
    {
        QStringList out;
        for (const QString& folder : {QStringLiteral("in1"), QStringLiteral("out1"), QString()})
            out << QDir(f.rig.dir.filePath(folder)).entryList({"*.kvnew"}, QDir::Files | QDir::Hidden);
        return out;
    }

    FileWorkRig f;
};

TEST_F(RecordWorkFaults, ARecordRenamedAtItsEndIsRenamedOnDiskWithoutALastBlock)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        const char* file;
        const char* renamed;
        bool dropLast; // the mode bit drops the last part; else it is 3 bytes (noise)
    };
    const Case cases[] = {
        {"reception, noise at the end", 1, "in1/TLG00007.REC", "in1/TLG00007.RE", false},
        {"transmission, last part dropped", 2, "out1/TEL00007.PTC", "out1/TEL00007.PT", true},
    };
    for (const Case& c : cases) {
        Begin(c.kind, f.rig.dir.filePath(c.file));
        const QByteArray text = Text(ReceiveBuffers::BufferSize + 3, 'a');
        Receive(text);
        f.Tick(); // the first buffer is written under the first name
        ASSERT_TRUE(QFile::exists(d().ConnectionFile)) << c.name;
        d().ConnectionFile = f.rig.dir.filePath(c.renamed);
        if (c.dropLast)
            d().ResetRxBuffer();
        else
            EXPECT_EQ(d().FlushRxBuffer(), 3);
        d().Events.raise(c.kind == 1 ? DriverEvent::WriteRxJournal : DriverEvent::WriteTxJournal);
        f.Tick();
        EXPECT_FALSE(QFile::exists(f.rig.dir.filePath(c.file))) << c.name;
        EXPECT_EQ(FileWorkRig::Read(f.rig.dir.filePath(c.renamed)), Header(c.kind) + text.left(8192)) << c.name;
        d().ResetCounters();
    }
}

TEST_F(RecordWorkFaults, AFailedCallMovesOnlyItsOwnBlocksOutOfTheTelegramsRecord)
{
    const QString ptc = f.Out("TEL00003.PTC");
    Begin(2, ptc);
    Receive("FIRST CALL DONE");
    d().FlushRxBuffer();
    d().Events.raise(DriverEvent::WriteTxJournal);
    f.Tick();
    const QByteArray first = Header(2) + "FIRST CALL DONE";
    d().ResetCounters();
    ASSERT_EQ(FileWorkRig::Read(ptc), first);

    Begin(2, ptc);
    const QByteArray text = Text(ReceiveBuffers::BufferSize + 20, 'A');
    Receive(text);
    f.Tick();
    d().ConnectionFile = f.Out("TEL00003.PT"); // the second call failed
    d().FlushRxBuffer();
    d().Events.raise(DriverEvent::WriteTxJournal);
    f.Tick();
    EXPECT_EQ(FileWorkRig::Read(ptc), first);
    EXPECT_EQ(FileWorkRig::Read(f.Out("TEL00003.PT")), Header(2) + text.left(8192) + Header(2) + text.mid(8192));
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(RecordWorkFaults, AnUnwritableIniFileStopsNeitherTheRecordNorTheJournal)
{
    const QString ini = f.rig.dir.filePath("KORVANE2.INI");
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkdir(ini)); // no file can be written under that name
    d().StartRecFile();
    Receive("TEXT RECEIVED");
    d().FlushRxBuffer();
    d().Events.raise(DriverEvent::WriteRxJournal);
    for (int i = 0; i < 10; ++i)
        f.Tick();
    EXPECT_EQ(FileWorkRig::Read(d().ConnectionFile), Header() + "TEXT RECEIVED");
    EXPECT_EQ(Lines("rx1.jrn").size(), 1);
    EXPECT_FALSE(d().Events.has(DriverEvent::WriteChunk | DriverEvent::WriteRxJournal)); // the clear-down goes on
    EXPECT_EQ(f.LogWith("Ошибка записи файла " + ini).size(), 1);
    EXPECT_EQ(d().Alarm, 1);
    ASSERT_TRUE(QDir().rmdir(ini));
    f.Tick();
    EXPECT_EQ(IniFile(ini).ReadInteger(ChannelSectionName(1), "TlgRecNo", -1), 2);
}

// The received-telegram number saved for a reception counts among the work
// not yet written (what the exit waits for and names) from the moment it
// is asked for until the disk has taken it, also while its save is on its
// way to the disk, and again when that save fails.
TEST(RecordWorkFaultsOnTheDiskThread, AReceivedTelegramNumberIsUnwrittenUntilItIsWritten)
{
    DiskThread disk;
    FileWorkRig f({}, &disk);
    TTxChannelDriver& d = f.Driver();
    const QString ini = f.rig.dir.filePath("KORVANE2.INI");
    const QStringList iniLeft{QStringLiteral("KORVANE2.INI")};
    for (int i = 0; i < 3; ++i) {
        disk.Drain();
        f.Tick();
    }
    ASSERT_TRUE(d.UnwrittenFiles().isEmpty()) << d.UnwrittenFiles().join(u' ').toStdString();

    std::promise<void> release;
    disk.Post([held = release.get_future().share()] { held.wait(); });
    d.StartRecFile();
    EXPECT_EQ(d.UnwrittenFiles(), iniLeft);
    f.Tick(); // the file tick sends the save to the disk, behind the held job
    EXPECT_EQ(d.UnwrittenFiles(), iniLeft) << "a save on its way is not written yet";

    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkdir(ini)); // no file can be written under that name
    release.set_value();
    disk.Drain();
    f.Tick();
    EXPECT_EQ(d.UnwrittenFiles(), iniLeft) << "a save that failed is not written";
    EXPECT_EQ(f.LogWith("Ошибка записи файла " + ini).size(), 1);

    ASSERT_TRUE(QDir().rmdir(ini));
    for (int i = 0; i < 5 && !d.UnwrittenFiles().isEmpty(); ++i) {
        f.Tick();
        disk.Drain();
        f.Tick();
    }
    EXPECT_TRUE(d.UnwrittenFiles().isEmpty()) << d.UnwrittenFiles().join(u' ').toStdString();
    EXPECT_EQ(IniFile(ini).ReadInteger(ChannelSectionName(1), "TlgRecNo", -1), 2);
}

TEST_F(RecordWorkFaults, AJournalLineThatCannotBeWrittenWaitsAndIsWrittenOnce)
{
    bool refused = true;
    f.diskStep = [&](const char*, const QString& path) { return !(refused && path.endsWith("rx1.jrn")); };
    for (int i = 0; i < 2; ++i) {
        d().StartRecFile();
        d().RxJrnFile = QStringLiteral("TLG%1.REC").arg(i);
        Receive("RECEIVED " + QByteArray::number(i));
        d().FlushRxBuffer();
        d().Events.raise(DriverEvent::WriteRxJournal);
        f.Tick();
        EXPECT_TRUE(QFile::exists(d().ConnectionFile)); // the record does not wait for the journal
        d().ResetCounters();
        f.rig.Advance(2000);
    }
    EXPECT_FALSE(d().Events.has(DriverEvent::RxJournalWritten));
    refused = false;
    f.rig.Advance(1100);
    const QStringList lines = Lines("rx1.jrn");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("[TLG0.REC"));
    EXPECT_TRUE(lines[1].contains("[TLG1.REC"));
    EXPECT_TRUE(d().Events.has(DriverEvent::RxJournalWritten));
}

TEST_F(RecordWorkFaults, ReceivedTextWaitsForAFullDiskAndIsWrittenWholeAndInOrder)
{
    d().StartRecFile();
    const QString rec = d().ConnectionFile;
    const QByteArray text = Text(3 * ReceiveBuffers::BufferSize + 100, 'a');
    {
        FileSizeLimit full(4096); // smaller than one block
        Receive(text);
        d().FlushRxBuffer();
        d().Events.raise(DriverEvent::WriteRxJournal);
        f.rig.Advance(5000);
        EXPECT_FALSE(d().Events.has(DriverEvent::WriteChunk | DriverEvent::WriteRxJournal));
        EXPECT_FALSE(QFile::exists(rec));
        EXPECT_EQ(d().Alarm, 1);
    }
    f.rig.Advance(1100);
    const QByteArray h = Header();
    EXPECT_EQ(FileWorkRig::Read(rec), h + text.left(8192) + h + text.mid(8192, 8192) + h + text.mid(16384, 8192) + h
                                          + text.mid(24576));
    EXPECT_EQ(Lines("rx1.jrn").size(), 1);
    EXPECT_TRUE(d().Events.has(DriverEvent::ChunkWritten));
}

TEST_F(RecordWorkFaults, AJournalLineNamesARecordOnlyOnceTheRecordIsOnDisk)
{
    bool refused = true; // the outgoing folder is read-only
    f.diskStep = [&](const char*, const QString& path) { return !(refused && path.contains("/out1/")); };
    Begin(2, f.Out("TEL00001.PTC"));
    d().TxJrnRecordFile = QStringLiteral("TEL00001.PTC");
    Receive("TEXT SENT");
    d().FlushRxBuffer();
    d().Events.raise(DriverEvent::WriteTxJournal);
    for (int i = 0; i < 5; ++i) {
        f.rig.Advance(1000);
        EXPECT_FALSE(QFile::exists(f.Out("TEL00001.PTC")));
        EXPECT_TRUE(Lines("tx1.jrn").isEmpty()) << "a journal line names a record not on disk";
    }
    refused = false;
    f.rig.Advance(2100);
    EXPECT_EQ(FileWorkRig::Read(f.Out("TEL00001.PTC")), Header(2) + "TEXT SENT");
    const QStringList lines = Lines("tx1.jrn");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("[TEL00001.PTC"));
}

TEST_F(RecordWorkFaults, WorkThatKeepsFailingRaisesTheAlarmOnceAndIsTriedLessOften)
{
    QDir(f.rig.dir.filePath("in1")).removeRecursively(); // the folder is gone
    int appends = 0;
    f.diskStep = [&](const char* step, const QString& path) {
        if (path.contains("/in1/") && std::strcmp(step, "append") == 0)
            ++appends;
        return true;
    };
    FakeChannelWindow window;
    {
        EngineLock lock(d().Mutex());
        d().Window = &window;
    }
    d().StartRecFile();
    const QString rec = d().ConnectionFile;
    Receive("RECEIVED TEXT");
    d().FlushRxBuffer();
    d().Events.raise(DriverEvent::WriteRxJournal);
    EXPECT_FALSE(d().RecordWorkDone());
    f.Tick();
    ASSERT_EQ(d().Alarm, 1);
    EXPECT_TRUE(d().SoundEvents.has(SoundEvent::Alarm));
    EXPECT_EQ(window.AlarmFile(), rec); // the alarm names the file
    const QStringList logged = f.LogWith("Исключение");
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(rec)) << logged[0].toStdString();
    EXPECT_FALSE(d().RecordWorkDone());
    // The operator acknowledges the alarm; the same work failing again raises it no more.
    d().SetAlarm(0);
    d().SoundEvents.clear(SoundEvent::Alarm);
    f.rig.Advance(2 * 60 * 1000);
    EXPECT_EQ(d().Alarm, 0);
    EXPECT_FALSE(d().SoundEvents.has(SoundEvent::Alarm));
    EXPECT_EQ(f.LogWith("Исключение").size(), 1);
    // Tried again ever less often (once a second would be 120 tries), yet tried.
    EXPECT_GT(appends, 10);
    EXPECT_LT(appends, 40);
    ASSERT_TRUE(QDir().mkpath(f.rig.dir.filePath("in1")));
    f.rig.Advance(61 * 1000);
    EXPECT_EQ(FileWorkRig::Read(rec), Header() + "RECEIVED TEXT");
    EXPECT_EQ(Lines("rx1.jrn").size(), 1);
    EXPECT_TRUE(d().RecordWorkDone());
    EngineLock lock(d().Mutex());
    d().Window = nullptr;
}

TEST_F(RecordWorkFaults, AWorkFileThatCannotBeSavedIsTriedAtMostOncePerFileTick)
{
    const QString workFile = d().PendingWorkFile();
    int saves = 0;
    f.diskStep = [&](const char*, const QString& path) {
        if (path != workFile)
            return true;
        ++saves;
        return false;
    };
    d().StartRecFile();
    const std::int64_t period = 2000;
    for (std::int64_t t = 0; t < period; t += 100) {
        Receive("ABCDEFGHIJ");
        f.rig.Advance(100);
    }
    EXPECT_GT(saves, 0);
    EXPECT_LE(saves, period / TTxScanner::FileInterval + 1);
}

TEST_F(RecordWorkFaults, AFullDiskBacksTheWorkFileOffAsItsItemsAndOneSuccessTriesTheRestAtOnce)
{
    const QString workFile = d().PendingWorkFile();
    bool full = true;
    int saves = 0;
    int appends = 0;
    f.diskStep = [&](const char* step, const QString& path) {
        if (path == workFile && (std::strcmp(step, "replace") == 0 || std::strcmp(step, "append") == 0))
            ++saves;
        if (std::strcmp(step, "append") == 0)
            ++appends;
        return !full;
    };
    d().StartRecFile();
    const QString first = d().ConnectionFile;
    const QByteArray firstHeader = Header();
    Receive("FIRST RECEPTION");
    d().FlushRxBuffer();
    d().Events.raise(DriverEvent::WriteRxJournal);
    // Long enough for the record's tries to be far apart.
    for (int i = 0; i < 45 * 1000 / TTxScanner::FileInterval; ++i)
        f.Tick();
    EXPECT_GT(appends, PendingFileWork::QuickRetries);
    EXPECT_LE(saves, appends + 1) << "the work file is tried no more often than the work it holds";
    d().ResetCounters();

    // A second connection's record is refused too, then the disk has room again.
    Begin(2, f.Out("TEL00001.PTC"));
    Receive("SECOND CALL");
    d().FlushRxBuffer();
    d().Events.raise(DriverEvent::WriteTxJournal);
    f.Tick();
    ASSERT_FALSE(QFile::exists(f.Out("TEL00001.PTC")));
    full = false;
    for (int i = 0; i < 40 && !QFile::exists(f.Out("TEL00001.PTC")); ++i)
        f.Tick();
    ASSERT_EQ(FileWorkRig::Read(f.Out("TEL00001.PTC")), Header(2) + "SECOND CALL");
    // The first record waited far longer; it is tried at once all the same.
    f.Tick();
    EXPECT_EQ(FileWorkRig::Read(first), firstHeader + "FIRST RECEPTION");
    EXPECT_EQ(Lines("rx1.jrn").size(), 1);
    EXPECT_EQ(Lines("tx1.jrn").size(), 1);
    EXPECT_FALSE(QFile::exists(workFile));
}

TEST_F(RecordWorkFaults, TheTextOfAConnectionIsKeptSoThatAKillLosesNoMoreThanTheLastSecond)
{
    // A kill during a write of the work file leaves the write before it:
    // what came in since then is lost. For that to be at most the last
    // second, the writes follow each other closely enough that one more
    // write (allowed this long) fits into the second too.
    constexpr std::uint64_t writeAllowance = 200;
    const QString workFile = d().PendingWorkFile();
    std::vector<std::uint64_t> writes;
    f.diskStep = [&](const char* step, const QString& path) {
        if (path == workFile && (std::strcmp(step, "replace") == 0 || std::strcmp(step, "append") == 0))
            writes.push_back(f.rig.clock.tickMs());
        return true;
    };
    d().StartRecFile();
    for (int i = 0; i < 40; ++i) { // a character every 150 ms, as at 50 baud
        Receive("A");
        f.rig.Advance(150);
    }
    ASSERT_GT(writes.size(), 2u);
    for (std::size_t i = 1; i < writes.size(); ++i)
        EXPECT_LE(writes[i] - writes[i - 1] + writeAllowance, 1000u) << "write " << i;
}

// Runs Body in a child process that dies where Dies says, before that disk
// step (nothing of it runs on the way out); true when it died there.
bool DiesInChild(FileWorkRig& g, const std::function<bool(const char*, const QString&)>& dies,
                 const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        g.diskStep = [&](const char* step, const QString& path) {
            if (dies(step, path))
                ::_exit(0);
            return true;
        };
        body();
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(RecordWorkCrash, WhatWasReadOfADamagedWorkFileOutlivesAStopBeforeItsFirstSave)
{
    enum class Stop { KilledAtTheFirstSave, DiskFullUntilTheStop, WorkFileRefusedUntilTheStop };
    struct Case {
        const char* name;
        Stop stop;
    };
    const Case cases[] = {
        {"killed at the first save of the work file", Stop::KilledAtTheFirstSave},
        {"started on a full disk, stopped before space returns", Stop::DiskFullUntilTheStop},
        {"the work file alone refused until the stop", Stop::WorkFileRefusedUntilTheStop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileWorkRig g;
        TTxChannelDriver& r = g.Driver();
        r.StartRecFile();
        const QString rec = r.ConnectionFile;
        const QByteArray header = AnsiToOem(RecordFileHeader({r.ConnectionStart, 1, {}, r.Numbering().TlgRecNo}));
        const QByteArray text = "CUT RECEPTION 22 CHARS";
        for (char ch : text)
            r.PutRxByte(static_cast<std::uint8_t>(ch));
        g.rig.Advance(1200);
        const QString workFile = r.PendingWorkFile();
        QByteArray damaged = FileWorkRig::Read(workFile);
        ASSERT_FALSE(damaged.isEmpty());
        damaged.chop(3); // its last line cut
        FileWorkRig::Write(workFile, damaged); // damaged on disk while the reception goes on

        const auto workFileSave = [&](const char* step, const QString& path) {
            return path == workFile && std::strcmp(step, "replace") == 0;
        };
        // The next start stops before what it read is in the work file again.
        switch (c.stop) {
        case Stop::KilledAtTheFirstSave:
            ASSERT_TRUE(DiesInChild(g, workFileSave, [&] { g.Restart(); }));
            break;
        case Stop::DiskFullUntilTheStop:
            // Only a new name for what is there fits.
            g.diskStep = [](const char* step, const QString&) {
                return std::strcmp(step, "link") == 0 || std::strcmp(step, "rename") == 0;
            };
            g.Restart();
            g.rig.Advance(3000);
            break;
        case Stop::WorkFileRefusedUntilTheStop:
            g.diskStep = [&](const char*, const QString& path) { return path != workFile; };
            g.Restart();
            g.rig.Advance(3000);
            break;
        }
        g.diskStep = {};
        g.Restart(); // the stop; the next start reads the same work again
        g.rig.Advance(200);

        EXPECT_EQ(FileWorkRig::Read(ChangeFileExt(rec, ".RE")), header + text);
        EXPECT_FALSE(QFile::exists(rec));
        const QStringList journal = QString::fromLatin1(FileWorkRig::Read(g.rig.dir.filePath("rx1.jrn")))
                                        .split("\r\n", Qt::SkipEmptyParts);
        EXPECT_EQ(journal.size(), 1);
        EXPECT_TRUE(journal.value(0).contains("[TLG00001.RE ")) << journal.join('|').toStdString();
        EXPECT_FALSE(QFile::exists(workFile));
        // The damaged bytes are kept once, as they were, and the log says where and what was read.
        const QStringList aside = QDir(g.rig.dir.path())
                                      .entryList({QFileInfo(workFile).fileName() + ".*"}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        if (aside.size() != 1)
            continue;
        EXPECT_EQ(FileWorkRig::Read(g.rig.dir.filePath(aside[0])), damaged);
        const QStringList logged = g.LogWith(g.rig.dir.filePath(aside[0]));
        const QString last = logged.isEmpty() ? QString() : logged.last();
        EXPECT_TRUE(last.contains("поврежден")) << last.toStdString();
        EXPECT_TRUE(last.contains("соединение")) << last.toStdString();
    }
}

TEST(RecordWorkCrash, ADamagedWorkFileIsKeptAsideAndWhatCanBeReadOfItIsFinished)
{
    FileWorkRig g;
    TTxChannelDriver& r = g.Driver();
    bool refused = true; // the journal line waits in the work file
    g.diskStep = [&](const char*, const QString& path) { return !(refused && path.endsWith("rx1.jrn")); };
    r.StartRecFile();
    const QString first = r.ConnectionFile;
    const QByteArray header = AnsiToOem(RecordFileHeader({r.ConnectionStart, 1, {}, r.Numbering().TlgRecNo}));
    for (char ch : QByteArray("FIRST RECEPTION"))
        r.PutRxByte(static_cast<std::uint8_t>(ch));
    r.FlushRxBuffer();
    r.Events.raise(DriverEvent::WriteRxJournal);
    g.Tick();
    r.ResetCounters();
    g.rig.Advance(1000);
    r.StartRecFile(); // a second reception is in progress
    const QString second = r.ConnectionFile;
    const QByteArray header2 = AnsiToOem(RecordFileHeader({r.ConnectionStart, 1, {}, r.Numbering().TlgRecNo}));
    const QByteArray text(300, 'b');
    for (char ch : text)
        r.PutRxByte(static_cast<std::uint8_t>(ch));
    g.rig.Advance(1200);
    const QString workFile = r.PendingWorkFile();
    QByteArray kept = FileWorkRig::Read(workFile);
    ASSERT_FALSE(kept.isEmpty());
    kept.chop(12); // cut: its end is lost
    FileWorkRig::Write(workFile, kept);
    refused = false;
    g.Restart(); // killed
    g.rig.Advance(200);
    // Kept aside as it was, under a name of its own, and said so.
    const QStringList aside = QDir(g.rig.dir.path())
                                  .entryList({QFileInfo(workFile).fileName() + ".*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(FileWorkRig::Read(g.rig.dir.filePath(aside[0])), kept);
    const QStringList logged = g.LogWith(aside[0]);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("поврежден")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("соединение в работе, записей 1 (строк журнала 1)")) << logged[0].toStdString();
    // What could be read is finished: the reception in progress stands as unfinished.
    EXPECT_EQ(FileWorkRig::Read(first), header + "FIRST RECEPTION");
    EXPECT_EQ(FileWorkRig::Read(ChangeFileExt(second, ".RE")), header2 + text);
    EXPECT_TRUE(FileWorkRig::Read(g.rig.dir.filePath("rx1.jrn")).contains("TLG00002.RE "));
    EXPECT_FALSE(QFile::exists(workFile));
}

TEST(RecordWorkCrash, AReceptionCutByACrashStandsAsUnfinishedWithItsJournalLine)
{
    struct Case {
        const char* name;
        int length;    // received before the crash
        bool recorded; // more than noise
    };
    for (const Case c : {Case{"over one buffer", ReceiveBuffers::BufferSize + 40, true}, Case{"short", 300, true},
                         Case{"noise", 3, false}}) {
        FileWorkRig g;
        TTxChannelDriver& r = g.Driver();
        r.StartRecFile();
        const QString rec = r.ConnectionFile;
        const QByteArray header = AnsiToOem(RecordFileHeader({r.ConnectionStart, 1, {}, r.Numbering().TlgRecNo}));
        const QByteArray text = QByteArray(c.length, 'a');
        for (char ch : text)
            r.PutRxByte(static_cast<std::uint8_t>(ch));
        g.rig.Advance(1200); // about a second: what came in is on disk
        g.Restart();         // killed: nothing more was written on the way out
        const QString re = ChangeFileExt(rec, ".RE");
        EXPECT_FALSE(QFile::exists(rec)) << c.name;
        const QByteArray expected = c.length > 8192 ? header + text.left(8192) + header + text.mid(8192) : header + text;
        const QStringList journal = QString::fromLatin1(FileWorkRig::Read(g.rig.dir.filePath("rx1.jrn")))
                                        .split("\r\n", Qt::SkipEmptyParts);
        if (c.recorded) {
            EXPECT_EQ(FileWorkRig::Read(re), expected) << c.name;
            ASSERT_EQ(journal.size(), 1) << c.name;
            EXPECT_TRUE(journal[0].contains("[TLG00001.RE ")) << c.name;
        } else {
            EXPECT_FALSE(QFile::exists(re)) << c.name;
            EXPECT_TRUE(journal.isEmpty()) << c.name;
        }
        g.Restart(); // nothing is done twice
        EXPECT_EQ(FileWorkRig::Read(re), c.recorded ? expected : QByteArray()) << c.name;
        EXPECT_EQ(FileWorkRig::Read(g.rig.dir.filePath("rx1.jrn")).count("\r\n"), c.recorded ? 1 : 0) << c.name;
        EXPECT_FALSE(QFile::exists(g.Driver().PendingWorkFile())) << c.name;
        g.Driver().StartRecFile();
        EXPECT_EQ(QFileInfo(g.Driver().ConnectionFile).fileName(), "TLG00002.REC") << "its number is not used again";
    }
}

// Only the work file's writes fail (its forced write refused, as EIO would
// refuse it) while a reception ends. The reception's record work waits for
// the save that covers it: a kill then leaves the disk as the last save
// knows it, and the next start files the reception exactly once, with its
// one journal line; once the work file can be written, all of it is.
TEST(RecordWorkCrash, AReceptionWhoseWorkFileCannotBeSavedEndsInOneFileWithOneJournalLine)
{
    enum class End { KilledAtItsJournalLine, KilledAfterAFileTick, WorkFileWritableAgain };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"killed just after its block is written", End::KilledAtItsJournalLine},
        {"killed a file tick after its clear-down", End::KilledAfterAFileTick},
        {"the work file written again before any stop", End::WorkFileWritableAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileWorkRig g;
        TTxChannelDriver& r = g.Driver();
        r.StartRecFile();
        const QString rec = r.ConnectionFile;
        const QByteArray header = AnsiToOem(RecordFileHeader({r.ConnectionStart, 1, {}, r.Numbering().TlgRecNo}));
        const QByteArray first = "FIRST PART OF THE RECEPTION ";
        const QByteArray rest = "AND ITS REST";
        for (char ch : first)
            r.PutRxByte(static_cast<std::uint8_t>(ch));
        g.rig.Advance(1200); // what came in is in the work file
        const QString workFile = r.PendingWorkFile();
        ASSERT_TRUE(QFile::exists(workFile));
        bool refused = true;
        const auto end = [&](const std::function<bool(const char*, const QString&)>& dies) {
            g.diskStep = [&, dies](const char* step, const QString& path) {
                if (dies && dies(step, path))
                    ::_exit(0);
                return !(refused && path == workFile);
            };
            for (char ch : rest)
                r.PutRxByte(static_cast<std::uint8_t>(ch));
            r.FlushRxBuffer();
            r.Events.raise(DriverEvent::WriteRxJournal);
            g.Tick();
        };
        const QString re = ChangeFileExt(rec, ".RE");
        if (c.end == End::WorkFileWritableAgain) {
            end({});
            g.rig.Advance(3000);
            refused = false;
            g.rig.Advance(3000);
        } else {
            const auto journal = [](const char* step, const QString& path) {
                return std::strcmp(step, "append") == 0 && path.endsWith("rx1.jrn");
            };
            ASSERT_TRUE(DiesInChild(g, [](const char*, const QString&) { return false; }, [&] {
                end(c.end == End::KilledAtItsJournalLine ? std::function<bool(const char*, const QString&)>(journal)
                                                         : nullptr);
                g.rig.Advance(5); // a few ms later
                ::_exit(0);
            }));
            g.diskStep = {};
            g.Restart();
            g.rig.Advance(200);
        }
        const QStringList files = QDir(g.rig.dir.filePath("in1")).entryList(QDir::Files);
        const QStringList journal = QString::fromLatin1(FileWorkRig::Read(g.rig.dir.filePath("rx1.jrn")))
                                        .split("\r\n", Qt::SkipEmptyParts);
        EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
        EXPECT_EQ(journal.size(), 1) << journal.join('|').toStdString();
        if (files.size() != 1 || journal.size() != 1)
            continue;
        EXPECT_TRUE(journal[0].contains(QRegularExpression("\\[" + QRegularExpression::escape(files[0]) + " *\\]")))
            << journal[0].toStdString();
        if (c.end == End::WorkFileWritableAgain) {
            EXPECT_EQ(FileWorkRig::Read(rec), header + first + rest);
        } else {
            // What the last save knew: the reception cut, its text up to then.
            EXPECT_EQ(FileWorkRig::Read(re), header + first);
        }
        EXPECT_FALSE(QFile::exists(workFile));
    }
}

TEST_F(RecordWorkFaults, TemporariesOfCutWritesAreRemovedAtStart)
{
    FileWorkRig::Write(f.Out("TEL00001.TLG") + SafeWriteSuffix, "half");
    FileWorkRig::Write(f.In("TLG00001.REC") + SafeWriteSuffix, "half");
    f.Restart();
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
}

} // namespace
