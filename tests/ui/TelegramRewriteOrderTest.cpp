// The operator's rewrites of a telegram - the editor's save, "Удалить" in
// the folder window - and the channel's - a call's done mark, a blocked
// number's '~' - done in one order, each from the telegram as it then
// stands, and a telegram replaced by another program read again: with the
// channel's rewrite held between its reading and its rename while the
// operator acts, neither undoes the other, a deleted telegram stays
// deleted, and only the numbers still to call are called.

#include "engine/CallFailurePolicy.h"
#include "engine/DiskThread.h"
#include "engine/OutgoingTelegrams.h"
#include "support/FailureCodes.h"
#include "support/NumberLists.h"
#include "tests/engine/FileWorkRig.h"
#include "tests/engine/HeldRewrite.h"
#include "tests/fakes/FakeMessageBox.h"
#include "ui/telegrams/TxEdit.h"
#include "ui/telegrams/TxFileView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QItemSelectionModel>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

enum class Held { DoneMarkOf5001, BlockedMarkOf5002 };
enum class Operator { EditorSaves, FolderWindowDeletes, AnotherProgramReplaces };

struct Case {
    const char* name;
    Held held;
    Operator step;
    QString telegram;       // the telegram as the editor wrote it
    QString changed;        // the editor's text at its save, or the file that replaces it
    std::map<QString, QByteArray> files; // the outgoing folder at the end
    std::set<QString> called;            // the numbers chosen by the scans after it
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class TelegramRewriteOrder : public ::testing::TestWithParam<Case> {
protected:
    TelegramRewriteOrder()
    {
        disk.Drain(); // the start's reading of the work is over before the hook changes
        f.rig.modes.Set([](TDriverModes& m) { m.ScanPeriod = 30; });
        QDir().mkpath(out);
        QDir().mkpath(f.rig.dir.filePath("in1"));
    }
    ~TelegramRewriteOrder() override
    {
        held.Release();
        f.rig.scanner.reset();
        disk.Drain();
        const ListsBusyLock lock;
        if (BadNumbers)
            BadNumbers->Clear();
    }

    TTxChannelDriver& d() { return f.Driver(); }
    bool Scan()
    {
        d().Events.clear(DriverEvent::DestinationChosen);
        d().Events.raise(DriverEvent::ScanOutgoing);
        f.Tick();
        return d().Events.has(DriverEvent::DestinationChosen);
    }
    // The disk's work and its queued results, a few file ticks.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            disk.Drain();
            QApplication::processEvents();
            f.Tick();
        }
    }
    std::map<QString, QByteArray> Files() const
    {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(out).entryList(QDir::Files | QDir::Hidden))
            files[name] = FileWorkRig::Read(f.Out(name));
        return files;
    }

    DiskThread disk;
    FileWorkRig f{{}, &disk};
    const QString out = f.rig.dir.filePath("out1");
    const QString tlg = f.Out("TEL00001.TLG");
    HeldRewrite held{disk, tlg};
    FakeMessageBox box;
};

