#include "platform/SafeFileWriter.h"
#include "tests/fakes/FileSizeLimit.h"
#include "tests/fakes/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

using namespace korvane;
using korvane::test::ReadFileBytes;
using korvane::test::WriteFileBytes;

namespace {

class SafeFileWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name = QStringLiteral("TEL00001.TLG")) const { return dir.filePath(name); }
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QStringList temporaries() const { return names().filter(QLatin1String(SafeWriteSuffix)); }

    // A child process starts a write of File and is killed by the file size
    // limit in the middle of it (its temporary stays); true when it was.
    static bool killedWhileWriting(const QString& file)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            capFileSize();
            WriteFileSafely(file, QByteArray(100000, 'n'));
            ::_exit(0);
        }
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status);
    }

    // A child process that starts a write of File and stops in the middle
    // of it, its temporary on the disk, until it is killed (at the latest
    // when this goes).
    struct StoppedWriter {
        explicit StoppedWriter(const QString& file)
        {
            pid = ::fork();
            if (pid == 0) {
                std::signal(SIGXFSZ, [](int) { ::raise(SIGSTOP); });
                capFileSize();
                WriteFileSafely(file, QByteArray(100000, 'n'));
                ::_exit(0);
            }
            int status = 0;
            if (pid > 0 && !(::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)))
                pid = -1;
        }
        ~StoppedWriter()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        StoppedWriter(const StoppedWriter&) = delete;
        StoppedWriter& operator=(const StoppedWriter&) = delete;
        pid_t pid = -1;
    };

private:
    static void capFileSize()
    {
        rlimit capped{};
        ::getrlimit(RLIMIT_FSIZE, &capped);
        capped.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
};

TEST_F(SafeFileWriterTest, WritesANewFileWholeAndLeavesNothingBeside)
{
    const QByteArray body = "|#111\r\nTEXT\r\n";
    QString error;
    ASSERT_TRUE(WriteFileSafely(path(), body, &error)) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(path()), body);
    EXPECT_EQ(names(), QStringList{QStringLiteral("TEL00001.TLG")});
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(SafeFileWriterTest, ReplacesTheOldContentAndKeepsItsPermissions)
{
    ASSERT_TRUE(WriteFileBytes(path(), QByteArray(5000, 'x')));
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(WriteFileSafely(path(), "short"));
    EXPECT_EQ(ReadFileBytes(path()), "short");
    const QFile::Permissions kept = QFileInfo(path()).permissions();
    EXPECT_TRUE(kept & QFile::ReadGroup);
    EXPECT_FALSE(kept & QFile::WriteGroup);
    EXPECT_FALSE(kept & QFile::ReadOther);
}

// A disk that fills while the new content is written: the write is cut
// short. The old file must stay byte for byte, and the failure be told.
TEST_F(SafeFileWriterTest, AShortWriteKeepsTheOldFileAndSaysSo)
{
    const QByteArray old = "|#111\r\nTHE WHOLE TEXT OF THE TELEGRAM\r\n";
    ASSERT_TRUE(WriteFileBytes(path(), old));
    QString error;
    bool written = true;
    {
        const korvane::test::FileSizeLimit limit(16);
        written = WriteFileSafely(path(), "|*111\r\nTHE WHOLE TEXT OF THE TELEGRAM\r\n", &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(path()), old);
    EXPECT_EQ(names(), QStringList{QStringLiteral("TEL00001.TLG")});
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка записи файла ") + path())) << error.toStdString();
}

TEST_F(SafeFileWriterTest, AFolderThatDoesNotExistFailsWithItsReason)
{
    const QString missing = dir.filePath(QStringLiteral("NOFOLDER/KORVANE2.INI"));
    QString error;
    EXPECT_FALSE(WriteFileSafely(missing, "x", &error));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(error.contains(QStringLiteral("NOFOLDER"))) << error.toStdString();
}

// A name that stands for a device (a link to one included) is never
// replaced by a file: the device stays, the write fails.
TEST_F(SafeFileWriterTest, ADeviceUnderTheNameIsNeverReplaced)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path(QStringLiteral("DC2.PRO"))));
    EXPECT_FALSE(WriteFileSafely(path(QStringLiteral("DC2.PRO")), "tables"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("DC2.PRO"))).isSymLink());
    EXPECT_FALSE(WriteFileSafely(dir.path(), "folder"));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    EXPECT_EQ(names(), QStringList{QStringLiteral("DC2.PRO")});
}

