// The subscriber directory "Список абонентов": its texts, the quick search
// and its key filters, the sort cycle, the record commands with their
// messages, the import, "Телеграмма" and help.

#include "DialogFakes.h"
#include "DirectoryFixture.h"

#include "directories/DirectoryTables.h"
#include "directories/SqliteTableFile.h"

#include "directories/dialogs/AbonentEditForm.h"
#include "directories/dialogs/AbonentImportFile.h"
#include "directories/dialogs/DirectoryGrid.h"
#include "directories/dialogs/Txabnent.h"
#include "platform/CodePages.h"
#include "support/HelpNote.h"
#include "support/OemText.h"
#include "widgets/LayoutScale.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QStyle>
#include <QToolBar>
#include <QTimer>

#include <optional>

namespace korvane::test {
namespace {

// Fixture for the subscriber dialog. It opens the module's tables, then builds the dialog only
// when a test first asks for it. The dialog is wired to fakes: `box` records messages and hands
// back queued answers, `form` plays the operator in record forms, and `desk` stands in for the
// main window. `box`, `dir` and `module` come from DirectoryFixture.
class AbonentDirectoryTest : public DirectoryFixture {
protected:
    // `Start` opens the module's tables before any test runs. The assertion stops a test at once
    // if the subscriber query failed to open, since every later step reads that query.
    void SetUp() override
    {
        DirectoryFixture::SetUp();
        Start();
        ASSERT_TRUE(module->AbonentQuery.Active());
        // Emptying the recorded messages here lets each test count only the messages its own steps
        // raise.
        box.shown.clear(); // the missing country table's report
    }

