// The program runs once per user: a second start, from the same folder or
// from a copy elsewhere, brings the first one forward and ends without
// touching its folder; a first instance killed outright never blocks the
// next start. The start script decides by the same lock: it lays a folder
// out only while no program runs and no other start lays one out.

#include "tests/e2e/StartRig.h"

#include "ui/program/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <functional>
#include <unistd.h>
#include <memory>
#include <optional>
#include <vector>

using namespace korvane;

namespace {

// The lock and socket of one test, apart from any program really running.
QString testKey(const QString& name)
{
    return QStringLiteral("%1-test-%2-%3").arg(SingleInstance::DefaultKey(), name).arg(QCoreApplication::applicationPid());
}

TEST(SingleInstance, ALaterStartFindsTheFirstAndAsksItForward)
{
    SingleInstance first(testKey(QStringLiteral("raise")));
    ASSERT_TRUE(first.TryBecomeFirst());
    QSignalSpy raised(&first, &SingleInstance::RaiseRequested);

    SingleInstance second(testKey(QStringLiteral("raise")));
    EXPECT_FALSE(second.TryBecomeFirst());
    // The first answers from its event loop while the second waits.
    bool asked = false;
    const std::unique_ptr<QThread> asker(QThread::create([&] { asked = second.AskFirstToRaise(); }));
    asker->start();
    EXPECT_TRUE(raised.wait(5000));
    asker->wait();
    EXPECT_TRUE(asked);
    EXPECT_EQ(raised.count(), 1);

    SingleInstance other(testKey(QStringLiteral("other")));
    EXPECT_TRUE(other.TryBecomeFirst());
}

TEST(SingleInstance, NobodyListeningIsNoFirstInstance)
{
    SingleInstance lone(testKey(QStringLiteral("lone")));
    EXPECT_FALSE(lone.AskFirstToRaise(200));
}

// The runtime folder: XDG_RUNTIME_DIR when it names a folder, /tmp when it
// is unset, relative or names nothing.
TEST(SingleInstance, LockAndSocketLieInTheUsersRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    struct Case {
        const char* name;
        std::optional<QString> value; // unset when empty
        QString folder;
    };
    const Case cases[] = {
        {"set", runtime.path(), runtime.path()},
        {"unset", std::nullopt, QStringLiteral("/tmp")},
        {"relative", QStringLiteral("run/user"), QStringLiteral("/tmp")},
        {"missing", runtime.path() + QStringLiteral("/gone"), QStringLiteral("/tmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            qputenv("XDG_RUNTIME_DIR", c.value->toLocal8Bit());
        else
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", runtime.path().toLocal8Bit()); // never the way
        SingleInstance instance(QStringLiteral("k"));
        EXPECT_EQ(SingleInstance::RuntimeFolder(), c.folder);
        EXPECT_EQ(instance.LockPath(), c.folder + QStringLiteral("/k.lock"));
        EXPECT_EQ(instance.ServerName(), c.folder + QStringLiteral("/k"));
    }
    qunsetenv("TMPDIR");
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

// The real program, copied into two folders; each start has a TMPDIR of its
// own, all share one runtime folder.
class SingleInstanceProgram : public korvane::test::StartRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid() && a.isValid() && b.isValid());
        for (QTemporaryDir* d : {&a, &b})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_PROGRAM_FILE), d->filePath(QStringLiteral("korvane2"))));
    }

    // The program in Folder; ReadConsole: its standard error is kept for the
    // test instead of passed on.
    std::unique_ptr<QProcess> start(QTemporaryDir& folder, bool readConsole = false)
    {
        return startIn(folder.path(), folder.filePath(QStringLiteral("korvane2")), {}, readConsole);
    }

    // The first instance has its lock and its socket.
    bool waitUntilListening(QProcess& p)
    {
        const QString socket = QDir(runtime.path()).filePath(SingleInstance::DefaultKey());
        QDeadlineTimer deadline(60000);
        p.waitForStarted(10000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            if (QFileInfo::exists(socket))
                return true;
            p.waitForFinished(100);
        }
        return false;
    }

    // The file of the running process Pid ("... (deleted)" when it was
    // deleted under it); empty when it has ended.
    static QString programFileOf(qint64 pid)
    {
        char target[4096];
        const QByteArray link = QStringLiteral("/proc/%1/exe").arg(pid).toLocal8Bit();
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        return n > 0 ? QString::fromLocal8Bit(target, static_cast<int>(n)) : QString();
    }

    // The processes running a program file of the build folder, wherever
    // in it, including one whose file was deleted under it.
    QList<qint64> programsRunningFromBuild() const
    {
        QList<qint64> found;
        const QString prefix = build.path() + QLatin1Char('/');
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && programFileOf(pid).startsWith(prefix))
                found << pid;
        }
        return found;
    }

    // Killed, but not yet reaped by its parent: what a start sees in the
    // moment right after a kill -9.
    static bool waitUntilDeadButNotReaped(qint64 pid)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray line = stat.readAll();
            const qsizetype end = line.lastIndexOf(')');
            if (end > 0 && line.mid(end + 2, 1) == "Z")
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    // Holds the start script's start lock, as a start laying its folder out
    // does (or, for a moment, a program that is ending); -1 when it cannot.
    int holdStartLock() const
    {
        const QByteArray path = QFile::encodeName(
            QDir(runtime.path()).filePath(SingleInstance::DefaultKey() + QStringLiteral(".start.lock")));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QTemporaryDir a, b;
};

