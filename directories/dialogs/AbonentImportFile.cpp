#include "directories/dialogs/AbonentImportFile.h"

#include "platform/CodePages.h"
#include "support/OemText.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace korvane {

namespace {

// One line without its end; false at the end of the file or on an error.
bool ReadLine(QFile& file, QByteArray& line)
{
    line.clear();
    if (file.atEnd())
        return false;
    line = file.readLine();
    if (line.isEmpty() && file.error() != QFileDevice::NoError)
        return false;
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

bool Blank(const QString& s)
{
    return s.trimmed().isEmpty();
}

// Why Path cannot be read as an import file; empty when it can.
QString OpenProblem(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Импорт невозможен: %1 — это папка, а не файл").arg(shown);
    if (!info.exists())
        return QStringLiteral("Импорт невозможен: файл %1 не найден").arg(shown);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == EACCES || errno == EPERM)
        return QStringLiteral("Импорт невозможен: нет прав на чтение файла %1").arg(shown);
    return QStringLiteral("Импорт невозможен: файл %1 не открывается").arg(shown);
}

// How a byte reads in one code page, from the worst to the best in a name.
enum class Reading {
    PseudoGraphic, // box drawing, blocks and the like
    Sign,          // a sign that is no letter: a dash, "№", a quote
    OtherLetter,   // a letter of another alphabet
    RussianLetter,
};

Reading Classify(char16_t c)
{
    if ((c >= u'А' && c <= u'я') || c == u'Ё' || c == u'ё')
        return Reading::RussianLetter;
    if (c >= 0x2500 && c <= 0x25FF) // box drawing, block elements, geometric shapes
        return Reading::PseudoGraphic;
    return QChar::isLetter(c) ? Reading::OtherLetter : Reading::Sign;
}

// What a byte tells of the code page of the file that holds it.
enum class ByteTells : quint8 {
    Nothing,         // ASCII, or a sign either way
    Oem,             // reads better in CP866
    Ansi,            // reads better in CP1251
    LetterEitherWay, // a Russian letter in both
    // A Russian letter in one code page and a sign in the other: a dash or
    // "№" of the one reads as a letter of the other. Evidence only beside
    // another byte that speaks for the same code page.
    OemLetterOrSign,
    AnsiLetterOrSign,
};

const std::array<ByteTells, 256>& ByteVerdicts()
{
    static const std::array<ByteTells, 256> verdicts = [] {
        std::array<ByteTells, 256> v{};
        for (int b = 0x80; b < 0x100; ++b) {
            const Reading oem = Classify(codepage::cp866ToUnicode(static_cast<unsigned char>(b)));
            const Reading ansi = Classify(codepage::cp1251ToUnicode(static_cast<unsigned char>(b)));
            if (oem == Reading::RussianLetter && ansi == Reading::Sign)
                v[b] = ByteTells::OemLetterOrSign;
            else if (ansi == Reading::RussianLetter && oem == Reading::Sign)
                v[b] = ByteTells::AnsiLetterOrSign;
            else if (oem > ansi)
                v[b] = ByteTells::Oem;
            else if (ansi > oem)
                v[b] = ByteTells::Ansi;
            else if (oem == Reading::RussianLetter)
                v[b] = ByteTells::LetterEitherWay;
        }
        return v;
    }();
    return verdicts;
}

// The code page a byte speaks for, weakly or not; Nothing for none.
ByteTells SpeaksFor(ByteTells t)
{
    switch (t) {
    case ByteTells::Oem:
    case ByteTells::OemLetterOrSign:
        return ByteTells::Oem;
    case ByteTells::Ansi:
    case ByteTells::AnsiLetterOrSign:
        return ByteTells::Ansi;
    default:
        return ByteTells::Nothing;
    }
}

} // namespace

bool AbonentImportFile::Read(const QString& path, const std::function<void(const ImportedAbonent&)>& add,
                             QString& error)
{
    return Read(path, ImportCodePage::Oem, add, error);
}

AbonentImportFile::CodePageJudgement AbonentImportFile::JudgeCodePage(const QString& path)
{
    CodePageJudgement judgement;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return judgement;
    const QByteArray bytes = file.read(1024 * 1024);
    const std::array<ByteTells, 256>& verdicts = ByteVerdicts();
    const auto tells = [&](qsizetype i) {
        return i < 0 || i >= bytes.size() ? ByteTells::Nothing : verdicts[static_cast<unsigned char>(bytes[i])];
    };
    qsizetype oem = 0;
    qsizetype ansi = 0;
    // Russian letters that a reading in the other code page keeps letters,
    // or makes a lone sign of.
    bool lettersUntold = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const ByteTells t = tells(i);
        switch (t) {
        case ByteTells::Oem:
            ++oem;
            break;
        case ByteTells::Ansi:
            ++ansi;
            break;
        case ByteTells::OemLetterOrSign:
        case ByteTells::AnsiLetterOrSign: {
            // Alone it tells nothing: the dash of "завод – банк" in CP1251
            // is a "Ц" in CP866, the "№" of "тир №5" in CP866 an "ь" in
            // CP1251; beside a byte that speaks for the same code page, as
            // in most words, it counts.
            const ByteTells side = SpeaksFor(t);
            if (SpeaksFor(tells(i - 1)) != side && SpeaksFor(tells(i + 1)) != side)
                lettersUntold = true;
            else
                ++(side == ByteTells::Oem ? oem : ansi);
            break;
        }
        case ByteTells::LetterEitherWay:
            lettersUntold = true;
            break;
        case ByteTells::Nothing:
            break;
        }
    }
    if (oem == 0 && ansi == 0)
        judgement.Told = lettersUntold ? Verdict::Unclear : Verdict::Oem;
    else if (ansi >= 3 * oem)
        judgement.Told = Verdict::Ansi;
    else if (oem >= 3 * ansi)
        judgement.Told = Verdict::Oem;
    else
        judgement.Told = Verdict::Unclear;
    if (judgement.Told != Verdict::Unclear)
        return judgement;
    // A line for the operator to judge by, cut to a name's width.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (std::none_of(line.cbegin(), line.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            continue;
        line.truncate(SampleChars);
        judgement.Line = static_cast<int>(i + 1);
        judgement.AsOem = OemToAnsi(line);
        judgement.AsAnsi = codepage::fromCp1251(line);
        break;
    }
    return judgement;
}

bool AbonentImportFile::Read(const QString& path, ImportCodePage codePage,
                             const std::function<void(const ImportedAbonent&)>& add, QString& error)
{
    if (const QString problem = OpenProblem(path); !problem.isEmpty()) {
        error = problem;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Импорт невозможен: файл %1 не открывается").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const auto decode = [codePage](const QByteArray& bytes) {
        return codePage == ImportCodePage::Ansi ? codepage::fromCp1251(bytes) : OemToAnsi(bytes);
    };
    QByteArray number;
    QByteArray name;
    QByteArray ignored;
    while (ReadLine(file, number)) {
        ReadLine(file, name);
        ReadLine(file, ignored);
        if (file.error() != QFileDevice::NoError)
            break;
        ImportedAbonent record{decode(number.left(NumberChars)), decode(name)};
        if (Blank(record.Number) && Blank(record.Name))
            continue;
        add(record);
    }
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Импорт прерван: ошибка чтения файла %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace korvane