    // Built lazily, so a test can add subscribers or reshape the table first and the dialog then
    // opens on that data. Later calls return the same dialog.
    TAbonentAddressDlg& Dialog()
    {
        if (!dlg) {
            DirectoryDialogEnvironment env;
            env.Box = &box;
            // Record forms are not run modally: they go through the FormOperator, whose `Fill` and
            // `Answer` each test sets before a command.
            env.ExecForm = form.Exec();
            env.Desk = &desk;
            // The lambda reads `importPath` when the import asks for a file, not when the dialog
            // is built. `Import` can therefore set a new path for every import on the same dialog.
            env.ChooseImportFile = [this] { return importPath; };
            dlg = std::make_unique<TAbonentAddressDlg>(*module, std::move(env));
        }
        return *dlg;
    }
    // The query the dialog browses. Tests move it directly, as the engine's look-ups would, and
    // check that the dialog follows.
    BrowseQuery& q() { return module->AbonentQuery; }
    // Reads one field down every row in the query's current order, so sort orders and appended
    // records can be compared as whole lists. An empty table gives an empty list.
    QStringList Column(QStringView field)
    {
        QStringList out;
        for (int row = 0; row < q().RecordCount(); ++row)
            out << q().CellText(row, q().FieldIndex(field));
        return out;
    }
    // The current record's field as text; the subscriber number unless another field is named.
    QString Current(QStringView field = u"ABONENT_No") { return q().FieldAsText(field); }
    // An import file in the OEM code page, lines ended CR LF.
    QString ImportFile(const QStringList& lines, const QString& name = QStringLiteral("import.txt"))
    {
        QByteArray bytes;
        for (const QString& l : lines)
            bytes += AnsiToOem(l) + "\r\n";
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros may only be used in functions
        // returning void, and this one returns the path.
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
    // Runs the toolbar's import with `path` as the chosen file. An empty path plays a cancelled
    // file dialog.
    void Import(const QString& path)
    {
        importPath = path;
        Dialog().ImportActionExecute();
    }
    // The form's fields typed as the operator would.
    void Types(const QString& number, const QString& answerBack, const QString& name)
    {
        // The lambda captures by value, so it stays valid after `Types` returns and runs when the
        // next record form opens. The Edit form shows the number field disabled, so the number is
        // typed only for Add; Edit callers pass an empty number.
        form.Fill = [=](QDialog& d) {
            auto& f = static_cast<TAbonentEditForm&>(d);
            if (f.AbNoEdit()->isEnabled())
                Retype(f.AbNoEdit(), number);
            Retype(f.AbAnsBkEdit(), answerBack);
            Retype(f.AbNameEdit(), name);
        };
    }

    // Fake main window: it holds the current channel, the channels that have a driver, the open
    // telegram editors and the next telegram number.
    FakeDesk desk;
    FormOperator form;
    QString importPath;
    // Owned here and built by `Dialog`. The tests that need a real file dialog build their own
    // dialog instead.
    std::unique_ptr<TAbonentAddressDlg> dlg;
};

TEST_F(AbonentDirectoryTest, TheWindowCarriesItsTextsInTheirOrder)
{
    TAbonentAddressDlg& d = Dialog();
    EXPECT_EQ(d.windowTitle(), "Список абонентов");
    QStringList bar;
    for (QAction* a : d.ToolBar()->actions())
        bar << (a->isSeparator() ? QStringLiteral("|") : a->text() + " / " + a->toolTip());
    EXPECT_EQ(bar, QStringList({"Редактировать / Редактировать запись", "Добавить / Добавить запись",
                                "Удалить / Удалить запись", "|",
                                "Телеграмма / Переслать номер абонента в заголовок телеграммы", "|",
                                "Импорт / Иморт базы данных абонентов из текстового файла"}));
    EXPECT_EQ(d.EntryLabel()->text(), "Быстрый поиск");
    EXPECT_EQ(d.QuickSearchRadioGroup()->title(), "Тип поиска");
    EXPECT_EQ(d.SearchButton(0)->text(), "Номер");
    EXPECT_EQ(d.SearchButton(1)->text(), "Название");
    EXPECT_EQ(d.SearchButton(2)->text(), "Автоответ");
    EXPECT_EQ(d.SearchModeIndex(), 0);
    EXPECT_EQ(d.AbonentDBGrid()->Titles(), QStringList({"№", "Номер", "Название", "Автоответ"}));
    // Widths are given in layout units and scaled for the screen. Every column must reach its
    // minimum, while Name and Answerback must have exactly their own widths.
    const LayoutScale scale(d.AbonentDBGrid());
    const int widths[] = {26, 80, 220, 100};
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(d.AbonentDBGrid()->ColumnWidth(c), scale.X(widths[c])) << c;
    EXPECT_EQ(d.AbonentDBGrid()->ColumnWidth(2), scale.X(220));
    EXPECT_EQ(d.AbonentDBGrid()->ColumnWidth(3), scale.X(100));
    EXPECT_EQ(d.OKBtn()->text(), "OK");
    EXPECT_EQ(d.HelpBtn()->text(), "&Справка");
    EXPECT_EQ(d.OpenImportDlg()->nameFilters(), QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
    // The record form of Edit and Add.
    AddSubscribers({{"+7-1", "ИВАНОВ", "IV 1"}});
    QStringList seen;
    // Both forms are cancelled, so neither command changes the table. `Fill` only records what
    // each form shows.
    form.Answer = QDialog::Rejected;
    form.Fill = [&](QDialog& f) {
        auto& r = static_cast<TAbonentEditForm&>(f);
        seen << r.windowTitle() << r.TitleLabel()->text() << r.AbNoLabel()->text() << r.AbAnsBkLabel()->text()
             << r.AbNameLabel()->text() << r.OKBtn()->text() << r.CancelBtn()->text()
             << (r.AbNoEdit()->isEnabled() ? "number open" : "number fixed") << r.AbNoEdit()->text()
             << r.AbAnsBkEdit()->text() << r.AbNameEdit()->text();
    };
    d.EditActionExecute();
    // The Add form opens filled with the current record's values and with its number field open.
    // Edit shows the same values but keeps the number fixed.
    d.AddActionExecute();
    const QStringList common = {"Заполните необходимые поля записи", "Номер абонента:", "Автоответ:", "Адрес", "OK",
                                "Отмена"};
    const QStringList edit = QStringList{"Редактирование записи"} + common +
                             QStringList{"number fixed", "+7-1", "IV 1", "ИВАНОВ"};
    const QStringList add = QStringList{"Добавление записи"} + common +
                            QStringList{"number open", "+7-1", "IV 1", "ИВАНОВ"};
    EXPECT_EQ(seen, edit + add);
    EXPECT_EQ(d.RecordForm(), nullptr); // freed after each command
}

TEST_F(AbonentDirectoryTest, TheRecordLineFollowsTheCurrentRecord)
{
    AddSubscribers({{"+7-1", "ИВАНОВ", "IV 1"}, {"+7-2", "ПЕТРОВ", ""}});
    TAbonentAddressDlg& d = Dialog();
    // The line reads position/count, then the number, name and answerback, separated by spaces. An
    // empty answerback therefore leaves a trailing space, as in "2/2 +7-2 ПЕТРОВ ".
    EXPECT_EQ(d.CallLabel()->text(), "1/2 +7-1 ИВАНОВ IV 1");
    q().Next(); // as the engine's look-up moves it
    EXPECT_EQ(d.CallLabel()->text(), "2/2 +7-2 ПЕТРОВ ");
    EXPECT_EQ(d.AbonentDBGrid()->currentIndex().row(), 1);
    // A row chosen in the grid moves the query too. `RecNo` is 1-based, so row 0 is record 1.
    d.AbonentDBGrid()->selectRow(0); // the operator's click
    EXPECT_EQ(q().RecNo(), 1);
    EXPECT_EQ(d.CallLabel()->text(), "1/2 +7-1 ИВАНОВ IV 1");
}

TEST_F(AbonentDirectoryTest, KeyFiltersOfTheRecordFormAndTheQuickSearch)
{
    TAbonentAddressDlg& d = Dialog();
    TAbonentEditForm f;
    struct Case {
        QLineEdit* edit;
        QString typed;
        QString shown;
    };
    const QString digits25 = QStringLiteral("1234567890123456789012345");
    const QString letters70 = QString(70, u'ж');
    // Number fields keep only digits and "+ - .": "+7-495.12ab x/3" loses the letters, the space
    // and the slash, giving "+7-495.123". The limits are 20 for the number and the answerback, and
    // 60 for the name. The answerback and the name are upper-cased as typed. The quick search in
    // number mode filters like the number field but allows 60 characters.
    const Case cases[] = {
        {f.AbNoEdit(), "+7-495.12ab x/3", "+7-495.123"},
        {f.AbNoEdit(), digits25, digits25.left(20)},
        {f.AbAnsBkEdit(), "abc 12 жд", "ABC 12 жд"},
        {f.AbAnsBkEdit(), digits25, digits25.left(20)},
        {f.AbNameEdit(), "ooo roga", "OOO ROGA"},
        {f.AbNameEdit(), letters70, letters70.left(60)},
        // The quick search: numbers up to 60 characters, text up to 20.
        {d.EntryEdit(), "+7 ab-1.2", "+7-1.2"},
        {d.EntryEdit(), QString(70, u'5'), QString(60, u'5')},
    };
    for (const Case& c : cases) {
        Retype(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed.toStdString();
        // Backspace deletes whatever the field holds.
        QTest::keyClick(c.edit, Qt::Key_Backspace);
        // After retyping, the cursor sits at the end, so Backspace removes the last character even
        // where the text reached its limit.
        EXPECT_EQ(c.edit->text(), c.shown.chopped(1)) << c.typed.toStdString();
    }
    // Pasted text keeps to the lengths as well.
    QApplication::clipboard()->setText(letters70);
    f.AbNameEdit()->clear();
    QTest::keyClick(f.AbNameEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.AbNameEdit()->text(), letters70.left(60));
    // Name mode limits the quick search to 20 characters and shows the text as typed, lower case
    // included. Upper-casing happens only when searching.
    d.SearchButton(1)->click();
    Retype(d.EntryEdit(), "abc " + letters70);
    EXPECT_EQ(d.EntryEdit()->text(), ("abc " + letters70).left(20));
    QTest::keyClick(d.EntryEdit(), Qt::Key_Backspace);
    EXPECT_EQ(d.EntryEdit()->text().size(), 19);
}

// A table whose fields are wider than the form's typing limits: what the
// form reads from it is shown and saved whole; only typing stops at the limit.
TEST_F(AbonentDirectoryTest, ValuesLongerThanTheTypingLimitsAreKeptWhole)
{
    // The module is closed first so its database file can be removed and rewritten with wider
    // columns (30, 100 and 30) before it opens again.
    module.reset();
    ASSERT_TRUE(QFile::remove(DbFile(QStringLiteral("abonents.db"))));
    QList<TableColumn> columns = AbonentsTableColumns();
    columns[1] = TextColumn(QStringLiteral("ABONENT_No"), 30);
    columns[2] = TextColumn(QStringLiteral("ABONENT_Name"), 100);
    columns[4] = TextColumn(QStringLiteral("ABONENT_AnsBk"), 30);
    // Each stored value is longer than its form limit: 25 characters against 20, 80 against 60,
    // and 24 against 20.
    const QString number = QStringLiteral("+7-495-123456789012345678");   // 25
    const QString name = QString(80, u'Ж');
    const QString answerBack = QStringLiteral("123456789012345678 ZAVOD"); // 24
    QString error;
    ASSERT_TRUE(WriteTableFile(DbFile(QStringLiteral("abonents.db")), QStringLiteral("abonents.db"), columns,
                               {{1, number, name, QVariant(), answerBack}}, error))
        << error.toStdString();
    Start();
    box.shown.clear();
    TAbonentAddressDlg& d = Dialog();
    QStringList shown;
    form.Fill = [&](QDialog& dialog) {
        auto& f = static_cast<TAbonentEditForm&>(dialog);
        shown << f.AbNoEdit()->text() << f.AbAnsBkEdit()->text() << f.AbNameEdit()->text();
        // Typing adds nothing to a field at or over its limit; Backspace works.
        TypeKeys(f.AbNameEdit(), QStringLiteral("Я"));
        TypeKeys(f.AbAnsBkEdit(), QStringLiteral("X"));
        // Neither typed key changed a field that was already over its limit.
        EXPECT_EQ(f.AbNameEdit()->text(), name);
        EXPECT_EQ(f.AbAnsBkEdit()->text(), answerBack);
        QTest::keyClick(f.AbAnsBkEdit(), Qt::Key_Backspace);
        EXPECT_EQ(f.AbAnsBkEdit()->text(), answerBack.chopped(1));
        TypeKeys(f.AbAnsBkEdit(), QStringLiteral("D")); // still 23 of 20
        EXPECT_EQ(f.AbAnsBkEdit()->text(), answerBack.chopped(1));
    };
    d.EditActionExecute();
    // The form showed all three values uncut.
    EXPECT_EQ(shown, QStringList({number, answerBack, name}));
    EXPECT_EQ(Current(), number);
    EXPECT_EQ(Current(u"ABONENT_Name"), name);
    // Saving wrote the fields back as they stood. The name is kept at 80 characters, and the
    // answerback is one shorter because of the Backspace.
    EXPECT_EQ(Current(u"ABONENT_AnsBk"), answerBack.chopped(1));
    EXPECT_TRUE(box.shown.isEmpty()) << box.texts().join('\n').toStdString();
}

TEST_F(AbonentDirectoryTest, QuickSearchByNumberNameAndAnswerback)
{
    AddSubscribers({{"812-1", "ИВАНОВ", "IVAN 1"}, {"+7-2", "Петров", "petr"}, {"+7-3", "ПЕТРОВ И К", "PK"},
                    {"+70", "СИДОРОВ", "sid 9"}});
    TAbonentAddressDlg& d = Dialog();
    struct Case {
        int mode;
        const char* typed;
        const char* found; // the number of the current record afterwards
    };
    const Case cases[] = {
        {0, "+7", "+7-2"},     {0, "+70", "+70"},      {0, "+709", "+70"}, // no match: stays
        {1, "пет", "+7-3"},    {1, "  ив  ", "812-1"}, // upper-cased, trimmed; letter case counts
        {2, "SID", "+70"},     {2, "pe", "+7-2"},      {2, "iv", "812-1"},
    };
    for (const Case& c : cases) {
        // Only a mode change clicks its button, because a click also clears the field and moves to
        // the first record.
        if (d.SearchModeIndex() != c.mode)
            d.SearchButton(c.mode)->click();
        Retype(d.EntryEdit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(Current(), QString::fromUtf8(c.found)) << c.mode << " " << c.typed;
    }
    // A click on a search type empties the field and shows the first record.
    d.SearchButton(0)->click();
    EXPECT_EQ(d.EntryEdit()->text(), "");
    EXPECT_EQ(q().RecNo(), 1);
}

TEST_F(AbonentDirectoryTest, TitleClicksCycleTheSortMarksAndKeepTheCurrentRecord)
{
    // The records are added in an order that is sorted by neither number nor name, so every sort
    // visibly reorders them.
    AddSubscribers({{"300", "БЕТА", ""}, {"100", "ВЕГА", ""}, {"200", "АЛЬФА", ""}});
    TAbonentAddressDlg& d = Dialog();
    q().Locate(u"ABONENT_No", QStringLiteral("100"));
    DirectoryGrid& grid = *d.AbonentDBGrid();
    // The first click on a title sorts ascending and marks the title "<". Record "100" stays
    // current while its row moves.
    d.AbonentDBGridTitleClick(2);
    EXPECT_EQ(grid.Titles(), QStringList({"№", "Номер", "< Название", "Автоответ"}));
    EXPECT_EQ(Column(u"ABONENT_Name"), QStringList({"АЛЬФА", "БЕТА", "ВЕГА"}));
    EXPECT_EQ(Current(), "100");
    d.AbonentDBGridTitleClick(2);
    EXPECT_EQ(grid.Titles(), QStringList({"№", "Номер", "> Название", "Автоответ"}));
    EXPECT_EQ(Column(u"ABONENT_Name"), QStringList({"ВЕГА", "БЕТА", "АЛЬФА"}));
    EXPECT_EQ(Current(), "100");
    // In descending name order "ВЕГА", the name of record "100", comes first, so the grid's
    // current row follows it to row 0.
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // Sorting by another column moves the mark there and takes it off the name title.
    d.AbonentDBGridTitleClick(1);
    EXPECT_EQ(grid.Titles(), QStringList({"№", "< Номер", "Название", "Автоответ"}));
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "200", "300"}));
    d.AbonentDBGridTitleClick(1);
    // The same title alternates between "<" and ">", so two more clicks return to ascending.
    d.AbonentDBGridTitleClick(1);
    EXPECT_EQ(grid.Titles(), QStringList({"№", "< Номер", "Название", "Автоответ"}));
    // The header's own click reaches the same cycle.
    QHeaderView* header = grid.horizontalHeader();
    // `logicalIndex(2)` is the section shown at visual position 2. A point 2 pixels inside it is
    // mapped back to a logical index, so the click lands on the Name column even if the sections
    // were moved.
    const int section = header->logicalIndexAt(header->sectionViewportPosition(header->logicalIndex(2)) + 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 5, 5));
    // A click on the header itself gives the name column the ascending mark, as
    // `AbonentDBGridTitleClick` does.
    EXPECT_EQ(grid.Titles(), QStringList({"№", "Номер", "< Название", "Автоответ"}));
}

TEST_F(AbonentDirectoryTest, EditStoresUpperCaseInEveryRecordOfTheNumber)
{
    // Two records share the number "555", and the first is current when Edit runs.
    AddSubscribers({{"555", "СТАРЫЙ", "OLD"}, {"777", "ДРУГОЙ", "X"}, {"555", "ДУБЛЬ", "DUP"}});
    TAbonentAddressDlg& d = Dialog();
    Types(QString(), "new ab", "новый адрес ltd");
    d.EditActionExecute();
    // Both "555" records receive the new upper-cased values, while "777" is untouched.
    EXPECT_EQ(Column(u"ABONENT_Name"), QStringList({"НОВЫЙ АДРЕС LTD", "ДРУГОЙ", "НОВЫЙ АДРЕС LTD"}));
    EXPECT_EQ(Column(u"ABONENT_AnsBk"), QStringList({"NEW AB", "X", "NEW AB"}));
    EXPECT_EQ(Current(), "555");
    EXPECT_TRUE(box.shown.isEmpty());
    // Cancel changes nothing.
    form.Answer = QDialog::Rejected;
    Types(QString(), "zzz", "zzz");
    d.EditActionExecute();
    EXPECT_EQ(Column(u"ABONENT_AnsBk"), QStringList({"NEW AB", "X", "NEW AB"}));
}

TEST_F(AbonentDirectoryTest, AddRefusesAKnownNumberAndShowsTheNewRecord)
{
    AddSubscribers({{"100", "ПЕРВЫЙ", "A1"}, {"200", "ВТОРОЙ", "B2"}});
    TAbonentAddressDlg& d = Dialog();
    q().Last();
    // With no `Fill`, the Add form is accepted with the current record's values, so it proposes
    // number 200, which already exists.
    form.Fill = nullptr; // confirmed as pre-filled
    d.AddActionExecute();
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].text, "Уже существует запись с номером: 200");
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
    // The refused Add leaves the table unchanged, with one warning shown.
    EXPECT_EQ(q().RecordCount(), 2);

