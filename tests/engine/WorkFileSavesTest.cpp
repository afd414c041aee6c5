// A channel's work file is saved by appending each save to the ones
// before it, one forced write a save, and written anew through the safe
// writer (the file and its folder) only when it is new or has grown too
// long. The last save that holds its work whole is the work: a save torn
// by a stop or a power loss, or bytes of none behind it, are damage of that
// tail alone, and an earlier save's damage does not matter.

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
         true, "SECOND", 1, "replace"},
        {"stray bytes behind the last save",
         [](const QByteArray& f, qint64) { return f + QByteArray(700, '\0') + "\x7f"; }, true, "THIRD", 1,
         "replace"},
        {"the last save cut in its first line",
         [](const QByteArray& f, qint64 last) { return f.left(last + 30); }, true, "SECOND", 1, "replace"},
        {"the last save cut behind its connection line",
         [](const QByteArray& f, qint64 last) { return f.left(f.indexOf('\n', last) + 1); }, true, "SECOND", 1,
         "replace"},
        {"the last save cut inside its item line",
         [](const QByteArray& f, qint64 last) { return f.left(f.indexOf('\n', last) + 40); }, true, "SECOND", 1,
         "replace"},
        {"the count line of the save before the last changed",
         [](QByteArray f, qint64 last) {
             f[last - 3] = f[last - 3] == '1' ? '2' : '1';
             return f;
         },
         false, "THIRD", 1, "append"},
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

// Line numbers begin again in every save: lines of an earlier save whose
// count is damaged or missing are never taken for those of the whole save
// behind it.
TEST_F(WorkFileSaves, AnEarlierSavesDamageNeverPutsItsLinesInPlaceOfALaterWholeSave)
{
    const auto journalLine = [this](const QByteArray& text) {
        FileWorkItem i;
        i.connection = "900/1";
        i.path = dir.filePath("rx1.jrn");
        i.bytes = text;
        return i;
    };
    // An earlier save with two journal lines waiting, the last with the second one only.
    const auto saved = [&](const QByteArray& part, const std::vector<QByteArray>& texts) {
        const QString file = File() + ".save";
        QFile::remove(file);
        PendingFileWork w(file);
        w.SetConnection(Connection(part));
        for (const QByteArray& t : texts)
            w.Add(journalLine(t));
        EXPECT_TRUE(w.Save());
        return ReadFileBytes(file);
    };
    const QByteArray earlier = saved("FIRST", {"LINE A\r\n", "LINE B\r\n"});
    const QByteArray both = earlier + saved("SECOND", {"LINE B\r\n"});
    ASSERT_TRUE(WriteFileBytes(File(), both));
    PendingFileWork last(File());
    ASSERT_TRUE(last.Load());
    ASSERT_FALSE(last.LoadDamage().found);
    ASSERT_EQ(last.Items().size(), 1u);

    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> change;
    };
    const qint64 count = earlier.lastIndexOf('\n', earlier.size() - 2) + 1; // where the earlier save's count line begins
    const Case cases[] = {
        {"its count changed",
         [&](QByteArray f) {
             f[earlier.size() - 3] = f[earlier.size() - 3] == '3' ? '4' : '3';
             return f;
         }},
        {"its count line missing", [&](const QByteArray& f) { return f.left(count) + f.mid(earlier.size()); }},
        {"its count line noise",
         [&](const QByteArray& f) { return f.left(count) + "\x01\x02 noise\n" + f.mid(earlier.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(File(), c.change(both)));
        PendingFileWork w(File());
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(w.Connection().part, "SECOND");
        std::vector<QByteArray> lines;
        for (const FileWorkItem& i : w.Items())
            lines.push_back(i.bytes);
        EXPECT_EQ(lines, std::vector<QByteArray>{"LINE B\r\n"});
    }
}

} // namespace
