// Clip art pictures: each format's pixels and transparency, extensions,
// damaged and oversized files. The pictures are made here: with Qt's writers
// where Qt writes the format, with libjpeg and giflib where the test needs
// what Qt cannot write (CMYK, interlacing, frames off the screen).

#include "pictures/PictureLoader.h"
#include "platform/OrvaError.h"
#include "tests/pictures/MetafileBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <sys/stat.h>

#include <gif_lib.h>
#include <jpeglib.h>

// Checks PictureLoader::load against picture files built in memory, case by case: each test writes
// bytes into a fresh temporary directory through write(), loads them, then checks the image size,
// the transparent flag, the pixel format and chosen pixels, or catches the OrvaError and checks
// its message. The helpers in the anonymous namespace make the bytes: encode() through
// QImageWriter, cmykJpeg() through libjpeg, makeGif() through giflib from a GifPlan, makeIco() by
// splicing single-image icons, and wmfRectangle() word by word. QtTest calls init() before each
// run, row by row for data-driven tests, so no row sees another's files. Each *_data function
// feeds rows, by column name, to the test function of the same name.
struct PixelCheck {
    QPoint at;
    QRgb expected; // not premultiplied
};
// Lets QList<PixelCheck> be a QTest column type, which addColumn and QFETCH in load() need.
Q_DECLARE_METATYPE(QList<PixelCheck>)

class TestPictureLoader : public QObject {
    Q_OBJECT

private slots:
    void init();
    void largeJpegIsDecodedNoLargerThanShown();

    void load_data();
    void load();
    void matchesQtReader_data();
    void matchesQtReader();
    void unknownExtension_data();
    void unknownExtension();
    void damaged_data();
    void damaged();
    void tooLarge_data();
    void tooLarge();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void metafileIsDrawnAtTheSizeShownWithinItsBudget();

private:
    // Returns the full path inside m_dir. A write that fails stops the whole test run through
    // qFatal rather than letting a later check fail for the wrong reason.
    QString write(const QString& name, const QByteArray& bytes);

    // Replaced by init() before every run, so each row starts with an empty directory.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Opaque colours (alpha 255), so they compare directly with the straight ARGB32 pixels the tests
// read back.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// Quality 95 keeps JPEG colours near the flat colours painted. On a failed write it only warns and
// returns what the buffer holds, so the row fails later when that data is loaded.
QByteArray encode(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qWarning() << "cannot write" << format << writer.errorString();
    return bytes;
}

// What Qt paints for the colour on a grey image.
QRgb grey(QRgb colour)
{
    // qGray weights the channels; e.g. red (255, 0, 0) gives (255 * 11) / 32 = 87, so grey(kRed)
    // is (87, 87, 87).
    const int level = qGray(colour);
    return qRgb(level, level, level);
}

// Four flat quarters, which JPEG keeps close to their colours.
QImage quarters(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    // The image starts uninitialised, but the four rectangles cover it exactly: widths width / 2
    // and width - width / 2 add up to width, so with width 5 the left quarters take columns 0-1
    // and the right ones 2-4.
    QImage image(width, height, format);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(kRed));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(kGreen));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(kBlue));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2,
                     QColor(kYellow));
    return image;
}

QList<PixelCheck> quarterChecks(int width, int height)
{
    // Samples the middle of each quarter, away from the edges where JPEG blurs one colour into the
    // next; for 64 x 48 these are (16, 12), (48, 12), (16, 36) and (48, 36).
    return {{{width / 4, height / 4}, kRed},
            {{width * 3 / 4, height / 4}, kGreen},
            {{width / 4, height * 3 / 4}, kBlue},
            {{width * 3 / 4, height * 3 / 4}, kYellow}};
}

// Noise compresses badly, so that cutting the file cuts into the pixel data.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed makes the noise, and so every JPEG built from it, the same on every run.
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A linear congruential step; quint32 arithmetic wraps modulo 2^32, so the overflow is
            // well defined.
            seed = seed * 1103515245 + 12345;
            // The top 24 bits of the state become the colour.
            image.setPixel(x, y, seed >> 8);
        }
    }
    return image;
}

