/*
 * Parses a Windows metafile and plays its records onto a MetafileCanvas, throwing OrvaError when
 * the header is broken or no picture size can be found. The constructor reads the optional
 * placeable header and the standard header, and works out m_frame, the picture's rectangle in
 * metafile units: from the placeable box, from the window set before the first drawing, or by
 * playing every record onto a canvas that paints nothing and taking what it drew. play maps that
 * frame onto the target and calls run, which walks the records one by one and hands each to
 * record(). record() decodes the parameters and calls the matching canvas operation, which keeps
 * the device context and the object table.
 */
#include "pictures/WmfPlayer.h"

#include "pictures/DibImage.h"
#include "pictures/MetafileCanvas.h"
#include "pictures/MetafileReader.h"
#include "platform/OrvaError.h"

#include <QPainter>

using namespace MetafileState;

namespace {

// Record function numbers. For the blit records the high byte also gives the parameter word count
// of the form without a bitmap, and record() relies on this to spot blits that use only the brush.
enum Function : quint16 {
    MetaEof = 0x0000,
    MetaSaveDc = 0x001e,
    MetaCreatePalette = 0x00f7,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaSetRop2 = 0x0104,
    MetaSetPolyFillMode = 0x0106,
    MetaRestoreDc = 0x0127,
    MetaPaintRegion = 0x012b,
    MetaSelectClipRegion = 0x012c,
    MetaSelectObject = 0x012d,
    MetaSetTextAlign = 0x012e,
    MetaDibCreatePatternBrush = 0x0142,
    MetaDeleteObject = 0x01f0,
    MetaCreatePatternBrush = 0x01f9,
    MetaSetBkColor = 0x0201,
    MetaSetTextColor = 0x0209,
    MetaSetWindowOrg = 0x020b,
    MetaSetWindowExt = 0x020c,
    MetaSetViewportOrg = 0x020d,
    MetaSetViewportExt = 0x020e,
    MetaOffsetWindowOrg = 0x020f,
    MetaOffsetViewportOrg = 0x0211,
    MetaLineTo = 0x0213,
    MetaMoveTo = 0x0214,
    MetaOffsetClipRgn = 0x0220,
    MetaFillRegion = 0x0228,
    MetaCreatePenIndirect = 0x02fa,
    MetaCreateFontIndirect = 0x02fb,
    MetaCreateBrushIndirect = 0x02fc,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaScaleWindowExt = 0x0410,
    MetaScaleViewportExt = 0x0412,
    MetaExcludeClipRect = 0x0415,
    MetaIntersectClipRect = 0x0416,
    MetaEllipse = 0x0418,
    MetaRectangle = 0x041b,
    MetaSetPixel = 0x041f,
    MetaTextOut = 0x0521,
    MetaPolyPolygon = 0x0538,
    MetaRoundRect = 0x061c,
    MetaPatBlt = 0x061d,
    MetaCreateRegion = 0x06ff,
    MetaArc = 0x0817,
    MetaPie = 0x081a,
    MetaChord = 0x0830,
    MetaBitBlt = 0x0922,
    MetaDibBitBlt = 0x0940,
    MetaExtTextOut = 0x0a32,
    MetaStretchBlt = 0x0b23,
    MetaDibStretchBlt = 0x0b41,
    MetaSetDibToDev = 0x0d33,
    MetaStretchDib = 0x0f43,
};

// The placeable header: its key, a handle, the bounding box, the units per inch, then bytes the
// constructor never reads but requires to be present.
constexpr qsizetype PlaceableHeaderSize = 22;
// Each record starts with a 32-bit size counted in 16-bit words and a 16-bit function number,
// which is three words, so a record of 5 words has a 4-byte body.
constexpr qint64 RecordHeaderWords = 3;

// Records that put marks on the page. findFrame stops its search at the first of these, but only
// once a window extent has been seen.
bool draws(quint16 function)
{
    switch (function) {
    case MetaLineTo:
    case MetaPolygon:
    case MetaPolyline:
    case MetaPolyPolygon:
    case MetaRectangle:
    case MetaRoundRect:
    case MetaEllipse:
    case MetaArc:
    case MetaPie:
    case MetaChord:
    case MetaTextOut:
    case MetaExtTextOut:
    case MetaPatBlt:
    case MetaSetPixel:
    case MetaFillRegion:
    case MetaPaintRegion:
    case MetaBitBlt:
    case MetaStretchBlt:
    case MetaDibBitBlt:
    case MetaDibStretchBlt:
    case MetaStretchDib:
    case MetaSetDibToDev:
        return true;
    default:
        return false;
    }
}

// Most records keep their parameters in reverse: y before x, bottom before top.
QPointF readYX(MetafileReader& reader)
{
    // The y value comes first in the record, so it is read first. The order of the two reads
    // matters because each read moves the reader on.
    const double y = reader.i16();
    const double x = reader.i16();
    return QPointF(x, y);
}

QRectF readReversedRect(MetafileReader& reader)
{
    // Reads bottom, right, top and left in that order. The rectangle is not normalized, so each
    // caller gets the corners as the file gives them.
    const double bottom = reader.i16();
    const double right = reader.i16();
    const double top = reader.i16();
    const double left = reader.i16();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Unlike most records, the point lists store x before y. If the count is too large for what is
// left, an empty list is returned, and callers compare its size with the count so that a cut-short
// list is never drawn.
QPolygonF readPoints(MetafileReader& reader, qint64 count)
{
    QPolygonF points;
    if (!reader.fits(count, 4))
        return points;
    points.reserve(qsizetype(count));
    for (qint64 i = 0; i < count; ++i) {
        const double x = reader.i16();
        const double y = reader.i16();
        points.append(QPointF(x, y));
    }
    return points;
}

// A region object: bands of rectangles, each band a run of left/right pairs.
QPainterPath readRegion(MetafileReader& reader, bool& ok)
{
    reader.skip(10); // next in chain, object type, object count, region size
    const qint16 scanCount = reader.i16();
    reader.skip(2 + 8); // the largest scan and the bounds
    QPainterPath path;
    // Fails when the fixed part runs past the record or the scan count is negative. The loop then
    // stops at the first broken scan, and the caller turns the object into a placeholder.
    ok = reader.ok() && scanCount >= 0;
    for (int scan = 0; ok && scan < scanCount; ++scan) {
        const quint16 count = reader.u16();
        const double top = reader.i16();
        const double bottom = reader.i16();
        // count is the number of x values in the band, two for each rectangle, so a count of 6
        // adds three rectangles that all run from top to bottom.
        if (!reader.fits(count / 2, 4)) {
            ok = false;
            break;
        }
        for (int i = 0; i < count / 2; ++i) {
            const double left = reader.i16();
            const double right = reader.i16();
            // normalized() gives a positive rectangle even when left is greater than right or top
            // is below bottom, so each piece adds area to the path.
            path.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
        }
        reader.u16(); // the count again
        ok = reader.ok();
    }
    return path;
}

// The old device-dependent bitmaps of CREATEPATTERNBRUSH; only monochrome
// ones are read, their set bits white and clear bits black.
QImage readBitmap16(MetafileReader& reader)
{
    reader.i16(); // type
    const qint16 width = reader.i16();
    const qint16 height = reader.i16();
    const qint16 widthBytes = reader.i16();
    const quint8 planes = reader.u8();
    const quint8 bitsPixel = reader.u8();
    reader.skip(18);
    // Anything other than a single plane of one bit a pixel, or rows too narrow for the width (a
    // width of 10 needs at least 2 bytes a row), gives a null image, and the caller then leaves
    // the slot without a brush.
    if (!reader.ok() || width <= 0 || height <= 0 || planes != 1 || bitsPixel != 1
        || widthBytes < (width + 7) / 8)
        return {};
    // The size is computed in 64 bits, and take() sets the reader's failure state when the rows
    // run past the record, which is checked next.
    const QByteArrayView bits = reader.take(qint64(widthBytes) * height);
    if (!reader.ok())
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* row = reinterpret_cast<const uchar*>(bits.data()) + y * widthBytes;
        // Rows lie widthBytes apart, so any padding at the end of a row is skipped. Pixel x is bit
        // 7 - x%8 of byte x/8, so the most significant bit comes first.
        for (int x = 0; x < width; ++x)
            line[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// A usage value of 1 reads the colours as palette indices, and every other value reads them as
// RGB.
DibImage::Colours colourUsage(quint16 usage)
{
    return usage == 1 ? DibImage::Colours::PaletteIndices : DibImage::Colours::Rgb;
}

} // namespace

bool WmfPlayer::isWmf(const QByteArray& bytes)
{
    MetafileReader reader(bytes);
    // A file with the placeable key is accepted on that key alone. Otherwise the standard header
    // must give a type of 1 or 2, a header of exactly 9 words and one of two versions.
    if (reader.u32() == PlaceableKey)
        return true;
    reader.seek(0);
    const quint16 type = reader.u16();
    const quint16 headerWords = reader.u16();
    const quint16 version = reader.u16();
    return reader.ok() && (type == 1 || type == 2) && headerWords == 9
        && (version == 0x0100 || version == 0x0300);
}

WmfPlayer::WmfPlayer(const QByteArray& bytes)
    : m_bytes(bytes)
{
    MetafileReader reader(m_bytes);
    qsizetype headerStart = 0;
    const bool placeable = reader.u32() == PlaceableKey;
    if (placeable) {
        reader.u16(); // handle
        const double left = reader.i16();
        const double top = reader.i16();
        const double right = reader.i16();
        const double bottom = reader.i16();
        const quint16 inch = reader.u16();
        // Only 16 bytes have been read at this point, so the size check makes sure the unread rest
        // of the 22-byte header is present before the records are searched for after it.
        if (!reader.ok() || m_bytes.size() < PlaceableHeaderSize)
            throw OrvaError(QStringLiteral("The metafile's placeable header is cut short"));
        m_frame = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        if (m_frame.isEmpty())
            throw OrvaError(QStringLiteral("The metafile's bounding box is empty"));
        // Clip-art tools write 1440 (twips) more than anything else.
        m_unitsPerInch = inch > 0 ? inch : 1440;
        headerStart = PlaceableHeaderSize;
    }
    reader.seek(headerStart);
    const quint16 type = reader.u16();
    const quint16 headerWords = reader.u16();
    if (!reader.ok() || (type != 1 && type != 2) || headerWords < 9
        || headerStart + qint64(headerWords) * 2 > m_bytes.size())
        throw OrvaError(QStringLiteral("The metafile's header is broken"));
    // Records begin right after the header, whose size is given in words. With a 9-word header
    // this is byte 18 of a plain file, or byte 40 of a placeable one.
    m_recordsStart = headerStart + qsizetype(headerWords) * 2;
    if (!placeable)
        findFrame();
}

QSizeF WmfPlayer::naturalSize() const
{
    // Turns the frame from metafile units into pixels at 96 per inch.
    return m_frame.size() * (96 / m_unitsPerInch);
}

void WmfPlayer::startState(MetafileCanvas& canvas, const QRectF& frame) const
{
    // Programs play a metafile into a rectangle by mapping its window onto
    // that rectangle; here the frame stands for the rectangle, in the
    // metafile's units, so a window the records set maps onto all of it.
    DeviceContext& dc = canvas.dc();
    dc.mapMode = MmAnisotropic;
    dc.windowOrg = dc.viewportOrg = frame.topLeft();
    dc.windowExt = dc.viewportExt = frame.size();
    // The resolution is given in units per millimetre, so 1440 units per inch gives about 56.7.
    canvas.setDeviceResolution(QSizeF(m_unitsPerInch / 25.4, m_unitsPerInch / 25.4));
}

// Only called when there is no placeable header. It walks the records with the same bounds checks
// as run, but it only looks at the map mode, the window origin and the window extent.
void WmfPlayer::findFrame()
{
    // The window set before the first drawing is the picture.
    int mapMode = MmAnisotropic;
    QPointF origin;
    QSizeF extent;
    bool hasExtent = false;
    qsizetype pos = m_recordsStart;
    while (pos + 6 <= m_bytes.size()) {
        MetafileReader head(QByteArrayView(m_bytes).sliced(pos, 6));
        const qint64 words = head.u32();
        const quint16 function = head.u16();
        if (words < RecordHeaderWords || words * 2 > m_bytes.size() - pos || function == MetaEof)
            break;
        MetafileReader reader(QByteArrayView(m_bytes).sliced(pos + 6, qsizetype(words * 2 - 6)));
        if (function == MetaSetMapMode) {
            mapMode = reader.u16();
        } else if (function == MetaSetWindowOrg) {
            origin = readYX(reader);
        } else if (function == MetaSetWindowExt) {
            const QPointF size = readYX(reader);
            // A zero extent in either direction is ignored, so a later extent record can still
            // give the frame.
            if (reader.ok() && size.x() != 0 && size.y() != 0) {
                extent = QSizeF(size.x(), size.y());
                hasExtent = true;
            }
        } else if (draws(function) && hasExtent) {
            break;
        }
        pos += qsizetype(words * 2);
    }
    // The window gives the frame only in the two map modes where the window maps onto the
    // viewport. In the fixed-unit modes the drawing is measured instead.
    if (hasExtent && (mapMode == MmAnisotropic || mapMode == MmIsotropic)) {
        m_frame = QRectF(origin, extent).normalized();
        return;
    }
    // No window: the picture is what the records draw, in pixels. Measuring
    // paints nothing, but its records count like those of a drawing.
    MetafileWork work(0);
    // play builds a MetafileWork from the target's area; there is no target here, so it gets 0.
    // With a null painter, the canvas only measures what the records draw.
    MetafileCanvas measure(nullptr, QTransform(), QRectF(), work);
    // A 1×1 window and viewport at the origin leave logical and device coordinates the same, so
    // drawnBounds comes back in the file's own units.
    startState(measure, QRectF(0, 0, 1, 1));
    run(measure);
    m_frame = measure.drawnBounds();
    if (!(m_frame.width() > 0 && m_frame.height() > 0))
        throw OrvaError(QStringLiteral("The metafile gives no size and draws nothing"));
}

void WmfPlayer::play(QPainter& painter, const QRectF& target)
{
    // The work allowance is set from the target's area in pixels, so a larger target allows more
    // drawing.
    MetafileWork work(target.width() * target.height());
    play(painter, target, work);
}

void WmfPlayer::play(QPainter& painter, const QRectF& target, MetafileWork& work)
{
    // The test is written so that a NaN size also returns without drawing.
    if (!(target.width() > 0 && target.height() > 0))
        return;
    const double sx = target.width() / m_frame.width();
    const double sy = target.height() / m_frame.height();
    // Scales the frame onto the target and moves the frame's corner onto the target's corner. For
    // example, a frame at x = 100 with sx = 0.5 and a target at x = 10 gives a shift of -40, and
    // 100 × 0.5 - 40 = 10.
    const QTransform deviceToTarget(sx, 0, 0, sy, target.x() - m_frame.x() * sx,
                                    target.y() - m_frame.y() * sy);
    MetafileCanvas canvas(&painter, deviceToTarget, target, work);
    // Every play starts from the same state, because the canvas is new each time and startState
    // sets the window and viewport to the frame.
    startState(canvas, m_frame);
    run(canvas);
}

void WmfPlayer::run(MetafileCanvas& canvas)
{
    qsizetype pos = m_recordsStart;
    while (pos + 6 <= m_bytes.size()) {
        MetafileReader head(QByteArrayView(m_bytes).sliced(pos, 6));
        const qint64 words = head.u32();
        const quint16 function = head.u16();
        // A record shorter than its own header or longer than the file ends
        // the picture: nothing after it can be trusted to line up.
        if (words < RecordHeaderWords || words * 2 > m_bytes.size() - pos || function == MetaEof)
            break;
        // The shared work counter can refuse a record, which stops playback part way through.
        if (!canvas.work().startRecord())
            break;
        MetafileReader reader(QByteArrayView(m_bytes).sliced(pos + 6, qsizetype(words * 2 - 6)));
        record(canvas, function, reader, words);
        pos += qsizetype(words * 2);
    }
}

QString WmfPlayer::decodeText(MetafileCanvas& canvas, QByteArrayView bytes)
{
    // Text bytes are decoded with the code page of the charset of the font selected at the time.
    return m_codePages.decode(CodePages::forCharset(canvas.dc().font.charset), bytes);
}

void WmfPlayer::record(MetafileCanvas& canvas, quint16 function, MetafileReader& r,
                       qint64 words)
{
    DeviceContext& dc = canvas.dc();
    // Blits come without a bitmap when only the brush is used; their size tells.
    const bool withoutBitmap = words == (function >> 8) + RecordHeaderWords;
    switch (function) {
    case MetaSaveDc:
        canvas.saveDc();
        break;
    case MetaRestoreDc: {
        const qint16 which = r.i16();
        if (r.ok())
            canvas.restoreDc(which);
        break;
    }
    case MetaSetBkMode: {
        const quint16 mode = r.u16();
        // Only the two defined modes change the background; any other value leaves it as it was.
        // The fill mode below is handled the same way.
        if (r.ok() && (mode == 1 || mode == 2))
            dc.opaqueBackground = mode == 2;
        break;
    }
    case MetaSetMapMode: {
        const quint16 mode = r.u16();
        if (r.ok())
            canvas.setMapMode(mode);
        break;
    }
    case MetaSetRop2: {
        const quint16 rop = r.u16();
        if (r.ok() && rop >= R2Black && rop <= R2White)
            dc.rop2 = rop;
        break;
    }
    case MetaSetPolyFillMode: {
        const quint16 mode = r.u16();
        if (r.ok() && (mode == 1 || mode == 2))
            dc.fillRule = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    }
    case MetaSetTextAlign: {
        const quint16 align = r.u16();
        if (r.ok())
            dc.textAlign = align;
        break;
    }
    case MetaSetBkColor:
    case MetaSetTextColor: {
        const QColor colour = r.colourRef();
        if (r.ok())
            (function == MetaSetBkColor ? dc.backgroundColour : dc.textColour) = colour;
        break;
    }
    case MetaSetWindowOrg:
    case MetaSetWindowExt:
    case MetaSetViewportOrg:
    case MetaSetViewportExt:
    case MetaOffsetWindowOrg:
    case MetaOffsetViewportOrg: {
        const QPointF p = readYX(r);
        if (!r.ok())
            break;
        if (function == MetaSetWindowOrg)
            canvas.setWindowOrg(p);
        else if (function == MetaSetWindowExt)
            canvas.setWindowExt(QSizeF(p.x(), p.y()));
        else if (function == MetaSetViewportOrg)
            canvas.setViewportOrg(p);
        else if (function == MetaSetViewportExt)
            canvas.setViewportExt(QSizeF(p.x(), p.y()));
        else if (function == MetaOffsetWindowOrg)
            canvas.setWindowOrg(dc.windowOrg + p);
        else
            canvas.setViewportOrg(dc.viewportOrg + p);
        break;
    }
    case MetaScaleWindowExt:
    case MetaScaleViewportExt: {
        // The parameters come in reverse order, y denominator first. The canvas gets numerator and
        // denominator pairs for x and then for y.
        const double yDenom = r.i16();
        const double yNum = r.i16();
        const double xDenom = r.i16();
        const double xNum = r.i16();
        if (!r.ok())
            break;
        if (function == MetaScaleWindowExt)
            canvas.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            canvas.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    case MetaMoveTo:
    case MetaLineTo: {
        const QPointF p = readYX(r);
        if (r.ok())
            function == MetaMoveTo ? canvas.moveTo(p) : canvas.lineTo(p);
        break;
    }
    case MetaExcludeClipRect:
    case MetaIntersectClipRect: {
        const QRectF rect = readReversedRect(r);
        if (r.ok())
            function == MetaExcludeClipRect ? canvas.excludeClipRect(rect)
                                            : canvas.intersectClipRect(rect);
        break;
    }
    case MetaOffsetClipRgn: {
        const QPointF offset = readYX(r);
        if (r.ok())
            canvas.offsetClip(offset);
        break;
    }
    case MetaRectangle:
    case MetaEllipse: {
        const QRectF rect = readReversedRect(r);
        if (r.ok())
            function == MetaRectangle ? canvas.rectangle(rect) : canvas.ellipse(rect);
        break;
    }
    case MetaRoundRect: {
        const double height = r.i16();
        const double width = r.i16();
        const QRectF rect = readReversedRect(r);
        if (r.ok())
            canvas.roundRect(rect, QSizeF(width, height));
        break;
    }
    case MetaArc:
    case MetaPie:
    case MetaChord: {
        const QPointF end = readYX(r);
        const QPointF start = readYX(r);
        const QRectF box = readReversedRect(r);
        if (!r.ok())
            break;
        const auto kind = function == MetaArc ? MetafileCanvas::ArcKind::Arc
            : function == MetaPie             ? MetafileCanvas::ArcKind::Pie
                                              : MetafileCanvas::ArcKind::Chord;
        canvas.arc(box, start, end, kind);
        break;
    }
    case MetaPolygon:
    case MetaPolyline: {
        const qint16 count = r.i16();
        const QPolygonF points = readPoints(r, count);
        // A negative or cut-short count never matches the size of the list returned, so the record
        // is dropped. A count of 0 matches and is passed on.
        if (r.ok() && points.size() == count)
            function == MetaPolygon ? canvas.polygon(points) : canvas.polyline(points);
        break;
    }
    case MetaPolyPolygon: {
        const quint16 count = r.u16();
        // First checks that the list of polygon sizes fits, then checks that the total of all
        // their points fits, before any points are read. The total cannot overflow 64 bits,
        // because it is at most 65535 × 65535.
        if (!r.fits(count, 2))
            break;
        QList<qint64> sizes;
        qint64 total = 0;
        for (int i = 0; i < count; ++i) {
            sizes.append(r.u16());
            total += sizes.last();
        }
        if (!r.fits(total, 4))
            break;
        QList<QPolygonF> polygons;
        for (qint64 size : sizes)
            polygons.append(readPoints(r, size));
        if (r.ok())
            canvas.polyPolygon(polygons);
        break;
    }
    case MetaSetPixel: {
        const QColor colour = r.colourRef();
        const QPointF p = readYX(r);
        if (r.ok())
            canvas.setPixel(p, colour);
        break;
    }
    case MetaTextOut: {
        const qint16 length = r.i16();
        const QByteArrayView bytes = r.take(length);
        // Strings are padded to an even number of bytes, so a length of 3 skips one byte before
        // the position.
        r.skip(length & 1);
        const QPointF p = readYX(r);
        if (r.ok())
            canvas.text(p, decodeText(canvas, bytes), {});
        break;
    }
    case MetaExtTextOut: {
        const QPointF p = readYX(r);
        const qint16 length = r.i16();
        MetafileCanvas::TextOptions options;
        options.flags = r.u16();
        // A clipping or opaque rectangle is present only when one of these flags is set, and
        // unlike most rectangles it is stored left, top, right, bottom.
        if (options.flags & (EtoOpaque | EtoClipped)) {
            const double left = r.i16();
            const double top = r.i16();
            const double right = r.i16();
            const double bottom = r.i16();
            options.rect = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        }
        const QByteArrayView bytes = r.take(length);
        if (!r.ok())
            break;
        const QString text = decodeText(canvas, bytes);
        // For example, a length of 5 is followed by one pad byte and then five 16-bit advances,
        // which is 10 more bytes.
        r.skip(length & 1);
        // The advances are optional; they count bytes, so they only fit
        // single-byte text.
        if (r.ok() && r.fits(length, 2) && text.size() == length) {
            for (int i = 0; i < length; ++i)
                options.dx.append(r.i16());
        }
        canvas.text(p, text, options);
        break;
    }
    case MetaSelectObject:
    case MetaDeleteObject: {
        const quint16 index = r.u16();
        if (r.ok())
            function == MetaSelectObject ? canvas.selectObject(index)
                                         : canvas.deleteObject(index);
        break;
    }
    case MetaSelectClipRegion: {
        const quint16 index = r.u16();
        // If the index cannot be read, or names something that is not a region, an empty path is
        // passed, and the canvas treats it the same as a missing region.
        const Object* region = r.ok() ? canvas.object(index) : nullptr;
        // Writers select a missing region to reset the clip.
        canvas.selectClipRegion(region && region->kind == Object::Region ? region->region
                                                                          : QPainterPath());
        break;
    }
    case MetaFillRegion:
    case MetaPaintRegion: {
        const Object* region = canvas.object(r.u16());
        // Only FILLREGION carries a brush index. PAINTREGION fills with the brush currently
        // selected in the device context.
        const Object* brush = function == MetaFillRegion ? canvas.object(r.u16()) : nullptr;
        if (!r.ok() || !region || region->kind != Object::Region)
            break;
        if (function == MetaPaintRegion)
            canvas.fillRegion(region->region, dc.brush);
        else if (brush && brush->kind == Object::Brush)
            canvas.fillRegion(region->region, brush->brush);
        break;
    }
    // Every create record below adds exactly one object, even when its parameters are broken, so
    // the indices that later select and delete records use still point at the right slots.
    case MetaCreatePenIndirect: {
        Object object;
        object.kind = Object::Pen;
        object.pen.style = r.u16();
        // The pen's width is given as a point whose y value is not used, and a negative x is taken
        // as its size.
        object.pen.width = std::abs(r.i16());
        r.i16(); // unused height
        object.pen.colour = r.colourRef();
        if (!r.ok())
            object.kind = Object::Placeholder;
        canvas.createObject(object);
        break;
    }
    case MetaCreateBrushIndirect: {
        Object object;
        object.kind = Object::Brush;
        const quint16 style = r.u16();
        object.brush.colour = r.colourRef();
        object.brush.hatch = r.u16();
        // Style 1 gives a null brush and style 2 a hatched one. Every other style, including the
        // pattern styles, is drawn as a solid colour.
        object.brush.kind = style == 1 ? Brush::Null
            : style == 2               ? Brush::Hatched
                                       : Brush::Solid;
        if (!r.ok())
            object.kind = Object::Placeholder;
        canvas.createObject(object);
        break;
    }
    case MetaCreateFontIndirect: {
        Object object;
        object.kind = Object::Font;
        Font& font = object.font;
        font.height = r.i16();
        font.width = r.i16();
        font.escapement = r.i16();
        r.i16(); // orientation: Windows draws by the escapement
        font.weight = r.i16();
        font.italic = r.u8();
        font.underline = r.u8();
        font.strikeOut = r.u8();
        font.charset = r.u8();
        r.skip(4); // precision, quality, pitch and family
        if (!r.ok()) {
            canvas.createObject(Object());
            break;
        }
        // The face name fills whatever remains, up to 32 bytes, and is cut at the first NUL byte,
        // so a name with no terminator keeps all the bytes read.
        QByteArrayView face = r.take(qMin<qint64>(32, r.remaining()));
        const qsizetype end = face.indexOf('\0');
        if (end >= 0)
            face = face.first(end);
        const int codePage = CodePages::forCharset(font.charset);
        // The face name of a symbol-charset font is decoded as code page 1252; only the font's
        // text uses the symbol mapping.
        font.face = m_codePages.decode(codePage == CodePages::Symbol ? 1252 : codePage, face);
        canvas.createObject(object);
        break;
    }
    case MetaDibCreatePatternBrush: {
        // The bitmap is a DIB either way; a plain pattern's colours are always RGB.
        const quint16 style = r.u16();
        const quint16 usage = r.u16();
        Object object;
        object.brush.pattern = DibImage::decodePacked(
            r.take(r.remaining()), colourUsage(style == 3 ? 0 : usage), canvas.pixelBudget());
        // A brush Windows could not make leaves its slot taken and selects nothing.
        if (!object.brush.pattern.isNull()) {
            object.kind = Object::Brush;
            object.brush.kind = Brush::Pattern;
        }
        canvas.createObject(object);
        break;
    }
    case MetaCreatePatternBrush: {
        Object object;
        object.brush.pattern = readBitmap16(r);
        if (!object.brush.pattern.isNull()) {
            object.kind = Object::Brush;
            object.brush.kind = Brush::Pattern;
        }
        canvas.createObject(object);
        break;
    }
    case MetaCreateRegion: {
        bool ok = false;
        Object object;
        object.region = readRegion(r, ok);
        object.kind = ok ? Object::Region : Object::Placeholder;
        canvas.createObject(object);
        break;
    }
    case MetaCreatePalette:
        canvas.createObject(Object());
        break;
    // The rectangle is built from its corner and size as given, so a negative width or height is
    // passed on unchanged.
    case MetaPatBlt: {
        const quint32 rop = r.u32();
        const double height = r.i16();
        const double width = r.i16();
        const QPointF p = readYX(r);
        if (r.ok())
            canvas.patternBlit(QRectF(p, QSizeF(width, height)), rop);
        break;
    }
    case MetaBitBlt:
    case MetaStretchBlt:
    case MetaDibBitBlt:
    case MetaDibStretchBlt: {
        const bool stretch = function == MetaStretchBlt || function == MetaDibStretchBlt;
        const quint32 rop = r.u32();
        QSizeF sourceSize;
        if (stretch) {
            const double height = r.i16();
            // Height is read into its own variable first because the order in which function
            // arguments are evaluated is unspecified, and the record stores height before width.
            sourceSize = QSizeF(r.i16(), height);
        }
        const QPointF source = readYX(r);
        // The brush-only form has one more word after the source point, which is skipped so that
        // the destination fields line up.
        if (withoutBitmap)
            r.skip(2);
        const double height = r.i16();
        const double width = r.i16();
        const QPointF dest = readYX(r);
        if (!r.ok())
            break;
        const QRectF destination(dest, QSizeF(width, height));
        if (withoutBitmap) {
            canvas.patternBlit(destination, rop);
            break;
        }
        // The old device-dependent bitmaps are not drawn.
        if (function == MetaBitBlt || function == MetaStretchBlt)
            break;
        const QImage image = DibImage::decodePacked(r.take(r.remaining()),
                                                    DibImage::Colours::Rgb, canvas.pixelBudget());
        // A plain blit copies a source the same size as its destination; only the stretch forms
        // give their own source size.
        const QSizeF size = stretch ? sourceSize : QSizeF(width, height);
        canvas.bitmap(destination, image, QRectF(source, size), rop);
        break;
    }
    case MetaStretchDib: {
        const quint32 rop = r.u32();
        const quint16 usage = r.u16();
        const double sourceHeight = r.i16();
        const double sourceWidth = r.i16();
        const QPointF source = readYX(r);
        const double height = r.i16();
        const double width = r.i16();
        const QPointF dest = readYX(r);
        if (!r.ok())
            break;
        const QByteArrayView dib = r.take(r.remaining());
        const QImage image = DibImage::decodePacked(dib, colourUsage(usage),
                                                    canvas.pixelBudget());
        // The source rectangle in the file is turned into image coordinates by imageRect, which is
        // told whether the DIB's rows are stored bottom-up and how tall the decoded image is.
        const QRectF from = DibImage::imageRect(DibImage::isBottomUp(dib), image.height(),
                                                source.x(), source.y(), sourceWidth,
                                                sourceHeight);
        canvas.bitmap(QRectF(dest, QSizeF(width, height)), image, from, rop);
        break;
    }
    case MetaSetDibToDev: {
        const quint16 usage = r.u16();
        r.u16(); // scan count and start: the whole bitmap is drawn
        r.u16();
        const QPointF source = readYX(r);
        const double height = r.i16();
        const double width = r.i16();
        const QPointF dest = readYX(r);
        if (!r.ok())
            break;
        const QByteArrayView dib = r.take(r.remaining());
        const QImage image = DibImage::decodePacked(dib, colourUsage(usage),
                                                    canvas.pixelBudget());
        // One bitmap pixel a device unit.
        bool invertible = false;
        const QTransform toLogical = canvas.logicalToDevice().inverted(&invertible);
        if (!invertible)
            break;
        // The width and height count device units from the destination corner's device position,
        // and the result is mapped back to logical units. If logical units map to device units at
        // a scale of 2, a 100×50 bitmap covers 50×25 logical units.
        const QPointF corner = canvas.logicalToDevice().map(dest);
        const QRectF destination = toLogical.mapRect(QRectF(corner, QSizeF(width, height)));
        const QRectF from = DibImage::imageRect(DibImage::isBottomUp(dib), image.height(),
                                                source.x(), source.y(), width, height);
        canvas.bitmap(destination, image, from, SrcCopy);
        break;
    }
    default:
        // Palettes, escapes, flood fills and the like change nothing we draw.
        break;
    }
}
