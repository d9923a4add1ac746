/*
 * Adds "Print Card..." (Ctrl+P) and "Export Flipchart to PDF..." to a menu and carries them out
 * for the main window's current flipchart. Each menu command runs through report, so a
 * std::exception goes to the main window's HandleException instead of leaving the slot. Both paths
 * first finish the card edits, so typed text is included. They then hand the cards to CardPages or
 * FlipchartPdf and show any problems those return as one warning. The export folder, page layout
 * and card-colour choice are kept in members, so the next export dialog starts from the last
 * accepted choices.
 */
#include "app/CardPrinting.h"

#include "app/OrvaMain.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/OrvaDialogs.h"
#include "printing/CardPages.h"
#include "printing/ExportPdfDialog.h"
#include "printing/FlipchartPdf.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {

// A file name from a flipchart title: the characters file systems refuse
// become "_".
QString fileNameFor(QString title)
{
    // Control characters below 32 are replaced too; for example "Maths: 1/2" gives "Maths_
    // 1_2.pdf".
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : title)
        if (refused.contains(c) || c.unicode() < 32)
            c = u'_';
    title = title.trimmed();
    // A title that is empty after trimming, or that starts with a dot, gives "Flipchart.pdf"; an
    // all-space title "   " therefore gives "Flipchart.pdf".
    return (title.isEmpty() || title.startsWith(u'.') ? QStringLiteral("Flipchart") : title) + QStringLiteral(".pdf");
}

// Every card in list order, for the export of the whole flipchart.
QList<const TCard*> cardsOf(TframModule& module)
{
    QList<const TCard*> cards;
    for (int i = 0; i < module.cardCount(); ++i)
        cards << module.cardAt(i);
    return cards;
}

} // namespace

CardPrinting::CardPrinting(TFrmOrvaMain& window, QMenu& menu)
    : QObject(&window)
    , m_window(window)
    , m_pageLayout(FlipchartPdf::defaultPageLayout())
{
    m_mnuPrintCard = menu.addAction(QStringLiteral("P&rint Card..."));
    m_mnuPrintCard->setObjectName(QStringLiteral("mnuPrintCard"));
    m_mnuPrintCard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_mnuPrintCard->setShortcutContext(Qt::WindowShortcut);
    // The menu is a window of its own: the key works through the main window.
    window.addAction(m_mnuPrintCard);
    m_mnuExportPdf = menu.addAction(QStringLiteral("E&xport Flipchart to PDF..."));
    m_mnuExportPdf->setObjectName(QStringLiteral("mnuExportPdf"));
    connect(m_mnuPrintCard, &QAction::triggered, this, [this] { report([this] { mnuPrintCardClick(); }); });
    connect(m_mnuExportPdf, &QAction::triggered, this, [this] { report([this] { mnuExportPdfClick(); }); });
}

// Print needs a selected card and Export at least one card; with no current flipchart both are
// disabled.
void CardPrinting::updateItems()
{
    TframModule* module = m_window.CurrentModule();
    m_mnuPrintCard->setEnabled(module && module->lstCards()->currentRow() >= 0);
    m_mnuExportPdf->setEnabled(module && module->cardCount() > 0);
}

void CardPrinting::mnuPrintCardClick()
{
    TframModule* module = m_window.CurrentModule();
    // The enabled state may be stale, so the same conditions are checked again before the dialog
    // opens.
    if (!module || module->lstCards()->currentRow() < 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_pageLayout);
    printer.setDocName(module->cardAt(module->lstCards()->currentRow())->Title);
    QPrintDialog dialog(&printer, &m_window);
    dialog.setWindowTitle(QStringLiteral("Print Card"));
    // There is no page range to choose: the selected card is painted whole.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printCard(*module, printer);
}

void CardPrinting::printCard(TframModule& module, QPagedPaintDevice& device)
{
    // The row is read again after the dialog closed, so the card selected at that moment is the
    // one printed.
    const int row = module.lstCards()->currentRow();
    if (row < 0)
        return;
    // What was typed into the card is printed too.
    m_window.FinishCardEdits(&module);
    // Paper takes no background colour: the text prints as on a white card.
    CardPages pages(module.DataDirectory() + QStringLiteral("ClipArt"), module.GetCardColor(), false);
    pages.paint(device, {module.cardAt(row)});
    // Problems do not stop the printing; they are only reported once the pages are painted.
    tellProblems(module, pages.problems());
}

void CardPrinting::mnuExportPdfClick()
{
    TframModule* module = m_window.CurrentModule();
    if (!module || module->cardCount() == 0)
        return;
    ExportPdfDialog dialog(&m_window);
    QString folder = m_exportFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A remembered folder that no longer exists falls back to the home folder, not to Documents.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    dialog.setFileName(QDir(folder).filePath(fileNameFor(module->Title)));
    dialog.setPaintCardColor(m_paintCardColor);
    dialog.setPageLayout(m_pageLayout);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The choices are kept only when the dialog is accepted; a cancelled dialog leaves the
    // previous ones.
    m_exportFolder = QFileInfo(dialog.fileName()).absolutePath();
    m_paintCardColor = dialog.paintCardColor();
    m_pageLayout = dialog.pageLayout();
    exportFlipchart(*module, dialog.fileName(), m_paintCardColor, m_pageLayout);
}

void CardPrinting::exportFlipchart(TframModule& module, const QString& fileName, bool paintCardColor,
                                   const QPageLayout& layout)
{
    m_window.FinishCardEdits(&module);
    const QStringList problems =
        FlipchartPdf::write(fileName, module.Title, cardsOf(module), module.DataDirectory() + QStringLiteral("ClipArt"),
                            module.GetCardColor(), paintCardColor, layout);
    tellProblems(module, problems);
}

void CardPrinting::tellProblems(TframModule& module, const QStringList& problems)
{
    // Nothing is shown when there are no problems or the flipchart has no dialogs object.
    if (problems.isEmpty() || !module.dialogs())
        return;
    module.dialogs()->message(MessageKind::Warning,
                              QStringLiteral("The pages were made, but not everything could be put on them:\n\n")
                                  + problems.join(u'\n'),
                              MessageButtons::Ok);
}

void CardPrinting::report(const std::function<void()>& command)
{
    try {
        // Only std::exception is caught; anything else thrown passes on to the caller.
        command();
    } catch (const std::exception& e) {
        m_window.HandleException(QString::fromUtf8(e.what()));
    }
}
