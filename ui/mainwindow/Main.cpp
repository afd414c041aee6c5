// The MDI main window: start-up, the channels, the clock, journal notices, child windows and shut-down.
#include "ui/mainwindow/Main.h"

#include "directories/dialogs/WaitCursor.h"
#include "engine/ChannelWindowCodes.h"
#include "engine/ChannelWindowState.h"
#include "engine/DiskThread.h"
#include "engine/JournalNotifier.h"
#include "engine/TelegramNumbering.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/LocaleTime.h"
#include "platform/MessageBox.h"
#include "platform/WavePlayer.h"
#include "protocols/DriverModes.h"
#include "protocols/TxProtoc.h"
#include "serial/CommPort.h"
#include "support/FileError.h"
#include "support/Tunes.h"
#include "ui/settings/DriverModesFiles.h"
#include "ui/mainwindow/EditCommands.h"
#include "ui/mainwindow/FileCommands.h"
#include "ui/mainwindow/HelpCommands.h"
#include "ui/mainwindow/LineCommands.h"
#include "ui/mainwindow/MdiChildren.h"
#include "platform/MessageCaptions.h"
#include "ui/mainwindow/SettingsCommands.h"
#include "ui/mainwindow/StatusPanels.h"
#include "ui/mainwindow/TelegramCommands.h"
#include "ui/channel/TxChWind.h"
#include "ui/telegrams/TxEdit.h"
#include "ui/telegrams/txBadNumbers.h"
#include "ui/telegrams/txViewJrn.h"
#include "ui/mainwindow/WindowsMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace korvane {

namespace {

const QString IniName = QStringLiteral("KORVANE2.INI");
const QString CommonSection = QStringLiteral("COMMON");


// Panel 0: the blocks in use where the allocator counts them; glibc's does
// not, so there the bytes its heap holds from the system. Panel 1: the
// bytes in use.
QString MemoryText(const MemoryUsage& usage, bool blocks)
{
    if (blocks)
        return QString::number(usage.Blocks ? *usage.Blocks : usage.HeapBytes);
    return QString::number(usage.Bytes);
}

} // namespace

TMainForm::TMainForm(MainFormEnvironment env, QWidget* parent)
    : QMainWindow(parent), env_(std::move(env)), journals_(std::make_unique<JournalNotifier>())
{
    if (!env_.Time)
        env_.Time = &systemClock();
    if (!env_.Timers) {
        ownTimers_ = std::make_unique<QtTickTimerFactory>();
        env_.Timers = ownTimers_.get();
    }
    if (!env_.WaveDevices)
        env_.WaveDevices = DriverModesFiles::WaveOutputDeviceCount;
    connect(journals_.get(), &JournalNotifier::JournalChanged, this, &TMainForm::WMJournalChanged);
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

// ---- Start-up ----

void TMainForm::FormCreate()
{
    // The daily log first: everything after it may write to it.
    const QString folder =
        env_.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : env_.ProgramFolder;
    LogOff = false;
    log_ = std::make_unique<TLogFile>(folder, *env_.Time);
    LogFile = log_.get();
    // The start's own line comes first: the boxes of the start follow it.
    if (FirstTick) {
        FirstTick = false;
        LogStart();
    }
    Scanner = nullptr;

    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TMainForm::ChildActivated);
    BuildMenus();
    BuildStatusBar();
    BuildTelegramMenus(true);
    NoActiveChannels_ = 0;

    SetAppPaths(folder);
    setMinimumSize(MinWidth, MinHeight);
    ReadGeometry();

    for (QAction* item : channelsMenu_->actions()) {
        item->setVisible(false);
        item->setEnabled(false);
    }
    PortProbe_ = std::make_unique<TCommPort>(nullptr, env_.PortMap);
    const std::uint8_t mask = DetectComPorts();
    for (int n = 1; n <= kChannelCount; ++n) {
        if (mask & (1u << (n - 1))) {
            QAction* item = channelsMenu_->actions().at(n - 1);
            item->setVisible(true);
            item->setEnabled(true);
        }
    }

    profiler_.CalibrateCpuClock(*env_.Time);
    profiler_.CalibrateProfiler();
    statusBar_->SetPanelText(2, QString::asprintf("CPU clock: %.2f MHz",
                                                  static_cast<double>(profiler_.CpuClockMHz())));

    Protocol_ = std::make_unique<TProtocol>(*env_.Box, *env_.Time);
    Protocol_->SetProName(AppDir + QStringLiteral("KORVANE2.PRO"));
    Protocol_->SetIniName(AppDir + IniName);

    // The driver modes are current before any channel starts.
    ApplyDriverModes(DriverModesFiles::LoadDriverModes(AppDir, *env_.Box, env_.WaveDevices));

    RestartChannels();
    OpenWindowsPending_ = true;
    BadNumbersForm_ = nullptr;
    DeleteOldLogs(AppDir + QStringLiteral("LOG/"), 30, *env_.Time);
    setWindowTitle(QStringLiteral("Korvane ") + ProgramVersion);

    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &TMainForm::ClockTimerTimer);
    clockTimer_->start();
    exitTimer_ = new QTimer(this);
    exitTimer_->setSingleShot(true);
    connect(exitTimer_, &QTimer::timeout, this, &TMainForm::ExitTimerTimer);
    ScheduleIdle();
}

