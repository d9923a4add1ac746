// A flipchart as a PDF: every card's title and text, in order and on pages
// of their own, as a PDF viewer reads them; the picture where it belongs;
// the background in the card colour or white; long text going on over
// further pages rather than cut off; and no flipchart ever written over.

#include "flipchart/FlipchartData.h"
#include "platform/OrvaError.h"
#include "printing/FlipchartPdf.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Passed as the card colour to every write; the "card colour" data row expects the page to come
// out as QColor(255, 255, 192), so when paintCardColor is set this value, not white, fills the
// sheet.
constexpr TColor LightYellow = 12648447; // blue 192, green 255, red 255

// Owns the cards whose addresses are handed to FlipchartPdf::write, so those pointers stay usable
// only while cards is not reassigned or resized; call pointers() again after any change.
struct Flipchart {
    QList<TCard> cards;
    // Gives the cards in list order, and that order is the page order the tests read back.
    QList<const TCard*> pointers() const
    {
        QList<const TCard*> list;
        // Iterating by reference is what makes each pointer address the stored card rather than a
        // copy that dies at the end of the loop.
        for (const TCard& card : cards)
            list << &card;
        return list;
    }
};

// Only title, content and clip-art name are set; every other TCard field keeps its default.
TCard card(const QString& title, const QString& content, const QString& clipArt = QString())
{
    TCard made;
    made.Title = title;
    made.Content = content;
    made.ClipArt = clipArt;
    return made;
}

// Pixels of the image within the rectangle that are clearly red.
int redPixels(const QImage& image, const QRect& area)
{
    // The area is walked inclusive of its bottom and right edges, as QRect defines them, and must
    // lie inside the image.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The loose limits still count a red that JPEG compression and rendering have shifted
            // slightly, while white and light yellow, with green at 255, never count.
            count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    return count;
}

} // namespace

// initTestCase fills m_dir and m_flipchart before any other slot runs; every slot that writes a
// PDF reads it back through PdfTools.
class tst_FlipchartPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardsInOrderWithTheirPicture_data();
    void cardsInOrderWithTheirPicture();
    void longTextGoesOnOverPages();
    void aMissingPictureCostsOnlyThePicture();
    void neverWritesOverAFlipchart();

private:
    // Holds the ClipArt folder, the red picture and every PDF the slots write.
    QTemporaryDir m_dir;
    // The three cards shared by cardsInOrderWithTheirPicture and neverWritesOverAFlipchart.
    Flipchart m_flipchart;
};

void tst_FlipchartPdf::initTestCase()
{
    // A skip in initTestCase skips every slot, since no PDF could be read back without these
    // tools.
    if (!PdfTools::available())
        QSKIP("pdftotext and pdftoppm (poppler-utils) are needed to read the PDFs back");
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("ClipArt")));
    // A plain red picture, so its place on a rendered page can be found by counting red pixels.
    QImage red(240, 160, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(m_dir.filePath(QStringLiteral("ClipArt/red.jpg")), "JPG"));
    // RTF with formatting inside words, plain text, legacy markup converted.
    m_flipchart.cards = {
        card(QStringLiteral("First card"), QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Alpha "
                                                          "te{\\b xt} one\\par Second line\\par}")),
        card(QStringLiteral("Second card"), QStringLiteral("Bravo text two"), QStringLiteral("red.jpg")),
        cardFromElement(CardElement{QStringLiteral("Third card"), QStringLiteral("<p>Charlie <b>text</b> three</p>"),
                                    QString(), false}),
    };
}

void tst_FlipchartPdf::cardsInOrderWithTheirPicture_data()
{
    QTest::addColumn<bool>("paintCardColor");
    QTest::addColumn<QColor>("background");
    // The white row expects the margins to be white too, so the background must come from
    // paintCardColor and not from the card colour alone.
    QTest::newRow("card colour") << true << QColor(255, 255, 192);
    QTest::newRow("white") << false << QColor(255, 255, 255);
}

void tst_FlipchartPdf::cardsInOrderWithTheirPicture()
{
    QFETCH(bool, paintCardColor);
    QFETCH(QColor, background);
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    const QStringList problems = FlipchartPdf::write(pdf, QStringLiteral("Test"), m_flipchart.pointers(),
                                                     m_dir.filePath(QStringLiteral("ClipArt")), LightYellow,
                                                     paintCardColor);
    // Any reported problem fails the test and prints the whole list.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

    const QString text = PdfTools::text(pdf);
    // Pages are separated by form feeds in the extracted text; SkipEmptyParts drops the empty
    // piece after the last one, so three cards give three entries.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    const QStringList expected{"First card", "Alpha text one", "Second line", "Second card", "Bravo text two",
                               "Third card", "Charlie text three"};
    qsizetype at = 0;
    // Each part is searched from where the previous one ended, so a part that is present but comes
    // before its predecessor fails. "Alpha text one" also checks that the bold inside "te{\b xt}"
    // does not split the word.
    for (const QString& part : expected) {
        const qsizetype found = text.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" missing or out of order in:\n%2").arg(part, text)));
        at = found + part.size();
    }
    // Bravo on the second page shows that the second card has a page of its own.
    QVERIFY(pages[1].contains(QStringLiteral("Bravo")));

    // The picture is drawn below the text on its card's page, and only there.
    const QImage second = PdfTools::page(pdf, 2);
    QVERIFY(!second.isNull());
    // For a page 100 rows high, rows 50 to 99 form the lower half and rows 0 to 49 the upper half.
    const QRect lowerHalf(0, second.height() / 2, second.width(), second.height() / 2);
    const QRect upperHalf(0, 0, second.width(), second.height() / 2);
    // More than 100 red pixels below the middle and none above it place the picture under the
    // text.
    QVERIFY(redPixels(second, lowerHalf) > 100);
    QCOMPARE(redPixels(second, upperHalf), 0);
    // Page 1 must have no red at all; the rectangle of page 2 is reused, so both pages must render
    // at the same size.
    QCOMPARE(redPixels(PdfTools::page(pdf, 1), second.rect()), 0);
    // The whole sheet, margins included, takes the chosen background.
    QCOMPARE(second.pixelColor(2, 2), background);
    // A third of the way down lies above the picture, so it must also show the background.
    QCOMPARE(second.pixelColor(second.width() / 2, second.height() / 3), background);
}

