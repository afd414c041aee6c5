/*
 * Checks how a channel's telegram numbers are drawn and stored. CounterResetDue decides whether a
 * counter's reset letter restarts it for a given date change, and DateChangeSince finds that
 * change from the day and month of the last draw. NextCounter applies both to the full and CKS
 * counters and then writes four keys into the channel's section of an INI file. The fixture gives
 * each test a temporary folder and a fake clock, so the test sets the date a draw sees. Other
 * tests cover the received-file number kept per channel, a failed INI write, copying a counter
 * record in, and finding the next file numbers from names already in the folders.
 */
#include "engine/TelegramNumbering.h"

#include "platform/IniFile.h"
#include "protocols/ChannelOptions.h"
#include "support/FileError.h"
#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace korvane;

namespace {

// Short names for the four reset letters, so the tables below can set them against other
// characters, such as lower case and Latin look-alikes, that must never reset.
constexpr QChar kDay = CounterResetMode::EveryDay;
constexpr QChar kMonth = CounterResetMode::EveryMonth;
constexpr QChar kQuarter = CounterResetMode::EveryQuarter;
constexpr QChar kYear = CounterResetMode::EveryYear;

} // namespace

// Each rule is due from its own change upward: the day rule from change 1, the month rule from 2,
// the quarter rule from 3, and the year rule only at 4. A character that is none of the four
// letters, the null QChar included, is never due.
TEST(CounterResetRules, EachRuleRestartsFromItsOwnChangeOn)
{
    struct Case {
        QChar mode;
        std::vector<bool> dueForChange; // changes 0..4
    };
    const Case cases[] = {
        {kDay, {false, true, true, true, true}},
        {kMonth, {false, false, true, true, true}},
        {kQuarter, {false, false, false, true, true}},
        {kYear, {false, false, false, false, true}},
        {u'д', {false, false, false, false, false}}, // lower case is another character
        {u'D', {false, false, false, false, false}},
        {u'M', {false, false, false, false, false}}, // Latin look-alike
        {QChar(), {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // The change runs 0..4 and indexes dueForChange, so every case needs exactly five entries.
        for (std::uint8_t change = 0; change <= 4; ++change)
            EXPECT_EQ(TelegramNumbering::CounterResetDue(c.mode, change), c.dueForChange[change])
                << "mode U+" << std::hex << int(c.mode.unicode()) << std::dec << " change " << int(change);
    }
}

// The last draw is known only by day and month, with no year. The change is therefore the largest
// boundary crossed going forward from that day and month to today, within one year; the same day
// gives None. A day or month earlier than the stored one can only be reached round the year.
TEST(CounterResetRules, DateChangeSinceTheLastDraw)
{
    struct Case {
        int lastDay;
        int lastMonth;
        QDate today;
        std::uint8_t change;
    };
    // Worked example: last draw 10.2 and today 10.5 cross the start of April, so Quarter, although
    // no draw fell in April. Last draw 20.3 and today 5.3 lie a year apart, so Year. A stored
    // month of 0 or 13 always gives Year.
    const Case cases[] = {
        {15, 3, QDate(2026, 3, 15), DateChange::None},
        {15, 3, QDate(2026, 3, 16), DateChange::Day},
        {31, 1, QDate(2026, 2, 1), DateChange::Month},
        {1, 2, QDate(2026, 2, 2), DateChange::Day},
        {10, 1, QDate(2026, 3, 1), DateChange::Month},
        {31, 3, QDate(2026, 4, 1), DateChange::Quarter},
        {30, 6, QDate(2026, 7, 1), DateChange::Quarter},
        {1, 4, QDate(2026, 5, 20), DateChange::Month},
        {1, 7, QDate(2026, 9, 30), DateChange::Month},
        {31, 12, QDate(2026, 1, 1), DateChange::Year},
        // A quarter whose first month had no draw still changes quarter.
        {10, 2, QDate(2026, 5, 10), DateChange::Quarter},
        {1, 1, QDate(2026, 12, 31), DateChange::Quarter},
        // A year whose January had no draw still changes year.
        {20, 11, QDate(2026, 2, 3), DateChange::Year},
        {1, 6, QDate(2026, 5, 31), DateChange::Year},
        // Same month, an earlier day: that month lies a year back.
        {20, 3, QDate(2026, 3, 5), DateChange::Year},
        {29, 2, QDate(2027, 2, 28), DateChange::Year},
        // Nothing known of the last draw.
        {1, 0, QDate(2026, 1, 1), DateChange::Year},
        {1, 13, QDate(2026, 12, 1), DateChange::Year},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TelegramNumbering::DateChangeSince(std::uint8_t(c.lastDay), std::uint8_t(c.lastMonth), c.today),
                  c.change)
            << c.lastDay << "." << c.lastMonth << " -> " << c.today.toString(Qt::ISODate).toStdString();
}

// Every TelegramNumbering in a test shares one INI file in a fresh temporary folder, with
// different channels in different sections, and takes its date from the fake clock.
class TelegramNumberingTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString iniName() const { return dir.filePath(QStringLiteral("KORVANE2.INI")); }

    // The hour is fixed because only the date decides resets.
    void setToday(int year, int month, int day) { clock.set(QDateTime(QDate(year, month, day), QTime(10, 0))); }

    // Builds an object as if its last draw was on lastDay.lastMonth and left full and cks as the
    // next numbers, setting the fields directly so that no INI file is read.
    TelegramNumbering numbering(int channel, int lastDay, int lastMonth, int full, QChar fullMode, int cks,
                                QChar cksMode)
    {
        TelegramNumbering n(channel, iniName(), clock);
        n.TlgCntDay = std::uint8_t(lastDay);
        n.TlgCntMonth = std::uint8_t(lastMonth);
        n.TlgCntFullNumber = std::uint16_t(full);
        n.FNumberMode = fullMode;
        n.TlgCntCKSNumber = std::uint16_t(cks);
        n.CKSNumberMode = cksMode;
        return n;
    }

    // s starts as "junk", so a NextCounter that leaves s unset fails the comparison. Kind 0 draws
    // the full number; every other kind draws the CKS number.
    static QString draw(TelegramNumbering& n, std::uint8_t kind)
    {
        QString s = QStringLiteral("junk");
        n.NextCounter(kind, s);
        return s;
    }

    QTemporaryDir dir;
    test::FakeClock clock;
};

TEST_F(TelegramNumberingTest, DrawnFullNumbersFollowTheRuleOverMonthQuarterAndYearBoundaries)
{
    struct Draw {
        QDate date;
        const char* number;
    };
    struct Case {
        const char* name;
        QChar mode;
        int lastDay, lastMonth, next;
        std::vector<Draw> draws;
    };
    // The number drawn is the counter before it steps, and a due reset makes that number 1. Worked
    // example, month rule: last draw 31.1 with 7 next; 1.2 is a month change, so 1 is drawn, then
    // 2 on 2.2 and 3 on 28.2. The 16-bit counter goes from 65535 to 0.
    const Case cases[] = {
        {"month rule over a month end", kMonth, 31, 1, 7,
         {{QDate(2026, 2, 1), "1"}, {QDate(2026, 2, 2), "2"}, {QDate(2026, 2, 28), "3"}}},
        {"month rule keeps counting within a month", kMonth, 3, 5, 41, {{QDate(2026, 5, 4), "41"}}},
        {"day rule, two draws on one day", kDay, 14, 1, 5,
         {{QDate(2026, 1, 14), "5"}, {QDate(2026, 1, 14), "6"}, {QDate(2026, 1, 15), "1"}}},
        {"quarter rule at the quarter's first month", kQuarter, 20, 3, 9,
         {{QDate(2026, 4, 2), "1"}, {QDate(2026, 5, 2), "2"}, {QDate(2026, 6, 30), "3"}}},
        {"quarter rule, quarter begun with a quiet month", kQuarter, 15, 2, 40,
         {{QDate(2026, 5, 10), "1"}, {QDate(2026, 6, 11), "2"}}},
        {"year rule from December to January", kYear, 30, 12, 300,
         {{QDate(2027, 1, 2), "1"}, {QDate(2027, 4, 2), "2"}}},
        {"year rule, year begun with a quiet January", kYear, 20, 11, 300,
         {{QDate(2027, 2, 3), "1"}, {QDate(2027, 12, 10), "2"}}},
        {"another letter never resets", u'X', 31, 12, 77,
         {{QDate(2027, 1, 1), "77"}, {QDate(2027, 4, 1), "78"}, {QDate(2027, 4, 2), "79"}}},
        {"the counter wraps after 65535", kYear, 1, 1, 65535,
         {{QDate(2026, 1, 1), "65535"}, {QDate(2026, 1, 1), "0"}, {QDate(2026, 1, 1), "1"}}},
    };
    for (const Case& c : cases) {
        // The CKS mode 'X' never resets, so only the full counter's rule is under test here.
        TelegramNumbering n = numbering(1, c.lastDay, c.lastMonth, c.next, c.mode, 1, u'X');
        for (const Draw& d : c.draws) {
            clock.set(QDateTime(d.date, QTime(9, 0)));
            EXPECT_EQ(draw(n, 0), QString::fromLatin1(d.number))
                << c.name << " on " << d.date.toString(Qt::ISODate).toStdString();
            // Each draw stores its own date as the last draw, so the next change is measured from
            // it. With the day rule, two draws on 14.1 see no change and give 5 and 6, and 15.1
            // restarts at 1.
            EXPECT_EQ(n.TlgCntDay, d.date.day()) << c.name;
            EXPECT_EQ(n.TlgCntMonth, d.date.month()) << c.name;
        }
    }
}

TEST_F(TelegramNumberingTest, BothCountersFollowTheirRulesWhicheverIsDrawn)
{
    // Last draw 10.3 and today 11.3 is a day change. A full draw under the month rule keeps
    // counting (20, then 21 stored), while the CKS counter under the day rule is restarted to 1
    // even though it is not the one drawn. The next CKS draws, on the same day, give 1 and then 2.
    setToday(2026, 3, 11);
    TelegramNumbering n = numbering(1, 10, 3, 20, kMonth, 8, kDay);

    EXPECT_EQ(draw(n, 0), "20");
    EXPECT_EQ(n.TlgCntCKSNumber, 1) << "a new day restarts the CKS counter under 'Д'";
    EXPECT_EQ(n.TlgCntFullNumber, 21);

    EXPECT_EQ(draw(n, 1), "1");
    EXPECT_EQ(draw(n, 7), "2") << "every kind but 0 draws the CKS number";
    EXPECT_EQ(n.TlgCntFullNumber, 21);

    // 1.4 after 11.3 is a month change, so a CKS draw also restarts the full counter under the
    // month rule.
    setToday(2026, 4, 1);
    EXPECT_EQ(draw(n, 1), "1");
    EXPECT_EQ(n.TlgCntFullNumber, 1) << "the month rule restarts the full number on a CKS draw";
}

TEST_F(TelegramNumberingTest, EveryDrawWritesTheFourCounterKeysOfTheChannelSection)
{
    setToday(2026, 8, 9);
    TelegramNumbering n = numbering(3, 1, 8, 12, kMonth, 30, kDay);
    draw(n, 0);

    const IniFile ini(iniName());
    const QString section = QStringLiteral("CHANNEL #3");
    // Only the channel's section is written, holding exactly these four keys in this order.
    EXPECT_EQ(ini.ReadSections(), QStringList{section});
    EXPECT_EQ(ini.ReadSection(section), (QStringList{QStringLiteral("TlgCntDay"), QStringLiteral("TlgCntMonth"),
                                                     QStringLiteral("TlgCntFullNumber"),
                                                     QStringLiteral("TlgCntCKSNumber")}));
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TlgCntDay"), -1), 9);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TlgCntMonth"), -1), 8);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TlgCntFullNumber"), -1), 13);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TlgCntCKSNumber"), -1), 1);

    // The same day again means no reset, so a CKS draw moves only TlgCntCKSNumber, from 1 to 2.
    setToday(2026, 8, 9);
    draw(n, 1);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TlgCntFullNumber"), -1), 13);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TlgCntCKSNumber"), -1), 2);
}

