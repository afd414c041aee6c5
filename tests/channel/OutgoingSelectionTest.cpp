// The destination the outgoing scan hands to the line side, on a whole
// channel against the simulated network: one selection at a time, and it
// stays what its call sends and marks until that call has ended, however
// the scan of a long outgoing folder and the writing of done marks meet;
// and what is called, sent, marked and finished is the telegram as it
// stands on disk, whatever the operator changed while it waited or while
// it was being called.

#include "tests/channel/ChannelRig.h"
#include "tests/channel/OutgoingCalls.h"

#include "engine/OutgoingListing.h"
#include "engine/OutgoingTelegrams.h"
#include "support/FailureCodes.h"
#include "tests/engine/FakeDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kStations = QStringLiteral("station 2345 <_2345 XYZ\n"
                                         "do answerback\n"
                                         "station 2346 <_2346 ABC\n"
                                         "do answerback\n"
                                         "station 2347 <_2347 DEF\n"
                                         "do answerback\n");
const QString kTelegramA = QStringLiteral("|#8-2345(2345 XYZ)\r\n|#8-2346(2346 ABC)\r\nTELEGRAM A\r\n");
const QString kOther = QStringLiteral("|#8-2347(2347 DEF)\r\nOTHER TELEGRAM\r\n");

// The channel is calling out: a transmission is under way, past the idle step.
bool CallingOut(ChannelRig& c, TTxChannelDriver& d)
{
    if (c.StepName() == ChannelRig::kIdle)
        return false;
    EngineLock lock(d.Mutex());
    return d.ConnectionKind == 2;
}

// The stations the terminal was connected to, in order.
QStringList StationsCalled(ChannelRig& c)
{
    QStringList called;
    for (const TranscriptLine& l : ReadableTranscript(c.Transcript()))
        if (l.what.startsWith(QLatin1String("connect ")))
            called << l.what.mid(8);
    return called;
}

// What the terminal sent during its last connection.
QString LastCallText(ChannelRig& c)
{
    static const QStringList noPolarity = {"out +", "out -", "in +", "in -"};
    QString text;
    for (const TranscriptLine& l : ReadableTranscript(c.Transcript(), noPolarity)) {
        if (l.what.startsWith(QLatin1String("connect ")))
            text.clear();
        else if (l.what.startsWith(QLatin1String("out \"")))
            text += l.what;
    }
    return text;
}

