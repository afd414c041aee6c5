// What a message box says, written also to the console and the daily log
// when the program's windows reach no screen, and to the log while the
// program starts.
#pragma once

#include "platform/MessageBox.h"

#include <QString>

#include <cstdio>

namespace korvane {

// Without a display nobody reads a box, and a box that waits for an answer
// holds its caller with no trace: what it says also goes, as one line, to
// the console (standard error) and the daily log, before it waits. With a
// display the box alone says it, except while the program starts: a box of
// the start (a port that does not open, a settings file that cannot be
// read) is written into the daily log as well, display or not.
class UnseenBoxEcho {
public:
    // Whether windows reach no screen: the toolkit's platform draws nowhere
    // (offscreen, minimal), or neither an X nor a Wayland display is named.
    // PlatformName: the toolkit's platform plugin; Display, WaylandDisplay:
    // what DISPLAY and WAYLAND_DISPLAY hold.
    static bool NoDisplay(const QString& platformName, const QString& display, const QString& waylandDisplay);

    // For this process: its platform and its environment (needs the
    // application object).
    static UnseenBoxEcho ForThisProcess();

    // Writes to the console only when NoDisplay is set; console lines go to
    // Console.
    explicit UnseenBoxEcho(bool noDisplay, std::FILE* console = stderr);

    // The one line of a box: its kind, its caption (unless it only names
    // the kind) and its text, the text's lines (each without the blanks
    // around it) joined by " / "; the system's reason for the failure, when
    // there is one, after it in brackets.
    static QString Line(const QString& text, const QString& caption, MessageIcon icon,
                        const QString& reason = QString());

    // Whether nobody sees the boxes.
    bool Unseen() const { return noDisplay_; }
    // While set, every box's line goes to the daily log, display or not.
    void SetStarting(bool starting) { starting_ = starting; }

    // Without a display: the box's line to the console and, while the
    // program's log is open, to the log; with one, to the log while the
    // program starts. A log that cannot be written stops nothing.
    void Write(const QString& text, const QString& caption, MessageIcon icon, const QString& reason = QString()) const;
    // Without a display: a box that waits for an answer nobody can give
    // says so on the console, and how the program is ended.
    void WriteWaiting() const;

private:
    void ToConsole(const QString& line) const;

    bool noDisplay_;
    bool starting_ = false;
    std::FILE* console_;
};

} // namespace korvane
