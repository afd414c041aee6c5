// The start command (scripts/run.sh, scripts/start.sh) as the operator types
// it: which folder it lays out and with what, which line channel 1 runs on,
// and the program it starts on a display that does not answer, with no
// display and with one, when a box of the start reports an error.

#include "tests/e2e/StartRig.h"

#include "platform/CodePages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace korvane;

namespace {

const QString DemoScenario = QStringLiteral("sim:" KORVANE_DEMO_SCENARIO);

// The cases of every table print as their names.
template <typename Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The daily log's lines, without their times.
QStringList logLines(const QString& folder)
{
    QStringList lines;
    const QDir dir(folder + QStringLiteral("/LOG"));
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            for (const QString& line : codepage::fromCp1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                lines << line.section(QStringLiteral("  "), 1);
    }
    return lines;
}

// The start script's starts, the program file standing in for the program
// when a test only looks at what the script hands it.
class StartCommand : public korvane::test::StartRig {
protected:
    // A program in the build folder's place that only notes where it was
    // started and with what environment (into Report), and ends.
    QString standIn()
    {
        EXPECT_TRUE(scratch.isValid());
        const QString file = scratch.filePath(QStringLiteral("stand-in"));
        EXPECT_TRUE(writeScript(file, "#!/bin/sh\n{ echo \"folder=$(pwd)\"; env; } > \"$KORVANE_TEST_REPORT\"\n"));
        return file;
    }

