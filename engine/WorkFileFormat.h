#pragma once

// The text of a channel's work file (PendingFileWork): one piece a line,
// the connection in progress first (with the number of lines of the whole
// text), then the items in order, and last a line that counts every line
// before it. Each line carries its own place
// in the file and a check value of its own:
//
//   <number> <crc> <JSON object>
//
// numbered from 1, <crc> the CRC-32 (8 hex digits) of "<number> <JSON
// object>". So each line can be checked by itself, wherever it stands: a
// line changed, missing, twice or out of its place is seen, and a file cut
// short lacks its last count. A line that fails its check is left out and
// a line is never taken twice; the rest is read. Files of earlier versions
// (JSON lines ending in a count of the items, or the whole work as one JSON
// object) are read as well, without those checks. In every form an item of
// no known kind (or without its file) is damage: left out, the file not whole.
//
// A save may be appended to the saves before it, each beginning again with
// its line 1 and ending with its own count. The last whole save is the
// work: one write is not whole against a kill or a power loss, and what
// stands behind the last whole save (a torn save, bytes of none) is damage
// of that tail alone. A save whose lines all stand as written, its count
// line alone cut or damaged, holds its work whole as well (its first line
// tells how many there are), but the file is still damaged. A save whose
// count line is damaged ends where the next line 1 stands, never lending
// its lines to the save behind it.

#include "engine/PendingFileWork.h"

#include <QByteArray>

#include <list>

namespace korvane {

struct WorkFileContent {
    ConnectionInProgress connection;
    std::list<FileWorkItem> items;
    bool connectionRead = false;
    bool whole = false; // nothing missing, changed, twice or cut
    // Where the save read ends: the next save may be appended there. -1:
    // the file is to be written anew (an earlier version's, a damaged one).
    qint64 end = -1;
};

QByteArray WorkFileText(const ConnectionInProgress& connection, const std::list<FileWorkItem>& items);
WorkFileContent ReadWorkFileText(const QByteArray& text);

} // namespace korvane
