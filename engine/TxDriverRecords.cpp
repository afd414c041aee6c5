// The channel driver's record files and journals: the start of a
// reception, the receive chunks and their hand-over to the file tick, the
// record file blocks, the journal lines and the adapter's program file.

#include "engine/TxDriver.h"

#include "engine/JournalNotifier.h"
#include "engine/RecordFiles.h"
#include "engine/TelegramNumbering.h"
#include "platform/Clock.h"
#include "platform/CodePages.h"
#include "support/FileError.h"
#include "support/OemText.h"

#include "platform/SafeFileWriter.h"
#include "support/FailureCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace korvane {

namespace {
// A final part of this many bytes or fewer is line noise, not a record.
constexpr int NoiseChunkLength = 5;
} // namespace

// Opens a new reception under the lock. It stamps the start, sets ConnectionKind to 1, and picks
// the record file: the shared ReceiveCommonFile when the CommonRec mode bit is set, otherwise a
// TLG file in ReceiveDir named from the current TlgRecNo. The name uses the number before it is
// advanced, so with TlgRecNo 42 the file carries 42 and 43 is the number saved.
void TTxChannelDriver::StartRecFile()
{
    EngineLock lock(Mutex());
    ConnectionStart = env_.Time->now();
    ConnectionKind = 1;
    TelegramNumbering& numbers = Numbering();
    if (Modes & ChannelMode::CommonRec) {
        ConnectionFile = ReceiveCommonFile;
    } else {
        QString n;
        FormatNumber5(numbers.TlgRecNo, n);
        ConnectionFile = ReceiveDir + QStringLiteral("/TLG") + n + QStringLiteral(".REC");
    }
    // Advanced with the common file too, so every reception uses up a number whichever file it
    // writes.
    ++numbers.TlgRecNo;
    // SaveTlgRecNoIfPending picks this flag up on the next file tick. While it is set,
    // FileTickIdle never reports the channel idle.
    TlgRecNoSavePending = true; // the INI file is written by the file tick, never here
    AdapterNote.clear();
    // The journal start and the bare file name are kept apart from ConnectionStart and
    // ConnectionFile. The receive journal line is built from them when the connection ends.
    RxJrnStart = ConnectionStart;
    RxJrnFile = QFileInfo(ConnectionFile).fileName();
    PartnerAnswerBack.clear();
    ConnTxCount = 0;
    ConnRxCount = 0;
    if (Window)
        Window->SetTelegramFile(RxJrnFile);
}

// Both callers hold the lock. ChunkWritten is cleared first, so a done bit left from an earlier
// write is not read as covering this chunk. WriteChunk is what TakeRecordWork takes to collect the
// chunks.
void TTxChannelDriver::NoteChunkHandedOver()
{
    Events.clear(DriverEvent::ChunkWritten);
    Events.raise(DriverEvent::WriteChunk);
}

// Only a length above NoiseChunkLength asks the file tick for a write. A flush returning 5 raises
// nothing, while one returning 6 raises WriteChunk. The caller gets the length either way.
int TTxChannelDriver::FlushRxBuffer()
{
    EngineLock lock(Mutex());
    const int length = Rx.Flush(NoiseChunkLength);
    if (length > NoiseChunkLength)
        NoteChunkHandedOver();
    return length;
}

void TTxChannelDriver::ResetRxBuffer()
{
    EngineLock lock(Mutex());
    Rx.Reset();
}

// The text is stored as CP1251 bytes and the byte count is returned. The write is announced even
// for zero bytes.
int TTxChannelDriver::PlaceChunk(const QString& text)
{
    EngineLock lock(Mutex());
    const QByteArray bytes = codepage::toCp1251(text);
    Rx.Place(bytes);
    NoteChunkHandedOver(); // an empty text too: its record is a header alone
    return static_cast<int>(bytes.size());
}

// The start in milliseconds, a slash and the kind, for example "1000/1"; with no valid start and
// kind 0 it is "0/0". Work items, recordConn_ and endedConn_ compare these strings to tell
// connections apart.
QString TTxChannelDriver::ConnectionId() const
{
    return QString::number(ConnectionStart.isValid() ? ConnectionStart.toMSecsSinceEpoch() : 0) + u'/'
           + QString::number(ConnectionKind);
}