// A CMYK JPEG as Adobe programs write it: inks inverted, with an Adobe
// marker, which libjpeg writes for CMYK and YCCK.
QByteArray cmykJpeg(J_COLOR_SPACE stored)
{
    // Cyan, red, black and white quarters, as inverted inks.
    const uchar inks[4][4] = {
        {0, 255, 255, 255}, {255, 0, 0, 255}, {255, 255, 255, 0}, {255, 255, 255, 255}};
    // Even size, so each quarter is 16 x 16.
    const int size = 32;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates this buffer and sets its length; it is copied into a QByteArray and
    // released with std::free after compression.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = size;
    info.image_height = size;
    // Rows are supplied as four bytes a pixel in CMYK.
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // jpeg_set_defaults reads in_color_space, so it must come after it and before
    // jpeg_set_colorspace picks the stored form, CMYK or YCCK.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    QByteArray row(size * 4, 0);
    // next_scanline is advanced by jpeg_write_scanlines, one row a call here.
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size; ++x) {
            // Chooses the ink by quarter: top rows use entries 0 and 1, bottom rows 2 and 3; e.g.
            // y = 20, x = 5 gives entry 2.
            const uchar* ink = inks[(y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1)];
            std::memcpy(row.data() + x * 4, ink, 4);
        }
        JSAMPROW rows[] = {reinterpret_cast<JSAMPROW>(row.data())};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copies the libjpeg buffer before it is freed on the next line.
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

// Where a JPEG's frame header keeps its size: walks the marker segments up to
// the first start-of-frame.
qsizetype jpegSizeOffset(const QByteArray& jpeg)
{
    // Skips the two-byte start-of-image marker; each following segment starts with 0xFF and a
    // marker byte.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        // SOF0 to SOF2 cover baseline, extended and progressive frames. Past marker (2), length
        // (2) and precision (1) bytes comes the height, then the width, each big-endian.
        if (marker >= 0xC0 && marker <= 0xC2)
            return at + 5;
        // A segment's length counts its own two length bytes but not the marker; e.g. a segment at
        // 2 with length 16 puts the next one at 20.
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    // -1 when a byte that is not 0xFF turns up or the data ends before any frame header.
    return -1;
}

// Rewrites only the frame header's size, leaving the pixel data as it was, so the file claims a
// size it does not hold.
QByteArray withJpegSize(QByteArray jpeg, quint16 width, quint16 height)
{
    const qsizetype at = jpegSizeOffset(jpeg);
    Q_ASSERT(at > 0);
    // The frame header keeps the height before the width.
    qToBigEndian(height, jpeg.data() + at);
    qToBigEndian(width, jpeg.data() + at + 2);
    return jpeg;
}

// The default draws 4 x 4 blocks in a checkerboard of indices 0 and 1 (red and green) on an 8 x 8
// frame filling the screen; e.g. index(4, 0) is 1 and index(7, 7) is (1 + 1) % 2 = 0.
struct GifPlan {
    QSize screen{8, 8};
    QRect frame{0, 0, 8, 8};
    QList<QRgb> palette{kRed, kGreen, kBlue, kWhite};
    // Puts the colour map on the frame instead of the screen descriptor.
    bool localPalette = false;
    bool interlaced = false;
    // Any other value writes a graphics control extension naming this palette index as
    // transparent.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    // Called with frame coordinates, not screen coordinates, and must return an index into
    // palette.
    std::function<int(int x, int y)> index = [](int x, int y) { return (x / 4 + y / 4) % 2; };
};

