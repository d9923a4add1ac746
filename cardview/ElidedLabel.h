#pragma once

#include <QLabel>

// A one-line label that never asks for more room than it gets: text that
// does not fit ends in "…", and the whole text is in its tooltip. text()
// stays the whole text. Long card titles must not widen lists or windows.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
