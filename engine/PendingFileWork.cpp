#include "engine/PendingFileWork.h"

#include "engine/TelegramRewrites.h"

#include "engine/WaitingWork.h"
#include "engine/WorkFileFormat.h"
#include "support/FileError.h"
#include "support/OemText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace korvane {

namespace {

// How long work that failed Failures times in a row waits before its next try.
std::uint64_t RetryWait(int failures, int retryMs)
{
    const int doubled = std::min(failures - PendingFileWork::QuickRetries, 16);
    const std::uint64_t wait = std::uint64_t(retryMs) << std::max(doubled, 0);
    return std::min(wait, std::max<std::uint64_t>(PendingFileWork::MaxRetryMs, std::uint64_t(retryMs)));
}

// The name of File's damaged copy Number: <file>.damaged for the first,
// <file>.damaged-<n> for the others.
QString DamagedCopyName(const QString& file, int number)
{
    return number == 1 ? file + QStringLiteral(".damaged") : file + QStringLiteral(".damaged-%1").arg(number);
}

// The damaged copies of File that stand beside it, by number.
std::map<int, QString> DamagedCopies(const QString& file)
{
    const QFileInfo info(file);
    const QString prefix = info.fileName() + QStringLiteral(".damaged");
    std::map<int, QString> copies;
    const QStringList names =
        info.absoluteDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(prefix))
            continue;
        int number = 1;
        if (name.size() > prefix.size()) {
            const QString digits = name.mid(prefix.size() + 1);
            bool ok = false;
            number = digits.toInt(&ok);
            if (name[prefix.size()] != u'-' || !ok || number < 2 || number == std::numeric_limits<int>::max()
                || digits != QString::number(number))
                continue; // a name of another kind
        }
        copies.emplace(number, DamagedCopyName(file, number));
    }
    return copies;
}

} // namespace

PendingFileWork::PendingFileWork(QString file, DiskStepHook hook) : file_(std::move(file)), disk_(std::move(hook)) {}

bool PendingFileWork::Load()
{
    damage_ = {};
    items_.clear();
    connection_ = {};
    changed_ = false;
    loadedUnsaved_ = false;
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const bool read = f.error() == QFileDevice::NoError;
    f.close();
    WorkFileContent content = ReadWorkFileText(bytes);
    // The next save goes behind what was read, when the file ends there.
    fileSize_ = read && content.whole && content.end == bytes.size() ? content.end : -1;
    items_ = std::move(content.items);
    for (FileWorkItem& i : items_)
        i.held = true;
    connection_ = std::move(content.connection);
    if (!read || !content.whole) {
        damage_.found = true;
        damage_.itemsRead = int(items_.size());
        damage_.connectionRead = content.connectionRead;
        // Older copies go only once this one is kept, and only here, where
        // the channel's log tells which.
        if (KeepDamagedAside())
            RemoveOldDamagedCopies();
        changed_ = true; // what was read is written anew
    }
    const bool found = !items_.empty() || !connection_.id.isEmpty();
    loadedUnsaved_ = found || damage_.found;
    return found;
}

bool PendingFileWork::KeepDamagedAside()
{
    const QByteArray bytes = DiskSteps::ReadRange(file_, 0);
    const std::map<int, QString> copies = DamagedCopies(file_);
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
        // Kept already by a start that stopped before it could save what it read.
        const QString& name = it->second;
        if (DiskSteps::SameFile(name, file_)
            || (DiskSteps::SizeOf(name) == bytes.size() && DiskSteps::ReadRange(name, 0) == bytes)) {
            damage_.keptAs = name;
            return true;
        }
    }
    // Behind the newest copy, so that the numbers tell the order they were kept in.
    const QString name = DamagedCopyName(file_, copies.empty() ? 1 : copies.rbegin()->first + 1);
    if (!disk_.Link(file_, name)) {
        // A file system without a second name for a file: a copy.
        try {
            disk_.Replace(name, bytes);
        } catch (const FileError&) {
            return false;
        }
    }
    damage_.keptAs = name;
    return true;
}

void PendingFileWork::RemoveOldDamagedCopies()
{
    const std::map<int, QString> copies = DamagedCopies(file_);
    int left = int(copies.size());
    for (const auto& [number, name] : copies) {
        if (left <= KeptDamagedCopies)
            break;
        // The copy just kept stays whatever its number.
        if (name != damage_.keptAs && disk_.Remove(name)) {
            damage_.removed << name;
            --left;
        }
    }
}