// Two writers of one file at once (the disk thread's marks and the main
// thread's save of the same telegram): each write has a temporary of its
// own, so that neither removes nor renames the other's: every write
// succeeds, the file ends whole as one of them wrote it, nothing is left.
TEST_F(SafeFileWriterTest, TwoWritesOfOneFileAtOnceNeverShareATemporary)
{
    constexpr int kWrites = 200;
    std::atomic<int> failed{0};
    std::atomic<bool> go{false};
    const auto writer = [&](char fill) {
        const QByteArray body(2000, fill);
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kWrites; ++i) {
            QString error;
            if (!WriteFileSafely(path(), body, &error) && failed++ == 0)
                ADD_FAILURE() << error.toStdString();
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(failed, 0);
    const QByteArray bytes = ReadFileBytes(path());
    EXPECT_TRUE(bytes == QByteArray(2000, 'a') || bytes == QByteArray(2000, 'b')) << bytes.size();
    EXPECT_EQ(names(), QStringList{QStringLiteral("TEL00001.TLG")});
}

// The folder's leftovers removed while this process writes in it (a channel
// started again while the disk thread still writes its files): the
// temporaries of its writes under way stay theirs; what a cut write of
// another process or of an earlier version left goes.
TEST_F(SafeFileWriterTest, RemovingLeftoversSparesTheWritesUnderWayAndTakesThoseOfOtherProcesses)
{
    const QString earlier = path(QStringLiteral("TEL00002.TLG")) + SafeWriteSuffix;
    const QString otherProcess = path(QStringLiteral("TEL00003.TLG.1-00000000-0000abcd")) + SafeWriteSuffix;
    ASSERT_TRUE(WriteFileBytes(earlier, "cut"));
    ASSERT_TRUE(WriteFileBytes(otherProcess, "cut"));
    EXPECT_TRUE(IsSafeWriteLeftover(QFileInfo(earlier).fileName()));
    EXPECT_TRUE(IsSafeWriteLeftover(QFileInfo(otherProcess).fileName()));
    EXPECT_FALSE(IsSafeWriteLeftover(QStringLiteral("TEL00003.TLG")));

    constexpr int kWrites = 200;
    std::atomic<int> failed{0};
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i) {
            QString error;
            if (!WriteFileSafely(path(), QByteArray(2000, char('a' + i % 26)), &error) && failed++ == 0)
                ADD_FAILURE() << error.toStdString();
        }
        writing = false;
    });
    int removed = 0;
    while (writing)
        removed += RemoveSafeWriteLeftovers(dir.path());
    writer.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(removed, 2) << "the two leftovers, and nothing of the writes under way";
    EXPECT_EQ(ReadFileBytes(path()), QByteArray(2000, char('a' + (kWrites - 1) % 26)));
    EXPECT_EQ(names(), QStringList{QStringLiteral("TEL00001.TLG")});
}

