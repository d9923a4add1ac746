/*
 * Plays metafile drawing records onto a QPainter, or only measures them when no painter is given.
 * The device-context state (mapping mode, extents, world transform, pen, brush, font, clip and
 * current position) lives in m_dc, with a bounded stack of saved copies and an object table whose
 * freed slots are reused. Each drawing call builds a QPainterPath in logical units and passes it
 * to shape(). shape() either appends it, mapped to device units, to the open path bracket, or
 * hands it to paint(). paint() grows the bounds, charges the area covered to MetafileWork, pushes
 * the pending clip and then fills and strokes. Coordinates chain logical → device → target → the
 * painter's own transform m_base, and the clip is kept in target units and pushed to the painter
 * only when m_clipDirty is set.
 */
#include "pictures/MetafileCanvas.h"

#include "pictures/DibImage.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>
#include <cmath>

using namespace MetafileState;

namespace {

// Object tables are numbered with 16 bits in both formats.
constexpr int MaxObjects = 65535;
// Deeper SAVEDC nesting than this is ignored rather than remembered.
constexpr size_t MaxSavedStates = 4096;
// Text taller than this many pixels of the device is drawn at this height,
// and wider than this many times its usual width at this width: Qt renders
// every glyph as an image of its size on the device (a colour font, or a
// rotated one), and a glyph 8192 pixels high took hundreds of megabytes for
// one character. No card or preview shows text that large.
constexpr double MaxTextPixels = 1024;
constexpr double MaxTextStretch = 1000; // percent
// Pen widths are capped at this many target units before stroking, so a huge logical width cannot
// make QPen trace an enormous outline.
constexpr double MaxPenPixels = 16384;
// Lines are cut this many device pixels beyond the picture: nothing there
// shows, but Qt's rasterizer walks the whole length of a line, and a turned
// rectangle millions of pixels long took seconds to stroke.
constexpr double MaxStrokeReach = 16384;

// True only when all six affine coefficients are finite numbers; transforms failing this are
// refused or treated as unusable.
bool isFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21())
        && std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// How far one unit of the transform's source reaches on average.
double scaleOf(const QTransform& t)
{
    // Square root of the absolute determinant, the geometric mean of the two axis scales,
    // unchanged by rotation: a transform scaling x by 2 and y by 8 gives sqrt(16) = 4.
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// The part of the segment from a to b inside the rectangle, as fractions of
// the segment (Liang-Barsky); false when none of it is.
bool clipSegment(const QPointF& a, const QPointF& b, const QRectF& rect, double& t0, double& t1)
{
    // t0 and t1 narrow from the whole segment to its entry and exit fractions. Example: a=(-10,0),
    // b=(10,0) against x from 0 to 5 gives t0 = -10/-20 = 0.5 and t1 = 15/20 = 0.75, the part from
    // x=0 to x=5.
    t0 = 0;
    t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A zero p means the segment runs parallel to that edge, so it is wholly outside when q is
        // negative and otherwise that edge cannot cut it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = qMax(t0, r);
        else
            t1 = qMin(t1, r);
        if (t0 > t1)
            return false;
    }
    // Non-finite coordinates can leave non-finite fractions; those count as no visible part.
    return std::isfinite(t0) && std::isfinite(t1);
}

QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    // Normalizing lets rectangles given with swapped corners (negative width or height) still make
    // a positively sized path.
    path.addRect(rect.normalized());
    return path;
}

Qt::BrushStyle hatchStyle(int hatch)
{
    // Hatch numbers 0 to 5 pick a Qt pattern; any other number fills solidly in the brush colour.
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2: // down from left to right, as Qt's forward diagonals go
        return Qt::FDiagPattern;
    case 3: // up from left to right
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    case 5:
        return Qt::DiagCrossPattern;
    default:
        return Qt::SolidPattern;
    }
}

} // namespace

MetafileCanvas::MetafileCanvas(QPainter* painter, const QTransform& deviceToTarget,
                               const QRectF& target, MetafileWork& work)
    : m_painter(painter)
    , m_deviceToTarget(deviceToTarget)
    , m_work(work)
{
    // The outer clip starts as the target rectangle, in the painter's coordinates, and is narrowed
    // by any clip the painter already has, so no record can draw outside either.
    m_outerClip = rectPath(target);
    if (m_painter) {
        // Every later painter transform is composed onto this captured transform; with no painter
        // it stays the identity.
        m_base = m_painter->transform();
        if (m_painter->hasClipping())
            m_outerClip = m_outerClip.intersected(m_painter->clipPath());
        m_painter->setBrush(Qt::NoBrush);
    }
}

MetafileCanvas::~MetafileCanvas() = default;

void MetafileCanvas::setDeviceResolution(const QSizeF& unitsPerMillimetre)
{
    // Zero, negative, NaN or infinite resolutions are ignored and the previous value stays in
    // effect.
    if (unitsPerMillimetre.width() > 0 && unitsPerMillimetre.height() > 0
        && std::isfinite(unitsPerMillimetre.width()) && std::isfinite(unitsPerMillimetre.height()))
        m_unitsPerMillimetre = unitsPerMillimetre;
}

void MetafileCanvas::setMapMode(int mode)
{
    // Modes outside the range from MmText to MmAnisotropic are ignored, leaving the current mode.
    if (mode >= MmText && mode <= MmAnisotropic)
        m_dc.mapMode = mode;
}

void MetafileCanvas::setWindowExt(const QSizeF& extent)
{
    // A zero extent would divide by zero; Windows refuses it too.
    if (extent.width() != 0 && extent.height() != 0)
        m_dc.windowExt = extent;
}

void MetafileCanvas::setViewportExt(const QSizeF& extent)
{
    if (extent.width() != 0 && extent.height() != 0)
        m_dc.viewportExt = extent;
}

void MetafileCanvas::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    // Multiplies the current extent by num/denom per axis: a window width of 1000 with 1/4 becomes
    // 250. A zero denominator is ignored, and a zero result is refused by setWindowExt.
    if (xDenom != 0 && yDenom != 0)
        setWindowExt(QSizeF(m_dc.windowExt.width() * xNum / xDenom,
                            m_dc.windowExt.height() * yNum / yDenom));
}

void MetafileCanvas::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom != 0 && yDenom != 0)
        setViewportExt(QSizeF(m_dc.viewportExt.width() * xNum / xDenom,
                              m_dc.viewportExt.height() * yNum / yDenom));
}

void MetafileCanvas::setWorldTransform(const QTransform& transform)
{
    // A singular or non-finite transform would make every later drawing
    // vanish or poison the painter; Windows refuses those as well.
    bool invertible = false;
    // The inverse is needed only to prove that the transform can be undone and that undoing it
    // stays finite.
    const QTransform inverse = transform.inverted(&invertible);
    if (invertible && isFinite(transform) && isFinite(inverse))
        m_dc.world = transform;
}

