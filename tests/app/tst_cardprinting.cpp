// "Print Card..." and "Export Flipchart to PDF..." in the running window:
// the card as shown (typed text included) on the printer's pages, the whole
// flipchart in the PDF, and the flipchart file left as it was.

#include "app/CardPrinting.h"
#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/ScriptedDialogs.h"
#include "printing/FlipchartPdf.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// Each test writes one three-card flipchart and opens the main window on it. The texts read "Text
// of Alpha n", as the checks below show. initTestCase skips the whole class when the PDF tools are
// missing, because every result is read back from a PDF as text.
class tst_CardPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void printsTheCardAsShown();
    void exportsEveryCardAndWritesNoFlipchart();

private:
    // Only one flipchart is written, so the current module is always Alpha.
    TframModule* module() const { return m_window->CurrentModule(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TFrmOrvaMain> m_window;
};

void tst_CardPrinting::initTestCase()
{
    if (!PdfTools::available())
        QSKIP("pdftotext and pdftoppm (poppler-utils) are needed to read the PDFs back");
}

void tst_CardPrinting::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("a.xml")), QStringLiteral("Alpha"), 3);
    m_dialogs = ScriptedDialogs();
    m_window = std::make_unique<TFrmOrvaMain>(m_dialogs, m_dir->filePath(QStringLiteral("OrvaVuzode")));
    m_window->show();
    QVERIFY(module());
}

void tst_CardPrinting::cleanup()
{
    m_window.reset();
}

// The card is printed with typed text that was never committed, and only the selected card, Alpha
// 2, is printed.
void tst_CardPrinting::printsTheCardAsShown()
{
    module()->EditMode = true;
    m_window->ApplyEditMode();
    module()->lstCards()->setCurrentRow(1);
    QTextEdit* editor = module()->framCardDocked()->redtCard();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and typed"));

    // The printer the print dialog would hand over, printing to a file.
    const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
    // A PDF output file lets the printed pages be read back with the same tools used for the
    // export.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    m_window->cardPrinting()->printCard(*module(), printer);

    const QString text = PdfTools::text(pdf);
    QVERIFY2(text.contains(QStringLiteral("Alpha 2")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Text of Alpha 2 and typed")));
    QVERIFY(!text.contains(QStringLiteral("Alpha 1")));
    // The extracted text separates pages with form feeds. One non-empty piece means the card
    // fitted on a single page.
    QCOMPARE(text.split(u'\f', Qt::SkipEmptyParts).size(), 1);
    QVERIFY(m_dialogs.messages.isEmpty());
}

// Exporting prints one page per card, in card order, without touching the flipchart. The file's
// bytes must match those read before the export, and Modified must stay false.
void tst_CardPrinting::exportsEveryCardAndWritesNoFlipchart()
{
    const QString flipchart = m_dir->filePath(QStringLiteral("a.xml"));
    const QByteArray before = TestFiles::read(flipchart);
    const QString pdf = m_dir->filePath(QStringLiteral("Alpha.pdf"));
    // The export is given the output path directly, with the default page layout.
    m_window->cardPrinting()->exportFlipchart(*module(), pdf, true, FlipchartPdf::defaultPageLayout());
    const QStringList pages = PdfTools::text(pdf).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(pages[i].contains(QStringLiteral("Text of Alpha %1").arg(i + 1)));
    // Comparing the whole file byte for byte catches any rewrite, even one that leaves the content
    // the same.
    QCOMPARE(TestFiles::read(flipchart), before);
    QVERIFY(!module()->Modified);

    // The menu offers both while a card is selected.
    m_window->pmnuEditingPopup();
    QVERIFY(m_window->cardPrinting()->mnuPrintCard()->isEnabled());
    QCOMPARE(m_window->cardPrinting()->mnuPrintCard()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QVERIFY(m_window->cardPrinting()->mnuExportPdf()->isEnabled());
}

QTEST_MAIN(tst_CardPrinting)
#include "tst_cardprinting.moc"