// A write killed half-way (another run of the program, stopped by a kill
// or a power loss) leaves its temporary beside the file, under a name of
// that run's own. The first write into the folder in a run removes it,
// wherever the folder lies: nothing else would, outside the folders cleaned
// at a start.
TEST_F(SafeFileWriterTest, TheNextWriteOfAFileRemovesWhatAKilledWriteOfItLeft)
{
    ASSERT_TRUE(WriteFileBytes(path(), "old"));
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("TEL00002.TLG")), "other"));
    ASSERT_TRUE(killedWhileWriting(path()));
    // The killed run was writing another file of the folder as well.
    ASSERT_EQ(temporaries().size(), 1) << names().join(' ').toStdString();
    const QString cut = temporaries().constFirst();
    ASSERT_TRUE(QFile::copy(dir.filePath(cut), dir.filePath(QString(cut).replace(QStringLiteral("TEL00001"),
                                                                                   QStringLiteral("TEL00002")))));

    QString error;
    ASSERT_TRUE(WriteFileSafely(path(), "new", &error)) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(path()), "new");
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("TEL00002.TLG"))), "other");
    EXPECT_EQ(names(), (QStringList{QStringLiteral("TEL00001.TLG"), QStringLiteral("TEL00002.TLG")}));
}

// An outgoing folder keeps every telegram sent, so it grows to tens of
// thousands of files, and every mark and save there is a write: a write
// must not read the folder's listing. Leftovers come from earlier runs, so
// the folder is looked through once a run: by the first write into it, or
// by the start's cleaning of it, after which no write looks again.
TEST_F(SafeFileWriterTest, AFolderIsLookedThroughOnceARunNotAtEveryWrite)
{
    struct Case {
        const char* what;
        bool cleanedAtStart;
        int listings;
    };
    const Case cases[] = {
        {"no cleaning at the start: the first write looks", false, 1},
        {"the start's cleaning looked already", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(WriteFileBytes(folder.filePath(QStringLiteral("TEL00001.TRS")), "sent"));
        if (c.cleanedAtStart)
            RemoveSafeWriteLeftovers(folder.path());
        // Every read of the folder's listing, as the system reports it.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder.path()).constData(), IN_ACCESS), 0);
        for (int i = 2; i <= 6; ++i) {
            const QString file = folder.filePath(QStringLiteral("TEL%1.TLG").arg(i, 5, 10, QLatin1Char('0')));
            ASSERT_TRUE(WriteFileSafely(file, "|#111\r\nTEXT\r\n"));
            ASSERT_TRUE(WriteFileSafely(file, "|*111\r\nTEXT\r\n"));
        }
        int listings = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                listings += (event->mask & IN_ISDIR) && event->len == 0 ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        ::close(watch);
        EXPECT_EQ(listings, c.listings);
    }
}

// A temporary is a leftover only once its writer is gone. Another process
// that writes the same folder at the same time (a second program started
// on a copy of the settings, a tool) keeps its temporary until it ends:
// taking it would fail its write. Its id alone does not say it runs: once
// a process ends, a later one may have its id.
struct Cleaner {
    const char* name;
    std::function<void(const QString& folder)> clean;
};

void PrintTo(const Cleaner& cleaner, std::ostream* out)
{
    *out << cleaner.name;
}

class OtherWritersTest : public SafeFileWriterTest, public ::testing::WithParamInterface<Cleaner> {};

TEST_P(OtherWritersTest, ATemporaryIsALeftoverOnlyOnceItsWriterIsGone)
{
    // Stopped in the middle of its write, with its temporary on the disk.
    const StoppedWriter live(path(QStringLiteral("TEL00001.TLG")));
    ASSERT_GT(live.pid, 0);
    ASSERT_TRUE(killedWhileWriting(path(QStringLiteral("TEL00002.TLG"))));
    // A temporary under this process's id, but of an earlier process that had it.
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("TEL00003.TLG.%1-00000000-0000abcd").arg(::getpid())) + SafeWriteSuffix,
                               "cut"));
    const QStringList before = temporaries();
    ASSERT_EQ(before.size(), 3) << before.join(' ').toStdString();
    const QStringList ofTheLiveWriter = before.filter(QRegularExpression(QStringLiteral("^TEL00001\\.TLG\\.%1-").arg(live.pid)));
    ASSERT_EQ(ofTheLiveWriter.size(), 1) << before.join(' ').toStdString();

    GetParam().clean(dir.path());
    EXPECT_EQ(temporaries(), ofTheLiveWriter) << temporaries().join(' ').toStdString();

    // Ended, though not yet reaped: gone.
    ASSERT_EQ(::kill(live.pid, SIGKILL), 0);
    siginfo_t ended{};
    ASSERT_EQ(::waitid(P_PID, id_t(live.pid), &ended, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(RemoveSafeWriteLeftovers(dir.path()), 1);
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cleaners, OtherWritersTest,
    ::testing::Values(
        Cleaner{"TheStartsCleaningOfTheFolder", [](const QString& folder) { RemoveSafeWriteLeftovers(folder); }},
        Cleaner{"TheFirstWriteIntoTheFolder",
                [](const QString& folder) { ASSERT_TRUE(WriteFileSafely(folder + QStringLiteral("/TEL00004.TLG"), "new")); }},
        Cleaner{"TheCleaningBesideEachFile",
                [](const QString& folder) {
                    for (const char* file : {"TEL00001.TLG", "TEL00002.TLG", "TEL00003.TLG"})
                        RemoveSafeWriteLeftover(folder + u'/' + QLatin1String(file));
                }}),
    [](const ::testing::TestParamInfo<Cleaner>& info) { return std::string(info.param.name); });

TEST_F(SafeFileWriterTest, LeftoversOfACutWriteAreRemovedAndOthersKept)
{
    ASSERT_TRUE(WriteFileBytes(path(), "old"));
    ASSERT_TRUE(WriteFileBytes(path() + SafeWriteSuffix, "half"));
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("TEL00002.TLG")) + SafeWriteSuffix, "half"));
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("TEL00003.TRS")), "done"));

    EXPECT_TRUE(RemoveSafeWriteLeftover(path()));
    EXPECT_FALSE(RemoveSafeWriteLeftover(path()));
    EXPECT_EQ(RemoveSafeWriteLeftovers(dir.path()), 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("TEL00001.TLG"), QStringLiteral("TEL00003.TRS")}));
    EXPECT_EQ(ReadFileBytes(path()), "old");
}

