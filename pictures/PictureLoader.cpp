#include "pictures/PictureLoader.h"

#include "pictures/MetafilePlayer.h"
#include "platform/OrvaError.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

// After jpeglib.h, which it needs.
#include <jerror.h>

namespace {

// Clip art comes from shared directories: a few bytes of header can claim a
// picture that would take gigabytes, so sizes are checked before anything is
// allocated for the pixels.
constexpr qint64 kMaxPixels = 50'000'000;
constexpr qint64 kMaxSide = 20'000;
// Qt's readers count their limit in MiB; the largest picture takes 4 bytes a pixel.
constexpr int kQtAllocationLimitMb = int((kMaxPixels * 4 + (1 << 20) - 1) >> 20);
// libjpeg's own buffers: a progressive picture of the largest size keeps all
// its coefficients, 2 bytes for each of up to 4 components a pixel.
constexpr long kJpegMemoryLimit = long(kMaxPixels * 4 * 2 + (64 << 20));
// Each scan of a progressive JPEG is a pass over the whole picture: a small
// file repeating empty scans would otherwise keep the reader busy for hours.
constexpr int kMaxJpegScans = 1000;
constexpr int kJpegRowsPerRead = 16;

[[noreturn]] void fail(const QString& path, const QString& problem)
{
    throw OrvaError(QStringLiteral("Cannot read the picture %1: %2")
                        .arg(QDir::toNativeSeparators(path), problem));
}

bool tooLarge(qint64 width, qint64 height)
{
    return width > kMaxSide || height > kMaxSide || width * height > kMaxPixels;
}

void refuseTooLarge(const QString& path, qint64 width, qint64 height)
{
    if (tooLarge(width, height))
        fail(path, QStringLiteral("at %1 x %2 pixels it is too large").arg(width).arg(height));
}

void checkDimensions(const QString& path, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        fail(path, QStringLiteral("it has no pixels"));
    refuseTooLarge(path, width, height);
}

QImage allocate(const QString& path, int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull())
        fail(
            path,
            QStringLiteral("there is not enough memory for %1 x %2 pixels").arg(width).arg(height));
    return image;
}

QByteArray readFile(const QString& path, const QString& confineTo)
{
    if (path.startsWith(u':')) { // built into the program
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(path, file.errorString());
        return file.readAll();
    }
    try {
        return RegularFile::read(path, PictureLoader::MaxFileSize, confineTo);
    } catch (const FileReadError& e) {
        fail(path, e.reason());
    }
}

// --- JPEG through libjpeg ---------------------------------------------------

struct JpegErrorManager {
    jpeg_error_mgr pub; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct JpegDecoder {
    jpeg_decompress_struct info;
    JpegErrorManager error;
    jpeg_progress_mgr progress;

    // Safe on the zeroed struct too, when creating it failed.
    ~JpegDecoder() { jpeg_destroy_decompress(&info); }
};

[[noreturn]] void jpegStop(j_common_ptr info, const char* message)
{
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    if (message)
        qstrncpy(error->message, message, sizeof error->message);
    else
        info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// libjpeg's error exit must not return.
void jpegErrorExit(j_common_ptr info)
{
    jpegStop(info, nullptr);
}

// libjpeg passes over damaged data with a warning and fills in grey. Data
// that is missing or garbled stops the reading instead: the card then names
// the damaged file rather than show half a picture. Harmless oddities, such
// as stray bytes between markers, stay warnings.
void jpegEmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        jpegStop(info, nullptr);
    default:
        ++info->err->num_warnings;
    }
}

void jpegProgress(j_common_ptr info)
{
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        jpegStop(info, "it has too many scans");
}

// jpegReadHeader and jpegReadPixels are where libjpeg's error exit lands,
// by longjmp. Neither they nor anything between them and libjpeg may own an
// object with a destructor, as the jump would skip it: the decoder state and
// the pixels belong to the caller.
bool jpegReadHeader(JpegDecoder* d, const uchar* data, unsigned long size)
{
    d->info.err = jpeg_std_error(&d->error.pub);
    d->error.pub.error_exit = jpegErrorExit;
    d->error.pub.emit_message = jpegEmitMessage;
    d->progress.progress_monitor = jpegProgress;
    if (setjmp(d->error.jump))
        return false;
    jpeg_create_decompress(&d->info);
    d->info.mem->max_memory_to_use = kJpegMemoryLimit;
    d->info.progress = &d->progress;
    jpeg_mem_src(&d->info, data, size);
    jpeg_read_header(&d->info, TRUE);
    return true;
}