    Types("150", "new 1", "новый");
    d.AddActionExecute();
    // The new record is appended after the others, becomes current and shows as "3/3" in the
    // record line.
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "200", "150"}));
    EXPECT_EQ(Current(), "150");
    EXPECT_EQ(Current(u"ABONENT_Name"), "НОВЫЙ");
    EXPECT_EQ(Current(u"ABONENT_AnsBk"), "NEW 1");
    EXPECT_EQ(d.CallLabel()->text(), "3/3 150 НОВЫЙ NEW 1");
    EXPECT_EQ(box.shown.size(), 1);
}

TEST_F(AbonentDirectoryTest, DeleteAsksThenLeavesTheRecordBeforeCurrent)
{
    AddSubscribers({{"100", "ПЕРВЫЙ", ""}, {"200", "ВТОРОЙ", ""}, {"300", "ТРЕТИЙ", ""}});
    TAbonentAddressDlg& d = Dialog();
    q().Locate(u"ABONENT_No", QStringLiteral("300"));
    // The first delete is answered No and keeps all three records. The later deletes go ahead.
    box.answers = {MessageResult::No};
    d.DeleteActionExecute();
    ASSERT_EQ(box.shown.size(), 1);
    // The question holds a "\r" before "запись" and quotes the number and the name.
    EXPECT_EQ(box.shown[0].text, "Вы уверены, что хотите удалить \rзапись: \"300 ТРЕТИЙ\"?");
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(q().RecordCount(), 3);

    d.DeleteActionExecute(); // Yes
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "200"}));
    // Deleting the last record makes the one before it current.
    EXPECT_EQ(Current(), "200");
    q().First();
    d.DeleteActionExecute();
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"200"}));
    // Deleting the first record, which has nothing before it, leaves the next one current as
    // record 1.
    EXPECT_EQ(q().RecNo(), 1);
    d.DeleteActionExecute();
    EXPECT_TRUE(q().IsEmpty());
    EXPECT_EQ(q().CurrentRow(), -1);
    // With no record, the line shows "0/0" and three spaces where the empty fields would be.
    EXPECT_EQ(d.CallLabel()->text(), "0/0   ");
    // Nothing current: nothing to ask about or delete.
    d.DeleteActionExecute();
    // Four messages, one for each delete that had a record. The delete on an empty table asked
    // nothing.
    EXPECT_EQ(box.shown.size(), 4);
}

