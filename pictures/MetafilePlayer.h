#pragma once

#include "pictures/MetafileWork.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

// Windows metafiles, the vector pictures of clip-art collections, played
// with our own GDI-like drawing rather than the Windows one.
namespace MetafilePlayer {

// A picture drawn within a work budget, and what it took.
struct Drawing {
    QImage image;
    qint64 records = 0;       // records played
    qint64 paintedArea = 0;   // pixels painted, as the budget counts them
    qint64 decodedPixels = 0; // pixels of the bitmaps decoded
    QString stoppedBecause;   // empty when the picture was drawn whole

    bool complete() const { return stoppedBecause.isEmpty(); }
};

// Draws as render() does, at most at maxSize (the size the picture is shown
// at), and stops drawing once the work allowed is spent: the image then
// holds what was drawn and stoppedBecause says why. Throws OrvaError as
// render() does.
Drawing draw(const QByteArray& bytes, QSize maxSize,
             const MetafileLimits& limits = MetafileLimits());

// Renders a WMF (with or without the placeable header) or EMF file into an ARGB32-premultiplied
// image with a transparent background, at the picture's natural size (from the placeable
// header's bounding box and units-per-inch, or EMF's frame/bounds at 96 dpi) scaled down, aspect
// kept, to fit maxSize when larger (never enlarged; the natural size is clamped to at most 4096
// px a side). Throws OrvaError (platform/OrvaError.h) when the bytes are not a metafile or the
// header is broken. Text needs a QGuiApplication; without one it is left out.
// The work is bounded as draw() bounds it, silently.
QImage render(const QByteArray& bytes, QSize maxSize);

// Plays onto a painter into the target rectangle (for tests and for scaling
// by the caller), within the work a picture of the target's size may take.
void play(const QByteArray& bytes, QPainter& painter, const QRectF& target);

// The natural size in pixels at 96 dpi, clamped as render() clamps it.
QSizeF naturalSize(const QByteArray& bytes);

} // namespace MetafilePlayer
