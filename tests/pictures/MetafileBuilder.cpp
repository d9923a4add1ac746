/*
 * Builds Windows metafiles byte by byte, as plain WMF, WMF with a placeable header in front, or
 * EMF. A factory picks the format and the header data. Each drawing call then appends one record
 * through record(), which pads the parameters, frames them with the format's type and size fields,
 * and keeps the record count and the largest size. bytes() wraps the collected records in a header
 * and an end-of-file record. Calls that create objects take handle slots from m_used, reusing
 * slots that deleteObject freed, and the length of m_used becomes the header's object count.
 */
#include "MetafileBuilder.h"

#include "platform/Windows1252.h"

#include <QtEndian>
#include <cstring>

namespace {

// Little-endian fields, appended in order.
class Fields {
public:
    Fields& u8(quint8 value)
    {
        data.append(char(value));
        return *this;
    }
    // Low byte first: u16(0x0102) appends 02 01, and u32 splits into two such halves, low half
    // first.
    Fields& u16(quint16 value) { return u8(value & 0xff).u8(value >> 8); }
    // The cast through qint16 keeps only the low 16 bits, so -1 becomes ff ff and larger values
    // wrap.
    Fields& i16(int value) { return u16(quint16(qint16(value))); }
    Fields& u32(quint32 value) { return u16(value & 0xffff).u16(value >> 16); }
    Fields& i32(int value) { return u32(quint32(value)); }
    Fields& f32(float value)
    {
        quint32 bits;
        // memcpy copies the float's IEEE bit pattern, so 1.0f goes out as 00 00 80 3f.
        std::memcpy(&bits, &value, sizeof bits);
        return u32(bits);
    }
    Fields& colour(const QColor& colour)
    {
        // COLORREF order: red, green, blue, then a zero byte; alpha is not written.
        return u8(colour.red()).u8(colour.green()).u8(colour.blue()).u8(0);
    }
    Fields& raw(const QByteArray& bytes)
    {
        data.append(bytes);
        return *this;
    }
    Fields& padTo(int multiple)
    {
        // Pads the whole buffer, not the last field, so a padded length is measured from the start
        // of data: after 6 bytes, padTo(4) adds two zeros.
        while (data.size() % multiple)
            data.append('\0');
        return *this;
    }
    // Windows rectangles: left, top, right, bottom as 32-bit numbers.
    Fields& rectL(const QRect& rect)
    {
        return i32(rect.left()).i32(rect.top()).i32(rect.right()).i32(rect.bottom());
    }
    // The same backwards in 16 bits, as most WMF records keep them.
    Fields& reversedRect(const QRect& rect)
    {
        return i16(rect.bottom()).i16(rect.right()).i16(rect.top()).i16(rect.left());
    }
    Fields& transform(const QTransform& t)
    {
        // Six floats in the order m11, m12, m21, m22, dx, dy, 24 bytes in all.
        return f32(t.m11()).f32(t.m12()).f32(t.m21()).f32(t.m22()).f32(t.dx()).f32(t.dy());
    }

    // The bytes appended so far; callers read it directly when the chain ends.
    QByteArray data;
};

// The corners as GDI calls take them: the rectangle's right and bottom edges.
QRect corners(const QRect& rect)
{
    // Example: QRect(10, 20, 30, 40) has right() 39 and bottom() 59, but comes out with right 40
    // and bottom 60, one past the last pixel.
    return QRect(rect.topLeft(), QPoint(rect.x() + rect.width(), rect.y() + rect.height()));
}

QByteArray windows1252(const QString& text)
{
    // Text the code page cannot hold falls back to QString::toLatin1 bytes instead of failing.
    return Windows1252::encode(text).value_or(text.toLatin1());
}

QByteArray utf16(const QString& text)
{
    // Each QChar becomes one little-endian 16-bit unit, so a character outside the BMP takes its
    // surrogate pair, four bytes.
    Fields fields;
    for (QChar c : text)
        fields.u16(c.unicode());
    return fields.data;
}

} // namespace

MetafileBuilder::MetafileBuilder(Format format)
    : m_format(format)
{
}

