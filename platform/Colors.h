#pragma once

#include "flipchart/OrvaClasses.h"

#include <QColor>
#include <QPalette>

// Colours as the flipchart format stores them, turned into something to
// paint with only at the last moment, so that the number read from a file is
// the number written back.
namespace Colors {

// 0..16777215 is blue * 65536 + green * 256 + red; -16777216 + n is the
// platform's system colour n, taken from the palette's nearest role.
QColor toQColor(TColor color, const QPalette& palette);

// The format's number of an RGB colour.
TColor fromQColor(const QColor& color);

} // namespace Colors
