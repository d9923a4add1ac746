/*
 * Checks that MetafilePlayer draws WMF, placeable WMF and EMF pictures by building each one with
 * MetafileBuilder, rendering it and probing single pixels or whole regions of the image. Most
 * tests are data-driven: the _data method adds one row per format or case, and the test fetches
 * it, writes the records in drawing order and calls bytes() only once every record is in, since
 * that fills the header and adds the end record. Helpers in the anonymous namespace give the
 * shared picture setups, the pixel checks and little-endian packing for hand-made records. The
 * last tests call draw with MetafileLimits whose clock limit is lifted, so only counted records,
 * painted area and allocations decide how far a hostile picture gets.
 */
#include "MetafileBuilder.h"

#include "pictures/MetafilePlayer.h"
#include "platform/OrvaError.h"
#include "tests/support/AllocationCounter.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>
#include <functional>
#include <limits>

using Format = MetafileBuilder::Format;
using ArcKind = MetafileBuilder::ArcKind;
using Check = std::pair<QPoint, QColor>;

// Registers the builder's enums and the check list with the meta-type system, so QTest columns can
// hold them and QFETCH can read them back.
Q_DECLARE_METATYPE(MetafileBuilder::Format)
Q_DECLARE_METATYPE(MetafileBuilder::ArcKind)
Q_DECLARE_METATYPE(QList<Check>)

class TestMetafilePlayer : public QObject {
    Q_OBJECT

private slots:
    void clipArt_data();
    void clipArt();
    void naturalSize_data();
    void naturalSize();
    void scalesDownKeepingAspect_data();
    void scalesDownKeepingAspect();
    void playsIntoTargetOnly();
    void mappingModes_data();
    void mappingModes();
    void worldTransforms_data();
    void worldTransforms();
    void emfScene();
    void text_data();
    void text();
    void opaqueTextBackground_data();
    void opaqueTextBackground();
    void hugeTextStaysSmall_data();
    void hugeTextStaysSmall();
    void farReachingShapesShowTheirPart_data();
    void farReachingShapesShowTheirPart();
    void bitmaps_data();
    void bitmaps();
    void otherBlits_data();
    void otherBlits();
    void rasterOps_data();
    void rasterOps();
    void hatchedBrushes_data();
    void hatchedBrushes();
    void nullBrushAndOpaqueHatch_data();
    void nullBrushAndOpaqueHatch();
    void patternBrush_data();
    void patternBrush();
    void rop2_data();
    void rop2();
    void arcs_data();
    void arcs();
    void savedStateAndClip_data();
    void savedStateAndClip();
    void emfPathsAndClipRegions();
    void emfFrameOfAFinerDevice();
    void skipsUnknownRecords_data();
    void skipsUnknownRecords();
    void brokenInput_data();
    void brokenInput();
    void workBudget_data();
    void workBudget();
};

namespace {

// Green is 0, 160, 0 rather than full green, which gives the rop2 test its worked inverse of 255,
// 95, 255.
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Green(0, 160, 0);
const QColor Magenta(200, 0, 200);
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Cyan(0, 255, 255);
// An expectation with alpha 0 means nothing painted there; pixelMismatch then demands alpha
// exactly 0.
const QColor None = QColor(Qt::transparent);

// Windows values for brush styles, the null pen and two mapping modes, passed as they are into the
// records.
constexpr int BsSolid = 0;
constexpr int BsNull = 1;
constexpr int BsHatched = 2;
constexpr int PsNull = 5;
constexpr int MmText = 1;
constexpr int MmAnisotropic = 8;

// Gives the prefix of each data row's name, so a failure shows which format it came from.
QString formatName(Format format)
{
    switch (format) {
    case Format::Wmf:
        return QStringLiteral("wmf");
    case Format::PlaceableWmf:
        return QStringLiteral("placeable");
    case Format::Emf:
        return QStringLiteral("emf");
    }
    return {};
}

// The order only sets the order of the data rows.
const QList<Format> AllFormats = {Format::PlaceableWmf, Format::Wmf, Format::Emf};

// A 192 x 96 pixel picture drawn in logical units 15 times finer, the way
// clip art maps a window onto its picture.
MetafileBuilder wideClipArt(Format format)
{
    // The placeable box is 2880 x 1440 units at 1440 an inch, two inches by one, which at 96 dpi
    // is 192 x 96 pixels; the EMF gives those pixels directly as its bounds.
    MetafileBuilder builder = format == Format::PlaceableWmf
        ? MetafileBuilder::placeableWmf(QRect(0, 0, 2880, 1440), 1440)
        : format == Format::Wmf ? MetafileBuilder::wmf()
                                : MetafileBuilder::emf(QRect(0, 0, 192, 96));
    builder.setMapMode(MmAnisotropic);
    builder.setWindowOrg(0, 0);
    // A 2880 x 1440 window over a 192 x 96 picture makes 15 logical units a pixel, the factor
    // scaled() multiplies by. The plain WMF has no header size, and the "plain with a window" row
    // shows the window extent sizing it, so its 2880 x 1440 shrinks to 192 x 96 in renderWide.
    builder.setWindowExt(2880, 1440);
    // Only the EMF gets a viewport extent, because its device units are already pixels; the WMF
    // formats go with the window alone and are expected to give the same 15-unit scale.
    if (builder.isEmf())
        builder.setViewportExt(192, 96);
    return builder;
}

QImage renderWide(const MetafileBuilder& builder)
{
    // The maximum size equals the natural 192 x 96, so the image comes out at exactly that size
    // and the probes use the picture's own pixel coordinates.
    return MetafilePlayer::render(builder.bytes(), QSize(192, 96));
}

// A picture whose logical units are its pixels: 96 units an inch.
MetafileBuilder pixelPicture(Format format, int width, int height)
{
    // The EMF's bounds are device pixels of the 96 dpi reference device, so no mapping mode is
    // set.
    if (format == Format::Emf)
        return MetafileBuilder::emf(QRect(0, 0, width, height));
    // 96 units an inch at 96 dpi makes one unit one pixel, and the text mapping mode keeps that
    // one-to-one mapping inside the picture.
    MetafileBuilder builder = MetafileBuilder::placeableWmf(QRect(0, 0, width, height), 96);
    builder.setMapMode(MmText);
    return builder;
}

// Multiplies by the 15 logical units a pixel that wideClipArt sets up, e.g. QRect(100, 10, 40, 40)
// becomes (1500, 150, 600, 600).
QRect scaled(const QRect& pixels)
{
    return QRect(pixels.x() * 15, pixels.y() * 15, pixels.width() * 15, pixels.height() * 15);
}

QPolygon scaled(const QPolygon& pixels)
{
    QPolygon points;
    for (const QPoint& p : pixels)
        points.append(p * 15);
    return points;
}

// Returns an empty string on a match and a message otherwise, so callers can both fail on it and
// count matches. A non-transparent expectation needs a fully opaque pixel with each channel within
// the tolerance, 12 by default: expecting 0, 160, 0 also accepts 10, 150, 5.
QString pixelMismatch(const QImage& image, const QPoint& point, const QColor& expected,
                      int tolerance = 12)
{
    // Points outside the image fail with a message instead of being read.
    if (!image.rect().contains(point))
        return QStringLiteral("(%1, %2) is outside the image").arg(point.x()).arg(point.y());
    const QColor actual = image.pixelColor(point);
    const bool matches = expected.alpha() == 0
        ? actual.alpha() == 0
        : actual.alpha() == 255 && qAbs(actual.red() - expected.red()) <= tolerance
            && qAbs(actual.green() - expected.green()) <= tolerance
            && qAbs(actual.blue() - expected.blue()) <= tolerance;
    if (matches)
        return {};
    return QStringLiteral("(%1, %2) is %3 alpha %4, expected %5 alpha %6")
        .arg(point.x())
        .arg(point.y())
        .arg(actual.name())
        .arg(actual.alpha())
        .arg(expected.name())
        .arg(expected.alpha());
}

// The do/while makes the macro a single statement after an if; on failure it reports the mismatch
// text.
#define VERIFY_PIXEL(image, point, colour)                                                         \
    do {                                                                                           \
        const QString why = pixelMismatch(image, point, colour);                                   \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                  \
    } while (false)

// QVERIFY2 returns from this helper at the first failing check, so later checks in the list are
// not reported.
void verifyChecks(const QImage& image, const QList<Check>& checks)
{
    for (const auto& [point, colour] : checks) {
        const QString why = pixelMismatch(image, point, colour);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
}

// Pixels of text drawn in black on nothing.
int darkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // The area is clipped to the image first, so regions reaching past an edge can be passed as
    // they are.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Dark means mostly opaque with every channel under 100, so a yellow background or
            // coloured fill never counts.
            if (c.alpha() > 128 && c.red() < 100 && c.green() < 100 && c.blue() < 100)
                ++count;
        }
    }
    return count;
}

int alphaAt(const QImage& image, int x, int y)
{
    // Reduces a pixel to 1 for mostly opaque and 0 otherwise, so the hatch test can compare
    // neighbours directly and sum what was drawn.
    return qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
}

