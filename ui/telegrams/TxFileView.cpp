// The telegram folder browser, "Просмотр файлов": its tree, list, preview and refresh.
#include "ui/telegrams/TxFileView.h"

#include "engine/TxScanner.h"
#include "platform/LocaleTime.h"
#include "platform/PathMapper.h"
#include "support/FileError.h"
#include "support/OemText.h"
#include "ui/telegrams/FileViewItems.h"
#include "ui/telegrams/FileViewListModel.h"
#include "ui/telegrams/FolderPath.h"
#include "widgets/LayoutScale.h"
#include "widgets/TypewriterFont.h"
#include "ui/mainwindow/StatusPanels.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

using namespace fileview;

// ---- Pictures and dates ----

TFileViewForm::Picture TFileViewForm::PictureOf(const QString& fileName)
{
    // The extension is the part after the last dot, upper-cased, so "tel00012.tlg" and
    // "TEL00012.TLG" both map to TelegramToSend.
    return PictureOfType(QFileInfo(fileName).suffix().toUpper());
}

// The comparisons are case-sensitive, so callers pass an upper-cased extension; an empty or
// unknown one gives NoPicture.
TFileViewForm::Picture TFileViewForm::PictureOfType(const QString& ext)
{
    if (ext == u"PTC" || ext == u"REC")
        return RecordFile;
    if (ext == u"PT" || ext == u"RE")
        return PartRecordFile;
    if (ext == u"TRS")
        return SentTelegram;
    if (ext == u"TLG" || ext == u"TL")
        return TelegramToSend;
    if (ext == u"ERR" || ext == u"LER" || ext == u"DER" || ext == u"OCC" || ext == u"NP")
        return FailedTelegram;
    return NoPicture;
}

// Packs a local date and time into the 32-bit DOS file stamp: year minus 1980 in bits 25–31
// (capped at 127), month in 21–24, day in 16–20, hour in 11–15, minute in 5–10 and seconds halved
// in 0–4. For example, 2000-03-15 10:30:21 gives 20<<25 | 3<<21 | 15<<16 | 10<<11 | 30<<5 | 10;
// the odd second is lost, so it reads back as 10:30:20.
std::int32_t TFileViewForm::DosDateTime(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // An invalid date, or one before 1980, cannot be held by the format, so it is stored as the
    // format's earliest day at midnight.
    if (!d.isValid() || d.year() < 1980)
        return (1 << 21) | (1 << 16); // 1 January 1980, the first date the format holds
    const std::uint32_t packed = (std::uint32_t(std::min(d.year() - 1980, 127)) << 25)
                                 | (std::uint32_t(d.month()) << 21) | (std::uint32_t(d.day()) << 16)
                                 | (std::uint32_t(t.hour()) << 11) | (std::uint32_t(t.minute()) << 5)
                                 | std::uint32_t(t.second() / 2);
    // From 2044 on (year offset 64 or more), bit 31 is set and the stamp is negative as int32;
    // FromDosDateTime reads it back as unsigned, so the round trip still holds.
    return static_cast<std::int32_t>(packed);
}

// Unpacks the fields DosDateTime packs. A stamp with an out-of-range field (month 0 or 13, or
// halved seconds above 29) yields an invalid QDate or QTime rather than being clamped.
QDateTime TFileViewForm::FromDosDateTime(std::int32_t packed)
{
    const auto p = static_cast<std::uint32_t>(packed);
    const QDate d(int(p >> 25) + 1980, int((p >> 21) & 0x0F), int((p >> 16) & 0x1F));
    const QTime t(int((p >> 11) & 0x1F), int((p >> 5) & 0x3F), int(p & 0x1F) * 2);
    return QDateTime(d, t);
}

int TFileViewForm::PictureIndex(const QTreeWidgetItem* node)
{
    // A null node, or one without the picture role, counts as NoPicture.
    if (!node)
        return NoPicture;
    const QVariant v = node->data(0, PictureRole);
    return v.isValid() ? v.toInt() : int(NoPicture);
}

int TFileViewForm::PictureIndex(const QModelIndex& row)
{
    // The picture is read from column 0 of the row, so an index in any column of the same row
    // gives the same answer.
    const QVariant v = row.siblingAtColumn(0).data(PictureRole);
    return v.isValid() ? v.toInt() : int(NoPicture);
}