void MetafileCanvas::modifyWorldTransform(const QTransform& transform, int mode)
{
    // Mode 1 resets to identity. Mode 2 puts the new transform before the current one, so points
    // pass through it first. Mode 3 puts it after. Mode 4 replaces it. Modes 2 to 4 pass through
    // setWorldTransform, so a singular result is refused, and unknown modes do nothing.
    switch (mode) {
    case 1:
        m_dc.world = QTransform();
        break;
    case 2:
        setWorldTransform(transform * m_dc.world);
        break;
    case 3:
        setWorldTransform(m_dc.world * transform);
        break;
    case 4:
        setWorldTransform(transform);
        break;
    default:
        break;
    }
}

QTransform MetafileCanvas::pageToDevice() const
{
    // Text mode and any unknown mode map one logical unit to one device unit.
    double sx = 1;
    double sy = 1;
    const double mmX = m_unitsPerMillimetre.width();
    const double mmY = m_unitsPerMillimetre.height();
    // The metric modes count y upwards.
    switch (m_dc.mapMode) {
    case MmLoMetric:
        // Example: with 4 device units per millimetre, a unit of a tenth of a millimetre is 0.4
        // device units across and -0.4 down, since y points up.
        sx = mmX * 0.1, sy = -mmY * 0.1;
        break;
    case MmHiMetric:
        sx = mmX * 0.01, sy = -mmY * 0.01;
        break;
    case MmLoEnglish:
        sx = mmX * 0.254, sy = -mmY * 0.254;
        break;
    case MmHiEnglish:
        sx = mmX * 0.0254, sy = -mmY * 0.0254;
        break;
    case MmTwips:
        sx = mmX * 25.4 / 1440, sy = -mmY * 25.4 / 1440;
        break;
    case MmIsotropic:
    case MmAnisotropic: {
        const QSizeF window = m_dc.windowExt;
        // A zero window extent keeps the 1:1 scale rather than dividing by zero.
        if (window.width() != 0 && window.height() != 0) {
            sx = m_dc.viewportExt.width() / window.width();
            sy = m_dc.viewportExt.height() / window.height();
        }
        // Isotropic mode uses the smaller magnitude on both axes and keeps each sign: viewport
        // 200x100 over window 100x100 gives 2 and 1, so both become 1.
        if (m_dc.mapMode == MmIsotropic) {
            const double scale = qMin(std::abs(sx), std::abs(sy));
            sx = std::copysign(scale, sx);
            sy = std::copysign(scale, sy);
        }
        break;
    }
    default:
        break;
    }
    // A logical point p lands at viewportOrg + (p - windowOrg) * scale on each axis.
    return QTransform(sx, 0, 0, sy, m_dc.viewportOrg.x() - m_dc.windowOrg.x() * sx,
                      m_dc.viewportOrg.y() - m_dc.windowOrg.y() * sy);
}

void MetafileCanvas::createObject(const Object& object)
{
    int index;
    // The most recently freed index is reused before a new one is taken; once all MaxObjects
    // indices are handed out, the object is dropped.
    if (!m_freed.empty()) {
        index = m_freed.top();
        m_freed.pop();
    } else if (m_nextUnused < MaxObjects) {
        index = m_nextUnused++;
    } else {
        return;
    }
    setObject(quint32(index), object);
}

void MetafileCanvas::setObject(quint32 index, const Object& object)
{
    // Indices at or beyond MaxObjects are ignored. The table grows with empty slots up to the
    // index, and any object already there is replaced.
    if (index >= quint32(MaxObjects))
        return;
    if (index >= m_objects.size())
        m_objects.resize(index + 1);
    m_objects[index] = std::make_unique<Object>(object);
}

const Object* MetafileCanvas::object(quint32 index) const
{
    // Out-of-range and deleted slots both give null, and callers treat null as no object.
    return index < m_objects.size() ? m_objects[index].get() : nullptr;
}

void MetafileCanvas::selectObject(quint32 index)
{
    // The high bit marks a stock object; an empty or unknown index keeps the current selection.
    if (index & 0x80000000) {
        selectStockObject(index & 0x7fffffff);
        return;
    }
    const Object* chosen = object(index);
    if (!chosen)
        return;
    switch (chosen->kind) {
    case Object::Pen:
        m_dc.pen = chosen->pen;
        break;
    case Object::Brush:
        m_dc.brush = chosen->brush;
        break;
    case Object::Font:
        m_dc.font = chosen->font;
        break;
    case Object::Region:
        // Selecting a region object replaces the clip rather than changing a drawing tool.
        selectClipRegion(chosen->region);
        break;
    case Object::Placeholder:
        break;
    }
}

void MetafileCanvas::selectStockObject(quint32 index)
{
    const auto solid = [this](QColor colour) {
        m_dc.brush = Brush();
        m_dc.brush.colour = colour;
    };
    const auto pen = [this](QColor colour, int style) {
        m_dc.pen = Pen();
        m_dc.pen.colour = colour;
        m_dc.pen.style = style;
    };
    // Numbers not listed here, such as 9 or 15, change nothing.
    switch (index) {
    case 0:
    case 18: // the DC brush, whose colour no record sets here
        solid(Qt::white);
        break;
    case 1:
        solid(QColor(0xc0, 0xc0, 0xc0));
        break;
    case 2:
        solid(QColor(0x80, 0x80, 0x80));
        break;
    case 3:
        solid(QColor(0x40, 0x40, 0x40));
        break;
    case 4:
        solid(Qt::black);
        break;
    case 5:
        m_dc.brush = Brush();
        m_dc.brush.kind = Brush::Null;
        break;
    case 6:
        pen(Qt::white, PsSolid);
        break;
    case 7:
    case 19:
        pen(Qt::black, PsSolid);
        break;
    case 8:
        pen(Qt::black, PsNull);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
        m_dc.font = Font();
        break;
    default:
        break;
    }
}

void MetafileCanvas::deleteObject(quint32 index)
{
    // Deleting an empty or out-of-range slot does nothing. Only indices below m_nextUnused go back
    // on the free list, because indices above it will be handed out by the counter anyway.
    if (index >= m_objects.size() || !m_objects[index])
        return;
    m_objects[index].reset();
    if (index < quint32(m_nextUnused))
        m_freed.push(int(index));
}

void MetafileCanvas::saveDc()
{
    // Saves beyond MaxSavedStates are dropped, so restores then reach an older state.
    if (m_saved.size() < MaxSavedStates)
        m_saved.push_back(m_dc);
}

