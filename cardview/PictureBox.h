#pragma once

#include "pictures/PictureLoader.h"

#include <QWidget>

// Shows a card's clip art centred in its area: a picture larger than the box
// is scaled down to fit with its proportions kept, a smaller one keeps its
// natural size, since enlarging blurs it. The box paints no background of its
// own, so the card colour shows through the picture's transparent pixels.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const Picture& picture);
    void clear();
    bool hasPicture() const { return !m_picture.image.isNull(); }
    const Picture& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture as drawn at the current size, made again only when the
    // size, the screen or the picture changes: smooth scaling is too slow to
    // repeat on every paint.
    const QImage& drawnImage();

    Picture m_picture;
    QImage m_scaled;
    qreal m_scaledForRatio = 0; // the device pixel ratio m_scaled was made for, 0 for none
};