TEST_F(SingleInstanceProgram, ASecondStartEndsAtOnceAndTouchesNoFile)
{
    auto first = start(a);
    ASSERT_TRUE(waitUntilListening(*first));

    for (QTemporaryDir* folder : {&a, &b}) {
        const QStringList before = QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        auto second = start(*folder, true);
        ASSERT_TRUE(second->waitForFinished(20000)) << "the second start kept running";
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
        // One line on the console says why nothing opened.
        const QString console = QString::fromUtf8(second->readAllStandardError());
        EXPECT_TRUE(console.contains(QStringLiteral("Программа уже запущена"))) << console.toStdString();
        if (folder == &b) {
            EXPECT_EQ(QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        }
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    kill9(*first);
}

TEST_F(SingleInstanceProgram, AKilledFirstInstanceNeverBlocksTheNextStart)
{
    auto first = start(a);
    ASSERT_TRUE(waitUntilListening(*first));
    kill9(*first);

    auto next = start(b);
    ASSERT_TRUE(waitUntilListening(*next)) << "the start after a kill -9 did not run";
    EXPECT_FALSE(next->waitForFinished(2000));
    kill9(*next);
}

// A start made only to hand over (the start script's, from the build's own
// program file) never runs as the program, even with no program running:
// it ends, and its folder stays as it was.
TEST_F(SingleInstanceProgram, AHandOverStartNeverRunsAsTheProgram)
{
    const QStringList before = QDir(b.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto handOver = startIn(b.path(), b.filePath(QStringLiteral("korvane2")), {}, true, [](QProcessEnvironment& env) {
        env.insert(QStringLiteral("KORVANE_HAND_OVER"), QStringLiteral("1"));
    });
    ASSERT_TRUE(handOver->waitForFinished(20000)) << "the hand-over ran as the program";
    EXPECT_EQ(handOver->exitCode(), 0);
    const QString console = QString::fromUtf8(handOver->readAllStandardError());
    EXPECT_TRUE(console.contains(QStringLiteral("Программа уже запущена (она сейчас запускается или завершается)")))
        << console.toStdString();
    EXPECT_EQ(QDir(b.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(lockHolder(), 0);
}

// The start script, run a second time while the program runs, finds it
// before laying the folder out afresh: the running program's folder, with
// what it received meanwhile, stays as it is, and the script says so.
TEST_F(SingleInstanceProgram, TheStartScriptLeavesARunningProgramsFolderAlone)
{
    layOutBuild();
    auto first = startScript(false);
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopFirst(first.get(), [](QProcess* p) { kill9(*p); });
    ASSERT_TRUE(waitUntilListening(*first));
    const QString program = programFolder();
    const QString received = program + QStringLiteral("/drive_c/MAIL2/INCOME1/TLG00001.REC");
    ASSERT_TRUE(QFile::exists(program + QStringLiteral("/drive_c/MAIL2/OUTGO1/TEL00001.TLG")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(received).absolutePath()));
    {
        QFile f(received);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("received while it ran\r");
    }

    auto second = startScript(true);
    ASSERT_TRUE(second->waitForFinished(60000)) << "the second start kept running";
    EXPECT_EQ(second->exitCode(), 0);
    const QString console = QString::fromUtf8(second->readAllStandardError());
    EXPECT_TRUE(console.contains(QStringLiteral("already running"))) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral("Программа уже запущена"))) << console.toStdString();
    EXPECT_TRUE(QFile::exists(received));
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("/drive_c/MAIL2/OUTGO1/TEL00001.TLG")));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// With no display named, the start script hands over to the running program
// as it starts a first one: without windows. The toolkit, asked for a
// display that is not there, would end the start with an abort.
TEST_F(SingleInstanceProgram, TheStartScriptHandsOverWithoutADisplay)
{
    layOutBuild();
    auto first = startScript(false);
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopFirst(first.get(), [](QProcess* p) { kill9(*p); });
    ASSERT_TRUE(waitUntilFirst(*first));

    auto second = startScript(true, [](QProcessEnvironment& env) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
    });
    ASSERT_TRUE(second->waitForFinished(60000)) << "the second start kept running";
    const QString console = QString::fromUtf8(second->readAllStandardError());
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit) << console.toStdString();
    EXPECT_EQ(second->exitCode(), 0) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral("already running"))) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral("Программа уже запущена: её главное окно выведено вперёд.")))
        << console.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
}

