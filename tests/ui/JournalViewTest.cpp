/*
 * Tests for TViewJrnForm, which shows one channel's transmit or receive journal from a file of
 * OEM-encoded, CRLF-ended lines. It shows the file once on Show…Journal, then changes its text
 * only when RefreshJournal names its own channel and kind. On such a notice it adds just the newly
 * appended bytes, but shows the file afresh when earlier bytes changed or the file shrank. Its
 * status bar panels give the full path, the file size in kilobytes and the file's modification
 * time.
 */
#include "ui/telegrams/txViewJrn.h"

#include "support/OemText.h"
#include "tests/ui/QtPrinters.h"
#include "ui/mainwindow/StatusPanels.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Each test gets its own temporary directory, removed with the fixture, so journals never carry
// over from one test to the next.
class JournalViewTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    // Writes a line as the journal's writer does, creating the file if needed; an ASSERT failure
    // here returns only from this helper, not from the test.
    void Append(const QString& path, const QString& line)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The CRLF ends the line in the file but is not part of the line the view shows.
        f.write(AnsiToOem(line) + "\r\n");
    }

    QTemporaryDir dir;
};

TEST_F(JournalViewTest, MissingJournalOpensEmptyAndShowsItsFirstLineOnTheNotice)
{
    const QString path = Path("TRANSM.JRN");
    TViewJrnForm view;
    view.SetChannel(2);
    view.ShowTransmitJournal(path);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Журнал передачи, 2 канал"));
    // A journal that does not exist yet gives an empty view rather than an error, yet the view
    // still keeps its path and kind for later notices.
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QString());
    EXPECT_EQ(view.JournalPath(), path);
    EXPECT_EQ(view.Kind(), TViewJrnForm::TransmitKind);

    Append(path, QStringLiteral("10.12.26 12:00  12345  Абонент занят"));
    // The view does not watch the file: a write without a RefreshJournal notice leaves the shown
    // text as it was.
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QString()); // only the notice reloads
    view.RefreshJournal(2, TViewJrnForm::TransmitKind);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("10.12.26 12:00  12345  Абонент занят"));
    EXPECT_EQ(view.StatusBar1()->PanelText(0), path);
    // The line is 36 single-byte OEM characters plus CRLF, 38 bytes in all, so 38/1024 = 0.0371
    // prints as "0.037 K" followed by the Cyrillic б.
    EXPECT_EQ(view.StatusBar1()->PanelText(1), QString::asprintf("%3.3f K", 38 / 1024.0) + QStringLiteral("б"));
    EXPECT_FALSE(view.StatusBar1()->PanelText(2).isEmpty());
}

TEST_F(JournalViewTest, NoticesForAnotherJournalLeaveTheViewAlone)
{
    const QString path = Path("RECEIVE.JRN");
    Append(path, QStringLiteral("первая"));
    TViewJrnForm view;
    view.SetChannel(4);
    view.ShowReceiveJournal(path);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Журнал приема, 4 канал"));
    EXPECT_EQ(view.Kind(), TViewJrnForm::ReceiveKind);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("первая"));

    Append(path, QStringLiteral("вторая"));
    // Only the channel differs in one notice and only the kind in the other, so each check alone
    // must be enough to ignore a notice.
    view.RefreshJournal(4, TViewJrnForm::TransmitKind);
    view.RefreshJournal(3, TViewJrnForm::ReceiveKind);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("первая"));
    view.RefreshJournal(4, TViewJrnForm::ReceiveKind);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("первая\nвторая"));
}

TEST_F(JournalViewTest, AJournalThatGoesAwayLeavesTheTextShown)
{
    const QString path = Path("T.JRN");
    Append(path, QStringLiteral("строка"));
    TViewJrnForm view;
    view.SetChannel(1);
    view.ShowTransmitJournal(path);
    // Refreshing after the file is gone must neither clear the text nor fail.
    ASSERT_TRUE(QFile::remove(path));
    view.RefreshJournal(1, TViewJrnForm::TransmitKind);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("строка"));
}

// A journal view follows a journal of many thousand lines: a notice reads
// what was appended, not the whole file again.
TEST_F(JournalViewTest, ANoticeAddsOnlyTheAppendedLines)
{
    const QString path = Path("TRANSM.JRN");
    for (int i = 1; i <= 20; ++i)
        Append(path, QStringLiteral("строка %1 журнала передачи").arg(i, 2));
    TViewJrnForm view;
    view.SetChannel(1);
    view.ShowTransmitJournal(path);
    // Twenty CRLF-ended lines give exactly twenty blocks, so the last CRLF adds no empty trailing
    // block.
    ASSERT_EQ(view.RichEdit1()->document()->blockCount(), 20);

    // A mark on the first line shown: a view that adds what is new keeps
    // it, one that reads and shows the whole file again loses it.
    view.RichEdit1()->document()->firstBlock().setUserState(7);
    Append(path, QStringLiteral("новая строка"));
    view.RefreshJournal(1, TViewJrnForm::TransmitKind);
    const QStringList shown = view.RichEdit1()->toPlainText().split(u'\n');
    ASSERT_EQ(shown.size(), 21);
    EXPECT_EQ(shown.first(), QStringLiteral("строка  1 журнала передачи"));
    EXPECT_EQ(shown.last(), QStringLiteral("новая строка"));
    EXPECT_EQ(view.RichEdit1()->document()->firstBlock().userState(), 7);
    // The view keeps undo off, so appended text is not collected in an undo history that grows
    // with the journal.
    EXPECT_FALSE(view.RichEdit1()->isUndoRedoEnabled());
}