void TMainForm::ReadGeometry()
{
    const IniFile ini(AppDir + IniName);
    const int left = ini.ReadInteger(CommonSection, QStringLiteral("Left"), 0);
    const int top = ini.ReadInteger(CommonSection, QStringLiteral("Top"), 0);
    const int height = ini.ReadInteger(CommonSection, QStringLiteral("Height"), MinHeight);
    const int width = ini.ReadInteger(CommonSection, QStringLiteral("Width"), MinWidth);
    move(left, top);
    resize(width, height);
}

std::uint8_t TMainForm::DetectComPorts()
{
    std::uint8_t mask = 0;
    for (int n = 1; n <= kChannelCount; ++n) {
        PortProbe_->SetComNumber(static_cast<TComNumber>(n - 1));
        PortProbe_->Open();
        if (PortProbe_->Opened()) {
            mask |= static_cast<std::uint8_t>(1u << (n - 1));
            PortProbe_->Close();
        }
    }
    return mask;
}

bool TMainForm::ChannelActive(int channel) const
{
    const TProtocolSet* set = Protocol_ ? Protocol_->Set() : nullptr;
    return set && scanner_ && set->Channels[static_cast<std::size_t>(channel - 1)].AdapterType != 0
           && scanner_->Driver(channel) != nullptr;
}

void TMainForm::RestartChannels()
{
    QMenu* controlMenu = windows_->ControlDialogMenu();
    controlMenu->menuAction()->setEnabled(false);
    for (QAction* item : controlMenu->actions()) {
        item->setEnabled(false);
        item->setVisible(false);
    }
    for (QAction* item : channelsMenu_->actions())
        item->setChecked(false);

    FreeScanner();

    Protocol_->Reload();

    ScannerEnvironment se;
    se.Box = env_.Box;
    se.Beep = env_.Beep;
    se.Time = env_.Time;
    se.Timers = env_.Timers;
    se.Prof = &profiler_;
    se.PortMap = env_.PortMap;
    se.IniFileName = AppDir + IniName;
    se.ProgramFolder = AppDir;
    se.Closing = &Closing_;
    se.ShowTickStatistics = [this](const QString& text) { statusBar_->SetPanelText(4, text); };
    se.Waves = env_.Waves;
    se.Tunes = env_.Tunes;
    se.Printer = &printer_;
    se.RefreshFolder = [this](const QString& folder) {
        if (refreshFolder_)
            refreshFolder_(folder);
    };
    se.Directory = &lookup_;
    se.Journals = journals_.get();
    se.DiskStep = env_.DiskStep;
    if (!env_.Disk && !disk_)
        disk_ = std::make_unique<DiskThread>();
    se.Disk = Disk();
    se.NumbersLeft = numbersLeft_;
    scanner_ = std::make_unique<TTxScanner>(std::move(se), this);
    Scanner = scanner_.get();
    // A set that could not be loaded starts no channel.
    scanner_->Start(Protocol_->Set());
    if (scanner_->ActiveChannels == 0)
        NoActiveChannels_ = 1;

    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* w = qobject_cast<TTxChannelWindow*>(sub->widget());
        if (!w)
            continue;
        if (ChannelActive(w->Channel()))
            w->AttachDriver();
        else
            sub->close();
    }

    for (int c = 1; c <= kChannelCount; ++c) {
        if (!ChannelActive(c))
            continue;
        channelsMenu_->actions().at(c - 1)->setChecked(true);
        controlMenu->menuAction()->setEnabled(true);
        QAction* item = controlMenu->actions().at(c - 1);
        item->setEnabled(true);
        item->setVisible(true);
    }
    BuildTelegramMenus(false);
    ScheduleIdle();
}

void TMainForm::BuildTelegramMenus(bool create)
{
    telegrams_->BuildTelegramMenus(create);
}

