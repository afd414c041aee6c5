#pragma once

// What the benchmark programs share: the application object their timers
// and queued signals need, settings from the environment, a box and a
// beep that stay silent, and the whole program run in a process of its own
// on a simulated network.

#include "platform/MessageBox.h"
#include "platform/SystemBeep.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtGlobal>

#include <cstdint>

#include <unistd.h>

namespace korvane::bench {

// The program's one application object, made on first use.
inline QCoreApplication& App(const char* programName)
{
    static int argc = 1;
    static QByteArray name(programName);
    static char* argv[] = {name.data(), nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A positive whole number from the environment, else Fallback.
inline int EnvInt(const char* name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// The resident size of process Pid (0: this one) in MiB; 0 when it is gone.
inline double ResidentMiB(qint64 pid = 0)
{
    QFile statm(pid > 0 ? QStringLiteral("/proc/%1/statm").arg(pid) : QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

class QuietBox final : public MessageBox {
public:
    MessageResult show(const QString&, const QString&, MessageIcon, MessageButtons) override { return MessageResult::Ok; }
};

class QuietBeep final : public SystemBeep {
public:
    void beep() override {}
};

inline void Sleep(int seconds)
{
    QThread::sleep(static_cast<unsigned long>(seconds));
}

// What a run of the whole program takes from the build: korvane2, the tool
// that lays out its folder, and the country table.
struct ProgramFiles {
    QString program;
    QString layoutTool;
    QString countryTable;
};

// The build's files; KORVANE_BENCH_PROGRAM=<file> measures another build of
// korvane2 (an older one, for a before and after).
inline ProgramFiles BuiltProgram(const char* program, const char* layoutTool, const char* countryTable)
{
    const QString given = qEnvironmentVariable("KORVANE_BENCH_PROGRAM");
    return {given.isEmpty() ? QString::fromLocal8Bit(program) : given, QString::fromLocal8Bit(layoutTool),
            QString::fromLocal8Bit(countryTable)};
}

// Stations 5000 on, each calling in once with a telegram of its own; the
// exchange puts their calls through one after the other, with its 2 s of
// rest between two calls: some 2000 calls, hours of a busy line.
inline QByteArray BusyScenario()
{
    QByteArray text = "selection keyboard\nstation 2345 <_2345 XYZ\ndo answerback\n";
    for (int i = 0; i < 2000; ++i) {
        const QByteArray n = QByteArray::number(5000 + i);
        text += "\nstation " + n + " <_" + n + " BUSY\ncall-in " + QByteArray::number(2000 + 100 * i) +
                "\ndo wait 500\ndo wru\ndo wait 3000\ndo send <_<_ZCZC " + n + " BUSY<_TEST TELEGRAM FROM " + n +
                " NUMBER " + QByteArray::number(i) + "<_NNNN<_\ndo wru\ndo wait 3000\ndo clear\n";
    }
    return text;
}

inline QByteArray IdleScenario()
{
    return "selection keyboard\nstation 2345 <_2345 XYZ\ndo answerback\n";
}

// A program folder (in the temporary folder: TMPDIR chooses the disk) with
// Channels channels whose lines lead to Scenario (a scenario file's text),
// and the program running on it, its environment added to by Extra.
class ProgramRun {
public:
    ProgramRun(const ProgramFiles& files, const QByteArray& scenario, int channels,
               const QProcessEnvironment& extra = {})
    {
        folder_ = dir_.path() + QLatin1Char('/');
        QDir().mkpath(folder_ + QStringLiteral("KorvaneDB"));
        QFile::copy(files.countryTable, folder_ + QStringLiteral("KorvaneDB/COUNTRY.DB"));
        QProcess layout;
        layout.start(files.layoutTool, {folder_, QString::number(channels)});
        layout.waitForFinished(60000);
        // No queued telegrams: the demonstration's two wait in channel 1.
        QDirIterator queued(folder_ + QStringLiteral("drive_c/MAIL2/OUTGO1"), {QStringLiteral("*.TLG")}, QDir::Files);
        while (queued.hasNext())
            QFile::remove(queued.next());
        QFile::copy(files.program, folder_ + QStringLiteral("korvane2"));

        QFile file(folder_ + QStringLiteral("lines.scenario"));
        if (file.open(QIODevice::WriteOnly))
            file.write(scenario);
        const QString lines = QStringLiteral("sim:") + file.fileName();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A runtime folder of its own: the program runs once per runtime
        // folder, and benchmarks run two side by side.
        const QString runtime = folder_ + QStringLiteral("runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (int c = 1; c <= channels; ++c)
            env.insert(QStringLiteral("KORVANE_COM%1").arg(c), lines);
        if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(extra);
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(folder_);
        process_.setStandardOutputFile(folder_ + QStringLiteral("console.txt"));
        process_.setStandardErrorFile(folder_ + QStringLiteral("console.txt"), QIODevice::Append);
        process_.start(folder_ + QStringLiteral("korvane2"), {});
        process_.waitForStarted(30000);
    }

    ~ProgramRun()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(15000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Alive and not a zombie (the process object only learns of its end
    // in an event loop, which the benchmarks do not run).
    bool Running() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid()));
        if (Pid() <= 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray fields = stat.readAll();
        const qsizetype state = fields.lastIndexOf(')') + 2;
        return state < fields.size() && fields.at(state) != 'Z';
    }
    qint64 Pid() const { return process_.processId(); }

    double ResidentMiB() const { return bench::ResidentMiB(Pid()); }

    // Nanoseconds on a CPU: every thread of the program, or the main one.
    std::int64_t CpuNs(bool mainThreadOnly = false) const
    {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(Pid());
        const QStringList tids = mainThreadOnly ? QStringList{QString::number(Pid())}
                                                : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::int64_t total = 0;
        for (const QString& tid : tids) {
            QFile stat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
            if (stat.open(QIODevice::ReadOnly))
                total += stat.readAll().split(' ').value(0).toLongLong();
        }
        return total;
    }

    int ReceivedTelegrams() const
    {
        int count = 0;
        QDirIterator it(folder_ + QStringLiteral("drive_c/MAIL2"), {QStringLiteral("*.REC")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }

private:
    QTemporaryDir dir_;
    QString folder_;
    QProcess process_;
};

} // namespace korvane::bench