TEST_F(AbonentDirectoryTest, AnImportedNumberShapedLikeSqlDeletesOnlyItself)
{
    // The file imports three records; the first number holds quotes and the word "OR".
    Import(ImportFile({"1' OR '1'='1", "ХИТРЫЙ", "", "100", "ПЕРВЫЙ", "", "200", "ВТОРОЙ", ""}));
    TAbonentAddressDlg& d = Dialog();
    ASSERT_TRUE(q().Locate(u"ABONENT_No", QStringLiteral("1' OR '1'='1")));
    d.DeleteActionExecute();
    EXPECT_EQ(box.texts(), QStringList({"Вы уверены, что хотите удалить \rзапись: \"1' OR '1'='1 ХИТРЫЙ\"?"}));
    // Only the record with that number went; "100" and "200" remain.
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "200"}));
}

TEST_F(AbonentDirectoryTest, ImportReadsThreeLinesPerRecordAsTheyAre)
{
    AddSubscribers({{"100", "ЕСТЬ", "AB"}});
    // Seven lines: the third record is line 7 alone, with an empty name.
    Import(ImportFile({"+7-495", "ооо Рога", "игнор", "100", "ЕЩЁ РАЗ", "x", "812"}));
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "+7-495", "100", "812"}));
    EXPECT_EQ(Column(u"ABONENT_Name"), QStringList({"ЕСТЬ", "ооо Рога", "ЕЩЁ РАЗ", ""}));
    EXPECT_EQ(Column(u"ABONENT_AnsBk"), QStringList({"AB", "", "", ""}));
    // After an import, the first record is current.
    EXPECT_EQ(q().RecNo(), 1);
    EXPECT_TRUE(box.shown.isEmpty());
    // Names are kept as imported: the search by name upper-cases what is
    // typed, so a name with lower-case letters is not found.
    TAbonentAddressDlg& d = Dialog();
    d.SearchButton(1)->click();
    Retype(d.EntryEdit(), QStringLiteral("ооо"));
    // "ооо" becomes "ООО" and matches no name, so record 1 stays current. "ещё" becomes "ЕЩЁ" and
    // finds record 3.
    EXPECT_EQ(q().RecNo(), 1);
    Retype(d.EntryEdit(), QStringLiteral("ещё"));
    EXPECT_EQ(q().RecNo(), 3);
}

TEST_F(AbonentDirectoryTest, ImportOfAFileEndingInABlankLineAddsNoEmptySubscriber)
{
    // The trailing empty line starts no record.
    Import(ImportFile({"100", "ПЕРВЫЙ", "", "200", "ВТОРОЙ", "", ""}));
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "200"}));
    // A number line holding only spaces, like the empty lines after it, adds no subscriber.
    Import(ImportFile({"300", "ТРЕТИЙ", "", "  ", "", "", "", ""}, QStringLiteral("blank.txt")));
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "200", "300"}));
}

TEST_F(AbonentDirectoryTest, ImportTakesTheFirst32CharactersOfTheNumberLine)
{
    const QString line = QStringLiteral("1234567890123456789012345678901234567890");
    ImportFile({line, "ИМЯ", ""});
    QList<ImportedAbonent> read;
    QString error;
    // The reader is called directly, without the dialog. It hands each record to the callback and
    // puts a failure's text into `error`.
    ASSERT_TRUE(AbonentImportFile::Read(dir.filePath("import.txt"), [&](const ImportedAbonent& r) { read << r; }, error));
    ASSERT_EQ(read.size(), 1);
    // A 40-character number line is cut to its first 32 characters.
    EXPECT_EQ(read[0].Number, line.left(32));
    EXPECT_EQ(read[0].Name, "ИМЯ");
}