// One work file per channel, kept beside the INI file, or in ProgramFolder when no INI name is
// set. Channel 3 gives ".korvane2-channel3.work".
QString TTxChannelDriver::PendingWorkFile() const
{
    const QString folder =
        env_.IniFileName.isEmpty() ? env_.ProgramFolder : QFileInfo(env_.IniFileName).absolutePath();
    return QDir(folder).filePath(QStringLiteral(".korvane2-channel%1.work").arg(Channel));
}

// Created on first use. The file name is fixed then, so a later change to the INI name does not
// move it.
ChannelFileWork& TTxChannelDriver::Work()
{
    if (!work_)
        work_ = std::make_unique<ChannelFileWork>(PendingWorkFile(), env_.DiskStep, env_.Disk);
    return *work_;
}

// Before any work object exists, nothing can be waiting.
bool TTxChannelDriver::RecordWaiting(const QString& path) const
{
    return work_ && work_->FileWaiting(path);
}

// Not done while a chunk or journal write is still requested, or while any queued item other than
// a done mark belongs to a connection. Telegram moves carry no connection and so do not count.
bool TTxChannelDriver::RecordWorkDone() const
{
    if (Events.has(DriverEvent::WriteChunk | DriverEvent::WriteTxJournal | DriverEvent::WriteRxJournal))
        return false;
    return !work_ || std::none_of(work_->Items().begin(), work_->Items().end(),
                                  [](const FileWorkItem& i) {
                                      return i.kind != FileWorkItem::Kind::Mark && !i.connection.isEmpty();
                                  });
}

// The flag is cleared and the save closure built under the lock, from the number as it stands
// then.
void TTxChannelDriver::SaveTlgRecNoIfPending()
{
    std::function<void()> save; // of a copy, taken under the lock as the line side changes it
    {
        EngineLock lock(Mutex());
        if (!TlgRecNoSavePending)
            return;
        TlgRecNoSavePending = false;
        save = RecNoSave(Numbering().TlgRecNo);
    }
    // Queued before the reception's first block, so written before it. Until
    // its end is taken, the number counts among the work not yet written.
    ++recNoSavesPosted_;
    // The first callable runs the save and returns failure text, empty on success. The second
    // receives that text.
    Work().Post(
        [save = std::move(save)]() -> QString {
            // Only FileError is turned into text here; any other exception leaves the job as it
            // is.
            try {
                save(); // touches only the INI file
            } catch (const FileError& e) {
                return e.message();
            }
            return {};
        },
        [this](const QString& failure) {
            --recNoSavesPosted_;
            // A success forgets the INI file's reported failure, so a later failure is logged
            // again.
            if (failure.isEmpty()) {
                failuresLogged_.remove(env_.IniFileName);
                return;
            }
            // Kept and tried again on the next tick; the rest of the file work goes on.
            {
                // The flag is raised again under the lock because the line side also sets it. The
                // retry builds a fresh save from the number current on that tick, which may be
                // higher.
                EngineLock lock(Mutex());
                TlgRecNoSavePending = true;
            }
            FileWorkFailed(env_.IniFileName, failure);
        });
}

// Every exception is swallowed, so a log line never stops file work.
void TTxChannelDriver::LogQuietly(const QString& line) const
{
    try {
        env_.Log(line);
    } catch (...) {
        // The daily log on a full disk: the line cannot be kept anywhere, the file work goes on.
    }
}

// Both messages concern Move items, and one item can produce both. otherTelegram means the source
// was replaced and not moved. sourceKept means it was appended to the target but changed
// afterwards, so it was not deleted.
void TTxChannelDriver::NoteSourceKept(const FileWorkItem& item) const
{
    if (item.kind == FileWorkItem::Kind::Move && item.otherTelegram)
        LogQuietly(QStringLiteral("Канал %1: [Файл \"%2\" заменен другим до переноса в \"%3\" и не перенесен]")
                       .arg(Channel)
                       .arg(item.path, item.target));
    if (item.kind == FileWorkItem::Kind::Move && item.sourceKept)
        LogQuietly(QStringLiteral("Канал %1: [Файл \"%2\" добавлен к \"%3\", но изменился после этого и не удален]")
                       .arg(Channel)
                       .arg(item.path, item.target));
}

// Each key is reported once until a success removes it from failuresLogged_; SettleRecordWork and
// the INI save do that. The log is written before the lock is taken, so the disk is not touched
// while it is held.
void TTxChannelDriver::FileWorkFailed(const QString& key, const QString& message, bool keyIsFile)
{
    if (failuresLogged_.contains(key))
        return; // told already; tried again quietly until it succeeds
    failuresLogged_.insert(key);
    LogQuietly(QStringLiteral("== Исключение: %1 [%2]").arg(message, QStringLiteral("TTxChannelDriver.FileWork")));
    EngineLock lock(Mutex());
    if (Window)
        Window->SetAlarmFile(keyIsFile ? QDir::toNativeSeparators(key) : QString());
    EnterFailureAlarm();
}