// A journal written over in place with other lines before its last ones:
// the view shows the file as it is now, not the lines it read before.
TEST_F(JournalViewTest, AJournalRewrittenInPlaceIsShownAsItIsNow)
{
    const QString path = Path("TRANSM.JRN");
    for (int i = 1; i <= 20; ++i)
        Append(path, QStringLiteral("строка %1 журнала передачи").arg(i, 2));
    TViewJrnForm view;
    view.SetChannel(1);
    view.ShowTransmitJournal(path);
    ASSERT_EQ(view.RichEdit1()->document()->blockCount(), 20);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(0));
        f.write(AnsiToOem(QStringLiteral("С")));
    }
    Append(path, QStringLiteral("новая строка"));
    view.RefreshJournal(1, TViewJrnForm::TransmitKind);
    const QStringList shown = view.RichEdit1()->toPlainText().split(u'\n');
    ASSERT_EQ(shown.size(), 21);
    EXPECT_EQ(shown.first(), QStringLiteral("Строка  1 журнала передачи"));
    EXPECT_EQ(shown[1], QStringLiteral("строка  2 журнала передачи"));
    EXPECT_EQ(shown.last(), QStringLiteral("новая строка"));
}

TEST_F(JournalViewTest, ALineWrittenInPiecesShowsOnceAndANewJournalReplacesTheText)
{
    const QString path = Path("RECEIVE.JRN");
    Append(path, QStringLiteral("первая"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The last line is left without its CRLF, as a writer caught between two writes would
        // leave it.
        f.write(AnsiToOem(QStringLiteral("вто")));
    }
    TViewJrnForm view;
    view.SetChannel(2);
    view.ShowReceiveJournal(path);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("первая\nвто"));
    // The rest of the line arrives; the view must join it to the partial line rather than show the
    // partial line and then the whole one.
    Append(path, QStringLiteral("рая"));
    view.RefreshJournal(2, TViewJrnForm::ReceiveKind);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("первая\nвторая"));

    // The next day's journal under the same name.
    ASSERT_TRUE(QFile::remove(path));
    // The new file, at 12 bytes, is shorter than the 26 bytes read before, so appending from the
    // old position would read nothing.
    Append(path, QStringLiteral("новая"));
    view.RefreshJournal(2, TViewJrnForm::ReceiveKind);
    EXPECT_EQ(view.RichEdit1()->toPlainText(), QStringLiteral("новая"));
}

// A path too long for its panel is cut in its middle: the status bar keeps
// the journal's own file name, and the path's beginning.
TEST_F(JournalViewTest, ALongPathKeepsTheJournalsFileNameInTheStatusBar)
{
    // Six nested folders with long Cyrillic names make the path far wider than the first panel.
    QString folder = dir.path();
    for (int i = 1; i <= 6; ++i)
        folder += QStringLiteral("/папка_журналов_канала_%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/OUT_JRN1.PTC");
    Append(path, QStringLiteral("строка"));
    TViewJrnForm view;
    view.SetChannel(1);
    view.ShowTransmitJournal(path);

    const StatusPanels* bar = view.StatusBar1();
    EXPECT_EQ(bar->PanelText(0), path);
    const QString shown = bar->ShownText(0);
    EXPECT_LT(shown.size(), path.size()) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/OUT_JRN1.PTC"))) << shown.toStdString();
    // The first four characters of the temporary path must survive the cut, so the ellipsis falls
    // inside the path and not at its start.
    EXPECT_TRUE(shown.startsWith(dir.path().left(4))) << shown.toStdString();
    // The shown text must fit the panel's room in pixels, measured with the status bar's own font.
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(shown), bar->TextRoom(0));
}

TEST_F(JournalViewTest, TheFileDateReadsAsTheJournalWritesItsDates)
{
    const QString path = Path("T.JRN");
    Append(path, QStringLiteral("строка"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The modification time is set on the open file, then the view is opened so that it reads
        // that time.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)), QFileDevice::FileModificationTime));
    }
    TViewJrnForm view;
    view.SetChannel(1);
    view.ShowTransmitJournal(path);
    // The time shows as a two-digit day, a three-letter Cyrillic month, a two-digit year and a
    // 24-hour clock.
    EXPECT_EQ(view.StatusBar1()->PanelText(2), QStringLiteral("10-дек-26 09:05:07"));
}

} // namespace