// giflib's output callback: UserData is the QByteArray handed to EGifOpen, and returning length
// reports every byte written.
int appendGifBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Rows are written in the order the file keeps them: for an interlaced frame
// in four passes, so that the reader has to put them back in place.
QByteArray makeGif(const GifPlan& plan)
{
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendGifBytes, &error);
    Q_ASSERT(gif);
    // Marks the file GIF89, which graphics control extensions need.
    EGifSetGifVersion(gif, true);
    // GIF colour maps hold a power of two of entries, at least 2: four colours give 4, the
    // thirteen of the interlaced row give 16.
    int colourCount = 2;
    while (colourCount < plan.palette.size())
        colourCount *= 2;
    ColorMapObject* map = GifMakeMapObject(colourCount, nullptr);
    for (int i = 0; i < plan.palette.size(); ++i)
        map->Colors[i] = {GifByteType(qRed(plan.palette[i])), GifByteType(qGreen(plan.palette[i])),
                          GifByteType(qBlue(plan.palette[i]))};
    // Colour resolution 8 and background index 0; the map goes here only when it is not local.
    EGifPutScreenDesc(gif, plan.screen.width(), plan.screen.height(), 8, 0,
                      plan.localPalette ? nullptr : map);
    // Written before the image descriptor, so it applies to this frame.
    if (plan.transparentIndex != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{};
        control.TransparentColor = plan.transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    }
    const QRect& f = plan.frame;
    // The frame keeps its own position and size, which may reach past the screen, as in the
    // off-screen row.
    EGifPutImageDesc(gif, f.x(), f.y(), f.width(), f.height(), plan.interlaced,
                     plan.localPalette ? map : nullptr);
    // (start, step) pairs of the four interlace passes; for 13 rows they emit 0, 8, then 4, 12,
    // then 2, 6, 10, then the odd rows, 13 in all.
    const QList<QPair<int, int>> passes =
        plan.interlaced ? QList<QPair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                        : QList<QPair<int, int>>{{0, 1}};
    // One palette index a byte, one frame row at a time.
    QByteArray line(f.width(), 0);
    for (const auto& [start, step] : passes) {
        for (int y = start; y < f.height(); y += step) {
            for (int x = 0; x < f.width(); ++x)
                line[x] = char(plan.index(x, y));
            EGifPutLine(gif, reinterpret_cast<GifPixelType*>(line.data()), f.width());
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// An icon file holding the images, each as Qt writes a single-image icon.
QByteArray makeIco(const QList<QImage>& images)
{
    QByteArray directory;
    QByteArray data;
    // A 6-byte header plus one 16-byte directory entry per image; three images put the first
    // image's data at 54.
    const qsizetype headerSize = 6 + 16 * images.size();
    for (const QImage& image : images) {
        // Qt writes a single-image icon, whose only directory entry starts at byte 6.
        const QByteArray single = encode(image, "ico");
        // Within that entry the data size is at 8 and its offset at 12, both little-endian.
        const quint32 size = qFromLittleEndian<quint32>(single.constData() + 6 + 8);
        const quint32 offset = qFromLittleEndian<quint32>(single.constData() + 6 + 12);
        QByteArray entry = single.mid(6, 16);
        // Points the copied entry at where its data will sit in the combined file.
        qToLittleEndian(quint32(headerSize + data.size()), entry.data() + 12);
        directory += entry;
        data += single.mid(offset, size);
    }
    QByteArray header(6, 0);
    // Reserved word 0, type 1 for an icon, then the image count.
    qToLittleEndian(quint16(1), header.data() + 2);
    qToLittleEndian(quint16(images.size()), header.data() + 4);
    return header + directory + data;
}

QByteArray bmp24(const QImage& image)
{
    // RGB888 makes Qt's BMP writer store 24 bits a pixel, with no alpha channel to carry
    // transparency.
    const QByteArray bytes = encode(image.convertToFormat(QImage::Format_RGB888), "bmp");
    // The bit count sits at 28: 14 bytes of file header, then 14 into the info header.
    Q_ASSERT(qFromLittleEndian<quint16>(bytes.constData() + 28) == 24);
    return bytes;
}

// A placeable Windows metafile, 100 x 50 pixels at 96 dpi, with one
// rectangle in the default pen and brush from (10, 10) to (90, 40).
QByteArray wmfRectangle()
{
    QByteArray bytes;
    // Metafiles are little-endian: word appends two bytes, dword the low word then the high.
    const auto word = [&](quint16 value) {
        bytes.append(char(value & 0xFF)).append(char(value >> 8));
    };
    const auto dword = [&](quint32 value) {
        word(quint16(value & 0xFFFF));
        word(quint16(value >> 16));
    };
    dword(0x9AC6CDD7); // placeable header: key, handle, bounds, units an inch, reserved
    word(0);
    for (quint16 bound : {0, 0, 100, 50})
        word(bound);
    word(96);
    dword(0);
    // The placeable header's checksum is the XOR of the ten words before it: key (2), handle (1),
    // bounds (4), units (1) and reserved (2).
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(bytes.constData() + i * 2);
    word(checksum);
    word(1); // header: in memory, 9 words, version 3, 29 words in all, no objects,
    word(9); // the largest record 7 words
    word(0x0300);
    // 9 header words plus records of 5, 5, 7 and 3 words give 29; a record's size in words counts
    // its own size and function fields.
    dword(29);
    word(0);
    dword(7);
    word(0);
    dword(5); // window origin
    word(0x020B);
    word(0);
    word(0);
    dword(5); // window extent
    word(0x020C);
    // Parameters run last to first, so 50 is the height and 100 the width, matching the placeable
    // bounds.
    word(50);
    word(100);
    dword(7); // rectangle: bottom, right, top, left
    word(0x041B);
    for (quint16 side : {40, 90, 10, 10})
        word(side);
    // The end record holds only its size and a zero function.
    dword(3); // end
    word(0);
    return bytes;
}

} // namespace

void TestPictureLoader::init()
{
    // A new directory each run, so names like "x.jpg" reused across rows never meet an old file.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestPictureLoader::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    // WriteOnly truncates an existing file of the same name.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestPictureLoader::load_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparent");
    // Largest difference allowed in each channel; 0 for palette formats, 8 for lossy JPEG, 1 for
    // icons with translucent pixels.
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QList<PixelCheck>>("checks");

    // One encoded JPEG serves two rows; chopped(2) removes just its two final bytes. The
    // extension's case varies across rows and each must still load.
    const QByteArray jpeg = encode(quarters(64, 48), "jpg");
    QTest::newRow("jpeg") << "X.JPG" << jpeg << QSize(64, 48) << false << 8
                          << quarterChecks(64, 48);
    // Some writers leave out the end marker after complete pixel data.
    QTest::newRow("jpeg without end marker")
        << "x.jpg" << jpeg.chopped(2) << QSize(64, 48) << false << 8 << quarterChecks(64, 48);
    QTest::newRow("progressive jpeg") << "x.jpeg" << encode(quarters(64, 48), "jpg", true)
                                      << QSize(64, 48) << false << 8 << quarterChecks(64, 48);
    QTest::newRow("grey jpeg") << "x.Jpeg"
                               << encode(quarters(32, 32, QImage::Format_Grayscale8), "jpg")
                               << QSize(32, 32) << false << 8
                               << QList<PixelCheck>{{{8, 8}, grey(kRed)},
                                                    {{24, 24}, grey(kYellow)}};
    // The inverted inks read back as cyan, red, black and white.
    const QList<PixelCheck> inks{
        {{8, 8}, qRgb(0, 255, 255)}, {{24, 8}, kRed}, {{8, 24}, kBlack}, {{24, 24}, kWhite}};
    QTest::newRow("cmyk jpeg") << "x.jpg" << cmykJpeg(JCS_CMYK) << QSize(32, 32) << false << 8
                               << inks;
    QTest::newRow("ycck jpeg") << "x.jpg" << cmykJpeg(JCS_YCCK) << QSize(32, 32) << false << 8
                               << inks;

    GifPlan gif;
    QTest::newRow("gif") << "y.Gif" << makeGif(gif) << QSize(8, 8) << false << 0
                         << QList<PixelCheck>{{{0, 0}, kRed}, {{4, 0}, kGreen}, {{7, 7}, kRed}};
    // Index 1 is the green cell, so those blocks read back as 0, fully transparent; (4, 0) and (0,
    // 4) both fall in them.
    gif.transparentIndex = 1;
    QTest::newRow("gif with transparent colour")
        << "y.GIF" << makeGif(gif) << QSize(8, 8) << true << 0
        << QList<PixelCheck>{{{0, 0}, kRed}, {{4, 0}, 0}, {{0, 4}, 0}, {{7, 7}, kRed}};
    gif.localPalette = true;
    gif.transparentIndex = NO_TRANSPARENT_COLOR;
    // x % 4 walks the palette along each row, so each of the four local colours lands in its own
    // column.
    gif.index = [](int x, int) { return x % 4; };
    QTest::newRow("gif with local colours")
        << "y.gif" << makeGif(gif) << QSize(8, 8) << false << 0
        << QList<PixelCheck>{{{0, 3}, kRed}, {{1, 3}, kGreen}, {{2, 3}, kBlue}, {{3, 3}, kWhite}};

    // Every row its own colour, so rows out of place show.
    GifPlan interlaced;
    interlaced.screen = QSize(3, 13);
    interlaced.frame = QRect(0, 0, 3, 13);
    interlaced.interlaced = true;
    interlaced.palette.clear();
    // Thirteen distinct colours, one per row; i * 19 reaches 228 at most, inside a byte.
    for (int i = 0; i < 13; ++i)
        interlaced.palette << qRgb(i * 19, 255 - i * 19, i % 2 * 255);
    interlaced.index = [](int, int y) { return y; };
    QList<PixelCheck> rows;
    for (int y = 0; y < 13; ++y)
        rows << PixelCheck{{y % 3, y}, interlaced.palette[y]};
    QTest::newRow("interlaced gif")
        << "i.gif" << makeGif(interlaced) << QSize(3, 13) << false << 0 << rows;

    // The frame starts inside the screen and runs past its right and bottom
    // edges: the part outside is cut off, the screen around it transparent.
    GifPlan offScreen;
    // The frame covers screen columns 4-11 and rows 2-9; on the 8 x 8 screen only columns 4-7 and
    // rows 2-7 show. Frame columns 0-1 (blue) land on screen columns 4-5, frame rows 0-1 (green)
    // on rows 2-3 of columns 6-7, the rest is red.
    offScreen.frame = QRect(4, 2, 8, 8);
    offScreen.index = [](int x, int y) { return x < 2 ? 2 : (y < 2 ? 1 : 0); };
    QTest::newRow("gif frame partly off the screen")
        << "o.gif" << makeGif(offScreen) << QSize(8, 8) << true << 0
        << QList<PixelCheck>{{{0, 0}, 0},      {{3, 3}, 0},     {{4, 1}, 0},
                             {{4, 2}, kBlue},  {{5, 7}, kBlue}, {{6, 2}, kGreen},
                             {{7, 3}, kGreen}, {{7, 4}, kRed},  {{7, 7}, kRed}};
    GifPlan noScreen;
    // With a zero screen the expected size comes from the frame's far edges, 2 + 4 by 4, leaving
    // columns 0-1 transparent.
    noScreen.screen = QSize(0, 0);
    noScreen.frame = QRect(2, 0, 4, 4);
    noScreen.index = [](int, int) { return 2; };
    QTest::newRow("gif without screen size")
        << "z.gif" << makeGif(noScreen) << QSize(6, 4) << true << 0
        << QList<PixelCheck>{{{0, 0}, 0}, {{2, 0}, kBlue}, {{5, 3}, kBlue}};

    // The bottom-left colour is the background wherever it appears.
    QImage bitmap = quarters(16, 12);
    // 16 x 12 puts the blue quarter at columns 0-7, rows 6-11, so (0, 11) is blue; the lone blue
    // pixel in the green quarter must turn transparent too.
    bitmap.setPixel(12, 2, kBlue);
    QTest::newRow("bmp") << "b.BMP" << bmp24(bitmap) << QSize(16, 12) << true << 0
                         << QList<PixelCheck>{{{0, 11}, 0},      {{3, 9}, 0},
                                              {{12, 2}, 0},      {{2, 2}, kRed},
                                              {{12, 3}, kGreen}, {{12, 9}, kYellow}};

    // A transparent 8-pixel border around a square whose left half is opaque red and right half
    // blue at alpha 128; tolerance 1 allows for rounding through premultiplied values.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 8; y < 24; ++y) {
        for (int x = 8; x < 24; ++x)
            icon.setPixel(x, y, x < 16 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 128));
    }
    const QList<PixelCheck> iconChecks{
        {{0, 0}, 0}, {{10, 10}, kRed}, {{20, 20}, qRgba(0, 0, 255, 128)}, {{31, 31}, 0}};
    QTest::newRow("ico") << "c.ICO" << encode(icon, "ico") << QSize(32, 32) << true << 1
                         << iconChecks;
    // Of several sizes, the largest, wherever it is in the file.
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(kGreen);
    QTest::newRow("ico with several sizes")
        << "c.ico" << makeIco({small, icon, small.scaled(24, 24)}) << QSize(32, 32) << true << 1
        << iconChecks;
    // Metafiles keep their own transparent background around what they draw.
    QTest::newRow("wmf") << "m.Wmf" << wmfRectangle() << QSize(100, 50) << true << 0
                         << QList<PixelCheck>{{{2, 2}, 0}, {{50, 25}, kWhite}};
}

