// A channel's work file read back: a file cut or changed anywhere (a line
// missing, one character changed, a line twice) is seen as damaged, its
// bytes are kept aside as they were, and what can be read of it is taken,
// nothing twice; the work file stays as it was until a save has replaced it
// with what was read. Files that earlier versions wrote are read whole, and
// an item of no known kind is damage in every form of the file. Of the
// damaged files kept aside only the newest few stay.

#include "engine/PendingFileWork.h"
#include "support/Crc32.h"
#include "tests/engine/FileWorkRig.h"
#include "tests/fakes/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

// The work file sits in a temporary folder, and In() places the data files named by the work in
// the same folder. The damaged copies are kept aside there too.
class WorkFileDamage : public ::testing::Test {
protected:
    QString File() const { return dir.filePath(".channel1.work"); }
    QString In(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A connection in progress and three pieces of work on three files, saved.
    QByteArray SaveWork()
    {
        PendingFileWork w(File());
        ConnectionInProgress c;
        c.id = "1000/1";
        c.path = In("TLG00002.REC");
        c.header = "\r\n\r\n****\r\n\r\n";
        c.part = "TEXT OF THE RECEPTION IN PROGRESS";
        c.crashPath = In("TLG00002.RE");
        c.journalPath = In("rx1.jrn");
        c.journalLine = "LINE OF A CUT RECEPTION\r\n";
        c.notice = 1;
        c.recNo = 3;
        w.SetConnection(c);
        FileWorkItem block;
        block.connection = "900/1";
        block.path = In("TLG00001.REC");
        block.bytes = "TEXT OF THE FIRST RECEPTION";
        block.block = true;
        block.offset = 0;
        w.Add(block);
        FileWorkItem journal;
        journal.connection = "900/1";
        journal.path = In("rx1.jrn");
        journal.bytes = "LINE OF THE FIRST RECEPTION\r\n";
        journal.notice = 1;
        w.Add(journal);
        FileWorkItem mark;
        mark.kind = FileWorkItem::Kind::Mark;
        mark.path = In("TEL00001.TLG");
        mark.line = 0;
        mark.pos = 2;
        mark.number = "51234";
        w.Add(mark);
        EXPECT_TRUE(w.Save());
        // The saved bytes are returned so that each case can damage them before writing them back.
        return ReadFileBytes(File());
    }

    // File names only, in item order, because the temporary folder differs from run to run.
    static QStringList Paths(const PendingFileWork& w)
    {
        QStringList out;
        for (const FileWorkItem& i : w.Items())
            out << QFileInfo(i.path).fileName();
        return out;
    }

    QTemporaryDir dir;
};

// The lines of a saved file (its last line ends it); Damage changes them.
using Lines = std::vector<QByteArray>;

// Empty pieces are dropped, so the saved file's final '\n' leaves no empty last line, and
// Join(Split(bytes)) gives the saved bytes back.
Lines Split(const QByteArray& bytes)
{
    Lines lines;
    for (const QByteArray& l : bytes.split('\n'))
        if (!l.isEmpty())
            lines.push_back(l);
    return lines;
}

QByteArray Join(const Lines& lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + '\n';
    return out;
}

TEST_F(WorkFileDamage, ADamagedFileIsSeenKeptAsideAndWhatCanBeReadOfItIsTakenOnce)
{
    struct Case {
        const char* name;
        std::function<QByteArray(const Lines&)> damage;
        bool connection;      // the connection in progress is read
        QStringList items;    // the files of the items read, in order
    };
    const QStringList all{"TLG00001.REC", "rx1.jrn", "TEL00001.TLG"};
    // The saved lines are the connection at index 0, then the block, journal and mark items at 1
    // to 3, then a closing line. Each case damages them and lists what must still be read.
    const Case cases[] = {
        {"the connection line missing",
         [](Lines l) {
             // Without its connection line, every item is still read, but no connection is.
             l.erase(l.begin());
             return Join(l);
         },
         false, all},
        {"an item line missing",
         [](Lines l) {
             // Index 2 is the journal item, so only rx1.jrn is lost.
             l.erase(l.begin() + 2);
             return Join(l);
         },
         true, {"TLG00001.REC", "TEL00001.TLG"}},
        {"one character of a block's base64 text changed",
         [](Lines l) {
             // 9 is the length of "bytes":", so at points at the first base64 character of the
             // block. Toggling between V and W changes it whatever it was.
             const qsizetype at = l[1].indexOf("\"bytes\":\"") + 9;
             l[1][at] = l[1][at] == 'V' ? 'W' : 'V';
             return Join(l);
         },
         true, {"rx1.jrn", "TEL00001.TLG"}},
        {"one character of the connection's text changed",
         [](Lines l) {
             // 8 is the length of "part":". One changed character in the connection's text makes
             // the connection unread, while every item still is.
             const qsizetype at = l[0].indexOf("\"part\":\"") + 8;
             l[0][at] = l[0][at] == 'V' ? 'W' : 'V';
             return Join(l);
         },
         false, all},
        {"the last line cut",
         [](const Lines& l) { return Join(l).chopped(4); },
         true, all},
        {"the file cut in an item line",
         [](const Lines& l) { return Join(Lines(l.begin(), l.begin() + 2)) + l[2].left(l[2].size() / 2); },
         true, {"TLG00001.REC"}},
        {"an item line twice",
         [](Lines l) {
             // The repeated journal line is read once, so the items stay as saved.
             l.insert(l.begin() + 2, l[2]);
             return Join(l);
         },
         true, all},
        {"the connection line twice",
         [](Lines l) {
             // The connection is taken from its first line; the copy counts only as damage.
             l.insert(l.begin() + 1, l[0]);
             return Join(l);
         },
         true, all},
        {"two item lines swapped (the one behind its place is left out, the order of the work kept)",
         [](Lines l) {
             // After the swap the journal comes before the block. The block line, found behind its
             // place, is left out.
             std::swap(l[1], l[2]);
             return Join(l);
         },
         true, {"rx1.jrn", "TEL00001.TLG"}},
        {"a line of noise among the items",
         [](Lines l) {
             // The noise line is skipped; every item around it is read.
             l.insert(l.begin() + 2, "\x01\x02 noise");
             return Join(l);
         },
         true, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so copies kept aside by an earlier case do not
        // change the name this case's copy is kept under.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(name));
        const QByteArray damaged = c.damage(Split(SaveWork()));
        ASSERT_TRUE(WriteFileBytes(File(), damaged));

        PendingFileWork w(File());
        w.Load();
        const PendingFileWork::Damage& damage = w.LoadDamage();
        EXPECT_TRUE(damage.found);
        EXPECT_EQ(damage.connectionRead, c.connection);
        EXPECT_EQ(w.Connection().id, c.connection ? QStringLiteral("1000/1") : QString());
        EXPECT_EQ(w.Connection().part, c.connection ? QByteArray("TEXT OF THE RECEPTION IN PROGRESS") : QByteArray());
        EXPECT_EQ(Paths(w), c.items);
        EXPECT_EQ(damage.itemsRead, c.items.size());
        // On an empty keptAs the case moves on rather than read files at an empty path.
        EXPECT_FALSE(damage.keptAs.isEmpty());
        if (damage.keptAs.isEmpty())
            continue;
        EXPECT_EQ(ReadFileBytes(damage.keptAs), damaged);
        // Load keeps the damaged bytes in place; only a Save replaces them.
        EXPECT_EQ(ReadFileBytes(File()), damaged) << "the work file stays until what was read is saved";

        // What was read is written anew, whole; the damaged bytes stay aside.
        EXPECT_TRUE(w.Save());
        PendingFileWork again(File());
        again.Load();
        EXPECT_FALSE(again.LoadDamage().found);
        EXPECT_EQ(Paths(again), c.items);
        EXPECT_EQ(again.Connection().id, w.Connection().id);
        EXPECT_EQ(ReadFileBytes(damage.keptAs), damaged);
    }
}

// A clean file read back gives every field as saved and keeps no copy aside; the folder holds only
// the work file.
TEST_F(WorkFileDamage, ASavedFileIsReadWholeAsItWasSaved)
{
    SaveWork();
    PendingFileWork w(File());
    EXPECT_TRUE(w.Load());
    EXPECT_FALSE(w.LoadDamage().found);
    EXPECT_EQ(Paths(w), (QStringList{"TLG00001.REC", "rx1.jrn", "TEL00001.TLG"}));
    const FileWorkItem& block = w.Items().front();
    EXPECT_EQ(block.bytes, "TEXT OF THE FIRST RECEPTION");
    EXPECT_EQ(block.offset, 0);
    EXPECT_TRUE(block.block);
    EXPECT_EQ(w.Items().back().number, "51234");
    EXPECT_EQ(w.Items().back().pos, 2);
    EXPECT_EQ(w.Connection().journalLine, "LINE OF A CUT RECEPTION\r\n");
    EXPECT_EQ(w.Connection().recNo, 3);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".channel1.work"});
}

