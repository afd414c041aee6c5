/*
 * Drives the channel options dialog through the shared fixture. Tests fill the channel record
 * through Record() before calling Open(), which loads it into the controls. Each test then checks
 * how SaveChannelOptions, accept or a page switch writes the controls back, or refuses them. The
 * fixture's fakes stand in for the user and the hardware: box.shown collects the messages shown,
 * files.answers feeds the file chooser in order while files.asked records what it was asked, and
 * adapter.result and adapter.calls stand in for the adapter probe. The tests read from these fakes
 * what the dialog asked for.
 */
#include "ui/settings/TxOption.h"

#include "ui/settings/ProtocolEditorPage.h"

#include "tests/ui/ChannelOptionsFixture.h"
#include "tests/ui/TypeKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ChannelOptionsFixture;
using korvane::test::StepNamed;
using korvane::test::TypeKeys;
using korvane::test::ValueNamed;

namespace {

// Collects every item text in list order, so one comparison checks both the entries and their
// order.
QStringList Items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// findChildren searches recursively, so group boxes nested anywhere below w are included, in Qt's
// child order.
QStringList GroupTitles(const QWidget* w)
{
    QStringList out;
    for (const QGroupBox* g : w->findChildren<QGroupBox*>())
        out << g->title();
    return out;
}

// The same recursive walk for labels; captions keep their & mnemonic markers, which is why the
// expected texts carry them.
QStringList LabelTexts(const QWidget* w)
{
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>())
        out << l->text();
    return out;
}

// An empty subclass that gives the TEST_F cases below a suite name over the shared fixture.
class ChannelOptionsDialogTest : public ChannelOptionsFixture {};

