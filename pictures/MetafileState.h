#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>

// The drawing state both metafile formats share: what their records set and
// what a SAVEDC keeps. Values follow the Windows constants the records carry.
namespace MetafileState {

enum MapMode {
    MmText = 1,
    MmLoMetric = 2,
    MmHiMetric = 3,
    MmLoEnglish = 4,
    MmHiEnglish = 5,
    MmTwips = 6,
    MmIsotropic = 7,
    MmAnisotropic = 8,
};

enum PenStyle {
    PsSolid = 0,
    PsDash = 1,
    PsDot = 2,
    PsDashDot = 3,
    PsDashDotDot = 4,
    PsNull = 5,
    PsInsideFrame = 6,
    PsUserStyle = 7,
    PsAlternate = 8,
    PsStyleMask = 0x000f,
    PsEndCapSquare = 0x0100,
    PsEndCapFlat = 0x0200,
    PsEndCapMask = 0x0f00,
    PsJoinBevel = 0x1000,
    PsJoinMiter = 0x2000,
    PsJoinMask = 0xf000,
};

enum TextAlign {
    TaUpdateCp = 0x0001,
    TaRight = 0x0002,
    TaCenter = 0x0006,
    TaBottom = 0x0008,
    TaBaseline = 0x0018,
};

enum TextOutOptions {
    EtoOpaque = 0x0002,
    EtoClipped = 0x0004,
    EtoGlyphIndex = 0x0010,
    EtoNoRect = 0x0100,
    EtoPdy = 0x2000,
};

enum Rop2 {
    R2Black = 1,
    R2NotMergePen = 2,
    R2MaskNotPen = 3,
    R2NotCopyPen = 4,
    R2MaskPenNot = 5,
    R2Not = 6,
    R2XorPen = 7,
    R2NotMaskPen = 8,
    R2MaskPen = 9,
    R2NotXorPen = 10,
    R2Nop = 11,
    R2MergeNotPen = 12,
    R2CopyPen = 13,
    R2MergePenNot = 14,
    R2MergePen = 15,
    R2White = 16,
};

enum RasterOp : quint32 {
    Blackness = 0x00000042,
    NotSrcErase = 0x001100a6,
    NotSrcCopy = 0x00330008,
    SrcErase = 0x00440328,
    DstInvert = 0x00550009,
    PatInvert = 0x005a0049,
    SrcInvert = 0x00660046,
    SrcAnd = 0x008800c6,
    DstCopy = 0x00aa0029,
    MergePaint = 0x00bb0226,
    MergeCopy = 0x00c000ca,
    SrcCopy = 0x00cc0020,
    SrcPaint = 0x00ee0086,
    PatCopy = 0x00f00021,
    PatPaint = 0x00fb0a09,
    Whiteness = 0x00ff0062,
};

enum RegionMode {
    RgnAnd = 1,
    RgnOr = 2,
    RgnXor = 3,
    RgnDiff = 4,
    RgnCopy = 5,
};

struct Pen {
    int style = PsSolid;
    double width = 0; // logical units; 0 draws one pixel wide
    QColor colour = Qt::black;
    QList<double> dashes; // user styles, logical units
};

struct Brush {
    enum Kind { Solid, Null, Hatched, Pattern };
    Kind kind = Solid;
    QColor colour = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct Font {
    QString face;
    double height = 0; // logical units; negative is the character height, positive the cell's
    double width = 0;
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
};

// An entry of the object table. Palettes and the like only hold their slot,
// because the formats number objects by the order they were made in.
struct Object {
    enum Kind { Pen, Brush, Font, Region, Placeholder };
    Kind kind = Placeholder;
    MetafileState::Pen pen;
    MetafileState::Brush brush;
    MetafileState::Font font;
    QPainterPath region; // logical units
};

struct DeviceContext {
    int mapMode = MmText;
    QPointF windowOrg;
    QSizeF windowExt = {1, 1};
    QPointF viewportOrg;
    QSizeF viewportExt = {1, 1};
    QTransform world;

    Pen pen;
    Brush brush;
    Font font;
    QColor textColour = Qt::black;
    QColor backgroundColour = Qt::white;
    bool opaqueBackground = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int rop2 = R2CopyPen;
    int textAlign = 0;
    bool clockwiseArcs = false;
    QPointF position; // logical units

    bool clipped = false;
    QPainterPath clip; // target units
};

} // namespace MetafileState