// ---- Construction ----

TFileViewForm::TFileViewForm(FileViewEnvironment env, QWidget* parent)
    : QMainWindow(parent), env_(std::move(env)), paths_(std::make_unique<PathMapper>(env_.ProgramFolder))
{
    setObjectName(QStringLiteral("FileViewForm"));
    setWindowTitle(QStringLiteral("Просмотр файлов"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    // The actions are built first: BuildWidgets puts EditCopy1 and EditSelectAll1 into the
    // viewer's pop-up menu, and BuildMenus and the toolbars only add the existing actions.
    BuildActions();
    BuildWidgets();
    BuildMenus();
    InitColumns();
    sortColumn_ = NameColumn;
    sortAscending_ = true;
    ViewModeActionExecute(); // the list style at start: the flag set, then cleared
    ViewModeActionExecute();

    const LayoutScale scale(this);
    setMinimumSize(scale.Size(350, 250));
    // The menu bar and ToolBar1 heights are added so that the 420 scaled pixels are left for the
    // panes below them.
    const int chrome = menuBar()->sizeHint().height() + toolBar1_->sizeHint().height();
    resize(scale.X(592), scale.Y(420) + chrome);
    // Nothing is listed or focused yet, so this disables deleting, printing and activation until a
    // folder is shown.
    UpdateActions();
}

TFileViewForm::~TFileViewForm() = default;

void TFileViewForm::BuildActions()
{
    // A hint of the form "short|long" is split: the part before the bar becomes the tooltip and
    // the rest the status tip. A hint without a bar, including an empty one, is used whole for
    // both.
    const auto make = [this](const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        const qsizetype bar = hint.indexOf(u'|');
        a->setToolTip(bar < 0 ? hint : hint.left(bar));
        a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
        return a;
    };
    PrintSetupAction = make(QStringLiteral("Настройка печати"), {});
    // Nothing in this file connects the print setup action, so it stays disabled.
    PrintSetupAction->setEnabled(false);
    PrintAction = make(QStringLiteral("Печать"), QStringLiteral("Распечатать выбранный файл"));
    PrintAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    DOSPrintAction = make(QStringLiteral("DOS Печать"),
                          QStringLiteral("Быстрая (непосредственно на LPT1)  печать в DOS кодировке выбранного файла"));
    DOSPrintAction->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
    FileDeleteAction = make(QStringLiteral("Удалить файл"), QStringLiteral("Удалить выбранный файл/группу файлов"));
    FileDeleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    FileDeleteAction->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    CloseAction = make(QStringLiteral("Закрыть"), QStringLiteral("Закрыть окно"));
    CloseAction->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ActivateTLGAction =
        make(QStringLiteral("Активировать номер"), QStringLiteral("Активация заблокированного номера '~' ->'#'"));
    ActivateTLGAction->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    NameSortAction = make(QStringLiteral("Сортировка по имени"), QStringLiteral("Сортировка по имени"));
    SizeSortAction = make(QStringLiteral("Сортировка по размеру"), QStringLiteral("Сортировка по размеру"));
    DateSortAction = make(QStringLiteral("Сортировка по дате"), QStringLiteral("Сортировка по дате"));
    TypeSortAction = make(QStringLiteral("Сортировка по типу"), QStringLiteral("Сортировка по типу файлов"));
    SortDirectionAction =
        make(QStringLiteral("Направление сортировки"), QStringLiteral("Направление сортировки"));
    ViewModeAction = make(QStringLiteral("Режим просмотра"), QStringLiteral("Режим просмотра списка файлов"));
    ViewModeAction->setCheckable(true);
    ViewModeAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    EditCopy1 = make(QStringLiteral("&Копировать"),
                     QStringLiteral("Копировать|Копировать выбранный фрагмент в Clipboard"));
    EditCopy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    EditSelectAll1 =
        make(QStringLiteral("Выделить &Все"), QStringLiteral("Выделить все|Выделить весь документ"));
    EditSelectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    // The group is exclusive by default, so checking one sort action unchecks the one that was on
    // before.
    sortGroup_ = new QActionGroup(this);
    const std::pair<QAction*, int> sorts[] = {{NameSortAction, NameColumn},
                                              {SizeSortAction, SizeColumn},
                                              {DateSortAction, DateColumn},
                                              {TypeSortAction, TypeColumn}};
    const QStyle::StandardPixmap sortPictures[] = {QStyle::SP_FileDialogStart, QStyle::SP_ComputerIcon,
                                                   QStyle::SP_FileDialogBack, QStyle::SP_FileDialogToParent};
    int i = 0;
    for (const auto& [action, column] : sorts) {
        action->setCheckable(true);
        action->setIcon(style()->standardIcon(sortPictures[i++]));
        sortGroup_->addAction(action);
        // The column is copied into the lambda because a structured binding cannot be captured
        // directly before C++20. The same action triggered again reaches SetSortColumn with the
        // current column, which reverses the direction.
        connect(action, &QAction::triggered, this, [this, column = column] { SetSortColumn(column); });
    }
    NameSortAction->setChecked(true);
    // The direction action's data holds the picture of the current direction; SetSortColumn and
    // SetSortState keep the data and the icon in step.
    SortDirectionAction->setData(int(Ascending));
    SortDirectionAction->setIcon(PictureIcon(*style(), Ascending));

    connect(PrintAction, &QAction::triggered, this, &TFileViewForm::PrintActionExecute);
    connect(DOSPrintAction, &QAction::triggered, this, &TFileViewForm::DOSPrintActionExecute);
    connect(FileDeleteAction, &QAction::triggered, this, &TFileViewForm::FileDeleteActionExecute);
    connect(CloseAction, &QAction::triggered, this, &QWidget::close);
    connect(ActivateTLGAction, &QAction::triggered, this, &TFileViewForm::ActivateTLGActionExecute);
    connect(SortDirectionAction, &QAction::triggered, this, &TFileViewForm::SortDirectionActionExecute);
    connect(ViewModeAction, &QAction::triggered, this, &TFileViewForm::ViewModeActionExecute);
}

void TFileViewForm::BuildWidgets()
{
    const LayoutScale scale(this);

    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("ChannelTreeView"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setIndentation(scale.X(19));
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ChannelTreeViewChange(); });
    // Only channel nodes swap their picture on expanding and collapsing; the folder nodes keep
    // theirs.
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (const TTreeNodeData* data = NodeData(node); data && data->ChannelFlag)
            SetPicture(*node, *style(), ChannelExpanded);
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (const TTreeNodeData* data = NodeData(node); data && data->ChannelFlag)
            SetPicture(*node, *style(), ChannelCollapsed);
    });

    model_ = new FileListModel(*style(), this);
    list_ = new QTreeView;
    list_->setObjectName(QStringLiteral("FileListView"));
    list_->setModel(model_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSortingEnabled(false);
    list_->header()->setSortIndicatorShown(false);
    list_->header()->setSectionsClickable(true);
    // A clicked header section picks its sort action in the order Name, Size, Type, Date, and
    // triggering the action runs the same path as the toolbar: the same column again reverses the
    // direction.
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        QAction* sorts[] = {NameSortAction, SizeSortAction, TypeSortAction, DateSortAction};
        if (column >= 0 && column < 4)
            sorts[column]->trigger();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // quiet_ is raised while the code itself resets, sorts or clears the list, so these
        // signals do not re-read the preview or recompute the actions halfway through.
        if (!quiet_)
            FileListViewSelectItem();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!quiet_)
            UpdateActions();
    });

    viewer_ = new QPlainTextEdit;
    viewer_->setObjectName(QStringLiteral("FileRichEdit"));
    viewer_->setFont(TypewriterFont(13));
    viewer_->setReadOnly(true);
    // Without wrapping, the preview shows each line of the file as it is held.
    viewer_->setLineWrapMode(QPlainTextEdit::NoWrap);
    viewer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewer_->setContextMenuPolicy(Qt::CustomContextMenu);
    popup_ = new QMenu(this);
    popup_->addActions({EditCopy1, EditSelectAll1});
    connect(viewer_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->exec(viewer_->mapToGlobal(at)); });
    connect(EditCopy1, &QAction::triggered, viewer_, &QPlainTextEdit::copy);
    connect(EditSelectAll1, &QAction::triggered, viewer_, &QPlainTextEdit::selectAll);

    splitter2_ = new QSplitter(Qt::Vertical);
    splitter2_->addWidget(list_);
    splitter2_->addWidget(viewer_);
    splitter2_->setStretchFactor(1, 1);
    splitter2_->setSizes({scale.Y(100), scale.Y(260)});
    splitter1_ = new QSplitter(Qt::Horizontal);
    splitter1_->addWidget(tree_);
    splitter1_->addWidget(splitter2_);
    splitter1_->setStretchFactor(1, 1);
    splitter1_->setSizes({scale.X(150), scale.X(442)});

    // The status bar has three panels; this code writes panels 0 (count or name) and 1 (size, date
    // or error).
    status_ = new StatusPanels({scale.X(200), scale.X(200), scale.X(200)});
    status_->setObjectName(QStringLiteral("StatusBar1"));

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter1_, 1);
    layout->addWidget(status_);
    setCentralWidget(central);

    toolBar2_ = addToolBar(QStringLiteral("ToolBar2"));
    toolBar2_->setObjectName(QStringLiteral("ToolBar2"));
    toolBar2_->addActions({NameSortAction, SizeSortAction, DateSortAction, TypeSortAction, SortDirectionAction,
                           ViewModeAction});
    toolBar1_ = addToolBar(QStringLiteral("ToolBar1"));
    toolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar1_->addActions({PrintAction, DOSPrintAction, ActivateTLGAction, FileDeleteAction, CloseAction});
    for (QToolBar* bar : {toolBar1_, toolBar2_})
        bar->setMovable(false);
}

