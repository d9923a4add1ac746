/*
 * Paints each find result itself. The style draws the item's background with its text removed,
 * then two lines go over it: the bold flipchart title and the card title first, the matching line
 * second. drawMarked fills the match range with a yellow band before writing the text over it. It
 * measures that band on the elided text, so a match past the ellipsis goes unmarked.
 */
#include "findview/FindResultDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int Margin = 4;

// Draws text from left to right with the range [start, start + length)
// marked, cut off with an ellipsis where the width ends.
void drawMarked(QPainter* painter, const QRect& rect, const QString& text, qsizetype start, qsizetype length,
                const QColor& markColor)
{
    const QFontMetrics metrics = painter->fontMetrics();
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    // Nothing to mark when there is no range or the range starts in the part cut off. For example,
    // start 18 in a title elided to 14 characters draws plain text.
    if (start < 0 || start >= shown.size() || length <= 0) {
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return;
    }
    // A range running into the cut is clipped to the end of the shown text.
    const qsizetype end = qMin(shown.size(), start + length);
    const int before = metrics.horizontalAdvance(shown.left(start));
    const int width = metrics.horizontalAdvance(shown.mid(start, end - start));
    const QRect mark(rect.left() + before, rect.top() + (rect.height() - metrics.height()) / 2, width,
                     metrics.height());
    painter->fillRect(mark, markColor);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

void FindResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Translucent when selected, so the highlight colour shows through the mark.
    const QColor mark = selected ? QColor(255, 213, 79, 150) : QColor(255, 213, 79);
    const QRect area = option.rect.adjusted(Margin, Margin / 2, -Margin, -Margin / 2);
    // The inset area is split into two equal halves, one per line.
    const int lineHeight = area.height() / 2;
    const QRect first(area.left(), area.top(), area.width(), lineHeight);
    const QRect second(area.left(), area.top() + lineHeight, area.width(), lineHeight);

    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    // At most half the width goes to the flipchart title, so the card title keeps the rest.
    const QString flipchart = index.data(FlipchartTitleRole).toString() + QStringLiteral(" › ");
    // A pixel to spare: elidedText cuts text that fits its width exactly.
    const int flipchartWidth = qMin(painter->fontMetrics().horizontalAdvance(flipchart) + 1, area.width() / 2);
    painter->drawText(QRect(first.left(), first.top(), flipchartWidth, first.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(flipchart, Qt::ElideRight, flipchartWidth));
    drawMarked(painter, first.adjusted(flipchartWidth, 0, 0, 0), index.data(CardTitleRole).toString(),
               index.data(TitleMatchStartRole).toLongLong(), index.data(TitleMatchLengthRole).toLongLong(), mark);

    painter->setFont(option.font);
    drawMarked(painter, second, index.data(LineRole).toString(), index.data(LineMatchStartRole).toLongLong(),
               index.data(LineMatchLengthRole).toLongLong(), mark);
    painter->restore();
}

QSize FindResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The width is nominal. The height is two font lines plus Margin above and below, so a
    // 16-pixel font gives 2 × 16 + 8 = 40.
    return QSize(200, 2 * option.fontMetrics.height() + Margin * 2);
}
