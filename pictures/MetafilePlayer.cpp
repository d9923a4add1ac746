/*
 * Picks a player by looking at the bytes, draws the metafile into a transparent image or onto a
 * caller's painter, and reports its size. The natural size is clamped before anything is drawn.
 * draw() sizes the image to that size, shrunk to fit maxSize. It then bounds the work by the
 * image's area, plays the records and copies the work's counts into the Drawing.
 */
#include "pictures/MetafilePlayer.h"

#include "pictures/EmfPlayer.h"
#include "pictures/WmfPlayer.h"
#include "platform/OrvaError.h"

#include <QPainter>
#include <variant>

namespace {

// Larger pictures are drawn at this many pixels a side; the caller scales anyway.
constexpr double MaxSide = 4096;

using Player = std::variant<WmfPlayer, EmfPlayer>;

// EMF is tested before WMF. Bytes that match neither throw, so every caller gets either a player
// or an exception.
Player open(const QByteArray& bytes)
{
    if (EmfPlayer::isEmf(bytes))
        return EmfPlayer(bytes);
    if (WmfPlayer::isWmf(bytes))
        return WmfPlayer(bytes);
    throw OrvaError(QStringLiteral("The picture is not a Windows metafile"));
}

// Example: a natural 8192 x 2048 becomes 4096 x 1024. expandedTo keeps each side at least 1, so a
// header giving a zero size still yields a one-pixel image.
QSizeF clampedSize(const Player& player)
{
    QSizeF size = std::visit([](const auto& p) { return p.naturalSize(); }, player);
    if (size.width() > MaxSide || size.height() > MaxSide)
        size = size.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio);
    return size.expandedTo(QSizeF(1, 1));
}

} // namespace

namespace MetafilePlayer {

Drawing draw(const QByteArray& bytes, QSize maxSize, const MetafileLimits& limits)
{
    Player player = open(bytes);
    QSizeF size = clampedSize(player);
    // A zero or negative side of maxSize means no bound from the caller; the size only ever
    // shrinks here, aspect kept.
    if (maxSize.width() > 0 && maxSize.height() > 0
        && (size.width() > maxSize.width() || size.height() > maxSize.height()))
        size = size.scaled(QSizeF(maxSize), Qt::KeepAspectRatio);
    // Rounding a side below 0.5 would give 0, which qMax raises to 1.
    const QSize pixels(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())));

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw OrvaError(QStringLiteral("Not enough memory to draw a %1 x %2 picture")
                            .arg(pixels.width())
                            .arg(pixels.height()));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    const QRectF target(QPointF(0, 0), QSizeF(pixels));
    // The budget follows the image's pixels: 100 x 100 times 64 is 640,000, raised to the
    // 1,000,000 minimum.
    MetafileWork work(double(pixels.width()) * pixels.height(), limits);
    std::visit([&](auto& p) { p.play(painter, target, work); }, player);
    // The painter must end before the image is moved into the result.
    painter.end();

    Drawing drawing;
    drawing.image = std::move(image);
    drawing.records = work.records();
    drawing.paintedArea = work.paintedArea();
    drawing.decodedPixels = work.decodedPixels();
    drawing.stoppedBecause = work.stoppedBecause();
    return drawing;
}

QImage render(const QByteArray& bytes, QSize maxSize)
{
    return draw(bytes, maxSize).image;
}

void play(const QByteArray& bytes, QPainter& painter, const QRectF& target)
{
    Player player = open(bytes);
    // Saved and restored so that state the records set does not leak into the caller's painter.
    painter.save();
    std::visit([&](auto& p) { p.play(painter, target); }, player);
    painter.restore();
}

QSizeF naturalSize(const QByteArray& bytes)
{
    return clampedSize(open(bytes));
}

} // namespace MetafilePlayer