// Settings, protocol, table and telegram files that are symbolic links:
// the link stays and the file it points to gets the new content; a
// leftover temporary that is a link is never written through.
struct LinkCase {
    const char* what;
    const char* written; // the name given to the writer, under prog/
    QList<QPair<QString, QString>> links; // name under the test folder -> where it points
    QList<QPair<QString, QByteArray>> before; // files under the test folder
    QStringList after; // every file under the test folder afterwards, "name: content" (links followed)
    QStringList linksAfter; // the links there afterwards
};

TEST_F(SafeFileWriterTest, ALinkedNameIsWrittenWhereItPointsAndStaysALink)
{
    const LinkCase cases[] = {
        {"a relative link to a file in another folder", "KORVANE2.INI",
         {{"prog/KORVANE2.INI", "../keep/KORVANE2.INI"}},
         {{"keep/KORVANE2.INI", "[COMMON]\r\nold=1\r\n"}},
         {"keep/KORVANE2.INI: new", "prog/KORVANE2.INI: new"},
         {"prog/KORVANE2.INI"}},
        {"a chain of links, absolute then relative", "KORVANE2.PRO",
         {{"prog/KORVANE2.PRO", "@/keep/current.PRO"}, {"keep/current.PRO", "real.PRO"}},
         {{"keep/real.PRO", "old protocols"}},
         {"keep/current.PRO: new", "keep/real.PRO: new", "prog/KORVANE2.PRO: new"},
         {"keep/current.PRO", "prog/KORVANE2.PRO"}},
        {"a link to a file not there yet", "DC2.PRO",
         {{"prog/DC2.PRO", "../keep/DC2.PRO"}},
         {},
         {"keep/DC2.PRO: new", "prog/DC2.PRO: new"},
         {"prog/DC2.PRO"}},
        {"a leftover temporary linked to another file", "TEL00001.TLG",
         {{"prog/TEL00001.TLG.kvnew", "../keep/victim"}},
         {{"prog/TEL00001.TLG", "old telegram"}, {"keep/victim", "victim"}},
         {"keep/victim: victim", "prog/TEL00001.TLG: new"},
         {}},
        {"a leftover temporary linked to a name not there", "TEL00001.TLG",
         {{"prog/TEL00001.TLG.kvnew", "../keep/made"}},
         {},
         {"prog/TEL00001.TLG: new"},
         {}},
        {"a linked telegram with a leftover temporary beside its target linked elsewhere", "TEL00002.TLG",
         {{"prog/TEL00002.TLG", "../keep/TEL00002.TLG"}, {"keep/TEL00002.TLG.kvnew", "victim"}},
         {{"keep/TEL00002.TLG", "old"}, {"keep/victim", "victim"}},
         {"keep/TEL00002.TLG: new", "keep/victim: victim", "prog/TEL00002.TLG: new"},
         {"prog/TEL00002.TLG"}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QDir top(root.path());
        ASSERT_TRUE(top.mkpath(QStringLiteral("prog")) && top.mkpath(QStringLiteral("keep")));
        for (const auto& [name, bytes] : c.before)
            ASSERT_TRUE(WriteFileBytes(top.filePath(name), bytes));
        for (auto [name, to] : c.links) {
            to.replace(QLatin1Char('@'), root.path());
            ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(top.filePath(name)).constData()), 0);
        }
        QString error;
        ASSERT_TRUE(WriteFileSafely(top.filePath(QStringLiteral("prog/") + QLatin1String(c.written)), "new", &error))
            << error.toStdString();

        QStringList files;
        QStringList links;
        for (const QString& folder : {QStringLiteral("keep"), QStringLiteral("prog")}) {
            const QDir d(top.filePath(folder));
            for (const QString& name : d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
                const QString at = folder + QLatin1Char('/') + name;
                files << at + QStringLiteral(": ") + QString::fromLatin1(ReadFileBytes(top.filePath(at)));
                if (QFileInfo(top.filePath(at)).isSymLink())
                    links << at;
            }
        }
        EXPECT_EQ(files.join(u'|').toStdString(), c.after.join(u'|').toStdString());
        EXPECT_EQ(links.join(u'|').toStdString(), c.linksAfter.join(u'|').toStdString());
    }
}

