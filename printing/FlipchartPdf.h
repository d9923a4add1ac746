#pragma once

#include "flipchart/OrvaClasses.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

// A flipchart as one PDF, a card to a page (CardPages), with text that a
// PDF viewer can select and search. The program's "Export Flipchart to
// PDF..." and orva-tool's export write it through here.
namespace FlipchartPdf {

// A4, portrait, margins of 15 mm.
QPageLayout defaultPageLayout();

// Writes the PDF to path, replacing a file of that name only once the whole
// PDF is written. Never writes over a flipchart: a path ending in ".xml" is
// refused. Throws OrvaError when the file cannot be written. Returns what
// could not be put on paper (CardPages::problems).
QStringList write(const QString& path, const QString& title, const QList<const TCard*>& cards,
                  const QString& clipArtDirectory, TColor cardColor, bool paintCardColor,
                  const QPageLayout& layout = defaultPageLayout());

} // namespace FlipchartPdf
