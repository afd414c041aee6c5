/*
 * Implements IniFile by reading the whole file into Line records, each keeping its own line end,
 * and parsing lines only as lookups reach them. A read finds the first matching header, bounds the
 * section by the next header, and takes the first matching key inside it. A write runs setEntry on
 * the lines in memory and hands the joined bytes to WriteFileSafely in one go. Each public member
 * holds one process-wide mutex over its whole load and save.
 */
#include "platform/IniFile.h"

#include "platform/IntegerText.h"
#include "platform/SafeFileWriter.h"

#include "platform/CodePages.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <vector>

namespace korvane {
namespace {

// Serialises every file access of every IniFile object: parts of the program
// that open the same file on their own must not interleave a rewrite.
QMutex& fileAccessMutex()
{
    static QMutex mutex;
    return mutex;
}

// One line of the file: its text and its own line end ("\r\n", "\n", "\r",
// or nothing for a last line without one).
struct Line {
    QByteArray text;
    QByteArray end;
};

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;  // section name or key
    QString value; // entry value, blanks trimmed
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Strips only spaces and tabs at both ends, on raw bytes before CP1251 decoding; an all-blank text
// gives an empty array.
QByteArray trimmed(const QByteArray& bytes)
{
    qsizetype b = 0;
    qsizetype e = bytes.size();
    while (b < e && isBlank(bytes[b]))
        ++b;
    while (e > b && isBlank(bytes[e - 1]))
        --e;
    return bytes.mid(b, e - b);
}

// A line that is empty or starts with ';' once trimmed is Other. One starting with '[' is a
// section even without ']'. Otherwise a line with '=' is an entry split at its first '=', so
// "a=b=c" has the value "b=c". For "[Chan 1] x", close is 7 and mid(1, 6) gives "Chan 1"; for
// "[Chan" close is -1 and the rest of the line is the name.
ParsedLine parse(const Line& line)
{
    ParsedLine out;
    const QByteArray t = trimmed(line.text);
    if (t.isEmpty() || t.startsWith(';'))
        return out;
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        out.kind = LineKind::Section;
        out.name = codepage::fromCp1251(trimmed(t.mid(1, close < 0 ? -1 : close - 1)));
        return out;
    }
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return out;
    out.kind = LineKind::Entry;
    out.name = codepage::fromCp1251(trimmed(t.left(eq)));
    out.value = codepage::fromCp1251(trimmed(t.mid(eq + 1)));
    return out;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A missing or unreadable file gives no lines. CR LF, a lone LF and a lone CR each end a line:
// "a\r\n\r\nb" gives "a", "" and "b", the last with an empty end.
std::vector<Line> loadLines(const QString& fileName)
{
    std::vector<Line> lines;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray all = file.readAll();
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype i = pos;
        while (i < all.size() && all[i] != '\r' && all[i] != '\n')
            ++i;
        Line line;
        line.text = all.mid(pos, i - pos);
        if (i < all.size()) {
            const qsizetype endLen = (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ? 2 : 1;
            line.end = all.mid(i, endLen);
            i += endLen;
        }
        lines.push_back(std::move(line));
        pos = i;
    }
    return lines;
}

// Each line joined with its kept end reproduces unchanged lines byte for byte; WriteFileSafely's
// false is passed up as it is.
bool saveLines(const QString& fileName, const std::vector<Line>& lines)
{
    QByteArray all;
    for (const Line& l : lines) {
        all += l.text;
        all += l.end;
    }
    return WriteFileSafely(fileName, all);
}

// Index of the header line of the first section of that name, or -1.
qsizetype findSection(const std::vector<Line>& lines, const QString& section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine p = parse(lines[i]);
        if (p.kind == LineKind::Section && sameName(p.name, section))
            return qsizetype(i);
    }
    return -1;
}

// One past the last line that belongs to the section whose header is at index.
qsizetype sectionEnd(const std::vector<Line>& lines, qsizetype header)
{
    // Comments, blank lines and text without '=' all belong to the section, which ends only at the
    // next header or the end of the file.
    qsizetype i = header + 1;
    while (i < qsizetype(lines.size()) && parse(lines[size_t(i)]).kind != LineKind::Section)
        ++i;
    return i;
}

// Index of the first entry of that key inside the section, or -1.
qsizetype findKey(const std::vector<Line>& lines, qsizetype header, const QString& key)
{
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const ParsedLine p = parse(lines[size_t(i)]);
        if (p.kind == LineKind::Entry && sameName(p.name, key))
            return i;
    }
    return -1;
}

// Loads the file afresh on every call; nullopt keeps a missing section or key apart from a key
// whose value is empty.
std::optional<QString> lookUp(const QString& fileName, const QString& section, const QString& key)
{
    const std::vector<Line> lines = loadLines(fileName);
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return std::nullopt;
    const qsizetype at = findKey(lines, header, key);
    if (at < 0)
        return std::nullopt;
    return parse(lines[size_t(at)]).value;
}

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Inserts a line before index, giving the line before it a line end if it
// had none (a last line of the file).
void insertLine(std::vector<Line>& lines, qsizetype index, Line line)
{
    // Without this, a last line with no end would run into the inserted line when the lines are
    // joined again.
    if (index > 0 && lines[size_t(index - 1)].end.isEmpty())
        lines[size_t(index - 1)].end = kCrLf;
    lines.insert(lines.begin() + index, std::move(line));
}

} // namespace