// Writes 4 bytes a pixel, in the colour space the caller asked for, into the
// rows of bits.
bool jpegReadPixels(JpegDecoder* d, uchar* bits, qsizetype bytesPerLine)
{
    if (setjmp(d->error.jump))
        return false;
    jpeg_start_decompress(&d->info);
    if (d->info.output_components != 4) {
        qstrncpy(d->error.message, "its colours cannot be converted", JMSG_LENGTH_MAX);
        return false;
    }
    JSAMPROW rows[kJpegRowsPerRead];
    while (d->info.output_scanline < d->info.output_height) {
        const JDIMENSION first = d->info.output_scanline;
        const JDIMENSION count =
            std::min<JDIMENSION>(kJpegRowsPerRead, d->info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + qsizetype(first + i) * bytesPerLine;
        if (jpeg_read_scanlines(&d->info, rows, count) == 0) {
            qstrncpy(d->error.message, "the data stops early", JMSG_LENGTH_MAX);
            return false;
        }
    }
    return true;
}

// CMYK pictures come mostly from Adobe programs, which store the inks
// inverted (255 is no ink); libjpeg hands them over as they are.
void cmykToRgb(QImage& image, bool inverted)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* in = image.scanLine(y);
        auto* out = reinterpret_cast<QRgb*>(in);
        for (int x = 0; x < image.width(); ++x, in += 4) {
            int c = in[0], m = in[1], ye = in[2], k = in[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
        }
    }
}

Picture loadJpeg(const QString& path, const QByteArray& bytes, QSize fitWithin)
{
    JpegDecoder decoder{};
    if (!jpegReadHeader(&decoder, reinterpret_cast<const uchar*>(bytes.constData()),
                        static_cast<unsigned long>(bytes.size())))
        fail(path, QString::fromLatin1(decoder.error.message));
    jpeg_decompress_struct& info = decoder.info;
    checkDimensions(path, info.image_width, info.image_height);

    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Straight into the picture's rows as 0xAARRGGBB words, with libjpeg-turbo
    // setting the alpha byte: no second pass over the pixels.
    info.out_color_space =
        cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    // A photograph shown in a small box is decoded at an eighth, a quarter or
    // half of its size when that is still at least what the box shows:
    // libjpeg skips most of the work then.
    unsigned denominator = 1;
    if (fitWithin.isValid()) {
        const double shown = std::min({1.0, double(fitWithin.width()) / info.image_width,
                                       double(fitWithin.height()) / info.image_height});
        for (unsigned candidate : {8u, 4u, 2u}) {
            if (1.0 / candidate >= shown) {
                denominator = candidate;
                break;
            }
        }
    }
    info.scale_num = 1;
    info.scale_denom = denominator;
    const int width = int((info.image_width + denominator - 1) / denominator);
    const int height = int((info.image_height + denominator - 1) / denominator);
    Picture picture;
    picture.image = allocate(path, width, height, QImage::Format_RGB32);
    if (!jpegReadPixels(&decoder, picture.image.bits(), picture.image.bytesPerLine()))
        fail(path, QString::fromLatin1(decoder.error.message));
    if (int(info.output_width) != width || int(info.output_height) != height)
        fail(path, QStringLiteral("its size changed while reading"));
    if (cmyk)
        cmykToRgb(picture.image, info.saw_Adobe_marker);
    return picture;
}

// --- GIF through giflib -----------------------------------------------------

struct GifSource {
    const uchar* data;
    qsizetype size;
    qsizetype position;
};

