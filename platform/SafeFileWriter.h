#pragma once

// The one way a file that holds a telegram, a record or a setting is
// rewritten: the new content goes into a temporary file beside the old one
// (same folder, so the rename stays on one file system), every write, the
// flush and the fsync are checked, and only then is the temporary renamed
// over the old file. A failure at any point removes the temporary and
// leaves the old file exactly as it was.
//
// A name that is a symbolic link (a chain of them) stays the link: the new
// file is written beside the file the link points to and renamed over it.
// The temporary is always a new file of the write's own, under a name no
// other write uses (two writes of one file at once, from two threads or two
// processes, never meet in it), created exclusively and never through a
// link. What cut writes left in the folder (a killed run's temporaries,
// and an earlier version's under the one fixed name "<name>.kvnew") is
// removed once a run, by the first write into the folder or the start's
// cleaning of it: a write does not list its folder, which may hold tens of
// thousands of files. A temporary is a leftover only once its writer is
// gone: the temporaries of writes under way in this process or in another
// one that still runs are theirs.

#include <QByteArray>
#include <QString>

namespace korvane {

// The suffix of the temporary files: "<name>" is written as
// "<name>.<pid>-<run>-<unique>.kvnew", where <pid> and <run> name the
// process (<run> stamps its start, which tells it from an earlier one with
// the same id: ProcessRun.h) and <unique> the write; earlier versions wrote
// "<name>.kvnew".
inline constexpr char SafeWriteSuffix[] = ".kvnew";

// Data written as the whole new content of Path. True on success; on
// failure false, the old file untouched, and Error (when given) tells why
// in the operator's words: "Ошибка записи файла <path>: <reason>".
bool WriteFileSafely(const QString& path, const QByteArray& data, QString* error = nullptr);

// The temporaries that writes cut by a crash may have left beside Path (and
// beside the file Path links to); removes those that are there, a link
// itself and not what it points to. The temporaries of writes under way,
// in this process or another that runs, are theirs until they end, and are
// never removed. True when one was removed.
bool RemoveSafeWriteLeftover(const QString& path);

// Every temporary of a cut write in Folder removed (at start, before the
// folder is scanned), those of writes under way kept; the number removed.
// Writes into the folder after this one do not look for leftovers again.
int RemoveSafeWriteLeftovers(const QString& folder);

// Name is the name of a temporary that a cut write left: one of an earlier
// version, or one whose writer, a process other than this one, is gone.
bool IsSafeWriteLeftover(const QString& name);

} // namespace korvane