// Adds a record before the end record a finished file closes with, or at
// the end of a run of records.
void appendWmfRecord(QByteArray& bytes, quint16 function, const QByteArray& parameters)
{
    QByteArray record(6, '\0');
    // A WMF record size counts 16-bit words including the 3-word header, so four parameter bytes
    // give a size of 5; parameters are expected to be of even length, since the division drops a
    // last odd byte.
    qToLittleEndian<quint32>(quint32(3 + parameters.size() / 2), record.data());
    qToLittleEndian<quint16>(function, record.data() + 4);
    // A finished file ends with the 3-word end record of function 0; the new record goes in front
    // of it, otherwise at the very end.
    const bool finished = bytes.endsWith(QByteArray::fromHex("030000000000"));
    bytes.insert(finished ? bytes.size() - 6 : bytes.size(), record + parameters);
}

// Packs each value as two little-endian bytes; negative values wrap, so -5 becomes fb ff.
QByteArray le16(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values) {
        bytes.append(char(value & 0xff));
        bytes.append(char((value >> 8) & 0xff));
    }
    return bytes;
}

// Four little-endian bytes a value; taking qint64 lets both 0xffffffff and -1 be written, each as
// ff ff ff ff.
QByteArray le32(std::initializer_list<qint64> values)
{
    QByteArray bytes;
    for (qint64 value : values) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    }
    return bytes;
}

} // namespace

void TestMetafilePlayer::clipArt_data()
{
    QTest::addColumn<Format>("format");
    for (Format format : AllFormats)
        QTest::newRow(qPrintable(formatName(format))) << format;
}

void TestMetafilePlayer::clipArt()
{
    QFETCH(Format, format);
    MetafileBuilder builder = wideClipArt(format);
    // A null pen leaves the triangle without an outline, so only its fill is probed at (15, 15).
    const int noPen = builder.createPen(PsNull, 0, Black);
    const int blue = builder.createBrush(BsSolid, Blue);
    builder.selectObject(noPen);
    builder.selectObject(blue);
    builder.polygon(scaled(QPolygon({{0, 0}, {90, 0}, {0, 90}})));
    // A 45-unit pen is 3 pixels wide, so the rectangle's left edge at x 100 shows black while its
    // inside at (120, 30) shows the red fill.
    const int pen = builder.createPen(0, 45, Black);
    const int red = builder.createBrush(BsSolid, Red);
    builder.selectObject(pen);
    builder.selectObject(red);
    builder.rectangle(scaled(QRect(100, 10, 40, 40)));
    // A ring: the inner square is a hole under the alternate fill rule.
    const int green = builder.createBrush(BsSolid, Green);
    builder.selectObject(noPen);
    builder.selectObject(green);
    builder.setPolyFillMode(1);
    // The outer square spans pixels 150..190 and the hole 160..180, so (155, 30) is green and
    // (170, 30) falls in the hole.
    builder.polyPolygon({scaled(QPolygon(QRect(150, 10, 40, 40))),
                         scaled(QPolygon(QRect(160, 20, 20, 20)))});
    const int magenta = builder.createBrush(BsSolid, Magenta);
    builder.selectObject(magenta);
    // The ellipse spans 100..140 by 60..90; the point (102, 62) near its corner lies outside the
    // curve and stays empty.
    builder.ellipse(scaled(QRect(100, 60, 40, 30)));

    const QImage image = renderWide(builder);
    QCOMPARE(image.size(), QSize(192, 96));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // (80, 80) lies past the triangle's edge from (90, 0) to (0, 90), since 80 + 80 > 90, and (60,
    // 90) is under no shape, so both stay transparent.
    verifyChecks(image, {
                            {{15, 15}, Blue},
                            {{80, 80}, None},
                            {{120, 30}, Red},
                            {{100, 30}, Black},
                            {{155, 30}, Green},
                            {{170, 30}, None},
                            {{120, 75}, Magenta},
                            {{102, 62}, None},
                            {{60, 90}, None},
                        });
}

void TestMetafilePlayer::naturalSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSizeF>("expected");

    // 2880 x 1440 twips at 1440 an inch is 2 x 1 inch, 192 x 96 pixels at 96 dpi.
    QTest::newRow("placeable twips")
        << MetafileBuilder::placeableWmf(QRect(0, 0, 2880, 1440), 1440).bytes() << QSizeF(192, 96);
    // Only the box's size counts, not where it starts: 576 x 288 at 576 an inch is 1 x 0.5 inch,
    // 96 x 48 pixels.
    QTest::newRow("placeable off the origin")
        << MetafileBuilder::placeableWmf(QRect(-100, -100, 576, 288), 576).bytes()
        << QSizeF(96, 48);
    // With 0 units an inch, 1440 x 720 is expected to give 96 x 48, which is what 1440 an inch
    // would give.
    QTest::newRow("placeable without units an inch")
        << MetafileBuilder::placeableWmf(QRect(0, 0, 1440, 720), 0).bytes() << QSizeF(96, 48);
    // 30000 units at 96 an inch would be 30000 pixels wide; the width is clamped to 4096 and the
    // 2:1 aspect gives 2048.
    QTest::newRow("placeable clamped")
        << MetafileBuilder::placeableWmf(QRect(0, 0, 30000, 15000), 96).bytes()
        << QSizeF(4096, 2048);
    // One twip is a fifteenth of a pixel, yet the size comes out at 1 x 1 rather than zero.
    QTest::newRow("placeable tiny")
        << MetafileBuilder::placeableWmf(QRect(0, 0, 1, 1), 1440).bytes() << QSizeF(1, 1);

    MetafileBuilder window = MetafileBuilder::wmf();
    window.setMapMode(MmAnisotropic);
    // The window starts at y 200 with a negative height, so y grows upward; the extent's
    // magnitude, 300 x 200, gives the size.
    window.setWindowOrg(0, 200);
    window.setWindowExt(300, -200);
    window.rectangle(QRect(0, 0, 300, 200));
    QTest::newRow("plain with a window") << window.bytes() << QSizeF(300, 200);

    MetafileBuilder drawn = MetafileBuilder::wmf();
    drawn.selectObject(drawn.createPen(PsNull, 0, Black));
    drawn.rectangle(QRect(10, 10, 100, 50));
    // With neither header nor window, the size must come from what the records draw, here the 100
    // x 50 rectangle.
    QTest::newRow("plain sized by its drawing") << drawn.bytes() << QSizeF(100, 50);

    QTest::newRow("emf frame") << MetafileBuilder::emf(QRect(0, 0, 192, 96)).bytes()
                               << QSizeF(192, 96);
    // The frame of 2540 x 1270 hundredths of a millimetre is 1 x 0.5 inch, so 96 x 48 at 96 dpi,
    // whatever the 300 dpi device's pixel bounds say.
    QTest::newRow("emf frame from a 300 dpi device")
        << MetafileBuilder::emf(QRect(0, 0, 299, 149), QRect(0, 0, 2540, 1270), QSize(3000, 3000),
                                QSize(254, 254))
               .bytes()
        << QSizeF(96, 48);
    // A frame of 1 x 1 hundredth of a millimetre stands for no frame, so the bounds give the size;
    // 960 pixels over 254 millimetres is exactly 96 dpi, so 50 x 40 bounds stay 50 x 40 pixels.
    QTest::newRow("emf bounds without a frame")
        << MetafileBuilder::emf(QRect(0, 0, 50, 40), QRect(0, 0, 1, 1), QSize(960, 960),
                                QSize(254, 254))
               .bytes()
        << QSizeF(50, 40);
}