IniFile::IniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QMutexLocker lock(&fileAccessMutex());
    std::optional<QString> value = lookUp(m_fileName, section, key);
    if (!value)
        return defaultValue;
    QString v = *value;
    // One pair of matching quotes, double or single, around the whole value is dropped: 'x' reads
    // as x, while 'x" and a lone quote stay as they are.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

qint32 IniFile::ReadInteger(const QString& section, const QString& key, qint32 defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    return parseSystemInteger(text).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // A default of true becomes 1, so a missing key reads true; any value that parses to a nonzero
    // integer reads true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

namespace {

// Key of Section := Value in Lines, as WriteString describes it.
void setEntry(std::vector<Line>& lines, const QString& section, const QString& key, const QString& value)
{
    // A missing section gets a header at the end of the file, and header points at it, so findKey
    // sees an empty section and the key goes right after it.
    qsizetype header = findSection(lines, section);
    if (header < 0) {
        const qsizetype at = qsizetype(lines.size());
        insertLine(lines, at, Line{"[" + codepage::toCp1251(section) + "]", kCrLf});
        header = at;
    }
    const qsizetype at = findKey(lines, header, key);
    if (at >= 0) {
        // Keep the key as it is spelt in the file, and the line's own end.
        Line& line = lines[size_t(at)];
        const QByteArray t = line.text;
        // Everything up to and including the first '=' stays, the spacing around the key included;
        // the old value and any blanks after '=' are replaced.
        line.text = t.left(t.indexOf('=') + 1) + codepage::toCp1251(value);
    } else {
        // After the last entry of the section (blank lines and comments
        // that follow it stay where they are), or right after the header.
        qsizetype insertAt = header + 1;
        const qsizetype end = sectionEnd(lines, header);
        // For a section holding "a=1", a blank line and "; note", insertAt ends just after "a=1",
        // so the new key goes before the blank line.
        for (qsizetype i = header + 1; i < end; ++i)
            if (parse(lines[size_t(i)]).kind == LineKind::Entry)
                insertAt = i + 1;
        insertLine(lines, insertAt, Line{codepage::toCp1251(key) + "=" + codepage::toCp1251(value), kCrLf});
    }
}

} // namespace

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return WriteEntries({{section, key, value}});
}

bool IniFile::WriteEntries(const std::vector<Entry>& entries)
{
    // The mutex spans the load, every setEntry and the save, so no other IniFile rewrite lands
    // between them.
    QMutexLocker lock(&fileAccessMutex());
    std::vector<Line> lines = loadLines(m_fileName);
    for (const Entry& e : entries)
        setEntry(lines, e.section, e.key, e.value);
    return saveLines(m_fileName, lines);
}

bool IniFile::WriteInteger(const QString& section, const QString& key, qint32 value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const
{
    QMutexLocker lock(&fileAccessMutex());
    return findSection(loadLines(m_fileName), section) >= 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    QMutexLocker lock(&fileAccessMutex());
    return lookUp(m_fileName, section, key).has_value();
}

QStringList IniFile::ReadSection(const QString& section) const
{
    QMutexLocker lock(&fileAccessMutex());
    const std::vector<Line> lines = loadLines(m_fileName);
    QStringList keys;
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return keys;
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const ParsedLine p = parse(lines[size_t(i)]);
        if (p.kind == LineKind::Entry)
            keys << p.name;
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    QMutexLocker lock(&fileAccessMutex());
    QStringList names;
    // Every header is listed, repeated names included, though lookups use only the first of a
    // name.
    for (const Line& l : loadLines(m_fileName)) {
        const ParsedLine p = parse(l);
        if (p.kind == LineKind::Section)
            names << p.name;
    }
    return names;
}

bool IniFile::EraseSection(const QString& section)
{
    QMutexLocker lock(&fileAccessMutex());
    std::vector<Line> lines = loadLines(m_fileName);
    const qsizetype header = findSection(lines, section);
    // A missing section counts as erased: true, and the file is not rewritten.
    if (header < 0)
        return true;
    const qsizetype end = sectionEnd(lines, header);
    // Removes the header through the line before the next header, so blank lines and comments at
    // the section's end go with it.
    lines.erase(lines.begin() + header, lines.begin() + end);
    return saveLines(m_fileName, lines);
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    QMutexLocker lock(&fileAccessMutex());
    std::vector<Line> lines = loadLines(m_fileName);
    const qsizetype header = findSection(lines, section);
    // A missing section or key returns true without touching the file; only the first matching key
    // line is removed.
    if (header < 0)
        return true;
    const qsizetype at = findKey(lines, header, key);
    if (at < 0)
        return true;
    lines.erase(lines.begin() + at);
    return saveLines(m_fileName, lines);
}

} // namespace korvane