int readGifBytes(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const qsizetype count = std::clamp<qsizetype>(source->size - source->position, 0, length);
    std::memcpy(buffer, source->data + source->position, size_t(count));
    source->position += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

QString gifError(int code)
{
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("giflib error %1").arg(code);
}

// The first frame on its logical screen, as a still picture.
Picture decodeGifFrame(const QString& path, GifFileType* gif, const GraphicsControlBlock& control)
{
    const GifImageDesc& frame = gif->Image;
    refuseTooLarge(path, frame.Width, frame.Height);
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours)
        fail(path, QStringLiteral("it has no colour table"));

    // Some writers leave the screen size at zero: the frame then sets it.
    const bool hasScreen = gif->SWidth > 0 && gif->SHeight > 0;
    const int width = hasScreen ? gif->SWidth : frame.Left + frame.Width;
    const int height = hasScreen ? gif->SHeight : frame.Top + frame.Height;
    checkDimensions(path, width, height);

    const bool coversScreen =
        frame.Left == 0 && frame.Top == 0 && frame.Width >= width && frame.Height >= height;
    Picture picture;
    picture.transparent = control.TransparentColor != NO_TRANSPARENT_COLOR || !coversScreen;
    picture.image =
        allocate(path, width, height,
                 picture.transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (!coversScreen)
        picture.image.fill(Qt::transparent);

    // Indexes past the colour table, which damaged files have, draw black.
    QRgb palette[256];
    for (int i = 0; i < 256; ++i) {
        if (i < colours->ColorCount) {
            const GifColorType& c = colours->Colors[i];
            palette[i] = qRgb(c.Red, c.Green, c.Blue);
        } else {
            palette[i] = qRgb(0, 0, 0);
        }
    }
    if (control.TransparentColor >= 0 && control.TransparentColor < 256)
        palette[control.TransparentColor] = 0;

    // Interlaced rows come in four passes, each starting at an offset row
    // and stepping over the rows the other passes fill.
    static constexpr int kInterlacedStart[] = {0, 4, 2, 1};
    static constexpr int kInterlacedStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    const int visibleWidth = std::clamp(width - frame.Left, 0, frame.Width);
    std::vector<GifPixelType> line(size_t(std::max(frame.Width, 1)));
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kInterlacedStart[pass] : 0;
        const int step = frame.Interlace ? kInterlacedStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                fail(path, gifError(gif->Error));
            const int y = frame.Top + row;
            if (y >= height || visibleWidth == 0)
                continue;
            QRgb* out = reinterpret_cast<QRgb*>(picture.image.scanLine(y)) + frame.Left;
            for (int x = 0; x < visibleWidth; ++x)
                out[x] = palette[line[size_t(x)]];
        }
    }
    return picture;
}

Picture loadGif(const QString& path, const QByteArray& bytes)
{
    GifSource source{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, readGifBytes, &error));
    if (!gif)
        fail(path, gifError(error));
    refuseTooLarge(path, gif->SWidth, gif->SHeight);

    // Frame by frame rather than all at once, so that only the first frame is
    // decoded and its size is checked before giflib allocates for it.
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            fail(path, gifError(gif->Error));
        if (type == TERMINATE_RECORD_TYPE)
            fail(path, QStringLiteral("it holds no picture"));
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                fail(path, gifError(gif->Error));
            return decodeGifFrame(path, gif.get(), control);
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                fail(path, gifError(gif->Error));
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    fail(path, gifError(gif->Error));
            }
        }
    }
}

// --- BMP and ICO through Qt -------------------------------------------------

QImage readWithQt(const QString& path, const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The extension decides the reader, as it does for the other formats.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kQtAllocationLimitMb);

    // Icons hold the same picture at several sizes: the largest looks best
    // scaled down to the card, and of two the same size the one with more
    // colours.
    const int count = reader.imageCount();
    if (count > 1) {
        int best = 0;
        qint64 bestArea = -1;
        int bestDepth = -1;
        for (int i = 0; i < count && reader.jumpToImage(i); ++i) {
            const QSize size = reader.size();
            const qint64 area = qint64(size.width()) * size.height();
            const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
            if (area > bestArea || (area == bestArea && depth > bestDepth)) {
                best = i;
                bestArea = area;
                bestDepth = depth;
            }
        }
        reader.jumpToImage(best);
    }

    const QSize size = reader.size();
    if (size.isValid())
        checkDimensions(path, size.width(), size.height());
    // Qt fills in the image it is given when it has the right size and format.
    // Cleared first, the pixels a reader skips in a damaged file are
    // transparent, not what the memory held before.
    QImage image;
    const QImage::Format pixelFormat = reader.imageFormat();
    if (size.isValid() && pixelFormat != QImage::Format_Invalid) {
        image = QImage(size, pixelFormat);
        image.fill(0);
    }
    if (!reader.read(&image))
        fail(path, reader.errorString());
    checkDimensions(path, image.width(), image.height());
    return image;
}