void TestMetafilePlayer::naturalSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, expected);
    const QSizeF size = MetafilePlayer::naturalSize(bytes);
    // naturalSize returns fractions, so it is compared within half a pixel.
    QVERIFY2(qAbs(size.width() - expected.width()) < 0.5
                 && qAbs(size.height() - expected.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // An empty maximum size renders at the natural size rounded to whole pixels.
    const QImage image = MetafilePlayer::render(bytes, QSize());
    QCOMPARE(image.size(), expected.toSize());
}

void TestMetafilePlayer::scalesDownKeepingAspect_data()
{
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QSize>("expected");
    // A box larger than the picture does not scale it up.
    QTest::newRow("larger box: natural size") << QSize(1000, 1000) << QSize(192, 96);
    QTest::newRow("no box: natural size") << QSize() << QSize(192, 96);
    // 192 x 96 into 96 x 96 takes the factor 0.5 from the width, giving 96 x 48; the narrow and
    // low rows both end at 0.25, once from 48 / 192 and once from 24 / 96.
    QTest::newRow("square") << QSize(96, 96) << QSize(96, 48);
    QTest::newRow("narrow") << QSize(48, 200) << QSize(48, 24);
    QTest::newRow("low") << QSize(400, 24) << QSize(48, 24);
}

void TestMetafilePlayer::scalesDownKeepingAspect()
{
    QFETCH(QSize, maxSize);
    QFETCH(QSize, expected);
    MetafileBuilder builder = wideClipArt(Format::PlaceableWmf);
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    // The blue rectangle covers picture pixels 96..192, the right half, so probes at a quarter and
    // three quarters of the width hold at every scale.
    builder.rectangle(scaled(QRect(96, 0, 96, 96)));
    const QImage image = MetafilePlayer::render(builder.bytes(), maxSize);
    QCOMPARE(image.size(), expected);
    // The right half is blue at any size.
    VERIFY_PIXEL(image, QPoint(expected.width() / 4, expected.height() / 2), None);
    VERIFY_PIXEL(image, QPoint(expected.width() * 3 / 4, expected.height() / 2), Blue);
}

void TestMetafilePlayer::playsIntoTargetOnly()
{
    MetafileBuilder builder = wideClipArt(Format::PlaceableWmf);
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    // Far larger than the picture: what falls outside the target stays unpainted.
    builder.rectangle(QRect(-10000, -10000, 30000, 30000));
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The 192 x 96 target placed at (50, 50) covers x 50..241 and y 50..145; the probes at (40,
    // 60), (260, 100) and (100, 160) lie just outside it on three sides.
    MetafilePlayer::play(builder.bytes(), painter, QRectF(50, 50, 192, 96));
    painter.end();
    VERIFY_PIXEL(image, QPoint(60, 60), Blue);
    VERIFY_PIXEL(image, QPoint(230, 140), Blue);
    VERIFY_PIXEL(image, QPoint(40, 60), None);
    VERIFY_PIXEL(image, QPoint(260, 100), None);
    VERIFY_PIXEL(image, QPoint(100, 160), None);
}

void TestMetafilePlayer::mappingModes_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("window");   // origin and extent, when set
    QTest::addColumn<QRect>("viewport"); // origin and extent, when set
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");

    for (Format format : {Format::PlaceableWmf, Format::Emf}) {
        const QString name = formatName(format) + QLatin1Char(' ');
        // Prefixes each row's name with the format, so the rows of both formats stay distinct.
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(name + what));
        };
        // The mode numbers are the Windows mapping modes the row names give.
        row("text") << format << 1 << QRect() << QRect() << QRect(10, 10, 30, 30) << QPoint(25, 25)
                    << QPoint(60, 60);
        // A viewport origin of (50, 50) with no extent moves the rectangle at 0..20 to 50..70 in
        // the picture.
        row("text, viewport origin")
            << format << 1 << QRect() << QRect(50, 50, 0, 0) << QRect(0, 0, 20, 20)
            << QPoint(60, 60) << QPoint(10, 10);
        // The window's origin at y 1000 and negative height turn y upward: logical 0..500 maps to
        // device y 100..50 and x 0..50, the lower-left quarter.
        row("anisotropic, y up")
            << format << 8 << QRect(0, 1000, 1000, -1000) << QRect(0, 0, 100, 100)
            << QRect(0, 0, 500, 500) << QPoint(25, 75) << QPoint(25, 25);
        // Isotropic scaling takes the smaller of 100 / 1000 and 50 / 1000, so the 1000-unit square
        // becomes 50 x 50 and (75, 25) stays outside it.
        row("isotropic keeps the aspect")
            << format << 7 << QRect(0, 0, 1000, 1000) << QRect(0, 0, 100, 50)
            << QRect(0, 0, 1000, 1000) << QPoint(25, 25) << QPoint(75, 25);
        // Lometric units are tenths of a millimetre with y upward, so the square from y -100 to 0
        // lands at the top: 10 mm is 10 / 25.4 x 96, about 37.8 pixels.
        row("lometric") << format << 2 << QRect() << QRect() << QRect(0, -100, 100, 100)
                        << QPoint(18, 18) << QPoint(50, 50);
        // 1000 hundredths of a millimetre is the same 10 mm, about 37.8 pixels.
        row("himetric") << format << 3 << QRect() << QRect() << QRect(0, -1000, 1000, 1000)
                        << QPoint(18, 18) << QPoint(50, 50);
        // 40 hundredths of an inch is 0.4 x 96, 38.4 pixels.
        row("loenglish") << format << 4 << QRect() << QRect() << QRect(0, -40, 40, 40)
                         << QPoint(18, 18) << QPoint(50, 50);
        // 567 twips is 567 / 1440 x 96, about 37.8 pixels, so all four metric rows share the
        // probes (18, 18) inside and (50, 50) outside.
        row("twips") << format << 6 << QRect() << QRect() << QRect(0, -567, 567, 567)
                     << QPoint(18, 18) << QPoint(50, 50);
    }
}

void TestMetafilePlayer::mappingModes()
{
    QFETCH(Format, format);
    QFETCH(int, mode);
    QFETCH(QRect, window);
    QFETCH(QRect, viewport);
    QFETCH(QRect, rect);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);

    MetafileBuilder builder = pixelPicture(format, 100, 100);
    builder.setMapMode(mode);
    // An empty QRect in a row leaves the window as the mode sets it.
    if (window != QRect()) {
        builder.setWindowOrg(window.x(), window.y());
        builder.setWindowExt(window.width(), window.height());
    }
    if (viewport != QRect()) {
        builder.setViewportOrg(viewport.x(), viewport.y());
        // A zero viewport width means only the origin is set, as in the "text, viewport origin"
        // row.
        if (viewport.width() != 0)
            builder.setViewportExt(viewport.width(), viewport.height());
    }
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    builder.rectangle(rect);
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    // The 100 x 100 box at 96 an inch fixes the image size whatever the mapping mode does inside
    // it.
    QCOMPARE(image.size(), QSize(100, 100));
    VERIFY_PIXEL(image, inside, Blue);
    VERIFY_PIXEL(image, outside, None);
}

void TestMetafilePlayer::worldTransforms_data()
{
    QTest::addColumn<QTransform>("set");
    QTest::addColumn<QTransform>("modify");
    QTest::addColumn<int>("mode"); // 0: no modification
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");

    const QTransform none;
    // Translated, the 40 x 10 rectangle covers 50..90 by 20..30.
    QTest::newRow("translate") << QTransform::fromTranslate(50, 20) << none << 0 << QPoint(60, 25)
                               << QPoint(10, 5);
    // Scaled 3 by 2, it covers 0..120 by 0..20.
    QTest::newRow("scale") << QTransform::fromScale(3, 2) << none << 0 << QPoint(100, 15)
                           << QPoint(130, 15);
    // Qt applies the rotation before the translation here, so (x, y) goes to (60 - y, x) and the
    // rectangle lands at x 50..60, y 0..40.
    QTest::newRow("rotate") << QTransform().translate(60, 0).rotate(90) << none << 0
                            << QPoint(55, 30) << QPoint(30, 5);
    // Right: translated, then doubled, to 20..100; left: doubled, then translated, to 10..90.
    const QTransform doubled = QTransform::fromScale(2, 2);
    QTest::newRow("right multiply") << QTransform::fromTranslate(10, 0) << doubled << 3
                                    << QPoint(95, 15) << QPoint(15, 15);
    QTest::newRow("left multiply") << QTransform::fromTranslate(10, 0) << doubled << 2
                                   << QPoint(15, 15) << QPoint(95, 15);
    // Mode 1 resets the transform to identity, dropping the translation, so the rectangle stays at
    // 0..40 by 0..10.
    QTest::newRow("reset") << QTransform::fromTranslate(100, 50) << none << 1 << QPoint(10, 5)
                           << QPoint(110, 55);
}

void TestMetafilePlayer::worldTransforms()
{
    QFETCH(QTransform, set);
    QFETCH(QTransform, modify);
    QFETCH(int, mode);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);

    MetafileBuilder builder = MetafileBuilder::emf(QRect(0, 0, 200, 100));
    builder.setWorldTransform(set);
    // A mode of 0 leaves out the modify record altogether.
    if (mode)
        builder.modifyWorldTransform(modify, mode);
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Green));
    builder.rectangle(QRect(0, 0, 40, 10));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    VERIFY_PIXEL(image, inside, Green);
    VERIFY_PIXEL(image, outside, None);
}

void TestMetafilePlayer::emfScene()
{
    // Shapes, then a bitmap moved by the world transform.
    MetafileBuilder builder = MetafileBuilder::emf(QRect(0, 0, 200, 100));
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    // The triangle's edge runs from (60, 0) to (0, 60), so (50, 50) lies past it and above the
    // ellipse, which starts at y 60.
    builder.polygon(QPolygon({{0, 0}, {60, 0}, {0, 60}}));
    builder.selectObject(builder.createBrush(BsSolid, Magenta));
    builder.ellipse(QRect(0, 60, 80, 40));
    // Each source pixel becomes a 40-pixel square, so once moved by (100, 10) the four colours sit
    // at (120, 30), (160, 30), (120, 70) and (160, 70); the DIB is packed bottom-up, so red at the
    // top also checks the row order.
    QImage source(2, 2, QImage::Format_RGB32);
    source.setPixelColor(0, 0, Red);
    source.setPixelColor(1, 0, Green);
    source.setPixelColor(0, 1, White);
    source.setPixelColor(1, 1, Black);
    builder.setWorldTransform(QTransform::fromTranslate(100, 10));
    builder.stretchDib(QRect(0, 0, 80, 80), source);
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    QCOMPARE(image.size(), QSize(200, 100));
    verifyChecks(image, {
                            {{10, 10}, Blue},
                            {{50, 50}, None},
                            {{40, 80}, Magenta},
                            {{120, 30}, Red},
                            {{160, 30}, Green},
                            {{120, 70}, White},
                            {{160, 70}, Black},
                            {{95, 30}, None},
                            {{185, 30}, None},
                        });
}

void TestMetafilePlayer::text_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("above");
    QTest::addColumn<bool>("below");

    for (Format format : AllFormats) {
        const QString name = formatName(format) + QLatin1Char(' ');
        // Left-top alignment puts the text right of and below the reference point (96, 48).
        QTest::newRow(qPrintable(name + "left top"))
            << format << 0 << false << true << false << true;
        // 2 | 8 aligns right and bottom, so the text sits left of and above the point.
        QTest::newRow(qPrintable(name + "right bottom"))
            << format << (2 | 8) << true << false << true << false;
        // 6 | 24 centres the text on the point and puts its baseline there, so it spreads both
        // ways along x 96 but stays above y 48, "Hello" having no descenders.
        QTest::newRow(qPrintable(name + "centre baseline"))
            << format << (6 | 24) << true << true << true << false;
    }
}