bool PendingFileWork::Saved()
{
    changed_ = false;
    if (std::exchange(loadedUnsaved_, false))
        for (FileWorkItem& i : items_)
            i.held = false;
    saveFailures_ = 0;
    saveRetryAt_ = 0;
    return true;
}

bool PendingFileWork::Save(QString* error)
{
    const auto refused = [&](const QString& why) {
        saveError_ = why;
        if (error)
            *error = why;
        return false;
    };
    if (saveFailedIn_ == round_) // tried in this round already
        return refused(saveError_);
    if (!changed_)
        return Saved();
    if (now_ < saveRetryAt_) // waits as failed work waits
        return refused(saveError_);
    const auto failed = [&](const QString& why) {
        saveFailedIn_ = round_;
        ++saveFailures_;
        saveRetryAt_ = now_ + RetryWait(saveFailures_, retryMs_);
        return refused(why);
    };
    // A damaged file is never overwritten before it is kept aside.
    if (damage_.found && damage_.keptAs.isEmpty() && DiskSteps::SizeOf(file_) >= 0 && !KeepDamagedAside())
        return failed(FileError::writeFailed(file_).message());
    if (items_.empty() && connection_.id.isEmpty()) {
        // Nothing waits: no file is left behind.
        if (DiskSteps::SizeOf(file_) >= 0 && !disk_.Remove(file_))
            return failed(FileError::writeFailed(file_).message());
        fileSize_ = -1;
        return Saved();
    }
    const QByteArray text = WorkFileText(connection_, items_);
    try {
        // Behind the saves before it, with one forced write of the file, as
        // long as the file is ours as we left it and has not grown too long;
        // else written anew through the safe writer (the file and its folder).
        if (fileSize_ >= 0 && fileSize_ + text.size() <= RewriteAt && DiskSteps::SizeOf(file_) == fileSize_) {
            disk_.AppendWhole(file_, fileSize_, text);
            fileSize_ += text.size();
        } else {
            fileSize_ = -1;
            disk_.Replace(file_, text);
            fileSize_ = text.size();
        }
    } catch (const FileError& e) {
        return failed(e.message());
    }
    return Saved();
}

void PendingFileWork::Add(FileWorkItem item)
{
    // A move of the connection's blocks knows where they begin when one is already written.
    if (item.kind == FileWorkItem::Kind::Move && item.offset < 0 && item.connection == connection_.id
        && item.path == connection_.path)
        item.offset = connection_.firstOffset;
    items_.push_back(std::move(item));
    changed_ = true;
}

void PendingFileWork::SetConnection(const ConnectionInProgress& c)
{
    ConnectionInProgress next = c;
    if (!c.id.isEmpty() && c.id == connection_.id) {
        // Where its blocks stand is known here, not by the caller.
        next.path = connection_.path.isEmpty() ? c.path : connection_.path;
        next.firstOffset = connection_.firstOffset;
    }
    if (next.id == connection_.id && next.path == connection_.path && next.part == connection_.part
        && next.header == connection_.header && next.crashPath == connection_.crashPath
        && next.journalLine == connection_.journalLine)
        return;
    connection_ = std::move(next);
    changed_ = true;
}

void PendingFileWork::NoteConnectionBlocks(const QString& path, qint64 offset)
{
    connection_.path = path;
    connection_.firstOffset = offset;
    changed_ = true;
}

bool PendingFileWork::FinishCutConnection(int noiseLength)
{
    const ConnectionInProgress c = connection_;
    if (c.id.isEmpty())
        return false;
    connection_ = {};
    changed_ = true;
    const bool earlier = c.firstOffset >= 0
                         || std::any_of(items_.begin(), items_.end(),
                                        [&](const FileWorkItem& i) { return i.connection == c.id && i.block; });
    const bool last = c.part.size() > noiseLength;
    if (!earlier && !last)
        return false; // noise: no record, no journal line
    if (last) {
        FileWorkItem block;
        block.connection = c.id;
        block.path = c.path;
        block.bytes = c.header + c.part;
        block.block = true;
        block.held = loadedUnsaved_;
        items_.push_back(block);
    }
    if (!c.crashPath.isEmpty() && c.crashPath != c.path) {
        FileWorkItem move;
        move.kind = FileWorkItem::Kind::Move;
        move.connection = c.id;
        move.path = c.path;
        move.target = c.crashPath;
        move.offset = c.firstOffset;
        move.held = loadedUnsaved_;
        items_.push_back(move);
    }
    if (!c.journalPath.isEmpty()) {
        FileWorkItem journal;
        journal.connection = c.id;
        journal.path = c.journalPath;
        journal.bytes = c.journalLine;
        journal.notice = c.notice;
        journal.held = loadedUnsaved_;
        items_.push_back(journal);
    }
    return true;
}