void MetafileCanvas::restoreDc(int which)
{
    // Negative counts back from the latest save; positive names a save from the first.
    const qint64 count = qint64(m_saved.size());
    // With three saves, -1 gives index 2 (the latest) and 1 gives index 0 (the first). The stack
    // is cut back to that index, so restoring 1 empties it. Zero or a count beyond the stack is
    // ignored.
    const qint64 index = which < 0 ? count + which : qint64(which) - 1;
    if (which == 0 || index < 0 || index >= count)
        return;
    // The current position survives the restore; everything else, the clip included, comes from
    // the saved state.
    const QPointF position = m_dc.position;
    m_dc = m_saved[size_t(index)];
    m_dc.position = position;
    m_saved.resize(size_t(index));
    // The restored state may hold a different clip, so the painter must be given it again before
    // the next drawing.
    m_clipDirty = true;
}

void MetafileCanvas::combineClip(const QPainterPath& targetPath, int mode)
{
    // With no clip of its own the DC combines against the outer clip; the given path must already
    // be in target units.
    const QPainterPath current = m_dc.clipped ? m_dc.clip : m_outerClip;
    QPainterPath result;
    switch (mode) {
    case RgnAnd:
        result = current.intersected(targetPath);
        break;
    case RgnOr:
        result = current.united(targetPath);
        break;
    case RgnXor:
        // XOR is the union less the overlap: two overlapping squares leave both squares with the
        // shared part cut out.
        result = current.united(targetPath).subtracted(current.intersected(targetPath));
        break;
    case RgnDiff:
        result = current.subtracted(targetPath);
        break;
    case RgnCopy:
        result = targetPath;
        break;
    default:
        return;
    }
    m_dc.clip = result;
    m_dc.clipped = true;
    m_clipDirty = true;
}

void MetafileCanvas::intersectClipRect(const QRectF& rect)
{
    // The rectangle is in logical units and is mapped to target units before it is combined.
    combineClip(logicalToTarget().map(rectPath(rect)), RgnAnd);
}

void MetafileCanvas::excludeClipRect(const QRectF& rect)
{
    combineClip(logicalToTarget().map(rectPath(rect)), RgnDiff);
}

void MetafileCanvas::offsetClip(const QPointF& offset)
{
    // Offsetting no clip changes nothing.
    if (!m_dc.clipped)
        return;
    const QTransform toTarget = logicalToTarget();
    // The difference of two mapped points turns a logical offset into a target-unit vector without
    // the mapping's translation: with scale 2 and origin shift (10,10), an offset of (3,0) moves
    // the clip by (6,0).
    m_dc.clip.translate(toTarget.map(offset) - toTarget.map(QPointF(0, 0)));
    m_clipDirty = true;
}

void MetafileCanvas::combineDeviceClip(const QPainterPath& region, int mode)
{
    // Copying an empty region removes clipping altogether. Other modes combine an empty region
    // normally; AND with it, for example, leaves nothing visible.
    if (mode == RgnCopy && region.isEmpty()) {
        m_dc.clipped = false;
        m_dc.clip = QPainterPath();
        m_clipDirty = true;
        return;
    }
    combineClip(m_deviceToTarget.map(region), mode);
}

void MetafileCanvas::selectClipRegion(const QPainterPath& logicalRegion)
{
    if (logicalRegion.isEmpty())
        combineDeviceClip(QPainterPath(), RgnCopy);
    else
        combineClip(logicalToTarget().map(logicalRegion), RgnCopy);
}

void MetafileCanvas::applyClip()
{
    // Skipped when nothing changed since the last push, so repeated drawings do not reset the
    // painter's clip.
    if (!m_painter || !m_clipDirty)
        return;
    // The clip path is in target units, which the painter reads through m_base alone, so the
    // transform must be reset before setting it.
    m_painter->setTransform(m_base);
    m_painter->setClipPath(m_dc.clipped ? m_outerClip.intersected(m_dc.clip) : m_outerClip);
    m_clipDirty = false;
}

void MetafileCanvas::setTransform(const QTransform& toTarget)
{
    // Target-unit coordinates are mapped first and the painter's own transform after.
    m_painter->setTransform(toTarget * m_base);
}

void MetafileCanvas::addBounds(const QRectF& rect)
{
    // A non-finite rectangle would poison the bounds and is ignored.
    if (!std::isfinite(rect.left()) || !std::isfinite(rect.top())
        || !std::isfinite(rect.right()) || !std::isfinite(rect.bottom()))
        return;
    const QRectF r = rect.normalized();
    if (m_bounds.isNull()) {
        // A point-sized first rectangle becomes a tiny box so that m_bounds stops being null and
        // the point still counts.
        m_bounds = r.isNull() ? QRectF(r.topLeft(), QSizeF(1e-9, 1e-9)) : r;
        return;
    }
    // Grown by min and max rather than QRectF::united, which would ignore zero-sized rectangles
    // such as points.
    m_bounds.setLeft(qMin(m_bounds.left(), r.left()));
    m_bounds.setTop(qMin(m_bounds.top(), r.top()));
    m_bounds.setRight(qMax(m_bounds.right(), r.right()));
    m_bounds.setBottom(qMax(m_bounds.bottom(), r.bottom()));
}

double MetafileCanvas::visibleArea(const QRectF& targetRect) const
{
    // Only what falls within the outer clip's bounding box counts. The determinant turns target
    // area into device pixels: a 10x10 target rectangle under a base scale of 2 gives 400.
    const QRectF visible = targetRect.normalized().intersected(m_outerClip.boundingRect());
    const double area = visible.width() * visible.height() * std::abs(m_base.determinant());
    return std::isfinite(area) ? area : 0;
}

bool MetafileCanvas::charge(const QRectF& targetRect)
{
    // A false result from the work budget means the caller skips the drawing.
    return m_work.paint(visibleArea(targetRect));
}

MetafileCanvas::Ink MetafileCanvas::ink(const QColor& colour) const
{
    // Our background is transparent rather than white paper, so the mixing
    // modes are approximated by blend modes that look alike on white.
    Ink result{true, colour, QPainter::CompositionMode_SourceOver};
    // The Not variants draw the inverted pen colour, so (255,0,0) becomes (0,255,255). R2Not draws
    // white with Difference, inverting whatever lies below, and R2Nop draws nothing.
    switch (m_dc.rop2) {
    case R2Black:
        result.colour = Qt::black;
        break;
    case R2White:
        result.colour = Qt::white;
        break;
    case R2Nop:
        result.visible = false;
        break;
    case R2NotCopyPen:
    case R2NotMergePen:
    case R2NotMaskPen:
        result.colour = QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
        break;
    case R2Not:
        result.colour = Qt::white;
        result.compositionMode = QPainter::CompositionMode_Difference;
        break;
    case R2XorPen:
        result.compositionMode = QPainter::CompositionMode_Difference;
        break;
    case R2MaskPen:
        result.compositionMode = QPainter::CompositionMode_Multiply;
        break;
    case R2MergePen:
        result.compositionMode = QPainter::CompositionMode_Screen;
        break;
    default: // the pen itself, as the other mixes show on white paper
        break;
    }
    return result;
}