void TestMetafilePlayer::text()
{
    QFETCH(Format, format);
    QFETCH(int, align);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QFETCH(bool, above);
    QFETCH(bool, below);

    // A 16-pixel font written at the picture's centre, (96, 48).
    MetafileBuilder builder = wideClipArt(format);
    builder.setBkMode(1);
    builder.setTextColor(Black);
    builder.setTextAlign(align);
    MetafileBuilder::Font font;
    // -240 logical units at 15 a pixel make a 16-pixel character height.
    font.height = -16 * 15;
    builder.selectObject(builder.createFont(font));
    builder.textOut(96 * 15, 48 * 15, QStringLiteral("Hello"));
    const QImage image = renderWide(builder);

    // Font rendering differs between machines: only whole regions are compared.
    const int margin = 2;
    QCOMPARE(darkPixels(image, QRect(0, 0, 96 - margin, 96)) > 10, left);
    QCOMPARE(darkPixels(image, QRect(96 + margin, 0, 96, 96)) > 10, right);
    QCOMPARE(darkPixels(image, QRect(0, 0, 192, 48 - margin)) > 10, above);
    QCOMPARE(darkPixels(image, QRect(0, 48 + margin, 192, 48)) > 10, below);
    // Nothing strays far from where the text goes.
    QCOMPARE(darkPixels(image, QRect(0, 0, 192, 20)), 0);
    QCOMPARE(darkPixels(image, QRect(0, 76, 192, 20)), 0);
}

void TestMetafilePlayer::opaqueTextBackground_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("yellow");

    for (Format format : AllFormats) {
        const QString name = formatName(format) + QLatin1Char(' ');
        // Mode 2 is opaque and 1 transparent; option 2 fills the given rectangle with the
        // background colour even in transparent mode.
        QTest::newRow(qPrintable(name + "opaque mode")) << format << 2 << 0 << true;
        QTest::newRow(qPrintable(name + "transparent mode")) << format << 1 << 0 << false;
        QTest::newRow(qPrintable(name + "opaque rectangle")) << format << 1 << 2 << true;
    }
}

void TestMetafilePlayer::opaqueTextBackground()
{
    QFETCH(Format, format);
    QFETCH(int, mode);
    QFETCH(int, options);
    QFETCH(bool, yellow);

    MetafileBuilder builder = wideClipArt(format);
    builder.setBkMode(mode);
    builder.setBkColor(QColor(255, 255, 0));
    MetafileBuilder::Font font;
    font.height = -16 * 15;
    builder.selectObject(builder.createFont(font));
    builder.extTextOut(20 * 15, 30 * 15, QStringLiteral("Ab"), options,
                       scaled(QRect(10, 20, 100, 40)));
    const QImage image = renderWide(builder);
    // With the option, (100, 55) lies in the rectangle 10..110 by 20..60 but well right of the two
    // characters; without it, the probe is one pixel into the text's cell from its reference point
    // (20, 30), where only an opaque background paints.
    const QPoint probe = options ? QPoint(100, 55) : QPoint(21, 31);
    VERIFY_PIXEL(image, probe, yellow ? QColor(255, 255, 0) : None);
}

void TestMetafilePlayer::bitmaps_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<QList<QColor>>("colours"); // 4 x 2 pixels, top row first

    const QList<QColor> eight = {Red,   Green,   Blue,  White,
                                 Black, Magenta, QColor(10, 20, 30), QColor(250, 128, 5)};
    // The eight distinct colours fit the 16 entries of a 4-bit table; the 1-bit rows use only red
    // and blue, since that depth holds two colours.
    const QList<QColor> two = {Red, Blue, Blue, Red, Blue, Red, Red, Red};
    for (Format format : AllFormats) {
        const QString name = formatName(format) + QLatin1Char(' ');
        QTest::newRow(qPrintable(name + "24 bits")) << format << 24 << eight;
        QTest::newRow(qPrintable(name + "32 bits")) << format << 32 << eight;
        QTest::newRow(qPrintable(name + "8 bits")) << format << 8 << eight;
        QTest::newRow(qPrintable(name + "4 bits")) << format << 4 << eight;
        QTest::newRow(qPrintable(name + "1 bit")) << format << 1 << two;
    }
}

void TestMetafilePlayer::bitmaps()
{
    QFETCH(Format, format);
    QFETCH(int, bitCount);
    QFETCH(QList<QColor>, colours);

    QImage source(4, 2, QImage::Format_RGB32);
    for (int i = 0; i < 8; ++i)
        source.setPixelColor(i % 4, i / 4, colours[i]);
    // Each bitmap pixel becomes a 40-pixel square.
    MetafileBuilder builder = wideClipArt(format);
    // The destination 10..170 by 10..90 pixels gives each of the 4 x 2 bitmap pixels a 40-pixel
    // square, whose centre is probed at 30 + 40 times the column or row.
    builder.stretchDib(scaled(QRect(10, 10, 160, 80)), source, bitCount);
    const QImage image = renderWide(builder);
    for (int i = 0; i < 8; ++i)
        VERIFY_PIXEL(image, QPoint(30 + 40 * (i % 4), 30 + 40 * (i / 4)), colours[i]);
    VERIFY_PIXEL(image, QPoint(5, 5), None);
    VERIFY_PIXEL(image, QPoint(175, 50), None);
}

void TestMetafilePlayer::otherBlits_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // A 4 x 2 bitmap copied pixel for pixel to (10, 10).
    QImage source(4, 2, QImage::Format_RGB32);
    const QList<QColor> colours = {Red, Green, Blue, White, Black, Magenta, Cyan, Red};
    for (int i = 0; i < 8; ++i)
        source.setPixelColor(i % 4, i / 4, colours[i]);
    const QByteArray dib = MetafileBuilder::packedDib(source, 24);
    // The header and colour table size lets the EMF records below place the DIB's header and bits
    // by separate offsets.
    const int infoSize = MetafileBuilder::dibInfoSize(dib);

    MetafileBuilder bitBlt = pixelPicture(Format::PlaceableWmf, 20, 20);
    // WMF parameters run in reverse order: after the ROP come source y and x 0, 0, height 2, width
    // 4, then destination y and x 10, 10, then the DIB.
    bitBlt.record(0x0940, le32({0x00cc0020}) + le16({0, 0, 2, 4, 10, 10}) + dib);
    QTest::newRow("wmf dib bitblt") << bitBlt.bytes();

    MetafileBuilder toDevice = pixelPicture(Format::PlaceableWmf, 20, 20);
    toDevice.record(0x0d33, le16({0, 2, 0, 0, 0, 2, 4, 10, 10}) + dib);
    QTest::newRow("wmf setdibtodev") << toDevice.bytes();

    MetafileBuilder emfBitBlt = pixelPicture(Format::Emf, 20, 20);
    const QByteArray identity = le32({0x3f800000, 0, 0, 0x3f800000, 0, 0});
    // Offsets count from the record's start: 8 bytes of type and size, 11 fields of 4 bytes and
    // the 24-byte transform make 76, and the six offset fields reach 100, where the DIB begins;
    // its bits start at 100 + infoSize. The bounds 10, 10 to 13, 11 are inclusive, 4 x 2 pixels.
    emfBitBlt.record(76, le32({10, 10, 13, 11, 10, 10, 4, 2, 0x00cc0020, 0, 0}) + identity
                             + le32({0, 0, 100, infoSize, 100 + infoSize, dib.size() - infoSize})
                             + dib);
    QTest::newRow("emf bitblt") << emfBitBlt.bytes();

    MetafileBuilder emfToDevice = pixelPicture(Format::Emf, 20, 20);
    // Here the 8 bytes of type and size and 17 fields of 4 bytes come to 76, the offset where the
    // DIB begins.
    emfToDevice.record(80, le32({10, 10, 13, 11, 10, 10, 0, 0, 4, 2, 76, infoSize,
                                 76 + infoSize, dib.size() - infoSize, 0, 0, 2})
                               + dib);
    QTest::newRow("emf setdibitstodevice") << emfToDevice.bytes();
}

void TestMetafilePlayer::otherBlits()
{
    QFETCH(QByteArray, bytes);
    const QImage image = MetafilePlayer::render(bytes, QSize());
    QCOMPARE(image.size(), QSize(20, 20));
    const QList<QColor> colours = {Red, Green, Blue, White, Black, Magenta, Cyan, Red};
    for (int i = 0; i < 8; ++i)
        VERIFY_PIXEL(image, QPoint(10 + i % 4, 10 + i / 4), colours[i]);
    VERIFY_PIXEL(image, QPoint(9, 10), None);
    VERIFY_PIXEL(image, QPoint(10, 12), None);
}

void TestMetafilePlayer::rasterOps_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<quint32>("rop");
    QTest::addColumn<QColor>("overBlack"); // where the bitmap is black
    QTest::addColumn<QColor>("overWhite");

    for (Format format : {Format::PlaceableWmf, Format::Emf}) {
        const QString name = formatName(format) + QLatin1Char(' ');
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(name + what));
        };
        // The picture is red under the bitmap and the brush green: AND keeps red over white and
        // black over black, XOR turns red over white into cyan, and pattern copy paints the green
        // brush whatever the bitmap holds.
        row("copy") << format << 0x00cc0020u << Black << White;
        row("and") << format << 0x008800c6u << Black << Red;
        row("or") << format << 0x00ee0086u << Red << White;
        row("xor") << format << 0x00660046u << Red << Cyan;
        row("inverted copy") << format << 0x00330008u << White << Black;
        row("blackness") << format << 0x00000042u << Black << Black;
        row("whiteness") << format << 0x00ff0062u << White << White;
        row("pattern copy") << format << 0x00f00021u << Green << Green;
        row("destination invert") << format << 0x00550009u << Cyan << Cyan;
    }
}