// Called under the lock from TakeRecordWork. It captures the live connection for the work file:
// the record header plus the unflushed receive buffer in OEM text. It also builds the journal
// line, with now as its end, ready to be written after a crash.
ConnectionInProgress TTxChannelDriver::CutConnection(const QString& id)
{
    ConnectionInProgress c;
    c.id = id;
    c.path = ConnectionFile;
    c.header = AnsiToOem(RecordFileHeader({ConnectionStart, ConnectionKind, AdapterNote, Numbering().TlgRecNo}));
    QByteArray part = Rx.Filling();
    AnsiToOemShort(part);
    c.part = part;
    // Kind 1 is checked against ReceiveCommonFile and any other kind against TransmCommonFile. A
    // common file keeps its own name; any other file gets .RE (receive) or .PT.
    const bool common = ConnectionFile == (ConnectionKind == 1 ? ReceiveCommonFile : TransmCommonFile);
    c.crashPath = common ? ConnectionFile
                         : ChangeFileExt(ConnectionFile, ConnectionKind == 1 ? QStringLiteral(".RE") : QStringLiteral(".PT"));
    const QDateTime now = env_.Time->now();
    const QString name = QFileInfo(c.crashPath).fileName();
    if (ConnectionKind == 1) {
        c.journalPath = ReceiveJrnFile;
        c.journalLine = AnsiToOem(
            RxJournalLine({AdapterNote, RxJrnStart, name, PartnerAnswerBack, ConnTxCount, ConnRxCount, now})
            + QStringLiteral("\r\n"));
        c.notice = JournalNotifier::ReceiveJournal;
    } else {
        c.journalPath = TransmJrnFile;
        // A cut transmission is journalled with the text of the Unk failure code as its result.
        c.journalLine = AnsiToOem(TxJournalLine({TxJrnStart, TxJrnNumber, TxJrnTelegram, name,
                                                 FailureCodeTexts[FailureCodes::Unk].toString(), JrnTxCount,
                                                 JrnRxCount, now})
                                  + QStringLiteral("\r\n"));
        c.notice = JournalNotifier::TransmitJournal;
    }
    // After a crash, SettleRecoveredWork raises TlgRecNo to at least this value.
    c.recNo = Numbering().TlgRecNo;
    return c;
}

namespace {

// What was read of a damaged work file, in the log's words.
QString RecoveredWork(const std::vector<FileWorkItem>& read, const ConnectionInProgress& connectionRead,
                      const PendingFileWork::Damage& damage)
{
    // Appends with block set count as blocks, other appends as journal lines. Three blocks and one
    // mark with itemsRead 4 give "записей 4 (блоков записи 3, отметок о передаче 1)" after the
    // connection text.
    int counts[5] = {}; // blocks, journal lines, moves, done marks, settings
    for (const FileWorkItem& i : read) {
        switch (i.kind) {
        case FileWorkItem::Kind::Append:
            ++counts[i.block ? 0 : 1];
            break;
        case FileWorkItem::Kind::Move:
            ++counts[2];
            break;
        case FileWorkItem::Kind::Mark:
            ++counts[3];
            break;
        case FileWorkItem::Kind::Setting:
            ++counts[4];
            break;
        }
    }
    static const char* const kinds[5] = {"блоков записи", "строк журнала", "переносов", "отметок о передаче",
                                         "настроек"};
    QStringList items;
    for (int k = 0; k < 5; ++k)
        if (counts[k] > 0)
            items << QStringLiteral("%1 %2").arg(QString::fromUtf8(kinds[k])).arg(counts[k]);
    // The three cases are: no connection could be read, one was read with an empty id, or a live
    // one was read.
    const QString connection = !damage.connectionRead         ? QStringLiteral("соединение в работе не прочитано")
                               : connectionRead.id.isEmpty() ? QStringLiteral("соединения в работе не было")
                                                                : QStringLiteral("соединение в работе");
    QString text = QStringLiteral("%1, записей %2").arg(connection).arg(damage.itemsRead);
    if (!items.isEmpty())
        text += QStringLiteral(" (%1)").arg(items.join(u", "));
    return text;
}

} // namespace