void TestPictureLoader::load()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(bool, transparent);
    QFETCH(int, tolerance);
    QFETCH(QList<PixelCheck>, checks);

    const Picture picture = PictureLoader::load(write(name, bytes));
    QCOMPARE(picture.image.size(), size);
    QCOMPARE(picture.transparent, transparent);
    // The transparent flag and the pixel format must agree: premultiplied ARGB32 with
    // transparency, RGB32 without.
    QCOMPARE(picture.image.format(),
             transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Converting to straight ARGB32 makes the stored values comparable with the expected ones,
    // which are not premultiplied.
    const QImage straight = picture.image.convertToFormat(QImage::Format_ARGB32);
    for (const PixelCheck& check : checks) {
        const QRgb actual = straight.pixel(check.at);
        const auto near = [&](int a, int b) { return qAbs(a - b) <= tolerance; };
        // Colour is only compared where alpha is not 0, since a fully transparent premultiplied
        // pixel keeps no colour; e.g. with tolerance 8 a red of 250 passes against 255.
        const bool same = near(qAlpha(actual), qAlpha(check.expected)) &&
                          (qAlpha(actual) == 0 || (near(qRed(actual), qRed(check.expected)) &&
                                                   near(qGreen(actual), qGreen(check.expected)) &&
                                                   near(qBlue(actual), qBlue(check.expected))));
        if (!same)
            QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                 .arg(check.at.x())
                                 .arg(check.at.y())
                                 .arg(actual, 8, 16, QLatin1Char('0'))
                                 .arg(check.expected, 8, 16, QLatin1Char('0'))));
    }
}

