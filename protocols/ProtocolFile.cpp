/*
 * Reads and writes the protocol file. For each protocol kind the file holds a count-prefixed list
 * of protocols, each with a count-prefixed list of steps (elements). A step whose class has
 * parameters also carries a count-prefixed list of parameter values. After the lists come each
 * channel's options and port table. Counts are little-endian int32 and every string is one length
 * byte followed by CP1251 bytes. Reading resolves class and parameter names through the set's
 * class registry. A name it cannot resolve is shown in an error box, sets Err and stops the read,
 * because the bytes after it can no longer be placed.
 */
#include "protocols/ProtocolFile.h"

#include "protocols/ErrorBox.h"
#include "protocols/LittleEndian.h"
#include "support/LogFile.h"

namespace korvane {
namespace {

constexpr qsizetype kMaxText = 255;
constexpr char kYes = 'Y';
constexpr char kNo = 'N';

// ---- writing ----

void writeStr(LittleEndianWriter& w, const QString& text)
{
    // Text past 255 characters is cut, not refused; CP1251 has one byte per character, so the byte
    // count still fits the one-byte length.
    const QByteArray b = codepage::toCp1251(QStringView(text).left(kMaxText));
    w.u8(std::uint8_t(b.size()));
    w.raw(b);
}

void writeFlag(LittleEndianWriter& w, quint8 flag)
{
    w.u8(flag != 0 ? kYes : kNo);
}

void WriteParamValues(LittleEndianWriter& w, const std::vector<TParamValue>& values)
{
    w.i32(std::int32_t(values.size()));
    for (const TParamValue& v : values) {
        writeStr(w, v.Value);
        writeStr(w, v.Def ? v.Def->Name : QString());
        writeStr(w, v.Value);
        w.f64(v.Min);
        w.f64(v.Max);
    }
}

void WriteElements(LittleEndianWriter& w, const std::vector<TElementRec>& steps)
{
    w.i32(std::int32_t(steps.size()));
    for (const TElementRec& e : steps) {
        writeStr(w, e.Name);
        writeStr(w, e.ClassDef ? e.ClassDef->Name : QString());
        writeFlag(w, e.Flag);
        // Values are written only when the class defines parameters; ReadElements tests the same
        // condition to know whether a value list follows, so the two tests must stay alike.
        if (e.ClassDef && !e.ClassDef->Params.empty())
            WriteParamValues(w, e.Params);
    }
}

void WriteProtocols(LittleEndianWriter& w, const std::vector<TProtocolRec>& list)
{
    w.i32(std::int32_t(list.size()));
    for (const TProtocolRec& p : list) {
        writeStr(w, p.Name);
        writeFlag(w, p.Flag);
        WriteElements(w, p.Elements);
    }
}

// ---- reading ----

QString readStr(LittleEndianReader& r)
{
    const std::uint8_t len = r.u8();
    return codepage::fromCp1251(r.raw(len));
}

quint8 readFlag(LittleEndianReader& r)
{
    // Only 'Y' reads as 1; 'N' and any other byte read as 0.
    return r.u8() == std::uint8_t(kYes) ? 1 : 0;
}

std::int32_t readCount(LittleEndianReader& r)
{
    const std::int32_t n = r.i32();
    // A negative count is refused by throwing ProtocolFileError; zero gives an empty list.
    if (n < 0)
        throw ProtocolFileError("negative count in the protocol file");
    return n;
}

void reportUnknownParam(MessageBox& box, const QString& value, const QString& name)
{
    showErrorBox(box, QChar(3) + QStringLiteral("Задан отсутствующий параметр элемента ") + value + name);
}

// Reads one step's values and returns them in the order of the class's
// definitions; Err = 1 after an error box when they do not fit.
std::vector<TParamValue> ReadParamValues(LittleEndianReader& r, const TElementClassDef& cls, int& Err,
                                         MessageBox& box)
{
    Err = 0;
    const std::int32_t count = readCount(r);
    std::vector<TParamValue> read;
    for (std::int32_t i = 0; i < count; ++i) {
        TParamValue v;
        v.Value = readStr(r);
        const QString name = readStr(r);
        v.Value2 = readStr(r);
        v.Value3 = v.Value2;
        v.Min = r.f64();
        v.Max = r.f64();
        // The pointer found here is later turned into an index by subtracting cls.Params.data(),
        // so it must point into cls.Params.
        v.Def = cls.findParam(name);
        if (!v.Def) {
            reportUnknownParam(box, v.Value, name);
            Err = 1;
            // An unknown name stops the read at once, returning the values read before it; the
            // rest of the list stays unread.
            return read;
        }
        read.push_back(std::move(v));
    }
    // A step with no values in the file keeps an empty list, and the check that every definition
    // has a value is skipped for it.
    if (read.empty())
        return read;

    // The engine takes the values by position: one per definition, in the
    // definitions' order.
    std::vector<std::optional<TParamValue>> byDefinition(cls.Params.size());
    for (TParamValue& v : read) {
        // Each value goes to its definition's slot: with definitions A, B, C and file order C, A,
        // B, the result is A, B, C.
        std::optional<TParamValue>& slot = byDefinition[size_t(v.Def - cls.Params.data())];
        // A second value for the same definition is reported under that name, and nothing is
        // returned.
        if (slot) {
            reportUnknownParam(box, v.Value, v.Def->Name);
            Err = 1;
            return {};
        }
        slot = std::move(v);
    }
    std::vector<TParamValue> ordered;
    ordered.reserve(byDefinition.size());
    for (size_t i = 0; i < byDefinition.size(); ++i) {
        // A definition with no value in the file is reported with an empty value; the values
        // ordered before it are returned.
        if (!byDefinition[i]) {
            reportUnknownParam(box, QString(), cls.Params[i].Name);
            Err = 1;
            return ordered;
        }
        ordered.push_back(std::move(*byDefinition[i]));
    }
    return ordered;
}

std::vector<TElementRec> ReadElements(LittleEndianReader& r, const ElementClassRegistry& registry, int& Err,
                                      MessageBox& box)
{
    Err = 0;
    const std::int32_t count = readCount(r);
    std::vector<TElementRec> steps;
    for (std::int32_t i = 0; i < count; ++i) {
        TElementRec e;
        e.Name = readStr(r);
        const QString className = readStr(r);
        const quint8 flag = readFlag(r);
        e.ClassDef = registry.find(className);
        // An unknown class ends the read, since how many values follow cannot be known without the
        // class; the step is still appended with a null ClassDef, so the list shows where reading
        // stopped.
        if (!e.ClassDef) {
            showErrorBox(box, QStringLiteral("Ошибка: ") + e.Name + u' ' + className
                                  + QStringLiteral(" Задан отсутствующий класс элемента"));
            Err = 1;
            steps.push_back(std::move(e));
            return steps;
        }
        e.Flag = flag;
        if (!e.ClassDef->Params.empty()) {
            int err = 0;
            e.Params = ReadParamValues(r, *e.ClassDef, err, box);
            if (err != 0) {
                Err = 1;
                steps.push_back(std::move(e));
                return steps;
            }
        }
        steps.push_back(std::move(e));
    }
    return steps;
}

std::vector<TProtocolRec> ReadProtocols(LittleEndianReader& r, const ElementClassRegistry& registry, int& Err,
                                        MessageBox& box)
{
    Err = 0;
    const std::int32_t count = readCount(r);
    std::vector<TProtocolRec> list;
    for (std::int32_t i = 0; i < count; ++i) {
        TProtocolRec p;
        p.Name = readStr(r);
        p.Flag = readFlag(r);
        int err = 0;
        p.Elements = ReadElements(r, registry, err, box);
        // The protocol is appended before Err is checked, so a list cut by an error still ends
        // with the protocol whose step failed.
        list.push_back(std::move(p));
        if (err != 0) {
            Err = 1;
            return list;
        }
    }
    return list;
}

// Nothing may index past the adapter names or the four protocol lists.
void switchOffInvalidChannel(TChannelOptions& o, int channel)
{
    if (o.AdapterType < kAdapterTypeCount && o.StationType < kStationTypeCount)
        return;
    WriteLogLine(QStringLiteral("Канал %1: недопустимый тип адаптера (%2) или тип станции (%3) в файле протоколов, канал выключен")
                .arg(channel)
                .arg(o.AdapterType)
                .arg(o.StationType));
    // The adapter type is set to 0; the station type is reset only when it is the one out of
    // range, e.g. a bad adapter type with a valid station type keeps the station type.
    o.AdapterType = 0;
    if (o.StationType >= kStationTypeCount)
        o.StationType = 0;
}

} // namespace

void WriteProtocolSet(QIODevice& out, TProtocolSet& set)
{
    // The whole image is built in memory and written with one call; a short write throws
    // ProtocolFileError.
    QByteArray bytes;
    LittleEndianWriter w(bytes);
    for (const std::vector<TProtocolRec>& list : set.Protocols)
        WriteProtocols(w, list);
    for (int c = 0; c < kChannelCount; ++c) {
        const TChannelOptions& o = set.Channels[size_t(c)];
        o.writeTo(w);
        set.PortTables[size_t(c)].writeTo(w);
        // Set is changed here: after the channel's table is written, its entry for the channel's
        // adapter type takes the channel's port address.
        if (o.AdapterType < kAdapterTypeCount)
            set.PortTables[size_t(c)].Entries[o.AdapterType].PortAddr = o.PortAddr;
    }
    if (out.write(bytes) != bytes.size())
        throw ProtocolFileError("cannot write the protocol file");
}

void ReadProtocolSet(QIODevice& in, std::unique_ptr<TProtocolSet>& set, int& Err, MessageBox& box)
{
    Err = 0;
    // Any set the caller held is replaced at once, so after a failure Set holds the partly read
    // set, not the earlier one.
    set = std::make_unique<TProtocolSet>();
    // Err keeps what BuildClassRegistry gave it unless a later step fails.
    set->Registry = BuildClassRegistry(Err);
    const QByteArray bytes = in.readAll();
    LittleEndianReader r(bytes);
    for (int k = 0; k < kProtocolKindCount; ++k) {
        int err = 0;
        try {
            set->Protocols[size_t(k)] = ReadProtocols(r, *set->Registry, err, box);
        } catch (...) {
            Err = 1;
            set->Protocols[size_t(k)].clear();
            throw;
        }
        if (err != 0) {
            Err = err;
            // An unresolved name also ends in an exception, so the caller handles both failures in
            // one place.
            throw ProtocolFileError("the protocol file names an unknown element class or parameter");
        }
    }
    for (int c = 0; c < kChannelCount; ++c) {
        set->Channels[size_t(c)] = TChannelOptions::readFrom(r);
        set->PortTables[size_t(c)] = TPortTable::readFrom(r);
        // Channels are numbered from 1 in the log line.
        switchOffInvalidChannel(set->Channels[size_t(c)], c + 1);
    }
}

} // namespace korvane
