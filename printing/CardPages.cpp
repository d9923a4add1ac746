/*
 * Paints each card onto a paged device, one card after another. paint opens a single painter for
 * the whole run, and paintCard lays out one card: it reads the picture first, then draws the title
 * and the text page by page, and puts the picture at the bottom of a page last. Everything is
 * measured in 1/96-inch units; each page fills its sheet in device pixels first and then scales
 * the painter by the device's DPI over 96. firstPage is shared across the run, so only pages after
 * the very first call newPage. A picture that cannot be found or read is noted in m_problems
 * instead of stopping the print.
 */
#include "printing/CardPages.h"

#include "pictures/ClipArtFolder.h"
#include "pictures/PictureLoader.h"
#include "platform/Colors.h"
#include "platform/OrvaError.h"
#include "richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Layout unit; at 600 DPI a unit is 600 / 96 = 6.25 device pixels.
constexpr qreal UnitsPerInch = 96;
// Space in units below the title's rule and above the picture.
constexpr qreal Gap = 12;
// A picture takes at most this share of the page's height.
constexpr qreal PictureShare = 0.4;

// The device the text is laid out for: 96 DPI whatever the screen.
QPaintDevice* layoutDevice()
{
    // Dots per meter of qRound(96 / 0.0254) = 3780 make the image report a logical DPI of 96. It
    // is built once and shared by every card's layout.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(UnitsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFont titleFont()
{
    // The card view's title: "MS Sans Serif" (or its substitute), bold, 19 pixels.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(19);
    font.setBold(true);
    return font;
}

} // namespace

CardPages::CardPages(const QString& clipArtDirectory, TColor cardColor, bool paintCardColor)
    : m_clipArtDirectory(clipArtDirectory)
    , m_cardColor(cardColor)
    , m_paintCardColor(paintCardColor)
{
}

// With an empty list the painter is begun and ended and no card is drawn.
void CardPages::paint(QPagedPaintDevice& device, const QList<const TCard*>& cards)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw OrvaError(QStringLiteral("The pages could not be started (the printer or file refused them)."));
    bool firstPage = true;
    for (const TCard* card : cards)
        paintCard(painter, device, *card, firstPage);
    painter.end();
}

void CardPages::paintCard(QPainter& painter, QPagedPaintDevice& device, const TCard& card, bool& firstPage)
{
    // width and height are the printable area in units; for example, 180 mm of A4 between margins
    // is about 680 units wide.
    const qreal scale = device.logicalDpiX() / UnitsPerInch;
    const qreal width = device.width() / scale;
    const qreal height = device.height() / scale;
    const int dpi = device.logicalDpiX();
    // The whole sheet, margins included, relative to the painter's origin
    // at the printable area's top left corner.
    const QRect sheet = device.pageLayout().fullRectPixels(dpi).translated(
        -device.pageLayout().paintRectPixels(dpi).topLeft());
    const QColor background = m_paintCardColor ? Colors::toQColor(m_cardColor, QPalette()) : QColor(Qt::white);

    // resetTransform drops the previous page's scale, so the sheet is filled in device pixels and
    // the scale is never applied twice.
    auto startPage = [&] {
        if (!firstPage && !device.newPage())
            throw OrvaError(QStringLiteral("A new page could not be started."));
        firstPage = false;
        painter.resetTransform();
        painter.fillRect(sheet, background);
        painter.scale(scale, scale);
    };
    // The title wraps inside the top quarter of the page. The rule sits half a gap below the
    // title, but no lower than that quarter, and the text starts a full gap below the rule. For
    // example, a title 22 units tall puts the rule at 28 and the text at 40.
    auto paintTitle = [&](const QString& title) {
        painter.setFont(titleFont());
        painter.setPen(Qt::black);
        const QRectF area(0, 0, width, height / 4);
        const QRectF used = painter.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
        const qreal rule = qMin(used.bottom(), area.bottom()) + Gap / 2;
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.drawLine(QPointF(0, rule), QPointF(width, rule));
        return rule + Gap;
    };

    // The picture, read first: its height decides how much text fits.
    QImage picture;
    QSizeF pictureSize;
    if (!card.ClipArt.isEmpty()) {
        const QString path = ClipArtFolder(m_clipArtDirectory).pathOf(card.ClipArt);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            m_problems << QStringLiteral("%1: the picture %2 was not found in the ClipArt folder.")
                              .arg(card.Title, card.ClipArt);
        } else {
            // The picture is requested at the device pixels of its largest box, capped at 4096
            // each way; 680 units at scale 6.25 gives 4250, which is capped to 4096.
            const QSize fit(qMin(4096, int(width * scale)), qMin(4096, int(height * PictureShare * scale)));
            try {
                // On a load failure the card is still printed, without its picture.
                picture = PictureLoader::load(path, fit, m_clipArtDirectory).image;
            } catch (const std::exception& e) {
                m_problems << QStringLiteral("%1: %2").arg(card.Title, QString::fromUtf8(e.what()));
            }
            if (!picture.isNull()) {
                // As large as the card view shows it, smaller where the page is.
                pictureSize = QSizeF(picture.size()).scaled(width, height * PictureShare, Qt::KeepAspectRatio);
                // No enlarging: a picture narrower than its box keeps one image pixel per unit.
                if (pictureSize.width() > picture.width())
                    pictureSize = picture.size();
            }
        }
    }

    QTextDocument document;
    // Without this device the layout would take the screen's DPI, and page breaks would move from
    // one machine to the next.
    document.documentLayout()->setPaintDevice(layoutDevice());
    document.setDefaultFont(RichText::defaultCardFont());
    RichText::load(document, card.Content);

    startPage();
    qreal top = paintTitle(card.Title);
    // Every page repeats the same title, so every page leaves the same height for text.
    const qreal pageHeight = height - top;
    document.setPageSize(QSizeF(width, pageHeight));
    const int pages = document.pageCount();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            startPage();
            top = paintTitle(card.Title);
        }
        painter.save();
        // Shifting up by page × pageHeight brings this page's slice of the document to top. For
        // example, with pageHeight 900, page 2 draws document y 1800 to 2700. The clip, in
        // document coordinates, confines both the painter and the layout to that slice.
        painter.translate(0, top - page * pageHeight);
        context.clip = QRectF(0, page * pageHeight, width, pageHeight);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }

    if (picture.isNull())
        return;
    // Under the text's end, on its last page if it fits there.
    const QRectF lastBlock = document.documentLayout()->blockBoundingRect(document.lastBlock());
    // The end of the text in last-page coordinates: with top 40, a last block ending at 2000 and
    // pageHeight 900 over 3 pages, this gives 40 + 2000 − 1800 = 240.
    const qreal textEnd = top + lastBlock.bottom() - (pages - 1) * pageHeight;
    // If the picture and its gap do not fit below the text, it gets a page of its own, headed by
    // the title.
    if (textEnd + Gap + pictureSize.height() > height) {
        startPage();
        paintTitle(card.Title);
    }
    // Centred across the page and resting on its bottom edge.
    const QRectF target((width - pictureSize.width()) / 2, height - pictureSize.height(), pictureSize.width(),
                        pictureSize.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}
