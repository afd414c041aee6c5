#pragma once

// The places where a kill or a power loss tears a save of a channel's work
// file: one write() is not whole against them, and the file may hold a
// piece of the new save (cut in its first line, behind its connection line,
// inside an item line) or bytes of no save at all behind the last whole
// one. And a whole save behind one whose count line is damaged.

#include <QByteArray>

namespace korvane::test {

enum class Tear { InTheFirstLine, BehindTheConnectionLine, InsideAnItemLine, StrayBytes, EarlierCountDamaged };

struct TearCase {
    const char* name;
    Tear tear;
};

inline constexpr TearCase kTears[] = {
    {"cut in the first line of the new save", Tear::InTheFirstLine},
    {"cut behind the new save's connection line", Tear::BehindTheConnectionLine},
    {"cut inside an item line of the new save", Tear::InsideAnItemLine},
    {"stray bytes behind the last whole save", Tear::StrayBytes},
    {"the count line of the save before a whole one damaged", Tear::EarlierCountDamaged},
};

// The work file as Tear leaves it, its save at Before (its length before
// that save) written whole first; empty: Tear has no place in that save.
inline QByteArray Torn(const QByteArray& file, qint64 before, Tear tear)
{
    const QByteArray old = file.left(before);
    const QByteArray save = file.mid(before);
    const qsizetype first = save.indexOf('\n') + 1;
    switch (tear) {
    case Tear::InTheFirstLine:
        return old + save.left(first / 2);
    case Tear::BehindTheConnectionLine:
        return old + save.left(first);
    case Tear::InsideAnItemLine: {
        const qsizetype second = save.indexOf('\n', first) + 1;
        if (second <= 0 || save.indexOf('\n', second) < 0)
            return {}; // no item in it: only its count follows its connection
        return old + save.left(first + (second - first) / 2);
    }
    case Tear::StrayBytes:
        return old + QByteArray(1000, '\0') + "\x7f stray";
    case Tear::EarlierCountDamaged: {
        QByteArray f = file;
        f[before - 3] = f[before - 3] == '9' ? '8' : char(f[before - 3] + 1); // the last digit of its count
        return f;
    }
    }
    return {};
}

} // namespace korvane::test
