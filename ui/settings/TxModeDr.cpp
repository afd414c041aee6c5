// The driver modes dialog, "Режимы драйвера": its pages, the bad-calls grid and OK.
#include "ui/settings/TxModeDr.h"

#include "platform/IniFile.h"
#include "platform/IntegerText.h"
#include "widgets/LayoutScale.h"
#include "widgets/TextEntryFilter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

namespace {

// Limit on the printer initialisation string. The line edit's maximum length and the truncation in
// TakeControls both use it, so what can be typed and what is stored stay the same length.
constexpr int InitPrnStrCapacity = 80;

// Item delegate for the bad-calls grid. It keeps the stock editor and filters only what that
// editor lets in.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // The stock editor is kept as it is. Only a QLineEdit gets the filter; any other editor
        // type passes through unfiltered.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cell editor takes Backspace and digits only, whichever way they come.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            InstallTextEntryFilter(*line, [](const QString& incoming, const QString&) {
                // Builds the accepted text one character at a time from what arrives, for example
                // "1a2" keeps "12". The second argument of the filter is ignored.
                QString kept;
                for (QChar c : incoming)
                    if (TDriverModeDlg::BadCallsTableKeyPress(c))
                        kept += c;
                return kept;
            });
        return editor;
    }
};

// Spin box bounded by a key's range. QSpinBox clamps setValue into that range, so an out-of-range
// value loaded from the file shows clamped and is saved back clamped.
QSpinBox* UpDown(DriverModesFiles::KeyRange range)
{
    auto* spin = new QSpinBox;
    spin->setRange(range.Min, range.Max);
    return spin;
}

QTime TimeOfDay(double fraction)
{
    const int seconds = std::clamp(static_cast<int>(std::lround(fraction * 86400.0)), 0, 86399);
    return QTime(0, 0).addSecs(seconds);
}

// Inverse of TimeOfDay: 12:00:00 is 43200 / 86400 = 0.5. A round trip keeps whole seconds only.
double DayFraction(const QTime& time)
{
    return QTime(0, 0).secsTo(time) / 86400.0;
}

} // namespace