MetafileBuilder MetafileBuilder::wmf()
{
    return MetafileBuilder(Format::Wmf);
}

// The box is in logical units and inch gives units per inch; only bytes() reads them, and only for
// the placeable header.
MetafileBuilder MetafileBuilder::placeableWmf(const QRect& box, int inch)
{
    MetafileBuilder builder(Format::PlaceableWmf);
    builder.m_box = box;
    builder.m_inch = inch;
    return builder;
}

MetafileBuilder MetafileBuilder::emf(const QRect& bounds)
{
    // A 96 dpi reference device: 960 pixels to 254 millimetres.
    const double hundredths = 2540.0 / 96;
    // The frame is in hundredths of a millimetre with exclusive edges: bounds QRect(0, 0, 96, 48)
    // gives (0, 0) to (2540, 1270), since 48 × 26.458 rounds to 1270.
    const QRect frame(QPoint(qRound(bounds.x() * hundredths), qRound(bounds.y() * hundredths)),
                      QPoint(qRound((bounds.x() + bounds.width()) * hundredths),
                             qRound((bounds.y() + bounds.height()) * hundredths)));
    // 960 pixels over 254 mm is ten inches at 96 pixels each, the same factor as above.
    return emf(bounds, frame, QSize(960, 960), QSize(254, 254));
}

MetafileBuilder MetafileBuilder::emf(const QRect& bounds, const QRect& frame,
                                     const QSize& devicePixels, const QSize& deviceMillimetres)
{
    MetafileBuilder builder(Format::Emf);
    // The bounds are stored inclusive and written to the header as given.
    builder.m_box = bounds;
    builder.m_frame = frame;
    builder.m_devicePixels = devicePixels;
    builder.m_deviceMillimetres = deviceMillimetres;
    builder.m_used.append(true); // EMF keeps index 0 for the metafile itself
    return builder;
}

void MetafileBuilder::record(quint32 type, const QByteArray& parameters)
{
    Fields fields;
    if (isEmf()) {
        QByteArray padded = parameters;
        while (padded.size() % 4)
            padded.append('\0');
        // EMF sizes count bytes, including the 8-byte type and size fields: 4 parameter bytes give
        // size 12, and 5 are padded to 8 for size 16.
        fields.u32(type).u32(quint32(8 + padded.size())).raw(padded);
        // m_largestRecord is in bytes for EMF but in 16-bit words for WMF; only the WMF header
        // reads it.
        m_largestRecord = qMax(m_largestRecord, quint32(fields.data.size()));
    } else {
        QByteArray padded = parameters;
        if (padded.size() % 2)
            padded.append('\0');
        // WMF sizes count words: 4 bytes of size and 2 of function number, then the parameters.
        // setMapMode's 2-byte parameter gives 3 + 1 = 4 words.
        const quint32 words = quint32(3 + padded.size() / 2);
        fields.u32(words).u16(quint16(type)).raw(padded);
        m_largestRecord = qMax(m_largestRecord, words);
    }
    // m_records holds every record back to back in call order, and bytes() takes its length for
    // the file size.
    m_records.append(fields.data);
    ++m_recordCount;
}

int MetafileBuilder::newObject()
{
    // Returns the lowest free slot, so freed handles are reused before the table grows: slots
    // [used, free, used] hand out 1, then 3.
    const int index = int(m_used.indexOf(false));
    if (index >= 0) {
        m_used[index] = true;
        return index;
    }
    m_used.append(true);
    return int(m_used.size() - 1);
}

void MetafileBuilder::setMapMode(int mode)
{
    // The format picks both the record type and the field width: EMF parameters are 32-bit, WMF
    // ones 16-bit.
    isEmf() ? record(17, Fields().u32(mode).data) : record(0x0103, Fields().u16(mode).data);
}

void MetafileBuilder::setWindowOrg(int x, int y)
{
    // WMF records keep their parameters in reverse order, so y comes before x; EMF keeps x first.
    isEmf() ? record(10, Fields().i32(x).i32(y).data) : record(0x020b, Fields().i16(y).i16(x).data);
}