void TMainForm::FreeScanner()
{
    if (!scanner_)
        return;
    // The windows let go of the old drivers before these go.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* w = qobject_cast<TTxChannelWindow*>(sub->widget()))
            w->DetachDriver();
    // What the drivers could not save of their numbers, the next drivers keep.
    numbersLeft_ = scanner_->NumbersNotSaved();
    Scanner = nullptr;
    scanner_.reset();
    // The drivers' last work (their counters, the received-telegram number,
    // their records) is queued on the disk thread; the channels that start
    // next read the numbers from the INI file and take up the work file, and
    // must find them written. The operator asked for this wait.
    if (DiskThread* disk = Disk()) {
        const WaitCursor wait;
        disk->Drain();
    }
}

void TMainForm::DriverMenuClick()
{
    settings_->DriverMenuClick();
}

// ---- MDI children ----

QMdiSubWindow* TMainForm::AddMdiChild(QWidget* child)
{
    // The sub-window takes its size from the child's size hint; the child
    // keeps the size it laid out for itself (scaled to its font) instead.
    const QSize laidOut = child->size();
    QMdiSubWindow* sub = mdi_->addSubWindow(child);
    sub->resize(sub->sizeHint() + (laidOut - child->sizeHint()).expandedTo(QSize(0, 0)));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The program's icon (the toolkit would show its own logo otherwise).
    sub->setWindowIcon(QApplication::windowIcon());
    return sub;
}

TTxChannelWindow* TMainForm::ChannelWindowOf(int channel) const
{
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* w = qobject_cast<TTxChannelWindow*>(sub->widget()); w && w->Channel() == channel)
            return w;
    return nullptr;
}

TTxChannelWindow* TMainForm::ActiveChannelWindow() const
{
    return CurrentChild<TTxChannelWindow>(mdi_);
}

QMenu* TMainForm::ControlDialogMenu() const
{
    return windows_->ControlDialogMenu();
}

EditorEnvironment TMainForm::EditorEnvironmentFor()
{
    EditorEnvironment ee;
    ee.Box = env_.Box;
    ee.Beep = env_.Beep;
    ee.Actions.FileBrowser = actions_.ViewFilesAction;
    ee.Actions.Abonents = actions_.AbonentsAction;
    ee.Actions.Countries = actions_.ViewCountriesAction;
    ee.Actions.DosPrint = actions_.DOSPrintAction;
    ee.Actions.Print = actions_.PrintAction;
    ee.Actions.Exit = actions_.ExitAction;
    ee.ExitGoesOn = [form = QPointer<TMainForm>(this)] {
        if (form)
            form->BeginExit(TMainForm::ExitAsked::Confirmed);
    };
    ee.Actions.Cut = actions_.EditCut1;
    ee.Actions.Copy = actions_.EditCopy1;
    ee.Actions.Paste = actions_.EditPaste1;
    ee.Actions.Delete = actions_.EditDelete1;
    ee.Actions.Send = actions_.SendEditAction;
    return ee;
}

void TMainForm::ShowChannelWindow(int channel)
{
    if (TTxChannelWindow* w = ChannelWindowOf(channel)) {
        BringChildToFront(mdi_, w);
        return;
    }
    ChannelWindowEnvironment ce;
    ce.Box = env_.Box;
    ce.ChannelBox = env_.ChannelBox;
    ce.IniFileName = AppDir + IniName;
    ce.Closing = &Closing_;
    ce.SoundOff = [this] { SoundOff(); };
    if (env_.Tunes)
        ce.PlayChime = [tunes = env_.Tunes] { tunes->PlayChime(); };
    ce.Actions.CallAction1 = actions_.CallAction1;
    ce.Actions.DisconAction1 = actions_.DisconAction1;
    ce.Actions.AnswerAction1 = actions_.AnswerAction1;
    ce.Actions.AskAction1 = actions_.AskAction1;
    ce.Actions.ManualAction = actions_.ManualAction;
    ce.Actions.CreateTlgAction = actions_.CreateTlgAction;
    ce.Actions.TrsmTlgAction = actions_.TrsmTlgAction;
    ce.Actions.RecTlgAction = actions_.RecTlgAction;
    ce.Actions.TrmJrnAction = actions_.TrmJrnAction;
    ce.Actions.RecJrnAction = actions_.RecJrnAction;
    auto* w = new TTxChannelWindow(std::move(ce));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->SetChannel(channel);
    w->StatusBar1()->SetPanelText(0, QString());
    connect(w, &TTxChannelWindow::LineActionsChanged, this, &TMainForm::UpdateLineActions);
    connect(w, &TTxChannelWindow::WindowClosing, this, &TMainForm::OnChannelWindowClosing);
    QMdiSubWindow* sub = AddMdiChild(w);
    w->AttachDriver();
    sub->show();
}

