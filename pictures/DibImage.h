#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRectF>

// Device-independent bitmaps as metafiles embed them: a header (the 12-byte
// core one or the 40-byte one and its larger successors), a colour table and
// the pixel rows, bottom-up unless the height is negative.
namespace DibImage {

// No single bitmap may claim more pixels than this.
constexpr qint64 MaxPixels = 16 * 1024 * 1024;

enum class Colours {
    Rgb,            // the colour table holds RGB quads
    PaletteIndices, // the colour table holds 16-bit indices into the current palette
};

// The bitmap from its header and colour table (info) and its pixel rows
// (bits), or a null image when they are broken or larger than the budget,
// which is lowered by the pixels decoded. With alpha, 32-bit pixels keep
// their fourth byte as alpha; otherwise they are opaque, as blits treat them.
QImage decode(QByteArrayView info, QByteArrayView bits, Colours colours, bool alpha,
              qint64& pixelBudget);

// The same for a packed bitmap, whose rows follow its colour table.
QImage decodePacked(QByteArrayView packed, Colours colours, qint64& pixelBudget);

// Whether the rows are stored bottom-up, so that source rectangles of the
// StretchDIBits kind count y from the bottom row.
bool isBottomUp(QByteArrayView info);

// A source rectangle in the bitmap's own pixel order turned into the image's
// top-down one; a negative size (a mirror) stays negative.
QRectF imageRect(bool bottomUp, int imageHeight, double x, double y, double width,
                 double height);

// The image with every opaque pixel of the colour made transparent.
QImage withoutColour(const QImage& image, QRgb colour);

} // namespace DibImage
