// The typewriter face of the telegram texts.
#pragma once

#include <QFont>

namespace korvane {

// The fixed-pitch face in which the windows show and print telegram text,
// at PixelSize: a family that the program's packages install (DejaVu Sans
// Mono), so that the text looks the same on every machine; a machine
// without it gets its own fixed-pitch face, never what the font
// configuration happens to map an absent family to (after some packages a
// serif face).
QFont TypewriterFont(int pixelSize);

} // namespace korvane