void MetafileBuilder::setWindowExt(int width, int height)
{
    // Extents are reversed the same way, height first in WMF.
    isEmf() ? record(9, Fields().i32(width).i32(height).data)
            : record(0x020c, Fields().i16(height).i16(width).data);
}

void MetafileBuilder::setViewportOrg(int x, int y)
{
    isEmf() ? record(12, Fields().i32(x).i32(y).data) : record(0x020d, Fields().i16(y).i16(x).data);
}

void MetafileBuilder::setViewportExt(int width, int height)
{
    isEmf() ? record(11, Fields().i32(width).i32(height).data)
            : record(0x020e, Fields().i16(height).i16(width).data);
}

void MetafileBuilder::setBkMode(int mode)
{
    isEmf() ? record(18, Fields().u32(mode).data) : record(0x0102, Fields().u16(mode).data);
}

void MetafileBuilder::setBkColor(const QColor& colour)
{
    // Both formats take the same 4-byte colour, so only the type differs.
    record(isEmf() ? 25 : 0x0201, Fields().colour(colour).data);
}

void MetafileBuilder::setTextColor(const QColor& colour)
{
    record(isEmf() ? 24 : 0x0209, Fields().colour(colour).data);
}

void MetafileBuilder::setTextAlign(int align)
{
    isEmf() ? record(22, Fields().u32(align).data) : record(0x012e, Fields().u16(align).data);
}

void MetafileBuilder::setPolyFillMode(int mode)
{
    isEmf() ? record(19, Fields().u32(mode).data) : record(0x0106, Fields().u16(mode).data);
}

void MetafileBuilder::setRop2(int rop)
{
    isEmf() ? record(20, Fields().u32(rop).data) : record(0x0104, Fields().u16(rop).data);
}

int MetafileBuilder::createPen(int style, int width, const QColor& colour)
{
    const int index = newObject();
    // The width is written as a point whose second coordinate is zero. Only EMF carries the handle
    // index; WMF readers assign the lowest free slot, which is the rule newObject follows.
    if (isEmf())
        record(38, Fields().u32(index).u32(style).i32(width).i32(0).colour(colour).data);
    else
        record(0x02fa, Fields().u16(style).i16(width).i16(0).colour(colour).data);
    return index;
}

int MetafileBuilder::createBrush(int style, const QColor& colour, int hatch)
{
    const int index = newObject();
    // Style, colour, then hatch; in EMF the fields are 32-bit and follow the handle index.
    if (isEmf())
        record(39, Fields().u32(index).u32(style).colour(colour).u32(hatch).data);
    else
        record(0x02fc, Fields().u16(style).colour(colour).u16(hatch).data);
    return index;
}

int MetafileBuilder::createPatternBrush(const QImage& pattern)
{
    const int index = newObject();
    // The DIB is always 24-bit here, so it has no palette and dibInfoSize gives 40.
    const QByteArray dib = packedDib(pattern, 24);
    if (isEmf()) {
        const int infoSize = dibInfoSize(dib);
        // The info starts after the 8-byte record header and the six 32-bit fields written here,
        // hence 32. The bits follow the info directly, starting at 72 for a 24-bit DIB.
        const int infoOffset = 8 + 24;
        record(94, Fields()
                       .u32(index)
                       .u32(0)
                       .u32(infoOffset)
                       .u32(infoSize)
                       .u32(infoOffset + infoSize)
                       .u32(quint32(dib.size() - infoSize))
                       .raw(dib)
                       .data);
    } else {
        record(0x0142, Fields().u16(5).u16(0).raw(dib).data);
    }
    return index;
}

