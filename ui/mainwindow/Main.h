// The MDI main window, TMainForm, and what the program entry gives it.
#pragma once

#include "engine/DiskThread.h"
#include "engine/TxScanner.h"
#include "support/LogFile.h"
#include "support/Profiler.h"
#include "ui/program/LateServices.h"
#include "ui/mainwindow/MainActions.h"
#include "ui/telegrams/txBadNumbers.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace korvane {

class Clock;
class JournalNotifier;
class MessageBox;
class StatusPanels;
class SystemBeep;
class TBadNumbersForm;
class TCommPort;
class TEditForm;
class TProtocol;
class TTxChannelWindow;
class TunePlayer;
class TViewJrnForm;
class UnsavedNumbers;
class WavePlayer;
class EditCommands;
class FileCommands;
class TFileViewForm;
class TTxDataModule;
class LineCommands;
class SettingsCommands;
class HelpCommands;
class TelegramCommands;
class WindowsMenu;
struct EditorEnvironment;
namespace serial {
class SerialPortMap;
}

// What the main window is given by the program entry (or a test).
struct MainFormEnvironment {
    MessageBox* Box = nullptr;        // the program's boxes; required
    MessageBox* ChannelBox = nullptr; // the channel windows' boxes; null: self-closing ones
    SystemBeep* Beep = nullptr;       // required
    const Clock* Time = nullptr;      // null: the system clock
    TickTimerFactory* Timers = nullptr;      // null: the program's timers
    serial::SerialPortMap* PortMap = nullptr; // null: the process-wide map
    // The program folder; empty: the folder of the program file.
    QString ProgramFolder;
    // The number of wave output devices (the driver modes' sound-card mode).
    std::function<int()> WaveDevices;
    // The sound players of the scanner (null: its sound requests wait).
    WavePlayer* Waves = nullptr;
    TunePlayer* Tunes = nullptr;
    // Where the channels' disk work runs (kept, not owned); null: a disk
    // thread of the window's own.
    DiskThread* Disk = nullptr;
    // Before every disk step of the channels' file work; empty: none.
    DiskStepHook DiskStep;
    // A line for the console; empty: the standard error.
    std::function<void(const QString&)> Console;
};

