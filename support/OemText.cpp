/*
 * Moves text between CP866 bytes and program strings, and reads and writes CP866 text files as
 * lists of lines. Loading goes readLines, then splitLines, then toText; saving goes StringsToOem,
 * then OemFileBytes, then WriteFileSafely. The loaders return both the stored bytes and the
 * decoded text.
 */
#include "support/OemText.h"

#include "platform/CodePages.h"
#include "platform/SafeFileWriter.h"
#include "support/FileError.h"

#include <QFile>
#include <QFileInfo>

namespace korvane {
namespace {

// CR LF, a lone LF and a lone CR each end one line. For example, "a\r\nb\n\nc" gives "a", "b", "",
// "c"; a body ending in a terminator adds no empty last line.
OemLines splitLines(const QByteArray& body)
{
    OemLines lines;
    qsizetype start = 0;
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = body[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(body.mid(start, i - start));
        // Skipping the LF after a CR keeps CR LF from producing an extra empty line.
        if (c == '\r' && i + 1 < n && body[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(body.mid(start));
    return lines;
}

OemLines readLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(fileName);
    const QByteArray body = file.readAll();
    // readAll gives no sign of a failed read by itself, so the device error is checked.
    if (file.error() != QFileDevice::NoError)
        throw FileError::readFailed(fileName);
    return splitLines(body);
}

QStringList toText(const OemLines& lines)
{
    QStringList text;
    text.reserve(lines.size());
    for (const QByteArray& line : lines)
        text.append(codepage::fromCp866(line));
    return text;
}

} // namespace

void AnsiToOemShort(QByteArray& s)
{
    s = codepage::cp1251ToCp866(s);
}

void OemToAnsiStr(QByteArray& s)
{
    s = codepage::cp866ToCp1251(s);
}

void OemToAnsiShort(QByteArray& s)
{
    OemToAnsiStr(s);
}

QString OemToAnsi(QByteArrayView s)
{
    // Bytes from the first NUL on are dropped, as for a fixed-size record field.
    const qsizetype nul = s.indexOf('\0');
    return codepage::fromCp866(nul < 0 ? s : s.first(nul));
}

QByteArray AnsiToOem(QStringView s)
{
    return codepage::toCp866(s);
}

void LoadOemStrings(const QString& fileName, OemLines& temp, QStringList& dest)
{
    // Both lists are built before either output is assigned, so a throw from readLines leaves temp
    // and dest as they were.
    OemLines lines = readLines(fileName);
    QStringList text = toText(lines);
    temp = std::move(lines);
    dest = std::move(text);
}

void LoadOemStringsClear(const QString& fileName, OemLines& temp, QStringList& dest)
{
    temp.clear();
    dest.clear();
    LoadOemStrings(fileName, temp, dest);
}

QStringList OemBytesToLines(const QByteArray& body)
{
    return toText(splitLines(body));
}

void StringsToOem(const QStringList& src, OemLines& dest)
{
    dest.clear();
    dest.reserve(src.size());
    for (const QString& line : src)
        dest.append(codepage::toCp866(line));
}

QByteArray OemFileBytes(const OemLines& lines)
{
    QByteArray body;
    qsizetype size = 0;
    // Each line needs two extra bytes for CR LF, so the body is allocated once.
    for (const QByteArray& line : lines)
        size += line.size() + 2;
    body.reserve(size);
    for (const QByteArray& line : lines) {
        body.append(line);
        body.append("\r\n", 2);
    }
    return body;
}

void SaveOemStrings(const QString& fileName, OemLines& temp, const QStringList& src)
{
    StringsToOem(src, temp);
    const QByteArray body = OemFileBytes(temp);
    // temp already holds the converted lines even if this check throws.
    if (!QFileInfo(QFileInfo(fileName).absolutePath()).isDir())
        throw FileError::createFailed(fileName);
    if (!WriteFileSafely(fileName, body))
        throw FileError::writeFailed(fileName);
}

} // namespace korvane
