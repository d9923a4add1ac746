/*
 * Decodes device-independent bitmaps embedded in metafiles into QImages. readHeader turns the core
 * and the info header forms into one Header. readPalette reads the colour table that follows the
 * header and any separate masks. decodeRows, decodeRunLength or decodeEmbedded is then chosen by
 * the compression to turn the pixel bytes into an image. decode charges each bitmap's pixel count
 * against a budget the caller holds before anything is allocated, and decodePacked first splits
 * one buffer into header-plus-table and rows. isBottomUp, imageRect and withoutColour help callers
 * map source rectangles and key out a colour.
 */
#include "pictures/DibImage.h"

#include "pictures/MetafileReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>
#include <bit>

namespace {

enum Compression : quint32 {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
    BiJpeg = 4,
    BiPng = 5,
    BiAlphaBitfields = 6,
};

// One header whatever its stored form: the core header's 16-bit fields and the info header's
// signed height both end up as positive width and height, with the row order kept in topDown.
struct Header {
    qint64 headerSize = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    quint32 compression = BiRgb;
    quint32 colorsUsed = 0;
    quint32 masks[4] = {0, 0, 0, 0};
    qint64 masksSize = 0;    // masks stored after a 40-byte header
    int paletteEntrySize = 4; // 3 in core bitmaps
};

// Fails on an unknown header size, an info header longer than the data, a non-positive size, a
// short read, or more than MaxPixels; on success every field the decoders use is set.
bool readHeader(QByteArrayView info, Header& header)
{
    MetafileReader reader(info);
    header.headerSize = reader.u32();
    if (header.headerSize == 12) {
        header.width = reader.u16();
        header.height = reader.u16();
        reader.u16(); // planes
        header.bitCount = reader.u16();
        header.paletteEntrySize = 3;
    } else if (header.headerSize >= 40 && header.headerSize <= info.size()) {
        header.width = reader.i32();
        const qint32 height = reader.i32();
        reader.u16(); // planes
        header.bitCount = reader.u16();
        header.compression = reader.u32();
        reader.skip(12); // image size and resolution
        header.colorsUsed = reader.u32();
        reader.u32(); // colours important
        const bool fields = header.compression == BiBitfields
            || header.compression == BiAlphaBitfields;
        // A 52-byte header holds three masks and 56 or more holds four; a 40-byte header with bit
        // fields keeps them just after it, and masksSize records their size so the palette is read
        // past them.
        if (header.headerSize >= 52) {
            for (int i = 0; i < (header.headerSize >= 56 ? 4 : 3); ++i)
                header.masks[i] = reader.u32();
        } else if (fields) {
            const int count = header.compression == BiAlphaBitfields ? 4 : 3;
            MetafileReader masks(info.sliced(40));
            for (int i = 0; i < count; ++i)
                header.masks[i] = masks.u32();
            if (!masks.ok())
                return false;
            header.masksSize = 4 * count;
        }
        if (height == std::numeric_limits<qint32>::min())
            return false;
        // A negative height marks top-down rows: -100 gives a height of 100 with topDown set.
        header.topDown = height < 0;
        header.height = height < 0 ? -qint64(height) : height;
        // Masks stored in a large header count only under bit-field compression; clearing them
        // lets decodeRows use its default layouts.
        if (!fields && header.headerSize >= 52)
            std::fill(std::begin(header.masks), std::end(header.masks), 0);
    } else {
        return false;
    }
    if (!reader.ok() || header.width <= 0 || header.height <= 0)
        return false;
    // Width and height each fit in 32 bits, so their product in qint64 does not overflow.
    return header.width * header.height <= DibImage::MaxPixels;
}

qint64 paletteSize(const Header& header)
{
    // Only bitmaps of 8 bits or fewer have a palette. colorsUsed can shorten it but never lengthen
    // it: at 4 bits, colorsUsed 300 or 0 gives 16 entries, and 5 gives 5.
    if (header.bitCount > 8)
        return 0;
    const qint64 full = qint64(1) << header.bitCount;
    return header.colorsUsed > 0 ? qMin<qint64>(header.colorsUsed, full) : full;
}

// Indices into a palette the metafile selected: the player keeps no palettes,
// so they are read against the standard 16 colours and a grey ramp beyond.
QRgb paletteIndexColour(quint16 index)
{
    static const QRgb standard[16] = {
        0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
        0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
        0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
    };
    // Indices from 16 up give a grey whose level is the index's low byte: index 300 gives level
    // 44.
    return index < 16 ? standard[index] : qRgb(index & 0xff, index & 0xff, index & 0xff);
}

QList<QRgb> readPalette(QByteArrayView info, const Header& header, DibImage::Colours colours)
{
    // The table starts after the header and any separate masks, clamped to the end of info. With
    // PaletteIndices each entry is a 16-bit index; otherwise an entry is blue, green and red, plus
    // a fourth byte for info headers.
    const qint64 count = paletteSize(header);
    QList<QRgb> palette;
    palette.reserve(qsizetype(count));
    MetafileReader reader(info);
    reader.seek(qsizetype(qMin<qint64>(header.headerSize + header.masksSize, info.size())));
    for (qint64 i = 0; i < count; ++i) {
        if (colours == DibImage::Colours::PaletteIndices) {
            const quint16 index = reader.u16();
            palette.append(reader.ok() ? paletteIndexColour(index) : qRgb(0, 0, 0));
        } else {
            const quint8 blue = reader.u8();
            const quint8 green = reader.u8();
            const quint8 red = reader.u8();
            if (header.paletteEntrySize == 4)
                reader.u8();
            // A short colour table leaves the missing entries black.
            palette.append(reader.ok() ? qRgb(red, green, blue) : qRgb(0, 0, 0));
        }
    }
    return palette;
}

qint64 colourTableBytes(const Header& header, DibImage::Colours colours)
{
    // The stored table size, matching what readPalette consumes: 2 bytes an entry for indices,
    // otherwise 3 or 4. decodePacked uses it to find where the rows start.
    const qint64 entry = colours == DibImage::Colours::PaletteIndices ? 2
                                                                       : header.paletteEntrySize;
    return paletteSize(header) * entry;
}

// A mask's value scaled to 0..255.
int maskedChannel(quint32 pixel, quint32 mask)
{
    if (mask == 0)
        return 0;
    // The field is shifted down and scaled to 0..255: mask 0x03e0 gives shift 5 and max 31, so a
    // field of 31 gives 255 and a field of 16 gives 131.
    const int shift = std::countr_zero(mask);
    const quint32 max = mask >> shift;
    return int(quint64((pixel & mask) >> shift) * 255 / max);
}

QImage decodeRows(const Header& header, QByteArrayView bits, const QList<QRgb>& palette,
                  bool alpha)
{
    // Rows are padded to four bytes: a 10-pixel 24-bit row has 30 bytes of pixels and a stride of
    // 32.
    const qint64 stride = ((header.width * header.bitCount + 31) / 32) * 4;
    const qint64 lastRow = (header.width * header.bitCount + 7) / 8;
    // The last row need not be padded, so only its pixel bytes must be present: 10 such rows need
    // 9 × 32 + 30 bytes.
    if (stride * (header.height - 1) + lastRow > bits.size())
        return {};

    quint32 masks[4] = {header.masks[0], header.masks[1], header.masks[2], header.masks[3]};
    const bool fields = header.compression == BiBitfields
        || header.compression == BiAlphaBitfields;
    // Without bit fields, 16-bit pixels are five bits a channel and 32-bit ones eight bits a
    // channel, with the top byte as alpha only when alpha was asked for.
    if (!fields && header.bitCount == 16) {
        masks[0] = 0x7c00;
        masks[1] = 0x03e0;
        masks[2] = 0x001f;
    } else if (!fields && header.bitCount == 32) {
        masks[0] = 0x00ff0000;
        masks[1] = 0x0000ff00;
        masks[2] = 0x000000ff;
        masks[3] = alpha ? 0xff000000 : 0;
    }
    const bool withAlpha = alpha && masks[3] != 0;

    // MaxPixels, checked in readHeader, keeps each dimension within int; a null result means the
    // image could not be allocated.
    QImage image(int(header.width), int(header.height),
                 withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto* data = reinterpret_cast<const uchar*>(bits.data());
    const int width = int(header.width);
    // Indices past the end of a short palette draw black rather than read out of range.
    const auto colour = [&](int index) {
        return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
    };
    for (qint64 row = 0; row < header.height; ++row) {
        const uchar* in = data + row * stride;
        auto* out = reinterpret_cast<QRgb*>(
            image.scanLine(int(header.topDown ? row : header.height - 1 - row)));
        switch (header.bitCount) {
        case 1:
            // In 1-bit rows the leftmost pixel is the byte's top bit; in 4-bit rows the high
            // nibble comes first.
            for (int x = 0; x < width; ++x)
                out[x] = colour((in[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (int x = 0; x < width; ++x)
                out[x] = colour((in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xf);
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                out[x] = colour(in[x]);
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            break;
        case 16:
        case 32:
            for (int x = 0; x < width; ++x) {
                // Pixels are stored little-endian in the row bytes.
                const quint32 pixel = header.bitCount == 16
                    ? quint32(in[2 * x] | in[2 * x + 1] << 8)
                    : quint32(in[4 * x] | in[4 * x + 1] << 8 | in[4 * x + 2] << 16)
                        | quint32(in[4 * x + 3]) << 24;
                out[x] = qRgba(maskedChannel(pixel, masks[0]), maskedChannel(pixel, masks[1]),
                               maskedChannel(pixel, masks[2]),
                               withAlpha ? maskedChannel(pixel, masks[3]) : 255);
            }
            break;
        default:
            return {};
        }
    }
    // Only images with an alpha channel are converted to the premultiplied format.
    return withAlpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

// Run-length rows; pixels the runs skip stay transparent, as they leave the
// destination alone.
QImage decodeRunLength(const Header& header, QByteArrayView bits, const QList<QRgb>& palette)
{
    // The data are byte pairs. A non-zero count repeats the value, alternating its two nibbles in
    // RLE4. A zero count is an escape: 0 ends the line, 1 ends the bitmap, 2 moves by the next two
    // bytes, and 3 or more brings that many literal pixels.
    const bool four = header.compression == BiRle4;
    QImage image(int(header.width), int(header.height), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    const qint64 width = header.width;
    qint64 x = 0;
    qint64 y = 0; // counted from the bottom
    // A pixel outside the image is dropped but still advances x, so an overlong run does not wrap
    // onto the next line.
    const auto put = [&](int index) {
        if (x < width && y < header.height) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(header.height - 1 - y)));
            line[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
        }
        ++x;
    };
    MetafileReader reader(bits);
    while (reader.ok() && reader.remaining() >= 2 && y < header.height) {
        const int count = reader.u8();
        const int value = reader.u8();
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0xf : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += reader.u8();
            y += reader.u8();
        } else {
            // RLE4 literals pack two pixels a byte: 5 pixels take 3 bytes, then one pad byte keeps
            // the runs on an even byte boundary.
            const qint64 bytes = four ? (value + 1) / 2 : value;
            const QByteArrayView run = reader.take(bytes);
            // A failed take clears reader.ok(), so no pixel is read from a short run.
            for (int i = 0; i < value && reader.ok(); ++i) {
                const int byte = quint8(run[four ? i / 2 : i]);
                put(four ? ((i & 1) ? byte & 0xf : byte >> 4) : byte);
            }
            if (bytes & 1)
                reader.skip(1);
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// PNG and JPEG bitmaps, which printers' metafiles sometimes carry.
QImage decodeEmbedded(const Header& header, QByteArrayView bits)
{
    // The bytes are copied because QBuffer reads from a QByteArray.
    QByteArray copy = bits.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, header.compression == BiPng ? "png" : "jpeg");
    // The size comes from the stream's header before decoding, so an oversized picture is refused
    // without decoding its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > DibImage::MaxPixels)
        return {};
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

namespace DibImage {

QImage decode(QByteArrayView info, QByteArrayView bits, Colours colours, bool alpha,
              qint64& pixelBudget)
{
    Header header;
    // The budget is charged by the header's dimensions before decoding, so a failed decode still
    // spends it. With a budget of 1,000,000, an 800 × 800 bitmap leaves 360,000 and a second one
    // of that size is refused.
    if (!readHeader(info, header))
        return {};
    const qint64 pixels = header.width * header.height;
    if (pixels > pixelBudget)
        return {};
    pixelBudget -= pixels;

    switch (header.compression) {
    case BiRgb:
    case BiBitfields:
    case BiAlphaBitfields:
        if (header.bitCount != 1 && header.bitCount != 4 && header.bitCount != 8
            && header.bitCount != 16 && header.bitCount != 24 && header.bitCount != 32)
            return {};
        return decodeRows(header, bits, readPalette(info, header, colours), alpha);
    case BiRle8:
    case BiRle4:
        // Run-length bitmaps must be bottom-up and have the depth their compression implies: 8
        // bits for RLE8, 4 for RLE4.
        if (header.topDown || header.bitCount != (header.compression == BiRle8 ? 8 : 4))
            return {};
        return decodeRunLength(header, bits, readPalette(info, header, colours));
    case BiJpeg:
    case BiPng:
        return decodeEmbedded(header, bits);
    default:
        return {};
    }
}

QImage decodePacked(QByteArrayView packed, Colours colours, qint64& pixelBudget)
{
    Header header;
    if (!readHeader(packed, header))
        return {};
    // For a 40-byte header at 8 bits with colorsUsed 0 and RGB colours, info is 40 + 256 × 4 =
    // 1064 bytes, and the rows start there.
    const qint64 infoSize = header.headerSize + header.masksSize
        + colourTableBytes(header, colours);
    if (infoSize > packed.size())
        return {};
    // Packed bitmaps are always decoded opaque.
    return decode(packed.first(qsizetype(infoSize)), packed.sliced(qsizetype(infoSize)), colours,
                  false, pixelBudget);
}

bool isBottomUp(QByteArrayView info)
{
    // Core headers are always bottom-up; otherwise the sign of the height, the third field,
    // decides, and a height of 0 counts as top-down.
    MetafileReader reader(info);
    const quint32 size = reader.u32();
    if (size == 12)
        return true;
    reader.u32();
    return reader.i32() > 0;
}

QRectF imageRect(bool bottomUp, int imageHeight, double x, double y, double width,
                 double height)
{
    // For bottom-up bitmaps y counts from the bottom: in a 100-row image a source at y 10 with
    // height 20 covers rows 70 to 90 from the top.
    if (!bottomUp)
        return QRectF(x, y, width, height);
    const double low = qMin(y, y + height);
    const double high = qMax(y, y + height);
    const double top = imageHeight - high;
    // A negative height stays negative, now counted upward from the rectangle's lower edge.
    return height < 0 ? QRectF(x, top + (high - low), width, -(high - low))
                      : QRectF(x, top, width, high - low);
}

QImage withoutColour(const QImage& image, QRgb colour)
{
    // After conversion, only fully opaque pixels are compared, on their RGB bits alone, and a
    // match becomes fully transparent.
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((line[x] & 0x00ffffff) == (colour & 0x00ffffff) && qAlpha(line[x]) == 255)
                line[x] = 0;
        }
    }
    return keyed;
}

} // namespace DibImage