// The disk fills while the counters are saved. A save that wrote the new
// date but not the new number would give the number again after a
// restart (the date says it was drawn today): the four keys are written
// all together or not at all.
TEST_F(TelegramNumberingTest, ACounterSaveCutByAFullDiskLeavesTheStoredCountersAsTheyWere)
{
    // An unrelated key is stored first. After the failed save, the file must still equal these
    // bytes exactly, so that key must survive as well.
    const QByteArray stored = "[CHANNEL #3]\r\nTlgRecNo=5\r\n";
    {
        QFile ini(iniName());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly) && ini.write(stored) == stored.size());
    }
    setToday(2026, 8, 9);
    TelegramNumbering n = numbering(3, 1, 8, 12, kMonth, 30, kDay);
    QString s;
    {
        // Room for the first of the four keys, not for the second.
        const test::FileSizeLimit full(stored.size() + qsizetype(sizeof("TlgCntDay=9\r\nTlgCntMon")));
        // Inactive means the limit could not be set here, and the test stops.
        ASSERT_TRUE(full.active());
        EXPECT_THROW(n.NextCounter(0, s), FileError);
    }
    // The number is handed out before the save, so s holds it even though NextCounter throws.
    EXPECT_EQ(s, "12");
    QFile ini(iniName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll().toStdString(), stored.toStdString());
}

