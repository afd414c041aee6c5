#pragma once

// The text of a channel's work file (PendingFileWork): one piece a line,
// the connection in progress first, then the items in order, and last a
// line that counts every line before it. Each line carries its own place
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
// object) are read as well, without those checks.
//
// A save may be appended to the saves before it, each beginning again with
// its line 1 and ending with its own count: the last one is the work, and
// what is not whole in it is damage. (A save is appended in one write, so
// that a stop never leaves half of one.)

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