// Qt's own readers decode the same files: every pixel must agree, which
// catches channels swapped, rows out of place and colours converted wrongly
// where the spot checks above do not look.
void TestPictureLoader::matchesQtReader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("tolerance");

    // 61 x 37 is not a whole number of JPEG blocks, so partial blocks at the right and bottom
    // edges are compared too.
    QTest::newRow("jpeg") << "n.jpg" << encode(noise(61, 37), "jpg") << 1;
    QTest::newRow("progressive jpeg") << "n.jpg" << encode(noise(61, 37), "jpg", true) << 1;
    QTest::newRow("cmyk jpeg") << "c.jpg" << cmykJpeg(JCS_CMYK) << 1;
    GifPlan interlaced;
    interlaced.screen = QSize(17, 29);
    interlaced.frame = QRect(0, 0, 17, 29);
    interlaced.interlaced = true;
    // The pattern changes from row to row, so rows put back out of order would differ from Qt's
    // reading.
    interlaced.index = [](int x, int y) { return (x * 7 + y * 3) % 4; };
    QTest::newRow("interlaced gif") << "i.gif" << makeGif(interlaced) << 0;
}

void TestPictureLoader::matchesQtReader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, tolerance);

    const QString path = write(name, bytes);
    QImageReader reader(path);
    // Both images go to ARGB32 so their pixels compare channel by channel.
    const QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32);
    // Skipped, not failed, where the Qt installation has no reader for the format.
    if (expected.isNull())
        QSKIP(qPrintable(QStringLiteral("Qt cannot read it here: ") + reader.errorString()));
    const QImage actual = PictureLoader::load(path).image.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(actual.size(), expected.size());
    int worst = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // Keeps the largest single-channel difference over every pixel, reported in the
            // failure message.
            worst = std::max({worst, qAbs(qRed(a) - qRed(e)), qAbs(qGreen(a) - qGreen(e)),
                              qAbs(qBlue(a) - qBlue(e)), qAbs(qAlpha(a) - qAlpha(e))});
        }
    }
    QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("differs by %1").arg(worst)));
}