void TFileViewForm::BuildMenus()
{
    fileMenu_ = menuBar()->addMenu(QStringLiteral("Файл"));
    fileMenu_->addActions({ActivateTLGAction, FileDeleteAction});
    fileMenu_->addSeparator();
    fileMenu_->addActions({DOSPrintAction, PrintAction, PrintSetupAction});
    fileMenu_->addSeparator();
    fileMenu_->addAction(CloseAction);
    editMenu_ = menuBar()->addMenu(QStringLiteral("Правка"));
    editMenu_->addActions({EditCopy1, EditSelectAll1});
    sortMenu_ = menuBar()->addMenu(QStringLiteral("Сортировка"));
    sortMenu_->addActions({NameSortAction, SizeSortAction, DateSortAction});
    sortMenu_->addSeparator();
    sortMenu_->addActions({SortDirectionAction, ViewModeAction});
}

void TFileViewForm::InitColumns()
{
    // The captions come from the list's model.
    for (int c = 0; c < FileListModel::Columns; ++c)
        list_->resizeColumnToContents(c);
}

// ---- The tree ----

void TFileViewForm::FillChannelTree(const TTxScanner* scanner)
{
    // Channels 1 to 8 are probed, and a channel without a driver is skipped. A null scanner leaves
    // the tree empty.
    std::vector<TChannelFolders> channels;
    if (scanner)
        for (int c = 1; c <= 8; ++c)
            if (const TTxChannelDriver* d = scanner->Driver(c))
                channels.push_back({c, d->TransmCommonFile, d->TransmDir, d->ReceiveDir});
    FillChannelTree(channels);
}

