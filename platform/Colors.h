#pragma once

#include <QColor>
#include <QPalette>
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