// Runs on the first tick only; recovered_ is set before anything that can throw. Leftovers of safe
// writes are removed from the transmit, receive and work-file folders, skipping empty names,
// before the work file is loaded.
void TTxChannelDriver::RecoverFileWork()
{
    recovered_ = true;
    for (const QString& folder : {TransmDir, ReceiveDir, QFileInfo(PendingWorkFile()).absolutePath()})
        if (!folder.isEmpty())
            RemoveSafeWriteLeftovers(folder);
    Work().Load(NoiseChunkLength);
    SettleRecoveredWork();
}

void TTxChannelDriver::SettleRecoveredWork()
{
    // An empty result means loading is not finished. recoveryRead_ stays false and FileWork calls
    // this again on later ticks.
    std::optional<ChannelFileWork::Loaded> loaded = Work().TakeLoaded();
    if (!loaded)
        return; // still being read
    recoveryRead_ = true;
    const PendingFileWork::Damage& damage = loaded->damage;
    if (damage.found)
        LogQuietly(QStringLiteral("Канал %1: [Файл работы канала %2 поврежден; %3; прочитано из него: %4]")
                       .arg(Channel)
                       .arg(Work().FileName(),
                            damage.keptAs.isEmpty() ? QStringLiteral("его копию сохранить не удалось, он остается "
                                                                     "на месте, пока она не будет сохранена")
                                                    : QStringLiteral("его копия сохранена как %1").arg(damage.keptAs),
                            RecoveredWork(loaded->read, loaded->cut, damage)));
    if (!damage.removed.isEmpty())
        LogQuietly(QStringLiteral("Канал %1: [Старые копии поврежденного файла работы канала удалены, "
                                  "хранятся %2 последние: %3]")
                       .arg(Channel)
                       .arg(PendingFileWork::KeptDamagedCopies)
                       .arg(damage.removed.join(QStringLiteral(", "))));
    // Without a work file there is no cut connection or mark to restore.
    if (!loaded->found)
        return;
    const ConnectionInProgress& cut = loaded->cut;
    if (loaded->cutFinished)
        LogQuietly(QStringLiteral("Канал %1: [Соединение прервано сбоем программы; его запись закончена: %2]")
                     .arg(Channel)
                     .arg(cut.crashPath));
    {
        EngineLock lock(Mutex());
        // With cut.recNo 43 and TlgRecNo 40, the number becomes 43 and is queued for saving. With
        // TlgRecNo 45 nothing changes.
        if (cut.recNo > Numbering().TlgRecNo) {
            Numbering().TlgRecNo = cut.recNo; // its number is never given again
            TlgRecNoSavePending = true;
        }
    }
    // Marks still queued are announced again, so the outgoing side knows those telegrams wait for
    // a done mark.
    for (const FileWorkItem& i : loaded->items)
        if (i.kind == FileWorkItem::Kind::Mark)
            Outgoing().NoteDoneMarkWaiting({i.path, i.line, i.pos, i.number, i.bytes});
}