TEST_F(ChannelOptionsDialogTest, PagesListsAndCaptions)
{
    TMultPageDlg& d = Open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройки канала"));
    QTabWidget* pages = d.OptionsPageControl();
    // ASSERT stops the test here, because the loop and the widget(i) calls below index exactly
    // five pages.
    ASSERT_EQ(pages->count(), 5);
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Основные", "Режимы", "Элементы", "Пути", "Звук"}));
    EXPECT_EQ(Items(d.AdapterType()), QStringList({"Выключен", "Ormak-A", "Ormak-B", "TARVELOX-01", "Ormak-D"}));
    // The station combo must hold the name of the first protocol of each protocol list in the set,
    // in set order.
    QStringList stations;
    for (const auto& list : set->Protocols)
        stations << list.front().Name;
    EXPECT_EQ(stations.front(), QStringLiteral("Тест"));
    EXPECT_EQ(Items(d.StationTypeList()), stations);
    EXPECT_EQ(d.LineType()->button(0)->text(), QStringLiteral("Двухполюсная"));
    EXPECT_EQ(d.LineType()->button(1)->text(), QStringLiteral("Однополюсная"));

    const QWidget* main = pages->widget(0);
    EXPECT_TRUE(GroupTitles(main).contains(QStringLiteral("Основные настройки канала")));
    EXPECT_TRUE(GroupTitles(main).contains(QStringLiteral("Тип &линии")));
    for (const char* label : {"&Тип адаптера", "Тип &станции", "&Автоответ", "&Заголовок телеграммы"})
        EXPECT_TRUE(LabelTexts(main).contains(QString::fromUtf8(label))) << label;
    // The answer-back is shown but is both read-only and disabled, so only the record changes it;
    // it survives a save unchanged in RecordIntoTheControlsAndBack.
    EXPECT_EQ(d.AnswerBack()->maxLength(), 20);
    EXPECT_TRUE(d.AnswerBack()->isReadOnly());
    EXPECT_FALSE(d.AnswerBack()->isEnabled());
    EXPECT_EQ(d.TlgHeader()->maxLength(), 100);

    EXPECT_EQ(GroupTitles(pages->widget(1)),
              QStringList({"Режимы канала", "&Режимы драйвера", "Ре&жимы TARVELOX"}));
    const QStringList modeCaptions = {
        "&Автоматическая передача", "Автоматический прием", "Общий файл передачи", "Общий файл приема",
        "Контроль автответа",       "Сохранение по ЗАО",    "Автоматическое удаление", "Авто печать передача",
        "Авто печать прием",        "Неэффективные вызовы", "Анализ встречной работы", "Контроль устройства",
    };
    // Captions are checked in bit order, and only boxes 1, 5 and 10 may be disabled; isEnabledTo
    // ignores whether the page itself is disabled by the adapter choice.
    for (int bit = 0; bit < TMultPageDlg::ModeCount; ++bit) {
        EXPECT_EQ(d.ModeBox(bit)->text(), modeCaptions[bit]);
        EXPECT_EQ(d.ModeBox(bit)->isEnabledTo(pages->widget(1)), bit != 1 && bit != 5 && bit != 10) << bit;
    }
    const QStringList ctxCaptions = {"Часовая мелодия", "Фоновая распечатка", "Объем памяти",
                                     "Неисправность принтера", "Контрольная печать"};
    for (int bit = 0; bit < TMultPageDlg::CtxModeCount; ++bit)
        EXPECT_EQ(d.CtxModeBox(bit)->text(), ctxCaptions[bit]);

    const QWidget* paths = pages->widget(3);
    EXPECT_EQ(GroupTitles(paths), QStringList({"Рабочие каталоги и файлы"}));
    EXPECT_EQ(LabelTexts(paths), QStringList({"Каталог передачи", "Каталог приема", "Журнал передачи",
                                              "Журнал приема", "Общий файл передачи", "Общий файл приема"}));
    // PathButton's result is cast to QPushButton to read its caption.
    for (int i = 0; i < TMultPageDlg::PathCount; ++i)
        EXPECT_EQ(static_cast<QPushButton*>(d.PathButton(i))->text(), QStringLiteral("..."));
    EXPECT_TRUE(GroupTitles(pages->widget(4)).contains(QStringLiteral("Озвучивание событий")));

    auto* buttons = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // The dialog has exactly OK, Cancel and Help; HelpShowsTheTopicOfThePageInFront clicks the
    // Help one.
    EXPECT_EQ(buttons->standardButtons(),
              QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
}

TEST_F(ChannelOptionsDialogTest, ExecuteAppendsTheChannelNumberToTheCaption)
{
    TMultPageDlg& d = Open();
    // A zero-delay timer fires only once Execute's modal loop is running, so reject ends that loop
    // and Execute returns Rejected without a user.
    QTimer::singleShot(0, &d, &QDialog::reject);
    EXPECT_EQ(d.Execute(), QDialog::Rejected);
    // Execute appends the channel number to the caption that Open() set; the adapter messages
    // further down name the same channel as 2.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройки канала 2"));
}

TEST_F(ChannelOptionsDialogTest, RecordIntoTheControlsAndBack)
{
    // Record() returns a reference into the fixture, so these assignments are what Open() loads
    // and what SaveChannelOptions overwrites.
    TChannelOptions& r = Record();
    r.AdapterType = 3;
    r.StationType = 2;
    r.LineType = 1;
    r.AnswerBack.setText(QStringLiteral("^12345$ ABC"));
    r.Modes = 0xFFFFF000u | 0x0A25u; // bits 0, 2, 5, 9, 11 and bits above the twelve
    // 0x15 sets bits 0, 2 and 4 of the five context boxes; 0xE0 sets bits beyond them, which no
    // box shows.
    r.CtxModes = 0x15u | 0xE0u;
    r.TransmDir.setText(QStringLiteral("C:\\MAIL2\\OUTGO2"));
    r.ReceiveDir.setText(QStringLiteral("C:\\MAIL2\\INCOM2"));
    r.TransmJrnFile.setText(QStringLiteral("C:\\MAIL2\\TRANSM2.PTC"));
    r.ReceiveJrnFile.setText(QStringLiteral("C:\\MAIL2\\RECEIVE2.PTC"));
    r.TransmCommonFile.setText(QStringLiteral("C:\\MAIL2\\TRCOM2.PTC"));
    r.ReceiveCommonFile.setText(QStringLiteral("C:\\MAIL2\\RECOM2.PTC"));
    TMultPageDlg& d = Open();

    EXPECT_EQ(d.AdapterType()->currentIndex(), 3);
    // FLoadedAdapterType keeps the adapter as it was loaded, apart from the combo, which the user
    // may change afterwards.
    EXPECT_EQ(d.FLoadedAdapterType, 3u);
    EXPECT_EQ(d.StationTypeList()->currentIndex(), 2);
    EXPECT_EQ(d.LineType()->checkedId(), 1);
    EXPECT_EQ(d.AnswerBack()->text(), QStringLiteral("^12345$ ABC"));
    for (int bit = 0; bit < TMultPageDlg::ModeCount; ++bit)
        EXPECT_EQ(d.ModeBox(bit)->isChecked(), ((0x0A25u >> bit) & 1u) != 0) << bit;
    for (int bit = 0; bit < TMultPageDlg::CtxModeCount; ++bit)
        EXPECT_EQ(d.CtxModeBox(bit)->isChecked(), ((0x15u >> bit) & 1u) != 0) << bit;
    EXPECT_EQ(d.PathEdit(0)->text(), QStringLiteral("C:\\MAIL2\\OUTGO2"));
    EXPECT_EQ(d.PathEdit(5)->text(), QStringLiteral("C:\\MAIL2\\RECOM2.PTC"));

    // Index 4 disables the context-mode group, so the save below must leave the context boxes'
    // bits as loaded.
    d.AdapterType()->setCurrentIndex(4);
    d.StationTypeList()->setCurrentIndex(1);
    d.LineType()->button(0)->setChecked(true);
    d.ModeBox(0)->setChecked(false);
    d.ModeBox(4)->setChecked(true);
    // A direct SaveChannelOptions call with 100 characters in a journal path stores only the first
    // 79, the length of the record field.
    d.PathEdit(2)->setText(QString(100, QLatin1Char('j')));
    d.PathEdit(1)->setText(QStringLiteral("/var/spool/in2"));
    d.SaveChannelOptions();

    // Worked trace for Modes: loaded 0x0A25 loses bit 0 and gains bit 4, giving bits 2, 4, 5, 9
    // and 11, which is 0x4 + 0x10 + 0x20 + 0x200 + 0x800 = 0x0A34.
    EXPECT_EQ(r.AdapterType, 4u);
    EXPECT_EQ(r.StationType, 1u);
    EXPECT_EQ(r.LineType, 0u);
    // Bits 1, 5 and 10 (disabled boxes) keep what was loaded; bits above the twelve are cleared.
    EXPECT_EQ(r.Modes, 0x0A34u);
    // The TARVELOX group is disabled for Ormak-D: its bits stay as loaded.
    EXPECT_FALSE(d.CtxModesGroup()->isEnabled());
    // The 0xE0 bits beyond the five boxes are gone even though the group was disabled; only bits
    // 0, 2 and 4 remain.
    EXPECT_EQ(r.CtxModes, 0x15u);
    EXPECT_EQ(r.TransmJrnFile.text(), QString(79, QLatin1Char('j')));
    EXPECT_EQ(r.ReceiveDir.text(), QStringLiteral("/var/spool/in2"));
    // Fields left untouched, here the transmit folder and the answer-back, come back unchanged.
    EXPECT_EQ(r.TransmDir.text(), QStringLiteral("C:\\MAIL2\\OUTGO2"));
    EXPECT_EQ(r.AnswerBack.text(), QStringLiteral("^12345$ ABC"));
}

TEST_F(ChannelOptionsDialogTest, HeaderShowsTheCountersAndStoresTheEditedTextOnly)
{
    TChannelOptions& r = Record();
    // When the dialog opens, the digits after each marker in braces are replaced by the record's
    // counters (FullNumber 41, CKSNumber 7, Day 3, Month 4), as the next check shows.
    r.TlgHeader.setText(QStringLiteral("{НОМЕР-М0}{НОМЕРЦКС-К0} {ДАТА0/0}"));
    r.Counters.FullNumber = 41;
    r.Counters.CKSNumber = 7;
    r.Counters.Day = 3;
    r.Counters.Month = 4;
    // A copy taken before opening, to prove that the save writes the edited header text and leaves
    // the counters as they were.
    const TTlgCounters counters = r.Counters;
    TMultPageDlg& d = Open();
    EXPECT_EQ(d.TlgHeader()->text(), QStringLiteral("{НОМЕР-М41}{НОМЕРЦКС-К7} {ДАТА3/4}"));
    // The user raises the number in the text to 42; the edit is saved as text only, and FullNumber
    // stays 41.
    d.TlgHeader()->setText(QStringLiteral("{НОМЕР-М42}{НОМЕРЦКС-К7} {ДАТА3/4}"));
    d.SaveChannelOptions();
    EXPECT_EQ(r.TlgHeader.text(), QStringLiteral("{НОМЕР-М42}{НОМЕРЦКС-К7} {ДАТА3/4}"));
    EXPECT_EQ(r.Counters, counters);
}

TEST_F(ChannelOptionsDialogTest, HeaderKeyFilter)
{
    struct Case {
        QString typed;
        QString shown;
    };
    // Each case types into an emptied header. Lowercase letters become capitals, the third case's
    // characters are all dropped, and the listed punctuation passes unchanged. A typed backspace
    // erases the last character shown: "09AB" becomes "09A".
    const std::vector<Case> cases = {
        {QStringLiteral("а"), QStringLiteral("А")},
        {QStringLiteral("яz"), QStringLiteral("ЯZ")},
        {QStringLiteral("@&ё!{}\"#%"), QString()},
        {QStringLiteral("<_^$*"), QStringLiteral("<_^$*")},
        {QStringLiteral(" $'()*+,-./:<=?"), QStringLiteral(" $'()*+,-./:<=?")},
        {QStringLiteral("09ab\b"), QStringLiteral("09A")},
    };
    TMultPageDlg& d = Open();
    for (const Case& c : cases) {
        // Puts the typed string into any failure output, so a failing case can be told apart.
        SCOPED_TRACE(c.typed.toStdString());
        d.TlgHeader()->clear();
        TypeKeys(d.TlgHeader(), c.typed);
        EXPECT_EQ(d.TlgHeader()->text(), c.shown);
    }
    // A full 100-character header refuses a further key, matching the maxLength checked in
    // PagesListsAndCaptions.
    d.TlgHeader()->setText(QString(100, QLatin1Char('A')));
    TypeKeys(d.TlgHeader(), QStringLiteral("B"));
    EXPECT_EQ(d.TlgHeader()->text(), QString(100, QLatin1Char('A')));
}

TEST_F(ChannelOptionsDialogTest, AdapterChoiceEnablesPagesAndTheTarveloxGroup)
{
    // Adapter 0 is the off entry; with it only the main page stays enabled.
    Record().AdapterType = 0;
    TMultPageDlg& d = Open();
    QTabWidget* pages = d.OptionsPageControl();
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(pages->widget(i)->isEnabled()) << i;
    EXPECT_TRUE(pages->widget(0)->isEnabled());

    struct Case {
        int adapter;
        bool tarvelox;
    };
    // Every non-zero adapter enables pages 1 to 4, and only index 3 enables the context-mode
    // group. The order switches on and off again, so a group left enabled by an earlier case would
    // be caught.
    for (const Case c : {Case{1, false}, Case{3, true}, Case{2, false}, Case{4, false}}) {
        d.AdapterType()->setCurrentIndex(c.adapter);
        for (int i = 1; i < 5; ++i)
            EXPECT_TRUE(pages->widget(i)->isEnabled()) << c.adapter << " page " << i;
        EXPECT_EQ(d.CtxModesGroup()->isEnabled(), c.tarvelox) << c.adapter;
    }
}

TEST_F(ChannelOptionsDialogTest, WithNoAdapterChosenOnlyTheFirstPageComesToTheFront)
{
    Record().AdapterType = 0;
    TMultPageDlg& d = Open();
    for (int page : {1, 2, 3, 4}) {
        // Cleared for each page, so each refused switch must produce exactly one warning.
        box.shown.clear();
        d.OptionsPageControl()->setCurrentIndex(page);
        // The dialog sends the tab back to page 0 instead of letting the chosen page come to the
        // front.
        EXPECT_EQ(d.OptionsPageControl()->currentIndex(), 0);
        ASSERT_EQ(box.shown.size(), 1);
        EXPECT_EQ(box.shown[0].text, QStringLiteral("Необходимо предварительно выбрать тип адаптера"));
        EXPECT_EQ(box.shown[0].icon, MessageIcon::Warning);
        EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(d.HelpContext(), TMultPageDlg::DialogHelpTopic);
        // The elements page is not filled while it is refused.
        EXPECT_FALSE(d.ElementsEditor()->FElementsShown);
    }
    d.AdapterType()->setCurrentIndex(1);
    box.shown.clear();
    // With an adapter chosen, the same switch goes through and shows no message.
    d.OptionsPageControl()->setCurrentIndex(3);
    EXPECT_EQ(d.OptionsPageControl()->currentIndex(), 3);
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(ChannelOptionsDialogTest, HelpShowsTheTopicOfThePageInFront)
{
    Record().AdapterType = 1;
    TMultPageDlg& d = Open();
    // QSignalSpy records each HelpRequested argument list; help[0][0] is the topic of the first
    // emission.
    QSignalSpy help(&d, &TMultPageDlg::HelpRequested);
    auto* buttons = d.findChild<QDialogButtonBox*>();
    buttons->button(QDialogButtonBox::Help)->click();
    ASSERT_EQ(help.size(), 1);
    // Before any page switch, Help gives topic 40, yet a later return to page 0 gives 43, so the
    // topic follows page switches and not the tab index alone.
    EXPECT_EQ(help[0][0].toInt(), 40);
    // Pairs of page index and the expected help topic, visited in this order.
    const std::vector<std::pair<int, int>> cases = {{1, 45}, {2, 47}, {3, 49}, {4, 42}, {0, 43}};
    for (const auto& [page, topic] : cases) {
        d.OptionsPageControl()->setCurrentIndex(page);
        buttons->button(QDialogButtonBox::Help)->click();
        EXPECT_EQ(help.back()[0].toInt(), topic) << page;
    }
}

TEST_F(ChannelOptionsDialogTest, ElementsPageFillsWithTheChosenStationsProtocolAndEmptiesOnLeaving)
{
    Record().AdapterType = 1;
    Record().StationType = 0;
    TMultPageDlg& d = Open();
    TProtocolEditorPage* editor = d.ElementsEditor();
    // Coming to the elements page fills the protocol editor from the station chosen on the main
    // page; leaving it empties both lists and clears FElementsShown.
    d.OptionsPageControl()->setCurrentIndex(TMultPageDlg::ElementsPage);
    EXPECT_TRUE(editor->FElementsShown);
    EXPECT_EQ(editor->ProtocolGroup()->title(), QStringLiteral("Телеграфный протокол: Тест"));
    EXPECT_EQ(editor->ElementListBox()->item(0)->text(), QStringLiteral("Пауза1"));

    d.OptionsPageControl()->setCurrentIndex(TMultPageDlg::PathsPage);
    EXPECT_FALSE(editor->FElementsShown);
    EXPECT_EQ(editor->ElementListBox()->count(), 0);
    EXPECT_EQ(editor->ClassListBox()->count(), 0);

    d.OptionsPageControl()->setCurrentIndex(TMultPageDlg::MainPage);
    // Choosing the fourth station between visits makes the next visit load set->Protocols[3], so
    // the editor reloads on every visit.
    d.StationTypeList()->setCurrentIndex(3);
    d.OptionsPageControl()->setCurrentIndex(TMultPageDlg::ElementsPage);
    const TProtocolRec& fourth = set->Protocols[3].front();
    EXPECT_EQ(editor->ProtocolGroup()->title(), QStringLiteral("Телеграфный протокол: ") + fourth.Name);
    EXPECT_EQ(editor->ElementListBox()->count(), int(fourth.Elements.size()));
}

TEST_F(ChannelOptionsDialogTest, ValueConfirmedWithOkWhileTheBoxHasTheFocusIsStored)
{
    Record().AdapterType = 1;
    TMultPageDlg& d = Open();
    // The dialog is shown and exposed so that focus can really sit in the value combo box.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    d.OptionsPageControl()->setCurrentIndex(TMultPageDlg::ElementsPage);
    QComboBox* value = d.ElementsEditor()->ValueTblComboBox();
    value->setFocus();
    // Two backspaces and a 1 leave the combo text as "11", still being edited when accept() runs.
    TypeKeys(value, QStringLiteral("\b\b1"));
    EXPECT_EQ(value->currentText(), QStringLiteral("11"));
    // accept() runs while focus stays in the combo, so the dialog must commit the pending edit
    // itself; the stored parameter then reads "60.00", not the typed "11".
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(ValueNamed(StepNamed(set->Protocols[0].front(), QStringLiteral("Пауза1")), QStringLiteral("Длительность"))
                  .Value,
              QStringLiteral("60.00"));
}

// "Установлено:" shows the value as loaded whole, however long (up to the
// 68 characters of the field), with blanks or without, in the dialog as it
// opens.
TEST_F(ChannelOptionsDialogTest, SetValueShowsTheWholeLoadedValue)
{
    // A non-zero adapter makes the elements page reachable.
    Record().AdapterType = 1;
    const QString values[] = {
        QString(68, u'Ш'),
        QStringLiteral("ZCZC ПРИЗНАК НАЧАЛА СООБЩЕНИЯ ДЛЯ ДАЛЬНЕЙ СТАНЦИИ С ДЛИННЫМ ТЕКСТОМ+"),
    };
    // Open() is called after each value is written into the protocol set, so the label shows the
    // value as loaded.
    for (const QString& loaded : values) {
        SCOPED_TRACE(loaded.toStdString());
        ValueNamed(StepNamed(set->Protocols[0].front(), QStringLiteral("Строка1")), QStringLiteral("Строка")).Value3 =
            loaded;
        TMultPageDlg& d = Open();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.OptionsPageControl()->setCurrentIndex(TMultPageDlg::ElementsPage);
        TProtocolEditorPage* editor = d.ElementsEditor();
        editor->ElementListBox()->setCurrentItem(
            editor->ElementListBox()->findItems(QStringLiteral("Строка1"), Qt::MatchExactly).front());
        editor->ParametrListBox()->setCurrentItem(
            editor->ParametrListBox()->findItems(QStringLiteral("Строка"), Qt::MatchExactly).front());
        // Lets the selection changes reach the label before it is read.
        QApplication::processEvents();
        const QLabel* label = editor->SetValueLabel();
        ASSERT_EQ(label->text(), loaded);
        const QRect room = label->contentsRect();
        // The text's wrapped size, breaking anywhere as a value without blanks needs, must fit the
        // label's contents rectangle, and the label must lie inside the dialog.
        const QRect needed = label->fontMetrics().boundingRect(
            room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, label->text());
        EXPECT_TRUE(room.contains(needed)) << "room " << room.width() << "x" << room.height() << ", needed "
                                           << needed.width() << "x" << needed.height();
        const QRect onDialog(label->mapTo(&d, QPoint(0, 0)), label->size());
        EXPECT_TRUE(d.rect().contains(onDialog));
        d.reject();
    }
}

// A path longer than the 79 characters of its field in the record is
// refused with a message naming the field: OK keeps the dialog open on it,
// a folder or file chosen is not taken; nothing is cut.
TEST_F(ChannelOptionsDialogTest, PathLongerThanItsFieldIsRefusedNeverCut)
{
    Record().AdapterType = 1;
    TMultPageDlg& d = Open();
    // "/srv/" is 5 characters; with 74 more the path is exactly 79, the field's limit, and tooLong
    // is 80.
    const QString fits = QStringLiteral("/srv/") + QString(74, u'a');
    const QString tooLong = fits + QLatin1Char('b');
    ASSERT_EQ(fits.size(), 79);

    d.PathEdit(1)->setText(tooLong);
    // -1 marks the result as untouched, so a result still at -1 after accept() shows the dialog
    // stayed open.
    d.setResult(-1);
    d.accept();
    EXPECT_EQ(d.result(), -1); // still open
    // The refusal also brings the paths page to the front, where the offending field is.
    EXPECT_EQ(d.OptionsPageControl()->currentIndex(), int(TMultPageDlg::PathsPage));
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_TRUE(box.shown[0].text.contains(QStringLiteral("\"Каталог приема\""))) << box.shown[0].text.toStdString();
    EXPECT_TRUE(box.shown[0].text.contains(QStringLiteral("79"))) << box.shown[0].text.toStdString();
    EXPECT_EQ(d.PathEdit(1)->text(), tooLong);

    box.shown.clear();
    // The fake chooser hands out these answers in order: an 80-character folder for button 0 and
    // an 84-character file for button 4. Both are refused, and the edits keep the record's paths.
    files.answers = {tooLong, tooLong + QStringLiteral(".PTC")};
    static_cast<QPushButton*>(d.PathButton(0))->click();
    static_cast<QPushButton*>(d.PathButton(4))->click();
    ASSERT_EQ(box.shown.size(), 2);
    EXPECT_TRUE(box.shown[0].text.contains(QStringLiteral("\"Каталог передачи\""))) << box.shown[0].text.toStdString();
    EXPECT_TRUE(box.shown[1].text.contains(QStringLiteral("\"Общий файл передачи\"")))
        << box.shown[1].text.toStdString();
    EXPECT_EQ(d.PathEdit(0)->text(), Record().TransmDir.text());
    EXPECT_EQ(d.PathEdit(4)->text(), Record().TransmCommonFile.text());

    box.shown.clear();
    d.PathEdit(1)->setText(fits);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(box.shown.isEmpty());
    // After a valid accept, the save stores the 79-character path whole.
    d.SaveChannelOptions();
    EXPECT_EQ(Record().ReceiveDir.text(), fits);
}

// One case of the adapter probe run on OK. loaded and chosen are adapter indexes, checkAdapter
// sets Modes bit 11, answer is what the fake probe returns, and tested and inverted are what the
// probe call must show.
struct PresenceCase {
    const char* name;
    std::uint32_t loaded;
    int chosen;
    bool checkAdapter;
    AdapterPresence answer;
    bool tested;
    bool inverted;
    QString message; // empty: the dialog closes
    // Lets gtest print a case by its name instead of its bytes.
    friend void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }
};

class AdapterCheckOnOkTest : public ChannelOptionsFixture,
                             public ::testing::WithParamInterface<PresenceCase> {};

// In these cases the probe runs only when bit 11 is set, the chosen adapter is non-zero and it
// differs from the loaded one. AsLoaded (2 to 2), CheckOff and SwitchedOff (1 to 0) make no call.
// Index 3 is probed with inverted set.
TEST_P(AdapterCheckOnOkTest, TestsOnlyAChangedAdapterAndKeepsTheDialogOpenOnFailure)
{
    const PresenceCase& c = GetParam();
    Record().AdapterType = c.loaded;
    // 0x800 is bit 11, the last mode box, captioned as device control.
    Record().Modes = c.checkAdapter ? 0x800u : 0u;
    adapter.result = c.answer;
    TMultPageDlg& d = Open();
    d.AdapterType()->setCurrentIndex(c.chosen);
    d.setResult(-1);
    d.accept();
    // An ASSERT, so calls[0] below is read only when a call was made.
    ASSERT_EQ(adapter.calls.size(), c.tested ? 1u : 0u);
    if (c.tested) {
        EXPECT_EQ(adapter.calls[0].channel, Channel);
        EXPECT_EQ(adapter.calls[0].inverted, c.inverted);
    }
    if (c.message.isEmpty()) {
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(box.shown.isEmpty());
        return;
    }
    EXPECT_EQ(d.result(), -1); // still open
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].text, c.message);
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
    // Cancel must still close the dialog after an OK was refused.
    d.reject(); // Cancel always closes
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The last argument names each instance after PresenceCase::name, so failures read by case.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterCheckOnOkTest,
    ::testing::Values(
        PresenceCase{"FromOffAdapterMissing", 0, 1, true, AdapterPresence::Missing, true, false,
                     QStringLiteral("АВАРИЯ 2-й канал\rОтсутствует устройство TELEX")},
        PresenceCase{"RunningChannelHoldsThePort", 1, 2, true, AdapterPresence::PortNotOpened, true, false,
                     QStringLiteral("Не могу открыть COM-порт: 2-й канал")},
        PresenceCase{"TarveloxInverted", 1, 3, true, AdapterPresence::Missing, true, true,
                     QStringLiteral("АВАРИЯ 2-й канал\rОтсутствует устройство TELEX")},
        PresenceCase{"Present", 0, 3, true, AdapterPresence::Present, true, true, {}},
        PresenceCase{"CheckOff", 1, 2, false, AdapterPresence::Missing, false, false, {}},
        PresenceCase{"AsLoaded", 2, 2, true, AdapterPresence::Missing, false, false, {}},
        PresenceCase{"SwitchedOff", 1, 0, true, AdapterPresence::Missing, false, false, {}}),
    [](const ::testing::TestParamInfo<PresenceCase>& info) { return std::string(info.param.name); });

