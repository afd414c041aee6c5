/*
 * Carries out the disk steps on a channel's outgoing telegram files. Read takes a file whole
 * together with the identity of what it read. Replace, Rename and Remove act on a name only while
 * stat still reports that same identity. Rewrite wraps reading and replacing in a loop of up to
 * Reads attempts, and a caller's callback edits the lines on each attempt. WriteDoneMark and
 * WriteBlockedMark build on Rewrite, and SaveOperatorTelegram runs its own loop of the same shape.
 * The mark helpers work only in the leading address lines, where they find a '#' before a number
 * by its recorded place or by search.
 */
#include "engine/TelegramRewrites.h"

#include "engine/DiskThread.h"
#include "engine/OutgoingTelegrams.h"
#include "support/FileError.h"
#include "support/OemText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Packs a stat result into the fields FileIdentity compares. The modification time is folded into
// nanoseconds, so a rewrite within the same second still changes the identity when the file system
// keeps sub-second times. For example, tv_sec 10 and tv_nsec 5 give 10000000005.
FileIdentity IdentityOfStat(const struct stat& st)
{
    FileIdentity id;
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = st.st_size;
    id.changedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

// Converts the lines to the OEM form and lets OemFileBytes join them into whole file contents, the
// form Replace writes.
QByteArray FileBytes(const QStringList& lines)
{
    OemLines raw;
    StringsToOem(lines, raw);
    return OemFileBytes(raw);
}

} // namespace

QStringList TelegramCopy::Lines() const
{
    return OemBytesToLines(bytes);
}

// Kept out of the header's template, so the header needs only a forward declaration of DiskThread.
void TelegramRewrites::PostJob(DiskThread* disk, std::function<void()> job)
{
    disk->Post(std::move(job));
}

// ---------------------------------------------------------------- the steps

FileIdentity TelegramRewrites::IdentityOf(const QString& path)
{
    // A name that cannot be stat'ed, or is not a regular file, gives a default identity with
    // exists false. That is the same identity a copy of a missing file carries, so Replace over
    // such a copy succeeds only while no regular file stands there.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return IdentityOfStat(st);
}

TelegramCopy TelegramRewrites::Read(const QString& path)
{
    TelegramCopy copy;
    copy.path = path;
    // On each try the identity is taken before and after readAll; when the two differ, the file is
    // opened again. After the last try, the final reading is returned even when its identities
    // still differed.
    for (int read = 0; read < Reads; ++read) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            struct stat st {};
            // The open failed, so a missing name (a copy with no identity) is told apart from one
            // that exists but cannot be opened, which throws.
            if (::stat(QFile::encodeName(path).constData(), &st) == 0) // there, whatever it is
                throw FileError::openFailed(path);
            return copy; // no such file
        }
        struct stat before {};
        struct stat after {};
        if (::fstat(file.handle(), &before) != 0)
            throw FileError::readFailed(path);
        copy.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError || ::fstat(file.handle(), &after) != 0)
            throw FileError::readFailed(path);
        // The identity is taken after the reading, so a later comparison matches the state the
        // bytes came from.
        copy.identity = IdentityOfStat(after);
        // Written in place while it was read (by another program): read again.
        if (IdentityOfStat(before) == copy.identity)
            break;
    }
    return copy;
}

bool TelegramRewrites::Replace(const DiskSteps& disk, const TelegramCopy& copy, const QByteArray& data)
{
    // The identity test is handed to ReplaceIf as a callback rather than checked here, so
    // DiskSteps decides when it runs relative to its write.
    return disk.ReplaceIf(copy.path, data, [&] { return IdentityOf(copy.path) == copy.identity; });
}

bool TelegramRewrites::Rename(const DiskSteps& disk, const FileIdentity& read, const QString& path, const QString& to)
{
    if (IdentityOf(path) != read)
        return false;
    // Where DiskSteps::SameFile holds for the two names, the file is removed rather than renamed.
    return DiskSteps::SameFile(path, to) ? disk.Remove(path) : disk.Rename(path, to);
}

bool TelegramRewrites::Remove(const DiskSteps& disk, const FileIdentity& read, const QString& path)
{
    // Nothing is removed when the name now holds another file or none.
    return IdentityOf(path) == read && disk.Remove(path);
}

QStringList TelegramRewrites::Delete(const QStringList& paths)
{
    QStringList failed;
    // A failed remove counts as a failure only while the file still exists afterwards; a path
    // already gone counts as deleted.
    for (const QString& path : paths)
        if (!QFile::remove(path) && QFileInfo::exists(path))
            failed << path;
    return failed;
}

bool TelegramRewrites::Move(const QString& from, const QString& to)
{
    return RenameNoReplace(from, to);
}