TEST_F(SafeFileWriterTest, ALinkLoopFailsAndSaysSo)
{
    ASSERT_EQ(::symlink("b.INI", QFile::encodeName(path(QStringLiteral("a.INI"))).constData()), 0);
    ASSERT_EQ(::symlink("a.INI", QFile::encodeName(path(QStringLiteral("b.INI"))).constData()), 0);
    QString error;
    EXPECT_FALSE(WriteFileSafely(path(QStringLiteral("a.INI")), "new", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка записи файла ") + path(QStringLiteral("a.INI"))))
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a.INI"))).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name),
              (QStringList{QStringLiteral("a.INI"), QStringLiteral("b.INI")}));
}

// A leftover that is a link, even one pointing nowhere, is removed itself;
// what it points to stays.
TEST_F(SafeFileWriterTest, LeftoversThatAreLinksAreRemovedWithoutTheirTargets)
{
    ASSERT_TRUE(WriteFileBytes(path(QStringLiteral("victim")), "victim"));
    ASSERT_EQ(::symlink("victim", QFile::encodeName(path() + SafeWriteSuffix).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path(QStringLiteral("TEL00002.TLG")) + SafeWriteSuffix).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path(QStringLiteral("TEL00003.TLG")) + SafeWriteSuffix).constData()), 0);
    EXPECT_TRUE(RemoveSafeWriteLeftover(path(QStringLiteral("TEL00003.TLG"))));
    EXPECT_EQ(RemoveSafeWriteLeftovers(dir.path()), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("victim")});
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("victim"))), "victim");
}

} // namespace