void MetafileCanvas::shape(const QPainterPath& logicalPath, bool fill, bool stroke)
{
    // Inside a path bracket the shape is stored in device units, so mapping changes made before
    // the path is filled or stroked do not move it.
    if (m_inPath) {
        m_path.addPath(logicalToDevice().map(logicalPath));
        return;
    }
    paint(logicalPath, logicalToTarget(), 1, fill, stroke, m_dc.brush);
}

void MetafileCanvas::paint(const QPainterPath& path, const QTransform& pathToTarget,
                           double penScale, bool fill, bool stroke, const Brush& brush)
{
    // The bounds include half the pen width plus half a pixel on every side, and they are gathered
    // even without a painter or when the work budget refuses.
    const QRectF shapeBounds = pathToTarget.mapRect(path.boundingRect());
    QRectF bounds = shapeBounds;
    const bool penDraws = stroke && (m_dc.pen.style & PsStyleMask) != PsNull;
    const bool brushDraws = fill && brush.kind != Brush::Null;
    const double penWidth = m_dc.pen.width * penScale * scaleOf(pathToTarget);
    if (penDraws)
        bounds.adjust(-penWidth / 2 - 0.5, -penWidth / 2 - 0.5, penWidth / 2 + 0.5, penWidth / 2 + 0.5);
    if (brushDraws || penDraws)
        addBounds(bounds);
    if (!m_painter)
        return;
    // The work is what the drawing covers: a fill its bounds, a line its
    // length times its width (a thin diagonal covers little of its bounds).
    double cost = brushDraws ? visibleArea(shapeBounds) : 0;
    if (penDraws) {
        // Example: a diagonal 100 target units long with a pen of width 1 under an identity base
        // costs 100 * (1 + 1) = 200, against about 5300 for its inflated bounds.
        const double traced = path.length() * scaleOf(pathToTarget) * (qMax(penWidth, 1.0) + 1)
            * std::abs(m_base.determinant());
        cost += std::isfinite(traced) ? qMin(traced, visibleArea(bounds)) : visibleArea(bounds);
    }
    if (!m_work.paint(cost))
        return;
    applyClip();
    // fill() itself returns at once for a null brush, so it is called whenever a fill was asked
    // for.
    if (fill)
        this->fill(path, pathToTarget, brush);
    if (penDraws)
        this->stroke(path, pathToTarget, penScale);
}