TelegramRewrites::Rewritten TelegramRewrites::Rewrite(const DiskSteps& disk, const QString& path,
                                                      const std::function<bool(QStringList&)>& change)
{
    // Each attempt reads afresh and calls change again on the new lines. A callback must therefore
    // reset any result it records on every call.
    for (int read = 0; read < Reads; ++read) {
        const TelegramCopy copy = Read(path);
        if (!copy.Exists())
            return Rewritten::Gone; // deleted meanwhile: it stays deleted
        QStringList lines = copy.Lines();
        if (!change(lines))
            return Rewritten::Left;
        // Written beside the telegram and renamed over it: a crash leaves
        // the old or the new one whole.
        if (Replace(disk, copy, FileBytes(lines)))
            return Rewritten::Written;
        // Another file under the name by now: the change is made on it.
    }
    // All Reads attempts found the file changed between reading and replacing.
    throw FileError::writeFailed(path);
}

TelegramRewrites::MarkResult TelegramRewrites::WriteDoneMark(const DiskSteps& disk, const QString& path, int line,
                                                             int pos, const QString& number, const QByteArray& text)
{
    MarkResult result = MarkResult::Marked;
    const Rewritten rewritten = Rewrite(disk, path, [&](QStringList& lines) {
        // Reset on every call because Rewrite may call this lambda once per attempt, and an
        // earlier attempt's outcome must not carry over.
        result = MarkResult::Marked;
        if (!ApplyDoneMark(lines, line, pos, number)) {
            // Marked already (done again after a crash), or the number is no
            // longer there: then it was not done, and is not taken as done.
            if (!DoneMarkStands(lines, number))
                result = MarkResult::NumberGone;
            return false;
        }
        if (!text.isEmpty() && TextCheck(lines) != text) {
            // Replaced or rewritten during the call: what stands there now was not sent.
            result = MarkResult::TextChanged;
            return false;
        }
        return true;
    });
    // Gone overrides whatever the lambda recorded. Left together with Marked means the '*' was
    // found standing already.
    return rewritten == Rewritten::Gone ? MarkResult::TelegramGone : result;
}

void TelegramRewrites::WriteBlockedMark(const DiskSteps& disk, const QString& path, int line, int pos,
                                        const QString& number)
{
    Rewrite(disk, path, [&](QStringList& lines) {
        if (!MarkStandsAt(lines, line, pos, number))
            return false; // changed meanwhile: the scan reads it again
        // pos is 1-based, hence pos - 1.
        lines[line][pos - 1] = u'~';
        return true;
    });
}

TelegramRewrites::OperatorSaved TelegramRewrites::SaveOperatorTelegram(const DiskSteps& disk, const OperatorSave& save)
{
    using Result = OperatorSaved::Result;
    OperatorSaved saved;
    try {
        // The checks on each attempt run as follows. A save that is not own and not replace
        // refuses as soon as any file exists. An own save whose file is gone asks FiledAs whether
        // it was filed. An own file whose bytes differ from written is accepted only when channel
        // marks explain the difference, and those marks are carried into the lines. Replace skips
        // every check.
        for (int read = 0; read < Reads; ++read) {
            const TelegramCopy copy = Read(save.path);
            QStringList lines = save.lines;
            if (!save.replace) {
                if (!save.own) {
                    if (copy.Exists()) {
                        saved.result = Result::Exists;
                        return saved;
                    }
                } else if (!copy.Exists()) {
                    saved.filedAs = FiledAs(save.path, save.written);
                    // An own telegram gone from its path counts as Sent only when FiledAs finds it
                    // at the end of the .TRS file; otherwise the result is Changed.
                    saved.result = saved.filedAs.isEmpty() ? Result::Changed : Result::Sent;
                    return saved;
                } else if (copy.bytes != save.written
                           && !CarryMarks(OemBytesToLines(save.written), copy.Lines(), lines)) {
                    saved.result = Result::Changed;
                    return saved;
                }
            }
            const QByteArray bytes = FileBytes(lines);
            // When no file was read, copy has exists false, so Replace succeeds only while the
            // name is still empty.
            if (Replace(disk, copy, bytes)) {
                saved.result = Result::Written;
                saved.lines = std::move(lines);
                saved.bytes = bytes;
                return saved;
            }
            // Rewritten by the channel (or replaced) between the reading and the rename: again.
        }
        throw FileError::writeFailed(save.path);
    } catch (const FileError& e) {
        saved.result = Result::Failed;
        saved.error = e.message();
    }
    return saved;
}

QString TelegramRewrites::FiledAs(const QString& path, const QByteArray& written)
{
    // Without a last written copy there is nothing to look for.
    if (written.isEmpty())
        return {};
    const QString trs = ChangeFileExt(path, QStringLiteral(".TRS"));
    const qint64 size = DiskSteps::SizeOf(trs);
    if (size < written.size())
        return {};
    // Only the last written.size() bytes of the .TRS file are read: a 1000-byte file and a
    // 200-byte telegram give offset 800.
    const QByteArray tail = DiskSteps::ReadRange(trs, size - written.size());
    QStringList lines = OemBytesToLines(written);
    // lines serves as both before and target. Only the bool result is used, as a test that the
    // tail equals written apart from channel marks.
    if (tail.size() != written.size() || !CarryMarks(lines, OemBytesToLines(tail), lines))
        return {};
    return trs;
}

// ---------------------------------------------------------------- the marks