void TestPictureLoader::unknownExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("png") << "picture.png"
                         << "Unknown picture file extension (.png)";
    QTest::newRow("case kept") << "picture.PNG"
                               << "Unknown picture file extension (.PNG)";
    // Only the last suffix counts, the case is kept, and with no suffix the message shows just a
    // dot.
    QTest::newRow("last extension counts") << "picture.jpg.txt"
                                           << "Unknown picture file extension (.txt)";
    QTest::newRow("none") << "picture"
                          << "Unknown picture file extension (.)";
    QTest::newRow("dot in the directory") << "pictures.gif/picture"
                                          << "Unknown picture file extension (.)";
}

void TestPictureLoader::unknownExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, message);

    // A readable picture all the same: the extension alone decides.
    QDir(m_dir->path()).mkpath(QFileInfo(name).path());
    // The file holds a readable PNG, so only the extension can cause the error.
    const QString path = write(name, encode(quarters(8, 8), "png"));
    try {
        PictureLoader::load(path);
        QFAIL("no error");
    } catch (const OrvaError& error) {
        // The message must match exactly, not just contain the text.
        QCOMPARE(error.message(), message);
    }
}

void TestPictureLoader::damaged_data()
{
    QTest::addColumn<QString>("name");
    // A null array writes no file, while QByteArray("") is empty but not null and writes an empty
    // file.
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all

    const QByteArray garbage = QByteArray("This is no picture at all.\n").repeated(20);
    const QByteArray jpeg = encode(noise(64, 64), "jpg");
    const QByteArray gif = makeGif(GifPlan());
    const QByteArray bmp = bmp24(noise(16, 16));
    const QByteArray ico = encode(noise(32, 32), "ico");
    const struct {
        const char* extension;
        QByteArray valid;
    } formats[] = {{"jpg", jpeg}, {"gif", gif}, {"bmp", bmp}, {"ico", ico}};
    // Six kinds of damage for each of four formats give 24 rows.
    for (const auto& [extension, valid] : formats) {
        const QString name = QStringLiteral("damaged.") + QLatin1String(extension);
        QTest::addRow("%s missing", extension) << name << QByteArray();
        QTest::addRow("%s empty", extension) << name << QByteArray("");
        QTest::addRow("%s garbage", extension) << name << garbage;
        QTest::addRow("%s header only", extension) << name << valid.left(30);
        QTest::addRow("%s cut in half", extension) << name << valid.left(valid.size() / 2);
        QTest::addRow("%s last bytes missing", extension) << name << valid.chopped(3);
    }
    // The right signature with nothing sensible after it.
    QTest::newRow("jpeg signature") << "s.jpg" << QByteArray("\xFF\xD8\xFF\xE0") + garbage;
    QTest::newRow("gif signature") << "s.gif" << QByteArray("GIF89a") + garbage;
    QTest::newRow("bmp signature") << "s.bmp" << QByteArray("BM") + garbage;
    // 13 bytes of signature and screen descriptor, 12 bytes of the four-colour global map, then
    // the trailer ';' with no frame between.
    QTest::newRow("gif without frame") << "e.gif" << gif.left(13 + 3 * 4) + ";";
    QTest::newRow("wmf garbage") << "damaged.wmf" << garbage;
    QTest::newRow("emf garbage") << "damaged.EMF" << garbage;
    // 30 bytes keep the 22-byte placeable header and only 8 bytes of the 18-byte metafile header.
    QTest::newRow("wmf cut in half") << "half.wmf" << wmfRectangle().left(30);
}

