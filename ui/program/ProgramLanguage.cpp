// The program's language, whatever the machine's.
#include "ui/program/ProgramLanguage.h"

#include "ui/program/ToolkitTranslations.h"

#include <QLocale>

namespace korvane {

bool UseRussianLanguage(ToolkitTranslator& translator)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return InstallToolkitTranslations(translator);
}

} // namespace korvane