int MetafileBuilder::createFont(const Font& font)
{
    const int index = newObject();
    Fields fields;
    if (isEmf()) {
        fields.u32(index).i32(font.height).i32(font.width).i32(font.escapement);
        // The escapement is written twice, filling both the escapement and the orientation slots.
        fields.i32(font.escapement).i32(font.weight);
    } else {
        fields.i16(font.height).i16(font.width).i16(font.escapement).i16(font.escapement);
        fields.i16(font.weight);
    }
    // Italic, underline, strike-out and charset take one byte each; the four zero bytes after them
    // fill the font fields before the face name.
    fields.u8(font.italic).u8(font.underline).u8(font.strikeOut).u8(font.charset);
    fields.u8(0).u8(0).u8(0).u8(0);
    // At most 31 characters are kept so a zero terminator can fit: in EMF, 31 UTF-16 units take 62
    // of the 64 bytes.
    QByteArray face = isEmf() ? utf16(font.face.left(31)) : windows1252(font.face.left(31));
    // resize pads the name with zeros to the fixed field, 32 characters wide in either format.
    face.resize(isEmf() ? 64 : 32, '\0');
    fields.raw(face);
    record(isEmf() ? 82 : 0x02fb, fields.data);
    return index;
}

void MetafileBuilder::selectObject(int index)
{
    isEmf() ? record(37, Fields().u32(quint32(index)).data)
            : record(0x012d, Fields().u16(quint16(index)).data);
}

void MetafileBuilder::deleteObject(int index)
{
    // An out-of-range index leaves m_used unchanged but still produces a delete record. A freed
    // slot is the first one newObject reuses.
    if (index >= 0 && index < m_used.size())
        m_used[index] = false;
    isEmf() ? record(40, Fields().u32(quint32(index)).data)
            : record(0x01f0, Fields().u16(quint16(index)).data);
}

void MetafileBuilder::saveDc()
{
    record(isEmf() ? 33 : 0x001e, {});
}

void MetafileBuilder::restoreDc(int which)
{
    isEmf() ? record(34, Fields().i32(which).data) : record(0x0127, Fields().i16(which).data);
}

void MetafileBuilder::intersectClipRect(const QRect& rect)
{
    // Clip rectangles use the exclusive corners; WMF writes them bottom, right, top, left.
    isEmf() ? record(30, Fields().rectL(corners(rect)).data)
            : record(0x0416, Fields().reversedRect(corners(rect)).data);
}

void MetafileBuilder::excludeClipRect(const QRect& rect)
{
    isEmf() ? record(29, Fields().rectL(corners(rect)).data)
            : record(0x0415, Fields().reversedRect(corners(rect)).data);
}

void MetafileBuilder::moveTo(int x, int y)
{
    isEmf() ? record(27, Fields().i32(x).i32(y).data) : record(0x0214, Fields().i16(y).i16(x).data);
}

void MetafileBuilder::lineTo(int x, int y)
{
    isEmf() ? record(54, Fields().i32(x).i32(y).data) : record(0x0213, Fields().i16(y).i16(x).data);
}

void MetafileBuilder::polyline(const QPolygon& points)
{
    Fields fields;
    // EMF starts with the inclusive bounding box of the points and a 32-bit count, WMF with a
    // 16-bit count. Both then store the points as 16-bit x, y pairs.
    if (isEmf())
        fields.rectL(points.boundingRect()).u32(quint32(points.size()));
    else
        fields.i16(int(points.size()));
    for (const QPoint& p : points)
        fields.i16(p.x()).i16(p.y());
    record(isEmf() ? 87 : 0x0325, fields.data);
}

void MetafileBuilder::polygon(const QPolygon& points)
{
    Fields fields;
    if (isEmf())
        fields.rectL(points.boundingRect()).u32(quint32(points.size()));
    else
        fields.i16(int(points.size()));
    for (const QPoint& p : points)
        fields.i16(p.x()).i16(p.y());
    record(isEmf() ? 86 : 0x0324, fields.data);
}