void PendingFileWork::Number(std::uint64_t next)
{
    for (FileWorkItem& i : items_)
        if (i.serial == 0)
            i.serial = next++;
}

bool PendingFileWork::Waiting(std::uint32_t doneBit) const
{
    return waiting::DoneBit(items_, doneBit);
}

bool PendingFileWork::MarkWaiting(const QString& telegram) const
{
    return waiting::Mark(items_, telegram);
}

bool PendingFileWork::SettingWaiting(const QString& path, const QString& section, const QString& key) const
{
    return waiting::Setting(items_, path, section, key);
}

bool PendingFileWork::FileWaiting(const QString& path) const
{
    return waiting::File(items_, path);
}

bool PendingFileWork::ConnectionWaiting(const QString& connection) const
{
    return waiting::Connection(items_, connection);
}

bool PendingFileWork::Eligible(std::list<FileWorkItem>::const_iterator it, std::uint64_t now) const
{
    if (it->retryAt > now)
        return false;
    for (auto e = items_.begin(); e != it; ++e) {
        if (waiting::Touches(*e, it->path) || (it->kind == FileWorkItem::Kind::Move && waiting::Touches(*e, it->target)))
            return false; // one file's work in the order it was taken
        // A number is marked done (a setting written) after its record and
        // journal line, and a journal line names a record only once the
        // record is on disk.
        const bool journalLine = it->kind == FileWorkItem::Kind::Append && !it->block;
        if ((it->kind == FileWorkItem::Kind::Mark || it->kind == FileWorkItem::Kind::Setting || journalLine)
            && !it->connection.isEmpty() && e->connection == it->connection)
            return false;
    }
    return true;
}

void PendingFileWork::Prepare(FileWorkItem& item)
{
    if (item.kind != FileWorkItem::Kind::Append || item.offset >= 0)
        return;
    item.offset = std::max<qint64>(DiskSteps::SizeOf(item.path), 0);
    changed_ = true;
    if (!item.block)
        return;
    if (item.connection == connection_.id && (connection_.firstOffset < 0 || connection_.path != item.path)) {
        connection_.path = item.path;
        connection_.firstOffset = item.offset;
    }
    // A move of this connection's blocks begins at its first block.
    for (FileWorkItem& m : items_)
        if (m.kind == FileWorkItem::Kind::Move && m.connection == item.connection && m.path == item.path
            && m.offset < 0)
            m.offset = item.offset;
}

void PendingFileWork::Run(std::uint64_t now, const Outcome& outcome, int retryMs, const QString& only)
{
    ++round_;
    now_ = now;
    retryMs_ = retryMs;
    // Done before the file holds it, what a former run left would be done
    // again by a start after a stop: it waits for its save.
    if (loadedUnsaved_)
        Save();
    const auto taken = [&](std::list<FileWorkItem>::const_iterator it) {
        return !it->held && (only.isEmpty() || waiting::Touches(*it, only)) && Eligible(it, now);
    };
    // The work waits for the save that covers it: done without it, a stop
    // would leave an earlier save on disk, and the next start would do the
    // work again as that save knows it (a block appended to a record that
    // already holds it, a connection taken for one a crash cut). Where no
    // save stands at all, the next start finds nothing to do again, and
    // the work goes on.
    bool covered = true;
    const auto cover = [&] {
        covered = covered && (Save() || DiskSteps::SizeOf(file_) < 0);
        return covered;
    };
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (taken(it)) {
            Prepare(*it);
            saveRetryAt_ = 0; // work is tried: so is its file
        }
    cover(); // where each block lands is on disk before the block
    for (auto it = items_.begin(); it != items_.end();) {
        if (!taken(it)) {
            ++it;
            continue;
        }
        if (it->kind == FileWorkItem::Kind::Append && it->offset < 0) {
            // Its turn came only now, the work ahead of it on its file done:
            // where it lands is kept on disk before it is written, or a
            // crash would have it written twice.
            Prepare(*it);
            cover();
        } else if (it->kind == FileWorkItem::Kind::Move) {
            // The appends done before it are struck off first: done again
            // after a crash, they would find their file moved away and
            // begin it anew, and the move would take them along twice.
            cover();
        }
        if (!covered) {
            ++it; // tried again with its save
            continue;
        }
        try {
            Apply(*it);
        } catch (const FileError& e) {
            // Work that keeps failing (a folder gone) is tried ever less often.
            ++it->failures;
            it->retryAt = now + RetryWait(it->failures, retryMs);
            if (outcome.failed)
                outcome.failed(*it, e.message());
            ++it;
            continue;
        }
        const FileWorkItem done = std::move(*it);
        it = items_.erase(it);
        changed_ = true;
        // The disk took it: what waits for a fault that may be gone too is tried at once.
        for (FileWorkItem& other : items_)
            other.retryAt = 0;
        saveRetryAt_ = 0;
        if (outcome.done)
            outcome.done(done);
    }
    Save();
}