// FModes starts from the default modes, and LoadSaveModes then reads the INI keys into it. All
// pages are built before that load, because SetControls writes straight into their widgets.
TDriverModeDlg::TDriverModeDlg(QString appDir, MessageBox& box, QWidget* parent,
                               std::function<int()> waveDevices)
    : QDialog(parent)
    , appDir_(std::move(appDir))
    , box_(box)
    , waveDevices_(std::move(waveDevices))
    , FModes(std::make_unique<TDriverModes>(DriverModesFiles::DefaultModes()))
{
    setWindowTitle(QStringLiteral("Режимы драйвера"));

    pages_ = new QTabWidget(this);
    auto* mainPage = new QWidget;
    auto* printPage = new QWidget;
    auto* settingsPage = new QWidget;
    BuildMainPage(mainPage);
    BuildPrintPage(printPage);
    BuildSettingsPage(settingsPage);
    pages_->addTab(mainPage, QStringLiteral("Основные"));
    pages_->addTab(printPage, QStringLiteral("Печать/Звук"));
    pages_->addTab(settingsPage, QStringLiteral("Настройка"));
    connect(pages_, &QTabWidget::currentChanged, this, &TDriverModeDlg::DriverPageControlChange);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                         | QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDriverModeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDriverModeDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { emit HelpRequested(helpContext_); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    // FormCreate: the files, the grid, the first page, the DOS print group.
    LoadSaveModes(true);
    // Runs after loading, so the cells show the loaded BadCallsText.
    FillGrid();
    pages_->setCurrentIndex(0);
    // Setting a radio button from code does not emit idClicked, so the DOS group's enabled state
    // is matched to the loaded print type by hand.
    DosWinRadioGroupClick();
}

TDriverModeDlg::~TDriverModeDlg() = default;

void TDriverModeDlg::BuildMainPage(QWidget* page)
{
    auto* group = new QGroupBox(QStringLiteral("&Установки драйвера"));
    auto* groupLayout = new QVBoxLayout(group);
    const std::array<QString, 6> captions = {
        QStringLiteral("&Регистры МТК"),     QStringLiteral("&Звук сообщений"),
        QStringLiteral("&Выдача сообщений"), QStringLiteral("&Служебные слова"),
        QStringLiteral("Использование \"&4\""), QStringLiteral("Переименование"),
    };
    // Box i stands for bit i of ModeDriver in both SetControls and TakeControls.
    for (int i = 0; i < 6; ++i) {
        driverBoxes_[i] = new QCheckBox(captions[i]);
        groupLayout->addWidget(driverBoxes_[i]);
    }
    // Stored as loaded; nothing in the system acts on them.
    for (int i : {1, 2, 3})
        driverBoxes_[i]->setEnabled(false);

    scanPeriod_ = UpDown(DriverModesFiles::ScanPeriodRange);
    msgDelay_ = UpDown(DriverModesFiles::MsgDelayRange);
    auto* times = new QFormLayout;
    auto* scanLabel = new QLabel(QStringLiteral("&Период опроса (сек)"));
    scanLabel->setBuddy(scanPeriod_);
    auto* delayLabel = new QLabel(QStringLiteral("&Автоотключение сообщения (сек)"));
    delayLabel->setBuddy(msgDelay_);
    times->addRow(scanLabel, scanPeriod_);
    times->addRow(delayLabel, msgDelay_);

    // Row 0 and column 0 are read-only headers (see FillGrid); the editable cells start at (1, 1).
    grid_ = new QTableWidget(GridRows, GridColumns);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setItemDelegate(new GridDelegate(grid_));
    // Any trigger, typing included, opens the cell editor at once.
    grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Wide enough for every column: the dialog grows with the font.
    const LayoutScale scale(this);
    int gridWidth = 0;
    for (int c = 0; c < GridColumns; ++c) {
        grid_->setColumnWidth(c, scale.X(c == 0 ? 160 : 48));
        gridWidth += grid_->columnWidth(c);
    }
    // Sum of the column widths, plus the frame on both sides and room for a vertical scroll bar,
    // so no column is cut off.
    grid_->setMinimumWidth(gridWidth + 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width());
    // and for every row.
    int gridHeight = 0;
    for (int r = 0; r < GridRows; ++r)
        gridHeight += grid_->rowHeight(r);
    // Sum of the row heights plus both frames. No horizontal scroll bar is allowed for, since the
    // width already fits every column.
    grid_->setMinimumHeight(gridHeight + 2 * grid_->frameWidth());
    auto* gridLabel = new QLabel(QStringLiteral("&Таблица обработки неэффективных вызовов"));
    gridLabel->setBuddy(grid_);

    auto* top = new QHBoxLayout;
    top->addWidget(group);
    top->addLayout(times);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(gridLabel);
    layout->addWidget(grid_);
}

void TDriverModeDlg::BuildPrintPage(QWidget* page)
{
    soundGroup_ = new QGroupBox(QStringLiteral("Вывод звука "));
    // Ids: 0 is the PC speaker, 1 the sound card. TakeControls treats id 1 as SoundCardMode.
    soundButtons_ = new QButtonGroup(this);
    auto* soundLayout = new QVBoxLayout(soundGroup_);
    const std::array<QString, 2> soundItems = {QStringLiteral("Динамик ПК"),
                                               QStringLiteral("Звуковая плата")};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(soundItems[i]);
        soundButtons_->addButton(radio, i);
        soundLayout->addWidget(radio);
    }

    auto* printGroup = new QGroupBox(QStringLiteral("Тип печати"));
    // Ids: 0 is DOS printing, 1 Windows printing. DOSPrintMode and the DOS group both depend on id
    // 0.
    printButtons_ = new QButtonGroup(this);
    auto* printLayout = new QVBoxLayout(printGroup);
    const std::array<QString, 2> printItems = {QStringLiteral("DOS (866)"),
                                               QStringLiteral("Windows (1251)")};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(printItems[i]);
        printButtons_->addButton(radio, i);
        printLayout->addWidget(radio);
    }
    // Fires only on user clicks, which keeps the DOS settings group in step with the chosen type.
    connect(printButtons_, &QButtonGroup::idClicked, this, [this] { DosWinRadioGroupClick(); });

    copyCount_ = UpDown(DriverModesFiles::CopyCntrRange);
    beginTime_ = new QTimeEdit;
    beginTime_->setDisplayFormat(QStringLiteral("H:mm:ss"));
    endTime_ = new QTimeEdit;
    endTime_->setDisplayFormat(QStringLiteral("H:mm:ss"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Количество копий"), copyCount_);
    form->addRow(QStringLiteral("Время начала"), beginTime_);
    form->addRow(QStringLiteral("Время окончания"), endTime_);

    dosGroup_ = new QGroupBox(QStringLiteral("Настройки печати для DOS"));
    leftMargin_ = UpDown(DriverModesFiles::LeftMarginRange);
    initPrinter_ = new QLineEdit;
    initPrinter_->setMaxLength(InitPrnStrCapacity);
    auto* dosLayout = new QFormLayout(dosGroup_);
    dosLayout->addRow(QStringLiteral("Левое поле"), leftMargin_);
    dosLayout->addRow(QStringLiteral("Строка инициализации принтера"), initPrinter_);

    auto* groups = new QHBoxLayout;
    groups->addWidget(soundGroup_);
    groups->addWidget(printGroup);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(groups);
    layout->addLayout(form);
    layout->addWidget(dosGroup_);
    layout->addStretch();
}

void TDriverModeDlg::BuildSettingsPage(QWidget* page)
{
    exitConfirmation_ = new QCheckBox(QStringLiteral("Запрашивать подтверждение при выходе из программы"));
    showDialogMode_ = new QCheckBox(QStringLiteral("Вывод информации о соединении в окнах"));
    // Always disabled, but it is still loaded and saved like the other boxes.
    showDialogMode_->setEnabled(false);
    tlxLogMode_ = new QCheckBox(QStringLiteral("Вести лог-файл соединения"));
    preciseTimer_ = new QCheckBox(QStringLiteral("Повышенная точность таймера"));
    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* box : {exitConfirmation_, showDialogMode_, tlxLogMode_, preciseTimer_})
        layout->addWidget(box);
    layout->addStretch();
}

