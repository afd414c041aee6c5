// The key filters of the directory fields: the editing keys and shortcuts
// work, and text that arrives by any other way than a typed key (pasted by
// key or menu, dropped, committed by an input method) passes the same
// rule as typed text.

#include "DialogFakes.h"
#include "DirectoryFixture.h"

#include "directories/dialogs/AbonentEditForm.h"
#include "directories/dialogs/CodeEditForm.h"
#include "directories/dialogs/KeyFilter.h"
#include "directories/dialogs/TXCONTRY.h"
#include "directories/dialogs/Txabnent.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <functional>

namespace korvane::test {
namespace {

// A key as the X11 platform sends it: Delete and the Ctrl+letter
// shortcuts carry a control character as their text.
void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Press sends a press and then a release with the same text. sendEvent delivers each one at
    // once, so the field has changed by the time Press returns.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The ways text reaches a field without being typed key by key.
using Entry = std::function<void(QLineEdit*, const QString&)>;

void PasteWithCtrlV(QLineEdit* edit, const QString& text)
{
    // Each paste way first puts the text on the application clipboard, so the field reads the text
    // from there and not from the key's own text.
    QApplication::clipboard()->setText(text);
    Press(edit, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
}

void PasteWithShiftInsert(QLineEdit* edit, const QString& text)
{
    QApplication::clipboard()->setText(text);
    // Shift+Insert carries no text at all, so a filter can tell it apart from typing only by its
    // key and modifier.
    Press(edit, Qt::Key_Insert, Qt::ShiftModifier, QString());
}

void PasteFromContextMenu(QLineEdit* edit, const QString& text)
{
    QApplication::clipboard()->setText(text);
    // A mouse-reason context menu event at a point inside the field opens the field's menu, which
    // the lines below look for as the active popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // An ASSERT in a void helper returns only from the helper. The calling loop records the
    // failure and goes on to its next case.
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    // The paste action is found by its caption. If more than one action has that caption, the last
    // one wins.
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Вклеить"))
            paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    // Closing the menu after the paste leaves no popup open, so the next case opens a fresh menu.
    menu->close();
}

void Drop(QLineEdit* edit, const QString& text)
{
    // The events hold only a pointer to this QMimeData. It stays valid because both events are
    // sent before the helper returns.
    QMimeData data;
    data.setText(text);
    // The point is near the right edge at mid-height. This puts the drop after the text already
    // there, where end() in the tests also put the cursor.
    const QPointF at(edit->width() - 2, edit->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drag-enter is sent before the drop, in the order a real drag delivers them.
    QApplication::sendEvent(edit, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
}

void CommitFromInputMethod(QLineEdit* edit, const QString& text)
{
    QInputMethodEvent event;
    // A commit string with no preedit inserts the text at the cursor in one event, without any key
    // events.
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

class KeyFilterTest : public DirectoryFixture {
protected:
    void SetUp() override
    {
        DirectoryFixture::SetUp();
        Start();
        DirectoryDialogEnvironment env;
        env.Box = &box;
        abonents = std::make_unique<TAbonentAddressDlg>(*module, env);
        countries = std::make_unique<TCountryDBListDlg>(*module, env);
        for (QLineEdit* edit : Fields())
            edit->setFocus();
    }
    QList<QLineEdit*> Fields()
    {
        // Seven fields come back. The answerback field is not among them; the control-character
        // test adds it separately.
        return {abonentForm.AbNoEdit(), abonentForm.AbNameEdit(), countryForm.CodeEdit(), countryForm.NameEdit(),
                countryForm.LettEdit(), abonents->EntryEdit(), countries->EntryEdit()};
    }

    TAbonentEditForm abonentForm;
    TCodeEditForm countryForm{box};
    std::unique_ptr<TAbonentAddressDlg> abonents;
    std::unique_ptr<TCountryDBListDlg> countries;
};

TEST_F(KeyFilterTest, EditingKeysAndShortcutsWorkInEveryFilteredField)
{
    for (QLineEdit* edit : Fields()) {
        // The trace names the class of the field's parent, so a failure shows which form or dialog
        // held the field.
        SCOPED_TRACE(edit->parentWidget()->metaObject()->className());
        Retype(edit, QStringLiteral("123"));
        ASSERT_EQ(edit->text(), "123");
        edit->setCursorPosition(0);
        // Delete with the cursor at 0 removes the first character, so "123" becomes "23".
        Press(edit, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        EXPECT_EQ(edit->text(), "23");
        // Ctrl+A carries the control text 0x01. It must select all, not be refused or inserted.
        Press(edit, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        EXPECT_EQ(edit->selectedText(), "23");
        // Clearing the clipboard first proves that the "23" checked below came from Ctrl+C and not
        // from an earlier field's turn.
        QApplication::clipboard()->clear();
        Press(edit, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        EXPECT_EQ(QApplication::clipboard()->text(), "23");
        // Ctrl+X cuts the whole selection, which leaves the field empty and "23" on the clipboard
        // for Ctrl+V to put back.
        Press(edit, Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
        EXPECT_EQ(edit->text(), "");
        Press(edit, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        EXPECT_EQ(edit->text(), "23");
    }
}

TEST_F(KeyFilterTest, TextThatIsNotTypedPassesTheRuleOfTheField)
{
    // The port text mixes digits with Cyrillic letters and a space. The number fields keep only
    // "4567" from it.
    const QString port = QStringLiteral("4567ПОРТ НОВОРОССИЙС");
    struct Case {
        const char* field;
        std::function<QLineEdit*()> edit;
        QString before;
        QString pasted;
        QString after;
    };
    // Worked cases: eighteen 1s plus "+7-495" stop at 20 characters, giving eighteen 1s and "+7".
    // For the name, CR and LF are dropped and the letters are raised, giving "OOOROGA". The letter
    // code drops '!' and '-'. The country name keeps its hyphen but drops the apostrophe.
    const Case cases[] = {
        {"subscriber number", [&] { return abonentForm.AbNoEdit(); }, "", port, "4567"},
        {"subscriber number, up to 20", [&] { return abonentForm.AbNoEdit(); }, QString(18, u'1'), "+7-495",
         QString(18, u'1') + "+7"},
        {"subscriber name, capitals", [&] { return abonentForm.AbNameEdit(); }, "", "ooo\r\nroga", "OOOROGA"},
        {"dial code", [&] { return countryForm.CodeEdit(); }, "", port, "4567"},
        {"letter code", [&] { return countryForm.LettEdit(); }, "", "r!u-s", "RUS"},
        {"country name", [&] { return countryForm.NameEdit(); }, "", "Кот-д'Ивуар", "Кот-дИвуар"},
        {"quick search by number", [&] { return abonents->EntryEdit(); }, "", port, "4567"},
    };
    const struct {
        const char* way;
        Entry enter;
    } ways[] = {{"Ctrl+V", PasteWithCtrlV},
                {"Shift+Insert", PasteWithShiftInsert},
                {"context menu", PasteFromContextMenu},
                {"drop", Drop},
                {"input method", CommitFromInputMethod}};
    for (const auto& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.way) + ", " + c.field);
            QLineEdit* edit = c.edit();
            // setText and end(false) reset the field and place the cursor after the old text with
            // no selection, so the entered text is appended to "before".
            edit->setText(c.before);
            edit->end(false);
            way.enter(edit, c.pasted);
            EXPECT_EQ(edit->text(), c.after);
        }
    }
}

// Typed key by key: a character beyond the BMP comes as one key whose text
// is its two UTF-16 units.
void TypeKeys(QLineEdit* edit, const QString& text)
{
    // toUcs4 splits by code point, so a surrogate pair goes out as one key holding both units,
    // never as two half keys.
    for (const char32_t c : text.toUcs4())
        Press(edit, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
}

// everyWay is the five non-typed ways plus typing, for the tests that hold typed and pasted text
// to one rule.
const struct {
    const char* way;
    Entry enter;
} everyWay[] = {{"typed", TypeKeys},
                {"Ctrl+V", PasteWithCtrlV},
                {"Shift+Insert", PasteWithShiftInsert},
                {"context menu", PasteFromContextMenu},
                {"drop", Drop},
                {"input method", CommitFromInputMethod}};

// Invisible controls and format characters never reach a field, typed or
// pasted: an answerback holding one would fail every call to its
// subscriber, and nobody would see why.
TEST_F(KeyFilterTest, InvisibleControlsAreDroppedTypedOrPasted)
{
    const struct {
        const char* name;
        char32_t code;
    } controls[] = {
        {"NEL", 0x0085},
        {"the first C1 code", 0x0080},
        {"the last C1 code", 0x009F},
        {"the line separator", 0x2028},
        {"the paragraph separator", 0x2029},
        {"a C0 code", 0x001F},
        {"the zero-width space", 0x200B},
        {"the byte order mark", 0xFEFF},
        {"the soft hyphen", 0x00AD},
        {"the word joiner", 0x2060},
        {"the left-to-right mark", 0x200E},
        {"the right-to-left mark", 0x200F},
        {"the right-to-left override", 0x202E},
        {"the first-strong isolate", 0x2068},
        {"the Arabic letter mark", 0x061C},
        {"the zero-width joiner", 0x200D},
        {"a language tag, beyond the BMP", 0xE0001},
    };
    QList<QLineEdit*> fields = Fields();
    // The answerback field joins the seven here, so it gets the same check of every control in
    // every way.
    fields << abonentForm.AbAnsBkEdit();
    for (const auto& control : controls) {
        // Digits every field takes, within the shortest field's three.
        const QString pasted = QStringLiteral("12") + QString::fromUcs4(&control.code, 1) + QStringLiteral("3");
        for (const auto& way : everyWay) {
            for (QLineEdit* edit : fields) {
                SCOPED_TRACE(std::string(control.name) + ", " + way.way + ", "
                             + edit->parentWidget()->metaObject()->className());
                // Clearing the field before each entry means it starts empty, and the result must
                // be exactly "123".
                edit->clear();
                way.enter(edit, pasted);
                EXPECT_EQ(edit->text(), QStringLiteral("123"));
            }
        }
    }
}

// A character beyond the BMP is two UTF-16 units in the field: it is taken
// whole when both fit within the field's limit, and not at all otherwise,
// never as half of its pair; a field of number characters refuses it.
TEST_F(KeyFilterTest, ACharacterBeyondTheBmpIsTakenWholeOrNotAtAll)
{
    // Code point 0x10400 lies beyond the BMP, so in the field it is two UTF-16 units, a high
    // surrogate and a low one.
    const char32_t deseret = 0x10400;
    const QString wide = QString::fromUcs4(&deseret, 1);
    struct Case {
        const char* field;
        std::function<QLineEdit*()> edit;
        QString before;
        QString after;
    };
    // room(limit, free) fills the field with 'A' up to limit minus free units. For example,
    // room(20, 2) is eighteen A's. With one unit free the pair does not fit and nothing enters;
    // with two free it enters whole.
    const auto room = [](int limit, int free) { return QString(limit - free, u'A'); };
    const int answerBack = TAbonentEditForm::AnswerBackLength;
    const int name = TAbonentEditForm::NameLength;
    const Case cases[] = {
        {"answerback, one short", [&] { return abonentForm.AbAnsBkEdit(); }, room(answerBack, 1),
         room(answerBack, 1)},
        {"answerback, two short", [&] { return abonentForm.AbAnsBkEdit(); }, room(answerBack, 2),
         room(answerBack, 2) + wide},
        {"subscriber name, one short", [&] { return abonentForm.AbNameEdit(); }, room(name, 1), room(name, 1)},
        {"subscriber name, two short", [&] { return abonentForm.AbNameEdit(); }, room(name, 2),
         room(name, 2) + wide},
        {"subscriber number, empty", [&] { return abonentForm.AbNoEdit(); }, QString(), QString()},
    };
    for (const auto& way : everyWay) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.way) + ", " + c.field);
            QLineEdit* edit = c.edit();
            edit->setText(c.before);
            edit->end(false);
            way.enter(edit, wide);
            // Comparing as std::u16string checks the text unit by unit, so a lone surrogate left
            // behind fails the expectation.
            EXPECT_EQ(edit->text().toStdU16String(), c.after.toStdU16String());
        }
    }
}

} // namespace
} // namespace korvane::test