void TestMetafilePlayer::rasterOps()
{
    QFETCH(Format, format);
    QFETCH(quint32, rop);
    QFETCH(QColor, overBlack);
    QFETCH(QColor, overWhite);

    MetafileBuilder builder = pixelPicture(format, 100, 100);
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Red));
    builder.rectangle(QRect(0, 0, 100, 100));
    builder.selectObject(builder.createBrush(BsSolid, Green));
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixelColor(0, 0, Black);
    source.setPixelColor(1, 0, White);
    // The 2 x 1 bitmap stretched over the top half puts black on x 0..50 and white on x 50..100;
    // the bottom half keeps its red fill, checked at (50, 75).
    builder.stretchBlt(QRect(0, 0, 100, 50), source, rop);
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    VERIFY_PIXEL(image, QPoint(25, 25), overBlack);
    VERIFY_PIXEL(image, QPoint(75, 25), overWhite);
    VERIFY_PIXEL(image, QPoint(50, 75), Red);
}

void TestMetafilePlayer::hatchedBrushes_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("hatch");
    QTest::addColumn<bool>("rowsAlike");
    QTest::addColumn<bool>("columnsAlike");
    QTest::addColumn<bool>("downDiagonals"); // "\": a pixel matches its lower-right neighbour
    QTest::addColumn<bool>("upDiagonals");   // "/": it matches its upper-right neighbour
    QTest::addColumn<bool>("fullLines");     // some row and some column entirely drawn

    for (Format format : {Format::PlaceableWmf, Format::Emf}) {
        const QString name = formatName(format) + QLatin1Char(' ');
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(name + what));
        };
        // Each hatch is expected to show just the properties its row sets; the diagonal cross
        // shows none of them and has no full row or column.
        row("horizontal") << format << 0 << true << false << false << false << false;
        row("vertical") << format << 1 << false << true << false << false << false;
        row("forward diagonal") << format << 2 << false << false << true << false << false;
        row("backward diagonal") << format << 3 << false << false << false << true << false;
        row("cross") << format << 4 << false << false << false << false << true;
        row("diagonal cross") << format << 5 << false << false << false << false << false;
    }
}

void TestMetafilePlayer::hatchedBrushes()
{
    QFETCH(Format, format);
    QFETCH(int, hatch);
    QFETCH(bool, rowsAlike);
    QFETCH(bool, columnsAlike);
    QFETCH(bool, downDiagonals);
    QFETCH(bool, upDiagonals);
    QFETCH(bool, fullLines);

    MetafileBuilder builder = pixelPicture(format, 64, 64);
    // Transparent background mode leaves the gaps between hatch lines unpainted, so alpha alone
    // tells lines from gaps.
    builder.setBkMode(1);
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsHatched, Black, hatch));
    builder.rectangle(QRect(0, 0, 64, 64));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());

    // The 8-pixel margin keeps the lookups at x + 1, y + 1 and y - 1 inside the 64 x 64 image and
    // away from its edges.
    const QRect area(8, 8, 48, 48);
    bool rows = true, columns = true, down = true, up = true, anyRow = false, anyColumn = false;
    int drawn = 0;
    for (int y = area.top(); y < area.bottom(); ++y) {
        bool fullRow = true;
        for (int x = area.left(); x < area.right(); ++x) {
            const int here = alphaAt(image, x, y);
            drawn += here;
            fullRow = fullRow && here;
            rows = rows && here == alphaAt(image, x + 1, y);
            columns = columns && here == alphaAt(image, x, y + 1);
            down = down && here == alphaAt(image, x + 1, y + 1);
            up = up && here == alphaAt(image, x + 1, y - 1);
        }
        anyRow = anyRow || fullRow;
    }
    for (int x = area.left(); x < area.right(); ++x) {
        bool fullColumn = true;
        for (int y = area.top(); y < area.bottom(); ++y)
            fullColumn = fullColumn && alphaAt(image, x, y);
        anyColumn = anyColumn || fullColumn;
    }
    // Something drawn, and under half the area, rules out an empty or solid fill, either of which
    // would make every direction alike.
    QVERIFY(drawn > 0);
    QVERIFY(drawn < area.width() * area.height() / 2);
    QCOMPARE(rows, rowsAlike);
    QCOMPARE(columns, columnsAlike);
    QCOMPARE(down, downDiagonals);
    QCOMPARE(up, upDiagonals);
    QCOMPARE(anyRow && anyColumn, fullLines);
}

void TestMetafilePlayer::nullBrushAndOpaqueHatch_data()
{
    QTest::addColumn<Format>("format");
    for (Format format : {Format::PlaceableWmf, Format::Emf})
        QTest::newRow(qPrintable(formatName(format))) << format;
}

void TestMetafilePlayer::nullBrushAndOpaqueHatch()
{
    QFETCH(Format, format);
    MetafileBuilder builder = pixelPicture(format, 100, 50);
    // A frame with a null brush: only the outline shows.
    builder.selectObject(builder.createPen(0, 3, Black));
    builder.selectObject(builder.createBrush(BsNull, Red));
    builder.rectangle(QRect(5, 5, 40, 40));
    // Cross-hatched over an opaque yellow background.
    builder.setBkMode(2);
    builder.setBkColor(QColor(255, 255, 0));
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsHatched, Blue, 4));
    builder.rectangle(QRect(55, 5, 40, 40));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());

    VERIFY_PIXEL(image, QPoint(25, 25), None);
    VERIFY_PIXEL(image, QPoint(5, 25), Black);
    int yellow = 0;
    int blue = 0;
    for (int y = 10; y < 40; ++y) {
        for (int x = 60; x < 90; ++x) {
            // Opaque background mode must fill every gap, so each pixel of the hatched square is
            // fully opaque.
            QVERIFY(image.pixelColor(x, y).alpha() == 255);
            yellow += pixelMismatch(image, QPoint(x, y), QColor(255, 255, 0)).isEmpty();
            blue += pixelMismatch(image, QPoint(x, y), Blue).isEmpty();
        }
    }
    // The yellow background outnumbers the thin blue hatch lines, yet over 100 blue pixels in the
    // 30 x 30 sample show the hatch is drawn.
    QVERIFY(yellow > blue);
    QVERIFY(blue > 100);
}

void TestMetafilePlayer::patternBrush_data()
{
    QTest::addColumn<Format>("format");
    for (Format format : {Format::PlaceableWmf, Format::Emf})
        QTest::newRow(qPrintable(formatName(format))) << format;
}

void TestMetafilePlayer::patternBrush()
{
    QFETCH(Format, format);
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixelColor(0, 0, Red);
    checker.setPixelColor(1, 1, Red);
    checker.setPixelColor(1, 0, Blue);
    checker.setPixelColor(0, 1, Blue);
    MetafileBuilder builder = pixelPicture(format, 64, 64);
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createPatternBrush(checker));
    builder.rectangle(QRect(0, 0, 64, 64));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    // The pattern repeats pixel for pixel from the device origin.
    for (int y = 10; y < 14; ++y) {
        for (int x = 10; x < 14; ++x)
            VERIFY_PIXEL(image, QPoint(x, y), (x + y) % 2 ? Blue : Red);
    }
}

void TestMetafilePlayer::rop2_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("rop");
    QTest::addColumn<QColor>("expected");
    for (Format format : {Format::PlaceableWmf, Format::Emf}) {
        const QString name = formatName(format) + QLatin1Char(' ');
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(name + what));
        };
        // The R2 codes are those the row names give; not copy pen inverts the pen's green 0, 160,
        // 0 to 255, 95, 255.
        row("copy pen") << format << 13 << Green;
        row("nop") << format << 11 << Red;
        row("white") << format << 16 << White;
        row("black") << format << 1 << Black;
        row("not copy pen") << format << 4 << QColor(255, 95, 255);
    }
}

void TestMetafilePlayer::rop2()
{
    QFETCH(Format, format);
    QFETCH(int, rop);
    QFETCH(QColor, expected);
    MetafileBuilder builder = pixelPicture(format, 100, 100);
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Red));
    builder.rectangle(QRect(0, 0, 100, 100));
    builder.setRop2(rop);
    builder.selectObject(builder.createPen(0, 10, Green));
    builder.selectObject(builder.createBrush(BsSolid, Green));
    builder.rectangle(QRect(20, 20, 60, 60));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    // (50, 50) is the fill and (20, 50) the 10-pixel pen on the left edge, and both take the same
    // mix; (5, 5) outside keeps the red.
    VERIFY_PIXEL(image, QPoint(50, 50), expected);
    VERIFY_PIXEL(image, QPoint(20, 50), expected);
    VERIFY_PIXEL(image, QPoint(5, 5), Red);
}

