#pragma once

#include "platform/Colors.h"

#include <QString>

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