TEST_F(TelegramNumberingTest, ReceivedFileNumberIsStoredPerChannel)
{
    TelegramNumbering two(2, iniName(), clock);
    TelegramNumbering five(5, iniName(), clock);
    // A missing key gives 1. Each channel keeps its own TlgRecNo in its own section of the shared
    // file.
    EXPECT_EQ(two.LoadTlgRecNo(), 1) << "missing key";

    two.SaveTlgRecNo(42);
    five.SaveTlgRecNo(7);
    EXPECT_EQ(two.LoadTlgRecNo(), 42);
    EXPECT_EQ(five.LoadTlgRecNo(), 7);
    EXPECT_EQ(IniFile(iniName()).ReadInteger(QStringLiteral("CHANNEL #2"), QStringLiteral("TlgRecNo"), -1), 42);
}

TEST_F(TelegramNumberingTest, AnUnwritableIniFileFailsTheDrawWithAFileError)
{
    // The folder is never created, so the INI file cannot be written.
    const QString blocked = dir.filePath(QStringLiteral("NOFOLDER/KORVANE2.INI"));
    TelegramNumbering n(1, blocked, clock);
    // The mode 'X' never resets, so the drawn number does not depend on the fake clock's default
    // date.
    n.FNumberMode = u'X';
    n.TlgCntFullNumber = 5;
    QString s;
    try {
        n.NextCounter(0, s);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::Write);
        EXPECT_TRUE(e.message().contains(blocked));
    }
    // The failed write does not undo the draw: 5 was handed out and the counter stays at 6.
    EXPECT_EQ(s, "5");
    EXPECT_EQ(n.TlgCntFullNumber, 6) << "the number stays drawn";
    EXPECT_THROW(n.SaveTlgRecNo(3), FileError);
}