void TFileViewForm::FillChannelTree(const std::vector<TChannelFolders>& channels)
{
    {
        // Signals are blocked so that clearing does not call ChannelTreeViewChange on an item
        // whose data is about to be freed. The tree is cleared before nodes_, so no item is left
        // pointing at freed data.
        const QSignalBlocker block(tree_);
        tree_->clear();
        nodes_.clear();
    }
    for (const TChannelFolders& folders : channels) {
        auto channel = std::make_unique<TTreeNodeData>();
        channel->ChannelFlag = 1;
        // A channel node lists the folder of the channel's common transmission file; without that
        // file its folder stays empty and selecting the node shows an empty list.
        if (!folders.TransmCommonFile.isEmpty())
            channel->ChannelDir = QFileInfo(folders.TransmCommonFile).path();
        auto outgoing = std::make_unique<TTreeNodeData>();
        outgoing->OutgoingDir = folders.TransmDir;
        auto incoming = std::make_unique<TTreeNodeData>();
        incoming->IncomingDir = folders.ReceiveDir;

        auto* node = new QTreeWidgetItem({QStringLiteral("Канал №%1").arg(folders.Channel)});
        // Each item holds the address of its TTreeNodeData as an integer. nodes_ owns the data,
        // and moving a unique_ptr into the vector keeps that address valid.
        node->setData(0, RecordRole, QVariant::fromValue<quintptr>(quintptr(channel.get())));
        SetPicture(*node, *style(), ChannelCollapsed);
        auto* out = new QTreeWidgetItem(node, {QStringLiteral("Исходящие")});
        out->setData(0, RecordRole, QVariant::fromValue<quintptr>(quintptr(outgoing.get())));
        SetPicture(*out, *style(), OutgoingFolder);
        auto* in = new QTreeWidgetItem(node, {QStringLiteral("Входящие")});
        in->setData(0, RecordRole, QVariant::fromValue<quintptr>(quintptr(incoming.get())));
        SetPicture(*in, *style(), IncomingFolder);
        nodes_.push_back(std::move(channel));
        nodes_.push_back(std::move(outgoing));
        nodes_.push_back(std::move(incoming));
        tree_->addTopLevelItem(node);
    }
    // Expanding fires itemExpanded for each channel node, which switches it to the expanded
    // picture.
    tree_->expandAll();
}