// The main window: the MDI frame of the channel windows, editors and
// journal views. Its creation is the program's start-up (the log, the
// program folder, the geometry, the port probe, the processor clock, the
// settings store, the driver modes, the channels); it owns the one
// operation that restarts all channels, the one-second clock, and the
// shut-down through "Выход".
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int HelpContext = 10;
    static constexpr int MinWidth = 600;
    static constexpr int MinHeight = 456;
    static inline const QString ProgramVersion = QStringLiteral("2.1");

    // FormCreate.
    explicit TMainForm(MainFormEnvironment env, QWidget* parent = nullptr);
    // FormDestroy.
    ~TMainForm() override;

    // The services created after this window (the program's order): the
    // subscriber directory, the automatic printing and the number lists
    // view. The running and every later scanner use them.
    void SetSubscriberLookup(SubscriberLookup* lookup) { lookup_.SetTarget(lookup); }
    void SetTelegramPrinter(TelegramPrinter* printer) { printer_.SetTarget(printer); }
    // The folder browser's refresh, which every scanner calls after writing,
    // renaming or printing a file (empty: no browser).
    void SetFolderRefresh(std::function<void(const QString&)> refresh) { refreshFolder_ = std::move(refresh); }
    // Its Help button asks for the note of its topic.
    void SetBadNumbersForm(TBadNumbersForm* form);
    void SetFileViewForm(TFileViewForm* browser);
    void SetDataModule(TTxDataModule* module);
    // The journal-changed notices of the engine.
    JournalNotifier& Journals() { return *journals_; }

    // Start-up and restart.
    std::uint8_t DetectComPorts();
    void RestartChannels();
    void BuildTelegramMenus(bool create);
    void ShowChannelWindow(int channel);
    // The idle work: start-up lines, "Нет активных каналов!", the channel windows.
    void AppIdle();
    void ClockTimerTimer();
    // The notices of the two window messages.
    void WMJournalChanged(int channel, int kind);
    void WMRestoreApp();

    // The windows tiled as "Мозаика &Горизонтально": each child as wide as
    // the area, stacked from the top, sharing the height.
    void TileHorizontally();
    void TileVertically();

    // "&Драйвер..." of "&Режимы".
    void DriverMenuClick();
    // Stops the channels: the scanner goes with its drivers and ports, and
    // what they queued for the disk is written before this returns (the
    // settings and numbers read next see it), under the wait cursor.
    void FreeScanner();

    // Shut-down. The exit goes on on a timer, step by step: no wait of it
    // runs the event loop inside a handler, so a key or click that comes
    // meanwhile (a Return key held down) never starts it again.
    // "Выход" (the command's handler): asks what the settings ask, then
    // starts the exit and returns; the window closes when it has ended.
    // False when it did not start (answered No, an editor kept open, or an
    // exit already under way). Confirmed: the operator has answered the
    // exit's question already (an editor's closing save had stopped it).
    enum class ExitAsked : std::uint8_t { AsTheSettingsSay, Confirmed };
    bool BeginExit(ExitAsked asked = ExitAsked::AsTheSettingsSay);
    // The exit has ended (ExitEnded was emitted).
    bool ExitHasEnded() const { return exitEnded_; }
    bool ConfirmExit();
    // Every open telegram editor closed, each after its own question about
    // unsaved changes; false when the operator keeps one open.
    bool CloseEditors();
    // Starts the channels' shut-down: each channel not in an alarm state
    // is taken to dialog mode and cleared down, and its last chunk is
    // written, each wait at most five steps of 50 ms; Then once all are.
    void ShutdownChannels(std::function<void()> then = {});
    // After the channels' shut-down: waits until every channel's work is
    // on disk, showing what is left in the status bar as it shrinks. As
    // long as the disk takes work, nothing is asked. When a write fails and
    // nothing more is written for a while, or the disk does nothing at all
    // for longer (it hangs), the operator is asked (Ask) whether to wait on
    // or quit; without Ask, or once a termination signal came, the program
    // then quits by itself. Meanwhile "Выход" asks at once (with Ask). A
    // quit stops the disk work first and names, in the log and on the
    // console, what is then really left unwritten, and makes ExitStatus 1;
    // nothing is written after that.
    void SettleDiskWork(bool ask, std::function<void()> then);
    // What the channels have not yet written, a line per channel; Pieces:
    // how many pieces of work that is.
    QStringList UnwrittenWork(int* pieces = nullptr) const;
    // A request to end from outside (a termination signal): the program
    // ends as "Выход" ends it, without the questions of an operator.
    void ExitOnSignal(const QString& signalName);
    // The box or dialog that waits for the operator, if any, goes as if
    // cancelled; false when none waits.
    static bool CancelWaitingBox();
    // The status the program ends with: 0, or 1 when work was left unwritten.
    int ExitStatus() const { return exitStatus_; }

    // Per-channel telegram commands.
    void CreateTelegram(int channel);
    void ShowTransmitJournal(int channel);
    void ShowReceiveJournal(int channel);
    void ShowTransmittedTelegrams(int channel);
    void ShowReceivedTelegrams(int channel);

    TProtocol& Protocol() const { return *Protocol_; }
    MessageBox& Box() const { return *env_.Box; }
    const std::function<int()>& WaveDevices() const { return env_.WaveDevices; }
    WavePlayer* Waves() const { return env_.Waves; }
    TunePlayer* Tunes() const { return env_.Tunes; }
    TBadNumbersForm* BadNumbersForm() const { return BadNumbersForm_; }
    // A channel whose adapter is on and which has a driver.
    bool ChannelActive(int channel) const;
    // Child added to the MDI area, freed when its frame closes.
    QMdiSubWindow* AddMdiChild(QWidget* child);
    // What a telegram editor opened by the main window gets.
    EditorEnvironment EditorEnvironmentFor();
    const TMainActions& Actions() const { return actions_; }
    TelegramCommands& Telegrams() const { return *telegrams_; }
    FileCommands& Files() const { return *files_; }
    WindowsMenu& Windows() const { return *windows_; }
    SettingsCommands& Settings() const { return *settings_; }
    HelpCommands& Help() const { return *help_; }
    bool Closing() const { return Closing_.load(); }
    const std::atomic<bool>& ClosingFlag() const { return Closing_; }
    int CurrentChannel() const { return CurrentChannel_; }
    void SetCurrentChannel(int channel) { CurrentChannel_ = static_cast<std::uint16_t>(channel); }
    bool OpenWindowsPending() const { return OpenWindowsPending_; }
    void SetOpenWindowsPending() { OpenWindowsPending_ = true; ScheduleIdle(); }
    int NoActiveChannels() const { return NoActiveChannels_; }
    TTxScanner* ScannerObject() const { return scanner_.get(); }
    const Profiler& Prof() const { return profiler_; }

    // Controls, for tests and screenshots.
    QMdiArea* MdiArea() const { return mdi_; }
    StatusPanels* MainStatusBar() const { return statusBar_; }
    QMenu* ChannelsMenu() const { return channelsMenu_; }      // "&Каналы" of "&Режимы"
    QMenu* ControlDialogMenu() const;                          // "&Контроль/Диалог..."
    QMenu* TelegramMenu() const { return telegramMenu_; }      // "Телегра&мма"
    QMenu* FileMenu() const { return fileMenu_; }              // "&Файл"
    QMenu* WindowsMenuBar() const { return windowsMenu_; }     // "&Окна"
    QMenu* ModesMenu() const { return modesMenu_; }            // "&Режимы"
    QMenu* HelpMenu() const { return helpMenu_; }              // "&Помощь"
    QAction* ExitAction() const { return actions_.ExitAction; }
    QAction* CallAction() const { return actions_.CallAction1; }
    QAction* AskAction() const { return actions_.AskAction1; }
    QAction* AnswerAction() const { return actions_.AnswerAction1; }
    QAction* DisconnectAction() const { return actions_.DisconAction1; }
    QAction* ManualAction() const { return actions_.ManualAction; }
    QAction* RestartProtocolAction() const { return actions_.RestartProtocolAction; }
    QAction* TileHorizontalAction() const { return actions_.WindowTileHorizontal1; }
    // The channel window of Channel among the MDI children, or null.
    TTxChannelWindow* ChannelWindowOf(int channel) const;
    TTxChannelWindow* ActiveChannelWindow() const;

