// The main window's commands that open the program's other windows.
#include "ui/mainwindow/FileCommands.h"

#include "directories/dialogs/DirectoryDialogEnvironment.h"
#include "directories/dialogs/TXCONTRY.h"
#include "directories/dialogs/Txabnent.h"
#include "engine/TxScanner.h"
#include "ui/mainwindow/Main.h"
#include "ui/mainwindow/HelpCommands.h"
#include "ui/mainwindow/MainActions.h"
#include "ui/mainwindow/MdiChildren.h"
#include "ui/mainwindow/TelegramCommands.h"
#include "ui/about/TxAbout.h"
#include "ui/telegrams/TxEdit.h"
#include "ui/telegrams/TxFileView.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace korvane {

namespace {

// A telegram editor as the subscriber directory addresses it.
class EditorAddressee final : public TelegramAddressee {
public:
    explicit EditorAddressee(QMdiArea* mdi) : mdi_(mdi) {}
    // A single instance serves every request; each call to FirstEditor or NewTelegram points it at
    // another editor.
    void Target(TEditForm* editor) { editor_ = editor; }
    void InsertNumberLine(const QString& number) override
    {
        if (editor_)
            editor_->InsertNumberLine(number);
    }
    void ShowInFront() override
    {
        if (editor_)
            BringChildToFront(mdi_, editor_);
    }

private:
    QMdiArea* mdi_;
    // A QPointer goes null when its editor is deleted, so calls made after that editor's window
    // has closed do nothing.
    QPointer<TEditForm> editor_;
};

// Window in front of the program's others with the focus, as a second
// start brings the main window back: restored when the operator minimised
// it, maximised again when it was before.
void BringToFront(QWidget* window)
{
    // Only the minimised bit is cleared, so a window that was maximised comes back maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// The form is this object's QObject parent, so these commands are deleted along with the form.
FileCommands::FileCommands(TMainForm& form, const TMainActions& actions)
    : QObject(&form), form_(form), addressee_(std::make_unique<EditorAddressee>(form.MdiArea()))
{
    connect(actions.ViewFilesAction, &QAction::triggered, this, &FileCommands::ViewFiles);
    // The channel is read when the action fires, not when it is connected.
    connect(actions.TrsmTlgAction, &QAction::triggered, this,
            [this] { ShowTransmittedTelegrams(form_.CurrentChannel()); });
    connect(actions.RecTlgAction, &QAction::triggered, this, [this] { ShowReceivedTelegrams(form_.CurrentChannel()); });
    connect(actions.AbonentsAction, &QAction::triggered, this, &FileCommands::ShowAbonents);
    connect(actions.ViewCountriesAction, &QAction::triggered, this, &FileCommands::ShowCountries);
    connect(actions.AboutAction1, &QAction::triggered, this, &FileCommands::ShowAbout);
}

FileCommands::~FileCommands() = default;

void FileCommands::SetFileViewForm(TFileViewForm* browser)
{
    browser_ = browser;
}

void FileCommands::ViewFiles()
{
    // Nothing happens until SetFileViewForm has supplied the browser.
    if (!browser_)
        return;
    browser_->FillChannelTree(form_.ScannerObject());
    BringToFront(browser_);
}

bool FileCommands::ShowBrowserOn(int channel, bool outgoing)
{
    TTxScanner* scanner = form_.ScannerObject();
    // With no scanner there is no driver, so the browser is left as it was.
    TTxChannelDriver* d = scanner ? scanner->Driver(channel) : nullptr;
    if (!browser_ || !d)
        return false;
    browser_->FillChannelTree(scanner);
    browser_->SelectFolder(outgoing ? d->TransmDir : d->ReceiveDir);
    return true;
}

void FileCommands::ShowTransmittedTelegrams(int channel)
{
    if (!ShowBrowserOn(channel, true))
        return;
    // Ascending with no column, then the date command: oldest first.
    browser_->SetSortState(TFileViewForm::NoColumn, true);
    browser_->SetSortColumn(TFileViewForm::DateColumn);
    // The last file is selected under the date order set just above.
    browser_->SelectLastFile();
    ViewFiles();
}

void FileCommands::ShowReceivedTelegrams(int channel)
{
    if (!ShowBrowserOn(channel, false))
        return;
    browser_->SelectLastFile();
    ViewFiles();
}

void FileCommands::ShowAbonents()
{
    // Without a data module, neither directory window opens.
    if (!module_)
        return;
    // The subscriber directory is created once and kept. Later calls only bring it to the front,
    // and it is given this object as its Desk.
    if (!abonents_) {
        DirectoryDialogEnvironment env;
        env.Box = &form_.Box();
        env.Desk = this;
        abonents_ = std::make_unique<TAbonentAddressDlg>(*module_, std::move(env), &form_);
    }
    BringToFront(abonents_.get());
}

void FileCommands::ShowCountries()
{
    if (!module_)
        return;
    DirectoryDialogEnvironment env;
    env.Box = &form_.Box();
    // The country list is a fresh modal dialog each time and gets no Desk.
    TCountryDBListDlg dialog(*module_, std::move(env), &form_);
    dialog.exec();
}

void FileCommands::ShowAbout()
{
    TfrmAbout about(&form_);
    // The About box's help requests go to the main window's help commands until exec returns.
    connect(&about, &TfrmAbout::HelpRequested, &form_.Help(), &HelpCommands::ShowTopic);
    about.exec();
}

int FileCommands::CurrentChannel() const
{
    return form_.CurrentChannel();
}

bool FileCommands::ChannelHasDriver(int channel) const
{
    return form_.ScannerObject() && form_.ScannerObject()->Driver(channel) != nullptr;
}

TelegramAddressee* FileCommands::FirstEditor()
{
    // The first child in subWindowList order that is a telegram editor wins. An address returned
    // earlier now points at this editor too.
    for (QMdiSubWindow* sub : form_.MdiArea()->subWindowList())
        if (auto* e = qobject_cast<TEditForm*>(sub->widget())) {
            static_cast<EditorAddressee&>(*addressee_).Target(e);
            return addressee_.get();
        }
    return nullptr;
}

TelegramAddressee* FileCommands::NewTelegram(int channel)
{
    // The directory puts its subscriber's address line in: the new
    // telegram holds that one line and no empty one besides.
    TEditForm* e = form_.Telegrams().OpenTelegram(channel);
    // If no editor could be opened, there is nothing for the directory to address.
    if (!e)
        return nullptr;
    static_cast<EditorAddressee&>(*addressee_).Target(e);
    return addressee_.get();
}

} // namespace korvane
