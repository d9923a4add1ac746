#pragma once

#include <QObject>
#include <QPageLayout>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPagedPaintDevice;
class TFrmOrvaMain;
class TframModule;

// "Print Card..." and "Export Flipchart to PDF..." for the main window:
// the items at the end of the card list's menu, Ctrl+P, the dialogs, and
// the pages through CardPages. Both only read the flipchart.
class CardPrinting : public QObject {
    Q_OBJECT

public:
    CardPrinting(TFrmOrvaMain& window, QMenu& menu);

    QAction* mnuPrintCard() const { return m_mnuPrintCard; }
    QAction* mnuExportPdf() const { return m_mnuExportPdf; }

    // Asks for a printer (QPrintDialog) and prints the card shown.
    void mnuPrintCardClick();
    // Asks for a file and the colour, and writes the current flipchart's PDF.
    void mnuExportPdfClick();

    // The selected card of the module, as it is shown (typed text
    // included), on the device; what the dialog's printer gets.
    void printCard(TframModule& module, QPagedPaintDevice& device);
    // The module's cards as a PDF; what the dialog's choices lead to.
    void exportFlipchart(TframModule& module, const QString& fileName, bool paintCardColor,
                         const QPageLayout& layout);

    // Enables the items for the current flipchart, as the menu opens.
    void updateItems();

private:
    void tellProblems(TframModule& module, const QStringList& problems);
    void report(const std::function<void()>& command);

    TFrmOrvaMain& m_window;
    QAction* m_mnuPrintCard;
    QAction* m_mnuExportPdf;
    // The last folder exported to, and the choices, for the next export.
    QString m_exportFolder;
    bool m_paintCardColor = true;
    QPageLayout m_pageLayout;
};
