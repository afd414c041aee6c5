// The key filters of the settings' fields hold for every way text comes
// in: typed keys, an input method's commit, the paste keys, and the X11
// selection's middle-button paste.
#include "ui/settings/ProtocolEditorPage.h"
#include "ui/settings/TxABForm.h"
#include "ui/settings/TxModeDr.h"

#include "tests/fakes/FakeMessageBox.h"
#include "tests/ui/ProtocolSetFixture.h"
#include "tests/ui/QtPrinters.h"
#include "tests/ui/TypeKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvane;

namespace {

// The four routes by which text can reach a field; every field is tried with each route.
enum class Way { Typed, InputMethod, PasteKey, SelectionPaste };

// Gives the names used in generated test names and printed parameters. The last return is reached
// only for a value outside the enum.
const char* WayName(Way way)
{
    switch (way) {
    case Way::Typed: return "Typed";
    case Way::InputMethod: return "InputMethod";
    case Way::PasteKey: return "PasteKey";
    case Way::SelectionPaste: return "SelectionPaste";
    }
    return "";
}

// A field of a settings dialog, opened and emptied: the edit that holds the
// text, and the widget the keyboard and the input method talk to.
struct OpenField {
    QLineEdit* edit = nullptr;
    // This may differ from edit: for the protocol value it is the combo box, while edit is the
    // combo's line edit.
    QWidget* keysTo = nullptr;
    // The type-erased owner keeps whatever struct built the field alive, so dialogs and pages fit
    // the same field type.
    std::shared_ptr<void> keep; // the dialog or page, for the test's length
};

// kept is the text the field must hold after its filter; for example, "ab@ё 1!" becomes "AB 1".
struct FieldCase {
    const char* name;
    std::function<OpenField()> open;
    QString incoming;
    QString kept;
};

OpenField OwnAnswerBack()
{
    // box is declared before form, so it is constructed first and destroyed last around the form
    // built on it.
    struct Form {
        test::FakeMessageBox box;
        TABForm form{box};
    };
    auto f = std::make_shared<Form>();
    auto* edit = f->form.findChild<QLineEdit*>(QStringLiteral("AnswerBack1"));
    return {edit, edit, f};
}

// The value box of the protocol editor, on Element's Param.
OpenField ProtocolValue(const QString& element, const QString& param)
{
    // The set is declared first, so it exists before the page is filled from it and outlives the
    // page.
    struct Page {
        std::unique_ptr<TProtocolSet> set = test::TestSet();
        TProtocolEditorPage page;
    };
    auto p = std::make_shared<Page>();
    p->page.Fill(&p->set->Protocols[0].front(), p->set->Registry.get(), QStringLiteral("Тест"));
    // front() needs the named element and parameter to exist in the test set.
    p->page.ElementListBox()->setCurrentItem(p->page.ElementListBox()->findItems(element, Qt::MatchExactly).front());
    p->page.ElementListBoxClick();
    p->page.ParametrListBox()->setCurrentItem(p->page.ParametrListBox()->findItems(param, Qt::MatchExactly).front());
    p->page.ParametrListBoxClick();
    QComboBox* box = p->page.ValueTblComboBox();
    // The value box is emptied, so kept is compared against the incoming text alone.
    box->setEditText(QString());
    return {box->lineEdit(), box, p};
}

OpenField BadCallsCell()
{
    struct Dialog {
        // dir is declared first, so its path exists before the dialog is built on it.
        QTemporaryDir dir;
        test::FakeMessageBox box;
        TDriverModeDlg dlg{dir.path(), box, nullptr, [] { return 0; }};
    };
    auto d = std::make_shared<Dialog>();
    // The dialog is shown and cell (2,2) is put into editing; the editor opened is then found as
    // the grid's line-edit child and cleared.
    d->dlg.show();
    QTableWidget* grid = d->dlg.BadCallsTable();
    grid->setCurrentCell(2, 2);
    grid->editItem(grid->item(2, 2));
    auto* editor = grid->findChild<QLineEdit*>();
    editor->clear();
    return {editor, editor, d};
}

// Each field keeps only what its filter allows: "1a2" becomes "12" in a numeric value, and "9x+Ц"
// becomes "9+" in a code value.
const FieldCase Fields[] = {
    {"OwnAnswerBack", OwnAnswerBack, QStringLiteral("ab@ё 1!"), QStringLiteral("AB 1")},
    {"ProtocolNumericValue", [] { return ProtocolValue(QStringLiteral("Пауза1"), QStringLiteral("Длительность")); },
     QStringLiteral("1a2"), QStringLiteral("12")},
    {"ProtocolCodeValue", [] { return ProtocolValue(QStringLiteral("Набор1"), QStringLiteral("Код выхода")); },
     QStringLiteral("9x+Ц"), QStringLiteral("9+")},
    {"BadCallsTableCell", BadCallsCell, QStringLiteral("1a -2"), QStringLiteral("12")},
};

void ComeIn(Way way, const OpenField& field, const QString& text)
{
    switch (way) {
    case Way::Typed:
        test::TypeKeys(field.keysTo, text);
        return;
    case Way::InputMethod: {
        // This commits the text at once, with no preedit string.
        QInputMethodEvent event(QString(), {});
        event.setCommitString(text);
        QApplication::sendEvent(field.keysTo, &event);
        return;
    }
    case Way::PasteKey:
        // The paste route goes through the clipboard and Ctrl+V sent to the key widget.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field.keysTo, Qt::Key_V, Qt::ControlModifier);
        return;
    case Way::SelectionPaste:
        // The middle-button paste runs only where the platform has a selection clipboard.
        if (QApplication::clipboard()->supportsSelection()) {
            QApplication::clipboard()->setText(text, QClipboard::Selection);
            QTest::mouseClick(field.edit, Qt::MiddleButton);
        } else {
            // Without a selection (the offscreen platform): what the edit
            // itself does with the selection's text on a middle click.
            field.edit->insert(text);
        }
        return;
    }
}

struct EntryCase {
    const FieldCase* field;
    Way way;
};

// Lets gtest print a case as its field name and route, not as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.field->name << ", " << WayName(c.way);
}

class TextEntryWaysTest : public ::testing::TestWithParam<EntryCase> {};

// Each case opens a fresh, empty field, so no text carries over between routes.
TEST_P(TextEntryWaysTest, TheFieldsFilterHoldsForEveryWayIn)
{
    const EntryCase& c = GetParam();
    const OpenField field = c.field->open();
    ASSERT_NE(field.edit, nullptr);
    ComeIn(c.way, field, c.field->incoming);
    EXPECT_EQ(field.edit->text(), c.field->kept);
}

// Four fields times four routes gives sixteen cases. The pointers stay valid because Fields is a
// static array.
std::vector<EntryCase> AllCases()
{
    std::vector<EntryCase> out;
    for (const FieldCase& f : Fields)
        for (Way w : {Way::Typed, Way::InputMethod, Way::PasteKey, Way::SelectionPaste})
            out.push_back({&f, w});
    return out;
}

// The generated names take the form "OwnAnswerBack_Typed".
INSTANTIATE_TEST_SUITE_P(FieldsAndWays, TextEntryWaysTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                             return std::string(info.param.field->name) + "_" + WayName(info.param.way);
                         });

} // namespace