bool TelegramRewrites::ApplyDoneMark(QStringList& lines, int line, int pos, const QString& number)
{
    // at and h start at the recorded place, and FindMark moves them when the '#' no longer stands
    // there.
    int at = line;
    int h = pos;
    // Where the telegram changed meanwhile, the number's '#' in an address line.
    if (!MarkStandsAt(lines, at, h, number) && !FindMark(lines, number, at, h))
        return false; // the number is no longer to be called in this file
    lines[at][h - 1] = u'*';
    OutgoingTelegrams::ReplaceMarks(lines[at]);
    return true;
}

bool TelegramRewrites::DoneMarkStands(const QStringList& lines, const QString& number)
{
    // Only the leading block of address lines is scanned; the first line that is not an address
    // line ends the search.
    for (const QString& l : lines) {
        if (!OutgoingTelegrams::IsAddressLine(l))
            break;
        // Pos is 1-based and gives 0 when no further '*' is left; the number after each '*' is
        // compared.
        for (int at = OutgoingTelegrams::Pos(l, u'*'); at > 0; at = OutgoingTelegrams::Pos(l, u'*', at + 1))
            if (OutgoingTelegrams::ExtractNumber(l, at) == number)
                return true;
    }
    return false;
}

// Works in two passes. The first compares before with onDisk line by line, collecting every '#'
// that became '*' or '~' and refusing any other difference. The second places each collected mark
// into lines, so lines stays untouched on any refusal.
bool TelegramRewrites::CarryMarks(const QStringList& before, const QStringList& onDisk, QStringList& lines)
{
    // A different line count means more than marks changed.
    if (onDisk.size() != before.size())
        return false;
    struct Mark {
        int line;
        int pos;
        QChar mark;
        QString number;
    };
    QList<Mark> marks;
    bool addressBlock = true;
    for (int i = 0; i < before.size(); ++i) {
        const QString& was = before[i];
        const QString& now = onDisk[i];
        // addressBlock stays true only through before's leading address lines; any difference
        // after them fails.
        addressBlock = addressBlock && OutgoingTelegrams::IsAddressLine(was);
        if (was == now)
            continue;
        if (!addressBlock || was.size() != now.size())
            return false;
        for (int k = 0; k < was.size(); ++k) {
            if (was[k] == now[k])
                continue;
            if (was[k] != u'#' || (now[k] != u'*' && now[k] != u'~'))
                return false;
            // For example, was "#123" and now "*123" at k 0 record position 1, mark '*', and the
            // number ExtractNumber finds after it.
            marks.append({i, k + 1, now[k], OutgoingTelegrams::ExtractNumber(now, k + 1)});
        }
    }
    for (const Mark& m : std::as_const(marks)) {
        int at = m.line;
        int h = m.pos;
        // A '#' before no number (in an answerback) is looked for only in its place.
        if (!MarkStandsAt(lines, at, h, m.number) && (m.number.isEmpty() || !FindMark(lines, m.number, at, h)))
            continue;
        lines[at][h - 1] = m.mark;
    }
    return true;
}

QByteArray TelegramRewrites::TextCheck(const QStringList& lines)
{
    // The leading address lines are skipped, so marks written into them never change the check.
    qsizetype first = 0;
    while (first < lines.size() && OutgoingTelegrams::IsAddressLine(lines[first]))
        ++first;
    QStringList text = lines.mid(first);
    if (text.isEmpty() && !lines.isEmpty()) {
        // The last line is sent whatever it holds: its marks change as its numbers are called.
        QString last = lines.back();
        for (QChar& c : last)
            if (c == u'*' || c == u'~')
                c = u'#';
        text << last;
    }
    // The lines are joined with CRLF and hashed as UTF-8 with SHA-256. The raw 32-byte digest is
    // returned, whereas FileCheck returns hex.
    return QCryptographicHash::hash(text.join(QStringLiteral("\r\n")).toUtf8(), QCryptographicHash::Sha256);
}

QByteArray TelegramRewrites::FileCheck(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool TelegramRewrites::MarkStandsAt(const QStringList& lines, int index, int h, const QString& n)
{
    // Stale positions are rejected here: a negative or out-of-range index, or h below 1, gives
    // false. An h past the line's end is rejected below.
    if (index < 0 || index >= lines.size() || h < 1)
        return false;
    const QString& l = lines[index];
    return OutgoingTelegrams::IsAddressLine(l) && h <= l.size() && l[h - 1] == u'#'
           && OutgoingTelegrams::ExtractNumber(l, h) == n;
}

bool TelegramRewrites::FindMark(const QStringList& lines, const QString& n, int& index, int& h)
{
    // The address lines are searched top down, so the first match is the topmost '#' before n.
    for (int i = 0; i < lines.size() && OutgoingTelegrams::IsAddressLine(lines[i]); ++i) {
        const QString& l = lines[i];
        for (int at = OutgoingTelegrams::Pos(l, u'#'); at > 0; at = OutgoingTelegrams::Pos(l, u'#', at + 1)) {
            if (MarkStandsAt(lines, i, at, n)) {
                index = i;
                h = at;
                return true;
            }
        }
    }
    return false;
}

} // namespace korvane
