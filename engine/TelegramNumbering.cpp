/*
 * Draws a channel's telegram numbers from two counters that restart by date, and keeps them in the
 * channel's INI section together with the received-telegram number; file numbers come from folder
 * scans. DrawCounter works out the date change since the last draw, resets counters due for it and
 * hands out one number, and NextCounter adds the save, which throws FileError on failure.
 * UnsavedNumbers, under its own mutex, holds values whose save failed so ApplyTo can give them to
 * another TelegramNumbering.
 */
#include "engine/TelegramNumbering.h"

#include "platform/IniFile.h"
#include "protocols/ChannelOptions.h"
#include "protocols/TxProtoc.h"
#include "support/FileError.h"
#include "support/FileNumbering.h"

#include <utility>

namespace korvane {

namespace {

const QString kDayKey = QStringLiteral("TlgCntDay");
const QString kMonthKey = QStringLiteral("TlgCntMonth");
const QString kFullNumberKey = QStringLiteral("TlgCntFullNumber");
const QString kCksNumberKey = QStringLiteral("TlgCntCKSNumber");
const QString kRecNoKey = QStringLiteral("TlgRecNo");

// Zero-based calendar quarter: month 3 gives 0, month 4 gives 1, month 12 gives 3.
int quarterOf(int month)
{
    return (month - 1) / 3;
}

} // namespace

TelegramNumbering::TelegramNumbering(int channel, QString iniFileName, const Clock& clock)
    : m_channel(channel), m_iniFileName(std::move(iniFileName)), m_clock(clock)
{
}

void TelegramNumbering::SetCounters(const TTlgCounters& counters)
{
    TlgCntDay = counters.Day;
    TlgCntMonth = counters.Month;
    TlgCntFullNumber = counters.FullNumber;
    FNumberMode = counters.fNumberMode();
    TlgCntCKSNumber = counters.CKSNumber;
    CKSNumberMode = counters.cksNumberMode();
}

bool TelegramNumbering::CounterResetDue(QChar mode, std::uint8_t change)
{
    if (mode == CounterResetMode::EveryDay)
        return change >= DateChange::Day;
    if (mode == CounterResetMode::EveryMonth)
        return change >= DateChange::Month;
    if (mode == CounterResetMode::EveryQuarter)
        return change >= DateChange::Quarter;
    if (mode == CounterResetMode::EveryYear)
        return change >= DateChange::Year;
    return false;
}

std::uint8_t TelegramNumbering::DateChangeSince(std::uint8_t lastDay, std::uint8_t lastMonth, const QDate& today)
{
    const int d = today.day();
    const int m = today.month();
    // A zero month (nothing drawn yet) lands here, so the first draw restarts every counter whose
    // rule resets at all.
    if (lastMonth < 1 || lastMonth > 12)
        return DateChange::Year;
    if (m == lastMonth) {
        if (d == lastDay)
            return DateChange::None;
        // Example: last draw 20.5, today 10.5: that 20.5 must lie in an earlier year, so Year.
        return d > lastDay ? DateChange::Day : DateChange::Year;
    }
    if (m < lastMonth)
        return DateChange::Year;
    // Example: last 15.3, today 2.4: quarters 0 and 1 differ, so Quarter; last 10.2, today 1.3:
    // both quarter 0, so Month.
    return quarterOf(m) != quarterOf(lastMonth) ? DateChange::Quarter : DateChange::Month;
}

void TelegramNumbering::NextCounter(std::uint8_t kind, QString& s)
{
    DrawCounter(kind, s);
    SaveTlgCounters();
}

void TelegramNumbering::DrawCounter(std::uint8_t kind, QString& s)
{
    const QDate today = m_clock.today();
    const std::uint8_t change = DateChangeSince(TlgCntDay, TlgCntMonth, today);
    // Both counters follow their own rules whichever kind is drawn, since the date of the last
    // draw is shared and is overwritten below. With the defaults, a Month change resets the CKS
    // counter (daily) and the full one (monthly).
    if (CounterResetDue(CKSNumberMode, change))
        TlgCntCKSNumber = 1;
    if (CounterResetDue(FNumberMode, change))
        TlgCntFullNumber = 1;

    std::uint16_t& counter = kind != 0 ? TlgCntCKSNumber : TlgCntFullNumber;
    s = QString::number(counter);
    // The number handed out is the value before the increment; 65535 gives "65535" and leaves the
    // counter at 0.
    counter = static_cast<std::uint16_t>(counter + 1);

    // The last-draw date is updated only after the reset check above, which compares against the
    // old date.
    TlgCntMonth = static_cast<std::uint8_t>(today.month());
    TlgCntDay = static_cast<std::uint8_t>(today.day());
}

void TelegramNumbering::SaveTlgCounters()
{
    // One rewrite of the file for the four: all of them are written or none,
    // so a failed save never leaves a new date beside an old number.
    IniFile ini(m_iniFileName);
    const QString section = ChannelSectionName(m_channel);
    if (!ini.WriteEntries({{section, kDayKey, QString::number(TlgCntDay)},
                           {section, kMonthKey, QString::number(TlgCntMonth)},
                           {section, kFullNumberKey, QString::number(TlgCntFullNumber)},
                           {section, kCksNumberKey, QString::number(TlgCntCKSNumber)}}))
        throw FileError::writeFailed(m_iniFileName);
}

void TelegramNumbering::SaveTlgRecNo(std::int32_t n)
{
    IniFile ini(m_iniFileName);
    if (!ini.WriteInteger(ChannelSectionName(m_channel), kRecNoKey, n))
        throw FileError::writeFailed(m_iniFileName);
}

std::int32_t TelegramNumbering::LoadTlgRecNo() const
{
    const IniFile ini(m_iniFileName);
    return ini.ReadInteger(ChannelSectionName(m_channel), kRecNoKey, 1);
}

void TelegramNumbering::InitNumbers(const QString& transmDirNative, const QString& receiveDirNative)
{
    TlgRecNo = LoadTlgRecNo();
    // A stored 1 is treated like a missing key, so the receive folder is scanned and the number
    // never falls back onto a used file.
    if (TlgRecNo == 1)
        GetNextFileNumber(receiveDirNative + QStringLiteral("/TLG*.*"), TlgRecNo);
    GetNextFileNumber(transmDirNative + QStringLiteral("/TEL*.*"), NextTelNo);
    GetNextFileNumber(transmDirNative + QStringLiteral("/DLG*.PT?"), NextDlgNo);
}

void UnsavedNumbers::CountersSaved(const TelegramNumbering& numbers, bool saved)
{
    const std::lock_guard lock(mutex_);
    // A save that succeeds drops any older failed values, so a later ApplyTo cannot roll the
    // counters back to them.
    if (saved)
        counters_.reset();
    else
        counters_ = Counters{numbers.TlgCntDay, numbers.TlgCntMonth, numbers.TlgCntFullNumber, numbers.TlgCntCKSNumber};
}

void UnsavedNumbers::RecNoSaved(std::int32_t n, bool saved)
{
    const std::lock_guard lock(mutex_);
    if (saved)
        recNo_.reset();
    else
        recNo_ = n;
}

UnsavedNumbers::Taken UnsavedNumbers::ApplyTo(TelegramNumbering& numbers) const
{
    const std::lock_guard lock(mutex_);
    Taken taken;
    if (counters_) {
        numbers.TlgCntDay = counters_->day;
        numbers.TlgCntMonth = counters_->month;
        numbers.TlgCntFullNumber = counters_->full;
        numbers.TlgCntCKSNumber = counters_->cks;
        taken.counters = true;
    }
    // Only a higher pending number is taken. If the target already has 40 (say from a folder scan)
    // and 35 was unsaved, 40 stays.
    if (recNo_ && *recNo_ > numbers.TlgRecNo) {
        numbers.TlgRecNo = *recNo_;
        taken.recNo = true;
    }
    return taken;
}

} // namespace korvane
