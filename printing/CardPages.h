#pragma once

#include "flipchart/OrvaClasses.h"

#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

// Puts cards on paper, a printer's or a PDF's: each card on a page of its
// own with its title at the top, its rich text below (going on over further
// pages, the title repeated, when it is longer than a page) and its picture
// under the text. Sizes follow the card view's, a pixel being 1/96 inch, so
// a page looks alike on any device; the text is laid out for a fixed 96 DPI
// device, never the screen, so that the program and orva-tool give the same
// pages.
class CardPages {
public:
    // The page is painted in the card colour when paintCardColor is set,
    // else left white. Pictures are read from clipArtDirectory only.
    CardPages(const QString& clipArtDirectory, TColor cardColor, bool paintCardColor);

    // Paints the cards, the first on the device's current page. Throws
    // OrvaError when the device cannot be painted on.
    void paint(QPagedPaintDevice& device, const QList<const TCard*>& cards);

    // What could not be put on paper (a picture that cannot be read), one
    // line each, for the user; the rest was painted.
    const QStringList& problems() const { return m_problems; }

private:
    void paintCard(QPainter& painter, QPagedPaintDevice& device, const TCard& card, bool& firstPage);

    QString m_clipArtDirectory;
    TColor m_cardColor;
    bool m_paintCardColor;
    QStringList m_problems;
};
