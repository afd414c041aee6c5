// The toolkit's platform for a start that chooses none, the one that draws
// nowhere last.
#include "ui/program/DisplayFallback.h"

#include <QStringList>

#include <cstring>

namespace korvane {

namespace {

// NoWindowsLine compares the name of the platform in use against this name.
const QByteArray NoWindows = QByteArrayLiteral("offscreen");

// Only an argument that is exactly -platform or --platform counts.
bool PlatformArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            return true;
    return false;
}

} // namespace

QByteArray DisplayFallback::Platforms(const QString& display, const QString& waylandDisplay,
                                      const QString& sessionType)
{
    QByteArrayList order;
    // Wayland comes first when it is named. With only DISPLAY set, the result is "xcb;offscreen".
    // With none of the three set, it is just "offscreen".
    if (!waylandDisplay.isEmpty() || sessionType == QLatin1String("wayland"))
        order << QByteArrayLiteral("wayland");
    if (!display.isEmpty())
        order << QByteArrayLiteral("xcb");
    order << NoWindows;
    return order.join(';');
}

DisplayFallback::DisplayFallback(int argc, char** argv)
    : display_(qEnvironmentVariable("DISPLAY")), waylandDisplay_(qEnvironmentVariable("WAYLAND_DISPLAY"))
{
    // When the start chose a platform, chosenHere_ stays false, so NoWindowsLine always returns
    // empty.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty() || PlatformArgument(argc, argv))
        return;
    chosenHere_ = true;
    qputenv("QT_QPA_PLATFORM", Platforms(display_, waylandDisplay_, qEnvironmentVariable("XDG_SESSION_TYPE")));
}

QString DisplayFallback::NoWindowsLine(const QString& platformName) const
{
    if (!chosenHere_ || platformName.toLatin1() != NoWindows)
        return QString();
    QStringList named;
    // The Wayland display is named before the X one. Only those that were set are listed, each in
    // quotes.
    for (const QString& name : {waylandDisplay_, display_})
        if (!name.isEmpty())
            named << QStringLiteral("\"%1\"").arg(name);
    if (named.isEmpty())
        return QStringLiteral("Дисплей не задан (DISPLAY, WAYLAND_DISPLAY): программа работает без окон.");
    if (named.size() == 1)
        return QStringLiteral("Дисплей %1 не отвечает: программа работает без окон.").arg(named.first());
    return QStringLiteral("Дисплеи %1 не отвечают: программа работает без окон.").arg(named.join(QStringLiteral(", ")));
}

} // namespace korvane