void MetafileBuilder::polyPolygon(const QList<QPolygon>& polygons)
{
    Fields fields;
    qsizetype total = 0;
    QRect bounds;
    // Starting from a null QRect, the first union yields the first polygon's box, and later
    // polygons grow it.
    for (const QPolygon& polygon : polygons) {
        total += polygon.size();
        bounds |= polygon.boundingRect();
    }
    // Layout: the counts, then one point count per polygon, then every point in order. EMF also
    // writes the total, so a triangle and a square give counts 3 and 4 and total 7.
    if (isEmf())
        fields.rectL(bounds).u32(quint32(polygons.size())).u32(quint32(total));
    else
        fields.u16(quint16(polygons.size()));
    for (const QPolygon& polygon : polygons)
        isEmf() ? fields.u32(quint32(polygon.size())) : fields.u16(quint16(polygon.size()));
    for (const QPolygon& polygon : polygons) {
        for (const QPoint& p : polygon)
            fields.i16(p.x()).i16(p.y());
    }
    record(isEmf() ? 91 : 0x0538, fields.data);
}

void MetafileBuilder::rectangle(const QRect& rect)
{
    isEmf() ? record(43, Fields().rectL(corners(rect)).data)
            : record(0x041b, Fields().reversedRect(corners(rect)).data);
}

void MetafileBuilder::ellipse(const QRect& rect)
{
    isEmf() ? record(42, Fields().rectL(corners(rect)).data)
            : record(0x0418, Fields().reversedRect(corners(rect)).data);
}

void MetafileBuilder::roundRect(const QRect& rect, int cornerWidth, int cornerHeight)
{
    // EMF writes the rectangle first, then corner width and height. WMF writes the height, then
    // the width, then the reversed rectangle.
    if (isEmf())
        record(44, Fields().rectL(corners(rect)).i32(cornerWidth).i32(cornerHeight).data);
    else
        record(0x061c,
               Fields().i16(cornerHeight).i16(cornerWidth).reversedRect(corners(rect)).data);
}

void MetafileBuilder::arc(ArcKind kind, const QRect& box, const QPoint& start, const QPoint& end)
{
    if (isEmf()) {
        // Arc, Chord and any other kind share one layout; only the type differs.
        const quint32 type = kind == ArcKind::Arc ? 45 : kind == ArcKind::Chord ? 46 : 47;
        record(type, Fields()
                         .rectL(corners(box))
                         .i32(start.x())
                         .i32(start.y())
                         .i32(end.x())
                         .i32(end.y())
                         .data);
    } else {
        const quint32 type = kind == ArcKind::Arc ? 0x0817 : kind == ArcKind::Chord ? 0x0830
                                                                                    : 0x081a;
        // WMF reverses everything: end y and x, start y and x, then the rectangle.
        record(type, Fields()
                         .i16(end.y())
                         .i16(end.x())
                         .i16(start.y())
                         .i16(start.x())
                         .reversedRect(corners(box))
                         .data);
    }
}

void MetafileBuilder::textOut(int x, int y, const QString& text)
{
    if (isEmf()) {
        // EMF has no separate record for this; the text goes through extTextOut with no options
        // and no rectangle.
        extTextOut(x, y, text, 0, QRect());
        return;
    }
    const QByteArray bytes = windows1252(text);
    // The length counts the unpadded bytes; the string is padded to an even size, then y and x
    // follow.
    record(0x0521, Fields().i16(int(bytes.size())).raw(bytes).padTo(2).i16(y).i16(x).data);
}

void MetafileBuilder::extTextOut(int x, int y, const QString& text, int options,
                                 const QRect& rect, const QList<int>& dx)
{
    // A null rect stays null and writes zeros; any other rect goes through corners.
    const QRect box = rect.isNull() ? QRect() : corners(rect);
    if (isEmf()) {
        const QByteArray string = utf16(text);
        // 76 is the string's byte offset from the record start: 8 header, 16 bounds, 4 graphics
        // mode, 8 for the two scales, 8 reference point, then 4 each for count, offset and
        // options, 16 rectangle and 4 dx offset.
        const quint32 stringOffset = 76;
        // The advances follow the string rounded up to 4 bytes: "abc" is 6 bytes, so dxOffset is
        // 76 + 8 = 84. With no advances the offset is 0.
        const quint32 dxOffset = dx.isEmpty() ? 0 : stringOffset + ((string.size() + 3) & ~3);
        Fields fields;
        fields.rectL(QRect()).u32(1).f32(0).f32(0);
        // The count is text.size(), in UTF-16 units, the same units utf16 writes.
        fields.i32(x).i32(y).u32(quint32(text.size())).u32(stringOffset).u32(options);
        fields.rectL(box).u32(dxOffset).raw(string).padTo(4);
        for (int advance : dx)
            fields.i32(advance);
        record(84, fields.data);
        return;
    }
    const QByteArray bytes = windows1252(text);
    Fields fields;
    fields.i16(y).i16(x).i16(int(bytes.size())).u16(options);
    // The rectangle is present only when bit 0x0002 or 0x0004 of options is set. It is written
    // left, top, right, bottom, unlike reversedRect.
    if (options & 0x0006)
        fields.i16(box.left()).i16(box.top()).i16(box.right()).i16(box.bottom());
    fields.raw(bytes).padTo(2);
    // 16-bit advances follow the padded string; this record stores no count of its own for them.
    for (int advance : dx)
        fields.i16(advance);
    record(0x0a32, fields.data);
}

