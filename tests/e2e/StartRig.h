// Starts of the real program and of the start script, as the operator's
// system makes them: each start with a TMPDIR of its own, all sharing one
// runtime folder (the program's lock and socket), apart from any program
// really running.
#pragma once

#include "ui/program/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::test {

class StartRig : public ::testing::Test {
protected:
    // Adjust: what the start's environment has besides (or goes without).
    std::unique_ptr<QProcess> startIn(const QString& workingFolder, const QString& program, const QStringList& args,
                                      bool readConsole,
                                      const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        auto& own = tmpDirs.emplace_back(std::make_unique<QTemporaryDir>());
        env.insert(QStringLiteral("TMPDIR"), own->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KORVANE_PROGRAM_DIR"));
        for (int c = 1; c <= 8; ++c)
            env.insert(QStringLiteral("KORVANE_COM%1").arg(c), QStringLiteral("sim:e2e-nowhere"));
        if (adjust)
            adjust(env);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(workingFolder);
        p->setProcessChannelMode(readConsole ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        p->start(program, args);
        return p;
    }

    // A build folder as the start script expects it: the program (or
    // ProgramFile in its place), the demonstration's folder tool and the
    // country table.
    void layOutBuild(const QString& programFile = QStringLiteral(KORVANE_PROGRAM_FILE))
    {
        ASSERT_TRUE(build.isValid());
        const QDir root(build.path());
        for (const char* sub : {"ui", "demo", "directories/tools"})
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
        ASSERT_TRUE(QFile::copy(programFile, root.filePath(QStringLiteral("ui/korvane2"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_DEMO_FOLDER_TOOL), root.filePath(QStringLiteral("demo/korvane2-demo-folder"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_COUNTRY_TABLE), root.filePath(QStringLiteral("directories/tools/COUNTRY.DB"))));
        for (const char* file : {"ui/korvane2", "demo/korvane2-demo-folder"})
            ASSERT_TRUE(QFile::setPermissions(root.filePath(QString::fromLatin1(file)),
                                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // bash scripts/start.sh <build folder>, run from the build folder.
    std::unique_ptr<QProcess> startScript(bool readConsole,
                                          const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        return startIn(build.path(), QStringLiteral("/bin/bash"), {QStringLiteral(KORVANE_START_SCRIPT), build.path()},
                       readConsole, adjust);
    }

    // The program folder the start script lays out in the build folder.
    QString programFolder() const { return QDir(build.path()).filePath(QStringLiteral("program")); }

    // The process id that the first instance's lock file names; 0 when
    // there is no lock file.
    qint64 lockHolder() const
    {
        QFile lock(QDir(runtime.path()).filePath(korvane::SingleInstance::DefaultKey() + QStringLiteral(".lock")));
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        return lock.readLine().trimmed().toLongLong();
    }

    // P is the first instance: its lock names it and its socket answers
    // (a socket or a lock left by a killed program does not count).
    bool waitUntilFirst(QProcess& p)
    {
        const QString socket = QDir(runtime.path()).filePath(korvane::SingleInstance::DefaultKey());
        QDeadlineTimer deadline(60000);
        p.waitForStarted(10000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            if (lockHolder() == p.processId()) {
                QLocalSocket probe;
                probe.connectToServer(socket);
                if (probe.waitForConnected(1000))
                    return true;
            }
            p.waitForFinished(100);
        }
        return false;
    }

    static void kill9(QProcess& p)
    {
        // An ended process has no id (0): a kill of 0 would hit the test's own process group.
        if (p.processId() > 0)
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(10000);
    }

    QTemporaryDir runtime, build;
    std::vector<std::unique_ptr<QTemporaryDir>> tmpDirs;
};

} // namespace korvane::test
