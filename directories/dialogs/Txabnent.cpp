/*
 * A dialog for browsing and editing the subscriber table held in module_.AbonentQuery. Edits,
 * additions, deletions and imports write through module_.DynamicQuery, then re-read the table and
 * put the grid back on a record. The number field of recordForm_ tells ExecAndRelocate which
 * record to go back to. Quick search and column sorting move or reopen the same query. The
 * "Телеграмма" command sends the current number to a telegram editor through env_.Desk, and a
 * timer re-checks whether that command is enabled while the dialog is shown.
 */
#include "directories/dialogs/Txabnent.h"

#include "directories/DirectoryStatements.h"
#include "directories/TxDataM.h"
#include "directories/dialogs/AbonentEditForm.h"
#include "directories/dialogs/AbonentImportFile.h"
#include "directories/dialogs/DirectoryDialogFrame.h"
#include "directories/dialogs/DirectoryGrid.h"
#include "directories/dialogs/DirectoryText.h"
#include "directories/dialogs/KeyFilter.h"
#include "directories/dialogs/TelegramDesk.h"
#include "directories/dialogs/WaitCursor.h"
#include "platform/MessageCaptions.h"
#include "support/HelpNote.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>

namespace korvane {

namespace {

// Maximum length of the quick-search entry while searching by number. The other search modes use
// TextSearchLength, and SetEntryFilter switches between the two.
constexpr int NumberSearchLength = 60;
constexpr int TextSearchLength = 20;

// The question of an import file whose bytes do not tell its code page,
// with a line of it read either way for the operator to judge by.
QString CodePageQuestion(const QString& path, const AbonentImportFile::CodePageJudgement& judgement)
{
    // The arguments are the native path, the line number, and that line read as OEM and as ANSI.
    // The answers map to the choices in ImportActionExecute: Yes means CP1251, No means CP866, and
    // anything else cancels.
    return QStringLiteral("Не удаётся определить, в какой кодировке записан файл %1: DOS (CP866) или Windows "
                          "(CP1251).\nЕго строка %2 в кодировке DOS: «%3»,\nв кодировке Windows: «%4».\n"
                          "Импортировать его как текст Windows (CP1251)?\n"
                          "«Нет» — импортировать как текст DOS (CP866), «Отмена» — не импортировать.")
        .arg(QDir::toNativeSeparators(path), QString::number(judgement.Line), judgement.AsOem, judgement.AsAnsi);
}

} // namespace

// Name filter of the import file dialog, with text files offered first.
const QString TAbonentAddressDlg::ImportFilter = QStringLiteral("Text Files (*.txt);;All Files (*.*)");

TAbonentAddressDlg::TAbonentAddressDlg(TTxDataModule& module, DirectoryDialogEnvironment env, QWidget* parent)
    : QDialog(parent), module_(module), env_(std::move(env))
{
    // Every message and help note is shown through env_.Box, so it must be set.
    Q_ASSERT(env_.Box);
    setWindowTitle(QStringLiteral("Список абонентов"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    edit_ = NewAction(QStringLiteral("Редактировать"), QStringLiteral("Редактировать запись"),
                      &TAbonentAddressDlg::EditActionExecute);
    add_ = NewAction(QStringLiteral("Добавить"), QStringLiteral("Добавить запись"),
                     &TAbonentAddressDlg::AddActionExecute);
    delete_ = NewAction(QStringLiteral("Удалить"), QStringLiteral("Удалить запись"),
                        &TAbonentAddressDlg::DeleteActionExecute);
    telegram_ = NewAction(QStringLiteral("Телеграмма"), QStringLiteral("Переслать номер абонента в заголовок телеграммы"),
                          &TAbonentAddressDlg::AbonentNoTlgActionExecute);
    import_ = NewAction(QStringLiteral("Импорт"), QStringLiteral("Иморт базы данных абонентов из текстового файла"),
                        &TAbonentAddressDlg::ImportActionExecute);
    frame_ = BuildDirectoryDialogFrame(
        *this, {edit_, add_, delete_, nullptr, telegram_, nullptr, import_},
        {QStringLiteral("Номер"), QStringLiteral("Название"), QStringLiteral("Автоответ")}, module_.AbonentQuery,
        // The record number up to six digits and the number's 20 characters
        // are shown whole, whatever the font.
        {{QStringLiteral("ABONENT_ID"), QStringLiteral("№"), 26, 6, QStringLiteral("0123456789")},
         {QStringLiteral("ABONENT_No"), QStringLiteral("Номер"), 80, TAbonentEditForm::NumberLength,
          QStringLiteral("0123456789+-.")},
         {QStringLiteral("ABONENT_Name"), QStringLiteral("Название"), 220},
         {QStringLiteral("ABONENT_AnsBk"), QStringLiteral("Автоответ"), 100}});

    // The number rule is installed first because ByNumber is checked below; SetEntryFilter swaps
    // the rule when the mode changes.
    entryFilter_ = KeyFilter::Install(frame_.Entry, keyrules::NumberChars(NumberSearchLength));
    frame_.Entry->setMaxLength(NumberSearchLength);
    connect(frame_.Entry, &QLineEdit::textChanged, this, [this] { EntryEditChange(); });
    frame_.SearchButtons->button(ByNumber)->setChecked(true);
    connect(frame_.SearchButtons, &QButtonGroup::idClicked, this, [this] { QuickSearchRadioGroupClick(); });
    connect(frame_.Grid, &DirectoryGrid::TitleClicked, this, &TAbonentAddressDlg::AbonentDBGridTitleClick);
    connect(frame_.Ok, &QPushButton::clicked, this, &TAbonentAddressDlg::OKBtnClick);
    connect(frame_.Help, &QPushButton::clicked, this, &TAbonentAddressDlg::HelpBtnClick);
    connect(frame_.HelpKey, &QShortcut::activated, this, &TAbonentAddressDlg::HelpBtnClick);

    // While the dialog is shown, the telegram command is re-checked every 250 ms. The timer starts
    // in showEvent and stops in hideEvent.
    updateTimer_ = new QTimer(this);
    updateTimer_->setInterval(250);
    connect(updateTimer_, &QTimer::timeout, this, &TAbonentAddressDlg::AbonentNoTlgActionUpdate);
    // Any change of the data set refreshes both the record label and the telegram command, whose
    // state depends on RecordCount.
    connect(&module_.AbonentQuery, &BrowseQuery::DataSetChanged, this, [this] {
        ShowRecordInfo();
        AbonentNoTlgActionUpdate();
    });

    // FormCreate.
    module_.OnAbonentScroll.Set(this, [this](QObject*) { ShowRecordInfo(); });
    // Starts on the first record and fills the label and the command state before the dialog is
    // first shown.
    module_.AbonentQuery.First();
    ShowRecordInfo();
    AbonentNoTlgActionUpdate();
}

TAbonentAddressDlg::~TAbonentAddressDlg() = default;

// The hint serves as both tooltip and status tip. The action is parented to the dialog, so it is
// freed with it.
QAction* TAbonentAddressDlg::NewAction(const QString& caption, const QString& hint,
                                       void (TAbonentAddressDlg::*slot)())
{
    auto* action = new QAction(caption, this);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

// The static_cast assumes the button with id mode is a radio button.
QRadioButton* TAbonentAddressDlg::SearchButton(int mode) const
{
    return static_cast<QRadioButton*>(frame_.SearchButtons->button(mode));
}

// Returns -1 when no button is checked, which falls to the default branch of EntryEditChange.
int TAbonentAddressDlg::SearchModeIndex() const
{
    return frame_.SearchButtons->checkedId();
}

// Creates the dialog lazily. ImportActionExecute takes ownership and clears importDlg_, so each
// import gets a fresh dialog.
QFileDialog* TAbonentAddressDlg::OpenImportDlg()
{
    if (!importDlg_) {
        importDlg_ = new QFileDialog(this);
        importDlg_->setFileMode(QFileDialog::ExistingFile);
        importDlg_->setAcceptMode(QFileDialog::AcceptOpen);
        importDlg_->setNameFilter(ImportFilter);
    }
    return importDlg_;
}

// The command state is updated immediately rather than waiting 250 ms for the first tick.
void TAbonentAddressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    AbonentNoTlgActionUpdate();
    updateTimer_->start();
}

void TAbonentAddressDlg::hideEvent(QHideEvent* event)
{
    updateTimer_->stop();
    QDialog::hideEvent(event);
}

// env_.ExecForm can stand in for the modal loop, for example in tests; otherwise the form runs
// with exec().
int TAbonentAddressDlg::ExecForm(QDialog& form)
{
    return env_.ExecForm ? env_.ExecForm(form) : form.exec();
}

// Shows "position/count number name answerback", for example "3/120 …" on the third of 120
// records.
void TAbonentAddressDlg::ShowRecordInfo()
{
    const BrowseQuery& q = module_.AbonentQuery;
    frame_.CallLabel->setText(QStringLiteral("%1/%2 %3 %4 %5")
                            .arg(q.RecNo())
                            .arg(q.RecordCount())
                            .arg(q.FieldAsText(u"ABONENT_No"), q.FieldAsText(u"ABONENT_Name"),
                                 q.FieldAsText(u"ABONENT_AnsBk")));
}

// ---- quick search ----

void TAbonentAddressDlg::SetEntryFilter()
{
    // Number mode allows number characters up to 60; name and answerback modes allow any
    // characters up to 20.
    const bool number = SearchModeIndex() == ByNumber;
    entryFilter_->SetRule(number ? keyrules::NumberChars(NumberSearchLength) : keyrules::Any(TextSearchLength));
    frame_.Entry->setMaxLength(number ? NumberSearchLength : TextSearchLength);
}

void TAbonentAddressDlg::EntryEditChange()
{
    // Empty text goes back to the first record. Otherwise the first record whose field begins with
    // the text becomes current. Names are matched case-sensitively; numbers and answerbacks are
    // matched case-insensitively.
    BrowseQuery& q = module_.AbonentQuery;
    const QString t = QuickSearchText(frame_.Entry->text());
    if (t.isEmpty()) {
        q.First();
        return;
    }
    // Controls are disabled so the grid does not repaint while Locate moves through the records.
    q.DisableControls();
    switch (SearchModeIndex()) {
    case ByNumber:
        q.Locate(u"ABONENT_No", t, LocateOption::CaseInsensitive | LocateOption::PartialKey);
        break;
    case ByName:
        q.Locate(u"ABONENT_Name", t, LocateOption::PartialKey);
        break;
    case ByAnswerBack:
        q.Locate(u"ABONENT_AnsBk", t, LocateOption::CaseInsensitive | LocateOption::PartialKey);
        break;
    default:
        break;
    }
    q.EnableControls();
}

// If the entry is non-empty, clearing it fires textChanged, which runs EntryEditChange with empty
// text and so goes to the first record. An already empty entry must call EntryEditChange directly.
// The new rule is set only after the entry is empty.
void TAbonentAddressDlg::QuickSearchRadioGroupClick()
{
    if (frame_.Entry->text().isEmpty())
        EntryEditChange();
    else
        frame_.Entry->clear();
    SetEntryFilter();
}

// ---- sorting ----

void TAbonentAddressDlg::AbonentDBGridTitleClick(int column)
{
    // The current number is saved first, because reopening the query in the new order loses the
    // position; it is then located again.
    const QString key = module_.AbonentQuery.FieldAsText(u"ABONENT_No");
    const QString order = frame_.Grid->CycleSortMark(column);
    module_.OpenAbonentQuery(order);
    module_.AbonentQuery.Locate(u"ABONENT_NO", key);
}

// ---- the record commands ----

void TAbonentAddressDlg::EditActionExecute()
{
    // Needs an open table and a current row. The number field is disabled, so the number stays the
    // key of the update. Name and answerback are stored upper-cased.
    const BrowseQuery& q = module_.AbonentQuery;
    if (!TableOpen() || q.CurrentRow() < 0)
        return;
    // Held as a member rather than a local because ExecAndRelocate reads the number from it; it is
    // reset once the command ends.
    recordForm_ = std::make_unique<TAbonentEditForm>(this);
    TAbonentEditForm& form = *recordForm_;
    form.SetAbonentLabels();
    form.setWindowTitle(QStringLiteral("Редактирование записи"));
    form.AbNoEdit()->setText(q.FieldAsText(u"ABONENT_No"));
    form.AbAnsBkEdit()->setText(q.FieldAsText(u"ABONENT_AnsBk"));
    form.AbNameEdit()->setText(q.FieldAsText(u"ABONENT_Name"));
    form.AbNoEdit()->setEnabled(false);
    if (ExecForm(form) == QDialog::Accepted) {
        PrepareAbonentEdit(module_.DynamicQuery, form.AbNoEdit()->text(), UpperCased(form.AbNameEdit()->text()),
                           UpperCased(form.AbAnsBkEdit()->text()));
        ExecAndRelocate();
    }
    frame_.Grid->setFocus();
    form.AbNoEdit()->setEnabled(true);
    recordForm_.reset();
}

void TAbonentAddressDlg::AddActionExecute()
{
    // Only an open table is needed; the form starts with the current record's values as a
    // template.
    BrowseQuery& q = module_.AbonentQuery;
    if (!TableOpen())
        return;
    recordForm_ = std::make_unique<TAbonentEditForm>(this);
    TAbonentEditForm& form = *recordForm_;
    form.SetAbonentLabels();
    form.setWindowTitle(QStringLiteral("Добавление записи"));
    form.AbNoEdit()->setText(q.FieldAsText(u"ABONENT_No"));
    form.AbAnsBkEdit()->setText(q.FieldAsText(u"ABONENT_AnsBk"));
    form.AbNameEdit()->setText(q.FieldAsText(u"ABONENT_Name"));
    if (ExecForm(form) == QDialog::Accepted) {
        const QString number = form.AbNoEdit()->text();
        // If a record with this number exists, Locate makes it current, and the addition is
        // refused with a warning instead of being inserted.
        if (q.Locate(u"Abonent_No", number)) {
            WarnExists(number);
        } else {
            PrepareAbonentAdd(module_.DynamicQuery, number, UpperCased(form.AbNameEdit()->text()),
                              UpperCased(form.AbAnsBkEdit()->text()));
            ExecAndRelocate();
        }
    }
    frame_.Grid->setFocus();
    form.AbNoEdit()->setEnabled(true);
    recordForm_.reset();
}

// Reports the module's own error when it has one, or a generic message that the table is closed,
// and returns false.
bool TAbonentAddressDlg::TableOpen()
{
    if (module_.AbonentQuery.Active())
        return true;
    const QString error = module_.AbonentError();
    ShowMessage(*env_.Box, error.isEmpty() ? QStringLiteral("Таблица абонентов закрыта") : error, MessageIcon::Error);
    return false;
}

void TAbonentAddressDlg::WarnExists(const QString& number)
{
    ShowMessage(*env_.Box, QStringLiteral("Уже существует запись с номером: ") + number, MessageIcon::Warning);
}

// Precondition: DynamicQuery is prepared and recordForm_ is set. After a successful write, the
// table is re-read and the edited number is located. If the number is not found, the grid goes to
// the last record.
bool TAbonentAddressDlg::ExecAndRelocate()
{
    BrowseQuery& q = module_.AbonentQuery;
    q.DisableControls();
    bool done = module_.DynamicQuery.ExecSQL();
    QString error = done ? QString() : QStringLiteral("Запись не сохранена: ") + module_.AbonentChangeError();
    if (done) {
        // Read again without laying the grid out anew: a table of 100 000
        // subscribers is not reset for one record.
        done = module_.RefreshAbonentQuery();
        // Replaces the write's empty error with the refresh error, which is shown only when the
        // refresh fails.
        error = module_.AbonentError();
        if (done && !q.Locate(u"Abonent_No", recordForm_->AbNoEdit()->text()))
            q.Last();
    }
    q.EnableControls();
    // What the operator confirmed is not dropped silently: a refused
    // change is reported, and the table stays as it was.
    if (!done)
        ShowMessage(*env_.Box, error, MessageIcon::Error);
    return done;
}

// Needs an open table and a current row. Only a Yes answer deletes the record.
void TAbonentAddressDlg::DeleteActionExecute()
{
    BrowseQuery& q = module_.AbonentQuery;
    if (!TableOpen() || q.CurrentRow() < 0)
        return;
    // Taken before the question: a look-up by the engine meanwhile moves
    // the current record.
    const QString n = q.FieldAsText(u"ABONENT_No");
    const QString m = q.FieldAsText(u"ABONENT_Name");
    const QString question = QStringLiteral("Вы уверены, что хотите удалить \rзапись: \"%1 %2\"?").arg(n, m);
    if (ShowMessage(*env_.Box, question, MessageIcon::Warning, MessageButtons::YesNo) != MessageResult::Yes)
        return;
    PrepareAbonentDelete(module_.DynamicQuery, n);
    if (!module_.DynamicQuery.ExecSQL()) {
        ShowMessage(*env_.Box, QStringLiteral("Запись не удалена: ") + module_.AbonentChangeError(), MessageIcon::Error);
        return;
    }
    q.DisableControls();
    // Moves to the previous record and keeps its number as the place to return to once the deleted
    // record is gone. For example, deleting record 5 leaves record 4 current.
    q.Prior();
    const QString k = q.FieldAsText(u"ABONENT_No");
    // Only the deleted record is read again.
    module_.RefreshAbonentRecords(u"ABONENT_No", n);
    q.Locate(u"ABONENT_No", k);
    q.EnableControls();
}

// ---- import ----

void TAbonentAddressDlg::ImportActionExecute()
{
    // The table is closed before the file is chosen and reopened at the end in every case,
    // including when the import is cancelled.
    BrowseQuery& q = module_.AbonentQuery;
    q.Close();
    QString path;
    if (env_.ChooseImportFile) {
        path = env_.ChooseImportFile();
    } else {
        // Used once and destroyed with everything it opened: its completion
        // list would otherwise stay on the screen after it closes.
        const std::unique_ptr<QFileDialog> dlg(OpenImportDlg());
        // The unique_ptr now owns the dialog, so the member is cleared; OpenImportDlg will build a
        // new one next time.
        importDlg_ = nullptr;
        if (dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
            path = dlg->selectedFiles().constFirst();
    }
    // A file in the Windows code page would fill the table with
    // pseudo-graphics: its bytes tell the code page it is read in, or, when
    // they do not, the operator says, or that it is not imported.
    ImportCodePage codePage = ImportCodePage::Oem;
    // An empty path means no file was chosen, so nothing is judged or imported.
    if (!path.isEmpty()) {
        const AbonentImportFile::CodePageJudgement judgement = AbonentImportFile::JudgeCodePage(path);
        switch (judgement.Told) {
        case AbonentImportFile::Verdict::Oem:
            break;
        case AbonentImportFile::Verdict::Ansi:
            codePage = ImportCodePage::Ansi;
            break;
        case AbonentImportFile::Verdict::Unclear:
            switch (ShowMessage(*env_.Box, CodePageQuestion(path, judgement), MessageIcon::Question,
                                MessageButtons::YesNoCancel)) {
            case MessageResult::Yes:
                codePage = ImportCodePage::Ansi;
                break;
            case MessageResult::No:
                break;
            // Cancel, or closing the question, empties the path: nothing is imported, but the
            // table is still reopened.
            default:
                path.clear();
                break;
            }
            break;
        }
    }
    QString error;
    bool failed = false;
    int refused = 0;
    QString firstRefused;
    {
        // The wait cursor covers both the inserts and the reopening of the table.
        const WaitCursor wait;
        if (!path.isEmpty()) {
            StatementQuery& insert = module_.DynamicQuery;
            // One transaction: a large file is written at once, not record
            // by record.
            const bool transaction = insert.StartTransaction();
            // The statement is prepared once; each record only sets the curNo and curName
            // parameters.
            PrepareAbonentAdd(insert, QString(), QString(), QString()); // the answerback stays empty
            const QString curNo = QStringLiteral("curNo");
            const QString curName = QStringLiteral("curName");
            failed = !AbonentImportFile::Read(
                path, codePage,
                [&](const ImportedAbonent& record) {
                    insert.SetParam(curNo, record.Number);
                    insert.SetParam(curName, record.Name);
                    // A record the table refuses is skipped, and counted.
                    if (!insert.ExecSQL() && refused++ == 0)
                        firstRefused = QStringLiteral("\"%1\": %2").arg(record.Number, module_.AbonentChangeError());
                },
                error);
            // A failed commit is reported only when reading the file did not already fail, so the
            // read error is not overwritten.
            if (transaction && !insert.Commit() && !failed) {
                failed = true;
                error = QStringLiteral("Импорт не сохранён: ") + module_.AbonentChangeError();
            }
        }
        q.Open();
    }
    // The warning about skipped records is shown before any error.
    if (refused > 0)
        ShowMessage(*env_.Box,
                    QStringLiteral("Не импортировано записей: %1. Первая из них: %2").arg(refused).arg(firstRefused),
                    MessageIcon::Warning);
    if (failed)
        ShowMessage(*env_.Box, error, MessageIcon::Error);
}

// ---- "Телеграмма" ----

void TAbonentAddressDlg::AbonentNoTlgActionUpdate()
{
    // With no desk, the channel is 0, and the short-circuit stops ChannelHasDriver from being
    // called on a null desk. The command also needs at least one record.
    const int channel = env_.Desk ? env_.Desk->CurrentChannel() : 0;
    telegram_->setEnabled(module_.AbonentQuery.RecordCount() > 0 && channel > 0 &&
                          env_.Desk->ChannelHasDriver(channel));
}

void TAbonentAddressDlg::AbonentNoTlgActionExecute()
{
    // Re-checked before acting, since the timer's last check may be up to 250 ms old.
    AbonentNoTlgActionUpdate();
    if (!telegram_->isEnabled())
        return;
    const QString number = module_.AbonentQuery.FieldAsText(u"ABONENT_No");
    // An open editor takes precedence. A new telegram is opened only when there is none, and if it
    // cannot be opened, nothing happens.
    TelegramAddressee* target = env_.Desk->FirstEditor();
    if (!target)
        target = env_.Desk->NewTelegram(env_.Desk->CurrentChannel());
    if (!target)
        return;
    target->InsertNumberLine(number);
    target->ShowInFront();
}

// ---- buttons ----

void TAbonentAddressDlg::OKBtnClick()
{
    // Closing hides the dialog, and hideEvent stops the timer.
    close();
}

void TAbonentAddressDlg::HelpBtnClick()
{
    ShowHelpNote(*env_.Box, HelpContext);
}

} // namespace korvane
