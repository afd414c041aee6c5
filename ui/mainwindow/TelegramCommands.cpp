// The main window's telegram commands: new telegram, journals, number lists.
#include "ui/mainwindow/TelegramCommands.h"

#include "engine/TelegramNumbering.h"
#include "support/FileNumbering.h"
#include "ui/mainwindow/Main.h"
#include "ui/mainwindow/MainActions.h"
#include "ui/mainwindow/MdiChildren.h"
#include "ui/channel/TxChWind.h"
#include "ui/telegrams/TxEdit.h"
#include "ui/telegrams/txViewJrn.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace korvane {

// The object is parented to the form and deleted with it. form_ and actions_ are plain references,
// so the form and its actions must outlive it.
TelegramCommands::TelegramCommands(TMainForm& form, const TMainActions& actions, QMenu* telegramMenu)
    : QObject(&form), form_(form), actions_(actions)
{
    // The order of these captions is the item index that TelegramSubItemClicked switches on, 0 to
    // 4.
    const std::array<QString, 5> captions = {
        QStringLiteral("&Создание телеграммы..."), QStringLiteral("&Передача телеграмм..."),
        QStringLiteral("Принятые телеграммы..."), QStringLiteral("Журнал передачи..."),
        QStringLiteral("Журнал приема...")};
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i] = telegramMenu->addMenu(captions[i]);

    // The tool bar actions look up CurrentChannel() at the moment of the click, not when they are
    // connected.
    connect(actions.CreateTlgAction, &QAction::triggered, this, [this] { CreateTelegram(form_.CurrentChannel()); });
    connect(actions.TrmJrnAction, &QAction::triggered, this, [this] { ShowTransmitJournal(form_.CurrentChannel()); });
    connect(actions.RecJrnAction, &QAction::triggered, this, [this] { ShowReceiveJournal(form_.CurrentChannel()); });
    connect(actions.ShowBadNumbersAction, &QAction::triggered, this, [this] {
        // When BadNumbersForm() returns null, the click does nothing.
        if (TBadNumbersForm* lists = form_.BadNumbersForm())
            lists->show();
    });
}

void TelegramCommands::BuildTelegramMenus(bool create)
{
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        QMenu* item = items_[static_cast<std::size_t>(i)];
        // The create pass must run before any update pass. The update pass reads actions().at(c -
        // 1) and expects exactly these kChannelCount items, in channel order, and nothing else.
        if (create) {
            item->menuAction()->setEnabled(false);
            item->clear();
            for (int c = 1; c <= kChannelCount; ++c) {
                QAction* sub = item->addAction(ChannelItemCaption(c));
                sub->setEnabled(false);
                sub->setVisible(false);
                // i and c are captured by value, so each sub-item keeps its own command and
                // channel.
                connect(sub, &QAction::triggered, this, [this, i, c] { TelegramSubItemClicked(i, c); });
            }
            continue;
        }
        // The submenu is disabled first and enabled again by any active channel. With no active
        // channel it stays greyed.
        item->menuAction()->setEnabled(false);
        for (int c = 1; c <= kChannelCount; ++c) {
            QAction* sub = item->actions().at(c - 1);
            const bool active = form_.ChannelActive(c);
            sub->setEnabled(active);
            sub->setVisible(active);
            if (active)
                item->menuAction()->setEnabled(true);
        }
    }
}

void TelegramCommands::TelegramSubItemClicked(int item, int channel)
{
    // An item index outside 0 to 4 does nothing.
    switch (item) {
    case 0:
        CreateTelegram(channel);
        break;
    case 1:
        form_.ShowTransmittedTelegrams(channel);
        break;
    case 2:
        form_.ShowReceivedTelegrams(channel);
        break;
    case 3:
        ShowTransmitJournal(channel);
        break;
    case 4:
        ShowReceiveJournal(channel);
        break;
    default:
        break;
    }
}

void TelegramCommands::UpdateEnabled()
{
    const TTxChannelWindow* w = CurrentChild<TTxChannelWindow>(form_.MdiArea());
    // These actions are enabled only when the current MDI child is a channel window whose channel
    // is active. No current child, or a child of another kind, disables them all.
    const bool withDriver = w && form_.ChannelActive(w->Channel());
    for (QAction* a : {actions_.CreateTlgAction, actions_.TrsmTlgAction, actions_.RecTlgAction, actions_.TrmJrnAction,
                       actions_.RecJrnAction})
        a->setEnabled(withDriver);
    // The number lists need only a channel window, active or not.
    actions_.ShowBadNumbersAction->setEnabled(w != nullptr);
}

TEditForm* TelegramCommands::CreateTelegram(int channel)
{
    TEditForm* editor = NewEditor(channel);
    // The result is null when there is no scanner or the channel has no driver, and then nothing
    // is shown.
    if (!editor)
        return nullptr;
    // The empty third argument is the address line the user fills in.
    editor->StartTelegram(editor->FileName(), channel, QString());
    ShowInsideArea(form_.MdiArea(), form_.AddMdiChild(editor));
    return editor;
}