// A record the table refuses is skipped, the others stay added, and the
// operator learns how many were left out.
class RefusingTableTest : public AbonentDirectoryTest {
protected:
    // Calls DirectoryFixture::SetUp, skipping the parent's, so the table can be written with CHECK
    // rules before `Start` opens it.
    void SetUp() override
    {
        DirectoryFixture::SetUp();
        QList<TableColumn> columns = AbonentsTableColumns();
        // SQLite refuses any number longer than 20 characters and the name 'ЗАПРЕТ', so inserts
        // and updates that break these rules fail in the table itself.
        columns[1].Declaration += QStringLiteral(" CHECK (length(ABONENT_No) <= 20)");
        columns[2].Declaration += QStringLiteral(" CHECK (ABONENT_Name <> 'ЗАПРЕТ')");
        QString error;
        ASSERT_TRUE(WriteTableFile(DbFile(QStringLiteral("ABONENTS.DB")), QStringLiteral("abonents.db"), columns, {},
                                   error));
        Start();
        box.shown.clear();
    }
};

TEST_F(RefusingTableTest, RefusedImportRecordsAreCountedAndReported)
{
    const QString longNumber = QStringLiteral("123456789012345678901234");
    // Four records. The second (24 characters) and the fourth (25 characters, no name) break the
    // number rule, while "100" and "200" pass.
    Import(ImportFile({"100", "ПЕРВЫЙ", "", longNumber, "ДЛИННЫЙ", "", "200", "ВТОРОЙ", "", longNumber + "5", "", ""}));
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100", "200"}));
    // One warning covers every refused record. It counts them and quotes the first with the
    // reason.
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Warning);
    // The reason in the operator's words, with the table named.
    EXPECT_EQ(box.shown[0].text,
              QStringLiteral("Не импортировано записей: 2. Первая из них: \"%1\": поле «Номер абонента» таблицы %2 "
                             "вмещает не более 20 знаков")
                  .arg(longNumber, module->AbonentTablePath()));
}

TEST_F(RefusingTableTest, ARefusedEditOrAddIsReportedAndChangesNothing)
{
    AddSubscribers({{"100", "ПЕРВЫЙ", "A"}});
    TAbonentAddressDlg& d = Dialog();
    // The form upper-cases "запрет" to "ЗАПРЕТ", which the table's CHECK rule refuses.
    Types("200", "b", "запрет");
    d.AddActionExecute();
    Types(QString(), "c", "запрет");
    d.EditActionExecute();
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100"}));
    EXPECT_EQ(Column(u"ABONENT_Name"), QStringList({"ПЕРВЫЙ"}));
    // The Add and the Edit each showed one error and changed nothing.
    ASSERT_EQ(box.shown.size(), 2);
    for (const auto& shown : box.shown) {
        EXPECT_EQ(shown.icon, MessageIcon::Error);
        EXPECT_EQ(shown.text, QStringLiteral("Запись не сохранена: таблица %1 не принимает такое значение")
                                  .arg(module->AbonentTablePath()));
    }
}

// A table that may only be read: every change says so, naming the file.
TEST_F(AbonentDirectoryTest, ChangesToATableThatMayOnlyBeReadAreReportedInRussian)
{
    AddSubscribers({{"100", "ПЕРВЫЙ", "A"}});
    TAbonentAddressDlg& d = Dialog();
    // What SQLite answers for a read-only file or folder.
    module->DynamicQuery.Clear();
    // `query_only` makes this SQLite connection refuse every write, so each command fails as it
    // would on a read-only file.
    module->DynamicQuery.Add(QStringLiteral("PRAGMA query_only = ON"));
    ASSERT_TRUE(module->DynamicQuery.ExecSQL());
    const QString reason = QStringLiteral("таблица %1 доступна только для чтения (нет права записи в файл или в его папку)")
                               .arg(module->AbonentTablePath());
    Types("200", "b", "второй");
    d.AddActionExecute();
    Types(QString(), "c", "первый");
    d.EditActionExecute();
    // The delete still asks its question first. The failure is reported after the Yes.
    d.DeleteActionExecute(); // Yes
    Import(ImportFile({"300", "ТРЕТИЙ", ""}));
    // Five messages in order: two for the saves, the question and the failed delete, then one for
    // the import, which counts the single refused record.
    EXPECT_EQ(box.texts(), QStringList({"Запись не сохранена: " + reason, "Запись не сохранена: " + reason,
                                        "Вы уверены, что хотите удалить \rзапись: \"100 ПЕРВЫЙ\"?",
                                        "Запись не удалена: " + reason,
                                        "Не импортировано записей: 1. Первая из них: \"300\": " + reason}));
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100"}));
}

// What goes wrong with the import file is said in Russian, the file named.
TEST_F(AbonentDirectoryTest, ImportFileProblemsAreSaidInTheOperatorsWords)
{
    // A folder with a .txt name passes as the chosen file, so the import must find out itself that
    // it is not a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    Import(dir.filePath(QStringLiteral("folder.txt")));
    ASSERT_EQ(box.shown.size(), 1);
    // The message shows the path with the platform's native separators.
    EXPECT_EQ(box.shown[0].text, QStringLiteral("Импорт невозможен: %1 — это папка, а не файл")
                                     .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("folder.txt")))));
    // The subscriber query is open again after the failed import.
    EXPECT_TRUE(q().Active());
}

// The question of an import file whose bytes do not tell its code page:
// Line is the line shown, read as DOS and as Windows text.
QString CodePageQuestion(const QString& path, int line, const QString& asDos, const QString& asWindows)
{
    // In the tests `line` is 2, because the first name sits on the second line of the file, after
    // a number.
    return QStringLiteral("Не удаётся определить, в какой кодировке записан файл %1: DOS (CP866) или Windows (CP1251)."
                          "\nЕго строка %2 в кодировке DOS: «%3»,\nв кодировке Windows: «%4».\nИмпортировать его "
                          "как текст Windows (CP1251)?\n«Нет» — импортировать как текст DOS (CP866), «Отмена» — не "
                          "импортировать.")
        .arg(QDir::toNativeSeparators(path), QString::number(line), asDos, asWindows);
}

// Names written in Windows bytes (CP1251) and read as DOS text (CP866).
QStringList WindowsReadAsDos(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << OemToAnsi(codepage::toCp1251(n));
    return out;
}

// Names written in DOS bytes and read as Windows text.
QStringList DosReadAsWindows(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << codepage::fromCp1251(AnsiToOem(n));
    return out;
}

