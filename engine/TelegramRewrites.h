#pragma once

// The rewrites of a channel's outgoing telegram files, whoever asks for
// them: the channel's done marks and blocked marks, the editor's save, the
// folder browser's deletion and its activation of a blocked telegram. They
// are done in one order, the disk thread's (or, where there is none, on
// the thread that asks, one after another), each from the file as it then
// stands:
//
// - a rewrite reads the telegram, changes its lines, and puts its new copy
//   over the name only while that name still holds the file it read (the
//   same file: device, inode, size and time of its last change). A file
//   deleted meanwhile stays deleted; one replaced by another is read again
//   and the change made on it anew, or left when it no longer fits.
// - the operator's save takes the marks the channel has written into the
//   telegram since the editor wrote it, and a mark is written only into
//   the telegram the call sent: no step undoes another.
//
// The main thread never waits here: it posts a step (Post) and has its
// result back as a queued event.

#include "engine/DiskSteps.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace korvane {

class DiskThread;

// Which file a name held when it was read; two readings of the same
// unchanged file compare equal.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    qint64 size = -1;
    qint64 changedNs = 0; // the time of its last change of contents
    bool operator==(const FileIdentity&) const = default;
};

// A telegram file as one reading found it.
struct TelegramCopy {
    QString path;
    FileIdentity identity; // not Exists: there was no such file
    QByteArray bytes;
    bool Exists() const { return identity.exists; }
    QStringList Lines() const;
};

class TelegramRewrites {
public:
    // ---- The order

    // Job runs in the order, after every step posted to Disk before; Then
    // has its result on the main thread as a queued event, and only while
    // Context lives. Without a disk thread both run at once. Job must not
    // throw.
    template <typename Result>
    static void Post(DiskThread* disk, QObject* context, std::function<Result()> job,
                     std::function<void(Result)> then);

    // ---- The steps, in the order

    static FileIdentity IdentityOf(const QString& path);
    // Path read whole, with the identity of what was read. A missing file
    // gives a copy that does not exist. Throws FileError ("Ошибка открытия
    // файла %s", "Ошибка чтения файла %s") when it is there and cannot be read.
    static TelegramCopy Read(const QString& path);
    // Data put over Copy's name through the safe writer while the name
    // still holds the file Copy read (for a copy of no file: while there is
    // still none). False, nothing written, when it holds another by now.
    // Throws FileError.
    static bool Replace(const DiskSteps& disk, const TelegramCopy& copy, const QByteArray& data);
    // Path's file, when it is still the one read as Read, renamed to To
    // (never over a file there) or removed. False when it is another (or
    // gone), or the file system refused.
    static bool Rename(const DiskSteps& disk, const FileIdentity& read, const QString& path, const QString& to);
    static bool Remove(const DiskSteps& disk, const FileIdentity& read, const QString& path);

    // The operator's deletion of Paths: those still there after it.
    static QStringList Delete(const QStringList& paths);
    // The operator's move of From to To, never over a file there.
    static bool Move(const QString& from, const QString& to);

    enum class Rewritten : std::uint8_t { Written, Left, Gone };
    // Path rewritten from the file as it stands: Change gets its lines and
    // answers whether they are to be written. A file that changes between
    // the reading and the rename is read again, and Change asked again.
    // Throws FileError.
    static Rewritten Rewrite(const DiskSteps& disk, const QString& path, const std::function<bool(QStringList&)>& change);

    // What writing a done mark found in its telegram.
    enum class MarkResult : std::uint8_t {
        Marked,       // the number marked done (or found marked already)
        TelegramGone, // the telegram was deleted meanwhile
        NumberGone,   // the number no longer stands in it: not done
        TextChanged,  // its text is no longer the one sent: the number stays for it
    };
    // A successful call's done mark: the '#' at 1-based Pos of line Line of
    // Path before Number (or, where the telegram has changed, the first '#'
    // before Number) and every other '#' of its line become '*', only while
    // the telegram's text has the check value Text (empty: not checked).
    // Throws FileError.
    static MarkResult WriteDoneMark(const DiskSteps& disk, const QString& path, int line, int pos,
                                    const QString& number, const QByteArray& text);
    // A blocked number's '~' at 1-based Pos of line Line before Number,
    // only where that '#' and the number still stand. Throws FileError.
    static void WriteBlockedMark(const DiskSteps& disk, const QString& path, int line, int pos, const QString& number);