void MetafileBuilder::stretchDib(const QRect& destination, const QImage& image, int bitCount,
                                 quint32 rop)
{
    // For bitCount 8 or less, the image may hold at most 2^bitCount distinct colours, which
    // packedDib asserts.
    const QByteArray dib = packedDib(image, bitCount);
    if (isEmf()) {
        const int infoSize = dibInfoSize(dib);
        // 80 = 8 header + 16 bounds + 16 for the destination and source origins + 8 source size +
        // 16 for the two offsets and two sizes + 4 usage + 4 rop + 8 destination size.
        const int infoOffset = 80;
        Fields fields;
        // The bounds are the inclusive destination rectangle, not its corners.
        fields.rectL(destination).i32(destination.x()).i32(destination.y()).i32(0).i32(0);
        fields.i32(image.width()).i32(image.height());
        fields.u32(infoOffset).u32(infoSize).u32(infoOffset + infoSize);
        fields.u32(quint32(dib.size() - infoSize)).u32(0).u32(rop);
        fields.i32(destination.width()).i32(destination.height()).raw(dib);
        record(81, fields.data);
        return;
    }
    Fields fields;
    // WMF order: rop, a zero usage word, source height and width, source y and x, destination
    // height and width, destination y and x, then the DIB.
    fields.u32(rop).u16(0).i16(image.height()).i16(image.width()).i16(0).i16(0);
    fields.i16(destination.height()).i16(destination.width());
    fields.i16(destination.y()).i16(destination.x()).raw(dib);
    record(0x0f43, fields.data);
}

void MetafileBuilder::stretchBlt(const QRect& destination, const QImage& image, quint32 rop)
{
    const QByteArray dib = packedDib(image, 24);
    if (isEmf()) {
        const int infoSize = dibInfoSize(dib);
        // 108 = 8 header + 16 bounds + 16 destination + 4 rop + 8 source origin + 24 transform + 4
        // background + 4 usage + 16 offsets and sizes + 8 source size.
        const int infoOffset = 108;
        Fields fields;
        fields.rectL(destination).i32(destination.x()).i32(destination.y());
        fields.i32(destination.width()).i32(destination.height()).u32(rop).i32(0).i32(0);
        // An identity transform and a white background colour, followed by a zero usage field.
        fields.transform(QTransform()).colour(Qt::white).u32(0);
        fields.u32(infoOffset).u32(infoSize).u32(infoOffset + infoSize);
        fields.u32(quint32(dib.size() - infoSize)).i32(image.width()).i32(image.height());
        record(77, fields.raw(dib).data);
        return;
    }
    Fields fields;
    // Unlike the WMF form in stretchDib, no usage word follows the rop.
    fields.u32(rop).i16(image.height()).i16(image.width()).i16(0).i16(0);
    fields.i16(destination.height()).i16(destination.width());
    fields.i16(destination.y()).i16(destination.x()).raw(dib);
    record(0x0b41, fields.data);
}

