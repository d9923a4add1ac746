/*
 * Builds a dialog that holds Qt's font dialog as a plain child widget, a row with a colour button
 * beneath it, and OK and Cancel at the bottom. The button opens Qt's colour dialog, and a valid
 * pick replaces m_color and redraws the button's swatch through showColor. The constructor also
 * calls showColor, so the starting colour shows at once. selectedFont asks the embedded dialog for
 * its current font, while the colour lives only in m_color.
 */
#include "platform/FontColorDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FontColorDialog::FontColorDialog(const QFont& font, const QColor& color, QWidget* parent)
    : QDialog(parent)
    , m_fonts(new QFontDialog(font, this))
    , m_colorButton(new QPushButton(tr("C&olor..."), this))
    , m_color(color)
{
    setWindowTitle(tr("Font"));
    // The font dialog lives inside this one, with its own buttons left out.
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Qt::Widget turns the font dialog from a window of its own into a child that the layout can
    // hold.
    m_fonts->setWindowFlags(Qt::Widget);

    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(tr("Text color:"), this);
    colorLabel->setBuddy(m_colorButton);
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(m_colorButton);
    colorRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_colorButton, &QPushButton::clicked, this, &FontColorDialog::chooseColor);
    showColor();
}

QFont FontColorDialog::selectedFont() const
{
    return m_fonts->currentFont();
}

void FontColorDialog::chooseColor()
{
    // getColor returns an invalid colour when the user cancels, so m_color then keeps its value.
    const QColor chosen = QColorDialog::getColor(m_color, this);
    if (chosen.isValid()) {
        m_color = chosen;
        showColor();
    }
}

void FontColorDialog::showColor()
{
    // A swatch of the colour, in a size that follows the button's text.
    const int side = m_colorButton->fontMetrics().height();
    // Twice as wide as high: a 16-pixel text height gives a 32 by 16 swatch.
    QPixmap swatch(side * 2, side);
    swatch.fill(m_color);
    m_colorButton->setIcon(QIcon(swatch));
    m_colorButton->setIconSize(swatch.size());
    // The name is the colour as text, such as "#ff0000", for readers that cannot see the swatch.
    m_colorButton->setAccessibleDescription(m_color.name());
}
