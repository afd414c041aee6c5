/*
 * Tests for the telegram editor form. The fixture builds one TEditForm wired to a fake message
 * box, a fake beep and a save-file chooser, with its file name inside a temporary directory. Each
 * test drives the memo with QTest key events or by setting its text directly. It then checks the
 * memo text, the caret offset, the raw bytes on disk and the questions the fake box recorded.
 * Answers queued in box.answers settle those questions in the order they are asked. Printing is
 * checked by pointing the first port at a path through KORVANE_LPT1, and by reading a PDF back
 * with pdftotext.
 */
#include "ui/telegrams/TxEdit.h"

#include "engine/DiskThread.h"
#include "platform/CodePages.h"
#include "tests/fakes/FakeMessageBox.h"
#include "tests/fakes/FakeSystemBeep.h"
#include "tests/fakes/TestFiles.h"
#include "tests/ui/QtPrinters.h"
#include "ui/telegrams/EditorPrinting.h"
#include "ui/mainwindow/StatusPanels.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace korvane;
using korvane::test::FakeMessageBox;
using korvane::test::FakeSystemBeep;

namespace {

// Each test gets a fresh fixture, so the directory, the fakes and the editor never carry over from
// one test to the next.
class EditorTest : public ::testing::Test {
protected:
    // The environment is filled in before the editor is made, so the editor's message boxes and
    // beeps reach the fakes from its first action on.
    EditorTest()
    {
        EditorEnvironment env;
        env.Box = &box;
        env.Beep = &beep;
        // The chooser reads chosenFile only when it is called, so a test can set it after
        // construction. It records every preset it is offered in saveDialogPresets.
        env.ChooseSaveFile = [this](const QString& preset) {
            saveDialogPresets << preset;
            return chosenFile;
        };
        editor = std::make_unique<TEditForm>(env);
        // Number 12 gives the name TEL00012.TLG inside the temporary directory. The first test
        // checks this.
        fileName = TEditForm::TelegramFileName(dir.path(), 12);
    }

    // Reads the raw file, so expected values carry CR LF line ends and bytes of the OEM code page,
    // not the memo's text.
    QByteArray FileBytes() const
    {
        return korvane::test::ReadFileBytes(fileName);
    }
    // Marks the document modified after replacing the text, so the editor treats the text as an
    // unsaved change, as it would typed text.
    void SetText(const QString& text)
    {
        editor->Memo1()->setPlainText(text);
        editor->Memo1()->document()->setModified(true);
    }
    // The memo's text joins lines with a single LF. CaretOffset counts a line break as two
    // characters, so the two measures differ by one per line break.
    QString Text() const { return editor->Memo1()->toPlainText(); }