// Everything is gathered under one hold of the lock. The work queue is filled only after it is
// released.
void TTxChannelDriver::TakeRecordWork()
{
    ChannelFileWork& work = Work();
    std::vector<FileWorkItem> items;
    std::uint32_t doneAtOnce = 0;
    bool succeeded = false;
    QString number;
    QString conn;
    ConnectionInProgress live;
    bool blockTaken = false;
    {
        EngineLock lock(Mutex());
        conn = ConnectionId();
        // A record renamed at the end of its connection (.RE, .PT) takes the
        // connection's blocks along on disk, whether a last block follows or not.
        if (conn == recordConn_ && conn != endedConn_ && !recordPath_.isEmpty() && !ConnectionFile.isEmpty()
            && ConnectionFile != recordPath_) {
            FileWorkItem move;
            move.kind = FileWorkItem::Kind::Move;
            move.connection = conn;
            move.path = recordPath_;
            move.target = ConnectionFile;
            items.push_back(move);
            recordPath_ = ConnectionFile;
        }
        // Taken before the queue is emptied: a chunk handed over meanwhile raises it again.
        if (Events.take(DriverEvent::WriteChunk))
            doneAtOnce |= DriverEvent::ChunkWritten;
        // Each chunk becomes a block with its own header. It leaves Rx as soon as it is taken; its
        // arrival on disk is reported through doneBit.
        while (Rx.ChunkPending()) {
            QByteArray text = Rx.NextChunk();
            Rx.ChunkWritten();
            if (ConnectionFile.isEmpty())
                continue; // no record is kept of this connection
            AnsiToOemShort(text);
            FileWorkItem block;
            block.connection = conn;
            block.path = ConnectionFile;
            block.bytes =
                AnsiToOem(RecordFileHeader({ConnectionStart, ConnectionKind, AdapterNote, Numbering().TlgRecNo}))
                + text;
            block.block = true;
            block.doneBit = DriverEvent::ChunkWritten;
            items.push_back(block);
            blockTaken = true;
            // These remember where the connection's blocks went, for the rename check above and
            // FileTickIdle.
            recordConn_ = conn;
            recordPath_ = ConnectionFile;
        }
        // The line is formatted only when it was asked for.
        auto journal = [&](std::uint32_t request, std::uint32_t doneBit, const QString& path, auto line,
                           int notice) {
            if (!Events.take(request))
                return;
            // Set even when no journal is kept. The connection counts as ended from then on, so it
            // is no longer cut or renamed.
            endedConn_ = conn;
            if (path.isEmpty()) {
                // With no journal, the done bit is raised at the end of this method rather than
                // after a write.
                doneAtOnce |= doneBit; // no journal is kept
                return;
            }
            FileWorkItem item;
            item.connection = conn;
            item.path = path;
            item.bytes = AnsiToOem(line() + QStringLiteral("\r\n"));
            item.doneBit = doneBit;
            item.notice = notice;
            items.push_back(item);
        };
        journal(DriverEvent::WriteTxJournal, DriverEvent::TxJournalWritten, TransmJrnFile,
                [&] {
                    return TxJournalLine({TxJrnStart, TxJrnNumber, TxJrnTelegram, TxJrnRecordFile, TxJrnResult,
                                          JrnTxCount, JrnRxCount, TxJrnEnd});
                },
                JournalNotifier::TransmitJournal);
        journal(DriverEvent::WriteRxJournal, DriverEvent::RxJournalWritten, ReceiveJrnFile,
                [&] {
                    return RxJournalLine({AdapterNote, RxJrnStart, RxJrnFile, PartnerAnswerBack, ConnTxCount,
                                          ConnRxCount, RxJrnEnd});
                },
                JournalNotifier::ReceiveJournal);
        succeeded = Events.take(DriverEvent::CallSucceeded) != 0;
        number = Number;
        // The snapshot is taken only for a connection that has a kind, has not ended and has a
        // file. Otherwise live keeps an empty id.
        if (ConnectionKind != 0 && conn != endedConn_ && !ConnectionFile.isEmpty())
            live = CutConnection(conn);
    }
    for (FileWorkItem& item : items)
        work.Add(std::move(item));
    DoneMark mark;
    // The mark carries the connection id, so it is written after that call's record and journal
    // line.
    if (succeeded && Outgoing().CallSucceeded(number, mark)) {
        FileWorkItem item;
        item.kind = FileWorkItem::Kind::Mark;
        item.connection = conn; // written after the call's record and journal line
        item.path = mark.path;
        item.line = mark.line;
        item.pos = mark.pos;
        item.number = mark.number;
        item.bytes = mark.text; // marked only while the telegram holds the text sent
        work.Add(item);
    }
    // What the connection has collected reaches the disk within about a
    // second; when a block was taken, at once, since the text kept for a
    // crash then still holds what the block holds.
    const std::uint64_t now = env_.Time->tickMs();
    // The snapshot is rewritten when a block was taken, when the connection changed (ending
    // included), or when PartSaveInterval has elapsed since the last save.
    if (blockTaken || live.id != work.Connection().id || now >= partSavedAt_ + PartSaveInterval) {
        work.SetConnection(live);
        partSavedAt_ = now;
    }
    // A bit is raised at once only when no queued item still waits to raise it. Raising it early
    // would report an earlier write as done.
    for (std::uint32_t bit : {DriverEvent::ChunkWritten, DriverEvent::TxJournalWritten, DriverEvent::RxJournalWritten})
        if ((doneAtOnce & bit) && !work.Waiting(bit))
            Events.raise(bit);
}

void TTxChannelDriver::RunRecordWork()
{
    // Runs queued work that is due, then handles the rounds it finished.
    Work().Run(env_.Time->tickMs(), static_cast<int>(ChunkRetryInterval));
    SettleRecordWork();
}