// A start at once after a kill -9, while the killed program is dead but its
// parent has not looked at it yet: the start is a first start, on the program
// folder. The build's own program file never runs as the first: its folder
// is the build's, not a program folder.
TEST_F(SingleInstanceProgram, TheStartScriptRightAfterAKillStartsOnTheProgramFolder)
{
    layOutBuild();
    auto killed = startScript(false);
    ASSERT_TRUE(waitUntilFirst(*killed));
    const qint64 killedPid = killed->processId();
    ::kill(static_cast<pid_t>(killedPid), SIGKILL);
    ASSERT_TRUE(waitUntilDeadButNotReaped(killedPid));

    auto next = startScript(true);
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopNext(next.get(), [](QProcess* p) { kill9(*p); });
    const bool first = waitUntilFirst(*next);
    killed->waitForFinished(10000);
    ASSERT_TRUE(first) << "the start after the kill did not run the program: "
                       << QString::fromUtf8(next->readAllStandardError()).toStdString();
    EXPECT_EQ(programFileOf(next->processId()).toStdString(),
              QDir(programFolder()).filePath(QStringLiteral("korvane2")).toStdString());
    EXPECT_EQ(programsRunningFromBuild(), QList<qint64>{next->processId()});
    // Nothing of a program folder (settings, log, mail) in the build's own.
    EXPECT_EQ(QDir(build.path()).entryList({QStringLiteral("ui")}, QDir::Dirs).size(), 1);
    EXPECT_EQ(QDir(build.path() + QStringLiteral("/ui")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("korvane2")});
    EXPECT_TRUE(QFile::exists(programFolder() + QStringLiteral("/drive_c/MAIL2/OUTGO1/TEL00001.TLG")));
}

// Two starts of the script a fraction of a second apart: one lays the folder
// out and runs the program on it, the other hands over to it. Exactly one
// program runs, from the program folder, which stays whole; what it receives
// stays there through a later start.
TEST_F(SingleInstanceProgram, TwoStartsOfTheScriptMomentsApartRunOneProgram)
{
    layOutBuild();
    const QString programFile = QDir(programFolder()).filePath(QStringLiteral("korvane2"));
    const QString received = programFolder() + QStringLiteral("/drive_c/MAIL2/INCOME1/TLG00001.REC");
    for (const int gapMs : {0, 100, 250, 450}) {
        SCOPED_TRACE(gapMs);
        auto one = startScript(true);
        QThread::msleep(gapMs);
        auto other = startScript(true);

        // Both settle: one ends, the other runs the program.
        QProcess* runner = nullptr;
        QProcess* ended = nullptr;
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !ended) {
            for (QProcess* p : {one.get(), other.get()}) {
                p->waitForFinished(20);
                if (p->state() == QProcess::NotRunning)
                    ended = p;
            }
        }
        ASSERT_NE(ended, nullptr) << "both starts kept running";
        runner = ended == one.get() ? other.get() : one.get();
        const std::unique_ptr<QProcess, void (*)(QProcess*)> stopRunner(runner, [](QProcess* p) { kill9(*p); });
        const QString endedConsole = QString::fromUtf8(ended->readAllStandardError());
        ASSERT_TRUE(waitUntilFirst(*runner)) << "no program runs: " << endedConsole.toStdString()
                                             << QString::fromUtf8(runner->readAllStandardError()).toStdString();

        EXPECT_EQ(ended->exitStatus(), QProcess::NormalExit) << endedConsole.toStdString();
        EXPECT_EQ(ended->exitCode(), 0) << endedConsole.toStdString();
        EXPECT_TRUE(endedConsole.contains(QStringLiteral("already running"))) << endedConsole.toStdString();
        EXPECT_EQ(programsRunningFromBuild(), QList<qint64>{runner->processId()});
        EXPECT_EQ(programFileOf(runner->processId()).toStdString(), programFile.toStdString());
        for (const char* file : {"KORVANE2.PRO", "KORVANE2.INI", "DC2.PRO", "KorvaneDB/COUNTRY.DB",
                                 "drive_c/MAIL2/OUTGO1/TEL00001.TLG", "drive_c/MAIL2/OUTGO1/TEL00002.TLG"})
            EXPECT_TRUE(QFile::exists(programFolder() + QLatin1Char('/') + QLatin1String(file))) << file;

        ASSERT_TRUE(QDir().mkpath(QFileInfo(received).absolutePath()));
        {
            QFile f(received);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("received while it ran\r");
        }
        auto later = startScript(true);
        ASSERT_TRUE(later->waitForFinished(60000)) << "the later start kept running";
        EXPECT_EQ(later->exitCode(), 0);
        EXPECT_TRUE(QFile::exists(received));
        EXPECT_EQ(runner->state(), QProcess::Running);
    }
}