void TestPictureLoader::damaged()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    // For a missing file the path names a file never written.
    const QString path = bytes.isNull() ? m_dir->filePath(name) : write(name, bytes);
    try {
        const Picture picture = PictureLoader::load(path);
        QFAIL(qPrintable(QStringLiteral("read as %1 x %2 pixels")
                             .arg(picture.image.width())
                             .arg(picture.image.height())));
    } catch (const OrvaError& error) {
        // The user is told which file, and why.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)),
                 qPrintable(error.message()));
        // The message must hold more than the path, so some reason follows it.
        QVERIFY2(error.message().size() > path.size() + 25, qPrintable(error.message()));
    }
}

// A few bytes of header may claim a picture that would take gigabytes. The
// files hold no pixels to speak of, so only a check of the header before
// decoding gives the size as the reason.
void TestPictureLoader::tooLarge_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray jpeg = encode(quarters(16, 16), "jpg");
    // 30000 x 30000 is 900 million pixels; 10000 x 10000 is 100 million.
    QTest::newRow("jpeg 30000 x 30000") << "x.jpg" << withJpegSize(jpeg, 30000, 30000);
    QTest::newRow("jpeg 30000 wide") << "x.jpg" << withJpegSize(jpeg, 30000, 16);
    QTest::newRow("jpeg 10000 x 10000") << "x.jpg" << withJpegSize(jpeg, 10000, 10000);

    GifPlan gif;
    gif.screen = QSize(30000, 30000);
    QTest::newRow("gif screen 30000 x 30000") << "x.gif" << makeGif(gif);
    gif.screen = QSize(10000, 10000);
    QTest::newRow("gif screen 10000 x 10000") << "x.gif" << makeGif(gif);
    // A small screen, but giflib would still decode the whole frame.
    QByteArray bigFrame = makeGif(GifPlan());
    // Looks for the image separator ',' after the header and the 12-byte global map; the default
    // plan writes no extension that could come first.
    const qsizetype descriptor = bigFrame.indexOf(',', 13 + 3 * 4);
    QVERIFY(descriptor > 0);
    // The descriptor keeps left and top at 1 and 3, width at 5 and height at 7, all little-endian.
    qToLittleEndian(quint16(30000), bigFrame.data() + descriptor + 5);
    qToLittleEndian(quint16(30000), bigFrame.data() + descriptor + 7);
    QTest::newRow("gif frame 30000 x 30000") << "x.gif" << bigFrame;

    QByteArray bmp = bmp24(quarters(16, 16));
    // The info header keeps the width at 18 and the height at 22, signed 32-bit values.
    qToLittleEndian(qint32(30000), bmp.data() + 18);
    qToLittleEndian(qint32(30000), bmp.data() + 22);
    QTest::newRow("bmp 30000 x 30000") << "x.bmp" << bmp;
}

void TestPictureLoader::tooLarge()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    try {
        PictureLoader::load(write(name, bytes));
        QFAIL("no error");
    } catch (const OrvaError& error) {
        // Only the reason is checked, not the whole wording.
        QVERIFY2(error.message().contains(QStringLiteral("too large")),
                 qPrintable(error.message()));
    }
}