// Import records numbered from 100: the names in Windows bytes, then those
// in DOS bytes.
QByteArray ImportRecords(const QStringList& windows, const QStringList& dos)
{
    // Each record is a number, a name and an empty answerback line. For example, windows `{"A"}`
    // and dos `{"B"}` give "100\r\nA\r\n\r\n101\r\nB\r\n\r\n".
    QByteArray bytes;
    int number = 100;
    for (const QString& name : windows)
        bytes += QByteArray::number(number++) + "\r\n" + codepage::toCp1251(name) + "\r\n\r\n";
    for (const QString& name : dos)
        bytes += QByteArray::number(number++) + "\r\n" + AnsiToOem(name) + "\r\n\r\n";
    return bytes;
}

// A file whose bytes do not tell DOS text (CP866) from Windows text
// (CP1251) brings a question, with a line of it read either way; the
// answer reads it in CP1251 ("Да"), in CP866 ("Нет") or not at all
// ("Отмена"). A DOS file that tells is read without a question.
TEST_F(AbonentDirectoryTest, ImportAsksForTheCodePageOnlyWhenTheLettersDoNotTellAndFollowsTheAnswer)
{
    // Letters either way: "игп", "вгим" in CP1251.
    const QStringList fewLowerCase = {"шуя", "тушь"};
    const QStringList many = {"МОРСКОЙ ПОРТ, ПРИЁМНАЯ", "Петров и сыновья", "гостиница центральная",
                              "ооо ромашка", "ТЕЛЕГРАФ", "шуя"};
    struct Case {
        const char* what;
        QStringList names; // written as DOS text
        std::optional<MessageResult> answer; // none: no question is asked
        QStringList imported;
    };
    const Case cases[] = {
        {"a long DOS file", many, std::nullopt, many},
        {"letters either way, Да", fewLowerCase, MessageResult::Yes, {"игп", "вгим"}},
        {"letters either way, Нет", fewLowerCase, MessageResult::No, fewLowerCase},
        {"letters either way, Отмена", fewLowerCase, MessageResult::Cancel, {}},
    };
    // Each case writes its own file, so no case reads another's bytes.
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("import%1.txt").arg(++file));
        ASSERT_TRUE(WriteFileBytes(path, ImportRecords({}, c.names)));
        box.shown.clear();
        // An answer is queued only when a question is expected. A question nobody expected is then
        // caught by the count check, not answered silently.
        if (c.answer)
            box.answers = {*c.answer};
        // Only the rows this import appends are compared, through `mid(before)`, because earlier
        // cases left their records in the table.
        const qsizetype before = q().RecordCount();
        Import(path);
        if (c.answer) {
            ASSERT_EQ(box.shown.size(), 1) << box.texts().join('\n').toStdString();
            const auto& question = box.shown[0];
            EXPECT_EQ(question.icon, MessageIcon::Question);
            EXPECT_EQ(question.buttons, MessageButtons::YesNoCancel);
            EXPECT_EQ(question.text.toStdString(),
                      CodePageQuestion(path, 2, QStringLiteral("шуя"), QStringLiteral("игп")).toStdString());
        } else {
            EXPECT_TRUE(box.shown.isEmpty()) << box.texts().join('\n').toStdString();
        }
        EXPECT_TRUE(q().Active());
        EXPECT_EQ(Column(u"ABONENT_Name").mid(before).join(u'|').toStdString(), c.imported.join(u'|').toStdString());
        // Clearing the answers keeps an unused answer from reaching the next case.
        box.answers.clear();
    }
}

