/*
 * Answers a help request with a note that help is not shown, naming the topic. The request is
 * logged first, through the caller's writer or, when none is given, through the program's log.
 */
#include "support/HelpNote.h"

#include "platform/MessageCaptions.h"
#include "support/LogFile.h"

namespace korvane {

QString HelpNoteText(int topic)
{
    return QStringLiteral("Справка (раздел %1) в этой версии программы не показывается: "
                          "справочного файла KORVANE2.HLP для Linux нет.")
        .arg(topic);
}

void ShowHelpNote(MessageBox& box, int topic, const HelpLogWriter& log)
{
    const QString line = QStringLiteral("Запрошена справка, раздел %1").arg(topic);
    // An empty writer falls back to WriteLogLine, which does nothing while there is no log.
    if (log) {
        log(line);
    } else {
        WriteLogLine(line); // the note below answers the operator all the same
    }
    ShowMessage(box, HelpNoteText(topic), MessageIcon::Information);
}

} // namespace korvane
