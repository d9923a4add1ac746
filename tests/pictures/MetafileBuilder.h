#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTransform>

// Writes small Windows metafiles, WMF or EMF, one record at a time, for the
// metafile tests and the fuzzing seeds. The drawing calls take the same
// arguments for both formats and write each format's own record; objects
// are numbered the way the format numbers them, and the calls that create
// one return its number.
class MetafileBuilder {
public:
    enum class Format { Wmf, PlaceableWmf, Emf };
    enum class ArcKind { Arc, Chord, Pie };

    struct Font {
        int height = -20;
        int width = 0;
        int weight = 400;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        int escapement = 0;
        int charset = 0;
        QString face = QStringLiteral("DejaVu Sans");
    };

    // A WMF without the placeable header.
    static MetafileBuilder wmf();
    // A WMF whose placeable header gives the bounding box in units of 1/inch inch.
    static MetafileBuilder placeableWmf(const QRect& box, int inch);
    // An EMF whose frame covers the given device pixels of a 96 dpi reference device.
    static MetafileBuilder emf(const QRect& bounds);
    // An EMF with every header figure given: the frame in hundredths of a millimetre.
    static MetafileBuilder emf(const QRect& bounds, const QRect& frame, const QSize& devicePixels,
                               const QSize& deviceMillimetres);

    Format format() const { return m_format; }
    bool isEmf() const { return m_format == Format::Emf; }

    // A record of any type with its parameters as they go in the file.
    void record(quint32 type, const QByteArray& parameters);

    void setMapMode(int mode);
    void setWindowOrg(int x, int y);
    void setWindowExt(int width, int height);
    void setViewportOrg(int x, int y);
    void setViewportExt(int width, int height);
    void setBkMode(int mode);
    void setBkColor(const QColor& colour);
    void setTextColor(const QColor& colour);
    void setTextAlign(int align);
    void setPolyFillMode(int mode);
    void setRop2(int rop);

    int createPen(int style, int width, const QColor& colour);
    int createBrush(int style, const QColor& colour, int hatch = 0);
    int createPatternBrush(const QImage& pattern);
    int createFont(const Font& font);
    void selectObject(int index);
    void deleteObject(int index);

    void saveDc();
    void restoreDc(int which);
    void intersectClipRect(const QRect& rect);
    void excludeClipRect(const QRect& rect);

    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void polyline(const QPolygon& points);
    void polygon(const QPolygon& points);
    void polyPolygon(const QList<QPolygon>& polygons);
    // The rectangles go as Windows takes them: the corners left-top and right-bottom.
    void rectangle(const QRect& rect);
    void ellipse(const QRect& rect);
    void roundRect(const QRect& rect, int cornerWidth, int cornerHeight);
    void arc(ArcKind kind, const QRect& box, const QPoint& start, const QPoint& end);
    void textOut(int x, int y, const QString& text);
    void extTextOut(int x, int y, const QString& text, int options, const QRect& rect,
                    const QList<int>& dx = {});
    // STRETCHDIB or STRETCHDIBITS of the whole image into the destination.
    void stretchDib(const QRect& destination, const QImage& image, int bitCount = 24,
                    quint32 rop = 0x00cc0020);
    // DIBSTRETCHBLT or STRETCHBLT of the whole image, a 24-bit bitmap.
    void stretchBlt(const QRect& destination, const QImage& image, quint32 rop);
    void patBlt(const QRect& destination, quint32 rop);

    // EMF only.
    void setWorldTransform(const QTransform& transform);
    void modifyWorldTransform(const QTransform& transform, int mode);
    void beginPath();
    void endPath();
    void fillPath();

    // The finished file: header figures filled in and the end record added.
    QByteArray bytes() const;

    // A hostile picture of a few kilobytes: a placeable WMF side pixels
    // square at 96 dpi whose lines, each as wide as the picture, are mixed
    // into it with XOR, so that every line costs a pass over every pixel.
    static QByteArray wideXorLines(int lines, int side);

    // The image as a packed DIB of the given depth, bottom-up unless topDown.
    // Depths up to 8 use a colour table of the image's colours, which must fit.
    static QByteArray packedDib(const QImage& image, int bitCount, bool topDown = false);
    // The size of a packed DIB's header and colour table.
    static int dibInfoSize(const QByteArray& packed);

private:
    explicit MetafileBuilder(Format format);
    int newObject();

    Format m_format;
    QRect m_box;
    int m_inch = 1440;
    QRect m_frame;
    QSize m_devicePixels;
    QSize m_deviceMillimetres;
    QByteArray m_records;
    int m_recordCount = 0;
    quint32 m_largestRecord = 0;
    QList<bool> m_used; // object slots
};
