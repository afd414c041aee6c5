// The driver's telegram numbers, kept by the channel's TelegramNumbering.

#include "engine/TxDriver.h"

#include "engine/TelegramNumbering.h"

#include <functional>
#include <utility>

namespace korvane {

namespace {

// Save, run on the disk work, with its outcome told to Noted (true: saved);
// a failed save is told, then thrown on as the disk work expects.
template <typename Save, typename Note>
std::function<void()> NotingOutcome(Save save, Note noted)
{
    return [save = std::move(save), noted = std::move(noted)]() mutable {
        try {
            save();
        } catch (...) {
            noted(false);
            throw;
        }
        noted(true);
    };
}

} // namespace

TelegramNumbering& TTxChannelDriver::Numbering()
{
    if (!numbering_) {
        numbering_ = std::make_unique<TelegramNumbering>(Channel, env_.IniFileName, *env_.Time);
        unsaved_ = std::make_shared<UnsavedNumbers>();
    }
    return *numbering_;
}

std::shared_ptr<const UnsavedNumbers> TTxChannelDriver::NumbersNotSaved()
{
    EngineLock lock(Mutex());
    Numbering();
    return unsaved_;
}

void TTxChannelDriver::TakeUnsavedNumbers(const UnsavedNumbers& left)
{
    EngineLock lock(Mutex());
    const UnsavedNumbers::Taken taken = left.ApplyTo(Numbering());
    if (taken.recNo)
        TlgRecNoSavePending = true;
    if (taken.counters)
        QueueFileWork(CountersSave(), FileWorkLane::Counters);
}

std::function<void()> TTxChannelDriver::RecNoSave(std::int32_t n)
{
    return NotingOutcome([numbers = Numbering(), n]() mutable { numbers.SaveTlgRecNo(n); },
                         [unsaved = unsaved_, n](bool saved) { unsaved->RecNoSaved(n, saved); });
}

std::function<void()> TTxChannelDriver::CountersSave()
{
    // The counters as drawn now; saves queued one after another keep their order.
    return NotingOutcome([numbers = Numbering()]() mutable { numbers.SaveTlgCounters(); },
                         [unsaved = unsaved_, numbers = Numbering()](bool saved) {
                             unsaved->CountersSaved(numbers, saved);
                         });
}

void TTxChannelDriver::ApplyCounters(const TTlgCounters& counters)
{
    EngineLock lock(Mutex());
    Numbering().SetCounters(counters);
}

void TTxChannelDriver::InitNumbers()
{
    // The folders and the INI file are read without the lock, on a copy.
    TelegramNumbering numbers = [this] {
        EngineLock lock(Mutex());
        return Numbering();
    }();
    numbers.InitNumbers(TransmDir, ReceiveDir);
    EngineLock lock(Mutex());
    TelegramNumbering& n = Numbering();
    n.TlgRecNo = numbers.TlgRecNo;
    n.NextTelNo = numbers.NextTelNo;
    n.NextDlgNo = numbers.NextDlgNo;
}

void TTxChannelDriver::NextCounter(int kind, QString& s)
{
    EngineLock lock(Mutex());
    Numbering().DrawCounter(static_cast<std::uint8_t>(kind), s);
    QueueFileWork(CountersSave(), FileWorkLane::Counters);
}

void TTxChannelDriver::SaveTlgRecNo(std::int32_t n)
{
    EngineLock lock(Mutex());
    QueueFileWork(RecNoSave(n), FileWorkLane::RecNo);
}

std::int32_t TTxChannelDriver::LoadTlgRecNo()
{
    const TelegramNumbering numbers = [this] {
        EngineLock lock(Mutex());
        return Numbering();
    }();
    return numbers.LoadTlgRecNo(); // read without the lock
}

} // namespace korvane