QString TDriverModeDlg::IniPath() const
{
    // Both file names are joined to the application directory; the names are converted from
    // Latin-1.
    return QDir(appDir_).filePath(QString::fromLatin1(DriverModesFiles::IniName));
}

QString TDriverModeDlg::TablesPath() const
{
    return QDir(appDir_).filePath(QString::fromLatin1(DriverModesFiles::TablesName));
}

// Copies FModes into the widgets. The sound-card choice is the one value it may change in FModes
// itself.
void TDriverModeDlg::SetControls()
{
    const TDriverModes& m = *FModes;
    scanPeriod_->setValue(m.ScanPeriod);
    msgDelay_->setValue(m.MsgDelay);
    for (int i = 0; i < 6; ++i)
        driverBoxes_[i]->setChecked((m.ModeDriver >> i) & 1u);

    // waveDevices_ is asked only when the sound card is on. With no wave device the speaker is
    // chosen, the group is locked, and FModes is cleared, so the next save writes the speaker
    // mode.
    if (m.SoundCardMode && waveDevices_() > 0) {
        soundButtons_->button(1)->setChecked(true);
    } else if (m.SoundCardMode) {
        soundButtons_->button(0)->setChecked(true);
        soundGroup_->setEnabled(false);
        FModes->SoundCardMode = 0;
    } else {
        soundButtons_->button(0)->setChecked(true);
    }

    // Any nonzero DOSPrintMode selects id 0, the DOS button.
    printButtons_->button(m.DOSPrintMode ? 0 : 1)->setChecked(true);
    copyCount_->setValue(m.CopyCntr);
    beginTime_->setTime(TimeOfDay(m.BeginTime));
    endTime_->setTime(TimeOfDay(m.EndTime));
    leftMargin_->setValue(m.LeftMargin);
    initPrinter_->setText(m.InitPrnStr.text());
    exitConfirmation_->setChecked(m.ExitConfirmation != 0);
    showDialogMode_->setChecked(m.ShowDialogMode != 0);
    tlxLogMode_->setChecked(m.TlxLogMode != 0);
    preciseTimer_->setChecked(m.PreciseTimer != 0);
}

// Reads the widgets back into FModes, the reverse of SetControls.
void TDriverModeDlg::TakeControls()
{
    TDriverModes& m = *FModes;
    // ModeDriver is rebuilt from zero, so only bits 0..5 survive. With boxes 0 and 4 checked it
    // becomes 1 | 16 = 17.
    m.ModeDriver = 0;
    for (int i = 0; i < 6; ++i)
        if (driverBoxes_[i]->isChecked())
            m.ModeDriver |= 1u << i;
    m.ScanPeriod = scanPeriod_->value();
    m.MsgDelay = msgDelay_->value();
    m.CopyCntr = copyCount_->value();
    m.LeftMargin = leftMargin_->value();
    // When the sound group is locked the speaker stays checked, so the value written is 0.
    m.SoundCardMode = soundButtons_->checkedId() == 1;
    m.DOSPrintMode = printButtons_->checkedId() == 0;
    m.BeginTime = DayFraction(beginTime_->time());
    m.EndTime = DayFraction(endTime_->time());
    m.InitPrnStr.setText(initPrinter_->text().left(InitPrnStrCapacity));
    m.ExitConfirmation = exitConfirmation_->isChecked();
    m.ShowDialogMode = showDialogMode_->isChecked();
    m.TlxLogMode = tlxLogMode_->isChecked();
    m.PreciseTimer = preciseTimer_->isChecked();
}