void TestMetafilePlayer::arcs_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<ArcKind>("kind");
    QTest::addColumn<QList<Check>>("checks");

    // From the right-hand point counter-clockwise to the top one: the top-right quarter.
    for (Format format : {Format::PlaceableWmf, Format::Emf}) {
        const QString name = formatName(format) + QLatin1Char(' ');
        // Pie adds the wedge to the centre, so (60, 40) near it is blue; the chord cuts along y =
        // x - 50, from (100, 50) to (50, 0), which leaves (60, 40) outside and (85, 20) inside.
        QTest::newRow(qPrintable(name + "pie"))
            << format << ArcKind::Pie
            << QList<Check>{{{60, 40}, Blue}, {{85, 20}, Blue}, {{25, 75}, None},
                            {{25, 25}, None}, {{75, 75}, None}};
        QTest::newRow(qPrintable(name + "chord"))
            << format << ArcKind::Chord
            << QList<Check>{{{85, 20}, Blue}, {{60, 40}, None}, {{25, 75}, None}};
        // An arc is only its outline: (86, 15) lies about 50.2 from the centre (50, 50), on the
        // 3-pixel curve of radius 50.
        QTest::newRow(qPrintable(name + "arc"))
            << format << ArcKind::Arc
            << QList<Check>{{{85, 20}, None}, {{60, 40}, None}, {{86, 15}, Black}};
    }
}

void TestMetafilePlayer::arcs()
{
    QFETCH(Format, format);
    QFETCH(ArcKind, kind);
    QFETCH(QList<Check>, checks);
    MetafileBuilder builder = pixelPicture(format, 100, 100);
    // Only the arc gets a visible pen; pie and chord are checked by their fill alone.
    builder.selectObject(builder.createPen(kind == ArcKind::Arc ? 0 : PsNull, 3, Black));
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    builder.arc(kind, QRect(0, 0, 100, 100), QPoint(100, 50), QPoint(50, 0));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    verifyChecks(image, checks);
}

void TestMetafilePlayer::savedStateAndClip_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("restore");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<QColor>("lower");     // the brush in use after restoring
    QTest::addColumn<bool>("stillClipped");

    for (Format format : {Format::PlaceableWmf, Format::Emf}) {
        const QString name = formatName(format) + QLatin1Char(' ');
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(name + what));
        };
        // Restoring -1 after one save brings back the state before the clip, so the lower
        // rectangle is red and unclipped.
        row("restore the last") << format << 1 << -1 << false << Red << false;
        row("restore the first by number") << format << 1 << 1 << false << Red << false;
        row("restore two back") << format << 2 << -2 << false << Red << false;
        // With two saves, -1 undoes only the second, taken after the clip, so the clip stays while
        // the green brush selected later goes.
        row("restore one of two back") << format << 2 << -1 << false << Red << true;
        row("restore the second by number") << format << 2 << 2 << false << Red << true;
        row("excluded rectangle") << format << 1 << -1 << true << Red << false;
        // 0, and a count beyond the saves, restore nothing, so the green brush and the clip both
        // stay.
        row("restore nothing") << format << 1 << 0 << false << Green << true;
        row("restore beyond the saves") << format << 1 << -5 << false << Green << true;
    }
}

void TestMetafilePlayer::savedStateAndClip()
{
    QFETCH(Format, format);
    QFETCH(int, saves);
    QFETCH(int, restore);
    QFETCH(bool, exclude);
    QFETCH(QColor, lower);
    QFETCH(bool, stillClipped);

    MetafileBuilder builder = pixelPicture(format, 100, 100);
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Red));
    builder.saveDc();
    // Only the left half may be painted.
    if (exclude)
        builder.excludeClipRect(QRect(50, 0, 50, 100));
    else
        builder.intersectClipRect(QRect(0, 0, 50, 100));
    // The extra saves come after the clip, so they hold the clipped state with the red brush.
    for (int i = 1; i < saves; ++i)
        builder.saveDc();
    builder.selectObject(builder.createBrush(BsSolid, Green));
    // The upper rectangle is always drawn clipped and green; only what restoreDc undoes changes
    // the lower one.
    builder.rectangle(QRect(0, 0, 100, 50));
    builder.restoreDc(restore);
    builder.rectangle(QRect(0, 60, 100, 40));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());

    VERIFY_PIXEL(image, QPoint(25, 25), Green);
    VERIFY_PIXEL(image, QPoint(75, 25), None);
    VERIFY_PIXEL(image, QPoint(25, 80), lower);
    VERIFY_PIXEL(image, QPoint(75, 80), stillClipped ? None : lower);
}

void TestMetafilePlayer::emfPathsAndClipRegions()
{
    MetafileBuilder builder = MetafileBuilder::emf(QRect(0, 0, 100, 100));
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    // A triangle made as a path, filled: the lines draw nothing by themselves.
    builder.beginPath();
    builder.moveTo(0, 0);
    builder.lineTo(60, 0);
    builder.lineTo(0, 60);
    builder.endPath();
    builder.fillPath();
    // A clip region of two rectangles, in device units, then a fill across.
    QByteArray region = le32({32, 1, 2, 32, 0, 70, 100, 100});
    region += le32({0, 70, 20, 100, 80, 70, 100, 100});
    // Mode 5 replaces the clip with the region, so the red fill below shows only in the two
    // rectangles and (50, 85) between them stays empty.
    builder.record(75, le32({region.size(), 5}) + region);
    builder.selectObject(builder.createBrush(BsSolid, Red));
    builder.rectangle(QRect(0, 0, 100, 100));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    VERIFY_PIXEL(image, QPoint(10, 10), Blue);
    // (50, 40) lies beyond the path's edge, 50 + 40 > 60, so the path fill does not reach it.
    VERIFY_PIXEL(image, QPoint(50, 40), None);
    VERIFY_PIXEL(image, QPoint(10, 85), Red);
    VERIFY_PIXEL(image, QPoint(90, 85), Red);
    VERIFY_PIXEL(image, QPoint(50, 85), None);
}

void TestMetafilePlayer::emfFrameOfAFinerDevice()
{
    // 300 device pixels make the frame's 25.4 millimetres, drawn at 96 dpi.
    MetafileBuilder builder = MetafileBuilder::emf(QRect(0, 0, 299, 149), QRect(0, 0, 2540, 1270),
                                                   QSize(3000, 3000), QSize(254, 254));
    builder.selectObject(builder.createPen(PsNull, 0, Black));
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    // 150 pixels at 300 dpi are half an inch, 48 pixels at 96 dpi, so the square covers 0..48 of
    // the 96 x 48 image: (46, 40) is blue and (50, 24) is not.
    builder.rectangle(QRect(0, 0, 150, 150));
    const QImage image = MetafilePlayer::render(builder.bytes(), QSize());
    QCOMPARE(image.size(), QSize(96, 48));
    VERIFY_PIXEL(image, QPoint(20, 24), Blue);
    VERIFY_PIXEL(image, QPoint(46, 40), Blue);
    VERIFY_PIXEL(image, QPoint(50, 24), None);
}

void TestMetafilePlayer::skipsUnknownRecords_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<quint32>("type");
    for (Format format : AllFormats)
        QTest::newRow(qPrintable(formatName(format)))
            << format << (format == Format::Emf ? 0x7777u : 0x0999u);
}

void TestMetafilePlayer::skipsUnknownRecords()
{
    QFETCH(Format, format);
    QFETCH(quint32, type);
    MetafileBuilder builder = wideClipArt(format);
    // One unknown record carries 40 bytes and the other none, and both must be stepped over for
    // the rectangle after them to show.
    builder.record(type, QByteArray(40, '\x7f'));
    builder.selectObject(builder.createBrush(BsSolid, Blue));
    builder.record(type, {});
    builder.rectangle(scaled(QRect(10, 10, 50, 50)));
    const QImage image = renderWide(builder);
    VERIFY_PIXEL(image, QPoint(30, 30), Blue);
}