void MetafileCanvas::fill(const QPainterPath& path, const QTransform& transform,
                          const Brush& brush)
{
    if (brush.kind == Brush::Null)
        return;
    // The fill is done on a copy so the DC's fill rule can be set without touching the caller's
    // path.
    QPainterPath area = path;
    area.setFillRule(m_dc.fillRule);
    // What lies far beyond the picture is cut off: the rasterizer would walk
    // all of its edges.
    const QRectF within = reach(transform * m_base, 0);
    if (within.isValid() && !within.contains(area.boundingRect()))
        area = area.intersected(rectPath(within));
    setTransform(transform);
    m_painter->setPen(Qt::NoPen);

    const auto fillWith = [&](const QBrush& qbrush, const Ink& ink) {
        m_painter->setCompositionMode(QPainter::CompositionMode(ink.compositionMode));
        m_painter->fillPath(area, qbrush);
    };
    const Ink colourInk = ink(brush.colour);
    // R2Nop returns here, before any composition mode is set, so nothing needs resetting.
    if (!colourInk.visible)
        return;
    switch (brush.kind) {
    case Brush::Solid:
        fillWith(colourInk.colour, colourInk);
        break;
    case Brush::Hatched: {
        // Hatch lines are device pixels apart, as Windows draws them.
        if (m_dc.opaqueBackground) {
            // In opaque mode the gaps between hatch lines are first filled with the background
            // colour.
            const Ink background = ink(m_dc.backgroundColour);
            fillWith(background.colour, background);
        }
        fillWith(QBrush(colourInk.colour, hatchStyle(brush.hatch)), colourInk);
        break;
    }
    case Brush::Pattern: {
        // Black, white or a missing pattern fill with the plain ink colour, since the pattern
        // would not show.
        if (m_dc.rop2 == R2Black || m_dc.rop2 == R2White || brush.pattern.isNull()) {
            fillWith(colourInk.colour, colourInk);
            break;
        }
        // The pattern repeats in device pixels, whatever the mapping.
        QBrush texture(brush.pattern);
        // Qt maps the texture through the same transform as the path, so the inverse cancels it:
        // with a path-to-device scale of 10, the texture is scaled by 0.1 and one pattern pixel
        // covers one device pixel.
        texture.setTransform((transform * m_base).inverted());
        fillWith(texture, colourInk);
        break;
    }
    case Brush::Null:
        break;
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MetafileCanvas::stroke(const QPainterPath& path, const QTransform& transform,
                            double penScale)
{
    const Pen& pen = m_dc.pen;
    const Ink penInk = ink(pen.colour);
    if (!penInk.visible)
        return;
    // The path is stroked in target units, where widths stay in the range QPen takes
    // however small the metafile's units are.
    const double logicalWidth = pen.width * penScale;
    // Example: a logical width of 3 under a scale of 0.1 gives 0.3 target units; with a base scale
    // of 2 that is 0.6 device pixels, under 1, so a cosmetic one-pixel pen is used.
    const double width = qMin(logicalWidth * scaleOf(transform), MaxPenPixels);
    QPen qpen(penInk.colour);
    if (!(width > 0 && std::isfinite(width)) || !(width * scaleOf(m_base) >= 1)) {
        // Windows never draws a line thinner than a pixel.
        qpen.setCosmetic(true);
        qpen.setWidthF(1);
    } else {
        qpen.setWidthF(width);
    }
    switch (pen.style & PsStyleMask) {
    case PsDash:
        qpen.setStyle(Qt::DashLine);
        break;
    case PsDot:
    case PsAlternate:
        qpen.setStyle(Qt::DotLine);
        break;
    case PsDashDot:
        qpen.setStyle(Qt::DashDotLine);
        break;
    case PsDashDotDot:
        qpen.setStyle(Qt::DashDotDotLine);
        break;
    case PsUserStyle: {
        QList<qreal> dashes;
        // Qt counts dashes in pen widths, so logical lengths are divided by the logical width:
        // width 2 with dashes {6,2} gives {3,1}. Each entry is clamped to 0.1 to 1000, and an odd
        // count repeats its last entry, so {3} becomes {3,3}.
        const double unit = logicalWidth > 0 ? logicalWidth : 1;
        for (double dash : pen.dashes)
            dashes.append(qBound(0.1, dash / unit, 1000.0));
        if (dashes.size() % 2)
            dashes.append(dashes.last());
        if (!dashes.isEmpty())
            qpen.setDashPattern(dashes);
        break;
    }
    default:
        break;
    }
    // Caps and joins not named by the style are drawn round.
    switch (pen.style & PsEndCapMask) {
    case PsEndCapSquare:
        qpen.setCapStyle(Qt::SquareCap);
        break;
    case PsEndCapFlat:
        qpen.setCapStyle(Qt::FlatCap);
        break;
    default:
        qpen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (pen.style & PsJoinMask) {
    case PsJoinBevel:
        qpen.setJoinStyle(Qt::BevelJoin);
        break;
    case PsJoinMiter:
        qpen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        qpen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    // The path is mapped into target units and drawn under m_base alone, so the QPen width set
    // above is measured in target units.
    m_painter->setTransform(m_base);
    m_painter->setCompositionMode(QPainter::CompositionMode(penInk.compositionMode));
    const QPainterPath target = transform.map(path);
    // The margin allows four pen widths in device pixels; a cosmetic width already is in pixels,
    // while others are scaled by m_base.
    const QRectF within = reach(m_base, 4 * qpen.widthF() * (qpen.isCosmetic() ? 1 : scaleOf(m_base)));
    if (within.isValid() && !within.contains(target.boundingRect()))
        strokeWithin(target, qpen, within);
    else
        m_painter->strokePath(target, qpen);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// What may show of a drawing on the device, in the units the transform maps
// to it: the picture and MaxStrokeReach (and extraPixels) around it. Invalid
// when the transform cannot be undone.
QRectF MetafileCanvas::reach(const QTransform& toDevice, double extraPixels) const
{
    // The rectangle is the painter's device, inflated by the margins and mapped back through the
    // inverse. Without an invertible transform, a painter or a device it is invalid, and callers
    // then draw without cutting.
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    if (!invertible || !isFinite(back) || !m_painter || !m_painter->device())
        return QRectF();
    const double margin = MaxStrokeReach + (std::isfinite(extraPixels) ? qMax(0.0, extraPixels) : 0.0);
    const QRectF shown(0, 0, m_painter->device()->width(), m_painter->device()->height());
    const QRectF within = back.mapRect(shown.adjusted(-margin, -margin, margin, margin));
    return std::isfinite(within.width()) && std::isfinite(within.height()) ? within : QRectF();
}

// Strokes the parts of the path inside reach, each dashed as it would be in
// the whole path. Where the path leaves reach nothing shows, so the joins lost
// there do not matter.
void MetafileCanvas::strokeWithin(const QPainterPath& path, QPen pen, const QRectF& reach)
{
    // unit is one pen width in the path's units, the length Qt measures dash offsets in. A
    // cosmetic pen's dashes are counted in device pixels, so 1 over the base scale converts them.
    const double unit = pen.isCosmetic() ? 1 / qMax(scaleOf(m_base), 1e-9) : qMax(pen.widthF(), 1e-9);
    const double startOffset = pen.dashOffset();
    const bool dashed = pen.style() != Qt::SolidLine;
    // Curves are flattened into polygons, so the clipping works on straight segments only.
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        QPainterPath piece;
        const auto flush = [&] {
            if (!piece.isEmpty())
                m_painter->strokePath(piece, pen);
            piece = QPainterPath();
        };
        double along = 0;
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QPointF a = polygon[i - 1];
            const QPointF b = polygon[i];
            const double length = QLineF(a, b).length();
            double t0 = 0;
            double t1 = 1;
            if (clipSegment(a, b, reach, t0, t1)) {
                // A new piece starts when none is open or when the segment enters the reach
                // partway. Its dash offset is the distance already walked in pen widths: 10 units
                // along with width 2 adds 5.
                if (piece.isEmpty() || t0 > 0) {
                    flush();
                    if (dashed) // an offset would make a solid pen a dashed one without dashes
                        pen.setDashOffset(startOffset + (along + length * t0) / unit);
                    piece.moveTo(a + (b - a) * t0);
                }
                piece.lineTo(a + (b - a) * t1);
                // Leaving the reach partway through a segment ends the piece, so the next entry
                // begins a new one with its own offset.
                if (t1 < 1)
                    flush();
            } else {
                flush();
            }
            along += length;
        }
        flush();
    }
}

void MetafileCanvas::moveTo(const QPointF& point)
{
    m_dc.position = point;
    // Inside a path bracket a move also starts a new figure in the path.
    if (m_inPath)
        m_path.moveTo(logicalToDevice().map(point));
}

void MetafileCanvas::lineTo(const QPointF& point)
{
    if (m_inPath) {
        // A path that is still empty first gets the current position as its starting point.
        if (m_path.elementCount() == 0)
            m_path.moveTo(logicalToDevice().map(m_dc.position));
        m_path.lineTo(logicalToDevice().map(point));
    } else {
        QPainterPath line(m_dc.position);
        line.lineTo(point);
        shape(line, false, true);
    }
    m_dc.position = point;
}

void MetafileCanvas::polyline(const QPolygonF& points)
{
    // Fewer than two points draw nothing; the current position is neither used nor moved.
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    shape(path, false, true);
}

void MetafileCanvas::polylineTo(const QPolygonF& points)
{
    for (const QPointF& point : points)
        lineTo(point);
}

void MetafileCanvas::polygon(const QPolygonF& points)
{
    polyPolygon({points});
}

void MetafileCanvas::polyPolygon(const QList<QPolygonF>& polygons)
{
    QPainterPath path;
    // Polygons with fewer than two points are skipped. The rest are closed and share one path, so
    // the DC's fill rule applies across them: a polygon inside another is left as a hole under
    // odd-even filling.
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 2)
            continue;
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    if (!path.isEmpty())
        shape(path, true, true);
}

void MetafileCanvas::polyPolyline(const QList<QPolygonF>& polylines)
{
    QPainterPath path;
    // Each polyline stays open and is only stroked.
    for (const QPolygonF& polyline : polylines) {
        if (polyline.size() >= 2)
            path.addPolygon(polyline);
    }
    if (!path.isEmpty())
        shape(path, false, true);
}

void MetafileCanvas::polyBezier(const QPolygonF& points)
{
    // The first point starts the curve and each following triple adds one segment; leftover points
    // are dropped, so six points give one curve and ignore the last two.
    if (points.size() < 4)
        return;
    QPainterPath path(points[0]);
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    shape(path, false, true);
}

void MetafileCanvas::polyBezierTo(const QPolygonF& points)
{
    // Curves start at the current position and take the points three at a time.
    if (points.size() < 3)
        return;
    if (m_inPath) {
        const QTransform toDevice = logicalToDevice();
        if (m_path.elementCount() == 0)
            m_path.moveTo(toDevice.map(m_dc.position));
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            m_path.cubicTo(toDevice.map(points[i]), toDevice.map(points[i + 1]),
                           toDevice.map(points[i + 2]));
    } else {
        QPainterPath path(m_dc.position);
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
        shape(path, false, true);
    }
    // The position ends on the last point of the last full triple: five points give one curve, and
    // 5 - 1 - 2 = index 2.
    m_dc.position = points[points.size() - 1 - points.size() % 3];
}

void MetafileCanvas::rectangle(const QRectF& rect)
{
    shape(rectPath(rect), true, true);
}

void MetafileCanvas::roundRect(const QRectF& rect, const QSizeF& corner)
{
    QPainterPath path;
    // The corner size is the whole corner ellipse while Qt takes radii, hence the halving;
    // negative sizes count by their magnitude.
    path.addRoundedRect(rect.normalized(), std::abs(corner.width()) / 2,
                        std::abs(corner.height()) / 2);
    shape(path, true, true);
}

void MetafileCanvas::ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect.normalized());
    shape(path, true, true);
}

