#include "platform/Colors.h"

namespace {

// Windows system colour numbers and the palette roles that play their part here.
QPalette::ColorRole roleOfSystemColour(int number)
{
    switch (number) {
    case 5: // window
        return QPalette::Base;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 13: // highlight
    case 2:  // active caption
    case 27: // gradient of the active caption
    case 29: // menu highlight
        return QPalette::Highlight;
    case 9:  // caption text
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 16: // button shadow
    case 12: // application workspace
        return QPalette::Dark;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // 3-D dark shadow
        return QPalette::Shadow;
    case 22: // 3-D light
        return QPalette::Midlight;
    case 23: // tooltip text
        return QPalette::ToolTipText;
    case 24: // tooltip background
        return QPalette::ToolTipBase;
    case 26: // hot-tracked item
        return QPalette::Link;
    default:
        return QPalette::Window;
    }
}

} // namespace

QColor Colors::toQColor(TColor color, const QPalette& palette)
{
    const quint32 bits = quint32(color);
    if ((bits & 0xFF000000u) == 0xFF000000u)
        return palette.color(QPalette::Active, roleOfSystemColour(int(bits & 0xFFu)));
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

TColor Colors::fromQColor(const QColor& color)
{
    return TColor(color.blue() * 65536 + color.green() * 256 + color.red());
}