void TTxChannelDriver::SettleRecordWork()
{
    ChannelFileWork& work = Work();
    std::vector<std::pair<DoneMark, OutgoingTelegrams::MarkResult>> marks;
    QStringList folders;
    for (const ChannelFileWork::Round& round : work.TakeRounds()) {
        for (const FileWorkItem& i : round.done) {
            // A success on a path lets a later failure there be reported again.
            failuresLogged_.remove(i.path);
            if (i.kind == FileWorkItem::Kind::Mark) {
                using Result = OutgoingTelegrams::MarkResult;
                // Checked in order: telegram gone, then number gone, then text changed, otherwise
                // marked.
                marks.emplace_back(DoneMark{i.path, i.line, i.pos, i.number, i.bytes},
                                   i.gone           ? Result::TelegramGone
                                   : i.numberGone   ? Result::NumberGone
                                   : i.textChanged  ? Result::TextChanged
                                                    : Result::Marked);
                continue;
            }
            NoteSourceKept(i);
            // A move without a connection comes from MoveTelegramByWork, which reads this set.
            if (i.kind == FileWorkItem::Kind::Move && i.connection.isEmpty())
                movedTelegrams_.insert(i.path);
            const QString written = i.kind == FileWorkItem::Kind::Move ? i.target : i.path;
            // Each folder that got a block or a moved file is listed once and refreshed after all
            // rounds.
            if ((i.block || i.kind == FileWorkItem::Kind::Move) && !folders.contains(QFileInfo(written).absolutePath()))
                folders << QFileInfo(written).absolutePath();
            if (i.notice >= 0 && env_.Journals)
                env_.Journals->Post(Channel, i.notice);
            // Raised only when no other queued item still carries the same bit.
            if (i.doneBit && !work.Waiting(i.doneBit))
                Events.raise(i.doneBit);
        }
        for (const auto& [item, message] : round.failed)
            FileWorkFailed(item.path, message);
        // Each round reports whether the work file itself was saved; a success clears its earlier
        // failure.
        if (!round.saved)
            FileWorkFailed(work.FileName(), round.saveError);
        else
            failuresLogged_.remove(work.FileName());
    }
    if (env_.RefreshFolder)
        for (const QString& folder : std::as_const(folders))
            env_.RefreshFolder(folder);
    // Marks are reported after all rounds, outside the loop over the work.
    for (const auto& [mark, result] : marks)
        Outgoing().DoneMarkWritten(mark, result);
}

// Queues a whole-file move unless one for this file is already waiting or has already finished. It
// then runs the work for this file only and settles it. The result is true once per finished move,
// and the entry is forgotten when returned.
bool TTxChannelDriver::MoveTelegramByWork(const QString& from, const QString& to, const QByteArray& check)
{
    ChannelFileWork& work = Work();
    if (!work.FileWaiting(from) && !movedTelegrams_.contains(from)) {
        FileWorkItem move;
        move.kind = FileWorkItem::Kind::Move;
        move.path = from;
        move.target = to;
        move.offset = 0; // the whole file
        move.number = check; // and only the telegram that was sent
        work.Add(move);
    }
    // The third argument limits this run to items for from.
    work.Run(env_.Time->tickMs(), static_cast<int>(ChunkRetryInterval), from);
    SettleRecordWork();
    return movedTelegrams_.remove(from);
}

bool TTxChannelDriver::LoadFirmware(const QString& path, std::int32_t size)
{
    // Sizes from 0 up to FirmwareBufSize inclusive are accepted; one byte more is refused. A
    // refused file is logged and shown in the window, unless it is closing, and false is returned.
    if (size < 0 || size > FirmwareBufSize) {
        const QString why = QStringLiteral("Файл %1 (%2 байт) больше буфера адаптера (%3 байт) и не загружен")
                                .arg(path)
                                .arg(size)
                                .arg(FirmwareBufSize);
        env_.Log(QStringLiteral("Канал %1: [%2]").arg(Channel).arg(why));
        // The box waits for the operator: the window's timer shows it, never the file tick.
        EngineLock lock(Mutex());
        if (Window && !Closing())
            Window->SetAdapterProgramError(why);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(path);
    // A short read throws. FileWork catches the FileError and logs it, and the rest of the tick
    // goes on.
    const QByteArray image = file.read(size);
    if (image.size() != size)
        throw FileError::readFailed(path);
    // The buffer and its size change only under the lock, after the whole image has been read.
    EngineLock lock(Mutex());
    std::copy(image.begin(), image.end(), FirmwareBuf.begin());
    FirmwareSize = size;
    return true;
}

} // namespace korvane
