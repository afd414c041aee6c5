#pragma once

// The subscriber import file: a text file in the OEM code page, lines
// ending in CR LF, every three lines one subscriber: the number (its first
// 32 characters), the name (the whole line), and a line that is read and
// ignored. At the end of the file a missing line reads as empty. Nothing is
// trimmed or upper-cased. A record whose number and name are both blank (a
// trailing blank line, blank lines at the end) holds no subscriber and is
// not handed on. A file written in the Windows code page (CP1251) instead
// is recognised by its bytes: letters that read as Russian letters in one
// code page and as pseudo-graphics, foreign letters or signs in the other
// tell the code page; when the bytes do not tell, the operator chooses.

#include <QString>

#include <functional>

namespace korvane {

struct ImportedAbonent {
    QString Number;
    QString Name;
};

enum class ImportCodePage {
    Oem,  // CP866, the import file's own
    Ansi, // CP1251
};

class AbonentImportFile {
public:
    static constexpr int NumberChars = 32;
    // The characters of a line shown to the operator: a name's width.
    static constexpr int SampleChars = 60;

    // Reads Path and hands each record to Add, in file order. False with
    // Error set (in the operator's words, the file named) when the file
    // cannot be opened or read; the records before the failure were
    // handed on.
    static bool Read(const QString& path, const std::function<void(const ImportedAbonent&)>& add,
                     QString& error);
    static bool Read(const QString& path, ImportCodePage codePage,
                     const std::function<void(const ImportedAbonent&)>& add, QString& error);

    // What the file's bytes tell of its code page, judged by its first
    // megabyte. Each byte read both ways is a Russian letter, a letter of
    // another alphabet, a sign that is no letter, or a pseudo-graphic sign
    // (box drawing, blocks); a byte that reads better one way than the
    // other speaks for that way. A Russian letter against a sign speaks
    // only beside a byte that speaks for the same way: a lone dash or "№"
    // tells nothing. The code page is told when its bytes outnumber the
    // other's at least three to one. A file whose letters read as Russian
    // letters either way or beside a lone sign, or whose bytes speak for
    // both code pages alike, is not clear; one that holds no letter or sign
    // outside ASCII is read in the file's own code page (CP866), as is one
    // that cannot be read.
    enum class Verdict {
        Oem,     // told CP866
        Ansi,    // told CP1251
        Unclear, // for the operator to choose
    };
    struct CodePageJudgement {
        Verdict Told = Verdict::Oem;
        // When not clear: the first line holding a byte outside ASCII (its
        // number, from 1), read either way, as it would be stored.
        int Line = 0;
        QString AsOem;
        QString AsAnsi;
    };
    static CodePageJudgement JudgeCodePage(const QString& path);
};

} // namespace korvane