    // The editor's save of Lines (program text) to Path.
    struct OperatorSave {
        QString path;
        QStringList lines;
        QByteArray written; // the file as the editor wrote it last (Own only)
        bool own = false;   // Path is the file the editor wrote last
        bool replace = false; // the operator said to replace whatever stands there
    };
    struct OperatorSaved {
        enum class Result : std::uint8_t {
            Written,
            Exists,  // another file stands under the name (not the editor's own)
            Changed, // the editor's own file changed otherwise than by marks, or is gone
            Sent,    // the editor's own telegram was sent to every number and filed as FiledAs
            Failed,  // the write failed: Error
        };
        Result result = Result::Failed;
        QStringList lines; // Written: the lines as written, the channel's marks carried in
        QByteArray bytes;  // Written: the file's bytes
        QString filedAs;   // Sent: the file it was filed as
        QString error;
    };
    // Writes the lines unless Replace is off and Path holds what the editor
    // did not write: the editor's own file keeps the marks written into it
    // since (they are carried into the lines).
    static OperatorSaved SaveOperatorTelegram(const DiskSteps& disk, const OperatorSave& save);

    // ---- The marks

    // The '#' of Number at line Line, position Pos (or, when the file has
    // changed, the first '#' before Number in an address line) becomes '*'
    // with every other '#' of its line. False when no such '#' is left.
    static bool ApplyDoneMark(QStringList& lines, int line, int pos, const QString& number);
    // An address line of Lines holds Number behind a done mark '*'.
    static bool DoneMarkStands(const QStringList& lines, const QString& number);
    // Lines, another copy of a telegram that stood on disk as Before, given
    // the marks written into the telegram since, as OnDisk holds it: each
    // '#' of Before's address lines that OnDisk has as a done '*' or a
    // blocked '~' becomes that mark in Lines where Lines still has the '#'
    // of its number (in the same place, or else the first '#' before the
    // number in its address lines); a number no longer there is left
    // alone. False, and Lines untouched, when OnDisk differs from Before
    // by anything but such marks.
    static bool CarryMarks(const QStringList& before, const QStringList& onDisk, QStringList& lines);
    // A check value of the text a call of the telegram Lines sends: its
    // lines after the leading block of address lines (the last line when
    // there are none), the marks of an address line aside. A done mark is
    // written only into a telegram whose text has the check value of the
    // text its call sent.
    static QByteArray TextCheck(const QStringList& lines);
    // A check value of a whole telegram file's bytes.
    static QByteArray FileCheck(const QByteArray& bytes);
    // Line Index of Lines has a '#' at 1-based H followed by number N.
    static bool MarkStandsAt(const QStringList& lines, int index, int h, const QString& n);
    // The first '#' followed by N in the address lines.
    static bool FindMark(const QStringList& lines, const QString& n, int& index, int& h);

private:
    // A telegram that keeps changing under a rewrite is read this often,
    // then the rewrite fails (and is tried again as a failed step is).
    static constexpr int Reads = 5;

    static void PostJob(DiskThread* disk, std::function<void()> job);
    // The editor's own telegram Written, gone from Path, stands at the end
    // of Path's .TRS with the channel's marks: that file's path, else empty.
    static QString FiledAs(const QString& path, const QByteArray& written);
};

template <typename Result>
void TelegramRewrites::Post(DiskThread* disk, QObject* context, std::function<Result()> job,
                            std::function<void(Result)> then)
{
    if (!disk) {
        then(job());
        return;
    }
    PostJob(disk, [job = std::move(job), then = std::move(then), guard = QPointer<QObject>(context)] {
        auto result = std::make_shared<Result>(job());
        // Delivered by the application object, which outlives every window;
        // the window itself is asked after only on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [then, guard, result] {
                if (guard)
                    then(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace korvane
