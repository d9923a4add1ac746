#pragma once

#include <QString>

// The application title: caption of plain message boxes, start of the main
// window's caption.
inline const QString ApplicationTitle = QStringLiteral("ORVA Vuzode");

// Set once while the main window is created, when "editmode_on.txt" lies
// beside the program; the flipchart reader then repairs keys and applies the
// "+" naming convention. Never changed afterwards.
extern bool EditModeFileFound;