TEST_F(ChannelOptionsDialogTest, FolderBrowsersAndJournalFileDialogs)
{
    Record().AdapterType = 1;
    Record().TransmJrnFile.setText(QStringLiteral("C:\\MAIL2\\TRANSM2.PTC"));
    Record().ReceiveCommonFile.setText(QStringLiteral("RECOM2.PTC"));
    TMultPageDlg& d = Open();
    // Four answers for the four buttons in click order; an empty answer means nothing was chosen,
    // and that edit keeps its text.
    files.answers = {QStringLiteral("/srv/out2"), QString(), QStringLiteral("/srv/j/TRANSM2.PTC"), QString()};

    static_cast<QPushButton*>(d.PathButton(0))->click();
    static_cast<QPushButton*>(d.PathButton(1))->click();
    static_cast<QPushButton*>(d.PathButton(2))->click();
    static_cast<QPushButton*>(d.PathButton(5))->click();
    ASSERT_EQ(files.asked.size(), 4u);
    EXPECT_EQ(files.asked[0].caption, QStringLiteral("Выберите папку для исходящих телеграмм: "));
    EXPECT_EQ(files.asked[1].caption, QStringLiteral("Выберите папку для входящих телеграмм: "));
    // Buttons 2 and 5, the journal and common files, are the third and fourth requests; they open
    // a file dialog with the protocol-file filter and PTC as default extension.
    for (int i : {2, 3}) {
        EXPECT_EQ(files.asked[std::size_t(i)].filter,
                  QStringLiteral("Файл протокола (*.ptc)|*.ptc|Все файлы (*.*)|*.*"));
        EXPECT_EQ(files.asked[std::size_t(i)].defaultExt, QStringLiteral("PTC"));
    }
    // The folder part of the stored path, as it lies in the program folder.
    EXPECT_EQ(files.asked[2].startDir, appDir + QStringLiteral("drive_c/MAIL2"));
    EXPECT_EQ(files.asked[3].startDir, QString()); // a bare name has no folder part
    EXPECT_EQ(d.PathEdit(0)->text(), QStringLiteral("/srv/out2"));
    EXPECT_EQ(d.PathEdit(1)->text(), Record().ReceiveDir.text()); // nothing chosen
    EXPECT_EQ(d.PathEdit(2)->text(), QStringLiteral("/srv/j/TRANSM2.PTC"));
    // Nothing was chosen for button 5, so the bare name stays.
    EXPECT_EQ(d.PathEdit(5)->text(), QStringLiteral("RECOM2.PTC"));
}

TEST_F(ChannelOptionsDialogTest, SoundEventsComeFromTheRecordAndGoBack)
{
    Record().AdapterType = 1;
    // Sounds is indexed from 0, while SoundEvents numbers events from 1: Sounds[0] is event 1 and
    // Sounds[9] is event 10.
    Record().Sounds[0].Enabled = 1;
    Record().Sounds[0].WavFile.setText(QStringLiteral("start.wav"));
    Record().Sounds[9].Enabled = 1;
    Record().Sounds[9].WavFile.setText(QString());
    TMultPageDlg& d = Open();
    EXPECT_EQ(d.SoundEvents()->Record(1).WavFile, QStringLiteral("start.wav"));
    // Event 10 shows as on even with an empty wave name; only the save turns it off.
    EXPECT_TRUE(d.SoundEvents()->ShowsOn(10));
    d.SaveChannelOptions();
    EXPECT_EQ(Record().Sounds[0].Enabled, 1);
    EXPECT_EQ(Record().Sounds[9].Enabled, 0); // no wave name in sound-card mode
}

} // namespace
