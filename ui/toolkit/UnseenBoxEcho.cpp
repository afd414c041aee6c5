// A box's words on the console and in the daily log when there is no display.
#include "ui/toolkit/UnseenBoxEcho.h"

#include "support/LogFile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>

namespace korvane {

bool UnseenBoxEcho::NoDisplay(const QString& platformName, const QString& display, const QString& waylandDisplay)
{
    // These platforms draw nowhere whatever the environment says; otherwise both variables must be
    // empty. For example xcb with DISPLAY ":0" gives false.
    if (platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal"))
        return true;
    return display.isEmpty() && waylandDisplay.isEmpty();
}

UnseenBoxEcho UnseenBoxEcho::ForThisProcess()
{
    // Reads the platform and environment once, at this call; the result does not follow later
    // changes.
    return UnseenBoxEcho(NoDisplay(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"),
                                   qEnvironmentVariable("WAYLAND_DISPLAY")));
}

UnseenBoxEcho::UnseenBoxEcho(bool noDisplay, std::FILE* console) : noDisplay_(noDisplay), console_(console) {}

QString UnseenBoxEcho::Line(const QString& text, const QString& caption, MessageIcon icon, const QString& reason)
{
    QString kind;
    switch (icon) {
    // Information and None share the same kind word.
    case MessageIcon::Error: kind = QStringLiteral("Ошибка"); break;
    case MessageIcon::Warning: kind = QStringLiteral("Предупреждение"); break;
    case MessageIcon::Question: kind = QStringLiteral("Вопрос"); break;
    case MessageIcon::Information:
    case MessageIcon::None: kind = QStringLiteral("Сообщение"); break;
    }
    // Static, so the pattern is built once; each of CR LF, CR and LF counts as a single break.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines;
    // Lines left blank after trimming are dropped, so "A\r\n\r\nB" becomes "A / B".
    for (const QString& line : text.split(lineBreaks))
        if (const QString words = line.trimmed(); !words.isEmpty())
            lines << words;
    QString words = lines.join(QStringLiteral(" / "));
    if (const QString why = reason.trimmed(); !why.isEmpty())
        words += QStringLiteral(" (%1)").arg(why);
    // A caption that only repeats the kind ("Ошибка") is said once.
    const QString title = caption.trimmed();
    // Compared without case; a caption equal to the kind word is left out, giving "Ошибка: text"
    // instead of the caption repeated.
    if (title.isEmpty() || title.compare(kind, Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1: %2").arg(kind, words);
    return QStringLiteral("%1 «%2»: %3").arg(kind, title, words);
}

void UnseenBoxEcho::Write(const QString& text, const QString& caption, MessageIcon icon, const QString& reason) const
{
    // With a display, outside the start, nothing is written.
    if (!noDisplay_ && !starting_)
        return;
    const QString line = Line(text, caption, icon, reason);
    // The console line is written only without a display; the log line is written in both cases.
    if (noDisplay_)
        ToConsole(line);
    WriteLogLine(line);
}

void UnseenBoxEcho::WriteWaiting() const
{
    if (noDisplay_)
        ToConsole(QStringLiteral("Программа ждет ответа, а без дисплея ответить нельзя: завершите ее "
                                 "клавишами Ctrl+C или командой kill %1.")
                      .arg(QCoreApplication::applicationPid()));
}

void UnseenBoxEcho::ToConsole(const QString& line) const
{
    // A null console makes console output a no-op.
    if (!console_)
        return;
    // UTF-8, flushed at once so the line shows before a box blocks the caller.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), console_);
    std::fflush(console_);
}

} // namespace korvane
