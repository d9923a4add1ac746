#pragma once

#include <QString>
#include <QtGlobal>

// A colour as the flipchart format stores it: 0..16777215 is blue * 65536 +
// green * 256 + red; -16777216 + n names the platform's system colour n. The
// number read from a file is kept and written back as it was.
using TColor = qint32;

namespace OrvaColors {
constexpr TColor clWhite = 16777215;
constexpr TColor clGray = 8421504;
constexpr TColor clWindowText = -16777208;
} // namespace OrvaColors

class TFrmFloatingCard;

// One card of a flipchart. The card list owns it; its floating window, once
// opened, belongs to the main window and is only referred to here.
class TCard {
public:
    QString Title;
    QString Content;      // RTF as the rich-text editor writes it
    QString SavedContent; // Content as last read or saved; "reset text" returns to it
    QString ClipArt;      // bare file name in the ClipArt directory, empty for none
    TFrmFloatingCard* FloatingWindow = nullptr;
    bool Changed = false;
};