TEST(OutgoingSelection, ADoneMarkWrittenDuringALongScanHandsOverOneDestinationThatStaysWithItsCall)
{
    ChannelRig c;
    c.AddChannel(1, kStations);
    c.rig.modes.Set([](TDriverModes& m) { m.ScanPeriod = 1; });
    // Many telegrams to 8-2347, and the folder's first one to 8-2345 and 8-2346.
    constexpr int kOthers = 200;
    for (int i = 1; i <= kOthers; ++i)
        c.PutTelegram(1, QStringLiteral("TEL%1.TLG").arg(i, 5, 10, QLatin1Char('0')), kOther);
    const QString a = ListOutgoingTelegrams(c.OutDir()).front();
    const QString pathA = c.OutDir() + u'/' + a;
    c.PutTelegram(1, a, kTelegramA);
    // The journal line of a call's success, and with it its done mark, waits while refused.
    bool journalRefused = true;
    c.rig.configure = [&](ScannerEnvironment& env) {
        env.DiskStep = [&](const char*, const QString& path) { return !(journalRefused && path.endsWith("tx1.jrn")); };
    };
    c.Start();
    TTxChannelDriver& d = c.Driver();
    OutgoingTelegrams& out = d.Outgoing();
    out.SliceNs = 0; // one listed file a file tick
    out.SliceMinFiles = 1;
    for (const char* number : {"8-2345", "8-2346", "8-2347"})
        SetWait(QString::fromLatin1(number), 600);
    auto scanDelay = [&] {
        EngineLock lock(d.Mutex());
        return d.ScanDelay;
    };

    // A first listing reads every telegram; none can be called.
    ASSERT_TRUE(c.RunUntil([&] { return scanDelay() > 0; }, 60000));
    SetWait("8-2345", 0);
    ASSERT_TRUE(c.RunCall()); // telegram A to 8-2345
    EXPECT_TRUE(TextSentTo(c, "2345").contains("TELEGRAM A"));
    // Its journal line waits, and the channel shows the file error; the
    // operator restarts the channel while the disk still refuses.
    auto alarm = [&] {
        EngineLock lock(d.Mutex());
        return d.Alarm;
    };
    ASSERT_EQ(alarm(), 1);
    d.RestartProtocol();

    // The next scan continues A (8-2346 still waits) and goes on through
    // the listing, passing over the telegrams it knows to wait, with A
    // current. Then A's done mark is written and 8-2346's wait runs out.
    ASSERT_TRUE(c.RunUntil(
        [&] {
            return out.TlgPath == pathA && d.Events.has(DriverEvent::ScanOutgoing) && out.TlgSearchNext > 2
                   && out.TlgSearchNext + 150 < out.TlgSearch.size();
        },
        60000))
        << "A current amid a long scan";
    journalRefused = false;
    SetWait("8-2346", 0);
    d.RestartProtocol(); // out of the alarm of the last refusal
    ASSERT_TRUE(c.RunUntil([&] { return CallingOut(c, d); }, 60000))
        << "the call to 8-2346";
    EXPECT_EQ(ChannelRig::Lines(pathA).value(0), "|*8-2345(2345 XYZ)");
    // Every other telegram could be called now; the call under way keeps its own.
    SetWait("8-2347", 0);
    ASSERT_TRUE(c.RunUntil([&] { return c.StepName() == ChannelRig::kIdle; }, 300000));

    const QString sent = TextSentTo(c, "2346");
    EXPECT_TRUE(sent.contains("TELEGRAM A")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("OTHER")) << sent.toStdString();
    EXPECT_TRUE(TextSentTo(c, "2347").isEmpty());
    const QStringList journal = c.TxJournal();
    ASSERT_EQ(journal.size(), 2);
    EXPECT_TRUE(journal[1].contains(QStringLiteral("#8-2346"))) << journal[1].toStdString();
    EXPECT_TRUE(journal[1].contains(a)) << journal[1].toStdString();
    // A is done on both lines; no other telegram is marked.
    const QString trsA = ChangeFileExt(a, QStringLiteral(".TRS"));
    ASSERT_TRUE(c.RunUntil([&] { return ChannelRig::Files(c.OutDir()).contains(trsA); }, 5000));
    EXPECT_EQ(c.OutFile(1, trsA), "|*8-2345(2345 XYZ)\r\n|*8-2346(2346 ABC)\r\nTELEGRAM A\r\n");
    for (const QString& name : ChannelRig::Files(c.OutDir())) {
        if (name != trsA && name.endsWith(".TLG")) {
            EXPECT_EQ(c.OutFile(1, name), kOther) << name.toStdString();
        }
    }
}

