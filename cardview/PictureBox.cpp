#include "cardview/PictureBox.h"

#include <QPainter>

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    // Left unfilled, the parent's card colour is what shows around and
    // through the picture.
    setAutoFillBackground(false);
}

void PictureBox::setPicture(const Picture& picture)
{
    m_picture = picture;
    m_scaled = QImage();
    m_scaledForRatio = 0;
    update();
}

void PictureBox::clear()
{
    setPicture(Picture());
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    m_scaledForRatio = 0;
    QWidget::resizeEvent(event);
}

const QImage& PictureBox::drawnImage()
{
    const QImage& image = m_picture.image;
    const qreal ratio = devicePixelRatioF();
    if (m_scaledForRatio == ratio)
        return m_scaled;
    m_scaledForRatio = ratio;
    // One picture pixel is one logical pixel, as on a screen without scaling.
    if (image.width() <= width() && image.height() <= height()) {
        m_scaled = image;
        m_scaled.setDevicePixelRatio(1.0);
        return m_scaled;
    }
    // On a high-density screen the scaled-down copy keeps the extra pixels.
    const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    m_scaled = image.scaled(fitted * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_scaled.setDevicePixelRatio(ratio);
    return m_scaled;
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (!hasPicture() || width() <= 0 || height() <= 0)
        return;
    const QImage& image = drawnImage();
    const QSize drawn = image.deviceIndependentSize().toSize();
    QPainter painter(this);
    painter.drawImage(QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2),
                      image);
}