void tst_FlipchartPdf::longTextGoesOnOverPages()
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi ");
    // Three hundred one-line paragraphs are more than one page holds, so the card has to go on
    // over further pages.
    for (int i = 1; i <= 300; ++i)
        rtf += QStringLiteral("Paragraph number %1\\par ").arg(i);
    rtf += u'}';
    Flipchart flipchart;
    flipchart.cards = {card(QStringLiteral("Long card"), rtf), card(QStringLiteral("After"), QStringLiteral("End"))};
    const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
    // No clip-art folder is given, since neither card names a picture.
    FlipchartPdf::write(pdf, QStringLiteral("Long"), flipchart.pointers(), QString(), LightYellow, false);
    const QString text = PdfTools::text(pdf);
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    // More than two pages means the long card took at least two, because After starts a page of
    // its own.
    QVERIFY(pages.size() > 2);
    for (int i = 1; i <= 300; ++i)
        QVERIFY2(text.contains(QStringLiteral("Paragraph number %1\n").arg(i)), qPrintable(QString::number(i)));
    // Each page of the card says whose it is; the next card starts a page.
    for (int i = 0; i + 1 < pages.size(); ++i)
        QVERIFY(pages[i].contains(QStringLiteral("Long card")));
    QVERIFY(pages.last().contains(QStringLiteral("After")));
}

void tst_FlipchartPdf::aMissingPictureCostsOnlyThePicture()
{
    // The file exists but holds text, so it fails to load as a picture rather than to be found.
    TestFiles::write(m_dir.filePath(QStringLiteral("ClipArt/broken.jpg")), "not a JPEG at all");
    Flipchart flipchart;
    flipchart.cards = {card(QStringLiteral("Gone"), QStringLiteral("Text one"), QStringLiteral("missing.jpg")),
                       card(QStringLiteral("Broken"), QStringLiteral("Text two"), QStringLiteral("broken.jpg")),
                       card(QStringLiteral("Outside"), QStringLiteral("Text three"), QStringLiteral("../out.jpg"))};
    const QString pdf = m_dir.filePath(QStringLiteral("pictures.pdf"));
    const QStringList problems = FlipchartPdf::write(pdf, QStringLiteral("P"), flipchart.pointers(),
                                                     m_dir.filePath(QStringLiteral("ClipArt")), LightYellow, true);
    // There is one problem per card, in card order.
    QCOMPARE(problems.size(), 3);
    // Each problem starts with its card's title and a colon; the missing picture's problem also
    // names the file.
    QVERIFY(problems[0].startsWith(QStringLiteral("Gone: ")));
    QVERIFY(problems[0].contains(QStringLiteral("missing.jpg")));
    QVERIFY(problems[1].startsWith(QStringLiteral("Broken: ")));
    const QStringList pages = PdfTools::text(pdf).split(u'\f', Qt::SkipEmptyParts);
    // Every card still gets its page, and its text is there even when its picture was refused.
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages[2].contains(QStringLiteral("Text three")));
}

void tst_FlipchartPdf::neverWritesOverAFlipchart()
{
    const QString flipchart = m_dir.filePath(QStringLiteral("Safety.xml"));
    TestFiles::write(flipchart, "<flipchart/>");
    const QString link = m_dir.filePath(QStringLiteral("link.pdf"));
    QVERIFY(QFile::link(flipchart, link));
    // The flipchart itself, its name in upper case and a .pdf link that resolves to it must each
    // be refused with OrvaError, whether or not the upper-case name exists.
    for (const QString& target : {flipchart, m_dir.filePath(QStringLiteral("SAFETY.XML")), link}) {
        QVERIFY_THROWS_EXCEPTION(OrvaError, FlipchartPdf::write(target, QStringLiteral("T"), m_flipchart.pointers(),
                                                                QString(), LightYellow, true));
    }
    // The flipchart's bytes are unchanged after all three attempts.
    QCOMPARE(TestFiles::read(flipchart), QByteArray("<flipchart/>"));
    // A folder that cannot be written is an error, not a PDF that is not there.
    QVERIFY_THROWS_EXCEPTION(OrvaError, FlipchartPdf::write(m_dir.filePath(QStringLiteral("none/out.pdf")),
                                                            QStringLiteral("T"), m_flipchart.pointers(), QString(),
                                                            LightYellow, true));
}

QTEST_MAIN(tst_FlipchartPdf)
#include "tst_flipchartpdf.moc"