    // An executable file at Path that holds Text.
    static bool writeScript(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return false;
        f.close();
        return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString reportPath() const { return scratch.filePath(QStringLiteral("report")); }

    // What the stand-in noted: "folder" and its environment; nullopt when
    // it did not run.
    std::optional<QMap<QString, QString>> report() const
    {
        QFile f(reportPath());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QMap<QString, QString> values;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (const qsizetype eq = line.indexOf('='); eq > 0)
                values.insert(QString::fromLocal8Bit(line.left(eq)), QString::fromLocal8Bit(line.mid(eq + 1)));
        return values;
    }

    // Runs P to its end; its console when it ended.
    static QString finish(QProcess& p)
    {
        EXPECT_TRUE(p.waitForFinished(120000)) << "the start kept running";
        return QString::fromUtf8(p.readAllStandardError()) + QString::fromUtf8(p.readAllStandardOutput());
    }

    // The telegrams queued anywhere in Folder.
    static QStringList telegramsIn(const QString& folder)
    {
        QStringList found;
        QDirIterator it(folder, {QStringLiteral("*.TLG")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(folder).relativeFilePath(it.next());
        return found;
    }

    QTemporaryDir scratch;
};

// ---- Which folder, with what, on which line ----

struct FolderCase {
    const char* name;
    bool ownFolder;   // KORVANE_PROGRAM_DIR names the operator's own folder
    const char* com1; // KORVANE_COM1 as the operator sets it (nullptr: unset)
    const char* expectedCom1; // what the program gets ("" : unset; "demo": the demonstration's network)
    bool telegrams;   // the demonstration's two telegrams are queued
};

class StartCommandFolder : public StartCommand, public ::testing::WithParamInterface<FolderCase> {};

// The demonstration's folder runs channel 1 on its simulated network with its
// two telegrams queued; an operator's own folder holds none of them and runs
// on the ports the operator names, or the program's own.
TEST_P(StartCommandFolder, TheDemonstrationsNetworkAndTelegramsAreTheDemonstrationsFolderAlone)
{
    const FolderCase& c = GetParam();
    layOutBuild(standIn());
    ASSERT_FALSE(HasFatalFailure());
    const QString own = scratch.filePath(QStringLiteral("korvane"));
    auto start = startScript(true, [&](QProcessEnvironment& env) {
        env.insert(QStringLiteral("KORVANE_TEST_REPORT"), reportPath());
        if (c.ownFolder)
            env.insert(QStringLiteral("KORVANE_PROGRAM_DIR"), own);
        env.remove(QStringLiteral("KORVANE_COM1"));
        if (c.com1)
            env.insert(QStringLiteral("KORVANE_COM1"), QString::fromUtf8(c.com1));
    });
    const QString console = finish(*start);
    const auto seen = report();
    ASSERT_TRUE(seen) << console.toStdString();
    const QString folder = c.ownFolder ? own : programFolder();
    EXPECT_EQ(seen->value(QStringLiteral("folder")).toStdString(), QFileInfo(folder).canonicalFilePath().toStdString());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/KORVANE2.PRO")));

    const QString expected = QString::fromUtf8(c.expectedCom1);
    if (expected.isEmpty())
        EXPECT_FALSE(seen->contains(QStringLiteral("KORVANE_COM1"))) << seen->value(QStringLiteral("KORVANE_COM1")).toStdString();
    else
        EXPECT_EQ(seen->value(QStringLiteral("KORVANE_COM1")).toStdString(),
                  (expected == QLatin1String("demo") ? DemoScenario : expected).toStdString());

    const QStringList queued = telegramsIn(folder);
    if (c.telegrams)
        EXPECT_EQ(queued, QStringList({QStringLiteral("drive_c/MAIL2/OUTGO1/TEL00001.TLG"),
                                       QStringLiteral("drive_c/MAIL2/OUTGO1/TEL00002.TLG")}));
    else
        EXPECT_EQ(queued, QStringList()) << "the demonstration's telegrams in an operator's folder";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StartCommandFolder,
    ::testing::Values(FolderCase{"Demonstration", false, nullptr, "demo", true},
                      FolderCase{"DemonstrationOnANamedPort", false, "/dev/ttyUSB3", "/dev/ttyUSB3", true},
                      FolderCase{"OperatorsOwn", true, nullptr, "", false},
                      FolderCase{"OperatorsOwnOnANamedPort", true, "/dev/ttyUSB3", "/dev/ttyUSB3", false}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// The program says which channel runs on a simulated network, on the
// console and in the daily log: channel 1 of the demonstration's folder;
// not the channels switched off, whatever their ports lead to.
TEST_F(StartCommand, TheProgramSaysWhichChannelRunsOnASimulatedNetwork)
{
    layOutBuild();
    ASSERT_FALSE(HasFatalFailure());
    auto start = startScript(true, [](QProcessEnvironment& env) { env.remove(QStringLiteral("KORVANE_COM1")); });
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(start.get(), [](QProcess* p) { kill9(*p); });
    const QString line = QStringLiteral("Канал 1 работает на имитаторе телексной сети (%1), а не на настоящей линии")
                             .arg(DemoScenario);
    QString console;
    const QDeadlineTimer deadline(60000);
    while (!console.contains(line) && !deadline.hasExpired() && start->state() != QProcess::NotRunning) {
        start->waitForFinished(100);
        console += QString::fromUtf8(start->readAllStandardError());
    }
    EXPECT_TRUE(console.contains(line)) << console.toStdString();
    EXPECT_EQ(console.count(QStringLiteral("имитаторе")), 1) << console.toStdString();
    EXPECT_TRUE(logLines(programFolder()).contains(line)) << logLines(programFolder()).join(u'\n').toStdString();
}

// ---- A relative program folder ----

struct CommandCase {
    const char* name;
    const char* script; // in scripts/
};

class StartCommandRelativeFolder : public StartCommand, public ::testing::WithParamInterface<CommandCase> {};

// KORVANE_PROGRAM_DIR=korvane, typed in the home folder, is the home
// folder's korvane, whichever command is typed: not one in the checkout,
// where the build runs. The checkout here holds the two scripts, a build
// that is already there and a cmake with nothing to do.
TEST_P(StartCommandRelativeFolder, IsTakenFromWhereTheCommandWasTyped)
{
    const CommandCase& c = GetParam();
    layOutBuild(standIn());
    ASSERT_FALSE(HasFatalFailure());
    const QDir checkout(scratch.filePath(QStringLiteral("checkout")));
    const QDir home(scratch.filePath(QStringLiteral("home")));
    const QDir tools(scratch.filePath(QStringLiteral("tools")));
    for (const QDir& d : {checkout, home, tools})
        ASSERT_TRUE(QDir().mkpath(d.path()));
    ASSERT_TRUE(checkout.mkpath(QStringLiteral("scripts")) && checkout.mkpath(QStringLiteral("build")));
    const QString scripts = QFileInfo(QStringLiteral(KORVANE_START_SCRIPT)).absolutePath();
    for (const char* name : {"run.sh", "start.sh"})
        ASSERT_TRUE(QFile::copy(scripts + QLatin1Char('/') + QLatin1String(name),
                                checkout.filePath(QStringLiteral("scripts/") + QLatin1String(name))));
    ASSERT_TRUE(writeScript(checkout.filePath(QStringLiteral("scripts/install-deps.sh")), "exit 0\n"));
    ASSERT_TRUE(writeScript(tools.filePath(QStringLiteral("cmake")), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(QFile::link(build.path(), checkout.filePath(QStringLiteral("build/release"))));

    const QString command = checkout.filePath(QStringLiteral("scripts/") + QLatin1String(c.script));
    QStringList args{command};
    if (QLatin1String(c.script) == QLatin1String("start.sh"))
        args << checkout.filePath(QStringLiteral("build/release"));
    auto start = startIn(home.path(), QStringLiteral("/bin/bash"), args, true, [&](QProcessEnvironment& env) {
        env.insert(QStringLiteral("KORVANE_TEST_REPORT"), reportPath());
        env.insert(QStringLiteral("KORVANE_PROGRAM_DIR"), QStringLiteral("korvane"));
        env.insert(QStringLiteral("PATH"), tools.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    });
    const QString console = finish(*start);
    const auto seen = report();
    ASSERT_TRUE(seen) << console.toStdString();
    EXPECT_EQ(seen->value(QStringLiteral("folder")).toStdString(), home.filePath(QStringLiteral("korvane")).toStdString());
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("korvane/KORVANE2.PRO"))));
    EXPECT_FALSE(QFileInfo::exists(checkout.filePath(QStringLiteral("korvane"))));
}

INSTANTIATE_TEST_SUITE_P(Commands, StartCommandRelativeFolder,
                         ::testing::Values(CommandCase{"Run", "run.sh"}, CommandCase{"Start", "start.sh"}),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// ---- The program on a display that does not answer ----

// A display number that nothing serves: no X server's socket for it.
QString deadDisplay()
{
    for (int n = 4711; n < 4800; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    return QString();
}

// The start's environment with only the display Display named (empty: none),
// and no platform chosen: the program chooses, as under a desktop.
std::function<void(QProcessEnvironment&)> onDisplay(const QString& display,
                                                    std::function<void(QProcessEnvironment&)> more = {})
{
    return [display, more](QProcessEnvironment& env) {
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (more)
            more(env);
    };
}

struct DisplayCase {
    const char* name;
    bool handOver; // a program already runs: this start hands over to it
};

class StartOnADeadDisplay : public StartCommand, public ::testing::WithParamInterface<DisplayCase> {};

// A DISPLAY left from another session: the start runs without windows and
// says which display did not answer, a first start and a hand-over alike.
TEST_P(StartOnADeadDisplay, RunsWithoutWindowsAndNamesTheDisplay)
{
    const DisplayCase& c = GetParam();
    const QString display = deadDisplay();
    ASSERT_FALSE(display.isEmpty());
    layOutBuild();
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<QProcess> first;
    if (c.handOver) {
        first = startScript(false);
        ASSERT_TRUE(waitUntilFirst(*first));
    }
    auto start = startScript(true, onDisplay(display));
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(start.get(), [](QProcess* p) { kill9(*p); });
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopFirst(first.get(), [](QProcess* p) {
        if (p)
            kill9(*p);
    });
    const QString said = QStringLiteral("Дисплей \"%1\" не отвечает: программа работает без окон.").arg(display);
    if (c.handOver) {
        const QString console = finish(*start);
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit) << console.toStdString();
        EXPECT_EQ(start->exitCode(), 0) << console.toStdString();
        EXPECT_TRUE(console.contains(said)) << console.toStdString();
        EXPECT_TRUE(console.contains(QStringLiteral("Программа уже запущена: её главное окно выведено вперёд.")))
            << console.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
    } else {
        const bool running = waitUntilFirst(*start);
        const QString console = QString::fromUtf8(start->readAllStandardError());
        ASSERT_TRUE(running) << "status " << start->exitCode() << ": " << console.toStdString();
        EXPECT_TRUE(console.contains(said)) << console.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, StartOnADeadDisplay,
                         ::testing::Values(DisplayCase{"First", false}, DisplayCase{"HandOver", true}),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// ---- A box of the start: a port that does not open ----

// The first line that begins with Start; -1 when none does.
qsizetype lineStarting(const QStringList& lines, const QString& start)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith(start))
            return i;
    return -1;
}

class StartWithAPortMissing : public StartCommand {
protected:
    // Channel 1 on a device that is not there.
    std::function<void(QProcessEnvironment&)> portMissing()
    {
        return [this](QProcessEnvironment& env) {
            env.insert(QStringLiteral("KORVANE_COM1"), missingPort());
        };
    }
    QString missingPort() const { return scratch.filePath(QStringLiteral("ttyUSB9")); }
    QString portLine() const
    {
        return QStringLiteral("Ошибка: Не могу открыть COM-порт: 1-й канал (%1: No such file or directory)").arg(missingPort());
    }

    // Until the log holds Line (and the program still runs).
    bool waitForLogLine(QProcess& p, const QString& line, int seconds)
    {
        const QDeadlineTimer deadline(seconds * 1000);
        while (!deadline.hasExpired() && p.state() != QProcess::NotRunning) {
            if (logLines(programFolder()).contains(line))
                return true;
            p.waitForFinished(100);
        }
        return false;
    }

    // The log begins with the start's line; the start's error boxes follow.
    void expectTheStartLineFirst()
    {
        const QStringList lines = logLines(programFolder());
        const qsizetype start = lineStarting(lines, QStringLiteral("### Программа запускается"));
        EXPECT_EQ(start, 0) << lines.join(u'\n').toStdString();
        EXPECT_GT(lines.indexOf(portLine()), start) << lines.join(u'\n').toStdString();
    }
};

// Without a display a box whose only answer is OK waits for nobody: the
// start goes on as after OK, to the scanner's own box about the channel,
// and the console and the log name the device and why it did not open.
TEST_F(StartWithAPortMissing, WithoutADisplayTheStartGoesOnAsAfterOk)
{
    layOutBuild();
    ASSERT_FALSE(HasFatalFailure());
    auto start = startScript(true, portMissing());
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(start.get(), [](QProcess* p) { kill9(*p); });
    const QString after = QStringLiteral("Ошибка: Ошибка открытия COM-порта #1");
    QString console;
    const QDeadlineTimer deadline(60000);
    while (!console.contains(after) && !deadline.hasExpired() && start->state() != QProcess::NotRunning) {
        start->waitForFinished(100);
        console += QString::fromUtf8(start->readAllStandardError());
    }
    ASSERT_TRUE(console.contains(after)) << "the start waits at its first box: " << console.toStdString();
    EXPECT_TRUE(console.contains(portLine())) << console.toStdString();
    // A channel on a device that did not open runs on nothing simulated.
    EXPECT_FALSE(console.contains(QStringLiteral("имитаторе"))) << console.toStdString();
    EXPECT_TRUE(waitUntilFirst(*start));
    EXPECT_TRUE(waitForLogLine(*start, after, 30));
    expectTheStartLineFirst();
}

// With a display the box stands on the screen, and the log says it as well:
// the start's line first, then the error with the device and why.
TEST_F(StartWithAPortMissing, WithADisplayTheLogHasTheErrorToo)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb (scripts/install-deps.sh installs it)";
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stopServer(&server, [](QProcess* p) {
        p->terminate();
        if (!p->waitForFinished(10000))
            kill9(*p);
    });
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray number;
    const QDeadlineTimer ready(30000);
    while (!number.contains('\n') && !ready.hasExpired() && server.state() == QProcess::Running) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start: " << server.readAllStandardError().toStdString();
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    layOutBuild();
    ASSERT_FALSE(HasFatalFailure());
    auto start = startScript(true, onDisplay(display, portMissing()));
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(start.get(), [](QProcess* p) { kill9(*p); });
    ASSERT_TRUE(waitForLogLine(*start, portLine(), 60))
        << logLines(programFolder()).join(u'\n').toStdString() << QString::fromUtf8(start->readAllStandardError()).toStdString();
    // Nothing goes to the console: the operator reads the box.
    EXPECT_FALSE(QString::fromUtf8(start->readAllStandardError()).contains(portLine()));
    expectTheStartLineFirst();
}

} // namespace