signals:
    // The exit has ended (the window is closed).
    void ExitEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void BuildMenus();
    void BuildStatusBar();
    void ReadGeometry();
    void WriteIniAtExit();
    DiskThread* Disk() const { return env_.Disk ? env_.Disk : disk_.get(); }
    void ScheduleIdle();
    void Log(const QString& line) const;
    // The start's lines: the program, its processor and its system.
    void LogStart() const;
    void ChildActivated(QMdiSubWindow* window);
    void MergeChildMenus(QWidget* child);
    void UpdateLineActions();
    void OnChannelWindowClosing(TTxChannelWindow* window);
    void SoundOff();
    // The exit's steps, on its timer: Step runs once, 50 ms from now.
    void AfterStep(std::function<void()> step);
    void ExitTimerTimer();
    // Then runs once Done holds or Steps steps have passed (at least one).
    void WaitThen(std::function<bool()> done, int steps, std::function<void()> then);
    void ShutdownChannelsFrom(int channel, std::function<void()> then);
    void SettleStep();
    void SettleLater();
    // The disk's jobs begun and done since the last look; any: it moved Now.
    void NoteDiskProgress(std::uint64_t now);
    void AskAboutUnwrittenWork();
    // Quits without waiting for the disk: its work stops, and what is left
    // unwritten once no step of it runs any more is told.
    void QuitWithoutTheDisk();
    void QuitStep();
    void EndSettling();
    void EndExit();
    void ShowUnwrittenWork(const QStringList& left);

    MainFormEnvironment env_;
    std::unique_ptr<QtTickTimerFactory> ownTimers_;
    std::unique_ptr<TLogFile> log_;
    std::unique_ptr<TProtocol> Protocol_;
    std::unique_ptr<TCommPort> PortProbe_;
    std::unique_ptr<JournalNotifier> journals_;
    Profiler profiler_;
    LateSubscriberLookup lookup_;
    LateTelegramPrinter printer_;
    std::function<void(const QString&)> refreshFolder_;
    // The channels' disk work (unless the environment names one); outlives
    // every scanner, which queue their work on it.
    std::unique_ptr<DiskThread> disk_;
    std::unique_ptr<TTxScanner> scanner_;
    QPointer<TBadNumbersForm> BadNumbersForm_;

    std::atomic<bool> Closing_{false};
    int exitStatus_ = 0;
    bool signalled_ = false; // a termination signal came
    // The exit under way.
    bool exiting_ = false;
    bool exitEnded_ = false;
    QString exitLine_;              // its last log line
    QTimer* exitTimer_ = nullptr;
    std::function<void()> exitStep_;
    struct Settling {
        bool ask = false;
        std::function<void()> then;
        QStringList left;             // what was left at the last step
        int pieces = 0;
        std::uint64_t jobsBegun = 0;  // the disk jobs begun and done at the last step
        std::uint64_t jobsDone = 0;
        std::uint64_t shrunkAt = 0;   // when what is left last fell
        std::uint64_t movedAt = 0;    // when the disk last did something
        bool waiting = false;         // the next step is due on the timer
        bool quitting = false;        // the disk work stops
    } settling_;
    // What the drivers of the last scanner could not save of their numbers.
    std::array<std::shared_ptr<const UnsavedNumbers>, kChannelCount> numbersLeft_;
    std::uint16_t CurrentChannel_ = 0;
    bool OpenWindowsPending_ = false;
    int NoActiveChannels_ = 0;
    bool idleScheduled_ = false;

    QMdiArea* mdi_ = nullptr;
    StatusPanels* statusBar_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* telegramMenu_ = nullptr;
    QMenu* windowsMenu_ = nullptr;
    QMenu* modesMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* channelsMenu_ = nullptr;
    TMainActions actions_;
    LineCommands* lines_ = nullptr;
    EditCommands* edits_ = nullptr;
    TelegramCommands* telegrams_ = nullptr;
    FileCommands* files_ = nullptr;
    WindowsMenu* windows_ = nullptr;
    SettingsCommands* settings_ = nullptr;
    HelpCommands* help_ = nullptr;
    // The menus of the active child that stand in for the main window's;
    // null once the child (which owns them) is gone.
    QList<QPointer<QAction>> mergedMenus_;
};

} // namespace korvane