void TMainForm::OnChannelWindowClosing(TTxChannelWindow* window)
{
    Q_UNUSED(window);
    UpdateLineActions();
}

void TMainForm::ChildActivated(QMdiSubWindow* sub)
{
    QWidget* child = sub ? sub->widget() : nullptr;
    if (auto* w = qobject_cast<TTxChannelWindow*>(child))
        CurrentChannel_ = static_cast<std::uint16_t>(w->Channel());
    MergeChildMenus(child);
    UpdateLineActions();
}

void TMainForm::MergeChildMenus(QWidget* child)
{
    // The child's top items take the place of the main window's of the
    // same group; the channel window's "&Телетайп" (20) stands before
    // "Телеграмма" (30), the editor's "&Файл" (0) and "&Редактор" (1) first.
    // A child closed is freed before the area names the next active one:
    // its menus have then left the bar with it.
    QMenuBar* bar = menuBar();
    for (const QPointer<QAction>& a : std::as_const(mergedMenus_))
        if (a)
            bar->removeAction(a);
    mergedMenus_.clear();
    fileMenu_->menuAction()->setVisible(true);
    telegramMenu_->menuAction()->setVisible(true);

    if (auto* w = qobject_cast<TTxChannelWindow*>(child)) {
        bar->insertAction(telegramMenu_->menuAction(), w->TeletypeMenu()->menuAction());
        bar->insertAction(telegramMenu_->menuAction(), w->TelegramMenu()->menuAction());
        mergedMenus_ = {w->TeletypeMenu()->menuAction(), w->TelegramMenu()->menuAction()};
        telegramMenu_->menuAction()->setVisible(false);
    } else if (auto* e = qobject_cast<TEditForm*>(child)) {
        bar->insertAction(fileMenu_->menuAction(), e->FileMenu()->menuAction());
        bar->insertAction(telegramMenu_->menuAction(), e->EditorMenu()->menuAction());
        mergedMenus_ = {e->FileMenu()->menuAction(), e->EditorMenu()->menuAction()};
        fileMenu_->menuAction()->setVisible(false);
    }
}

void TMainForm::UpdateLineActions()
{
    lines_->UpdateEnabled();
    edits_->UpdateEnabled();
    telegrams_->UpdateEnabled();
    windows_->UpdateEnabled();
}

void TMainForm::TileHorizontally()
{
    windows_->TileHorizontally();
}

void TMainForm::TileVertically()
{
    windows_->TileVertically();
}

// ---- Per-channel telegram commands ----

void TMainForm::CreateTelegram(int channel)
{
    telegrams_->CreateTelegram(channel);
}

void TMainForm::ShowTransmitJournal(int channel)
{
    telegrams_->ShowTransmitJournal(channel);
}

void TMainForm::ShowReceiveJournal(int channel)
{
    telegrams_->ShowReceiveJournal(channel);
}

void TMainForm::ShowTransmittedTelegrams(int channel)
{
    files_->ShowTransmittedTelegrams(channel);
}

void TMainForm::ShowReceivedTelegrams(int channel)
{
    files_->ShowReceivedTelegrams(channel);
}

void TMainForm::SetFileViewForm(TFileViewForm* browser)
{
    files_->SetFileViewForm(browser);
}

void TMainForm::SetBadNumbersForm(TBadNumbersForm* form)
{
    BadNumbersForm_ = form;
    if (form)
        connect(form, &TBadNumbersForm::HelpRequested, help_, &HelpCommands::ShowTopic);
}

void TMainForm::SetDataModule(TTxDataModule* module)
{
    files_->SetDataModule(module);
}

// ---- Idle work, clock, notices ----

void TMainForm::ScheduleIdle()
{
    if (idleScheduled_)
        return;
    idleScheduled_ = true;
    // Runs once the events already queued have been handled.
    QTimer::singleShot(0, this, [this] {
        idleScheduled_ = false;
        AppIdle();
    });
}

void TMainForm::Log(const QString& line) const
{
    WriteLogLine(line);
}

void TMainForm::LogStart() const
{
    QString description, extra, system;
    GetCpuDescription(description, extra);
    Log(QStringLiteral("### Программа запускается(PV=%1) %2 %3").arg(ProgramVersion, description, extra));
    GetWindowsVersionText(system);
    Log(system);
}