// Qt reads a bitmap cut short without complaint, leaving the rows it never
// got as whatever the memory held; and it has its own limits on the size,
// which would hide why a picture is refused. So the header is checked here
// first. Run-length encoded bitmaps have no size to check against.
void checkBmpHeader(const QString& path, const QByteArray& bytes)
{
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return; // Qt says what is wrong
    const quint32 headerSize = u32(14);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // OS/2
        width = u16(18);
        height = u16(20);
        bitsPerPixel = u16(24);
    } else if (headerSize >= 40 && bytes.size() >= 34) {
        width = qFromLittleEndian<qint32>(bytes.constData() + 18);
        height = std::abs(qint64(qFromLittleEndian<qint32>(bytes.constData() + 22)));
        bitsPerPixel = u16(28);
        compression = u32(30);
    } else {
        return;
    }
    refuseTooLarge(path, width, height);
    enum { Rgb = 0, BitFields = 3, AlphaBitFields = 6 };
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32 ||
        (compression != Rgb && compression != BitFields && compression != AlphaBitFields))
        return;
    // Rows are padded to 4 bytes; the last row's padding may be missing.
    const qint64 rowBits = width * bitsPerPixel;
    const qint64 needed =
        qint64(u32(10)) + (rowBits + 31) / 32 * 4 * (height - 1) + (rowBits + 7) / 8;
    if (bytes.size() < needed)
        fail(path, QStringLiteral("the file is cut short"));
}

// Clip art bitmaps have no alpha: the colour of the bottom-left corner is
// their background and is left out wherever it appears.
Picture loadBmp(const QString& path, const QByteArray& bytes)
{
    checkBmpHeader(path, bytes);
    QImage image = readWithQt(path, bytes, "bmp").convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & RGB_MASK) == key)
                line[x] = 0;
        }
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return {image, true};
}

Picture loadIco(const QString& path, const QByteArray& bytes)
{
    return {readWithQt(path, bytes, "ico").convertToFormat(QImage::Format_ARGB32_Premultiplied),
            true};
}

// --- Metafiles --------------------------------------------------------------

Picture loadMetafile(const QString& path, const QByteArray& bytes, QSize fitWithin)
{
    // Drawn at their own size, but no larger than they are shown (at most
    // this large when the caller does not say): drawing costs by the pixel.
    constexpr QSize kMetafileMaxSize(4096, 4096);
    const QSize size = fitWithin.isValid() && !fitWithin.isEmpty()
        ? fitWithin.boundedTo(kMetafileMaxSize)
        : kMetafileMaxSize;
    MetafilePlayer::Drawing drawing;
    try {
        drawing = MetafilePlayer::draw(bytes, size);
    } catch (const OrvaError& error) {
        fail(path, error.message());
    }
    checkDimensions(path, drawing.image.width(), drawing.image.height());
    Picture picture{drawing.image.convertToFormat(QImage::Format_ARGB32_Premultiplied), true};
    if (!drawing.complete())
        picture.incomplete = QStringLiteral("The picture %1 is shown only in part: %2, more than "
                                            "a card picture may take.")
                                 .arg(QDir::toNativeSeparators(path), drawing.stoppedBecause);
    return picture;
}

} // namespace

Picture PictureLoader::load(const QString& path, QSize fitWithin)
{
    return load(path, fitWithin, QString());
}

Picture PictureLoader::load(const QString& path, QSize fitWithin, const QString& confineTo)
{
    const QString extension = QFileInfo(path).suffix();
    const QString lower = extension.toLower();
    if (lower == u"bmp")
        return loadBmp(path, readFile(path, confineTo));
    if (lower == u"ico")
        return loadIco(path, readFile(path, confineTo));
    if (lower == u"jpg" || lower == u"jpeg")
        return loadJpeg(path, readFile(path, confineTo), fitWithin);
    if (lower == u"gif")
        return loadGif(path, readFile(path, confineTo));
    if (lower == u"emf" || lower == u"wmf")
        return loadMetafile(path, readFile(path, confineTo), fitWithin);
    throw OrvaError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
}
