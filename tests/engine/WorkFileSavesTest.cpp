// A channel's work file is saved by appending each save to the ones
// before it, one forced write a save, and written anew through the safe
// writer (the file and its folder) only when it is new or has grown too
// long. The last save is the work; damage in it is seen as before, an
// earlier save's damage does not matter.

#include "engine/PendingFileWork.h"
#include "tests/fakes/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

using namespace korvane;
using namespace korvane::test;

namespace {

class WorkFileSaves : public ::testing::Test {
protected:
    QString File() const { return dir.filePath(".channel1.work"); }

    // The work's disk steps on its own file, by name.
    DiskStepHook Counting()
    {
        return [this](const char* step, const QString& path) {
            if (path == File())
                ++steps[step];
            return true;
        };
    }

    static ConnectionInProgress Connection(const QByteArray& part)
    {
        ConnectionInProgress c;
        c.id = "1000/1";
        c.path = "TLG00002.REC";
        c.header = "\r\n\r\n****\r\n\r\n";
        c.part = part;
        c.crashPath = "TLG00002.RE";
        return c;
    }

    // Saves, one for each part, of a connection with a waiting journal line.
    QByteArray SaveParts(const std::vector<QByteArray>& parts)
    {
        PendingFileWork w(File(), Counting());
        FileWorkItem journal;
        journal.connection = "900/1";
        journal.path = dir.filePath("rx1.jrn");
        journal.bytes = "LINE OF THE FIRST RECEPTION\r\n";
        w.Add(journal);
        for (const QByteArray& part : parts) {
            w.SetConnection(Connection(part));
            EXPECT_TRUE(w.Save());
        }
        return ReadFileBytes(File());
    }

    QTemporaryDir dir;
    std::map<std::string, int> steps;
};

TEST_F(WorkFileSaves, EachSaveIsAppendedAndTheFileIsWrittenAnewOnlyWhenItHasGrown)
{
    PendingFileWork w(File(), Counting());
    const QByteArray text(4000, 'x'); // a busy connection's text, saved as it grows
    qint64 longest = 0;
    int rewrittenAfter = -1;
    for (int i = 1; i <= 120; ++i) {
        w.SetConnection(Connection(text + QByteArray::number(i)));
        ASSERT_TRUE(w.Save());
        const qint64 size = ReadFileBytes(File()).size();
        if (size < longest && rewrittenAfter < 0)
            rewrittenAfter = i;
        longest = std::max(longest, size);
        if (i % 20 == 0) {
            // Read back at any time, the last save is the work.
            PendingFileWork again(File());
            ASSERT_TRUE(again.Load());
            EXPECT_FALSE(again.LoadDamage().found) << "save " << i;
            EXPECT_EQ(again.Connection().part, text + QByteArray::number(i));
        }
    }
    EXPECT_LE(longest, PendingFileWork::RewriteAt);
    EXPECT_GT(rewrittenAfter, 2) << "the file was never written anew, or at once";
    // The first save makes the file, and the file is written anew once each time it fills.
    const int rewrites = steps["replace"];
    EXPECT_GE(rewrites, 2);
    EXPECT_LE(rewrites, 120 / (rewrittenAfter - 1) + 1);
    EXPECT_EQ(steps["append"] + rewrites, 120);
}

TEST_F(WorkFileSaves, TheLastSaveIsTheWorkAndOnlyItsDamageCounts)
{
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray& file, qint64 lastSaveAt)> change;
        bool damage;
        QByteArray part;     // the connection's text read
        std::size_t items;   // the items read (a changed line is left out)
        const char* next;    // the disk step of the save after the start
    };
    const Case cases[] = {
        {"as saved", [](const QByteArray& f, qint64) { return f; }, false, "THIRD", 1, "append"},
        {"an earlier save changed",
         [](QByteArray f, qint64) {
             f[f.indexOf("\"part\":\"") + 9] = '#';
             return f;
         },
         false, "THIRD", 1, "append"},
        {"the last save cut short", [](const QByteArray& f, qint64) { return f.chopped(5); }, true, "THIRD", 1, "replace"},
        {"the last save's count missing",
         [](const QByteArray& f, qint64) { return f.left(f.lastIndexOf('\n', f.size() - 2) + 1); }, true, "THIRD",
         1, "replace"},
        {"a line of the last save changed",
         [](QByteArray f, qint64 last) {
             const qsizetype at = f.indexOf("\"bytes\":\"", last) + 9; // the journal line's text
             f[at] = f[at] == 'T' ? 'U' : 'T';
             return f;
         },
         true, "THIRD", 0, "replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(File());
        const QByteArray two = SaveParts({"FIRST", "SECOND"});
        const QByteArray saved = SaveParts({"FIRST", "SECOND", "THIRD"});
        ASSERT_TRUE(WriteFileBytes(File(), c.change(saved, two.size())));

        steps.clear();
        PendingFileWork w(File(), Counting());
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(w.LoadDamage().found, c.damage);
        EXPECT_EQ(w.Connection().part, c.part);
        ASSERT_EQ(w.Items().size(), c.items);
        if (c.items > 0) {
            EXPECT_EQ(w.Items().front().bytes, "LINE OF THE FIRST RECEPTION\r\n");
        }
        // A file as the saves left it takes the next save behind them; any
        // other is written anew.
        w.SetConnection(Connection("FOURTH"));
        ASSERT_TRUE(w.Save());
        EXPECT_EQ(steps[c.next], 1);
        PendingFileWork again(File());
        ASSERT_TRUE(again.Load());
        EXPECT_FALSE(again.LoadDamage().found);
        EXPECT_EQ(again.Connection().part, "FOURTH");
    }
}

} // namespace