void TMainForm::AppIdle()
{
    if (NoActiveChannels_ == 1) {
        NoActiveChannels_ = 0;
        const QString text = QStringLiteral("Нет активных каналов!");
        Log(text);
        env_.Box->show(text, MessageCaption(MessageIcon::Error), MessageIcon::Error, MessageButtons::Ok);
    }
    if (OpenWindowsPending_) {
        OpenWindowsPending_ = false;
        for (int c = 1; c <= kChannelCount; ++c) {
            if (!ChannelActive(c))
                continue;
            ShowChannelWindow(c);
            CurrentChannel_ = static_cast<std::uint16_t>(c);
        }
        TileHorizontally();
    }
    UpdateLineActions();
}

void TMainForm::ClockTimerTimer()
{
    statusBar_->SetPanelText(3, LongTimeText(env_.Time->now().time()));
    if (BadNumbersForm_ && BadNumbersForm_->Filled())
        BadNumbersForm_->UpdateLists();
    const MemoryUsage usage = CurrentMemoryUsage();
    statusBar_->SetPanelText(0, MemoryText(usage, true));
    statusBar_->SetPanelText(1, MemoryText(usage, false));
}

void TMainForm::WMJournalChanged(int channel, int kind)
{
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* v = qobject_cast<TViewJrnForm*>(sub->widget()); v && v->Channel() == channel && v->Kind() == kind) {
            v->RefreshJournal(channel, kind);
            return;
        }
}

void TMainForm::WMRestoreApp()
{
    if (isMinimized())
        showNormal();
}

void TMainForm::FormDestroy()
{
    // The children go after this object: no focus notice may reach it.
    disconnect(qApp, nullptr, this, nullptr);
    LogOff = true;
    if (clockTimer_)
        clockTimer_->stop();
    if (exitTimer_)
        exitTimer_->stop();
    // The children go after this object: their notices find it no more.
    disconnect(mdi_, nullptr, this, nullptr);
    // The channel windows let go of their drivers first.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* w = qobject_cast<TTxChannelWindow*>(sub->widget())) {
            disconnect(w, nullptr, this, nullptr);
            w->DetachDriver();
        }
    // The scanner stops its ticks (waiting for one in progress on the timer
    // thread) and goes before the store whose set it runs and the log.
    Scanner = nullptr;
    scanner_.reset();
    // What the channels queued for the disk is written before the program
    // ends, and before the log it may still write to goes.
    if (env_.Disk)
        env_.Disk->Drain();
    // The exit quit without the disk (work left unwritten, or a step of it
    // that hangs): nothing more is written after it said so.
    const bool withoutTheDisk = exitStatus_ != 0 || (settling_.quitting && Disk() && !Disk()->Idle());
    disk_.reset();
    PortProbe_.reset();
    if (!withoutTheDisk)
        WriteIniAtExit();
    Protocol_.reset();
    LogFile = nullptr;
    log_.reset();
}

void TMainForm::WriteIniAtExit()
{
    // One rewrite of the file for every key of the exit.
    std::vector<IniFile::Entry> entries;
    // Left and Top place the window with its frame (as move() does at the
    // next start); Width and Height are the inside (as resize() takes them).
    const QRect normal = (isMaximized() || isMinimized()) && normalGeometry().isValid() ? normalGeometry() : geometry();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    entries.push_back({CommonSection, QStringLiteral("Left"), QString::number(normal.x() - frameOffset.x())});
    entries.push_back({CommonSection, QStringLiteral("Top"), QString::number(normal.y() - frameOffset.y())});
    entries.push_back({CommonSection, QStringLiteral("Height"), QString::number(normal.height())});
    entries.push_back({CommonSection, QStringLiteral("Width"), QString::number(normal.width())});
    if (const TProtocolSet* set = Protocol_ ? Protocol_->Set() : nullptr)
        for (int c = 1; c <= kChannelCount; ++c) {
            const TTlgCounters& counters = set->Channels[static_cast<std::size_t>(c - 1)].Counters;
            entries.push_back({ChannelSectionName(c), QStringLiteral("TlgFNumberMode"), QString(counters.fNumberMode())});
            entries.push_back(
                {ChannelSectionName(c), QStringLiteral("TlgCKSNumberMode"), QString(counters.cksNumberMode())});
        }
    IniFile(AppDir + IniName).WriteEntries(entries);
}

void TMainForm::SoundOff()
{
    if (GlobalModes.SoundCardMode) {
        if (env_.Waves)
            env_.Waves->play(QString(), false); // no sound: the one playing stops
    } else if (env_.Tunes) {
        env_.Tunes->stop();
    }
}

} // namespace korvane
