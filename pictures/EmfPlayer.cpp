/*
 * Plays an enhanced metafile onto a QPainter. The constructor reads the header once, throwing on a
 * broken one, and derives the reference device's resolution, the picture's frame in device units
 * and a natural size in 96-dpi pixels. play maps that frame onto the target rectangle and walks
 * the records from the end of the header, each sized by its own length field. It hands each record
 * to record, which decodes the fields and calls the matching MetafileCanvas operation; bitmaps go
 * through blit and DibImage, text through text and smallText. MetafileWork can end the walk before
 * any record.
 */
#include "pictures/EmfPlayer.h"

#include "pictures/DibImage.h"
#include "pictures/MetafileCanvas.h"
#include "pictures/MetafileReader.h"
#include "platform/OrvaError.h"

#include <QPainter>
#include <cmath>

using namespace MetafileState;

namespace {

enum Record : quint32 {
    EmrHeader = 1,
    EmrPolyBezier = 2,
    EmrPolygon = 3,
    EmrPolyline = 4,
    EmrPolyBezierTo = 5,
    EmrPolylineTo = 6,
    EmrPolyPolyline = 7,
    EmrPolyPolygon = 8,
    EmrSetWindowExtEx = 9,
    EmrSetWindowOrgEx = 10,
    EmrSetViewportExtEx = 11,
    EmrSetViewportOrgEx = 12,
    EmrEof = 14,
    EmrSetPixelV = 15,
    EmrSetMapMode = 17,
    EmrSetBkMode = 18,
    EmrSetPolyFillMode = 19,
    EmrSetRop2 = 20,
    EmrSetTextAlign = 22,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrOffsetClipRgn = 26,
    EmrMoveToEx = 27,
    EmrExcludeClipRect = 29,
    EmrIntersectClipRect = 30,
    EmrScaleViewportExtEx = 31,
    EmrScaleWindowExtEx = 32,
    EmrSaveDc = 33,
    EmrRestoreDc = 34,
    EmrSetWorldTransform = 35,
    EmrModifyWorldTransform = 36,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39,
    EmrDeleteObject = 40,
    EmrAngleArc = 41,
    EmrEllipse = 42,
    EmrRectangle = 43,
    EmrRoundRect = 44,
    EmrArc = 45,
    EmrChord = 46,
    EmrPie = 47,
    EmrCreatePalette = 49,
    EmrLineTo = 54,
    EmrArcTo = 55,
    EmrPolyDraw = 56,
    EmrSetArcDirection = 57,
    EmrBeginPath = 59,
    EmrEndPath = 60,
    EmrCloseFigure = 61,
    EmrFillPath = 62,
    EmrStrokeAndFillPath = 63,
    EmrStrokePath = 64,
    EmrWidenPath = 66,
    EmrSelectClipPath = 67,
    EmrAbortPath = 68,
    EmrFillRgn = 71,
    EmrPaintRgn = 74,
    EmrExtSelectClipRgn = 75,
    EmrBitBlt = 76,
    EmrStretchBlt = 77,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutA = 83,
    EmrExtTextOutW = 84,
    EmrPolyBezier16 = 85,
    EmrPolygon16 = 86,
    EmrPolyline16 = 87,
    EmrPolyBezierTo16 = 88,
    EmrPolylineTo16 = 89,
    EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91,
    EmrPolyDraw16 = 92,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95,
    EmrSmallTextOut = 108,
    EmrAlphaBlend = 114,
    EmrTransparentBlt = 116,
};

constexpr quint32 Signature = 0x464d4520; // " EMF"
constexpr qsizetype HeaderSize = 88;
constexpr qsizetype HeaderWithMicrometres = 108;
constexpr quint32 SmallChars = 0x0200;
constexpr quint32 PsGeometric = 0x00010000;

// small selects the 16-bit point form used by the records numbered from EmrPolyBezier16 on.
QPointF readPoint(MetafileReader& reader, bool small)
{
    const double x = small ? reader.i16() : reader.i32();
    const double y = small ? reader.i16() : reader.i32();
    return QPointF(x, y);
}

QRectF readRect(MetafileReader& reader)
{
    const double left = reader.i32();
    const double top = reader.i32();
    const double right = reader.i32();
    const double bottom = reader.i32();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPolygonF readPoints(MetafileReader& reader, qint64 count, bool small)
{
    QPolygonF points;
    // The check that the record can hold count points comes before the reserve, so a huge count
    // from a broken record allocates nothing; the empty result lets callers spot this by comparing
    // sizes.
    if (!reader.fits(count, small ? 4 : 8))
        return points;
    points.reserve(qsizetype(count));
    for (qint64 i = 0; i < count; ++i)
        points.append(readPoint(reader, small));
    return points;
}

QTransform readTransform(MetafileReader& reader)
{
    const double m11 = reader.f32();
    const double m12 = reader.f32();
    const double m21 = reader.f32();
    const double m22 = reader.f32();
    const double dx = reader.f32();
    const double dy = reader.f32();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// Region data: a 32-byte header whose third field counts the rectangles after it.
QPainterPath readRegion(MetafileReader& reader, qint64 size)
{
    // The region is read from its own reader over its declared size, so its rectangles are bounded
    // by that size as well as by the record.
    MetafileReader region(reader.take(size));
    const quint32 headerSize = region.u32();
    region.u32(); // type
    const quint32 count = region.u32();
    if (!region.ok() || headerSize < 32)
        return {};
    // Rectangles follow the header at its declared size, which may exceed 32; the seek is clamped
    // to just past the data.
    region.seek(qsizetype(qMin<qint64>(headerSize, region.size() + 1)));
    QPainterPath path;
    if (!region.fits(count, 16))
        return {};
    for (quint32 i = 0; i < count; ++i)
        path.addRect(readRect(region).normalized());
    return path;
}

QString readUtf16(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    MetafileReader reader(bytes);
    // Code units are appended one at a time; an odd last byte is dropped.
    while (reader.remaining() >= 2)
        text.append(QChar(reader.u16()));
    return text;
}

DibImage::Colours colourUsage(quint32 usage)
{
    // Usage 1 means the colour table holds palette indices; any other value is read as RGB.
    return usage == 1 ? DibImage::Colours::PaletteIndices : DibImage::Colours::Rgb;
}

bool sane(double value)
{
    // Header figures that end up as divisors must be positive and finite; 1e6 turns away absurd
    // values.
    return std::isfinite(value) && value > 0 && value < 1e6;
}

} // namespace

bool EmfPlayer::isEmf(const QByteArray& bytes)
{
    // Both the record type 1 at the start and the signature at byte 40 must be present; data too
    // short for either fail through reader.ok().
    MetafileReader reader(bytes);
    const quint32 type = reader.u32();
    reader.seek(40);
    return reader.u32() == Signature && reader.ok() && type == EmrHeader;
}

EmfPlayer::EmfPlayer(const QByteArray& bytes)
    : m_bytes(bytes)
{
    MetafileReader reader(m_bytes);
    reader.u32(); // type
    // The header size also fixes where the records start.
    const quint32 headerSize = reader.u32();
    const QRectF bounds = readRect(reader);
    const QRectF frame = readRect(reader);
    reader.skip(32 - 16); // signature, version, size, record count
    reader.skip(16); // handles, reserved, description, palette
    // After the bounds and frame rectangles and the skipped fields comes the reference device's
    // size, in pixels and then in millimetres.
    const double deviceWidth = reader.i32();
    const double deviceHeight = reader.i32();
    const double millimetresWidth = reader.i32();
    const double millimetresHeight = reader.i32();
    // headerSize must cover the fixed header and stay inside the data, since the records are read
    // from it onward.
    if (!reader.ok() || headerSize < HeaderSize || headerSize > quint32(m_bytes.size()))
        throw OrvaError(QStringLiteral("The enhanced metafile's header is broken"));
    double micrometresWidth = 0;
    double micrometresHeight = 0;
    // Only headers of 108 bytes or more carry the device size in micrometres.
    if (headerSize >= HeaderWithMicrometres) {
        reader.skip(12); // pixel format and OpenGL
        micrometresWidth = reader.u32();
        micrometresHeight = reader.u32();
    }
    m_recordsStart = headerSize;

    // Device units per millimetre of the reference device, finest figures first.
    QSizeF perMillimetre(96 / 25.4, 96 / 25.4);
    // With 1920 pixels over 508,000 micrometres, 1920 × 1000 / 508000 ≈ 3.78 units a millimetre.
    // Missing or absurd figures fall through to the millimetre sizes and then to 96 dpi.
    if (sane(deviceWidth) && sane(micrometresWidth) && sane(micrometresHeight)
        && sane(deviceHeight))
        perMillimetre = QSizeF(deviceWidth * 1000 / micrometresWidth,
                               deviceHeight * 1000 / micrometresHeight);
    else if (sane(deviceWidth) && sane(deviceHeight) && sane(millimetresWidth)
             && sane(millimetresHeight))
        perMillimetre = QSizeF(deviceWidth / millimetresWidth, deviceHeight / millimetresHeight);
    m_unitsPerMillimetre = perMillimetre;

    // The frame is in hundredths of a millimetre: 0,0 to 5080,2540 at 3.78 units a millimetre
    // becomes a 192 × 96-unit device rectangle and a natural size of 192 × 96 pixels.
    const QRectF framed = frame.normalized();
    const double toPixels = 96 / 25.4;
    if (framed.width() > 0 && framed.height() > 0) {
        const double sx = perMillimetre.width() / 100;
        const double sy = perMillimetre.height() / 100;
        m_frame = QRectF(framed.x() * sx, framed.y() * sy, framed.width() * sx,
                         framed.height() * sy);
        m_naturalSize = framed.size() / 100 * toPixels;
    } else if (bounds.right() >= bounds.left() && bounds.bottom() >= bounds.top()) {
        // The bounds are inclusive device pixels.
        m_frame = QRectF(bounds.topLeft(), bounds.size() + QSizeF(1, 1));
        // The device-unit size goes back to millimetres through the resolution and on to 96-dpi
        // pixels.
        m_naturalSize = QSizeF(m_frame.width() / perMillimetre.width() * toPixels,
                               m_frame.height() / perMillimetre.height() * toPixels);
    } else {
        throw OrvaError(QStringLiteral("The enhanced metafile's frame is empty"));
    }
}

void EmfPlayer::play(QPainter& painter, const QRectF& target)
{
    // A single play gets its own work object, sized by the target's area.
    MetafileWork work(target.width() * target.height());
    play(painter, target, work);
}

void EmfPlayer::play(QPainter& painter, const QRectF& target, MetafileWork& work)
{
    // An empty or inverted target, or a NaN size, draws nothing and also keeps the scales below
    // finite.
    if (!(target.width() > 0 && target.height() > 0))
        return;
    // The frame's top-left lands on the target's top-left and its size fills the target, so device
    // unit x maps to target.x + (x − frame.x) × sx.
    const double sx = target.width() / m_frame.width();
    const double sy = target.height() / m_frame.height();
    const QTransform deviceToTarget(sx, 0, 0, sy, target.x() - m_frame.x() * sx,
                                    target.y() - m_frame.y() * sy);
    MetafileCanvas canvas(&painter, deviceToTarget, target, work);
    // The canvas is given the reference device's units per millimetre.
    canvas.setDeviceResolution(m_unitsPerMillimetre);

    qsizetype pos = m_recordsStart;
    // Every record begins with its type and size; fewer than 8 bytes left end the walk.
    while (pos + 8 <= m_bytes.size()) {
        MetafileReader head(QByteArrayView(m_bytes).sliced(pos, 8));
        const quint32 type = head.u32();
        const quint32 size = head.u32();
        // A record shorter than its header or longer than the file ends the picture.
        if (size < 8 || size > quint64(m_bytes.size() - pos) || type == EmrEof)
            break;
        // When work refuses another record, playback stops with what is already drawn.
        if (!work.startRecord())
            break;
        // Each record gets a reader bounded by its own size, so its fields cannot read into the
        // next record, and a size of at least 8 guarantees progress.
        MetafileReader reader(QByteArrayView(m_bytes).sliced(pos, qsizetype(size)));
        reader.skip(8);
        record(canvas, type, reader);
        pos += qsizetype(size);
    }
}

void EmfPlayer::record(MetafileCanvas& canvas, quint32 type, MetafileReader& r)
{
    // Some state records set the device context directly; others go through canvas methods.
    DeviceContext& dc = canvas.dc();
    switch (type) {
    case EmrPolyBezier:
    case EmrPolygon:
    case EmrPolyline:
    case EmrPolyBezierTo:
    case EmrPolylineTo:
    case EmrPolyBezier16:
    case EmrPolygon16:
    case EmrPolyline16:
    case EmrPolyBezierTo16:
    case EmrPolylineTo16: {
        // The 16-bit record types keep the order of the 32-bit ones, so the subtraction maps
        // EmrPolygon16 (86) to EmrPolygon (3).
        const bool small = type >= EmrPolyBezier16;
        const quint32 kind = small ? type - EmrPolyBezier16 + EmrPolyBezier : type;
        r.skip(16); // bounds
        const quint32 count = r.u32();
        const QPolygonF points = readPoints(r, count, small);
        // A count the record cannot hold gives fewer points, and the record is dropped.
        if (!r.ok() || points.size() != qsizetype(count))
            break;
        if (kind == EmrPolyBezier)
            canvas.polyBezier(points);
        else if (kind == EmrPolygon)
            canvas.polygon(points);
        else if (kind == EmrPolyline)
            canvas.polyline(points);
        else if (kind == EmrPolyBezierTo)
            canvas.polyBezierTo(points);
        else
            canvas.polylineTo(points);
        break;
    }
    case EmrPolyPolyline:
    case EmrPolyPolygon:
    case EmrPolyPolyline16:
    case EmrPolyPolygon16: {
        const bool small = type == EmrPolyPolyline16 || type == EmrPolyPolygon16;
        r.skip(16);
        const quint32 count = r.u32();
        const quint32 total = r.u32();
        // The polygon count is checked against the record before any size is read, so a huge count
        // allocates nothing.
        if (!r.fits(count, 4))
            break;
        QList<quint32> sizes;
        qint64 sum = 0;
        for (quint32 i = 0; i < count; ++i) {
            sizes.append(r.u32());
            sum += sizes.last();
        }
        // The per-polygon sizes, summed in 64 bits, may exceed neither the declared total nor the
        // points left in the record.
        if (sum > total || !r.fits(sum, small ? 4 : 8))
            break;
        QList<QPolygonF> polygons;
        for (quint32 size : sizes)
            polygons.append(readPoints(r, size, small));
        if (!r.ok())
            break;
        if (type == EmrPolyPolygon || type == EmrPolyPolygon16)
            canvas.polyPolygon(polygons);
        else
            canvas.polyPolyline(polygons);
        break;
    }
    case EmrPolyDraw:
    case EmrPolyDraw16: {
        const bool small = type == EmrPolyDraw16;
        r.skip(16);
        const quint32 count = r.u32();
        const QPolygonF points = readPoints(r, count, small);
        // One type byte follows the points for each point.
        const QByteArrayView kinds = r.take(count);
        if (!r.ok() || points.size() != qsizetype(count))
            break;
        QPolygonF curve;
        for (quint32 i = 0; i < count; ++i) {
            // Bits 1 and 2 of the type byte give the point's role: 6 moves, 4 is a Bézier point,
            // anything else draws a line; bit 0 closes the figure after the point.
            const int kind = quint8(kinds[i]) & 0x6;
            if (kind == 4) { // a Bézier point, drawn once its three are there
                curve.append(points[i]);
                if (curve.size() == 3) {
                    canvas.polyBezierTo(curve);
                    curve.clear();
                }
            } else {
                // A move or a line drops an unfinished group of Bézier points.
                curve.clear();
                kind == 6 ? canvas.moveTo(points[i]) : canvas.lineTo(points[i]);
            }
            if (quint8(kinds[i]) & 1)
                canvas.closeFigure();
        }
        break;
    }
    case EmrSetWindowExtEx:
    case EmrSetWindowOrgEx:
    case EmrSetViewportExtEx:
    case EmrSetViewportOrgEx: {
        // Extents and origins share one layout: a pair of 32-bit values.
        const QPointF p = readPoint(r, false);
        if (!r.ok())
            break;
        if (type == EmrSetWindowExtEx)
            canvas.setWindowExt(QSizeF(p.x(), p.y()));
        else if (type == EmrSetWindowOrgEx)
            canvas.setWindowOrg(p);
        else if (type == EmrSetViewportExtEx)
            canvas.setViewportExt(QSizeF(p.x(), p.y()));
        else
            canvas.setViewportOrg(p);
        break;
    }
    case EmrScaleViewportExtEx:
    case EmrScaleWindowExtEx: {
        // Scaling records carry numerator and denominator pairs for x and y, passed to the canvas
        // undivided.
        const double xNum = r.i32();
        const double xDenom = r.i32();
        const double yNum = r.i32();
        const double yDenom = r.i32();
        if (!r.ok())
            break;
        if (type == EmrScaleWindowExtEx)
            canvas.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            canvas.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    case EmrSetPixelV: {
        const QPointF p = readPoint(r, false);
        const QColor colour = r.colourRef();
        if (r.ok())
            canvas.setPixel(p, colour);
        break;
    }
    case EmrSetMapMode:
    case EmrSetBkMode:
    case EmrSetPolyFillMode:
    case EmrSetRop2:
    case EmrSetTextAlign:
    case EmrSetArcDirection: {
        const quint32 value = r.u32();
        if (!r.ok())
            break;
        // Values outside each mode's accepted set are ignored and leave the context unchanged.
        // Background mode 2 is opaque and 1 transparent; fill mode 2 is winding and 1 alternate;
        // arc direction 2 is clockwise; text alignment keeps its low 16 bits.
        if (type == EmrSetMapMode)
            canvas.setMapMode(int(value));
        else if (type == EmrSetBkMode && (value == 1 || value == 2))
            dc.opaqueBackground = value == 2;
        else if (type == EmrSetPolyFillMode && (value == 1 || value == 2))
            dc.fillRule = value == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        else if (type == EmrSetRop2 && value >= R2Black && value <= R2White)
            dc.rop2 = int(value);
        else if (type == EmrSetTextAlign)
            dc.textAlign = int(value & 0xffff);
        else if (type == EmrSetArcDirection && (value == 1 || value == 2))
            dc.clockwiseArcs = value == 2;
        break;
    }
    case EmrSetTextColor:
    case EmrSetBkColor: {
        const QColor colour = r.colourRef();
        if (r.ok())
            (type == EmrSetBkColor ? dc.backgroundColour : dc.textColour) = colour;
        break;
    }
    case EmrOffsetClipRgn:
    case EmrMoveToEx:
    case EmrLineTo: {
        const QPointF p = readPoint(r, false);
        if (!r.ok())
            break;
        if (type == EmrOffsetClipRgn)
            canvas.offsetClip(p);
        else if (type == EmrMoveToEx)
            canvas.moveTo(p);
        else
            canvas.lineTo(p);
        break;
    }
    case EmrExcludeClipRect:
    case EmrIntersectClipRect:
    case EmrEllipse:
    case EmrRectangle: {
        const QRectF rect = readRect(r);
        if (!r.ok())
            break;
        if (type == EmrExcludeClipRect)
            canvas.excludeClipRect(rect);
        else if (type == EmrIntersectClipRect)
            canvas.intersectClipRect(rect);
        else if (type == EmrEllipse)
            canvas.ellipse(rect);
        else
            canvas.rectangle(rect);
        break;
    }
    case EmrRoundRect: {
        const QRectF rect = readRect(r);
        const QPointF corner = readPoint(r, false);
        // The corner point carries the width and height of the rounded corners.
        if (r.ok())
            canvas.roundRect(rect, QSizeF(corner.x(), corner.y()));
        break;
    }
    case EmrArc:
    case EmrChord:
    case EmrPie:
    case EmrArcTo: {
        const QRectF box = readRect(r);
        const QPointF start = readPoint(r, false);
        const QPointF end = readPoint(r, false);
        if (!r.ok())
            break;
        if (type == EmrArcTo)
            canvas.arcTo(box, start, end);
        else
            canvas.arc(box, start, end,
                       type == EmrArc   ? MetafileCanvas::ArcKind::Arc
                       : type == EmrPie ? MetafileCanvas::ArcKind::Pie
                                        : MetafileCanvas::ArcKind::Chord);
        break;
    }
    case EmrAngleArc: {
        const QPointF centre = readPoint(r, false);
        // The radius is unsigned; the angles are floats.
        const double radius = r.u32();
        const double start = r.f32();
        const double sweep = r.f32();
        if (r.ok())
            canvas.angleArc(centre, radius, start, sweep);
        break;
    }
    case EmrSaveDc:
        canvas.saveDc();
        break;
    case EmrRestoreDc: {
        const qint32 which = r.i32();
        // The saved-state number is passed on unchanged, negative values included.
        if (r.ok())
            canvas.restoreDc(which);
        break;
    }
    case EmrSetWorldTransform:
    case EmrModifyWorldTransform: {
        const QTransform transform = readTransform(r);
        // EmrSetWorldTransform carries no mode and is passed on as mode 4, so the canvas handles
        // both records through one call.
        const quint32 mode = type == EmrSetWorldTransform ? 4 : r.u32();
        if (r.ok())
            canvas.modifyWorldTransform(transform, int(mode));
        break;
    }
    case EmrSelectObject:
    case EmrDeleteObject: {
        const quint32 index = r.u32();
        if (r.ok())
            type == EmrSelectObject ? canvas.selectObject(index) : canvas.deleteObject(index);
        break;
    }
    case EmrCreatePen: {
        const quint32 index = r.u32();
        Object object;
        object.kind = Object::Pen;
        // Only the low 16 bits of the style are the line style, and a negative width is taken as
        // its magnitude.
        object.pen.style = int(r.u32() & 0xffff);
        object.pen.width = std::abs(double(r.i32()));
        r.i32(); // unused
        object.pen.colour = r.colourRef();
        if (r.ok())
            canvas.setObject(index, object);
        break;
    }
    case EmrExtCreatePen: {
        const quint32 index = r.u32();
        r.skip(16); // a pattern bitmap, drawn as the pen's colour
        const quint32 style = r.u32();
        const double width = r.u32();
        const quint32 brushStyle = r.u32();
        Object object;
        object.kind = Object::Pen;
        object.pen.colour = r.colourRef();
        r.u32(); // hatch
        const quint32 entries = r.u32();
        if (!r.ok())
            break;
        // Brush style 1 makes the pen draw nothing.
        object.pen.style = brushStyle == 1 ? int(PsNull) : int(style & 0xffff);
        // Cosmetic pens are one pixel wide whatever the mapping.
        object.pen.width = (style & PsGeometric) ? width : 0;
        // At most 16 dash lengths are kept; a longer list, or one the record cannot hold, leaves
        // the pen without dashes.
        if (r.fits(entries, 4) && entries <= 16) {
            for (quint32 i = 0; i < entries; ++i)
                object.pen.dashes.append(r.u32());
        }
        canvas.setObject(index, object);
        break;
    }
    case EmrCreateBrushIndirect: {
        const quint32 index = r.u32();
        const quint32 style = r.u32();
        Object object;
        object.kind = Object::Brush;
        object.brush.colour = r.colourRef();
        object.brush.hatch = int(r.u32());
        // Brush style 1 is null and 2 is hatched; every other style becomes solid.
        object.brush.kind = style == 1 ? Brush::Null
            : style == 2               ? Brush::Hatched
                                       : Brush::Solid;
        if (r.ok())
            canvas.setObject(index, object);
        break;
    }
    case EmrCreateMonoBrush:
    case EmrCreateDibPatternBrushPt: {
        const quint32 index = r.u32();
        const quint32 usage = r.u32();
        const quint32 infoOffset = r.u32();
        const quint32 infoSize = r.u32();
        const quint32 bitsOffset = r.u32();
        const quint32 bitsSize = r.u32();
        if (!r.ok())
            break;
        Object object;
        // Offsets and sizes locate the bitmap within this record. A pattern that fails to decode
        // is still stored at the index, with the object's default kind.
        object.brush.pattern = DibImage::decode(r.at(infoOffset, infoSize),
                                                r.at(bitsOffset, bitsSize), colourUsage(usage),
                                                false, canvas.pixelBudget());
        if (!object.brush.pattern.isNull()) {
            object.kind = Object::Brush;
            object.brush.kind = Brush::Pattern;
        }
        canvas.setObject(index, object);
        break;
    }
    case EmrCreatePalette: {
        const quint32 index = r.u32();
        // Palettes are not kept, but the index is still filled with an empty object.
        if (r.ok())
            canvas.setObject(index, Object());
        break;
    }
    case EmrExtCreateFontIndirectW: {
        const quint32 index = r.u32();
        Object object;
        object.kind = Object::Font;
        Font& font = object.font;
        font.height = r.i32();
        font.width = r.i32();
        font.escapement = r.i32();
        r.i32(); // orientation
        font.weight = r.i32();
        font.italic = r.u8();
        font.underline = r.u8();
        font.strikeOut = r.u8();
        font.charset = r.u8();
        // Four more single-byte fields are passed over before the face name.
        r.skip(4);
        if (!r.ok())
            break;
        // The face name takes at most 64 bytes, 32 UTF-16 units, and is cut at its first null.
        font.face = readUtf16(r.take(qMin<qint64>(64, r.remaining() & ~qint64(1))));
        font.face.truncate(font.face.indexOf(QChar(0)) >= 0 ? font.face.indexOf(QChar(0))
                                                            : font.face.size());
        canvas.setObject(index, object);
        break;
    }
    case EmrBeginPath:
        canvas.beginPath();
        break;
    case EmrEndPath:
        canvas.endPath();
        break;
    case EmrCloseFigure:
        canvas.closeFigure();
        break;
    case EmrFillPath:
        canvas.fillPath();
        break;
    case EmrStrokePath:
        canvas.strokePath();
        break;
    case EmrStrokeAndFillPath:
        canvas.strokeAndFillPath();
        break;
    case EmrWidenPath:
        canvas.widenPath();
        break;
    case EmrAbortPath:
        canvas.abortPath();
        break;
    case EmrSelectClipPath: {
        const quint32 mode = r.u32();
        if (r.ok())
            canvas.selectClipPath(int(mode));
        break;
    }
    case EmrFillRgn:
    case EmrPaintRgn: {
        r.skip(16);
        const quint32 size = r.u32();
        // FillRgn names its brush by object index, while PaintRgn uses the selected brush; an
        // index that holds no brush makes FillRgn draw nothing.
        const Object* brush = type == EmrFillRgn ? canvas.object(r.u32()) : nullptr;
        const QPainterPath region = readRegion(r, size);
        // A region that fails to parse or holds no rectangles draws nothing.
        if (!r.ok() || region.isEmpty())
            break;
        if (type == EmrPaintRgn)
            canvas.fillRegion(region, dc.brush);
        else if (brush && brush->kind == Object::Brush)
            canvas.fillRegion(region, brush->brush);
        break;
    }
    case EmrExtSelectClipRgn: {
        const quint32 size = r.u32();
        const quint32 mode = r.u32();
        if (!r.ok())
            break;
        // Without region data only a copy means anything: back to no clip.
        const QPainterPath region = size >= 32 ? readRegion(r, size) : QPainterPath();
        // Region data shorter than the 32-byte region header count as none.
        if (r.ok() && (size >= 32 || mode == RgnCopy))
            canvas.combineDeviceClip(region, int(mode));
        break;
    }
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrStretchDiBits:
    case EmrSetDiBitsToDevice:
    case EmrAlphaBlend:
    case EmrTransparentBlt:
        blit(canvas, type, r);
        break;
    case EmrExtTextOutA:
    case EmrExtTextOutW:
        text(canvas, r, type == EmrExtTextOutW);
        break;
    case EmrSmallTextOut:
        smallText(canvas, r);
        break;
    default:
        // Comments (EMF+ among them), palettes, colour management and the
        // like change nothing we draw.
        break;
    }
}

void EmfPlayer::text(MetafileCanvas& canvas, MetafileReader& r, bool wide)
{
    r.skip(16); // bounds
    // Graphics mode 2 is passed on as advanced.
    const quint32 graphicsMode = r.u32();
    r.skip(8); // scales
    const QPointF reference = readPoint(r, false);
    const quint32 chars = r.u32();
    const quint32 stringOffset = r.u32();
    MetafileCanvas::TextOptions options;
    options.flags = int(r.u32());
    // The option rectangle is read only when EtoNoRect is clear.
    if (!(options.flags & EtoNoRect))
        options.rect = readRect(r).normalized();
    const quint32 dxOffset = r.u32();
    if (!r.ok())
        return;
    options.advanced = graphicsMode == 2;
    const qint64 charSize = wide ? 2 : 1;
    // A string that runs past the record drops the whole text.
    const QByteArrayView bytes = r.at(stringOffset, qint64(chars) * charSize);
    if (bytes.size() != qint64(chars) * charSize)
        return;
    // Glyph indices name glyphs of a font we do not have: only the background shows.
    const QString string = options.flags & EtoGlyphIndex ? QString()
        : wide ? readUtf16(bytes)
               : m_codePages.decode(CodePages::forCharset(canvas.dc().font.charset), bytes);
    // With EtoPdy each advance is an x,y pair, and only x is kept.
    const qint64 step = options.flags & EtoPdy ? 2 : 1;
    const QByteArrayView advances = r.at(dxOffset, qint64(chars) * step * 4);
    // Advances are passed only when there is one for each decoded character; otherwise none are
    // given.
    if (dxOffset > 0 && advances.size() == qint64(chars) * step * 4
        && string.size() == qsizetype(chars)) {
        MetafileReader dx(advances);
        for (quint32 i = 0; i < chars; ++i) {
            options.dx.append(dx.i32());
            dx.skip(step == 2 ? 4 : 0);
        }
    }
    canvas.text(reference, string, options);
}

void EmfPlayer::smallText(MetafileCanvas& canvas, MetafileReader& r)
{
    // The small form stores its characters inline after the option fields: 8-bit when SmallChars
    // is set, UTF-16 otherwise. Glyph-index text returns without drawing, whereas text still
    // passes an empty string with its options.
    const QPointF reference = readPoint(r, false);
    const quint32 chars = r.u32();
    MetafileCanvas::TextOptions options;
    options.flags = int(r.u32());
    const quint32 graphicsMode = r.u32();
    r.skip(8); // scales
    if (!(options.flags & EtoNoRect))
        options.rect = readRect(r).normalized();
    if (!r.ok())
        return;
    options.advanced = graphicsMode == 2;
    const bool narrow = options.flags & SmallChars;
    const QByteArrayView bytes = r.take(qint64(chars) * (narrow ? 1 : 2));
    if (!r.ok() || (options.flags & EtoGlyphIndex))
        return;
    const QString string = narrow
        ? m_codePages.decode(CodePages::forCharset(canvas.dc().font.charset), bytes)
        : readUtf16(bytes);
    canvas.text(reference, string, options);
}

void EmfPlayer::blit(MetafileCanvas& canvas, quint32 type, MetafileReader& r)
{
    r.skip(16); // bounds
    const QPointF dest = readPoint(r, false);

    // The DIB records place the bitmap by source and destination rectangles and carry the bitmap
    // in the record.
    if (type == EmrStretchDiBits || type == EmrSetDiBitsToDevice) {
        const QPointF source = readPoint(r, false);
        const QPointF sourceSize = readPoint(r, false);
        const quint32 infoOffset = r.u32();
        const quint32 infoSize = r.u32();
        const quint32 bitsOffset = r.u32();
        const quint32 bitsSize = r.u32();
        const quint32 usage = r.u32();
        // SetDIBitsToDevice has no raster operation or destination size: it copies at the source
        // size.
        const quint32 rop = type == EmrStretchDiBits ? r.u32() : quint32(SrcCopy);
        const QPointF destSize = type == EmrStretchDiBits ? readPoint(r, false) : sourceSize;
        if (!r.ok())
            return;
        QRectF destination(dest, QSizeF(destSize.x(), destSize.y()));
        // Without a bitmap, only the raster operation is applied over the destination.
        if (infoSize == 0) {
            canvas.patternBlit(destination, rop);
            return;
        }
        const QByteArrayView info = r.at(infoOffset, infoSize);
        const QImage image = DibImage::decode(info, r.at(bitsOffset, bitsSize),
                                              colourUsage(usage), false, canvas.pixelBudget());
        if (type == EmrSetDiBitsToDevice) {
            // One bitmap pixel a device unit.
            bool invertible = false;
            const QTransform toLogical = canvas.logicalToDevice().inverted(&invertible);
            if (!invertible)
                return;
            // The corner goes to device units, the size is added there, and the rectangle is
            // mapped back: a 100 × 50 bitmap covers 100 × 50 device units whatever the logical
            // scale.
            const QPointF corner = canvas.logicalToDevice().map(dest);
            destination = toLogical.mapRect(QRectF(corner, destination.size()));
        }
        // The source rectangle is given in the bitmap's own row order and converted to the decoded
        // image's.
        const QRectF from = DibImage::imageRect(DibImage::isBottomUp(info), image.height(),
                                                source.x(), source.y(), sourceSize.x(),
                                                sourceSize.y());
        canvas.bitmap(destination, image, from, rop);
        return;
    }

    // The BitBlt kind: the source is a device context holding the bitmap,
    // with its own transform from its logical units to the bitmap's pixels.
    const QPointF destSize = readPoint(r, false);
    // The operation is a raster code for BitBlt and StretchBlt, a blend function for AlphaBlend
    // and a colour for TransparentBlt.
    const quint32 operation = r.u32();
    const QPointF source = readPoint(r, false);
    QTransform sourceTransform = readTransform(r);
    r.colourRef(); // background colour of the source
    const quint32 usage = r.u32();
    const quint32 infoOffset = r.u32();
    const quint32 infoSize = r.u32();
    const quint32 bitsOffset = r.u32();
    const quint32 bitsSize = r.u32();
    // BitBlt copies without stretching, so its source size is the destination size.
    const QPointF sourceSize = type == EmrBitBlt ? destSize : readPoint(r, false);
    if (!r.ok())
        return;
    const QRectF destination(dest, QSizeF(destSize.x(), destSize.y()));
    if (infoSize == 0) {
        // Only BitBlt and StretchBlt draw a pattern without a bitmap; alpha and transparent blits
        // without one draw nothing.
        if (type == EmrBitBlt || type == EmrStretchBlt)
            canvas.patternBlit(destination, operation);
        return;
    }
    // Bit 24 of the blend function requests per-pixel alpha, and bits 16 to 23 hold the constant
    // opacity: 0x01800000 uses alpha at 128/255.
    const bool alpha = type == EmrAlphaBlend && ((operation >> 24) & 1);
    QImage image = DibImage::decode(r.at(infoOffset, infoSize), r.at(bitsOffset, bitsSize),
                                    colourUsage(usage), alpha, canvas.pixelBudget());
    if (image.isNull())
        return;
    // A singular or non-finite source transform is replaced by the identity, so source units are
    // read as bitmap pixels.
    const double determinant = sourceTransform.determinant();
    if (determinant == 0 || !std::isfinite(determinant) || !std::isfinite(sourceTransform.dx())
        || !std::isfinite(sourceTransform.dy()))
        sourceTransform = QTransform();
    // The mapped rectangle is normalised, then flipped back, so a negative source size still
    // mirrors the picture.
    QRectF from = sourceTransform.mapRect(
        QRectF(source, QSizeF(sourceSize.x(), sourceSize.y())).normalized());
    if (sourceSize.x() < 0)
        from = QRectF(from.right(), from.top(), -from.width(), from.height());
    if (sourceSize.y() < 0)
        from = QRectF(from.left(), from.bottom(), from.width(), -from.height());

    quint32 rop = operation;
    double opacity = 1;
    if (type == EmrAlphaBlend) {
        rop = SrcCopy;
        opacity = ((operation >> 16) & 0xff) / 255.0;
    } else if (type == EmrTransparentBlt) {
        rop = SrcCopy;
        // For TransparentBlt the operation holds the colour to key out, red in its low byte.
        image = DibImage::withoutColour(image, qRgb(operation & 0xff, (operation >> 8) & 0xff,
                                                    (operation >> 16) & 0xff));
    }
    canvas.bitmap(destination, image, from, rop, opacity);
}