// The bytes of an import file tell its code page when one reading gives
// pseudo-graphics, foreign letters or signs where the other gives Russian
// letters: the file is then read in that code page without a question,
// small or large, in capitals, lower case or both. Only a file whose letters
// read as letters either way or beside a lone sign (a dash, "№"), or whose
// bytes speak for both code pages alike, brings the question.
TEST_F(AbonentDirectoryTest, ImportReadsTheCodePageItsBytesTellAndAsksOnlyWhenTheyDoNot)
{
    const QStringList capitals = {"МОРСКОЙ ПОРТ, ПРИЁМНАЯ", "ТЕЛЕГРАФ", "ГОСТИНИЦА ЦЕНТРАЛЬНАЯ", "ЗАВОД ЗВЕЗДА",
                                  "ПЕТРОВ И СЫНОВЬЯ", "ООО РОМАШКА", "ШУЯ", "ЭЛЕКТРОСТАЛЬ, ЖЭУ № 3"};
    QStringList lowerCase;
    for (const QString& n : capitals)
        lowerCase << n.toLower();
    const QStringList mixed = {"Морской порт, приёмная", "Телеграф", "Гостиница Центральная", "Завод Звезда",
                               "Петров и сыновья", "ООО Ромашка", "Шуя", "Электросталь, ЖЭУ № 3"};
    // Letters that are letters in either code page: а to п, р and с in
    // CP1251 are р to я, Ё and ё in CP866.
    const QStringList eitherWay = {"сибирский банк", "главное здание", "склад номер один", "завод звезда",
                                   "огородник", "подвода"};
    // Which reading the bytes decide, or `Asked` when the import must put the question.
    enum class Told { Windows, Dos, Asked };
    struct Case {
        const char* what;
        QStringList windows; // names written in CP1251
        QStringList dos;     // names written in CP866, after those
        Told told;
        MessageResult answer; // when asked
        QStringList imported;
    };
    const auto no = MessageResult::No;
    const Case cases[] = {
        {"small, Windows capitals", {"ЗАВОД ЗВЕЗДА"}, {}, Told::Windows, no, {"ЗАВОД ЗВЕЗДА"}},
        {"small, Windows lower case", {"шуя", "тушь"}, {}, Told::Windows, no, {"шуя", "тушь"}},
        {"small, Windows mixed case", {"Завод Звезда"}, {}, Told::Windows, no, {"Завод Звезда"}},
        {"small, Windows quotes", {"ООО «Ромашка»"}, {}, Told::Windows, no, {"ООО «Ромашка»"}},
        {"small, Windows sign only", {"№ 5"}, {}, Told::Windows, no, {"№ 5"}},
        {"small, DOS capitals", {}, {"ЗАВОД ЗВЕЗДА"}, Told::Dos, no, {"ЗАВОД ЗВЕЗДА"}},
        {"small, DOS lower case", {}, {"завод звезда"}, Told::Dos, no, {"завод звезда"}},
        {"small, DOS mixed case and a sign", {}, {"Дом № 5"}, Told::Dos, no, {"Дом № 5"}},
        {"small, ASCII only", {}, {"ZAVOD ZVEZDA"}, Told::Dos, no, {"ZAVOD ZVEZDA"}},
        {"large, Windows capitals", capitals, {}, Told::Windows, no, capitals},
        {"large, Windows lower case", lowerCase, {}, Told::Windows, no, lowerCase},
        {"large, Windows mixed case", mixed, {}, Told::Windows, no, mixed},
        {"large, DOS capitals", {}, capitals, Told::Dos, no, capitals},
        {"large, DOS lower case", {}, lowerCase, Told::Dos, no, lowerCase},
        {"large, DOS mixed case", {}, mixed, Told::Dos, no, mixed},
        {"small, letters either way, Windows, Да", {"завод звезда"}, {}, Told::Asked, MessageResult::Yes,
         {"завод звезда"}},
        {"small, letters either way, Windows, Нет", {"завод звезда"}, {}, Told::Asked, MessageResult::No,
         WindowsReadAsDos({"завод звезда"})},
        {"large, letters either way, Windows, Да", eitherWay, {}, Told::Asked, MessageResult::Yes, eitherWay},
        // The same bytes, written as DOS text.
        {"large, letters either way, DOS, Нет", {}, WindowsReadAsDos(eitherWay), Told::Asked, MessageResult::No,
         WindowsReadAsDos(eitherWay)},
        {"both code pages alike, Отмена", {"ЗАВОД"}, {"ЗВЕЗДА"}, Told::Asked, MessageResult::Cancel, {}},
        // A lone sign against a letter of the other code page tells nothing:
        // the dash reads as a DOS letter, "№" (DOS) as the Windows "ь".
        {"letters either way and a Windows dash, Да", {"завод – банк"}, {}, Told::Asked, MessageResult::Yes,
         {"завод – банк"}},
        {"letters either way and a Windows long dash, Да", {"склад — омск"}, {}, Told::Asked, MessageResult::Yes,
         {"склад — омск"}},
        {"letters either way and a DOS number sign, Нет", {}, {"тир №5"}, Told::Asked, MessageResult::No,
         {"тир №5"}},
        {"lower-case letters either way and a DOS number sign, Нет", {}, {"шуя №5"}, Told::Asked,
         MessageResult::No, {"шуя №5"}},
        // A capital or a word tells beside a lone sign of the other reading.
        {"small, Windows capital and a dash", {"Завод – банк"}, {}, Told::Windows, no, {"Завод – банк"}},
        {"small, DOS word and a number sign", {}, {"Цех №5"}, Told::Dos, no, {"Цех №5"}},
        {"small, Windows signs in a word", {"шэя"}, {}, Told::Windows, no, {"шэя"}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("told%1.txt").arg(++file));
        ASSERT_TRUE(WriteFileBytes(path, ImportRecords(c.windows, c.dos)));
        box.shown.clear();
        // An answer is queued in every case. Where no question comes, it is simply left unused and
        // then cleared.
        box.answers = {c.answer};
        const qsizetype before = q().RecordCount();
        Import(path);
        if (c.told == Told::Asked) {
            ASSERT_EQ(box.shown.size(), 1) << box.texts().join('\n').toStdString();
            EXPECT_EQ(box.shown[0].icon, MessageIcon::Question);
            EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNoCancel);
            // The first name, read either way.
            const QString first = c.windows.isEmpty() ? c.dos[0] : c.windows[0];
            const QString asDos = c.windows.isEmpty() ? first : WindowsReadAsDos({first})[0];
            const QString asWindows = c.windows.isEmpty() ? DosReadAsWindows({first})[0] : first;
            EXPECT_EQ(box.shown[0].text.toStdString(), CodePageQuestion(path, 2, asDos, asWindows).toStdString());
        } else {
            EXPECT_TRUE(box.shown.isEmpty()) << box.texts().join('\n').toStdString();
        }
        EXPECT_TRUE(q().Active());
        // "Отмена" imports nothing. Otherwise the names read with the chosen or decided code page
        // are appended.
        EXPECT_EQ(Column(u"ABONENT_Name").mid(before).join(u'|').toStdString(), c.imported.join(u'|').toStdString());
        box.answers.clear();
    }
}

TEST_F(AbonentDirectoryTest, ACancelledOrFailedImportOpensTheTableAgain)
{
    AddSubscribers({{"100", "ПЕРВЫЙ", ""}, {"200", "ВТОРОЙ", ""}});
    // The last record is current before the import.
    q().Last();
    // Even a cancelled import reopens the table, which leaves record 1 current and shows no
    // message.
    Import(QString()); // the file dialog cancelled
    EXPECT_TRUE(q().Active());
    EXPECT_EQ(q().RecNo(), 1);
    EXPECT_TRUE(box.shown.isEmpty());
    // A missing file gives one error that names it, and the two records stay.
    Import(dir.filePath("missing.txt"));
    EXPECT_TRUE(q().Active());
    EXPECT_EQ(q().RecordCount(), 2);
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(box.shown[0].text.contains(dir.filePath("missing.txt"))) << box.shown[0].text.toStdString();
}

