/*
 * Counts records, painted pixels and elapsed time against the limits. The first limit reached
 * keeps its reason, and from then on every check says no. The paint limit is the picture's area
 * times a factor, clamped between a minimum and a maximum.
 */
#include "pictures/MetafileWork.h"

#include <algorithm>

MetafileWork::MetafileWork(double pictureArea, const MetafileLimits& limits)
    : m_limits(limits)
    , m_paintLimit(std::clamp(pictureArea * limits.paintedAreaPerPictureArea,
                              double(limits.minPaintedArea), double(limits.maxPaintedArea)))
    , m_pixelBudget(limits.decodedPixels)
{
    m_clock.start();
}

void MetafileWork::stop(const QString& reason)
{
    // Only the first reason is kept.
    if (m_stoppedBecause.isEmpty())
        m_stoppedBecause = reason;
}

bool MetafileWork::startRecord()
{
    if (exhausted())
        return false;
    if (m_records >= m_limits.records) {
        stop(QStringLiteral("it has more than %L1 records").arg(m_limits.records));
        return false;
    }
    ++m_records;
    // Looked at now and then: the clock costs more than a record that draws
    // nothing. Every drawing looks at it too (see paint()).
    return m_records % 16 != 0 || withinTime();
}

bool MetafileWork::withinTime()
{
    if (m_clock.elapsed() <= m_limits.milliseconds)
        return true;
    stop(QStringLiteral("drawing it took more than %L1 ms").arg(m_limits.milliseconds));
    return false;
}

bool MetafileWork::paint(double pixels)
{
    if (exhausted())
        return false;
    // Negative counts and NaN, which fails this comparison, count as zero.
    if (!(pixels >= 0))
        pixels = 0;
    // A drawing that would cross the limit is refused whole and not added.
    if (m_painted + pixels > m_paintLimit) {
        stop(QStringLiteral("it paints more than %L1 million pixels")
                 .arg(m_paintLimit / 1e6, 0, 'f', 0));
        return false;
    }
    m_painted += pixels;
    return withinTime();
}
