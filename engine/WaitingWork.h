#pragma once

// What the file tick asks of a list of pending file work items: is a done
// bit, a telegram's mark, a setting, a file's work or a connection's work
// still among them? The work itself (PendingFileWork) and the main
// thread's view of it (ChannelFileWork) answer alike.

#include "engine/PendingFileWork.h"

#include <QString>

#include <cstdint>
#include <list>

namespace korvane::waiting {

// The item works on Path (a move: on either of its names).
bool Touches(const FileWorkItem& item, const QString& path);

bool DoneBit(const std::list<FileWorkItem>& items, std::uint32_t doneBit);
bool Mark(const std::list<FileWorkItem>& items, const QString& telegram);
bool Setting(const std::list<FileWorkItem>& items, const QString& path, const QString& section, const QString& key);
// An append or a move on Path (marks and settings aside).
bool File(const std::list<FileWorkItem>& items, const QString& path);
bool Connection(const std::list<FileWorkItem>& items, const QString& connection);

} // namespace korvane::waiting
