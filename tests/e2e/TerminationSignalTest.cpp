// The program, run as the operator's system runs it, asked to end by a
// signal (a logout, a shut-down, a service manager, Ctrl+C) while a
// telegram comes in and its disk is slow: it ends as "Выход" ends it, the
// connection cleared down and everything its disk thread had queued
// written, and its status is 0.

#include "tests/e2e/ProgramRig.h"

#include "platform/IniFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace korvane;

namespace {

using korvane::test::FilesIn;
using korvane::test::ReadFile;

// Each forced write of the program waits this long.
constexpr int SyncDelayMs = 40;

struct SignalCase {
    int signal;
    const char* name;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

// Station 3456 calls and sends its telegram (as in ExitWhileConnectedTest);
// the program file stands in the laid-out folder, which is its program folder.
class SignalledProgram : public korvane::test::ProgramRig {
protected:
    void SetUp() override
    {
        ProgramRig::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(runtime.isValid() && temporary.isValid());
        for (const QString& name : FilesIn(outgoing, QStringLiteral("*.TLG")))
            ASSERT_TRUE(QFile::remove(outgoing + QLatin1Char('/') + name)) << name.toStdString();
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_PROGRAM_FILE), folder + QStringLiteral("korvane2")));
        // The exit's own setting: written at the end, not before.
        IniFile(folder + QStringLiteral("KORVANE2.INI")).DeleteKey(QStringLiteral("COMMON"), QStringLiteral("Width"));
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        ProgramRig::TearDown();
    }

    void StartProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("TMPDIR"), temporary.path());
        env.insert(QStringLiteral("KORVANE_COM1"), QStringLiteral("sim:" KORVANE_E2E_DATA "/station-3456-calls.scenario"));
        for (int c = 2; c <= 8; ++c)
            env.insert(QStringLiteral("KORVANE_COM%1").arg(c), QStringLiteral("sim:e2e-nowhere"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KORVANE_SLOW_SYNC));
        env.insert(QStringLiteral("KORVANE_TEST_SYNC_DELAY_MS"), QString::number(SyncDelayMs));
        if (!syncDelayFile.isEmpty())
            env.insert(QStringLiteral("KORVANE_TEST_SYNC_DELAY_FILE"), syncDelayFile);
        if (!syncOnly.isEmpty())
            env.insert(QStringLiteral("KORVANE_TEST_SYNC_ONLY"), syncOnly);
        // The sanitizers' run-time of a sanitized build comes after the
        // preloaded disk; what the program leaks is not this test's matter.
        QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        asan += QStringLiteral("%1verify_asan_link_order=0:detect_leaks=0").arg(asan.isEmpty() ? QString() : QStringLiteral(":"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(folder + QStringLiteral("korvane2"), {});
    }

    // The program started and running until the station's telegram is coming in.
    void StartUntilTheTelegramComesIn()
    {
        StartProgram();
        ASSERT_TRUE(program.waitForStarted(20000));
        const QDeadlineTimer deadline(180000);
        while (!TelegramComingIn()) {
            ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
            ASSERT_FALSE(deadline.hasExpired()) << Log().toStdString();
            program.waitForFinished(100);
        }
    }

    // The record of the reception in the incoming folder holds the telegram's start.
    bool TelegramComingIn() const
    {
        for (const QString& name : FilesIn(incoming, QStringLiteral("TLG*.*")))
            if (ReadFile(incoming + QLatin1Char('/') + name).contains("ZCZC"))
                return true;
        return false;
    }

    QTemporaryDir runtime, temporary;
    QProcess program;
    // Set before StartProgram: while this file exists, every forced write
    // waits the milliseconds it holds (not the usual SyncDelayMs), and with
    // syncOnly set only those of files whose path contains it.
    QString syncDelayFile;
    QString syncOnly;
};

class TerminationSignalTest : public SignalledProgram, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminationSignalTest, EndsAsExitDoesWithTheQueuedWorkWritten)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    const SignalCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartUntilTheTelegramComesIn());
    // (A process that has ended has no id: kill(0) would signal the tests themselves.)
    ASSERT_GT(program.processId(), 0) << program.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    const QString console = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << console.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << console.toStdString();

    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("### Получен сигнал %1").arg(QLatin1String(c.name)))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("### Программа завершается"))) << log.toStdString();
    // The exit's settings, its last disk work, are there.
    EXPECT_TRUE(IniFile(folder + QStringLiteral("KORVANE2.INI")).ValueExists(QStringLiteral("COMMON"), QStringLiteral("Width")));
    // The connection was cleared down and its record ended: one record under
    // its own name, with the telegram's start, and its journal line.
    const QStringList records = FilesIn(incoming, QStringLiteral("TLG*.*"));
    ASSERT_EQ(records, QStringList{QStringLiteral("TLG00001.REC")}) << log.toStdString();
    EXPECT_TRUE(ReadFile(incoming + QStringLiteral("/TLG00001.REC")).contains("ZCZC"));
    EXPECT_TRUE(ReadFile(receiveJournal).contains("TLG00001.REC")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A signal while the program's windows are still being made: a box of the
// start waits for the operator (nobody reads it without a display) and the
// channels already run, a telegram coming in. The box goes as if
// cancelled, and the program ends as "Выход" ends it once its window is up.
class TerminationSignalAtStartTest : public TerminationSignalTest {};

TEST_P(TerminationSignalAtStartTest, CancelsTheStartsBoxAndEndsAsExitDoes)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    const SignalCase c = GetParam();
    // A subscriber table that cannot be read: the start's box about it.
    {
        QFile table(folder + QStringLiteral("KorvaneDB/abonents.db"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(table.write(QByteArray(4096, '\x5a')), 4096);
    }
    StartProgram();
    ASSERT_TRUE(program.waitForStarted(20000));
    QString console;
    const QDeadlineTimer deadline(180000);
    while (!console.contains(QStringLiteral("abonents.db")) || !TelegramComingIn()) {
        ASSERT_EQ(program.state(), QProcess::Running) << console.toStdString();
        ASSERT_FALSE(deadline.hasExpired()) << console.toStdString() << Log().toStdString();
        program.waitForFinished(100);
        console += QString::fromLocal8Bit(program.readAllStandardError());
    }
    // (A process that has ended has no id: kill(0) would signal the tests themselves.)
    ASSERT_GT(program.processId(), 0) << program.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
    console += QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << console.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << console.toStdString();

    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("### Получен сигнал %1").arg(QLatin1String(c.name)))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("### Программа завершается"))) << log.toStdString();
    // The reception was cleared down and filed: one record with its journal line.
    const QStringList records = FilesIn(incoming, QStringLiteral("TLG*.*"));
    ASSERT_EQ(records.size(), 1) << log.toStdString();
    EXPECT_TRUE(ReadFile(receiveJournal).contains(records.first().toLatin1())) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalAtStartTest, ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A signal while the disk is behind: the forced writes of the mail folders
