#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;

// Qt's font dialog with the choice of the text's colour beside it, as a
// font carries a colour wherever the program stores one.
class FontColorDialog : public QDialog {
    Q_OBJECT

public:
    FontColorDialog(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QFont selectedFont() const;
    QColor selectedColor() const { return m_color; }

private:
    void chooseColor();
    void showColor();

    QFontDialog* m_fonts;
    QPushButton* m_colorButton;
    QColor m_color;
};