void PendingFileWork::Apply(FileWorkItem& item)
{
    switch (item.kind) {
    case FileWorkItem::Kind::Append:
        if (!item.path.isEmpty())
            disk_.AppendAt(item.path, item.offset, item.bytes);
        break;
    case FileWorkItem::Kind::Move:
        ApplyMove(item);
        break;
    case FileWorkItem::Kind::Mark:
        ApplyMark(item);
        break;
    case FileWorkItem::Kind::Setting:
        disk_.WriteSetting(item.path, item.target, item.number, QString::fromUtf8(item.bytes));
        break;
    }
}

void PendingFileWork::ApplyMove(FileWorkItem& item)
{
    const bool ours = !item.connection.isEmpty() && item.connection == connection_.id;
    if (item.bytes.isEmpty() && item.targetOffset < 0) {
        const qint64 size = DiskSteps::SizeOf(item.path);
        if (item.offset < 0 || size <= item.offset)
            return; // nothing of the connection there (moved before a crash, or never written)
        if (!item.number.isEmpty() && TelegramRewrites::FileCheck(DiskSteps::ReadRange(item.path, 0)) != item.number) {
            // A telegram sent and to be filed: another one stands under its
            // name now (put there since, or before a crash let this work be
            // done again), which was not sent. It is left for the scan.
            item.otherTelegram = true;
            return;
        }
        if (item.offset == 0 && DiskSteps::SameFile(item.path, item.target)) {
            // A rename by link and unlink that a crash cut: the unlink is all that is left.
            if (!disk_.Remove(item.path))
                throw FileError::writeFailed(item.path);
            if (ours)
                NoteConnectionBlocks(item.target, 0);
            return;
        }
        if (item.offset == 0 && DiskSteps::SizeOf(item.target) < 0 && disk_.Rename(item.path, item.target)) {
            if (ours)
                NoteConnectionBlocks(item.target, 0);
            return;
        }
        // Only this connection's blocks go: they are read out, and what is
        // read is kept on disk before either file changes.
        item.bytes = DiskSteps::ReadRange(item.path, item.offset);
        item.targetOffset = std::max<qint64>(DiskSteps::SizeOf(item.target), 0);
        changed_ = true;
        QString why;
        if (!Save(&why)) {
            // Done again after a crash without this on disk, the move would append them twice.
            item.bytes.clear();
            item.targetOffset = -1;
            throw FileError(FileError::Kind::Write, why);
        }
    }
    disk_.AppendAt(item.target, item.targetOffset, item.bytes);
    const qint64 size = DiskSteps::SizeOf(item.path);
    if (size > item.offset) {
        const qint64 from = std::max<qint64>(item.offset, 0);
        if (size - from != item.bytes.size() || DiskSteps::ReadRange(item.path, from) != item.bytes) {
            // Something else stands there now: a telegram put under the same
            // name while the append waited, or after a crash that came
            // between the removal and the save of this work. It is not what
            // was moved, and is left for the scan.
            item.sourceKept = true;
        } else if (item.offset <= 0) {
            if (!disk_.Remove(item.path))
                throw FileError::writeFailed(item.path);
        } else {
            disk_.Replace(item.path, DiskSteps::ReadRange(item.path, 0, item.offset));
        }
    }
    if (ours)
        NoteConnectionBlocks(item.target, item.targetOffset);
}

void PendingFileWork::ApplyMark(FileWorkItem& item)
{
    using Result = TelegramRewrites::MarkResult;
    const Result r = TelegramRewrites::WriteDoneMark(disk_, item.path, item.line, item.pos, item.number, item.bytes);
    item.gone = r == Result::TelegramGone;
    item.numberGone = r == Result::NumberGone;
    item.textChanged = r == Result::TextChanged;
}

} // namespace korvane