TEST(OutgoingSelection, ATelegramWaitingForTheDirectoryIsCalledAsItStandsWhenTheDirectoryOpens)
{
    struct Case {
        const char* what;
        const char* edited;  // the telegram as the operator leaves it while it waits; null: deleted
        const char* station; // the station called once the directory opens; "": none
        const char* text;    // what it is sent
    };
    const Case cases[] = {
        {"deleted", nullptr, "", ""},
        {"number corrected", "|#8-2346(2346 ABC)\r\nTELEGRAM A\r\n", "2346", "TELEGRAM A"},
        {"text corrected", "|#8-2345(2345 XYZ)\r\nTELEGRAM B\r\n", "2345", "TELEGRAM B"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ChannelRig c;
        c.AddChannel(1, kStations);
        c.rig.modes.Set([](TDriverModes& m) { m.ScanPeriod = 1; });
        FakeDirectory directory;
        directory.closed = true; // subscribers being imported
        c.rig.configure = [&](ScannerEnvironment& env) { env.Directory = &directory; };
        c.PutTelegram(1, "TEL00001.TLG", "|#8-2345(2345 XYZ)\r\nTELEGRAM A\r\n");
        c.Start();
        // The number waits for the directory; the operator changes the telegram meanwhile.
        ASSERT_TRUE(c.RunUntil([&] { return directory.lookups > 0; }, 60000));
        c.Advance(2000);
        const QString path = c.OutDir() + "/TEL00001.TLG";
        if (row.edited)
            c.PutTelegram(1, "TEL00001.TLG", QString::fromUtf8(row.edited));
        else
            ASSERT_TRUE(QFile::remove(path));
        c.Advance(2000);
        ASSERT_TRUE(StationsCalled(c).isEmpty());
        directory.closed = false;

        if (!row.edited) {
            const QString dropped = QStringLiteral("Канал 1: [Файл \"%1\" удален: он больше не обрабатывается]").arg(path);
            EXPECT_TRUE(c.RunUntil([&] { return !c.LogWith(dropped).isEmpty(); }, 60000));
            c.Advance(60000);
            EXPECT_EQ(StationsCalled(c), QStringList());
            EXPECT_EQ(ChannelRig::Files(c.OutDir()), QStringList());
            EXPECT_EQ(c.LogWith(dropped).size(), 1);
            continue;
        }
        ASSERT_TRUE(c.RunUntil([&] { return ChannelRig::Files(c.OutDir()).contains("TEL00001.TRS"); }, 300000));
        EXPECT_EQ(StationsCalled(c), QStringList{row.station});
        const QString sent = TextSentTo(c, row.station);
        EXPECT_TRUE(sent.contains(row.text)) << sent.toStdString();
        EXPECT_EQ(c.OutFile(1, "TEL00001.TRS"), QString::fromUtf8(row.edited).replace("|#", "|*"));
    }
}

TEST(OutgoingSelection, ATelegramEditedDuringItsCallIsContinuedAndFinishedAsItStands)
{
    struct Case {
        const char* what;
        const char* givenUp; // a number blocked for good before the call; "": none
        const char* edited;  // the telegram as the operator leaves it during the call to 8-2345
        QStringList called;  // the stations called, in order
        const char* text;    // what the last of them is sent
        const char* trs;     // the telegram at its end
        const char* gone;    // the number the log names as no longer in the telegram at its call's end; "": none
        bool textChanged;    // the log says the text called for 8-2345 changed during its call
    };
    // A new text with the next number: 8-2345 was sent the old one, and is
    // called again with the new one before the next number.
    const Case cases[] = {
        {"the next number corrected", "", "|#8-2345(2345 XYZ)\r\n|#8-2347(2347 DEF)\r\nTELEGRAM B\r\n",
         {"2345", "2345", "2347"}, "TELEGRAM B", "|*8-2345(2345 XYZ)\r\n|*8-2347(2347 DEF)\r\nTELEGRAM B\r\n", "",
         true},
        {"the next number, given up, corrected", "8-2346", "|#8-2345(2345 XYZ)\r\n|#8-2347(2347 DEF)\r\nTELEGRAM B\r\n",
         {"2345", "2345", "2347"}, "TELEGRAM B", "|*8-2345(2345 XYZ)\r\n|*8-2347(2347 DEF)\r\nTELEGRAM B\r\n", "",
         true},
        {"the number called corrected", "", "|#8-2347(2347 DEF)\r\n|#8-2346(2346 ABC)\r\nTELEGRAM A\r\n",
         {"2345", "2347", "2346"}, "TELEGRAM A", "|*8-2347(2347 DEF)\r\n|*8-2346(2346 ABC)\r\nTELEGRAM A\r\n", "8-2345",
         false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ChannelRig c;
        c.AddChannel(1, kStations);
        c.rig.modes.Set([](TDriverModes& m) { m.ScanPeriod = 1; });
        c.PutTelegram(1, "TEL00001.TLG", kTelegramA);
        c.Start();
        TTxChannelDriver& d = c.Driver();
        if (*row.givenUp) {
            const ListsBusyLock lock;
            auto bad = std::make_unique<TBadNumObject>();
            bad->Reason = FailureCodes::Np;
            BadNumbers->Add(QString::fromLatin1(row.givenUp), std::move(bad));
        }
        ASSERT_TRUE(c.RunUntil([&] { return CallingOut(c, d); }, 60000))
            << "the call to 8-2345";
        c.PutTelegram(1, "TEL00001.TLG", QString::fromUtf8(row.edited));

        ASSERT_TRUE(c.RunUntil([&] { return ChannelRig::Files(c.OutDir()).filter(".TLG").isEmpty(); }, 600000))
            << ChannelRig::Files(c.OutDir()).join(' ').toStdString();
        EXPECT_EQ(StationsCalled(c), row.called);
        const QString sent = TextSentTo(c, row.called.back());
        EXPECT_TRUE(sent.contains(row.text)) << sent.toStdString();
        EXPECT_EQ(ChannelRig::Files(c.OutDir()).filter(".TRS"), QStringList{"TEL00001.TRS"});
        EXPECT_EQ(c.OutFile(1, "TEL00001.TRS"), QString::fromUtf8(row.trs));
        QStringList gone;
        if (*row.gone)
            gone << QStringLiteral("Канал 1: [Файл \"%1\" изменен во время передачи: номера %2 в нем больше нет, "
                                   "отметка не записана]")
                        .arg(c.OutDir() + "/TEL00001.TLG", QString::fromLatin1(row.gone));
        if (row.textChanged)
            gone << QStringLiteral("Канал 1: [Файл \"%1\" изменен во время передачи: его текст уже не тот, что "
                                   "передан на номер 8-2345; отметка не записана, номер остается для передачи "
                                   "нового текста]")
                        .arg(c.OutDir() + "/TEL00001.TLG");
        EXPECT_EQ(c.LogWith("изменен во время передачи"), gone);
    }
}

// The telegram whose call succeeds is marked done only while it holds the
// text that went out: replaced by another telegram under its name and
// number, or its text rewritten, while it was being called, the number
// stays for the text as it now stands, and is called again with it. A
// change of the address line's marks alone changes nothing of the text.
TEST(OutgoingSelection, ATelegramReplacedOrRewrittenDuringItsCallIsSentAgainAsItNowStands)
{
    struct Case {
        const char* what;
        bool deleted;        // deleted before the new one is saved under its name
        const char* first;   // the telegram when its call begins
        const char* edited;  // the telegram as the operator leaves it during the call to 8-2345
        QStringList called;  // the stations called, in order
        const char* text;    // what the last call sends
        const char* trs;     // the telegram at its end
        bool changedLogged;  // the log says the text changed during the call
    };
    const Case cases[] = {
        {"deleted, and another telegram saved under its name and number", true,
         "|#8-2345(2345 XYZ)\r\nTELEGRAM A\r\n", "|#8-2345(2345 XYZ)\r\nTELEGRAM B\r\n", {"2345", "2345"},
         "TELEGRAM B", "|*8-2345(2345 XYZ)\r\nTELEGRAM B\r\n", true},
        {"its text rewritten in place", false, "|#8-2345(2345 XYZ)\r\nTELEGRAM A\r\n",
         "|#8-2345(2345 XYZ)\r\nTELEGRAM A\r\nAND ONE MORE LINE\r\n", {"2345", "2345"}, "ONE MORE LINE",
         "|*8-2345(2345 XYZ)\r\nTELEGRAM A\r\nAND ONE MORE LINE\r\n", true},
        {"only the address line's marks changed", false, "|#8-2345(2345 XYZ)/#8-2346(2346 ABC)\r\nTELEGRAM A\r\n",
         "|#8-2345(2345 XYZ)/~8-2346(2346 ABC)\r\nTELEGRAM A\r\n", {"2345"}, "TELEGRAM A",
         "|*8-2345(2345 XYZ)/~8-2346(2346 ABC)\r\nTELEGRAM A\r\n", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ChannelRig c;
        c.AddChannel(1, kStations);
        c.rig.modes.Set([](TDriverModes& m) { m.ScanPeriod = 1; });
        c.PutTelegram(1, "TEL00001.TLG", QString::fromUtf8(row.first));
        c.Start();
        TTxChannelDriver& d = c.Driver();
        ASSERT_TRUE(c.RunUntil([&] { return CallingOut(c, d); }, 60000)) << "the call to 8-2345";
        const QString path = c.OutDir() + "/TEL00001.TLG";
        if (row.deleted) {
            ASSERT_TRUE(QFile::remove(path));
        }
        c.PutTelegram(1, "TEL00001.TLG", QString::fromUtf8(row.edited));

        ASSERT_TRUE(c.RunUntil([&] { return ChannelRig::Files(c.OutDir()).filter(".TLG").isEmpty(); }, 600000))
            << ChannelRig::Files(c.OutDir()).join(' ').toStdString();
        EXPECT_EQ(StationsCalled(c), row.called);
        const QString sent = LastCallText(c);
        EXPECT_TRUE(sent.contains(QString::fromUtf8(row.text))) << sent.toStdString();
        EXPECT_EQ(ChannelRig::Files(c.OutDir()).filter(".TRS"), QStringList{"TEL00001.TRS"});
        EXPECT_EQ(c.OutFile(1, "TEL00001.TRS"), QString::fromUtf8(row.trs));
        QStringList changed;
        if (row.changedLogged)
            changed << QStringLiteral("Канал 1: [Файл \"%1\" изменен во время передачи: его текст уже не тот, что "
                                      "передан на номер 8-2345; отметка не записана, номер остается для передачи "
                                      "нового текста]")
                           .arg(path);
        EXPECT_EQ(c.LogWith("изменен во время передачи"), changed);
    }
}

} // namespace