void TestPictureLoader::largeJpegIsDecodedNoLargerThanShown()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(10, 200, 30));
    QVERIFY(photo.save(path, "JPG", 95));

    // With no size given the full 800 x 600 is decoded.
    QCOMPARE(PictureLoader::load(path).image.size(), QSize(800, 600));
    // Shown at most 218 high: half size is the smallest that still fills that.
    QCOMPARE(PictureLoader::load(path, QSize(4096, 218)).image.size(), QSize(400, 300));
    // An eighth gives 75 rows, still at least 70, so 100 x 75.
    QCOMPARE(PictureLoader::load(path, QSize(4096, 70)).image.size(), QSize(100, 75));
    QCOMPARE(PictureLoader::load(path, QSize(4096, 4096)).image.size(), QSize(800, 600));
    const QImage small = PictureLoader::load(path, QSize(4096, 70)).image;
    // The middle of the reduced image must keep the fill's green of 200.
    QVERIFY(qAbs(qGreen(small.pixel(50, 37)) - 200) < 8);
}

void TestPictureLoader::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // part of the error; "" when it loads

    QTest::newRow("link inside ClipArt") << "inside" << "";
    QTest::newRow("link out of ClipArt") << "outside" << "leads outside";
    QTest::newRow("link to a named pipe") << "fifo" << "a named pipe (FIFO), not a regular file";
    QTest::newRow("link to /dev/zero") << "zero" << "a character device, not a regular file";
    QTest::newRow("directory") << "directory" << "a directory, not a regular file";
    QTest::newRow("larger than a picture may be") << "huge" << "too large (256.0 MB; the limit is 256 MB)";
}

void TestPictureLoader::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    // Passed to load() as the third argument, the directory the picture must stay inside; the
    // fresh m_dir lets mkdir succeed on every row.
    const QString clipArt = m_dir->filePath(QStringLiteral("ClipArt"));
    QVERIFY(QDir().mkdir(clipArt));
    const QString path = clipArt + QStringLiteral("/cup.bmp");
    const QByteArray picture = encode(quarters(8, 8), "bmp");
    if (kind == u"inside") {
        write(QStringLiteral("ClipArt/real.bmp"), picture);
        // QFile::link makes a symbolic link, here to a real file within ClipArt.
        QVERIFY(QFile::link(clipArt + QStringLiteral("/real.bmp"), path));
    } else if (kind == u"outside") {
        QVERIFY(QFile::link(write(QStringLiteral("secret.bmp"), picture), path));
    } else if (kind == u"fifo") {
        const QString pipe = m_dir->filePath(QStringLiteral("pipe"));
        // Creates the named pipe in m_dir with owner-only access; the link in ClipArt points to
        // it.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, path));
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == u"directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"huge") {
        QFile file(path);
        // One byte over MaxFileSize; resize extends the file without writing data.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(PictureLoader::MaxFileSize + 1)); // sparse
    }

    try {
        // An empty QSize sets no display bound.
        const Picture loaded = PictureLoader::load(path, QSize(), clipArt);
        QVERIFY2(reason.isEmpty(), "loaded what it should have refused");
        QCOMPARE(loaded.image.size(), QSize(8, 8));
    } catch (const OrvaError& error) {
        QVERIFY2(!reason.isEmpty() && error.message().contains(reason), qPrintable(error.message()));
        // The message starts with the path as given, before any reason.
        QVERIFY(error.message().startsWith(QStringLiteral("Cannot read the picture ") + path));
    }
}

void TestPictureLoader::metafileIsDrawnAtTheSizeShownWithinItsBudget()
{
    // A 2000 x 1000 placeable metafile at 96 units an inch, with one blue rectangle filling it.
    MetafileBuilder builder = MetafileBuilder::placeableWmf(QRect(0, 0, 2000, 1000), 96);
    builder.selectObject(builder.createBrush(0, QColor(0, 0, 255)));
    builder.rectangle(QRect(0, 0, 2000, 1000));
    const QString plain = write(QStringLiteral("plain.wmf"), builder.bytes());
    Picture picture = PictureLoader::load(plain, QSize(4096, 218));
    // Fitted into 218 rows, the 2:1 picture becomes 436 x 218, and an empty incomplete text means
    // it was drawn whole.
    QCOMPARE(picture.image.size(), QSize(436, 218));
    QVERIFY(picture.incomplete.isEmpty());
    QCOMPARE(PictureLoader::load(plain).image.size(), QSize(2000, 1000));

    const QString hostile = write(QStringLiteral("hostile.wmf"), MetafileBuilder::wideXorLines(1000, 4096));
    // Shown at 218 rows, this file comes back 218 x 218 and the incomplete text must name the
    // file.
    picture = PictureLoader::load(hostile, QSize(4096, 218));
    QCOMPARE(picture.image.size(), QSize(218, 218));
    QVERIFY2(picture.incomplete.startsWith(QStringLiteral("The picture %1 is shown only in part: ").arg(hostile)),
             qPrintable(picture.incomplete));
}

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