// The part and bytes are stored base64-encoded and must read back as the text the assertions
// expect.
TEST_F(WorkFileDamage, FilesOfEarlierVersionsAreReadWhole)
{
    // The connection and an item as earlier versions wrote them.
    const QByteArray connection =
        R"({"crashPath":"TLG00002.RE","firstOffset":-1,"header":"DQo=","id":"1000/1","journalLine":"","journalPath":"rx1.jrn","notice":1,"part":"VEVYVA==","path":"TLG00002.REC","recNo":3})";
    const QByteArray item =
        R"({"block":true,"bytes":"VEVYVA==","connection":"900/1","doneBit":0,"kind":1,"line":-1,"notice":-1,"number":"","offset":0,"path":"TLG00001.REC","pos":0,"target":"","targetOffset":-1})";
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {
        {"one piece a line, ended by the count of its items",
         "{\"connection\":" + connection + "}\n{\"item\":" + item + "}\n{\"end\":1}\n"},
        {"one object", "{\"connection\":" + connection + ",\"items\":[" + item + "]}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(File(), c.text));
        PendingFileWork w(File());
        EXPECT_TRUE(w.Load());
        EXPECT_FALSE(w.LoadDamage().found);
        EXPECT_EQ(w.Connection().id, "1000/1");
        EXPECT_EQ(w.Connection().part, "TEXT");
        ASSERT_EQ(Paths(w), QStringList{"TLG00001.REC"});
        EXPECT_EQ(w.Items().front().bytes, "TEXT");
    }
}

// The same work in each form a work file has had, its items given as JSON.
enum class Form { CheckedLines, EarlierLines, OneObject };

const QByteArray kConnection =
    R"({"crashPath":"TLG00002.RE","firstOffset":-1,"header":"DQo=","id":"1000/1","journalLine":"","journalPath":"rx1.jrn","notice":1,"part":"VEVYVA==","path":"TLG00002.REC","recNo":3})";
const QByteArray kGoodItem =
    R"({"block":true,"bytes":"VEVYVA==","connection":"900/1","doneBit":0,"kind":1,"line":-1,"notice":-1,"number":"","offset":0,"path":"TLG00001.REC","pos":0,"target":"","targetOffset":-1})";

QByteArray InForm(Form form, const std::vector<QByteArray>& items)
{
    QByteArray text;
    switch (form) {
    case Form::CheckedLines: {
        // "<number> <crc> <JSON>", the crc over "<number> <JSON>".
        int number = 0;
        const auto line = [&](const QByteArray& json) {
            const QByteArray n = QByteArray::number(++number);
            // The CRC is in lower-case hex, padded on the left with zeros to eight characters.
            text += n + ' ' + QByteArray::number(Crc32(n + ' ' + json), 16).rightJustified(8, '0') + ' ' + json + '\n';
        };
        line(R"({"connection":)" + kConnection + R"(,"lines":)" + QByteArray::number(int(items.size()) + 2) + "}");
        for (const QByteArray& i : items)
            line(R"({"item":)" + i + "}");
        line(R"({"end":)" + QByteArray::number(number) + "}");
        break;
    }
    case Form::EarlierLines:
        text = R"({"connection":)" + kConnection + "}\n";
        for (const QByteArray& i : items)
            text += R"({"item":)" + i + "}\n";
        // The earlier line form ends with the count of items alone.
        text += R"({"end":)" + QByteArray::number(int(items.size())) + "}\n";
        break;
    case Form::OneObject: {
        QByteArrayList list(items.begin(), items.end());
        text = R"({"connection":)" + kConnection + R"(,"items":[)" + list.join(',') + "]}\n";
        break;
    }
    }
    return text;
}

struct KindlessCase {
    const char* name;
    Form form;
    QByteArray item; // the item of no known kind, put before a good one
};

// Replaces the good item's "kind":1, with the given text; an empty text removes the key
// altogether.
QByteArray WithKind(const char* kind)
{
    QByteArray item = kGoodItem;
    return item.replace(R"("kind":1,)", kind);
}

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const KindlessCase& c, std::ostream* os)
{
    *os << c.name;
}

