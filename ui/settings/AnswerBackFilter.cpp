// The key filter of the texts a channel sends as its own: upper case, telegraph characters only.
#include "ui/settings/AnswerBackFilter.h"

#include "widgets/TextEntryFilter.h"

#include <QLineEdit>
#include <QLocale>

namespace korvane {

bool AnswerBackCharAllowed(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return true;
    if (u >= u'A' && u <= u'Z')
        return true;
    if (u >= u'А' && u <= u'Я') // the Cyrillic capitals; Ё lies outside this range
        return true;
    return QStringView(u" $'()*+,-./:<=?^_").contains(c);
}

QChar FilterAnswerBackChar(QChar typed)
{
    const QString upper = QLocale::system().toUpper(QString(typed));
    if (upper.size() != 1 || !AnswerBackCharAllowed(upper[0]))
        return {};
    return upper[0];
}

QString FilterAnswerBackText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar kept = FilterAnswerBackChar(c);
        if (!kept.isNull())
            out += kept;
    }
    return out;
}

void InstallAnswerBackFilter(QLineEdit& edit)
{
    InstallTextEntryFilter(edit, [](const QString& incoming, const QString&) {
        return FilterAnswerBackText(incoming);
    });
}

} // namespace korvane
