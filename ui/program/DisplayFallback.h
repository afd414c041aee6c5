// The toolkit's platform for a start that chooses none: a display named but
// not answering runs the program without windows.
#pragma once

#include <QByteArray>
#include <QString>

namespace korvane {

// When neither QT_QPA_PLATFORM nor a -platform argument chooses the
// toolkit's platform, the toolkit tries, in its own order, the displays the
// environment names (Wayland, then X), and ends the program at once when
// none answers. Here the platform that draws nowhere comes last in that
// order: a display named but not answering (a DISPLAY left from another
// session, an X server not yet listening or already ended) runs the program
// without windows, as a start with no display named does, and says so.
class DisplayFallback {
public:
    // The platforms to try, in order; empty when the start chose its own.
    // Display, WaylandDisplay, SessionType: what DISPLAY, WAYLAND_DISPLAY and
    // XDG_SESSION_TYPE hold.
    static QByteArray Platforms(const QString& display, const QString& waylandDisplay, const QString& sessionType);

    // Reads the environment and the arguments and, when the start chose no
    // platform, sets QT_QPA_PLATFORM to Platforms. Before the application
    // object is made.
    DisplayFallback(int argc, char** argv);

    // After the application object is made, on the platform it runs on: the
    // console line when the fallback runs the program without windows,
    // naming the display that did not answer; empty otherwise.
    QString NoWindowsLine(const QString& platformName) const;

private:
    bool chosenHere_ = false;
    QString display_;
    QString waylandDisplay_;
};

} // namespace korvane