void TestMetafilePlayer::brokenInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("throws");

    const QByteArray emf = MetafileBuilder::emf(QRect(0, 0, 64, 64)).bytes();
    MetafileBuilder placeable = pixelPicture(Format::PlaceableWmf, 64, 64);
    placeable.selectObject(placeable.createBrush(BsSolid, Blue));
    const QByteArray wmf = placeable.bytes();

    // Rows marked true must throw OrvaError, as nothing in them can be sized; rows marked false
    // must still yield an image within 256 x 256 despite the damaged records.
    QTest::newRow("empty") << QByteArray() << true;
    QByteArray random(4096, '\0');
    // A fixed seed makes the random bytes the same on every run.
    QRandomGenerator generator(7);
    for (char& c : random)
        c = char(generator.bounded(256));
    QTest::newRow("random") << random << true;
    QTest::newRow("placeable key alone") << wmf.left(4) << true;
    QTest::newRow("placeable header cut short") << wmf.left(30) << true;
    QTest::newRow("empty bounding box")
        << MetafileBuilder::placeableWmf(QRect(0, 0, 0, 0), 1440).bytes() << true;
    QTest::newRow("plain metafile without size or drawing") << MetafileBuilder::wmf().bytes()
                                                            << true;
    QTest::newRow("emf header cut short") << emf.left(60) << true;
    QByteArray longHeader = emf;
    // Byte 4 of an EMF header holds the header's size; 0x7fffffff claims far more than the file
    // has.
    qToLittleEndian<quint32>(0x7fffffff, longHeader.data() + 4);
    QTest::newRow("emf header longer than the file") << longHeader << true;
    QTest::newRow("emf without frame or bounds")
        << MetafileBuilder::emf(QRect(0, 0, -5, -5), QRect(0, 0, 1, 1), QSize(1, 1), QSize(1, 1))
               .bytes()
        << true;

    // Copies the placeable picture and puts one record before its end record.
    const auto wmfWith = [&](quint16 function, const QByteArray& parameters) {
        QByteArray bytes = wmf;
        appendWmfRecord(bytes, function, parameters);
        return bytes;
    };
    QByteArray zeroSize = wmf;
    // Inserted before the end record, a record whose size field is 0 words.
    zeroSize.insert(zeroSize.size() - 6, le32({0}) + le16({0x041b}));
    QTest::newRow("record size 0") << zeroSize << false;
    QByteArray hugeSize = wmf;
    // A record claiming 0x7fffffff words, with four parameters behind it.
    hugeSize.insert(hugeSize.size() - 6, le32({0x7fffffff}) + le16({0x041b, 1, 2, 3, 4}));
    QTest::newRow("record longer than the file") << hugeSize << false;
    QTest::newRow("polygon count beyond the record")
        << wmfWith(0x0324, le16({30000, 0, 0, 10, 10, 0, 10})) << false;
    QTest::newRow("negative polygon count") << wmfWith(0x0324, le16({-5, 0, 0})) << false;
    QTest::newRow("polypolygon counts beyond the record")
        << wmfWith(0x0538, le16({2, 65535, 65535, 0, 0})) << false;
    QTest::newRow("polypolygon with more polygons than the record")
        << wmfWith(0x0538, le16({65535, 3})) << false;
    QTest::newRow("select beyond the object table") << wmfWith(0x012d, le16({60000})) << false;
    QTest::newRow("delete beyond the object table") << wmfWith(0x01f0, le16({65535})) << false;
    QTest::newRow("zero window extent") << wmfWith(0x020c, le16({0, 0})) << false;
    QTest::newRow("zero scale") << wmfWith(0x0410, le16({0, 5, 0, 5})) << false;
    QTest::newRow("restore without save") << wmfWith(0x0127, le16({-3})) << false;
    QTest::newRow("text longer than the record") << wmfWith(0x0521, le16({32000, 0x4141}))
                                                 << false;
    QTest::newRow("ext text longer than the record")
        << wmfWith(0x0a32, le16({10, 10, 32000, 6, 0, 0, 5, 5})) << false;
    QByteArray hugeFont = wmf;
    // The placeable picture's brush holds slot 0, so this font takes slot 1, which the select
    // record names; the text record then draws four characters with it.
    appendWmfRecord(hugeFont, 0x02fb, le16({-32768, 32767, 900, 0, 1000}) + QByteArray(40, 'A'));
    appendWmfRecord(hugeFont, 0x012d, le16({1}));
    appendWmfRecord(hugeFont, 0x0521, le16({4}) + "WWWW" + le16({0, 0}));
    QTest::newRow("huge font") << hugeFont << false;
    // A bitmap header claiming 30000 x 30000 pixels over a few bytes.
    const QByteArray hugeDib = le32({40, 30000, 30000}) + le16({1, 24}) + le32({0, 0, 0, 0, 0, 0})
        + QByteArray(64, '\x55');
    QTest::newRow("30000 x 30000 DIB claim")
        << wmfWith(0x0f43, le32({0x00cc0020}) + le16({0, 100, 100, 0, 0, 64, 64, 0, 0}) + hugeDib)
        << false;
    // The colour count field holds -1, read as 0xffffffff entries, over 64 bytes of data.
    const QByteArray manyColours = le32({40, 4, 4}) + le16({1, 8}) + le32({0, 0, 0, 0, -1, 0})
        + QByteArray(64, '\x01');
    QTest::newRow("colour table beyond the record")
        << wmfWith(0x0f43, le32({0x00cc0020}) + le16({0, 4, 4, 0, 0, 64, 64, 0, 0}) + manyColours)
        << false;
    QByteArray runLength = le32({40, 64, 64}) + le16({1, 8}) + le32({1, 0, 0, 0, 2, 0});
    runLength += le32({0x00ff00ff, 0x0000ffff});
    for (int i = 0; i < 200; ++i)
        runLength += QByteArray::fromHex(i % 3 ? "ff01" : "0002ffff");
    QTest::newRow("run-length bitmap that runs off")
        << wmfWith(0x0f43, le32({0x00cc0020}) + le16({0, 64, 64, 0, 0, 64, 64, 0, 0}) + runLength)
        << false;
    QTest::newRow("pattern brush from a broken DIB")
        << wmfWith(0x0142, le16({5, 0}) + le32({40, -1, 0})) << false;
    QTest::newRow("region with more scans than the record")
        << wmfWith(0x06ff, le16({0, 6, 0, 0, 0, 30000, 0, 0, 0, 10, 10, 2, 0, 10})) << false;
    QByteArray manyObjects;
    // 70000 created objects exceed what 16-bit indexes can name; the select of 65534 picks a slot
    // near the top. The concatenation below cuts the end record off the picture and adds none.
    for (int i = 0; i < 70000; ++i)
        appendWmfRecord(manyObjects, 0x02fc, le16({0, 0xff, 0, 0}));
    appendWmfRecord(manyObjects, 0x012d, le16({65534}));
    QTest::newRow("more objects than a table holds")
        << wmf.left(wmf.size() - 6) + manyObjects << false;
    QByteArray deepSaves;
    // 20000 saves, then a restore 30000 back, more than were saved.
    for (int i = 0; i < 20000; ++i)
        appendWmfRecord(deepSaves, 0x001e, {});
    appendWmfRecord(deepSaves, 0x0127, le16({-30000}));
    QTest::newRow("deep saves") << wmf.left(wmf.size() - 6) + deepSaves << false;

    // Each EMF case puts one record between a selected blue brush and a rectangle, so the picture
    // still has something to draw after the damage.
    const auto emfWith = [&](quint32 type, const QByteArray& parameters) {
        MetafileBuilder builder = MetafileBuilder::emf(QRect(0, 0, 64, 64));
        builder.selectObject(builder.createBrush(BsSolid, Blue));
        builder.record(type, parameters);
        builder.rectangle(QRect(0, 0, 64, 64));
        return builder.bytes();
    };
    // The record after the header, a brush and its selection.
    const int recordSize = 108 + 24 + 12 + 4;
    QByteArray emfZero = emfWith(43, le32({0, 0, 10, 10}));
    qToLittleEndian<quint32>(0, emfZero.data() + recordSize);
    QTest::newRow("emf record size 0") << emfZero << false;
    QByteArray emfOdd = emfWith(43, le32({0, 0, 10, 10}));
    // 27 is not a multiple of 4.
    qToLittleEndian<quint32>(27, emfOdd.data() + recordSize);
    QTest::newRow("emf record size not a multiple of 4") << emfOdd << false;
    QTest::newRow("emf polygon count beyond the record")
        << emfWith(86, le32({0, 0, 0, 0, 0x7fffffff, 0})) << false;
    QTest::newRow("emf polypolygon counts that do not add up")
        << emfWith(91, le32({0, 0, 0, 0, 2, 1, 0x7fffffff, 0x7fffffff})) << false;
    QTest::newRow("emf stock object out of range") << emfWith(37, le32({0xffffffff})) << false;
    QTest::newRow("emf object index out of range") << emfWith(37, le32({0x7ffffff0})) << false;
    QTest::newRow("emf singular world transform")
        << emfWith(35, le32({0, 0, 0, 0, 0, 0})) << false;
    // 0x7fc00000 is a NaN in the transform's float fields; the next row's 0x7f000000 is a float
    // near 1.7e38.
    QTest::newRow("emf world transform of NaN")
        << emfWith(35, le32({0x7fc00000, 0, 0, 0x7fc00000, 0, 0})) << false;
    QTest::newRow("emf huge world transform")
        << emfWith(35, le32({0x7f000000, 0, 0, 0x7f000000, 0, 0})) << false;
    QTest::newRow("emf text with more characters than the record")
        << emfWith(84, le32({0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7fffffff, 76, 0, 0, 0, 10, 10, 0}))
        << false;
    QTest::newRow("emf bitmap offsets outside the record")
        << emfWith(81, le32({0, 0, 0, 0, 0, 0, 0, 0, 64, 64, 0x7ffffff0, 40, 0xfffffff0, 1000, 0,
                             0x00cc0020, 64, 64}))
        << false;
    QTest::newRow("emf clip region with more rectangles than the record")
        << emfWith(75, le32({48, 1, 32, 1, 0x7fffffff, 0, 0, 0, 10, 10, 0, 0, 5, 5})) << false;
    QTest::newRow("emf path records without a path") << emfWith(62, le32({0, 0, 0, 0})) << false;
    QTest::newRow("emf font with a short record") << emfWith(82, le32({1, -20})) << false;
    MetafileBuilder wideFont = MetafileBuilder::emf(QRect(0, 0, 64, 64));
    MetafileBuilder::Font font;
    // A width of 2,000,000,000 logical units.
    font.width = 2000000000;
    wideFont.selectObject(wideFont.createFont(font));
    wideFont.textOut(5, 5, QStringLiteral("W"));
    QTest::newRow("emf font wider than an int") << wideFont.bytes() << false;
}

void TestMetafilePlayer::brokenInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, throws);
    QImage image;
    bool threw = false;
    try {
        image = MetafilePlayer::render(bytes, QSize(256, 256));
    } catch (const OrvaError&) {
        threw = true;
    }
    QCOMPARE(threw, throws);
    // Not throwing is only half the rule: the image must exist and fit the requested 256 x 256.
    if (!throws) {
        QVERIFY(!image.isNull());
        QVERIFY(image.width() <= 256 && image.height() <= 256);
    }
}