// How long the import takes is measured in bench/SubscriberImportBench.
TEST_F(AbonentDirectoryTest, AnImportOf100000SubscribersImportsThemAllUnderTheWaitCursor)
{
    QByteArray bytes;
    constexpr int Records = 100000;
    // About 40 bytes per record is reserved, so the buffer is not regrown 100000 times.
    bytes.reserve(Records * 40);
    for (int i = 0; i < Records; ++i)
        bytes += QByteArray::number(1000000 + i) + "\r\n" + AnsiToOem(QStringLiteral("АБОНЕНТ %1").arg(i)) + "\r\n\r\n";
    ASSERT_TRUE(WriteFileBytes(dir.filePath("big.txt"), bytes));
    TAbonentAddressDlg& d = Dialog();
    int shapeWhileReopened = -1;
    // Each time the data set changes while the query is open, the override cursor's shape is
    // noted. This shows the wait cursor is still set when the table reopens after the import.
    QObject::connect(&q(), &BrowseQuery::DataSetChanged, &d, [&] {
        if (q().Active() && QApplication::overrideCursor())
            shapeWhileReopened = QApplication::overrideCursor()->shape();
    });
    Import(dir.filePath("big.txt"));
    EXPECT_EQ(q().RecordCount(), Records);
    EXPECT_EQ(q().CellText(Records - 1, q().FieldIndex(u"ABONENT_Name")), QStringLiteral("АБОНЕНТ %1").arg(Records - 1));
    EXPECT_EQ(shapeWhileReopened, Qt::WaitCursor);
    // After the import, no override cursor is left.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AbonentDirectoryTest, TelegramIsEnabledOnlyForARecordAndACurrentChannelWithADriver)
{
    TAbonentAddressDlg& d = Dialog();
    struct Case {
        bool records;
        int channel;
        bool driver;
        bool enabled;
    };
    // In order: no records; channel 0; channel 2 without a driver; channel 2 with a driver. Only
    // the last enables the action. The one record added in the second case stays for the rest.
    const Case cases[] = {
        {false, 1, true, false}, {true, 0, true, false}, {true, 2, false, false}, {true, 2, true, true},
    };
    for (const Case& c : cases) {
        if (c.records && q().IsEmpty())
            AddSubscribers({{"100", "ПЕРВЫЙ", ""}});
        desk.Channel = c.channel;
        // The driver set holds the current channel, or nothing.
        desk.Drivers = c.driver ? std::set<int>{c.channel} : std::set<int>{};
        d.AbonentNoTlgActionUpdate();
        EXPECT_EQ(d.AbonentNoTlgAction()->isEnabled(), c.enabled) << c.records << c.channel << c.driver;
    }
    // A channel without a driver: nothing is asked of the main window.
    desk.Drivers.clear();
    d.AbonentNoTlgActionExecute();
    EXPECT_TRUE(desk.Editors.empty());
}

TEST_F(AbonentDirectoryTest, TelegramAddressesTheFirstEditorOrANewTelegramOfTheCurrentChannel)
{
    AddSubscribers({{"+7-100", "ПЕРВЫЙ", ""}, {"200", "ВТОРОЙ", ""}});
    TAbonentAddressDlg& d = Dialog();
    desk.Channel = 3;
    desk.Drivers = {3};
    // With no editor open, the desk opens a telegram for channel 3, holding the number on a line
    // of its own.
    d.AbonentNoTlgActionExecute();
    ASSERT_EQ(desk.Editors.size(), 1u);
    EXPECT_EQ(desk.Editor(0).File, "OUT3/TEL00007.TLG");
    EXPECT_EQ(desk.Editor(0).Lines, QStringList({"|      #+7-100"}));
    EXPECT_EQ(desk.Editor(0).Shown, 1);
    // With editors open the first one gets the number, whatever its channel.
    desk.Editors.push_back(std::make_unique<FakeEditor>("OUT1/TEL00001.TLG", 1));
    q().Last();
    desk.Channel = 1;
    desk.Drivers = {1};
    d.AbonentNoTlgActionExecute();
    EXPECT_EQ(desk.Editors.size(), 2u);
    // The number goes into the first editor as a new first line, above the one it held. The
    // channel 1 editor gets nothing, though channel 1 is now current.
    EXPECT_EQ(desk.Editor(0).Lines, QStringList({"|      #200", "|      #+7-100"}));
    EXPECT_EQ(desk.Editor(0).Shown, 2);
    EXPECT_TRUE(desk.Editor(1).Lines.isEmpty());
    // The expected file name and this count show that only the first call made a telegram.
    EXPECT_EQ(desk.NextTelNo, 8);
}

TEST_F(AbonentDirectoryTest, HelpButtonAndF1ShowTheHelpNoteAndLogTheRequest)
{
    ScopedLog log;
    TAbonentAddressDlg& d = Dialog();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.HelpBtn()->click();
    // The button and F1 each show the same information note and write one log line.
    QTest::keyClick(&d, Qt::Key_F1);
    EXPECT_EQ(box.texts(), QStringList({HelpNoteText(80), HelpNoteText(80)}));
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(log.Text().count(QStringLiteral("Запрошена справка, раздел 80")), 2);
}

// "№" holds a six-digit record number and "Номер" a number of 20
// characters: neither is cut.
TEST_F(AbonentDirectoryTest, RecordNumbersAndSubscriberNumbersAreShownWhole)
{
    const QStringList numbers = {"+7-495-1234567890123", "88888888888888888888", "+-.+-.+-.+-.+-.+-.+-", "1"};
    for (const QString& n : numbers)
        PrepareAbonentAdd(module->DynamicQuery, n, QStringLiteral("АБОНЕНТ"), QString()), module->DynamicQuery.ExecSQL();
    module->DynamicQuery.Clear();
    // The record "1" gets a six-digit record number. Opened in `ABONENT_ID` order, it becomes the
    // last row, row 3.
    module->DynamicQuery.Add(QStringLiteral("UPDATE \"ABONENTS.DB\" SET ABONENT_ID = 999999 WHERE ABONENT_No = '1'"));
    ASSERT_TRUE(module->DynamicQuery.ExecSQL()) << module->DynamicQuery.LastError().toStdString();
    ASSERT_TRUE(module->OpenAbonentQuery(QStringLiteral("ABONENT_ID")));
    TAbonentAddressDlg& d = Dialog();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    DirectoryGrid& grid = *d.AbonentDBGrid();
    const QFontMetrics metrics(grid.font());
    // The item view's text margins, as it elides a text that does not fit.
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    for (int row = 0; row < q().RecordCount(); ++row) {
        for (const QStringView field : {u"ABONENT_ID", u"ABONENT_No"}) {
            const QString text = q().CellText(row, q().FieldIndex(field));
            const QRect cell = grid.visualRect(grid.model()->index(row, q().FieldIndex(field)));
            EXPECT_LE(metrics.horizontalAdvance(text) + 2 * margin, cell.width()) << text.toStdString();
            // The column lies inside the grid's view, not cut by its edge.
            EXPECT_LE(cell.right(), grid.viewport()->width()) << text.toStdString();
        }
    }
    EXPECT_EQ(q().CellText(3, q().FieldIndex(u"ABONENT_ID")), "999999");
}

// The import's own file dialog, with its file name typed (which opens the
// completion list): once it closes, nothing of it stays on the screen.
TEST_F(AbonentDirectoryTest, TheImportsFileDialogLeavesNothingOnTheScreen)
{
    ImportFile({"100", "ПЕРВЫЙ", ""}, QStringLiteral("import.txt"));
    ImportFile({"200", "ВТОРОЙ", ""}, QStringLiteral("import2.txt"));
    DirectoryDialogEnvironment env;
    env.Box = &box;
    // This dialog has no import chooser in its environment, so the import opens a real
    // QFileDialog.
    TAbonentAddressDlg d(*module, env);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    bool typed = false;
    // A zero-delay timer runs once the file dialog's modal loop has started, so it finds that
    // dialog as the active modal widget. A failed ASSERT here only leaves the lambda; `typed` then
    // stays false, which the check after the import catches.
    QTimer::singleShot(0, &d, [&] {
        auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(fileDialog, nullptr);
        fileDialog->setDirectory(dir.path());
        auto* name = fileDialog->findChild<QLineEdit*>();
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, "imp");
        // The pause lets the completion list appear before the name is finished, so its closing is
        // part of what is checked.
        QTest::qWait(200); // the completion list opens
        QTest::keyClicks(name, "ort.txt");
        QTest::keyClick(name, Qt::Key_Return);
        typed = true;
    });
    d.ImportActionExecute();
    // Pending events are handled so that windows closed by the import are really gone before they
    // are counted.
    QApplication::processEvents();
    ASSERT_TRUE(typed);
    EXPECT_EQ(Column(u"ABONENT_No"), QStringList({"100"}));
    QStringList visible;
    // Any visible top-level widget other than the subscriber dialog counts as something left on
    // the screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &d)
            visible << w->metaObject()->className();
    EXPECT_TRUE(visible.isEmpty()) << visible.join(' ').toStdString();
}

} // namespace
} // namespace korvane::test
