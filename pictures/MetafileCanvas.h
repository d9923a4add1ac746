#pragma once

#include <QPen>

#include "pictures/MetafileState.h"
#include "pictures/MetafileWork.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <memory>
#include <queue>
#include <vector>

class QPainter;

// What a Windows device context does for a metafile being played: keeps the
// mapping, the object table and the drawing state, and draws onto a QPainter
// in the records' logical units. Device units are the metafile's own; a
// fixed transform takes them to the target rectangle. Without a painter it
// draws nothing and only gathers the bounds of what would be drawn. What it
// paints is charged to the work, and once that is spent nothing more is drawn.
class MetafileCanvas {
public:
    enum class ArcKind { Arc, Chord, Pie };

    struct TextOptions {
        int flags = 0;
        QRectF rect;         // logical units, for EtoOpaque and EtoClipped
        QList<double> dx;    // logical advances, one a character, or empty
        bool advanced = false; // the world transform turns the text too
    };

    MetafileCanvas(QPainter* painter, const QTransform& deviceToTarget, const QRectF& target,
                   MetafileWork& work);
    ~MetafileCanvas();

    MetafileState::DeviceContext& dc() { return m_dc; }
    // Device units per millimetre, for the metric mapping modes.
    void setDeviceResolution(const QSizeF& unitsPerMillimetre);

    void setMapMode(int mode);
    QTransform logicalToDevice() const { return m_dc.world * pageToDevice(); }
    void setWindowOrg(const QPointF& origin) { m_dc.windowOrg = origin; }
    void setViewportOrg(const QPointF& origin) { m_dc.viewportOrg = origin; }
    void setWindowExt(const QSizeF& extent);
    void setViewportExt(const QSizeF& extent);
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void setWorldTransform(const QTransform& transform);
    // The modes of MODIFYWORLDTRANSFORM: identity, left and right multiply, set.
    void modifyWorldTransform(const QTransform& transform, int mode);

    // The object table. WMF puts a new object in the lowest free slot; EMF names the slot.
    void createObject(const MetafileState::Object& object);
    void setObject(quint32 index, const MetafileState::Object& object);
    void selectObject(quint32 index);
    void selectStockObject(quint32 index);
    void deleteObject(quint32 index);

    void saveDc();
    void restoreDc(int which);

    void intersectClipRect(const QRectF& rect);
    void excludeClipRect(const QRectF& rect);
    void offsetClip(const QPointF& offset);
    // Combines the clip with a region given in device units; an empty path with RgnCopy resets it.
    void combineDeviceClip(const QPainterPath& region, int mode);
    void selectClipRegion(const QPainterPath& logicalRegion);

    void moveTo(const QPointF& point);
    void lineTo(const QPointF& point);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const QList<QPolygonF>& polygons);
    void polyPolyline(const QList<QPolygonF>& polylines);
    void polyBezier(const QPolygonF& points);
    void polyBezierTo(const QPolygonF& points);
    void rectangle(const QRectF& rect);
    void roundRect(const QRectF& rect, const QSizeF& corner);
    void ellipse(const QRectF& rect);
    void arc(const QRectF& box, const QPointF& start, const QPointF& end, ArcKind kind);
    void arcTo(const QRectF& box, const QPointF& start, const QPointF& end);
    // A line from the current position, then an arc of a circle; angles in degrees.
    void angleArc(const QPointF& centre, double radius, double start, double sweep);
    void fillRegion(const QPainterPath& logicalRegion, const MetafileState::Brush& brush);
    void setPixel(const QPointF& point, const QColor& colour);
    void text(const QPointF& reference, const QString& text, const TextOptions& options);
    // Paints an image into a logical rectangle; negative sizes mirror it.
    void bitmap(const QRectF& destination, const QImage& image, const QRectF& source,
                quint32 rasterOp, double opacity = 1);
    // A blit without a source: the brush, black, white or an inversion.
    void patternBlit(const QRectF& destination, quint32 rasterOp);

    void beginPath();
    void endPath();
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void widenPath();
    void selectClipPath(int mode);

    const MetafileState::Object* object(quint32 index) const;
    qint64& pixelBudget() { return m_work.pixelBudget(); }
    MetafileWork& work() { return m_work; }
    // The bounds of what was drawn, in target units.
    QRectF drawnBounds() const { return m_bounds; }

private:
    struct Ink {
        bool visible = true;
        QColor colour;
        int compositionMode = 0;
    };

    QTransform pageToDevice() const;
    QTransform logicalToTarget() const { return logicalToDevice() * m_deviceToTarget; }
    QPainterPath arcPath(const QRectF& box, const QPointF& start, const QPointF& end,
                         ArcKind kind, bool continueFigure) const;
    void shape(const QPainterPath& logicalPath, bool fill, bool stroke);
    void paint(const QPainterPath& path, const QTransform& pathToTarget, double penScale,
               bool fill, bool stroke, const MetafileState::Brush& brush);
    void fill(const QPainterPath& path, const QTransform& transform,
              const MetafileState::Brush& brush);
    void stroke(const QPainterPath& path, const QTransform& transform, double penScale);
    void strokeWithin(const QPainterPath& path, QPen pen, const QRectF& reach);
    QRectF reach(const QTransform& toDevice, double extraPixels) const;
    Ink ink(const QColor& colour) const;
    void applyClip();
    void setTransform(const QTransform& toTarget);
    void addBounds(const QRectF& targetRect);
    // Device pixels of the part of a rectangle (target units) on the picture.
    double visibleArea(const QRectF& targetRect) const;
    // Charges that area to the work; false when the work is spent and the
    // drawing must be left out.
    bool charge(const QRectF& targetRect);
    void combineClip(const QPainterPath& targetPath, int mode);
    double defaultFontHeight() const;

    QPainter* m_painter;
    QTransform m_deviceToTarget;
    QTransform m_base;
    QPainterPath m_outerClip;
    QSizeF m_unitsPerMillimetre = {96 / 25.4, 96 / 25.4};
    MetafileState::DeviceContext m_dc;
    std::vector<MetafileState::DeviceContext> m_saved;
    std::vector<std::unique_ptr<MetafileState::Object>> m_objects;
    std::priority_queue<int, std::vector<int>, std::greater<int>> m_freed;
    int m_nextUnused = 0;
    bool m_clipDirty = true;
    bool m_inPath = false;
    QPainterPath m_path; // device units
    QRectF m_bounds;
    MetafileWork& m_work;
};