void TestMetafilePlayer::workBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("recordLimit");
    QTest::addColumn<qint64>("mostRecords"); // played at most
    QTest::addColumn<QString>("stoppedBecause"); // part of the reason; "" when drawn whole

    const qint64 defaultRecords = MetafileLimits().records;
    const QByteArray hostile = MetafileBuilder::wideXorLines(1000, 4096);
    // Each line is as wide as the 4096-pixel picture and mixed with XOR, so painting hits its
    // limit long before 1000 lines: at most 200 records on a card, 40 at full size.
    QTest::newRow("wide XOR lines, on a card") << hostile << QSize(4096, 218) << defaultRecords
                                               << qint64(200) << "paints more than";
    QTest::newRow("wide XOR lines, at full size") << hostile << QSize(4096, 4096) << defaultRecords
                                                  << qint64(40) << "paints more than";

    MetafileBuilder many = MetafileBuilder::placeableWmf(QRect(0, 0, 100, 100), 96);
    for (int i = 0; i < 3000; ++i)
        many.setBkMode(1);
    // 3000 identical records against a limit of 1000 stop at exactly the limit.
    QTest::newRow("more records than allowed") << many.bytes() << QSize(100, 100) << qint64(1000)
                                               << qint64(1000) << "more than 1,000 records";

    // Clip art of many thin lines across the picture is charged by what the
    // lines cover, not by their bounds, and is drawn whole.
    MetafileBuilder lines = MetafileBuilder::placeableWmf(QRect(0, 0, 1000, 1000), 96);
    lines.selectObject(lines.createPen(0, 1, QColor(0, 0, 0)));
    // 2000 moveTo and lineTo pairs are 4000 records; with the pen's creation and selection that is
    // 4002, within the 4004 allowed.
    for (int i = 0; i < 2000; ++i) {
        lines.moveTo(0, i % 1000);
        lines.lineTo(1000, 1000 - i % 1000);
    }
    QTest::newRow("thin lines across the picture") << lines.bytes() << QSize(1000, 1000)
                                                   << defaultRecords << qint64(4004) << "";
}

void TestMetafilePlayer::workBudget()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(qint64, recordLimit);
    QFETCH(qint64, mostRecords);
    QFETCH(QString, stoppedBecause);

    MetafileLimits limits;
    limits.records = recordLimit;
    limits.milliseconds = std::numeric_limits<qint64>::max(); // counted work only, never the clock
    const MetafilePlayer::Drawing drawing = MetafilePlayer::draw(bytes, size, limits);
    // The count of records actually played must stay within the row's bound.
    QVERIFY2(drawing.records <= mostRecords, qPrintable(QString::number(drawing.records)));
    const double pictureArea = double(drawing.image.width()) * drawing.image.height();
    // The allowance scales with the picture's area and is clamped between the limits' minimum and
    // maximum; whatever stopped the drawing, painted area may not pass it.
    const double paintLimit = qBound(double(limits.minPaintedArea),
                                     pictureArea * limits.paintedAreaPerPictureArea,
                                     double(limits.maxPaintedArea));
    QVERIFY(drawing.paintedArea <= paintLimit);
    if (stoppedBecause.isEmpty()) {
        QVERIFY2(drawing.complete(), qPrintable(drawing.stoppedBecause));
        // A drawing that finished must also have painted under 16 times the picture's area.
        QVERIFY(drawing.paintedArea < pictureArea * 16);
    } else {
        QVERIFY2(drawing.stoppedBecause.contains(stoppedBecause), qPrintable(drawing.stoppedBecause));
    }
}

void TestMetafilePlayer::hugeTextStaysSmall_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // Found by fuzzing: a 512-byte EMF whose font is 655,336 units high and
    // turned, drawn at 8,192 pixels, took 700 MB and 2 s for a few characters.
    const QByteArray found = QByteArray::fromHex(
        "010000006c00000000000000000000002b01000063000000000000003f0d030000000000560a000020454d4600000100"
        "000200000900000002000000000000000000000000000000c0030000c0030000fe000000fe0000000000000000000000"
        "0000000030e0030030e00300520000006800000001000000e8ff0900ffffffffffff7479706590000100000000000000"
        "00000000440065006a006100560075002000530061006e00730000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000250000000c00000001000000120000000c0000000100000018000000"
        "0c0000008000000054000000900000000000000000000000ffffffffffffffff0100000000000000000000000a000000"
        "0a0000000b0000004c000000000000000000000000000000ffffffffffffffff6400000055006e00690063006f006400"
        "00250000000c00000001000000120000000c00000001000000180000000c000000800000000000001400000014000000"
        "1400000014000000160000000c0000000200000054000000580000000001000000000000ffffffffffffffff01000000"
        "0000000000000000220100003c000000050000004c00000004000000c800000032000000220100005a00000000000000"
        "7200690067006800740000000e00000014000000000000001000000014000000");
    // The same bytes at three target sizes: a wide card, a square and a thumbnail.
    QTest::newRow("fuzzed, on a card") << found << QSize(4096, 218);
    QTest::newRow("fuzzed, square") << found << QSize(218, 218);
    QTest::newRow("fuzzed, thumbnail") << found << QSize(64, 48);
}

// Text far taller than any card shows is drawn at a bounded size: what it
// takes is bounded however large the font says it is.
void TestMetafilePlayer::hugeTextStaysSmall()
{
    // Where allocations are not counted, the test is skipped rather than passed without measuring.
    if (!AllocationCounter::available())
        QSKIP("allocations are not counted in this build");
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    MetafileLimits limits;
    limits.milliseconds = std::numeric_limits<qint64>::max(); // counted work only, never the clock
    // The scope measures the peak of allocations above where they stood when it was made, so the
    // 64 MiB ceiling applies to draw's own use.
    const AllocationCounter::Scope scope;
    const MetafilePlayer::Drawing drawing = MetafilePlayer::draw(bytes, size, limits);
    QVERIFY(!drawing.image.isNull());
    QVERIFY2(scope.peakAboveStart() < 64 * 1024 * 1024, qPrintable(QString::number(scope.peakAboveStart())));
}

void TestMetafilePlayer::farReachingShapesShowTheirPart_data()
{
    QTest::addColumn<int>("penStyle");
    QTest::addColumn<int>("brushStyle");
    // A solid or dashed outline with no fill, or a fill with no outline.
    QTest::newRow("solid line") << 0 << BsNull;
    QTest::newRow("dashed line") << 1 << BsNull;
    QTest::newRow("filled, no pen") << PsNull << BsSolid;
}

// A turned shape millions of pixels long is cut a little beyond the picture
// before it is drawn (found by fuzzing: Qt's rasterizer walked the whole of
// it, seconds for one rectangle); the part in the picture shows as before.
void TestMetafilePlayer::farReachingShapesShowTheirPart()
{
    QFETCH(int, penStyle);
    QFETCH(int, brushStyle);
    MetafileBuilder builder = MetafileBuilder::emf(QRect(0, 0, 200, 100));
    // Turned 30 degrees about the picture's centre, (100, 50).
    builder.setWorldTransform(QTransform().translate(100, 50).rotate(30));
    builder.selectObject(builder.createPen(penStyle, 3, Black));
    builder.selectObject(builder.createBrush(brushStyle, Black));
    // 10,000,000 units long and 6 high, the rectangle reaches far past the 200 x 100 picture in
    // both directions.
    builder.rectangle(QRect(-5'000'000, -3, 10'000'000, 6));
    MetafileLimits limits;
    limits.milliseconds = std::numeric_limits<qint64>::max(); // counted work only, never the clock
    // The drawing must finish whole: cutting the shape has to keep its cost down without stopping
    // it.
    const MetafilePlayer::Drawing drawing = MetafilePlayer::draw(builder.bytes(), QSize(200, 100), limits);
    QVERIFY2(drawing.complete(), qPrintable(drawing.stoppedBecause));
    // Along the shape, through the middle of the picture and on to its edges.
    int dark = 0;
    const int samples = 9;
    for (int i = 0; i < samples; ++i) {
        // Samples run from -80 to 80 along the shape in steps of 20; at 80 the point is about (100
        // + 80 x 0.866, 50 + 40), (169, 90), still inside.
        const double along = (i - samples / 2) * 20.0;
        const QPoint at = QTransform().translate(100, 50).rotate(30).map(QPointF(along, 0)).toPoint();
        bool found = false;
        // A dark, mostly opaque pixel anywhere in the 5 x 5 neighbourhood counts as a hit, which
        // allows for rounding of the turned shape.
        for (int dy = -2; dy <= 2 && !found; ++dy)
            for (int dx = -2; dx <= 2 && !found; ++dx)
                found = qGray(drawing.image.pixel(at + QPoint(dx, dy))) < 128
                    && qAlpha(drawing.image.pixel(at + QPoint(dx, dy))) > 128;
        dark += found;
    }
    // Up to two samples may miss, which lets a dash gap fall on a sample.
    QVERIFY2(dark >= samples - 2, qPrintable(QString::number(dark)));
}

// QTEST_MAIN gives a GUI application, which text drawing with fonts needs, unlike the GUI-less
// clip-art test.
QTEST_MAIN(TestMetafilePlayer)
#include "tst_metafileplayer.moc"
