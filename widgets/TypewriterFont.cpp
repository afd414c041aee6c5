// The typewriter face of the telegram texts.
#include "widgets/TypewriterFont.h"

namespace korvane {

QFont TypewriterFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace korvane