const KindlessCase kKindless[] = {
    {"one object, kind 0", Form::OneObject, WithKind(R"("kind":0,)")},
    {"one object, no kind", Form::OneObject, WithKind("")},
    {"one object, a kind unknown", Form::OneObject, WithKind(R"("kind":9,)")},
    {"earlier lines, kind 0", Form::EarlierLines, WithKind(R"("kind":0,)")},
    {"earlier lines, no kind", Form::EarlierLines, WithKind("")},
    {"checked lines, kind 0", Form::CheckedLines, WithKind(R"("kind":0,)")},
    {"checked lines, no kind", Form::CheckedLines, WithKind("")},
};

// The damage fixture, parameterised by one kindless case.
class WorkFileKindless : public WorkFileDamage, public ::testing::WithParamInterface<KindlessCase> {};

TEST_P(WorkFileKindless, AnItemOfNoKnownKindIsDamageKeptAsideAndLeftOut)
{
    // The kindless item comes first and a good one after it, so the good item must survive behind
    // the dropped one.
    const QByteArray text = InForm(GetParam().form, {GetParam().item, kGoodItem});
    ASSERT_TRUE(WriteFileBytes(File(), text));
    PendingFileWork w(File());
    EXPECT_TRUE(w.Load());
    const PendingFileWork::Damage& damage = w.LoadDamage();
    EXPECT_TRUE(damage.found) << "an item was dropped without a word";
    EXPECT_EQ(Paths(w), QStringList{"TLG00001.REC"});
    EXPECT_EQ(damage.itemsRead, 1);
    EXPECT_EQ(w.Connection().id, "1000/1");
    ASSERT_FALSE(damage.keptAs.isEmpty());
    EXPECT_EQ(ReadFileBytes(damage.keptAs), text);
    EXPECT_EQ(ReadFileBytes(File()), text) << "the work file stays until what was read is saved";

    // What was read is written anew, whole.
    EXPECT_TRUE(w.Save());
    PendingFileWork again(File());
    EXPECT_TRUE(again.Load());
    EXPECT_FALSE(again.LoadDamage().found);
    EXPECT_EQ(Paths(again), QStringList{"TLG00001.REC"});
}