TEditForm* TelegramCommands::OpenTelegram(int channel)
{
    TEditForm* editor = NewEditor(channel);
    if (editor)
        ShowInsideArea(form_.MdiArea(), form_.AddMdiChild(editor));
    return editor;
}

// The number of a new telegram of the outgoing folder Dir: From, or one
// past the highest number that a telegram file there (whatever its state
// extension) or an open editor's file there holds, when that is higher. An
// editor not yet saved holds its name only in memory, and the channel's
// count is found again from the folder at every restart of the channels.
std::int32_t TelegramCommands::FreeTelegramNumber(const QString& dir, std::int32_t from) const
{
    std::int32_t afterFiles = 1;
    GetNextFileNumber(dir + QStringLiteral("/TEL*.*"), afterFiles);
    std::int32_t next = std::max(from, afterFiles);
    // Absolute paths are compared, so a relative Dir still matches the same folder as an editor's
    // file path.
    const QString folder = QDir(dir).absolutePath();
    for (QMdiSubWindow* sub : form_.MdiArea()->subWindowList()) {
        const auto* editor = qobject_cast<TEditForm*>(sub->widget());
        if (!editor)
            continue;
        const QFileInfo held(editor->FileName());
        // Editors on files in other folders, or whose names do not start with TEL (in any case),
        // do not count.
        if (held.absolutePath() != folder || !held.fileName().startsWith(QStringLiteral("TEL"), Qt::CaseInsensitive))
            continue;
        // Say next is 8. An open editor on TEL9 in this folder makes it 10. One on TEL3 leaves it
        // at 8.
        if (const std::int32_t number = NumberOfFileName(held.fileName()); number >= next)
            next = number + 1;
    }
    return next;
}

// An editor on the channel's next free telegram file, not yet shown; the
// number is used up.
TEditForm* TelegramCommands::NewEditor(int channel)
{
    TTxScanner* scanner = form_.ScannerObject();
    TTxChannelDriver* d = scanner ? scanner->Driver(channel) : nullptr;
    if (!d)
        return nullptr;
    std::int32_t number = 0;
    QString dir;
    {
        // The lock is held only to copy the two fields. The folder is scanned without it.
        const EngineLock lock(scanner->Mutex());
        number = d->Numbering().NextTelNo;
        dir = d->TransmDir;
    }
    number = FreeTelegramNumber(dir, number); // reads the folder: not under the lock
    {
        const EngineLock lock(scanner->Mutex());
        std::int32_t& next = d->Numbering().NextTelNo;
        // max keeps any higher value the engine set in the meantime. If NextTelNo is 5 and the
        // free number is 8, NextTelNo becomes 9.
        next = std::max(next, number + 1);
    }
    EditorEnvironment ee = form_.EditorEnvironmentFor();
    // The editor's saves go where the channels rewrite their telegrams.
    ee.Disk = [&form = form_] {
        const TTxScanner* s = form.ScannerObject();
        return s ? s->Disk() : nullptr;
    };
    auto* editor = new TEditForm(std::move(ee));
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The file is opened before the editor is added to the MDI area, so it is never shown without
    // a file.
    editor->OpenTelegram(TEditForm::TelegramFileName(dir, number), channel);
    return editor;
}

void TelegramCommands::ShowTransmitJournal(int channel)
{
    ShowJournal(channel, TViewJrnForm::TransmitKind);
}

void TelegramCommands::ShowReceiveJournal(int channel)
{
    ShowJournal(channel, TViewJrnForm::ReceiveKind);
}

// Brings up the channel's journal view of Kind, opening one when there is none.
void TelegramCommands::ShowJournal(int channel, std::uint8_t kind)
{
    QMdiArea* mdi = form_.MdiArea();
    // The first view matching both channel and kind is brought to front, and no second one is
    // made.
    for (QMdiSubWindow* sub : mdi->subWindowList())
        if (auto* v = qobject_cast<TViewJrnForm*>(sub->widget());
            v && v->Channel() == channel && v->Kind() == kind) {
            BringChildToFront(mdi, v);
            return;
        }
    TTxScanner* scanner = form_.ScannerObject();
    TTxChannelDriver* d = scanner ? scanner->Driver(channel) : nullptr;
    // Without a driver there are no journal file names, so no view is opened.
    if (!d)
        return;
    auto* view = new TViewJrnForm;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->SetChannel(channel);
    // Any kind other than TransmitKind opens the receive journal.
    if (kind == TViewJrnForm::TransmitKind)
        view->ShowTransmitJournal(d->TransmJrnFile);
    else
        view->ShowReceiveJournal(d->ReceiveJrnFile);
    ShowInsideArea(form_.MdiArea(), form_.AddMdiChild(view));
}

} // namespace korvane