// A start that finds another start laying its folder out (one that takes
// long), with the lock file of a program killed earlier still naming that
// program's process: it hands over in the end, and names no process that no
// longer runs.
TEST_F(SingleInstanceProgram, TheStartScriptNamesNoProcessThatHasEnded)
{
    layOutBuild();
    auto killed = start(a);
    ASSERT_TRUE(waitUntilFirst(*killed));
    const qint64 killedPid = killed->processId();
    kill9(*killed);
    ASSERT_EQ(lockHolder(), killedPid);

    const int held = holdStartLock();
    ASSERT_GE(held, 0);
    const std::unique_ptr<int, void (*)(int*)> release(new int(held), [](int* fd) {
        ::close(*fd);
        delete fd;
    });

    auto next = startScript(true);
    ASSERT_TRUE(next->waitForFinished(120000)) << "the start kept running";
    const QString console = QString::fromUtf8(next->readAllStandardError());
    EXPECT_EQ(next->exitCode(), 0) << console.toStdString();
    EXPECT_TRUE(console.contains(QStringLiteral("already running"))) << console.toStdString();
    EXPECT_FALSE(console.contains(QStringLiteral("process %1").arg(killedPid))) << console.toStdString();
    EXPECT_FALSE(QFileInfo::exists(programFolder()));
}

// The start lock held for a moment with no program's lock held (a program
// killed an instant ago, whose last threads are still ending; or what a
// start killed while laying its folder out left running): the start waits
// for it, and then runs the program on the program folder.
TEST_F(SingleInstanceProgram, TheStartScriptWaitsOutAStartLockHeldForAMoment)
{
    layOutBuild();
    const int held = holdStartLock();
    ASSERT_GE(held, 0);
    auto next = startScript(true);
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopNext(next.get(), [](QProcess* p) { kill9(*p); });
    next->waitForFinished(500);
    ::close(held);

    ASSERT_TRUE(waitUntilFirst(*next)) << "the start did not run the program: "
                                       << QString::fromUtf8(next->readAllStandardError()).toStdString();
    EXPECT_EQ(programFileOf(next->processId()).toStdString(),
              QDir(programFolder()).filePath(QStringLiteral("korvane2")).toStdString());
    EXPECT_TRUE(QFile::exists(programFolder() + QStringLiteral("/drive_c/MAIL2/OUTGO1/TEL00001.TLG")));
}

// A start while the program killed an instant ago is still ending: its
// main thread is gone (it shows as a zombie) while its last thread still
// holds both locks. The start takes it for no running program: it waits
// for the locks and runs the program on the program folder.
TEST_F(SingleInstanceProgram, TheStartScriptWaitsForAKilledProgramStillEnding)
{
    layOutBuild();
    const QDir folder(runtime.path());
    QProcess ending;
    ending.start(QStringLiteral(KORVANE_ENDING_HOLDER),
                 {QStringLiteral("1500"), folder.filePath(SingleInstance::DefaultKey() + QStringLiteral(".lock")),
                  folder.filePath(SingleInstance::DefaultKey() + QStringLiteral(".start.lock"))});
    ASSERT_TRUE(ending.waitForStarted(10000));
    ASSERT_TRUE(waitUntilDeadButNotReaped(ending.processId()));
    ASSERT_EQ(lockHolder(), ending.processId());

    auto next = startScript(true);
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopNext(next.get(), [](QProcess* p) { kill9(*p); });
    const bool first = waitUntilFirst(*next);
    ending.waitForFinished(10000);
    ASSERT_TRUE(first) << "the start did not run the program: "
                       << QString::fromUtf8(next->readAllStandardError()).toStdString();
    EXPECT_EQ(programFileOf(next->processId()).toStdString(),
              QDir(programFolder()).filePath(QStringLiteral("korvane2")).toStdString());
}

} // namespace
