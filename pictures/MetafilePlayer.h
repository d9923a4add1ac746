#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

// Windows metafiles, the vector pictures of clip-art collections, played
// with our own GDI-like drawing rather than the Windows one.
namespace MetafilePlayer {

// Renders a WMF (with or without the placeable header) or EMF file into an ARGB32-premultiplied
// image with a transparent background, at the picture's natural size (from the placeable
// header's bounding box and units-per-inch, or EMF's frame/bounds at 96 dpi) scaled down, aspect
// kept, to fit maxSize when larger (never enlarged; the natural size is clamped to at most 4096
// px a side). Throws OrvaError (platform/OrvaError.h) when the bytes are not a metafile or the
// header is broken. Text needs a QGuiApplication; without one it is left out.
QImage render(const QByteArray& bytes, QSize maxSize);

// Plays onto a painter into the target rectangle (for tests and for scaling by the caller).
void play(const QByteArray& bytes, QPainter& painter, const QRectF& target);

// The natural size in pixels at 96 dpi, clamped as render() clamps it.
QSizeF naturalSize(const QByteArray& bytes);

} // namespace MetafilePlayer