TEST_F(TelegramNumberingTest, SetCountersCopiesTheChannelRecord)
{
    TTlgCounters c;
    c.Day = 28;
    c.Month = 2;
    c.FullNumber = 512;
    c.CKSNumber = 77;
    c.setFNumberMode(kQuarter);
    c.setCKSNumberMode(kYear);
    TelegramNumbering n(1, iniName(), clock);
    n.SetCounters(c);
    EXPECT_EQ(n.TlgCntDay, 28);
    EXPECT_EQ(n.TlgCntMonth, 2);
    EXPECT_EQ(n.TlgCntFullNumber, 512);
    EXPECT_EQ(n.TlgCntCKSNumber, 77);
    EXPECT_EQ(n.FNumberMode, kQuarter);
    EXPECT_EQ(n.CKSNumberMode, kYear);
}

TEST_F(TelegramNumberingTest, InitNumbersFindsTheFileNumbersInTheFolders)
{
    struct Case {
        const char* name;
        int storedRecNo; // 0: key missing
        std::vector<const char*> received;
        std::vector<const char*> outgoing;
        int recNo, telNo, dlgNo;
    };
    // Worked examples: received TLG00007.REC and TLG00012.RE give 12 + 1 = 13, and a .PRT counts
    // too. A stored 1 is treated like no key, and lower-case names still match. A stored 5 wins
    // over the folder. TEL 4 and 9 give 10, while DLG 3, 8 and a DLG .TXT give 9, so that .TXT is
    // not counted.
    const Case cases[] = {
        {"empty folders", 0, {}, {}, 1, 1, 1},
        {"received and cut-short receptions", 0, {"TLG00007.REC", "TLG00012.RE"}, {}, 13, 1, 1},
        {"printed receptions count too", 0, {"TLG00007.REC", "TLG00015.PRT", "TLG00003.RE"}, {}, 16, 1, 1},
        {"a stored 1 looks at the folder", 1, {"tlg00020.prt"}, {}, 21, 1, 1},
        {"a stored number wins", 5, {"TLG00007.REC", "TLG00012.RE"}, {}, 5, 1, 1},
        {"outgoing files in every state", 0, {},
         {"TEL00004.TRS", "TEL00009.LER", "DLG00003.PTC", "DLG00008.PT", "DLG00020.TXT", "TLG00030.REC"}, 1, 10, 9},
        {"other files are passed over", 0, {"TEL00050.TLG", "README.TXT"}, {"XTEL0090.TLG"}, 1, 1, 1},
    };
    // Channels count up from 1, so each case has its own INI section and its own folders.
    int channel = 0;
    for (const Case& c : cases) {
        ++channel;
        const QString name = QStringLiteral("case%1").arg(channel);
        const QString in = dir.filePath(name + QStringLiteral("/in"));
        const QString out = dir.filePath(name + QStringLiteral("/out"));
        ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));
        for (const char* f : c.received)
            ASSERT_TRUE(QFile(in + u'/' + QLatin1String(f)).open(QIODevice::WriteOnly));
        for (const char* f : c.outgoing)
            ASSERT_TRUE(QFile(out + u'/' + QLatin1String(f)).open(QIODevice::WriteOnly));

        TelegramNumbering n(channel, iniName(), clock);
        // 0 means no key is written, so InitNumbers must look at the folder.
        if (c.storedRecNo != 0)
            n.SaveTlgRecNo(c.storedRecNo);
        n.InitNumbers(out, in);
        EXPECT_EQ(n.TlgRecNo, c.recNo) << c.name;
        EXPECT_EQ(n.NextTelNo, c.telNo) << c.name;
        EXPECT_EQ(n.NextDlgNo, c.dlgNo) << c.name;
    }
}
