// The toolkit's own Russian texts, loaded from the toolkit's translations.
#include "ui/program/ToolkitTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <cstring>

namespace korvane {

namespace {

struct MissingText {
    const char* context;
    const char* source;
    const char* russian;
};

// Texts the toolkit asks for under a context its Russian catalogue does
// not hold (the catalogue has them for the file dialog only).
constexpr MissingText MissingTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Папка"},
    {"QAbstractFileIconProvider", "Drive", "Диск"},
    {"QAbstractFileIconProvider", "File", "Файл"},
    {"QAbstractFileIconProvider", "Shortcut", "Ярлык"},
    {"QAbstractFileIconProvider", "Unknown", "Неизвестный"},
};

} // namespace

QString ToolkitTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                     int n) const
{
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (!text.isEmpty() || !context || !sourceText)
        return text;
    for (const MissingText& m : MissingTexts)
        if (std::strcmp(m.context, context) == 0 && std::strcmp(m.source, sourceText) == 0)
            return QString::fromUtf8(m.russian);
    return text;
}

bool InstallToolkitTranslations(ToolkitTranslator& translator)
{
    if (!translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

} // namespace korvane
