#include "engine/WorkFileFormat.h"

#include "support/Crc32.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <optional>
#include <utility>

namespace korvane {

namespace {

QString Base64(const QByteArray& b)
{
    return QString::fromLatin1(b.toBase64());
}

QByteArray FromBase64(const QJsonValue& v)
{
    return QByteArray::fromBase64(v.toString().toLatin1());
}

QJsonObject ToJson(const FileWorkItem& i)
{
    QJsonObject o;
    o[u"kind"] = int(i.kind);
    o[u"connection"] = i.connection;
    o[u"path"] = i.path;
    o[u"target"] = i.target;
    o[u"bytes"] = Base64(i.bytes);
    o[u"offset"] = double(i.offset);
    o[u"targetOffset"] = double(i.targetOffset);
    o[u"line"] = i.line;
    o[u"pos"] = i.pos;
    o[u"number"] = i.number;
    o[u"block"] = i.block;
    o[u"doneBit"] = double(i.doneBit);
    o[u"notice"] = i.notice;
    return o;
}

FileWorkItem ItemFromJson(const QJsonObject& o)
{
    FileWorkItem i;
    i.kind = FileWorkItem::Kind(o[u"kind"].toInt());
    i.connection = o[u"connection"].toString();
    i.path = o[u"path"].toString();
    i.target = o[u"target"].toString();
    i.bytes = FromBase64(o[u"bytes"]);
    i.offset = qint64(o[u"offset"].toDouble(-1));
    i.targetOffset = qint64(o[u"targetOffset"].toDouble(-1));
    i.line = o[u"line"].toInt(-1);
    i.pos = o[u"pos"].toInt();
    i.number = o[u"number"].toString();
    i.block = o[u"block"].toBool();
    i.doneBit = std::uint32_t(o[u"doneBit"].toDouble());
    i.notice = o[u"notice"].toInt(-1);
    return i;
}

// The item of O taken into Out; false, and nothing taken, when it has no
// known kind or no file: damage, whichever form of the file holds it.
bool TakeItem(const QJsonObject& o, WorkFileContent& out)
{
    FileWorkItem i = ItemFromJson(o);
    if (i.kind < FileWorkItem::Kind::Append || i.kind > FileWorkItem::Kind::Setting || i.path.isEmpty())
        return false;
    out.items.push_back(std::move(i));
    return true;
}

QJsonObject ToJson(const ConnectionInProgress& c)
{
    QJsonObject o;
    o[u"id"] = c.id;
    o[u"path"] = c.path;
    o[u"firstOffset"] = double(c.firstOffset);
    o[u"header"] = Base64(c.header);
    o[u"part"] = Base64(c.part);
    o[u"crashPath"] = c.crashPath;
    o[u"journalPath"] = c.journalPath;
    o[u"journalLine"] = Base64(c.journalLine);
    o[u"notice"] = c.notice;
    o[u"recNo"] = c.recNo;
    return o;
}

ConnectionInProgress ConnectionFromJson(const QJsonObject& o)
{
    ConnectionInProgress c;
    c.id = o[u"id"].toString();
    c.path = o[u"path"].toString();
    c.firstOffset = qint64(o[u"firstOffset"].toDouble(-1));
    c.header = FromBase64(o[u"header"]);
    c.part = FromBase64(o[u"part"]);
    c.crashPath = o[u"crashPath"].toString();
    c.journalPath = o[u"journalPath"].toString();
    c.journalLine = FromBase64(o[u"journalLine"]);
    c.notice = o[u"notice"].toInt(-1);
    c.recNo = o[u"recNo"].toInt();
    return c;
}

std::optional<QJsonObject> ObjectOf(const QByteArray& json)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QByteArray CheckedLine(int number, const QJsonObject& o)
{
    const QByteArray checked = QByteArray::number(number) + ' ' + QJsonDocument(o).toJson(QJsonDocument::Compact);
    const QByteArray crc = QByteArray::number(Crc32(checked), 16).rightJustified(8, '0');
    const qsizetype space = checked.indexOf(' ');
    return checked.left(space + 1) + crc + checked.mid(space) + '\n';
}

struct Checked {
    int number = 0;
    QJsonObject object;
};

// A line that passes its check: its number and its object.
std::optional<Checked> ReadCheckedLine(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    if (space <= 0 || space > 9 || line.size() < space + 11 || line[space + 9] != ' ')
        return std::nullopt;
    const QByteArray number = line.left(space);
    for (const char ch : number)
        if (ch < '0' || ch > '9')
            return std::nullopt;
    bool ok = false;
    const std::uint32_t crc = line.mid(space + 1, 8).toUInt(&ok, 16);
    if (!ok || crc != Crc32(number + line.mid(space + 9)))
        return std::nullopt;
    const std::optional<QJsonObject> object = ObjectOf(line.mid(space + 10));
    if (!object)
        return std::nullopt;
    return Checked{number.toInt(), *object};
}

void ReadCheckedLines(const QList<QByteArray>& lines, WorkFileContent& out)
{
    bool whole = true;
    bool ended = false; // the last line read counts the lines before it
    int taken = 0;      // the number of the last line taken
    for (const QByteArray& line : lines) {
        ended = false;
        const std::optional<Checked> c = ReadCheckedLine(line);
        if (!c) {
            whole = false;
            continue;
        }
        if (c->number != taken + 1)
            whole = false; // lines missing before it, or it stands twice or out of its place
        if (c->number <= taken)
            continue; // never taken twice
        taken = c->number;
        const QJsonObject& o = c->object;
        if (o.contains(u"connection")) {
            whole = whole && !out.connectionRead; // one connection a file
            out.connection = ConnectionFromJson(o[u"connection"].toObject());
            out.connectionRead = true;
        } else if (o.contains(u"item")) {
            if (!TakeItem(o[u"item"].toObject(), out))
                whole = false;
        } else if (o.contains(u"end")) {
            ended = o[u"end"].toInt(-1) == c->number - 1;
            whole = whole && ended;
        } else {
            whole = false;
        }
    }
    out.whole = whole && ended && out.connectionRead;
}

// The JSON lines of earlier versions: the connection, the items and the
// count of the items; or the whole work as one object.
void ReadEarlierLines(const QList<QByteArray>& lines, WorkFileContent& out)
{
    bool whole = true;
    bool ended = false;
    int count = 0;
    for (const QByteArray& line : lines) {
        const std::optional<QJsonObject> object = ObjectOf(line);
        if (ended || !object) {
            whole = false;
            continue;
        }
        const QJsonObject& o = *object;
        if (o.contains(u"items")) {
            for (const QJsonValue& v : o[u"items"].toArray())
                if (!TakeItem(v.toObject(), out))
                    whole = false;
            out.connection = ConnectionFromJson(o[u"connection"].toObject());
            out.connectionRead = true;
            count = int(out.items.size());
            ended = true;
        } else if (o.contains(u"connection")) {
            out.connection = ConnectionFromJson(o[u"connection"].toObject());
            out.connectionRead = true;
        } else if (o.contains(u"item")) {
            if (!TakeItem(o[u"item"].toObject(), out)) {
                whole = false;
                continue;
            }
            ++count;
        } else if (o.contains(u"end")) {
            ended = true;
            whole = whole && o[u"end"].toInt(-1) == count;
        } else {
            whole = false;
        }
    }
    out.whole = whole && ended;
}

} // namespace

QByteArray WorkFileText(const ConnectionInProgress& connection, const std::list<FileWorkItem>& items)
{
    int number = 0;
    // The first line tells how many lines the save has, its count included.
    QJsonObject first;
    first[u"connection"] = ToJson(connection);
    first[u"lines"] = int(items.size()) + 2;
    QByteArray text = CheckedLine(++number, first);
    for (const FileWorkItem& i : items)
        text += CheckedLine(++number, QJsonObject{{QStringLiteral("item"), ToJson(i)}});
    text += CheckedLine(number + 1, QJsonObject{{QStringLiteral("end"), number}});
    return text;
}

namespace {

// A line of the text and where it ends (past its line feed; -1: it has none).
struct Line {
    QByteArray bytes;
    qint64 end = -1;
};

QList<Line> LinesOf(const QByteArray& text)
{
    QList<Line> lines;
    qint64 from = 0;
    while (from < text.size()) {
        const qint64 feed = text.indexOf('\n', from);
        if (feed < 0) {
            lines.push_back({text.mid(from), -1});
            break;
        }
        if (feed > from)
            lines.push_back({text.mid(from, feed - from), feed + 1});
        from = feed + 1;
    }
    return lines;
}

// A save of the file: its lines, and whether its count line ends it.
struct Save {
    QList<Line> lines;
    bool counted = false;
};

WorkFileContent ReadLines(const QList<Line>& lines)
{
    QList<QByteArray> bytes;
    for (const Line& line : lines)
        bytes.push_back(line.bytes);
    WorkFileContent out;
    ReadCheckedLines(bytes, out);
    if (out.whole)
        out.end = lines.back().end;
    return out;
}

// The lines of a save before its count, when every one of them stands as
// it was written: as many as its first line tells, each passing its check
// in its place. Such a save holds its work whole though its count line is
// cut or damaged. Zero: lines are missing, changed or out of place.
qsizetype LinesBeforeCount(const QList<Line>& lines)
{
    const std::optional<Checked> first = ReadCheckedLine(lines.front().bytes);
    if (!first || first->number != 1 || !first->object.contains(u"connection"))
        return 0;
    const qsizetype before = first->object[u"lines"].toInt() - 1;
    if (before < 1 || before > lines.size())
        return 0;
    for (qsizetype i = 1; i < before; ++i) {
        const std::optional<Checked> c = ReadCheckedLine(lines[i].bytes);
        if (!c || c->number != i + 1 || !c->object.contains(u"item"))
            return 0;
    }
    return before;
}

// A save read; Usable: it holds its work whole (ended by its count, or
// every line before a count that is cut or damaged). Else what can be read
// of it.
WorkFileContent ReadSave(const QList<Line>& lines, bool& usable)
{
    WorkFileContent out = ReadLines(lines);
    usable = out.whole;
    if (usable)
        return out;
    const qsizetype before = LinesBeforeCount(lines);
    if (before == 0)
        return out;
    usable = true;
    return ReadLines(lines.first(before)); // not whole: the file is written anew
}

// The saves one after the other. A save begins with its line 1 and ends
// with its count: line numbers begin again in every save, so a save whose
// count line is damaged ends where the next one's line 1 stands, and never
// lends its lines to the save behind it.
QList<Save> SavesOf(const QList<Line>& lines)
{
    QList<Save> saves{{}};
    for (const Line& line : lines) {
        const std::optional<Checked> c = ReadCheckedLine(line.bytes);
        if (c && c->number == 1 && !saves.back().lines.isEmpty())
            saves.push_back({});
        saves.back().lines.push_back(line);
        if (c && c->object.contains(u"end")) {
            saves.back().counted = true;
            saves.push_back({});
        }
    }
    if (saves.back().lines.isEmpty())
        saves.pop_back();
    return saves;
}

} // namespace

WorkFileContent ReadWorkFileText(const QByteArray& text)
{
    const QList<Line> lines = LinesOf(text);
    // A file of this version has lines that pass their check; one of an
    // earlier version has none, and is written anew at the next save.
    const bool checked =
        std::any_of(lines.begin(), lines.end(), [](const Line& l) { return ReadCheckedLine(l.bytes).has_value(); });
    if (!checked) {
        QList<QByteArray> bytes;
        for (const Line& line : lines)
            bytes.push_back(line.bytes);
        WorkFileContent out;
        ReadEarlierLines(bytes, out);
        return out;
    }
    // The work is the last whole save: nothing after it was done, since a
    // save is on disk before the work it holds is. What stands behind it is
    // a save that a stop or a power loss tore, or bytes of none: damage of
    // that tail alone.
    const QList<Save> saves = SavesOf(lines);
    for (qsizetype s = saves.size() - 1; s >= 0; --s) {
        bool usable = false;
        WorkFileContent out = ReadSave(saves[s].lines, usable);
        if (!usable)
            continue;
        // Its line 1 right behind a line of the save before that passed its
        // check and is not its count: a line twice or out of its place,
        // damage that reaches into the save taken.
        const bool misplaced = s > 0 && !saves[s - 1].counted
                               && ReadCheckedLine(saves[s - 1].lines.back().bytes).has_value();
        if (s + 1 < saves.size() || misplaced) {
            out.whole = false;
            out.end = -1;
        }
        return out;
    }
    // No save holds its work whole: what can be read of the last one.
    bool usable = false;
    return ReadSave(saves.back().lines, usable);
}

} // namespace korvane