void MetafileBuilder::patBlt(const QRect& destination, quint32 rop)
{
    if (isEmf()) {
        Fields fields;
        fields.rectL(destination).i32(destination.x()).i32(destination.y());
        fields.i32(destination.width()).i32(destination.height()).u32(rop).i32(0).i32(0);
        fields.transform(QTransform()).colour(Qt::black).u32(0);
        // Same shape as stretchBlt with no bitmap: both offsets and both sizes are zero, and the
        // record ends there.
        fields.u32(0).u32(0).u32(0).u32(0);
        record(76, fields.data);
        return;
    }
    record(0x061d, Fields()
                       .u32(rop)
                       .i16(destination.height())
                       .i16(destination.width())
                       .i16(destination.y())
                       .i16(destination.x())
                       .data);
}

void MetafileBuilder::setWorldTransform(const QTransform& transform)
{
    // Written with EMF record numbers whatever the builder's format.
    record(35, Fields().transform(transform).data);
}

void MetafileBuilder::modifyWorldTransform(const QTransform& transform, int mode)
{
    record(36, Fields().transform(transform).u32(mode).data);
}

void MetafileBuilder::beginPath()
{
    record(59, {});
}

void MetafileBuilder::endPath()
{
    record(60, {});
}

void MetafileBuilder::fillPath()
{
    // The bounds rectangle is empty, all zeros.
    record(62, Fields().rectL(QRect()).data);
}

QByteArray MetafileBuilder::bytes() const
{
    if (isEmf()) {
        constexpr int headerSize = 108;
        // End-of-file record: type 14, 20 bytes, no palette entries, palette offset 16, and the
        // size repeated as the last field.
        const QByteArray end = Fields().u32(14).u32(20).u32(0).u32(16).u32(20).data;
        // The total is known before the header is built because the header has a fixed size, 108
        // bytes.
        const qsizetype total = headerSize + m_records.size() + end.size();
        Fields header;
        header.u32(1).u32(headerSize);
        header.i32(m_box.left()).i32(m_box.top()).i32(m_box.right()).i32(m_box.bottom());
        header.rectL(m_frame).u32(0x464d4520).u32(0x10000).u32(quint32(total));
        // The +2 counts the header and end records; the handle count includes reserved slot 0.
        header.u32(quint32(m_recordCount + 2)).u16(quint16(m_used.size())).u16(0);
        header.u32(0).u32(0).u32(0);
        header.i32(m_devicePixels.width()).i32(m_devicePixels.height());
        header.i32(m_deviceMillimetres.width()).i32(m_deviceMillimetres.height());
        header.u32(0).u32(0).u32(0);
        // Device size again, in micrometres: 254 mm gives 254000.
        header.u32(quint32(m_deviceMillimetres.width() * 1000));
        header.u32(quint32(m_deviceMillimetres.height() * 1000));
        return header.data + m_records + end;
    }

    const QByteArray end = Fields().u32(3).u16(0).data;
    // The 18-byte header is 9 words, and every record and the end record are even-sized, so the
    // halving is exact.
    const quint32 words = quint32(9 + (m_records.size() + end.size()) / 2);
    Fields header;
    header.u16(1).u16(9).u16(0x0300).u32(words).u16(quint16(m_used.size()));
    // At least 3 words, the size of the end record, even when no record was written.
    header.u32(qMax<quint32>(m_largestRecord, 3)).u16(0);
    QByteArray file = header.data + m_records + end;
    if (m_format == Format::PlaceableWmf) {
        Fields placeable;
        placeable.u32(0x9ac6cdd7).u16(0);
        placeable.i16(m_box.left()).i16(m_box.top());
        // Right and bottom are exclusive here: box (0, 0, 100, 50) writes 0, 0, 100, 50.
        placeable.i16(m_box.x() + m_box.width()).i16(m_box.y() + m_box.height());
        placeable.u16(quint16(m_inch)).u32(0);
        quint16 checksum = 0;
        // XOR over the first ten 16-bit words, all 20 bytes written so far, before the checksum is
        // appended.
        for (int i = 0; i < 10; ++i)
            checksum ^= qFromLittleEndian<quint16>(placeable.data.constData() + 2 * i);
        placeable.u16(checksum);
        // The 22-byte placeable header goes in front, and the word count above still covers only
        // the standard header and the records.
        file.prepend(placeable.data);
    }
    return file;
}