const TTreeNodeData* TFileViewForm::NodeData(const QTreeWidgetItem* node) const
{
    // Only items of this tree are read back, so a foreign item is never reinterpreted as node
    // data.
    if (!node || node->treeWidget() != tree_)
        return nullptr;
    return reinterpret_cast<const TTreeNodeData*>(node->data(0, RecordRole).value<quintptr>());
}

void TFileViewForm::SelectFolder(const QString& path)
{
    QTreeWidgetItemIterator it(tree_);
    for (; *it; ++it) {
        const TTreeNodeData* data = NodeData(*it);
        // Channel nodes are skipped. The first folder node whose outgoing or incoming path names
        // the same folder through the path mapper is chosen; when none matches, nothing changes.
        if (data && !data->ChannelFlag
            && (SameFolder(data->OutgoingDir, path, *paths_) || SameFolder(data->IncomingDir, path, *paths_))) {
            // Setting an item that is already current emits no currentItemChanged, so the folder
            // is re-listed directly.
            if (tree_->currentItem() == *it)
                ChannelTreeViewChange();
            else
                tree_->setCurrentItem(*it);
            return;
        }
    }
}

void TFileViewForm::ChannelTreeViewChange()
{
    const TTreeNodeData* data = NodeData(tree_->currentItem());
    if (!data)
        return;
    // Folder nodes carry only one of their two paths: outgoing if set, else incoming.
    if (data->ChannelFlag)
        Folder_ = data->ChannelDir;
    else
        Folder_ = data->OutgoingDir.isEmpty() ? data->IncomingDir : data->OutgoingDir;
    ListFiles(Folder_);
    SelectLastFile();
}

// ---- The list ----

void TFileViewForm::ListFiles(const QString& folder)
{
    {
        // The reset and the column sizing run quietly, so the empty selection they pass through
        // does not touch the preview or the actions.
        const QScopedValueRollback quiet(quiet_, true);
        model_->Reset(ReadFolder(folder));
        for (int c = 0; c < FileListModel::Columns; ++c)
            list_->resizeColumnToContents(c);
    }
    stale_ = false;
    notedAtClose_.clear();
    ShowListTotals();
    UpdateActions();
}

void TFileViewForm::ShowListTotals()
{
    double total = 0;
    // Sizes are taken as unsigned 32-bit, so a stored negative int32 counts as its value up to 4
    // GiB, and summed as a double so the total cannot overflow.
    for (int row = 0; row < model_->rowCount(); ++row)
        total += double(static_cast<std::uint32_t>(model_->Entry(row).Data.Size));
    status_->SetPanelText(0, QStringLiteral("Файлов: %1").arg(model_->rowCount()));
    status_->SetPanelText(1, QStringLiteral("Размер: %1 Kб").arg(Kb(total)));
}

const TFileData* TFileViewForm::FileData(const QModelIndex& row) const
{
    // Only valid indexes of this list's model give data; any other index gives null.
    if (!row.isValid() || row.model() != model_)
        return nullptr;
    return &model_->Entry(row.row()).Data;
}