// hang from the start (the reception's record has its bytes, not yet its
// forced write), and from the signal's moment on they are slow (each takes
// 6 s) or go on hanging. The program waits as long as the disk takes the
// work, and what it says at its end is what stands on disk then: with a
// slow disk everything is written and the status is 0; with a hung one it
// ends all the same, names what is not written, and its status is 1.
struct DiskBehindCase {
    const char* name;
    int afterSignalMs; // each forced write of the mail folders from the signal on
    bool written;      // the disk takes the work before the program ends
    friend void PrintTo(const DiskBehindCase& c, std::ostream* os) { *os << c.name; }
};

class SignalWithTheDiskBehindTest : public SignalledProgram, public ::testing::WithParamInterface<DiskBehindCase> {
protected:
    void HoldTheDisk(int ms)
    {
        QFile delay(syncDelayFile);
        ASSERT_TRUE(delay.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(delay.write(QByteArray::number(ms)), 0);
    }
};

TEST_P(SignalWithTheDiskBehindTest, TheEndTellsWhatStandsOnDisk)
{
    if (QStringList missing; !korvane::test::AllElementsBuilt(missing))
        GTEST_SKIP() << "element classes not built yet: " << missing.join(QStringLiteral(", ")).toStdString();
    const DiskBehindCase c = GetParam();
    syncDelayFile = temporary.path() + QStringLiteral("/sync-delay");
    syncOnly = QStringLiteral("MAIL2");
    ASSERT_NO_FATAL_FAILURE(HoldTheDisk(3600000));
    ASSERT_NO_FATAL_FAILURE(StartUntilTheTelegramComesIn());
    ASSERT_GT(program.processId(), 0) << program.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_NO_FATAL_FAILURE(HoldTheDisk(c.afterSignalMs));
    ASSERT_TRUE(program.waitForFinished(150000)) << "the program did not end";
    QFile::remove(syncDelayFile); // what this test reads back is not held up
    const QString console = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << console.toStdString();
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("### Программа завершается"))) << log.toStdString();

    const QStringList records = FilesIn(incoming, QStringLiteral("TLG*.*"));
    const bool recordWritten = records == QStringList{QStringLiteral("TLG00001.REC")}
        && ReadFile(incoming + QStringLiteral("/TLG00001.REC")).contains("ZCZC");
    const bool journalWritten = ReadFile(receiveJournal).contains("TLG00001.REC");
    const QString words = QStringLiteral("### Программа завершается без записи на диск: ");
    if (c.written) {
        EXPECT_EQ(program.exitCode(), 0) << console.toStdString();
        EXPECT_FALSE(console.contains(words)) << console.toStdString();
        EXPECT_FALSE(log.contains(words)) << log.toStdString();
        EXPECT_TRUE(recordWritten) << records.join(u' ').toStdString() << log.toStdString();
        EXPECT_TRUE(journalWritten) << log.toStdString();
    } else {
        EXPECT_EQ(program.exitCode(), 1) << console.toStdString();
        const qsizetype at = console.indexOf(words);
        ASSERT_GE(at, 0) << console.toStdString();
        const QString named = console.mid(at + words.size()).section(u'\n', 0, 0);
        EXPECT_TRUE(named.startsWith(QStringLiteral("Канал 1: "))) << named.toStdString();
        EXPECT_TRUE(log.contains(words + named)) << log.toStdString();
        // The record's last blocks and its journal line wait for the disk.
        EXPECT_TRUE(named.contains(QStringLiteral("TLG00001.RE"))) << named.toStdString();
        EXPECT_TRUE(named.contains(QStringLiteral("IN_JRN1.PTC"))) << named.toStdString();
        EXPECT_FALSE(journalWritten) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Disk, SignalWithTheDiskBehindTest,
                         ::testing::Values(DiskBehindCase{"Slow", 6000, true},
                                           DiskBehindCase{"Hung", 3600000, false}),
                         [](const ::testing::TestParamInfo<DiskBehindCase>& info) { return std::string(info.param.name); });

} // namespace