    QTemporaryDir dir;
    FakeMessageBox box;
    FakeSystemBeep beep;
    // One entry per call of the chooser. A test that expects no dialog expects this list to stay
    // empty.
    QStringList saveDialogPresets;
    // Left empty unless a test names the file the chooser should return.
    QString chosenFile;
    QString fileName;
    // Declared last, so it is destroyed first, while box, beep and dir still exist for anything
    // the editor does on destruction.
    std::unique_ptr<TEditForm> editor;
};

// ---- A new telegram ----

TEST_F(EditorTest, NewTelegramStartsWithAnEmptyAddressLine)
{
    EXPECT_EQ(fileName, QDir(dir.path()).filePath(QStringLiteral("TEL00012.TLG")));
    editor->StartTelegram(fileName, 2, QString());
    EXPECT_EQ(editor->windowTitle(), fileName);
    // A new telegram starts with the address line: a bar, six spaces and the '#' mark, followed by
    // an empty line for the text.
    EXPECT_EQ(Text(), QStringLiteral("|      #\n"));
    // The offset counts the break as two: eight characters of the address line plus two puts the
    // caret at 10, the start of the text line.
    EXPECT_EQ(editor->CaretOffset(), 10);
    EXPECT_EQ(editor->StatusBar1()->PanelText(0), QStringLiteral("Номер: "));
    EXPECT_EQ(editor->StatusBar1()->PanelText(1), QStringLiteral("Канал №2"));
    EXPECT_FALSE(editor->Memo1()->document()->isModified());

    // An untouched new telegram closes without a question and leaves no file behind.
    EXPECT_TRUE(editor->close());
    EXPECT_TRUE(box.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(fileName));
}

TEST_F(EditorTest, SubscribersNumberGoesIntoTheAddressLine)
{
    editor->StartTelegram(fileName, 1, QStringLiteral("12345"));
    EXPECT_EQ(Text(), QStringLiteral("|      #12345\n"));
    // The address line "|      #12345" is 13 characters long, so offset 10 falls inside it, after
    // "#12", and not on the next line.
    EXPECT_EQ(editor->CaretOffset(), 10); // inside the line: 5-digit number
    EXPECT_EQ(editor->StatusBar1()->PanelText(0), QStringLiteral("Номер: 12345"));
    EXPECT_EQ(TEditForm::TelegramFileName(QStringLiteral("/out"), 123456),
              QStringLiteral("/out/TEL123456.TLG"));
}

TEST_F(EditorTest, CtrlEnterAddsAnAddressLineAndKeepsTheCaretInItsPlace)
{
    SetText(QStringLiteral("ABC\nDEF"));
    editor->SetCaretOffset(6); // before 'E'
    // Ctrl+Enter puts a new empty address line at the very top, whatever line the caret is on.
    QTest::keyClick(editor->Memo1(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("|      #\nABC\nDEF"));
    // The caret keeps its place in the text: 6 plus the inserted "|      #" (8) and its break (2)
    // gives 16, still before 'E'.
    EXPECT_EQ(editor->CaretOffset(), 16);
    EXPECT_EQ(editor->Memo1()->textCursor().block().text(), QStringLiteral("DEF"));
    EXPECT_EQ(editor->Memo1()->textCursor().positionInBlock(), 1);
    EXPECT_FALSE(editor->SkipLineFeed());
}

TEST_F(EditorTest, AnAddressLineAddedToATelegramBeingWrittenIsAChangeToKeep)
{
    editor->StartTelegram(fileName, 1, QStringLiteral("5"));
    // 11 is the start of the second line: "|      #5" (9) plus a break of two.
    editor->SetCaretOffset(11);
    QTest::keyClicks(editor->Memo1(), QStringLiteral("text"));
    // The address line added with Ctrl+Enter must leave the document modified, so that closing
    // asks about it.
    QTest::keyClick(editor->Memo1(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(editor->Memo1()->document()->isModified());
    // Offset 8 is just after '#' on the new top line, so "7" becomes its number.
    editor->SetCaretOffset(8);
    QTest::keyClicks(editor->Memo1(), QStringLiteral("7"));
    editor->show();

    box.answers.push_back(MessageResult::Yes);
    EXPECT_TRUE(editor->close());
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Сохранить изменения в '") + fileName + QStringLiteral("'?")});
    // The saved file keeps both address lines in their order, and the text is upper-cased.
    EXPECT_EQ(FileBytes(), QByteArray("|      #7\r\n|      #5\r\nTEXT\r\n"));
}

TEST_F(EditorTest, ShiftEnterStartsAWholeNewLine)
{
    QTest::keyClicks(editor->Memo1(), QStringLiteral("AB"));
    // Shift+Enter starts a new block, not a soft break inside the line, so the count of blocks is
    // two.
    QTest::keyClick(editor->Memo1(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor->Memo1(), QStringLiteral("CD"));
    EXPECT_EQ(editor->Memo1()->blockCount(), 2);
    EXPECT_EQ(Text(), QStringLiteral("AB\nCD"));
    // "AB", a break counted as two, then "CD" gives 6.
    EXPECT_EQ(editor->CaretOffset(), 6);
}

// ---- The line width ----

TEST_F(EditorTest, TypingBeepsNearTheLineEndAndBreaksAfterThe69thCharacter)
{
    // Eighty typed characters give eight beeps and one automatic break: 69 on the first line and
    // the remaining 11 on the next.
    QTest::keyClicks(editor->Memo1(), QString(80, u'a'));
    EXPECT_EQ(beep.beeps, 8);
    EXPECT_EQ(Text(), QString(69, u'a') + u'\n' + QString(11, u'a'));
}

TEST_F(EditorTest, WidthIsCountedOnTheCaretsLine)
{
    // The first line holds 68 characters, so the 69th is typed at its end. The short line below
    // does not count.
    SetText(QString(68, u'b') + QStringLiteral("\nshort"));
    editor->SetCaretOffset(68);
    QTest::keyClick(editor->Memo1(), Qt::Key_C);
    // The break comes after the 69th character, and the old line break stays, so an empty line
    // appears before "short".
    EXPECT_EQ(Text(), QString(68, u'b') + QStringLiteral("c\n\nshort"));
    // A single beep, because only the caret's line is measured.
    EXPECT_EQ(beep.beeps, 1);
}

TEST_F(EditorTest, TypingPastTheLineEndNeverBreaksAnAddressLine)
{
    const QString address = QStringLiteral("|      #1111111/#2222222/#3333333/#4444444/#5555555/#6666666/#7");
    SetText(address + QStringLiteral("\nTEXT"));
    editor->SetCaretOffset(static_cast<int>(address.size()));
    const QString more = QStringLiteral("777777/#8888888");
    // Typing goes past column 69 on the address line and adds no break, since a break would split
    // a number.
    QTest::keyClicks(editor->Memo1(), more);
    EXPECT_EQ(Text(), address + more + QStringLiteral("\nTEXT"));
    // The text under the address lines still breaks.
    editor->Memo1()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->Memo1(), QString(70, u'z'));
    // "TEXT" takes 4 columns, so 65 'z' fill the line to 69, and the other 5 go onto a new line.
    EXPECT_EQ(Text().section(u'\n', 1), QStringLiteral("TEXT") + QString(65, u'z') + u'\n' + QString(5, u'z'));
}

TEST_F(EditorTest, SendSplitsLongLinesAfterConfirmationButNeverAnAddressLine)
{
    const QString address = QStringLiteral("|      #1111111/#2222222/#3333333/#4444444/#5555555/#6666666/#7777777/#88");
    // Guards the case: the address line has to be longer than the width for its "never split" rule
    // to be tested.
    ASSERT_GT(address.size(), 69);
    SetText(address + u'\n' + QString(150, u'x'));
    editor->SetFileName(fileName);
    // No answer is queued for the length question. The file below shows that the send went on and
    // wrote the split text.
    editor->SendTelegram();

    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].text, QStringLiteral("В тексте телеграммы были произведены изменения.\r"
                                                 "Коррекция длины строк. Продолжить отправку телеграммы?"));
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNo);
    // The address line is written whole. The 150 'x' go out as 69 + 69 + 12, upper-cased, each
    // line ending in CR LF.
    const QByteArray expected = address.toLatin1() + "\r\n" + QByteArray(69, 'X') + "\r\n"
                                + QByteArray(69, 'X') + "\r\n" + QByteArray(12, 'X') + "\r\n";
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(EditorTest, SendAnsweredNoKeepsTheSplitLinesAndWritesNothing)
{
    SetText(QStringLiteral("|      #1\n") + QString(70, u'y'));
    editor->SetFileName(fileName);
    // "Нет" to the length question stops the send.
    box.answers.push_back(MessageResult::No);
    editor->SendTelegram();
    // The split stays in the memo even though nothing is written: 70 'y' become 69 and 1.
    EXPECT_EQ(Text(), QStringLiteral("|      #1\n") + QString(69, u'y') + QStringLiteral("\ny"));
    EXPECT_FALSE(QFile::exists(fileName));
}

// ---- Writing ----

TEST_F(EditorTest, SavedFileHoldsTheUpperCasedTextInTheOemCodePage)
{
    editor->StartTelegram(fileName, 1, QString());
    // Offset 10 is the empty text line under "|      #".
    EXPECT_EQ(editor->CaretOffset(), 10); // the text's line, below the address
    editor->Memo1()->insertPlainText(QStringLiteral("телекс"));
    // Offset 8 is right after the '#' mark, where the subscriber's number goes.
    editor->SetCaretOffset(8); // the number after the mark
    QTest::keyClicks(editor->Memo1(), QStringLiteral("123"));
    EXPECT_EQ(Text(), QStringLiteral("|      #123\nтелекс"));
    ASSERT_TRUE(editor->SaveTelegram());

    // The file holds the upper-cased text in the OEM page with CR LF ends. The Cyrillic bytes are
    // compared as they are.
    EXPECT_EQ(FileBytes(), QByteArray("|      #123\r\n\x92\x85\x8B\x85\x8A\x91\r\n"));
    // After a successful save the document is clean, and the memo itself shows the upper-cased
    // text.
    EXPECT_FALSE(editor->Memo1()->document()->isModified());
    EXPECT_EQ(Text(), QStringLiteral("|      #123\nТЕЛЕКС"));
}

TEST_F(EditorTest, UpperCaseTurnsTheUkrainianIIntoTheLatinOne)
{
    SetText(QStringLiteral("|      #5\nabc іІ ёж"));
    editor->SetFileName(fileName);
    ASSERT_TRUE(editor->SaveTelegram());
    // The Cyrillic 'і' and 'І' are both written as Latin 'I', while 'ё' upper-cases to 'Ё'. The
    // file is decoded from CP866 for the comparison.
    EXPECT_EQ(codepage::fromCp866(FileBytes()), QStringLiteral("|      #5\r\nABC II ЁЖ\r\n"));
}

TEST_F(EditorTest, BlockedNumbersAreActivatedAgainOnSave)
{
    // '~' marks a blocked number and '*' a done one. The save turns the '~' back into '#' in both
    // the memo and the file, and leaves the '*'.
    SetText(QStringLiteral("|      ~123/*456\nTEXT"));
    editor->SetFileName(fileName);
    ASSERT_TRUE(editor->SaveTelegram());
    EXPECT_EQ(Text(), QStringLiteral("|      #123/*456\nTEXT"));
    EXPECT_EQ(FileBytes(), QByteArray("|      #123/*456\r\nTEXT\r\n"));
}

TEST_F(EditorTest, AddressErrorsShowTheirMessageAndTheFaultPositionAndWriteNothing)
{
    struct Case {
        QString text;
        QString message;
        int caret;
    };
    ASSERT_LT(fileName.size(), 79);
    // Caret positions count a break as two. 0 is the start of a text with no address line first.
    // 20 is the end of "|     #12" (11 + 9), the line with one space too few. 11 is the end of "|
    // #12a".
    const Case cases[] = {
        {QStringLiteral("TEXT\n|      #1"), QStringLiteral(" неверный или отсутствующий заголовок"), 0},
        {QStringLiteral("|      #1\n|     #12\nX"), QStringLiteral(" недостаточно пробелов перед номером абонента"), 20},
        {QStringLiteral("|      #12a\nX"), QStringLiteral(" неверное значение номера абонента"), 11},
    };
    for (const Case& c : cases) {
        // The same fixture box serves every case, so its record is cleared before each one.
        box.shown.clear();
        SetText(c.text);
        editor->SetFileName(fileName);
        EXPECT_FALSE(editor->SaveTelegram());
        ASSERT_EQ(box.shown.size(), 1) << c.text.toStdString();
        // The message is the file's full path, then the text for that fault, and it carries an
        // error icon.
        EXPECT_EQ(box.shown[0].text, QStringLiteral("В файле ") + fileName + c.message);
        EXPECT_EQ(box.shown[0].icon, MessageIcon::Error);
        EXPECT_EQ(editor->CaretOffset(), c.caret) << c.text.toStdString();
        EXPECT_FALSE(QFile::exists(fileName));
    }
    // Sending such a text shows the same and keeps the editor.
    box.shown.clear();
    SetText(QStringLiteral("TEXT"));
    editor->show();
    // Sending checks the address the same way: the same box appears and the editor stays open.
    editor->SendTelegram();
    EXPECT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(QFile::exists(fileName));
}

TEST_F(EditorTest, CtrlF3ChecksAndRebuildsTheAddressLinesWithoutWriting)
{
    // The '~' on the first line is rebuilt as '#', while the unclosed '(' on the second line is
    // reported.
    SetText(QStringLiteral("|      ~77\n|      #1(ABC\nX"));
    editor->SetFileName(fileName);
    QTest::keyClick(editor->Memo1(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("|      #77\n|      #1(ABC\nX"));
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("В файле ") + fileName
                                       + QStringLiteral(" после '(' отсутствует ')' в заголовке")});
    // 25 is the end of the second line: "|      #77" (10) plus a break of 2, plus "|      #1(ABC"
    // (13).
    EXPECT_EQ(editor->CaretOffset(), 25);
    // Ctrl+F3 only checks and rebuilds. It never writes the file.
    EXPECT_FALSE(QFile::exists(fileName));

    box.shown.clear();
    SetText(QStringLiteral("|      #77\nX"));
    // A valid address shows no box.
    QTest::keyClick(editor->Memo1(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_TRUE(box.shown.isEmpty());
}

// ---- Code pages ----

TEST_F(EditorTest, RecodingGoesOnceEachWayAndUpperCases)
{
    // Upper case is a matter of the Cyrillic page: text shown as DOS bytes is
    // upper-cased once converted, text going to DOS before it is converted,
    // so no byte of the DOS page is taken for a letter it is not.
    // "ПРИВЕТ" in CP866 bytes, shown as CP1251 characters.
    const QString oemShown = codepage::fromCp1251(codepage::toCp866(QStringLiteral("ПРИВЕТ")));
    SetText(oemShown);
    // The flag is cleared so the check below shows that recoding itself marks the text modified.
    editor->Memo1()->document()->setModified(false);
    // DOS->WIN turns the memo's bytes back into Cyrillic. TranslState becomes 1, and only the
    // opposite action stays enabled.
    editor->TranslDOS_WINClick();
    EXPECT_EQ(Text(), QStringLiteral("ПРИВЕТ"));
    EXPECT_EQ(editor->TranslState(), 1);
    EXPECT_TRUE(editor->Memo1()->document()->isModified());
    EXPECT_FALSE(editor->TranslDosWinAction()->isEnabled());
    EXPECT_TRUE(editor->TranslWinDosAction()->isEnabled());
    // A second DOS->WIN leaves the text as it is.
    editor->TranslDOS_WINClick();
    EXPECT_EQ(Text(), QStringLiteral("ПРИВЕТ"));

    editor->Memo1()->setPlainText(QStringLiteral("привет"));
    // WIN->DOS upper-cases the lower-case text before converting, so the result equals the shown
    // bytes of "ПРИВЕТ", and TranslState becomes -1.
    editor->TranslWIN_DOSClick();
    EXPECT_EQ(Text(), oemShown);
    EXPECT_EQ(editor->TranslState(), -1);
    EXPECT_TRUE(editor->TranslDosWinAction()->isEnabled());
    EXPECT_FALSE(editor->TranslWinDosAction()->isEnabled());
}

// ---- Saving under a name, closing ----

TEST_F(EditorTest, ReadOnlyFileIsNamedAndTheSaveDialogOffered)
{
    {
        // Creates the file empty so that it exists before it is made read-only.
        QFile f(fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Only the owner's read bit is left, so the editor cannot write to the file.
    ASSERT_TRUE(QFile::setPermissions(fileName, QFile::ReadOwner));
    SetText(QStringLiteral("|      #1\nX"));
    editor->SetFileName(fileName);
    chosenFile = QDir(dir.path()).filePath(QStringLiteral("copy.txt"));
    editor->Save1Click();
    // The box names the file without its directory. The chooser is offered the full path as its
    // preset.
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("TEL00012.TLG только для чтения")});
    EXPECT_EQ(saveDialogPresets, QStringList{fileName});
    // After the dialog, the editor works on the chosen file, and its title shows that file's name
    // without the directory.
    EXPECT_EQ(editor->FileName(), chosenFile);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("copy.txt"));
    EXPECT_TRUE(QFile::exists(chosenFile));
}

// A telegram file that this editor did not write is another telegram under
// the same name: each way of writing asks before it replaces it, "Нет"
// keeps that file and the editor with its text; the editor's own file is
// written again without a question.
TEST_F(EditorTest, AFileTheEditorDidNotWriteIsReplacedOnlyOnYes)
{
    struct Case {
        const char* way;
        std::function<void(TEditForm&)> write;
        // Closing asks first whether to keep the changes, so that case gets an extra "Да" in front
        // of the replace question.
        bool closing; // asks first whether to keep the changes: Yes
    };
    const Case cases[] = {
        {"Отправить", [](TEditForm& e) { e.SendTelegram(); }, false},
        {"Сохранить", [](TEditForm& e) { e.Save1Click(); }, false},
        {"closing", [](TEditForm& e) { e.close(); }, true},
    };
    const QByteArray other("|      #777\r\nANOTHER TELEGRAM\r\n");
    const QString question = QStringLiteral("Файл %1 уже существует. Заменить его?").arg(fileName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        EditorEnvironment env;
        env.Box = &box;
        // Each case builds its own editor with only the box set, apart from the fixture's editor.
        TEditForm e(env);
        e.StartTelegram(fileName, 1, QStringLiteral("5"));
        e.SetCaretOffset(11);
        QTest::keyClicks(e.Memo1(), QStringLiteral("text"));
        e.show();
        // Written after the editor has started its telegram but before it has written anything, so
        // the file on disk is not the editor's.
        ASSERT_TRUE(korvane::test::WriteFileBytes(fileName, other));

        box.shown.clear();
        box.answers = {MessageResult::No};
        if (c.closing)
            box.answers.push_front(MessageResult::Yes);
        QStringList asked = {question};
        if (c.closing)
            asked.prepend(QStringLiteral("Сохранить изменения в '%1'?").arg(fileName));
        c.write(e);
        ASSERT_EQ(box.texts(), asked);
        EXPECT_EQ(box.shown.back().buttons, MessageButtons::YesNo);
        EXPECT_EQ(box.shown.back().icon, MessageIcon::Question);
        // "Нет" leaves the other telegram's bytes and the editor's unsaved text as they were.
        EXPECT_EQ(FileBytes(), other);
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(e.Memo1()->toPlainText(), QStringLiteral("|      #5\ntext"));
        EXPECT_TRUE(e.Memo1()->document()->isModified());

        box.shown.clear();
        // Two answers are queued because closing asks two questions. The other ways ask only the
        // replace question.
        box.answers = {MessageResult::Yes, MessageResult::Yes};
        c.write(e);
        EXPECT_EQ(box.texts(), asked);
        EXPECT_EQ(FileBytes(), QByteArray("|      #5\r\nTEXT\r\n"));

        // Its own file now: written again without a word.
        box.shown.clear();
        // Once the editor has written the file, it may overwrite it again with no question.
        e.Memo1()->appendPlainText(QStringLiteral("more"));
        ASSERT_TRUE(e.SaveTelegram());
        EXPECT_TRUE(box.shown.isEmpty()) << box.texts().join(u'|').toStdString();
        EXPECT_EQ(FileBytes(), QByteArray("|      #5\r\nTEXT\r\nMORE\r\n"));
        // The flag is cleared and the file removed, so the next case starts from no file on disk.
        e.Memo1()->document()->setModified(false);
        QFile::remove(fileName);
    }
}

// The channel writes its marks into a telegram the editor has written (a
// done '*' after a successful call, a blocked '~'): the editor's next save
// keeps them beside the operator's edits, so that a number called is not
// called again. Any other change on disk since the editor's last write asks
// before it is replaced: "Нет" keeps the file and the editor's text.
TEST_F(EditorTest, ChangesOnDiskSinceTheLastWriteAreNeverUndoneSilently)
{
    struct Case {
        const char* what;
        QString written;                   // the editor's text at its first save
        std::optional<QByteArray> onDisk;  // the file then; nullopt: removed
        QString edited;                    // the operator's text at the next save
        QByteArray saved;                  // the file after it (after "Да" when asked)
        bool asked;
    };
    const QString one = QStringLiteral("|      #5001\ntext");
    const QString two = QStringLiteral("|      #5001/#5002\ntext");
    // Changes that are only '*' or '~' marks on numbers the editor still holds are merged in per
    // number without a question, even when the number has moved to another line. A number the
    // operator removed loses its mark. Anything else asks: changed text, an added number, a '*'
    // taken back where the editor wrote one, or a removed file.
    const Case cases[] = {
        {"unchanged", one, QByteArray("|      #5001\r\nTEXT\r\n"), QStringLiteral("|      #5001\nTEXT\nmore"),
         "|      #5001\r\nTEXT\r\nMORE\r\n", false},
        {"done mark, text edited", one, QByteArray("|      *5001\r\nTEXT\r\n"),
         QStringLiteral("|      #5001\nTEXT\nmore"), "|      *5001\r\nTEXT\r\nMORE\r\n", false},
        {"done mark, nothing edited", one, QByteArray("|      *5001\r\nTEXT\r\n"), QStringLiteral("|      #5001\nTEXT"),
         "|      *5001\r\nTEXT\r\n", false},
        {"blocked mark, text edited", one, QByteArray("|      ~5001\r\nTEXT\r\n"),
         QStringLiteral("|      #5001\nTEXT\nmore"), "|      ~5001\r\nTEXT\r\nMORE\r\n", false},
        {"done marks of a line the operator extended", two, QByteArray("|      *5001/*5002\r\nTEXT\r\n"),
         QStringLiteral("|      #5001/#5002/#5003\nTEXT"), "|      *5001/*5002/#5003\r\nTEXT\r\n", false},
        {"blocked mark of a number the operator moved", two, QByteArray("|      #5001/~5002\r\nTEXT\r\n"),
         QStringLiteral("|      #5003\n|      #5002/#5001\nTEXT"), "|      #5003\r\n|      ~5002/#5001\r\nTEXT\r\n",
         false},
        {"done mark of a number the operator took out", one, QByteArray("|      *5001\r\nTEXT\r\n"),
         QStringLiteral("|      #5003\nTEXT"), "|      #5003\r\nTEXT\r\n", false},
        {"text changed", one, QByteArray("|      #5001\r\nOTHER\r\n"), QStringLiteral("|      #5001\nTEXT\nmore"),
         "|      #5001\r\nTEXT\r\nMORE\r\n", true},
        {"number added", one, QByteArray("|      #5001/#7\r\nTEXT\r\n"), QStringLiteral("|      #5001\nTEXT"),
         "|      #5001\r\nTEXT\r\n", true},
        {"done mark and text changed", one, QByteArray("|      *5001\r\nOTHER\r\n"),
         QStringLiteral("|      #5001\nTEXT"), "|      #5001\r\nTEXT\r\n", true},
        {"done mark taken back", QStringLiteral("|      *5001/#5002\ntext"),
         QByteArray("|      #5001/#5002\r\nTEXT\r\n"), QStringLiteral("|      *5001/#5002\nTEXT"),
         "|      *5001/#5002\r\nTEXT\r\n", true},
        {"removed", one, std::nullopt, QStringLiteral("|      #5001\nTEXT"), "|      #5001\r\nTEXT\r\n", true},
    };
    const QString question = QStringLiteral("Файл %1 изменен после открытия в редакторе. Заменить его?").arg(fileName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorEnvironment env;
        env.Box = &box;
        TEditForm e(env);
        e.SetFileName(fileName);
        e.Memo1()->setPlainText(c.written);
        // This first save makes the file the editor's own. The following lines then stand in for
        // the channel's writing by replacing or removing it.
        ASSERT_TRUE(e.SaveTelegram());
        if (c.onDisk) {
            ASSERT_TRUE(korvane::test::WriteFileBytes(fileName, *c.onDisk));
        } else {
            ASSERT_TRUE(QFile::remove(fileName));
        }
        // The file as the question finds it. "Нет" must leave exactly these bytes, or no file at
        // all.
        const QByteArray before = FileBytes();
        e.Memo1()->setPlainText(c.edited);
        e.Memo1()->document()->setModified(true);
        const QString editorText = e.Memo1()->toPlainText();

        box.shown.clear();
        box.answers = {MessageResult::No};
        if (c.asked) {
            // "Нет" fails the save and keeps both the file and the modified memo.
            EXPECT_FALSE(e.SaveTelegram());
            ASSERT_EQ(box.texts(), QStringList{question});
            EXPECT_EQ(box.shown.back().buttons, MessageButtons::YesNo);
            EXPECT_EQ(box.shown.back().icon, MessageIcon::Question);
            EXPECT_EQ(FileBytes(), before);
            EXPECT_EQ(QFile::exists(fileName), c.onDisk.has_value());
            EXPECT_EQ(e.Memo1()->toPlainText(), editorText);
            EXPECT_TRUE(e.Memo1()->document()->isModified());
            box.shown.clear();
            box.answers = {MessageResult::Yes};
            // "Да" writes the editor's text over the file. It asks the same single question again.
            EXPECT_TRUE(e.SaveTelegram());
            EXPECT_EQ(box.texts(), QStringList{question});
        } else {
            EXPECT_TRUE(e.SaveTelegram());
            EXPECT_TRUE(box.shown.isEmpty()) << box.texts().join(u'|').toStdString();
        }
        EXPECT_EQ(FileBytes(), c.saved);
        // The editor shows what it wrote, and its next save (which, as
        // every save, activates blocked numbers again) is its own.
        const auto fileText = [this] {
            return codepage::fromCp866(FileBytes()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        };
        // The memo shows what was written, marks included. The file's trailing CR LF is matched by
        // the added LF.
        EXPECT_EQ(e.Memo1()->toPlainText() + u'\n', fileText());
        box.shown.clear();
        // The next save asks nothing, since the file on disk is now what the editor last wrote.
        EXPECT_TRUE(e.SaveTelegram());
        EXPECT_TRUE(box.shown.isEmpty()) << box.texts().join(u'|').toStdString();
        EXPECT_EQ(e.Memo1()->toPlainText() + u'\n', fileText());
        QFile::remove(fileName);
    }
}

// The channel has sent the editor's telegram to every number and filed it
// under .TRS: the question says so, so that "Да" sends it again knowingly;
// "Нет" writes nothing.
TEST_F(EditorTest, ASaveAfterTheTelegramWasSentAndFiledSaysSoBeforeSendingItAgain)
{
    SetText(QStringLiteral("|      #5001/#5002\ntext"));
    editor->SetFileName(fileName);
    ASSERT_TRUE(editor->SaveTelegram());
    // The filed name is built from the .TLG file's directory, with the same number and the TRS
    // extension.
    const QString trs = QFileInfo(fileName).path() + QStringLiteral("/TEL00012.TRS");
    const QByteArray filed("|      *5001/*5002\r\nTEXT\r\n");
    // The filed telegram is appended after an earlier one. Its numbers are all marked done, and
    // its text matches the editor's.
    ASSERT_TRUE(korvane::test::WriteFileBytes(trs, QByteArray("|      *7\r\nEARLIER\r\n") + filed));
    // The channel files the telegram by taking away the .TLG, so the editor's file is gone when it
    // saves.
    ASSERT_TRUE(QFile::remove(fileName));
    SetText(QStringLiteral("|      #5001/#5002\nTEXT"));

    const QString question = QStringLiteral("Телеграмма %1 уже передана по всем адресам и перенесена в файл "
                                            "TEL00012.TRS. Записать ее снова и передать повторно?")
                                 .arg(fileName);
    box.shown.clear();
    box.answers = {MessageResult::No};
    // "Нет" writes nothing: the save fails, and the .TLG stays absent.
    EXPECT_FALSE(editor->SaveTelegram());
    EXPECT_EQ(box.texts(), QStringList{question});
    EXPECT_EQ(box.shown.back().buttons, MessageButtons::YesNo);
    EXPECT_FALSE(QFile::exists(fileName));

    box.shown.clear();
    box.answers = {MessageResult::Yes};
    // "Да" writes the telegram again with '#' marks, so every number is called again.
    EXPECT_TRUE(editor->SaveTelegram());
    EXPECT_EQ(box.texts(), QStringList{question});
    EXPECT_EQ(FileBytes(), QByteArray("|      #5001/#5002\r\nTEXT\r\n"));
}

TEST_F(EditorTest, ClosingWithChangesAsksAndFollowsTheAnswer)
{
    editor->StartTelegram(fileName, 1, QStringLiteral("5"));
    editor->SetCaretOffset(11);
    QTest::keyClicks(editor->Memo1(), QStringLiteral("text"));
    editor->show();

    // "Отмена" keeps the editor open and writes nothing. The question offers three buttons.
    box.answers.push_back(MessageResult::Cancel);
    EXPECT_FALSE(editor->close());
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Сохранить изменения в '") + fileName + QStringLiteral("'?")});
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNoCancel);

    // A second close asks again, and "Да" writes the text upper-cased.
    box.answers.push_back(MessageResult::Yes);
    EXPECT_TRUE(editor->close());
    EXPECT_EQ(FileBytes(), QByteArray("|      #5\r\nTEXT\r\n"));
}

TEST_F(EditorTest, ClosingWithChangesAnsweredNoWritesNothing)
{
    editor->StartTelegram(fileName, 1, QString());
    QTest::keyClicks(editor->Memo1(), QStringLiteral("9"));
    editor->show();
    box.answers.push_back(MessageResult::No);
    // "Нет" closes the editor without writing.
    EXPECT_TRUE(editor->close());
    EXPECT_FALSE(QFile::exists(fileName));
}

// Where the saves go to the disk thread, "Выход" answered "Да" for an
// editor with changes stops at it only until its save is on disk: the
// editor closes then, and the exit goes on.
TEST_F(EditorTest, ExitGoesOnOnceTheClosingEditorsSaveIsWritten)
{
    // A real disk thread, so the save completes only after the editor's close has already
    // returned.
    DiskThread disk;
    // The main window's "Выход", made before any editor: every editor
    // closed, else it stops.
    QAction exit;
    // QPointer becomes null once the editor, closed with WA_DeleteOnClose, is deleted.
    QPointer<TEditForm> e;
    int exits = 0;
    bool exited = false;
    // Each trigger counts one exit attempt. The exit counts as done when the editor is gone or its
    // close succeeds.
    QObject::connect(&exit, &QAction::triggered, [&] {
        ++exits;
        exited = e.isNull() || e->close();
    });
    EditorEnvironment env;
    env.Box = &box;
    env.Disk = [&disk] { return &disk; };
    env.Actions.Exit = &exit;
    // The editor calls this when its queued save is on disk, which repeats the exit.
    env.ExitGoesOn = [&exit] { exit.trigger(); };
    e = new TEditForm(env);
    e->setAttribute(Qt::WA_DeleteOnClose);
    e->StartTelegram(fileName, 1, QStringLiteral("5"));
    e->SetCaretOffset(11);
    QTest::keyClicks(e->Memo1(), QStringLiteral("text"));
    e->show();
    box.answers = {MessageResult::Yes};
    // The first attempt is answered "Да" and waits for the save. The second one, from ExitGoesOn,
    // finishes. That makes two exits.
    exit.trigger();
    // Runs the event loop in 10 ms slices until the exit is done, for at most 10000 ms from the
    // first pass.
    for (QElapsedTimer waited; !exited && (!waited.isValid() || waited.elapsed() < 10000);) {
        if (!waited.isValid())
            waited.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(exited);
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(FileBytes(), QByteArray("|      #5\r\nTEXT\r\n"));
    EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Сохранить изменения в '") + fileName + QStringLiteral("'?")});
}

// ---- Printing ----

TEST_F(EditorTest, DosPrintWritesTheLinesInTheOemCodePageToTheFirstPort)
{
    const QString device = dir.filePath(QStringLiteral("lpt1"));
    // Points the first port at a plain file in the temporary directory. It is unset right after
    // the prints.
    qputenv("KORVANE_LPT1", device.toUtf8());
    SetText(QStringLiteral("ZCZC\nтелекс"));
    editor->DOSPrint();
    // Printing twice shows that each print adds its lines to the port and does not replace what
    // came before.
    editor->DOSPrint();
    qunsetenv("KORVANE_LPT1");

    const QByteArray once("ZCZC\r\n\xE2\xA5\xAB\xA5\xAA\xE1\r\n");
    // QTRY_COMPARE polls, because the bytes may reach the port after DOSPrint has returned.
    QTRY_COMPARE(korvane::test::ReadFileBytes(device), once + once);
    EXPECT_TRUE(box.shown.isEmpty());
}

// The port's failures come back as boxes; a port that blocks (a FIFO that
// nobody reads) holds up neither the editor nor the main thread.
TEST_F(EditorTest, APortThatCannotBeOpenedIsNamedInABox)
{
    struct Case {
        const char* name;
        // Captureless lambdas, held as plain function pointers. Each one makes something at the
        // path that cannot be written like a file.
        bool (*make)(const QString& path);
    };
    const Case cases[] = {
        {"a folder where the port should be", [](const QString& p) { return QDir().mkdir(p); }},
        {"a FIFO that nobody reads",
         [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    };
    // Gives each case its own path, lpt1 and then lpt2, so the folder and the FIFO never collide.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.shown.clear();
        const QString device = dir.filePath(QStringLiteral("lpt%1").arg(++n));
        ASSERT_TRUE(c.make(device));
        qputenv("KORVANE_LPT1", device.toUtf8());
        SetText(QStringLiteral("ZCZC"));
        QElapsedTimer took;
        took.start();
        editor->DOSPrint();
        qunsetenv("KORVANE_LPT1");
        // Well inside the port's deadline, ten times what a busy machine
        // takes to return: a window that waited for the device would wait
        // for ever, or until the deadline.
        EXPECT_LT(took.elapsed(), 10000);
        // The error box comes later, from the port's own work, so the check polls until it shows.
        QTRY_COMPARE(box.texts(), QStringList{QStringLiteral("Ошибка открытия файла ") + device});
        EXPECT_EQ(box.shown.value(0).icon, MessageIcon::Error);
    }
}

// A plain test without the fixture, because it prints straight through PrintLines.
TEST(EditorPrinting, EveryLineIsPrintedPageAfterPage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("printout.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QStringList lines = {QStringLiteral("ZCZC 12"), QStringLiteral("ПЕРВАЯ СТРОКА")};
    // 2 opening lines, 120 numbered ones and "NNNN" make 123 lines, more than one page at a
    // 12-pixel font.
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("СТРОКА %1").arg(i + 3);
    lines << QStringLiteral("NNNN");
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    PrintLines(printer, lines, font);

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Needs pdftotext on the path. It waits up to 30 seconds for the text.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // Checks the first line, the second, index 60 ("СТРОКА 61") and the last, so lines from both
    // ends and the middle are printed.
    for (const QString& line : {lines.first(), lines.at(1), lines.at(60), lines.last()})
        EXPECT_TRUE(printed.contains(line)) << line.toStdString();
    // More lines than a page holds: a form feed between pages.
    EXPECT_GE(printed.count(u'\f'), 2) << printed.toStdString();
}

TEST_F(EditorTest, MenusOfTheEditor)
{
    // Separators are skipped, so only the item texts are compared, in menu order.
    QStringList file;
    for (QAction* a : editor->FileMenu()->actions())
        if (!a->isSeparator())
            file << a->text();
    EXPECT_EQ(file, (QStringList{"&Закрыть", "&Сохранить", "Сохранить &Как...", "&Установки печати..."}));
    QStringList editorItems;
    for (QAction* a : editor->EditorMenu()->actions())
        if (!a->isSeparator())
            editorItems << a->text();
    EXPECT_EQ(editorItems, (QStringList{"Вырезать", "&Скопировать", "Вклеить", "Удалить", "&Выделить Все",
                                        "Отправить", "В&лево", "В&право", "По &центру", "Перенос &слов",
                                        "&Шрифт..."}));
    QStringList popup;
    for (QAction* a : editor->MemoPopUp()->actions())
        if (!a->isSeparator())
            popup << a->text();
    EXPECT_EQ(popup, (QStringList{"Вырезать", "Скопировать", "Вклеить", "Перекодировка WIN->DOS",
                                  "Перекодировка DOS->WIN", "Отправить"}));

    SetText(QStringLiteral("abc"));
    // The enabled state is recomputed only when UpdateEditItems is called, so the test calls it
    // after each change of selection.
    editor->UpdateEditItems();
    EXPECT_FALSE(editor->EditorMenu()->actions()[0]->isEnabled()); // nothing selected
    EXPECT_FALSE(editor->MemoPopUp()->actions()[1]->isEnabled());
    editor->Memo1()->selectAll();
    editor->UpdateEditItems();
    EXPECT_TRUE(editor->EditorMenu()->actions()[0]->isEnabled());
    EXPECT_TRUE(editor->MemoPopUp()->actions()[1]->isEnabled()); // "Скопировать"

    // Triggering the checkable action turns on wrapping at the widget's width and leaves the
    // action checked.
    editor->WordWrapAction()->trigger();
    EXPECT_EQ(editor->Memo1()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_TRUE(editor->WordWrapAction()->isChecked());
}

} // namespace