QString TFileViewForm::NameOf(int row) const
{
    return model_->Entry(row).Name;
}

QString TFileViewForm::PathOf(int row) const
{
    // Paths are built with '/', whatever the platform's separator.
    return Folder_ + u'/' + NameOf(row);
}

int TFileViewForm::FocusedRow() const
{
    const QModelIndex current = list_->selectionModel()->currentIndex();
    // -1 when the list has no current row.
    return current.isValid() ? current.row() : -1;
}

QList<int> TFileViewForm::SelectedRows() const
{
    // selectedRows reports rows whose columns are all selected; they are sorted so that the first
    // one is the topmost.
    QList<int> rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFileViewForm::SelectLastFile()
{
    {
        // The previous selection is cleared quietly; FocusRow then makes the last row current, and
        // selecting it loads the preview.
        const QScopedValueRollback quiet(quiet_, true);
        list_->clearSelection();
    }
    const int count = model_->rowCount();
    if (count == 0)
        return;
    list_->setFocus();
    FocusRow(count - 1);
}

void TFileViewForm::FocusRow(int row)
{
    {
        const QScopedValueRollback quiet(quiet_, true);
        list_->clearSelection();
    }
    QItemSelectionModel* selection = list_->selectionModel();
    // A negative row leaves the list with no current row and no selection, which disables the row
    // actions.
    if (row < 0) {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        UpdateActions();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // This selection is not made quietly: selectionChanged runs FileListViewSelectItem, which
    // loads the focused file into the preview.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(index);
    UpdateActions();
}

void TFileViewForm::FileListViewSelectItem()
{
    const QList<int> selected = SelectedRows();
    // A preview needs exactly one selected row, a current row and a known folder. With no
    // selection at all, the viewer and the panels keep what they showed.
    if (selected.size() == 1 && FocusedRow() >= 0 && !Folder_.isEmpty()) {
        const int row = selected.front();
        const QString name = NameOf(row);
        const QString path = PathOf(row);
        OemLines raw;
        QStringList lines;
        try {
            LoadOemStrings(path, raw, lines);
            // The viewer's lines and the shown path are replaced only after the file has loaded,
            // so after a failure they are both empty, never half updated.
            viewerLines_ = lines;
            shownFile_ = path;
            viewer_->setPlainText(lines.join(u'\n'));
        } catch (const FileError& e) {
            // An unreadable file empties the preview and puts the error text in panel 1 in place
            // of its size.
            ClearViewer();
            status_->SetPanelText(0, name);
            status_->SetPanelText(1, e.message());
            UpdateActions();
            return;
        }
        const TFileData& data = model_->Entry(row).Data;
        status_->SetPanelText(0, name);
        status_->SetPanelText(1, QStringLiteral("%1 Kб, %2")
                                     .arg(Kb(double(static_cast<std::uint32_t>(data.Size))),
                                          DateTimeText(FromDosDateTime(data.Time))));
    } else if (selected.size() > 1) {
        // With a group selected, no file is previewed, so printing and activation are disabled;
        // the panels show the count and the summed size.
        ClearViewer();
        double sum = 0;
        for (const int row : selected)
            sum += double(static_cast<std::uint32_t>(model_->Entry(row).Data.Size));
        status_->SetPanelText(0, QStringLiteral("Группа из %1 файлов").arg(selected.size()));
        status_->SetPanelText(1, QStringLiteral("Размер группы: %1 Kб").arg(Kb(sum)));
    }
    UpdateActions();
}

void TFileViewForm::ClearViewer()
{
    viewer_->clear();
    viewerLines_.clear();
    shownFile_.clear();
}

void TFileViewForm::UpdateActions()
{
    const int focused = FocusedRow();
    // The short-circuit keeps Entry from being read at row -1 when nothing is focused.
    const bool listed = model_->rowCount() > 0 && focused >= 0;
    const bool lines = !viewerLines_.isEmpty();
    FileDeleteAction->setEnabled(listed);
    // Both kinds of printing use the viewer's lines, so they follow the preview, not the list.
    PrintAction->setEnabled(lines);
    DOSPrintAction->setEnabled(lines);
    // The viewer must show the focused file: its lines are what is saved.
    ActivateTLGAction->setEnabled(listed && lines && model_->Entry(focused).Data.TypeText == u"LER"
                                  && shownFile_ == PathOf(focused));
}

// ---- Sorting and the view mode ----

void TFileViewForm::SortList()
{
    // The selection and the focus stay on their files.
    const QScopedValueRollback quiet(quiet_, true);
    // The model re-orders its rows in place; quiet_ keeps the moving rows from re-reading the
    // preview.
    model_->SetSort(sortColumn_, sortAscending_);
}

void TFileViewForm::SetSortColumn(int column)
{
    // The column picks its action in the order Name, Size, Type, Date, the same order as the
    // header click.
    QAction* const byColumn[] = {NameSortAction, SizeSortAction, TypeSortAction, DateSortAction};
    if (column >= 0 && column < 4)
        byColumn[column]->setChecked(true);
    // A new column starts ascending. The same column again reverses the direction: for example,
    // Size picked twice sorts smallest first, then largest first.
    if (column != sortColumn_) {
        sortColumn_ = column;
        sortAscending_ = true;
        SortDirectionAction->setData(int(Ascending));
        SortDirectionAction->setIcon(PictureIcon(*style(), Ascending));
        SortList();
    } else {
        SortDirectionActionExecute();
    }
}

void TFileViewForm::SetSortState(int column, bool ascending)
{
    sortColumn_ = column;
    sortAscending_ = ascending;
    // The direction action's data and icon follow the new direction before the list is re-sorted.
    const Picture picture = ascending ? Ascending : Descending;
    SortDirectionAction->setData(int(picture));
    SortDirectionAction->setIcon(PictureIcon(*style(), picture));
    SortList();
}

void TFileViewForm::SortDirectionActionExecute()
{
    SetSortState(sortColumn_, !sortAscending_);
}

void TFileViewForm::ViewModeActionExecute()
{
    // The report view shows the header and columns 1 to 3; the list view shows the name column
    // alone. Each call switches to the other view.
    viewReport_ = !viewReport_;
    ViewModeAction->setChecked(viewReport_);
    list_->setHeaderHidden(!viewReport_);
    for (int c = 1; c < 4; ++c)
        list_->setColumnHidden(c, !viewReport_);
    list_->setAllColumnsShowFocus(viewReport_);
    // Selection is always by whole rows, which SelectedRows relies on to find the chosen files.
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// ---- Refreshing ----

void TFileViewForm::RefreshFolder(const QString& path)
{
    // A change in any other folder is ignored; folders are compared through the path mapper.
    if (!SameFolder(path, Folder_, *paths_))
        return;
    if (!isVisible()) {
        // Listed when the window is next shown.
        stale_ = true;
        return;
    }
    const int focused = FocusedRow();
    // The focused file's name is noted so the refreshed list can focus it again.
    Relist(focused < 0 ? QString() : NameOf(focused));
}

void TFileViewForm::Relist(const QString& noted)
{
    {
        const QScopedValueRollback quiet(quiet_, true);
        // The model is updated from a fresh read of the same folder, quietly, so the intermediate
        // selections do not touch the preview.
        model_->Update(ReadFolder(Folder_));
    }
    stale_ = false;
    ShowListTotals();
    if (noted.isEmpty()) {
        // Nothing was focused: the list keeps no selection.
        FocusRow(-1);
        return;
    }
    // The first file of the noted name; the telegram itself rather than the
    // record of its transmission when both stand; else the same telegram
    // under a new extension.
    int found = model_->FirstRowStartingWith(noted);
    // For example, when "TEL00012.TLG" is gone and "TEL00012.TRS" has appeared, the second search
    // with "TEL00012." focuses the TRS file. When neither search finds a row, FocusRow(-1) leaves
    // nothing focused.
    const qsizetype dot = noted.indexOf(u'.');
    if (found < 0 && dot >= 0)
        found = model_->FirstRowStartingWith(noted.left(dot + 1));
    FocusRow(found);
}

std::function<void(const QString&)> TFileViewForm::RefreshCallback()
{
    // The form is held through a QPointer, so a callback that outlives the window does nothing
    // instead of calling a deleted form.
    return [form = QPointer<TFileViewForm>(this)](const QString& folder) {
        if (form)
            form->RefreshFolder(folder);
    };
}

} // namespace korvane
