#pragma once

#include <QStyledItemDelegate>

// Draws one result of the find window in two lines: the flipchart's and
// the card's titles, then the matching line of text, the match marked in
// both.
class FindResultDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role {
        FlipchartTitleRole = Qt::UserRole + 1,
        CardTitleRole,
        TitleMatchStartRole,
        TitleMatchLengthRole,
        LineRole,
        LineMatchStartRole,
        LineMatchLengthRole,
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