QPainterPath MetafileCanvas::arcPath(const QRectF& box, const QPointF& start, const QPointF& end,
                                     ArcKind kind, bool continueFigure) const
{
    const QRectF r = box.normalized();
    QPainterPath path;
    // An empty box gives an empty path, which every caller treats as nothing to draw.
    if (r.width() <= 0 || r.height() <= 0)
        return path;
    const QPointF c = r.center();
    const double rx = r.width() / 2;
    const double ry = r.height() / 2;
    // The radial points give angles on the ellipse; Qt measures them as if
    // it were a circle squeezed into the box, counter-clockwise.
    const auto angle = [&](const QPointF& p) {
        // Dividing by the radii turns a point on a stretched ellipse into its circular angle.
        // Example: box 200x100 centred at (100,50); point (200,50) gives 0 degrees and (100,0)
        // gives 90.
        return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
    };
    const double from = angle(start);
    double sweep = angle(end) - from;
    // The direction is as seen on the device, so a mirroring mapping turns it.
    bool clockwise = m_dc.clockwiseArcs;
    if (logicalToDevice().determinant() < 0)
        clockwise = !clockwise;
    // The sweep is pushed into the drawing direction. A 90 degree difference clockwise becomes
    // -270, and equal start and end points become a full 360 or -360.
    if (clockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    // When continuing a figure, arcTo draws a straight line from the current position to the arc's
    // start. A pie runs from the centre and closes back to it, and a chord closes with a straight
    // line.
    if (continueFigure) {
        path.moveTo(m_dc.position);
        path.arcTo(r, from, sweep);
    } else if (kind == ArcKind::Pie) {
        path.moveTo(c);
        path.arcTo(r, from, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, from);
        path.arcTo(r, from, sweep);
        if (kind == ArcKind::Chord)
            path.closeSubpath();
    }
    return path;
}

void MetafileCanvas::arc(const QRectF& box, const QPointF& start, const QPointF& end,
                         ArcKind kind)
{
    const QPainterPath path = arcPath(box, start, end, kind, false);
    // An open arc is only stroked; chords and pies are filled and stroked.
    if (!path.isEmpty())
        shape(path, kind != ArcKind::Arc, true);
}

void MetafileCanvas::arcTo(const QRectF& box, const QPointF& start, const QPointF& end)
{
    const QPainterPath path = arcPath(box, start, end, ArcKind::Arc, true);
    if (path.isEmpty())
        return;
    if (m_inPath) {
        const QPainterPath device = logicalToDevice().map(path);
        // connectPath turns the arc's first move into a line, joining it to the figure already in
        // the path.
        if (m_path.elementCount() == 0)
            m_path.moveTo(device.elementAt(0));
        m_path.connectPath(device);
    } else {
        shape(path, false, true);
    }
    // The current position moves to the end of the arc.
    m_dc.position = path.currentPosition();
}

void MetafileCanvas::angleArc(const QPointF& centre, double radius, double start, double sweep)
{
    // The negated comparison also rejects a NaN radius.
    if (!(radius > 0) || !std::isfinite(start) || !std::isfinite(sweep))
        return;
    // Angles count counter-clockwise as seen, so a mirroring mapping turns them.
    const double sign = logicalToDevice().determinant() < 0 ? -1 : 1;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(m_dc.position);
    // The start angle is taken modulo 360 and the sweep clamped to one turn: a start of 450
    // becomes 90. The path begins at the current position, so a line leads to the arc's start.
    path.arcTo(box, sign * std::fmod(start, 360), sign * qBound(-360.0, sweep, 360.0));
    if (m_inPath) {
        const QPainterPath device = logicalToDevice().map(path);
        if (m_path.elementCount() == 0)
            m_path.moveTo(device.elementAt(0));
        m_path.connectPath(device);
    } else {
        shape(path, false, true);
    }
    m_dc.position = path.currentPosition();
}

void MetafileCanvas::fillRegion(const QPainterPath& logicalRegion, const Brush& brush)
{
    // Regions are filled with the given brush only, never stroked, and nothing is drawn during a
    // path bracket.
    if (!m_inPath)
        paint(logicalRegion, logicalToTarget(), 1, true, false, brush);
}

void MetafileCanvas::setPixel(const QPointF& point, const QColor& colour)
{
    // One device pixel at the mapped point, widened to at least one target unit on each axis so
    // that it stays visible when shrunk.
    const QRectF device(logicalToDevice().map(point), QSizeF(1, 1));
    QRectF pixel = m_deviceToTarget.mapRect(device);
    pixel.setSize(pixel.size().expandedTo(QSizeF(1, 1)));
    addBounds(pixel);
    if (!m_painter || !charge(pixel))
        return;
    applyClip();
    m_painter->setTransform(m_base);
    m_painter->fillRect(pixel, colour);
}

double MetafileCanvas::defaultFontHeight() const
{
    // A sixth of an inch, about the size Windows picks when a font gives none.
    return m_unitsPerMillimetre.height() * 25.4 / 6 * scaleOf(m_deviceToTarget);
}

void MetafileCanvas::text(const QPointF& reference, const QString& string,
                          const TextOptions& options)
{
    // Text is never added to a path bracket.
    if (m_inPath)
        return;
    const QTransform toTarget = logicalToTarget();
    const Font& chosen = m_dc.font;

    // The opaque rectangle is painted even for an empty string, always as a plain copy of the
    // background colour.
    if ((options.flags & EtoOpaque) && options.rect.isValid()) {
        Brush background;
        background.colour = m_dc.backgroundColour;
        const int rop2 = m_dc.rop2;
        m_dc.rop2 = R2CopyPen;
        paint(rectPath(options.rect), toTarget, 1, true, false, background);
        m_dc.rop2 = rop2;
    }
    // Fonts need a GUI application: a command-line tool gets the picture without its text
    // rather than an abort.
    if (string.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;

    // Sizes in target pixels: the vertical scale sizes the font, the
    // horizontal one spaces the characters.
    const double xScale = std::hypot(toTarget.m11(), toTarget.m12());
    const double yScale = std::hypot(toTarget.m21(), toTarget.m22());
    QFont font(chosen.face.isEmpty() ? QStringLiteral("Sans Serif") : chosen.face);
    font.setStyleHint(QFont::SansSerif);
    // A weight of zero or less means 400; others are clamped to Qt's 1 to 1000 range.
    font.setWeight(QFont::Weight(qBound(1, chosen.weight > 0 ? chosen.weight : 400, 1000)));
    font.setItalic(chosen.italic);
    font.setUnderline(chosen.underline);
    font.setStrikeOut(chosen.strikeOut);
    // A negative height is the character height and maps directly to Qt's pixel size.
    double height = chosen.height == 0 ? defaultFontHeight()
                                       : std::abs(chosen.height) * yScale;
    if (chosen.height > 0) {
        // A positive height is the whole cell, ascent and descent together.
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        // The cell height is converted by measuring the font at 100 pixels: if the font is 120
        // pixels high there, a cell of 24 becomes a pixel size of 20.
        if (metrics.height() > 0)
            height *= 100 / metrics.height();
    }
    // Text under half a pixel high or of non-finite size only adds its anchor point to the bounds.
    if (!std::isfinite(height) || height < 0.5) {
        addBounds(QRectF(toTarget.map(reference), QSizeF(1e-9, 1e-9)));
        return;
    }
    const double deviceScale = scaleOf(m_base);
    // The cap is in device pixels: with a base scale of 4, text is held to 256 target units.
    if (deviceScale > 0 && std::isfinite(deviceScale))
        height = qMin(height, MaxTextPixels / deviceScale);
    height = qMin(height, MaxTextPixels);
    // The pixel size is whole, and the remainder goes into the drawing scale: a height of 10.4
    // gives size 10 and scale 1.04.
    const int pixelSize = qMax(1, qRound(height));
    const double scale = height / pixelSize; // target pixels per font pixel
    font.setPixelSize(pixelSize);
    if (chosen.width != 0) {
        // The wanted width is converted to font pixels and compared with the average: 6 wanted
        // against 5 gives a stretch of 120, bounded by 1 and MaxTextStretch.
        const double wanted = std::abs(chosen.width) * xScale / scale;
        const double average = QFontMetricsF(font).averageCharWidth();
        if (average > 0 && std::isfinite(wanted))
            font.setStretch(int(qBound(1.0, 100 * wanted / average, MaxTextStretch)));
    }
    const QFontMetricsF metrics(font);

    // Where each character goes along the baseline, in font pixels.
    QList<double> offsets;
    double width = 0;
    // Explicit advances are used only when there is at least one per UTF-16 unit. Offsets
    // accumulate, so dx {10,12} at scale 1 gives offsets {0,10} and a width of 22; otherwise Qt
    // measures the string itself.
    if (!options.dx.isEmpty() && options.dx.size() >= string.size()) {
        offsets.reserve(string.size());
        for (qsizetype i = 0; i < string.size(); ++i) {
            offsets.append(width);
            width += options.dx[i] * xScale / scale;
        }
    } else {
        width = metrics.horizontalAdvance(string);
    }
    if (!std::isfinite(width))
        return;

    double x = 0;
    // Centre is tested as all of its bits before right, so an alignment having both is centred.
    if ((m_dc.textAlign & TaCenter) == TaCenter)
        x = -width / 2;
    else if (m_dc.textAlign & TaRight)
        x = -width;
    // By default the anchor is the top of the cell, so the baseline sits one ascent below it;
    // baseline alignment puts it on the anchor, and bottom alignment one descent above.
    double baseline = metrics.ascent();
    if ((m_dc.textAlign & TaBaseline) == TaBaseline)
        baseline = 0;
    else if (m_dc.textAlign & TaBottom)
        baseline = -metrics.descent();

    // Escapement is in tenths of a degree, so 900 is 90. In advanced mode the rotation of the
    // logical mapping is added, so rotated coordinates rotate the text too.
    double angle = chosen.escapement / 10.0;
    if (options.advanced)
        angle += qRadiansToDegrees(std::atan2(-toTarget.m12(), toTarget.m11()));
    const bool fromPosition = m_dc.textAlign & TaUpdateCp;
    // With the update flag set, text starts at the current position and the reference point is
    // ignored.
    const QPointF anchor = toTarget.map(fromPosition ? m_dc.position : reference);
    QTransform local;
    local.translate(anchor.x(), anchor.y());
    local.rotate(-angle);
    local.scale(scale, scale);

    const QRectF cell(x, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
    addBounds(local.mapRect(cell));
    // The position moves to the end of the text on the baseline, mapped back to logical units,
    // unless the text is centred. This happens before the work charge, so it advances even when
    // drawing is skipped.
    if (fromPosition && (m_dc.textAlign & TaCenter) == 0) {
        bool invertible = false;
        const QTransform back = toTarget.inverted(&invertible);
        if (invertible)
            m_dc.position = back.map(local.map(QPointF(x + width, 0)));
    }
    if (!m_painter || !charge(local.mapRect(cell)))
        return;

    applyClip();
    // The text clip and painter settings stay inside save and restore, so they do not outlast this
    // call.
    m_painter->save();
    if ((options.flags & EtoClipped) && options.rect.isValid()) {
        setTransform(toTarget);
        m_painter->setClipPath(rectPath(options.rect), Qt::IntersectClip);
    }
    m_painter->setTransform(local * m_base);
    if (m_dc.opaqueBackground)
        m_painter->fillRect(cell, m_dc.backgroundColour);
    m_painter->setFont(font);
    m_painter->setPen(m_dc.textColour);
    if (offsets.isEmpty()) {
        m_painter->drawText(QPointF(x, baseline), string);
    } else {
        for (qsizetype i = 0; i < string.size(); ++i) {
            // A surrogate pair is one character drawn at its first half's place.
            const bool pair = string[i].isHighSurrogate() && i + 1 < string.size()
                && string[i + 1].isLowSurrogate();
            const QString character = string.mid(i, pair ? 2 : 1);
            m_painter->drawText(QPointF(x + offsets[i], baseline), character);
            if (pair)
                ++i;
        }
    }
    m_painter->restore();
}

void MetafileCanvas::bitmap(const QRectF& destination, const QImage& image, const QRectF& source,
                            quint32 rasterOp, double opacity)
{
    if (m_inPath || image.isNull())
        return;
    // The source is cut to the image; an empty source or destination draws nothing.
    const QRectF from = source.normalized().intersected(QRectF(image.rect()));
    const QRectF to = destination.normalized();
    if (from.isEmpty() || to.isEmpty())
        return;
    const QTransform toTarget = logicalToTarget();
    addBounds(toTarget.mapRect(to));
    if (!m_painter || !charge(toTarget.mapRect(to)))
        return;

    // A flip is needed only when exactly one of the two rectangles has a negative size: a
    // destination width of -50 over a source width of 50 mirrors horizontally.
    const bool mirrorX = (destination.width() < 0) != (source.width() < 0);
    const bool mirrorY = (destination.height() < 0) != (source.height() < 0);
    QImage picture = image;
    QRectF part = from;
    // A copy is made only when the image must be flipped or cut; toAlignedRect rounds the part
    // outward to whole pixels.
    if (mirrorX || mirrorY || from != QRectF(image.rect())) {
        picture = image.copy(from.toAlignedRect()).mirrored(mirrorX, mirrorY);
        part = QRectF(picture.rect());
    }
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // The source-combining operations become Qt blend modes after DibImage::withoutColour is given
    // the colour named here: Multiply for SrcAnd, Screen for SrcPaint and MergePaint, Difference
    // for SrcInvert. The inverting copies flip the colours of a premultiplied copy, and operations
    // that use no source pixels are handed to patternBlit.
    switch (rasterOp) {
    case SrcAnd:
        picture = DibImage::withoutColour(picture, qRgb(255, 255, 255));
        mode = QPainter::CompositionMode_Multiply;
        break;
    case SrcPaint:
        picture = DibImage::withoutColour(picture, qRgb(0, 0, 0));
        mode = QPainter::CompositionMode_Screen;
        break;
    case SrcInvert:
        picture = DibImage::withoutColour(picture, qRgb(0, 0, 0));
        mode = QPainter::CompositionMode_Difference;
        break;
    case NotSrcCopy:
    case NotSrcErase:
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        picture.invertPixels();
        break;
    case MergePaint:
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        picture.invertPixels();
        picture = DibImage::withoutColour(picture, qRgb(0, 0, 0));
        mode = QPainter::CompositionMode_Screen;
        break;
    case Blackness:
    case Whiteness:
    case DstInvert:
    case PatCopy:
    case PatInvert:
    case PatPaint:
    case DstCopy:
        patternBlit(destination, rasterOp);
        return;
    default: // the copies and what is near enough to one
        break;
    }
    applyClip();
    setTransform(toTarget);
    // Enlarged bitmaps keep square pixels, as Windows draws them; reduced
    // ones are smoothed if the caller asked for it, which reads better small.
    const QRectF onDevice = (toTarget * m_base).mapRect(to);
    const bool smooth = m_painter->testRenderHint(QPainter::SmoothPixmapTransform);
    // Only when the image is enlarged on both axes is smoothing turned off; the caller's setting
    // comes back after drawing.
    if (onDevice.width() > part.width() && onDevice.height() > part.height())
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter->setCompositionMode(mode);
    // Opacity is clamped to 0..1 and reset to 1 afterwards, so later drawings are unaffected.
    m_painter->setOpacity(qBound(0.0, opacity, 1.0));
    m_painter->drawImage(to, picture, part);
    m_painter->setOpacity(1);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void MetafileCanvas::patternBlit(const QRectF& destination, quint32 rasterOp)
{
    // DstCopy leaves the destination as it is.
    if (m_inPath || rasterOp == DstCopy)
        return;
    Brush brush = m_dc.brush;
    int rop2 = R2CopyPen;
    // Blackness and whiteness fill solid black or white. DstInvert draws with R2Not, inverting
    // what lies below, and PatInvert mixes the DC brush in with XOR. PatCopy and PatPaint fill
    // with the DC brush as is, and the saved mix is put back afterwards.
    switch (rasterOp) {
    case Blackness:
        brush = Brush();
        brush.colour = Qt::black;
        break;
    case Whiteness:
        brush = Brush();
        brush.colour = Qt::white;
        break;
    case DstInvert:
        brush = Brush();
        rop2 = R2Not;
        break;
    case PatInvert:
        rop2 = R2XorPen;
        break;
    default:
        break;
    }
    const int saved = m_dc.rop2;
    m_dc.rop2 = rop2;
    paint(rectPath(destination), logicalToTarget(), 1, true, false, brush);
    m_dc.rop2 = saved;
}

void MetafileCanvas::beginPath()
{
    m_inPath = true;
    // Starting a bracket discards any earlier path.
    m_path = QPainterPath();
}

void MetafileCanvas::endPath()
{
    // The path is kept so a later fill, stroke, widen or clip can use it.
    m_inPath = false;
}

void MetafileCanvas::abortPath()
{
    m_inPath = false;
    m_path = QPainterPath();
}

void MetafileCanvas::closeFigure()
{
    if (m_inPath)
        m_path.closeSubpath();
}

void MetafileCanvas::fillPath()
{
    m_inPath = false;
    // The path is already in device units, so it is mapped by deviceToTarget only. The pen width,
    // being logical, is scaled by the logical-to-device scale.
    paint(m_path, m_deviceToTarget, scaleOf(logicalToDevice()), true, false, m_dc.brush);
    m_path = QPainterPath();
}

void MetafileCanvas::strokePath()
{
    m_inPath = false;
    paint(m_path, m_deviceToTarget, scaleOf(logicalToDevice()), false, true, m_dc.brush);
    m_path = QPainterPath();
}

void MetafileCanvas::strokeAndFillPath()
{
    m_inPath = false;
    paint(m_path, m_deviceToTarget, scaleOf(logicalToDevice()), true, true, m_dc.brush);
    m_path = QPainterPath();
}

void MetafileCanvas::widenPath()
{
    QPainterPathStroker stroker;
    // The path becomes the outline of its own stroke at the pen's device width, at least 1, so a
    // later fill paints that outline.
    stroker.setWidth(qMax(1.0, m_dc.pen.width * scaleOf(logicalToDevice())));
    m_path = stroker.createStroke(m_path);
}

void MetafileCanvas::selectClipPath(int mode)
{
    m_inPath = false;
    // The device-unit path becomes a target-unit clip combined in the given mode; the path is then
    // discarded.
    combineClip(m_deviceToTarget.map(m_path), mode);
    m_path = QPainterPath();
}