// Test names must be alphanumeric. Each run of other characters starts a new word, and that word's
// first letter is upper-cased, so "checked lines, no kind" becomes CheckedLinesNoKind.
INSTANTIATE_TEST_SUITE_P(Forms, WorkFileKindless, ::testing::ValuesIn(kKindless),
                         [](const ::testing::TestParamInfo<KindlessCase>& info) {
                             // "one object, kind 0" -> OneObjectKind0
                             std::string name;
                             bool word = true;
                             for (const char* c = info.param.name; *c; ++c) {
                                 // isalnum and toupper need the value as unsigned char, so bytes
                                 // above 127 are not passed as negative.
                                 const auto ch = static_cast<unsigned char>(*c);
                                 if (!std::isalnum(ch)) {
                                     word = true;
                                     continue;
                                 }
                                 name += word ? char(std::toupper(ch)) : char(ch);
                                 word = false;
                             }
                             return name;
                         });

// The damaged copies that stand beside the work file, by name.
QStringList CopiesIn(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList({QStringLiteral(".channel1.work.damaged*")}, QDir::Files | QDir::Hidden,
                                      QDir::Name);
}

// Eight saves are torn in turn. The first copy is kept as .damaged and the ones after it as -2, -3
// and so on, and once more than KeptDamagedCopies exist, the oldest goes. Worked example, n = 5:
// copies -2, -3 and -4 stand, -5 is kept, and -2 is removed, leaving 6, 7 and 8 at the end.
TEST_F(WorkFileDamage, OnlyTheNewestDamagedCopiesStay)
{
    const QString work = QStringLiteral(".channel1.work");
    const auto copy = [&](int n) {
        return dir.filePath(n == 1 ? work + ".damaged" : work + QStringLiteral(".damaged-%1").arg(n));
    };
    // torn[0] is a placeholder, so torn[n] holds save n.
    std::vector<QByteArray> torn{{}}; // the bytes of torn save n, from 1
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        {
            PendingFileWork w(File());
            ConnectionInProgress c;
            c.id = QStringLiteral("%1/1").arg(n);
            c.path = In("TLG00002.REC");
            c.part = "TEXT OF RECEPTION " + QByteArray::number(n);
            w.SetConnection(c);
            ASSERT_TRUE(w.Save());
        }
        // Cutting the last five bytes tears the file's last line.
        torn.push_back(ReadFileBytes(File()).chopped(5)); // its save torn by a stop
        ASSERT_TRUE(WriteFileBytes(File(), torn.back()));

        PendingFileWork w(File());
        w.Load();
        const PendingFileWork::Damage& damage = w.LoadDamage();
        ASSERT_TRUE(damage.found);
        EXPECT_EQ(damage.keptAs, copy(n)) << "each kept under the next number";
        // The copy older than the newest three goes, and only it.
        EXPECT_EQ(damage.removed, n > PendingFileWork::KeptDamagedCopies
                                      ? QStringList{copy(n - PendingFileWork::KeptDamagedCopies)}
                                      : QStringList{});
        ASSERT_TRUE(w.Save());
    }
    const QStringList copies = CopiesIn(dir);
    EXPECT_EQ(copies, (QStringList{work + ".damaged-6", work + ".damaged-7", work + ".damaged-8"}));
    for (int n = 6; n <= 8; ++n)
        EXPECT_EQ(ReadFileBytes(copy(n)), torn[std::size_t(n)]) << n;
}

