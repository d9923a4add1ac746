#include "printing/FlipchartPdf.h"

#include "platform/OrvaError.h"
#include "printing/CardPages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

QPageLayout FlipchartPdf::defaultPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

QStringList FlipchartPdf::write(const QString& path, const QString& title, const QList<const TCard*>& cards,
                                const QString& clipArtDirectory, TColor cardColor, bool paintCardColor,
                                const QPageLayout& layout)
{
    // Through a link too: the save would replace the file it leads to.
    const QFileInfo target(path);
    if (path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)
        || (target.exists() && target.canonicalFilePath().endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)))
        throw OrvaError(QStringLiteral("%1 is the name of a flipchart file; the PDF is not written over it.")
                            .arg(path));
    // Made in memory first: a failure half-way leaves no half a PDF behind,
    // nor takes away a file of that name.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CardPages pages(clipArtDirectory, cardColor, paintCardColor);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ORVA Vuzode"));
        writer.setResolution(600);
        writer.setPageLayout(layout);
        pages.paint(writer, cards);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() || !file.commit())
        throw OrvaError(QStringLiteral("The PDF could not be written to %1: %2.").arg(path, file.errorString()));
    return pages.problems();
}