TEST_P(TelegramRewriteOrder, NeitherUndoesTheOtherAndOnlyNumbersStillToCallAreCalled)
{
    const Case& c = GetParam();
    EditorEnvironment ee;
    ee.Box = &box;
    ee.Disk = [this] { return &disk; };
    TEditForm editor(ee);
    editor.SetFileName(tlg);
    editor.Memo1()->setPlainText(c.telegram);
    editor.SaveTelegram();
    Settle();
    ASSERT_TRUE(QFile::exists(tlg));
    f.diskStep = [this](const char* step, const QString& path) { return held.Step(step, path); };

    // The channel's rewrite of the telegram, held after its reading.
    if (c.held == Held::DoneMarkOf5001) {
        ASSERT_TRUE(Scan());
        ASSERT_EQ(d().Number, "5001");
        d().Events.clear(DriverEvent::DestinationChosen);
        d().Events.raise(DriverEvent::CallSucceeded);
        f.Tick();
    } else {
        {
            const ListsBusyLock lock;
            auto bad = std::make_unique<TBadNumObject>();
            bad->Reason = FailureCodes::Np;
            BadNumbers->Add(QStringLiteral("5002"), std::move(bad));
        }
        ASSERT_TRUE(Scan());
        ASSERT_EQ(d().Number, "5001");
    }
    ASSERT_TRUE(held.WaitUntilHeld()) << "the channel's rewrite never began";

    // The operator acts meanwhile.
    std::unique_ptr<TFileViewForm> folderWindow;
    switch (c.step) {
    case Operator::EditorSaves:
        editor.Memo1()->setPlainText(c.changed);
        editor.Memo1()->document()->setModified(true);
        editor.SaveTelegram();
        break;
    case Operator::FolderWindowDeletes: {
        FileViewEnvironment fe;
        fe.Box = &box;
        fe.Disk = [this] { return &disk; };
        folderWindow = std::make_unique<TFileViewForm>(fe);
        folderWindow->FillChannelTree(std::vector<TChannelFolders>{{1, QString(), out, f.rig.dir.filePath("in1")}});
        folderWindow->SelectFolder(out);
        QTreeView& list = *folderWindow->FileListView();
        for (int row = 0; row < list.model()->rowCount(); ++row)
            if (list.model()->index(row, 0).data().toString() == "TEL00001.TLG")
                list.selectionModel()->setCurrentIndex(list.model()->index(row, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        folderWindow->FileDeleteActionExecute(); // "Да"
        break;
    }
    case Operator::AnotherProgramReplaces:
        ASSERT_TRUE(QFile::remove(tlg));
        FileWorkRig::Write(tlg, c.changed.toLatin1());
        break;
    }
    held.Release();
    Settle();

    // The scans that follow.
    std::set<QString> called;
    for (int i = 0; i < 5; ++i) {
        if (Scan())
            called.insert(d().Number);
        Settle();
    }
    EXPECT_EQ(Files(), c.files);
    EXPECT_EQ(called, c.called);
    EXPECT_TRUE(box.texts().filter(QStringLiteral("Заменить")).isEmpty()) << box.texts().join(u'|').toStdString();
}

// A telegram sent to its every number is filed by appending it to the
// .TRS that stands already, then removing it. The editor's save that comes
// while that move is under way (held between its reading of the telegram
// and its append) waits for it, then finds the telegram sent and filed and
// says so: "Нет" keeps the filed telegram and sends nothing again.
class SentTelegramMove : public TelegramRewriteOrder {};

TEST_F(SentTelegramMove, AnEditorsSaveDuringTheMoveToTheTrsFindsItSentAndFiled)
{
    const QString trs = f.Out("TEL00001.TRS");
    const QByteArray earlier("|      *4000\r\nEARLIER\r\n");
    FileWorkRig::Write(trs, earlier);
    EditorEnvironment ee;
    ee.Box = &box;
    ee.Disk = [this] { return &disk; };
    TEditForm editor(ee);
    editor.SetFileName(tlg);
    editor.Memo1()->setPlainText(QStringLiteral("|      #5001\nTEXT"));
    editor.SaveTelegram();
    Settle();
    HeldRewrite move(disk, trs, "append");
    f.diskStep = [&move](const char* step, const QString& path) { return move.Step(step, path); };

    ASSERT_TRUE(Scan());
    ASSERT_EQ(d().Number, "5001");
    d().Events.clear(DriverEvent::DestinationChosen);
    d().Events.raise(DriverEvent::CallSucceeded);
    // The done mark, then the move (the disk thread is not drained: it holds).
    for (QDeadlineTimer deadline(30000); !move.Held() && !deadline.hasExpired();) {
        f.Tick();
        QApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_TRUE(move.Held()) << "the move to the .TRS never began";

    editor.Memo1()->setPlainText(QStringLiteral("|      #5001\nNEW TEXT"));
    editor.Memo1()->document()->setModified(true);
    box.answers = {MessageResult::No};
    editor.SaveTelegram();
    move.Release();
    Settle();

    EXPECT_EQ(Files(), (std::map<QString, QByteArray>{{"TEL00001.TRS", earlier + "|      *5001\r\nTEXT\r\n"}}));
    ASSERT_EQ(box.texts().size(), 1);
    EXPECT_TRUE(box.texts().front().contains(QStringLiteral("уже передана по всем адресам"))) << box.texts().front().toStdString();
    EXPECT_EQ(editor.Memo1()->toPlainText(), QStringLiteral("|      #5001\nNEW TEXT"));
    EXPECT_TRUE(editor.Memo1()->document()->isModified());
    EXPECT_FALSE(Scan()) << "chosen again: " << d().Number.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelegramRewriteOrder,
    ::testing::Values(
        Case{"TextReplacedWhileTheDoneMarkIsWritten", Held::DoneMarkOf5001, Operator::EditorSaves,
             "|      #5001\nOLD TEXT", "|      #5001\nNEW TEXT",
             {{"TEL00001.TRS", "|      *5001\r\nNEW TEXT\r\n"}}, {}},
        Case{"AddresseeAddedWhileTheDoneMarkIsWritten", Held::DoneMarkOf5001, Operator::EditorSaves,
             "|      #5001\nTEXT", "|      #5001\n|      #5003\nTEXT",
             {{"TEL00001.TLG", "|      *5001\r\n|      #5003\r\nTEXT\r\n"}}, {"5003"}},
        Case{"TextReplacedWhileTheBlockedMarkIsWritten", Held::BlockedMarkOf5002, Operator::EditorSaves,
             "|      #5002\n|      #5001\nOLD TEXT", "|      #5002\n|      #5001\nNEW TEXT",
             {{"TEL00001.TLG", "|      ~5002\r\n|      #5001\r\nNEW TEXT\r\n"}}, {"5001"}},
        Case{"DeletedWhileTheDoneMarkIsWritten", Held::DoneMarkOf5001, Operator::FolderWindowDeletes,
             "|      #5001\n|      #5002\nTEXT", {}, {}, {}},
        Case{"DeletedWhileTheBlockedMarkIsWritten", Held::BlockedMarkOf5002, Operator::FolderWindowDeletes,
             "|      #5002\n|      #5001\nTEXT", {}, {}, {}},
        Case{"ReplacedByAnotherTextWhileTheDoneMarkIsWritten", Held::DoneMarkOf5001,
             Operator::AnotherProgramReplaces, "|      #5001\nOLD TEXT", "|      #5001\r\nOTHER TEXT\r\n",
             {{"TEL00001.TLG", "|      #5001\r\nOTHER TEXT\r\n"}}, {"5001"}},
        Case{"ReplacedByAnotherTextWhileTheBlockedMarkIsWritten", Held::BlockedMarkOf5002,
             Operator::AnotherProgramReplaces, "|      #5002\n|      #5001\nOLD TEXT",
             "|      #5002\r\n|      #5001\r\nOTHER TEXT\r\n",
             {{"TEL00001.TLG", "|      ~5002\r\n|      #5001\r\nOTHER TEXT\r\n"}}, {"5001"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