TEST_F(WorkFileDamage, ACopyKeptByAStartThatStoppedIsFoundAgainAndNoneOtherGoes)
{
    // Copies of three earlier damages, and the fourth kept by a start that
    // stopped before it saved what it read: the next start keeps nothing
    // new, and the copies stay as the first start left them.
    SaveWork();
    // The torn file is never saved over, so the second start reads the same damaged bytes as the
    // first.
    const QByteArray torn = ReadFileBytes(File()).chopped(5);
    ASSERT_TRUE(WriteFileBytes(File(), torn));
    for (const char* name : {".channel1.work.damaged-2", ".channel1.work.damaged-3", ".channel1.work.damaged-4"})
        ASSERT_TRUE(WriteFileBytes(In(name), name));
    {
        PendingFileWork first(File());
        first.Load();
        // The new copy is numbered on from the highest copy present, and the oldest beyond the
        // newest three goes.
        EXPECT_EQ(first.LoadDamage().keptAs, In(".channel1.work.damaged-5"));
        EXPECT_EQ(first.LoadDamage().removed, QStringList{In(".channel1.work.damaged-2")});
    }
    PendingFileWork again(File());
    again.Load();
    // The copy already kept for these bytes is reported again; nothing new is written and nothing
    // is removed.
    EXPECT_EQ(again.LoadDamage().keptAs, In(".channel1.work.damaged-5"));
    EXPECT_TRUE(again.LoadDamage().removed.isEmpty());
    EXPECT_EQ(CopiesIn(dir), (QStringList{".channel1.work.damaged-3", ".channel1.work.damaged-4",
                                          ".channel1.work.damaged-5"}));
    EXPECT_EQ(ReadFileBytes(In(".channel1.work.damaged-5")), torn);
}

// The channel's daily log names the copies removed.
TEST(WorkFileDamageLog, TheLogNamesTheOldCopiesRemoved)
{
    FileWorkRig g;
    TTxChannelDriver& r = g.Driver();
    // A reception is begun and left unfinished, so the work file holds a connection in progress.
    r.StartRecFile();
    for (char ch : QByteArray("CUT RECEPTION"))
        r.PutRxByte(static_cast<std::uint8_t>(ch));
    g.rig.Advance(1200);
    const QString workFile = r.PendingWorkFile();
    QByteArray damaged = FileWorkRig::Read(workFile);
    // The work file must hold something before it is cut.
    ASSERT_FALSE(damaged.isEmpty());
    damaged.chop(3);
    FileWorkRig::Write(workFile, damaged);
    // Three earlier damages kept aside already.
    const QStringList older{workFile + ".damaged", workFile + ".damaged-2", workFile + ".damaged-3"};
    for (const QString& name : older)
        FileWorkRig::Write(name, "OLDER DAMAGE");

    // The restart reads the cut file, keeps it as -4, and removes the oldest of the three earlier
    // copies.
    g.Restart();
    g.rig.Advance(200);
    EXPECT_FALSE(QFile::exists(older[0]));
    EXPECT_EQ(FileWorkRig::Read(workFile + ".damaged-4"), damaged);
    const QStringList logged = g.LogWith(QStringLiteral("Старые копии поврежденного файла работы"));
    // Exactly one log line matches, and it names the copy removed and how many are kept.
    ASSERT_EQ(logged.size(), 1) << g.rig.LogLines().join('\n').toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("Канал 1: [Старые копии поврежденного файла работы канала удалены, "
                                                  "хранятся 3 последние: ")
                                   + older[0] + "]"))
        << logged[0].toStdString();
    EXPECT_EQ(g.LogWith(workFile + ".damaged-4").size(), 1) << "the copy kept is told as before";
}

} // namespace