QByteArray MetafileBuilder::packedDib(const QImage& image, int bitCount, bool topDown)
{
    // Converting to RGB32 gives pixel() one format, and alpha is forced to ff below so equal
    // colours compare equal.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QList<QRgb> palette;
    // Palette indices follow first-seen order, scanning rows top to bottom; an image with more
    // colours than fit trips the assert.
    if (bitCount <= 8) {
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QRgb colour = source.pixel(x, y) | 0xff000000;
                if (!palette.contains(colour))
                    palette.append(colour);
            }
        }
        Q_ASSERT(palette.size() <= (1 << bitCount));
    }
    const int width = source.width();
    const int height = source.height();
    // Rows are padded to 4 bytes: width 5 at 24 bits needs 15 bytes, and (120 + 31) / 32 × 4 = 16.
    const int stride = ((width * bitCount + 31) / 32) * 4;
    Fields fields;
    // A 40-byte info header; a negative height marks top-down rows.
    fields.u32(40).i32(width).i32(topDown ? -height : height).u16(1).u16(bitCount);
    fields.u32(0).u32(quint32(stride * height)).i32(2835).i32(2835);
    // The colour count is the palette size, zero above 8 bits, at the offset dibInfoSize reads.
    fields.u32(quint32(palette.size())).u32(0);
    for (QRgb colour : palette)
        fields.u8(qBlue(colour)).u8(qGreen(colour)).u8(qRed(colour)).u8(0);
    for (int row = 0; row < height; ++row) {
        // Rows are bottom-up unless topDown is set, so the first row written is the image's last.
        const int y = topDown ? row : height - 1 - row;
        QByteArray line(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const QRgb colour = source.pixel(x, y) | 0xff000000;
            const int index = int(palette.indexOf(colour));
            switch (bitCount) {
            case 1:
                // 1-bit pixels fill each byte from its high bit: x = 9 sets bit 6 of byte 1.
                line[x / 8] = char(line[x / 8] | (index << (7 - x % 8)));
                break;
            case 4:
                // 4-bit pixels put even x in the high nibble and odd x in the low one.
                line[x / 2] = char(line[x / 2] | (index << (x % 2 ? 0 : 4)));
                break;
            case 8:
                line[x] = char(index);
                break;
            case 24:
                line[3 * x] = char(qBlue(colour));
                line[3 * x + 1] = char(qGreen(colour));
                line[3 * x + 2] = char(qRed(colour));
                break;
            // 32-bit pixels leave the fourth byte zero.
            case 32:
                line[4 * x] = char(qBlue(colour));
                line[4 * x + 1] = char(qGreen(colour));
                line[4 * x + 2] = char(qRed(colour));
                break;
            // Other bit counts leave the zeroed row as it is.
            default:
                break;
            }
        }
        fields.raw(line);
    }
    return fields.data;
}

int MetafileBuilder::dibInfoSize(const QByteArray& packed)
{
    // Byte 32 of the info header holds the colour count, so the info is 40 bytes plus 4 per
    // palette entry: a 1-bit DIB with two colours gives 48.
    const quint32 colours = qFromLittleEndian<quint32>(packed.constData() + 32);
    return int(40 + 4 * colours);
}

QByteArray MetafileBuilder::wideXorLines(int lines, int side)
{
    // A placeable WMF of side by side units at 96 per inch. The pen is as wide as the picture and
    // is created and selected after the XOR mode is set.
    MetafileBuilder builder = placeableWmf(QRect(0, 0, side, side), 96);
    builder.setRop2(7); // R2_XORPEN
    builder.selectObject(builder.createPen(0, side, QColor(255, 0, 0)));
    for (int i = 0; i < lines; ++i) {
        // Each line runs from the left edge to the right edge: side 10 and i 3 go from (0, 3) to
        // (10, 7). From i = side on, the lines repeat.
        builder.moveTo(0, i % side);
        builder.lineTo(side, side - i % side);
    }
    return builder.bytes();
}
