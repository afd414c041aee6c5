/*
 * Answers whether a pending file work list still holds a given done bit, telegram mark, setting,
 * file's work or connection's work, each by a linear scan with its own predicate; an empty list
 * answers false to every question.
 */
#include "engine/WaitingWork.h"

#include <algorithm>

namespace korvane::waiting {

namespace {

template <typename Predicate>
bool Any(const std::list<FileWorkItem>& items, Predicate predicate)
{
    return std::any_of(items.begin(), items.end(), predicate);
}

} // namespace

bool Touches(const FileWorkItem& item, const QString& path)
{
    // A move also touches its target name, so work moving a file onto Path counts as work on Path.
    return item.path == path || (item.kind == FileWorkItem::Kind::Move && item.target == path);
}

bool DoneBit(const std::list<FileWorkItem>& items, std::uint32_t doneBit)
{
    return Any(items, [&](const FileWorkItem& i) { return i.doneBit == doneBit; });
}

bool Mark(const std::list<FileWorkItem>& items, const QString& telegram)
{
    return Any(items, [&](const FileWorkItem& i) { return i.kind == FileWorkItem::Kind::Mark && i.path == telegram; });
}

bool Setting(const std::list<FileWorkItem>& items, const QString& path, const QString& section, const QString& key)
{
    return Any(items, [&](const FileWorkItem& i) {
        // A setting item keeps its section in target and its key in number; those compare without
        // case, the path exactly.
        return i.kind == FileWorkItem::Kind::Setting && i.path == path && i.target.compare(section, Qt::CaseInsensitive) == 0
               && i.number.compare(key, Qt::CaseInsensitive) == 0;
    });
}

bool File(const std::list<FileWorkItem>& items, const QString& path)
{
    return Any(items, [&](const FileWorkItem& i) {
        // Marks and settings also name a path, so they are left out before Touches is asked.
        return i.kind != FileWorkItem::Kind::Mark && i.kind != FileWorkItem::Kind::Setting && Touches(i, path);
    });
}

bool Connection(const std::list<FileWorkItem>& items, const QString& connection)
{
    return Any(items, [&](const FileWorkItem& i) { return i.connection == connection; });
}

} // namespace korvane::waiting
