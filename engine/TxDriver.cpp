/*
 * Drives one transmit channel. It owns the serial port object and the protocol elements built from
 * the catalog, and it copies the channel record's options into its fields. Its state is mirrored
 * to a ChannelWindow while one is attached, and each setter pushes a value only when it actually
 * changes. Log lines are parked in a pending field and announced through Events, while sounds go
 * through SoundEvents. OpenPort does its port work under the engine lock and shows any error box
 * only after releasing it.
 */
#include "engine/TxDriver.h"

#include "engine/TelegramNumbering.h"
#include "engine/elements/AdapterExchange.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/PathMapper.h"
#include "protocols/ErrorBox.h"

#include <QDir>

namespace korvane {

// Box, Beep, Time and Mutex are required. Elements come from the environment's catalog or the
// default one, and entries without a factory, or whose factory returns null, are skipped.
TTxChannelDriver::TTxChannelDriver(const EngineEnvironment& env, QObject* owner)
    : QObject(owner), env_(env)
{
    Q_ASSERT(env_.Box && env_.Beep && env_.Time && env_.Mutex);
    Port = std::make_unique<TCommPort>(nullptr, env_.PortMap);
    FirmwareBuf.assign(FirmwareBufSize, 0);
    const ElementCatalog& catalog = env_.Catalog ? *env_.Catalog : DefaultElementCatalog();
    for (const ElementCatalogEntry& entry : catalog)
        if (entry.Create)
            if (auto element = entry.Create(*this))
                Elements.push_back(std::move(element));
}

TTxChannelDriver::~TTxChannelDriver()
{
    // CurrentElement is cleared before Elements is emptied, so it never refers to a destroyed
    // element.
    ClosePort();
    CurrentElement = nullptr;
    while (!Elements.empty())
        Elements.pop_back(); // last to first
}

void TTxChannelDriver::SetChannel(std::uint8_t ch)
{
    // An unchanged channel keeps its numbering state. A new channel maps channel 1 to COM number 0
    // and discards numbering_.
    if (ch == Channel)
        return;
    Channel = ch;
    Port->SetComNumber(static_cast<TComNumber>(ch - 1));
    numbering_.reset();
}

void TTxChannelDriver::ApplyOptions(const TChannelOptions& r, const TProtocolRec& protocol)
{
    const PathMapper paths(env_.ProgramFolder);
    // protocol is kept by pointer, and FirstStep and CurrentStep point into its Elements, so it
    // must outlive their use. An empty protocol leaves no step.
    Protocol = &protocol;
    PortAddr = r.PortAddr;
    FirstStep = protocol.Elements.empty() ? nullptr : &protocol.Elements.front();
    CurrentStep = FirstStep;
    TwoPoleLine = r.LineType == kTwoPoleLine;
    AdapterType = r.AdapterType;
    Modes = r.Modes;
    CtxModes = r.CtxModes;
    AnswerBack = r.AnswerBack.text();
    TlgHeader = r.TlgHeader.text();
    TransmDir = paths.toNative(r.TransmDir.text());
    ReceiveDir = paths.toNative(r.ReceiveDir.text());
    // Missing transmit and receive folders are created; an empty path is left alone.
    for (const QString& dir : {TransmDir, ReceiveDir})
        if (!dir.isEmpty() && !QDir(dir).exists())
            QDir().mkpath(dir);
    TransmCommonFile = paths.toNative(r.TransmCommonFile.text());
    ReceiveCommonFile = paths.toNative(r.ReceiveCommonFile.text());
    TransmJrnFile = paths.toNative(r.TransmJrnFile.text());
    ReceiveJrnFile = paths.toNative(r.ReceiveJrnFile.text());
    Sounds = r.Sounds;
    ApplyCounters(r.Counters);
}

void TTxChannelDriver::OpenPort()
{
    QString failure;
    QString reason; // the device and what the system said of it
    {
        EngineLock lock(Mutex());
        Port->Open();
        if (!Port->Opened()) {
            failure = QStringLiteral("Не могу открыть COM-порт: %1-й канал").arg(Channel);
            reason = Port->LastError();
        } else if ((Modes & ChannelMode::ChkAdapter) && !Port->CheckAdapter(AdapterType == 3)) {
            failure = QStringLiteral("АВАРИЯ %1-й канал\rОтсутствует устройство TELEX").arg(Channel);
            Port->Close();
        } else {
            PortOpen = true;
            Port->SetDTRState(true);
            Port->SetBreak(true);
            OutputPolarity = 0;
        }
        LedTimerEnabled = false;
    }
    // The box waits for the operator: never with the engine lock held.
    if (!failure.isEmpty())
        showErrorBox(*env_.Box, failure, reason);
}

void TTxChannelDriver::ClosePort()
{
    // Accepts a null Port and can be called whether or not the port was open.
    if (Port)
        Port->Close();
    PortOpen = false;
    LedTimerEnabled = false;
}

void TTxChannelDriver::SetWindow(ChannelWindow* w)
{
    EngineLock lock(Mutex());
    // Attaching the same window does nothing. Detaching leaves dialog mode and restarts the
    // protocol. Attaching a new window pushes the whole current state to it.
    if (w == Window)
        return;
    Window = w;
    if (!w) {
        DialogMode = 0;
        RestartProtocol();
        return;
    }
    w->SetAnswerBackAndProtocol(AnswerBack, Protocol ? Protocol->Name : QString());
    w->SetChannelState(ChannelState);
    w->SetDialogMode(DialogMode != 0);
    w->SetElementName(CurrentStep ? CurrentStep->Name : QString());
    // In dialog mode, once the window shows Connected, the connection text replaces the element
    // name.
    if (DialogMode && w->ChannelState() == ChannelStates::Connected)
        w->SetElementName(QStringLiteral("Соединение установлено"));
}

void TTxChannelDriver::SetChannelState(std::uint8_t s)
{
    if (s == ChannelState)
        return;
    ChannelState = s;
    if (Window)
        Window->SetChannelState(s);
}

void TTxChannelDriver::SetAuxState(std::uint8_t s)
{
    if (s == AuxState)
        return;
    AuxState = s;
    if (Window)
        Window->SetAuxState(s);
}

void TTxChannelDriver::SetAlarm(std::uint8_t a)
{
    if (a == Alarm)
        return;
    Alarm = a;
    if (Window)
        Window->SetAlarmColor(a != 0);
}

void TTxChannelDriver::EnterFailureAlarm()
{
    EnterAlarm(ChannelStates::AlarmFileError);
}

// Sets the alarm colour first, then the channel and auxiliary state, then raises the alarm sound.
void TTxChannelDriver::EnterAlarm(std::uint8_t state)
{
    SetAlarm(1);
    SetChannelState(state);
    SetAuxState(state);
    SoundEvents.raise(SoundEvent::Alarm);
}

void TTxChannelDriver::StopStepping()
{
    SteppingStopped = true;
    EnterAlarm(ChannelStates::AlarmProtocolStopped);
}

void TTxChannelDriver::ShowCounters()
{
    // A counter reaches the window only when flagged as changed, and the flag is cleared even
    // without a window.
    if (RxCountChanged) {
        RxCountChanged = false;
        if (Window)
            Window->SetRxCount(RxCharCount);
    }
    if (TxCountChanged) {
        TxCountChanged = false;
        if (Window)
            Window->SetTxCount(TxCharCount);
    }
}

void TTxChannelDriver::ResetCounters()
{
    TxDone = 0;
    WruTwice = 0;
    RxCharCount = 0;
    TxCharCount = 0;
    // Flagged so that the zeroed counters reach the window on the next ShowCounters.
    RxCountChanged = true;
    TxCountChanged = true;
    ConnectionKind = 0;
}

void TTxChannelDriver::LedTimerTimer()
{
    if (Window) {
        Window->SetLedAutoBlink(ChannelLed::Tx, false);
        Window->SetLedAutoBlink(ChannelLed::Rx, false);
    }
    LedTimerEnabled = false;
}

void TTxChannelDriver::FormatNumber5(int n, QString& s)
{
    // Pads with leading zeros to at least five characters, so 42 gives "00042"; longer numbers are
    // kept whole.
    s = QString::number(n);
    while (s.size() < 5)
        s.prepend(u'0');
}

QString TTxChannelDriver::CountWords() const
{
    // Leading lines that start with '|' are not counted.
    int first = 0;
    while (first < TlgLines.size() && !TlgLines[first].isEmpty() && TlgLines[first].startsWith(u'|'))
        ++first;
    int words = 0;
    for (int i = first; i < TlgLines.size(); ++i) {
        QString line = TlgLines[i];
        // A space ends a word unless it stands at the start of what is left, so runs of spaces
        // count once. Tracing "a  b": the space at 1 counts "a", the space at 0 adds nothing, and
        // the remaining "b" counts, giving 2.
        for (qsizetype space = line.indexOf(u' '); space >= 0; space = line.indexOf(u' ')) {
            if (space > 0)
                ++words;
            line.remove(0, space + 1);
        }
        if (!line.isEmpty())
            ++words;
    }
    return QString::number(words);
}

QString TTxChannelDriver::TimeStamp() const
{
    // Seconds and milliseconds from the environment's clock, such as "07:042".
    return env_.Time->now().time().toString(QStringLiteral("ss:zzz"));
}

bool TTxChannelDriver::Closing() const
{
    // Without a Closing flag the driver is never closing.
    return env_.Closing && env_.Closing->load();
}

void TTxChannelDriver::NoteEngineLine(const QString& line)
{
    // Each call overwrites the pending line, so when two calls come before it is taken, only the
    // last remains.
    PendingEngineLine = line;
    Events.raise(DriverEvent::LogEngineLine);
}

void TTxChannelDriver::NoteStepLine(const QString& line)
{
    PendingStepLine = line;
    Events.raise(DriverEvent::LogStepLine);
}

void TTxChannelDriver::NoteExceptionLine(const QString& line)
{
    PendingExceptionLine = line;
    Events.raise(DriverEvent::LogExceptionLine);
}

} // namespace korvane
