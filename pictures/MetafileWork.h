#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

// The most one metafile may take.
struct MetafileLimits {
    // Records played; clip art needs some thousands.
    qint64 records = 200'000;
    // Pixels painted, each drawing counted by what it covers on the
    // picture (a fill its bounds, a line its length times its width): this
    // many times the picture's area, never less than minPaintedArea (for
    // tiny pictures) nor more than maxPaintedArea (for huge ones).
    double paintedAreaPerPictureArea = 64;
    qint64 minPaintedArea = 1'000'000;
    qint64 maxPaintedArea = 128'000'000;
    // Pixels of the bitmaps decoded from the file.
    qint64 decodedPixels = 64 * 1024 * 1024;
    // A last bound for whatever the counts above miss.
    qint64 milliseconds = 1000;
};

// How much work playing one metafile may take, and what it took. A few
// kilobytes of metafile can ask for minutes of drawing (a thousand lines as
// wide as the picture, each mixed into every pixel), and clip art comes from
// directories anyone can write to. Past any limit the player stops drawing,
// keeps what it drew, and stoppedBecause() says why.
class MetafileWork {
public:
    // The work of drawing onto a picture of pictureArea pixels.
    explicit MetafileWork(double pictureArea, const MetafileLimits& limits = MetafileLimits());

    // Each returns whether the work may go on; once one says no, all do.
    bool startRecord();
    bool paint(double pixels);

    bool exhausted() const { return !m_stoppedBecause.isEmpty(); }
    // Empty while within every limit; else the reason, as a report gives it.
    QString stoppedBecause() const { return m_stoppedBecause; }

    qint64 records() const { return m_records; }
    qint64 paintedArea() const { return qint64(m_painted); }
    qint64 decodedPixels() const { return m_limits.decodedPixels - m_pixelBudget; }
    // What the bitmap decoders may still decode; they count it down.
    qint64& pixelBudget() { return m_pixelBudget; }

private:
    void stop(const QString& reason);
    bool withinTime();

    MetafileLimits m_limits;
    double m_paintLimit;
    qint64 m_records = 0;
    double m_painted = 0;
    qint64 m_pixelBudget;
    QElapsedTimer m_clock;
    QString m_stoppedBecause;
};