// Loading reads the keys, fills the controls and returns the table loader's status. Saving takes
// the controls, writes the keys and writes the tables only if the keys came back Ok, returning the
// first status that is not Ok.
int TDriverModeDlg::LoadSaveModes(bool load)
{
    if (load) {
        DriverModesFiles::ReadKeys(IniFile(IniPath()), *FModes);
        SetControls();
        return DriverModesFiles::LoadTables(TablesPath(), *FModes, box_);
    }
    TakeControls();
    // Settings that did not reach the disk would quietly be gone at the next
    // start: the dialog stays open with the error.
    if (const int written = DriverModesFiles::SaveKeys(IniPath(), *FModes, box_); written != DriverModesFiles::Ok)
        return written;
    return DriverModesFiles::SaveTables(TablesPath(), *FModes, box_);
}

// Cell text comes from BadCallsText[column][row]. Header cells get only ItemIsEnabled, so they are
// neither selectable nor editable, and are drawn in the button colour.
void TDriverModeDlg::FillGrid()
{
    for (int c = 0; c < GridColumns; ++c)
        for (int r = 0; r < GridRows; ++r) {
            auto* item = new QTableWidgetItem(FModes->BadCallsText[c][r].text());
            if (c == 0 || r == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            grid_->setItem(r, c, item);
        }
    // (1, 1) is the first editable cell.
    grid_->setCurrentCell(1, 1);
}

bool TDriverModeDlg::BadCallsTableKeyPress(QChar key)
{
    // Accepts only Backspace and the ASCII digits 0..9, so no minus sign can be typed.
    return key == QChar(u'\b') || (key >= u'0' && key <= u'9');
}

// Validates every editable cell, writes the normalised number back to the grid and to both FModes
// tables, and returns false if any cell failed to parse. The scan does not stop at a failure, so
// FBadCol and FBadRow name the last bad cell in column-by-column order.
bool TDriverModeDlg::CollectBadCallsTable()
{
    // A cell still being edited counts with what it shows.
    if (QWidget* editor = grid_->findChild<QLineEdit*>()) {
        // Only a visible editor holds an edit in progress. commitData is protected on the view, so
        // it is called by name.
        if (editor->isVisible())
            QMetaObject::invokeMethod(grid_, "commitData", Q_ARG(QWidget*, editor));
    }
    bool result = true;
    for (int c = 1; c < GridColumns; ++c)
        for (int r = 1; r < GridRows; ++r) {
            QTableWidgetItem* item = grid_->item(r, c);
            // A cell with no item is parsed as empty text.
            const std::optional<qint32> parsed =
                parseSystemInteger(item ? item->text().trimmed() : QString());
            // A cell that fails to parse is stored as 1; a parsed value goes through
            // LimitPolicyValue first.
            std::int32_t value = 1;
            if (parsed) {
                value = DriverModesFiles::LimitPolicyValue(*parsed);
            } else {
                FBadCol = c;
                FBadRow = r;
                result = false;
            }
            const QString text = QString::number(value);
            if (item)
                item->setText(text);
            else
                grid_->setItem(r, c, new QTableWidgetItem(text));
            FModes->BadCallsText[c][r].setText(text);
            // The policy table has no header row or column: cell (r = 1, c = 1) goes to
            // BadCallsPolicy[0][0].
            FModes->BadCallsPolicy[c - 1][r - 1] = value;
        }
    return result;
}

void TDriverModeDlg::accept()
{
    // The grid is checked before anything is saved. On failure the first page opens with the bad
    // cell focused, and nothing is written.
    if (!CollectBadCallsTable()) {
        pages_->setCurrentIndex(0);
        grid_->setCurrentCell(FBadRow, FBadCol);
        grid_->setFocus();
        return;
    }
    // A failed save keeps the dialog open; the status was already reported through box_.
    if (LoadSaveModes(false) != DriverModesFiles::Ok)
        return;
    QDialog::accept();
}

void TDriverModeDlg::DosWinRadioGroupClick()
{
    dosGroup_->setEnabled(printButtons_->checkedId() == 0);
}

// An out-of-range index, such as -1 when there is no tab, leaves the help topic as it was.
void TDriverModeDlg::DriverPageControlChange(int index)
{
    if (index >= 0 && index < static_cast<int>(PageHelpTopics.size()))
        helpContext_ = PageHelpTopics[index];
}

} // namespace korvane
