#include "flipchart/LegacyContent.h"
#include "flipchart/OrvaClasses.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

class TestLegacyContent : public QObject {
    Q_OBJECT

private slots:
    void toDocument_data();
    void toDocument();
    void convert_data();
    void convert();
    void applyStyleTags_data();
    void applyStyleTags();
};

namespace {

// The face and 10-point size every converted character must carry. The same face appears in the
// RTF font table.
const QString kFace = QStringLiteral("MS Sans Serif");
// Set on the card before conversion. Rows that expect this value check that ClipArt stays
// untouched.
const QString kOldClipArt = QStringLiteral("old.bmp");

// One digit per character: 1 bold, 2 italic, 4 underline, added up.
QString stylesOf(const QTextBlock& block)
{
    // For example, "2320" in the "bold inside italic" row means a italic, b bold and italic (1+2),
    // c italic, and d plain. Each fragment repeats its digit once per character.
    QString styles;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        const int code = (format.fontWeight() >= QFont::Bold ? 1 : 0)
                         + (format.fontItalic() ? 2 : 0) + (format.fontUnderline() ? 4 : 0);
        styles += QString(it.fragment().length(), QChar(u'0' + code));
    }
    return styles;
}

QStringList blockTexts(const QTextDocument& document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

QStringList blockStyles(const QTextDocument& document)
{
    QStringList styles;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        styles << stylesOf(block);
    return styles;
}

// Unstyled text of the same shape as the blocks.
QStringList unstyled(const QStringList& blocks)
{
    QStringList styles;
    for (const QString& block : blocks)
        styles << QString(block.size(), u'0');
    return styles;
}

// Every character carries the old face and size itself, not through a default.
void verifyFaceAndSize(const QTextDocument& document)
{
    // The hasProperty check makes sure the size is set on the fragment itself and is not left to a
    // default.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QCOMPARE(format.property(QTextFormat::FontFamilies).toStringList(), QStringList{kFace});
            QVERIFY(format.hasProperty(QTextFormat::FontPointSize));
            QCOMPARE(format.fontPointSize(), 10.0);
        }
    }
}

std::unique_ptr<QTextDocument> plainDocument(const QString& text)
{
    // setPlainText parses no markup, so tags stay literal characters for ApplyStyleTags to find.
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(text);
    return document;
}

} // namespace

void TestLegacyContent::toDocument_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QStringList>("styles"); // empty: all unstyled
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("clipArt");

    const QStringList none;
    QTest::newRow("no markup") << "Hello world" << QStringList{"Hello world"} << none << false
                               << kOldClipArt;
    QTest::newRow("empty") << "" << QStringList{""} << none << false << kOldClipArt;
    // Text made only of blanks collapses to one empty block and counts as changed. Empty text
    // stays unchanged.
    QTest::newRow("blanks only") << " \n \t" << QStringList{""} << none << true << kOldClipArt;

    QTest::newRow("background paragraph becomes plain")
        << R"(<p background="paper.bmp">Hello</p>)" << QStringList{"Hello"} << none << true
        << kOldClipArt;
    QTest::newRow("background without end")
        << R"(x<p background="paper.bmp)" << QStringList{R"(x<p background="paper.bmp)"} << none
        << true << kOldClipArt;

    QTest::newRow("picture") << R"(<img src="dog.bmp">Good dog)" << QStringList{"Good dog"}
                             << none << true << "dog.bmp";
    // The clip art comes from the first picture tag. The upper-case tag naming the same file is
    // removed as well, while the tag for b.bmp stays as text.
    QTest::newRow("only the first picture is read")
        << R"(<img src="a.bmp">x<IMG SRC="A.BMP">y<img src="b.bmp">z)"
        << QStringList{R"(xy<img src="b.bmp">z)"} << none << true << "a.bmp";
    // The first tag has a space between its closing quote and its bracket. The tag is therefore
    // taken to end at the next quote-and-bracket pair, the one closing the second picture, and
    // everything in between is dropped.
    QTest::newRow("picture tag runs to the first quote and bracket")
        << R"(<img src="a.bmp" >x<img src="b.bmp">y)" << QStringList{"y"} << none << true
        << "a.bmp";
    QTest::newRow("picture without source")
        << R"(<img alt="x">text)" << QStringList{"text"} << none << true << kOldClipArt;
    QTest::newRow("picture tag without end")
        << R"(a<img src="a.bmp")" << QStringList{R"(a<img src="a.bmp")"} << none << true
        << kOldClipArt;

    QTest::newRow("entities")
        << "Tom &amp; Jerry &quot;hi&quot; &lt;3 &AMP;" << QStringList{"Tom & Jerry \"hi\" &lt;3 &"}
        << none << true << kOldClipArt;
    // Decoding &amp; yields &quot;, which is then decoded in turn, so the result is a quote mark.
    QTest::newRow("entity in an entity") << "&amp;quot;" << QStringList{"\""} << none << true
                                         << kOldClipArt;
    // Upper-case entities and paragraph tags are handled only when lower-case markup is also
    // present. Alone they stay as they are, and Changed stays false.
    QTest::newRow("upper-case entity alone stays") << "&QUOT;" << QStringList{"&QUOT;"} << none
                                                   << false << kOldClipArt;

    QTest::newRow("upper-case paragraph alone stays")
        << "<P>Hello</P>" << QStringList{"<P>Hello</P>"} << none << false << kOldClipArt;
    QTest::newRow("upper-case paragraph goes with a lower-case one")
        << "<P>a</P><p>b</p>" << QStringList{"a", "", "b"} << none << true << kOldClipArt;
    QTest::newRow("closing paragraph at the end adds nothing")
        << "<p>a</p>\n" << QStringList{"a"} << none << true << kOldClipArt;
    QTest::newRow("blanks around paragraphs")
        << "<p> a </p> <p>b</p>" << QStringList{"a ", "", "b"} << none << true << kOldClipArt;

    // A line break and the blanks around it become a single space, while runs of spaces inside a
    // line are kept.
    QTest::newRow("line breaks become one space")
        << "one  \n  two   three\n" << QStringList{"one two   three"} << none << true
        << kOldClipArt;
    // A CR ends the block. The LF that follows it turns into a leading space of the next block.
    QTest::newRow("CR starts a paragraph")
        << "a\r\nb\rc" << QStringList{"a", " b", "c"} << none << true << kOldClipArt;

    // In these rows, style tags alone are turned into formatting without setting Changed.
    QTest::newRow("upper-case bold styled")
        << "<B>bold</B> text" << QStringList{"bold text"} << QStringList{"111100000"} << false
        << kOldClipArt;
    QTest::newRow("bold inside italic")
        << "<i>a<b>b</b>c</i>d" << QStringList{"abcd"} << QStringList{"2320"} << false
        << kOldClipArt;
    // The underline opened in the first paragraph runs on to its close in the third. The paragraph
    // break in between gives an empty block.
    QTest::newRow("underline across paragraphs")
        << "<p><u>one</p><p>two</u></p>" << QStringList{"one", "", "two"}
        << QStringList{"444", "", "444"} << true << kOldClipArt;
    // The empty pair at the start is removed. The next search starts past the first character, so
    // it misses the tag now sitting at the start and "<b>x</b>" stays as text.
    QTest::newRow("later searches start at the second character")
        << "<b></b><b>x</b>" << QStringList{"<b>x</b>"} << none << false << kOldClipArt;
    // A closing tag with no opening tag before it stays as text. Opening tags that are never
    // closed are removed.
    QTest::newRow("unmatched tags")
        << "x</b><b>y<i>z" << QStringList{"x</b>yz"} << none << false << kOldClipArt;
}

void TestLegacyContent::toDocument()
{
    QFETCH(QString, markup);
    QFETCH(QStringList, blocks);
    QFETCH(QStringList, styles);
    QFETCH(bool, changed);
    QFETCH(QString, clipArt);

    TCard card;
    card.Content = markup;
    card.ClipArt = kOldClipArt;
    const std::unique_ptr<QTextDocument> document = LegacyContent::toDocument(markup, card);

    QCOMPARE(blockTexts(*document), blocks);
    QCOMPARE(blockStyles(*document), styles.isEmpty() ? unstyled(blocks) : styles);
    verifyFaceAndSize(*document);
    QCOMPARE(document->defaultFont().family(), kFace);
    QCOMPARE(card.Changed, changed);
    QCOMPARE(card.ClipArt, clipArt);
}

void TestLegacyContent::convert_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("changed");

    // In RTF, \f0 selects the first font of the table and \fs20 is in half-points, so it means 10
    // points.
    QTest::newRow("no markup") << "Hello" << R"(\pard\f0\fs20 Hello\par)" << false;
    QTest::newRow("empty") << "" << R"(\pard\f0\fs20\par)" << false;
    // Paragraphs are separated by \par plus CRLF, and bold becomes \b…\b0. The double space comes
    // from the delimiter after \b0 followed by the text's own space.
    QTest::newRow("markup") << "<p><b>Hi</b> &amp; bye</p><p>x</p>"
                            << "\\pard\\f0\\fs20\\b Hi\\b0  & bye\\par\r\n\\par\r\nx\\par" << true;
}

void TestLegacyContent::convert()
{
    QFETCH(QString, content);
    QFETCH(QString, body);
    QFETCH(bool, changed);

    TCard card;
    card.Content = content;
    LegacyContent::ConvertLegacyContent(card);
    QCOMPARE(card.Content, QStringLiteral(R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033)"
                                          R"({\fonttbl{\f0\fnil\fcharset0 MS Sans Serif;}})"
                                          "\r\n"
                                          R"(\viewkind4\uc1)")
                               + body + QStringLiteral("\r\n}\r\n"));
    QCOMPARE(card.Changed, changed);
}

void TestLegacyContent::applyStyleTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("styles");

    // Style digits are as in stylesOf, so 2 means italic.
    QTest::newRow("pairs") << "a<s>b</s>c<s>d</s>e" << "abcde" << "02020";
    QTest::newRow("letter case ignored") << "<S>a</s>b" << "ab" << "20";
    QTest::newRow("closing before opening stays") << "a</s>b<s>c" << "a</s>bc" << "0000000";
    QTest::newRow("nested") << "x<s>a<s>b</s>c</s>" << "xabc" << "0222";
    // Only the inner pair is removed, and the opening tag left at the start stays as text. Going
    // by the styles column, that "<s>" and the "a" come out italic, while "b</s>" stays plain.
    QTest::newRow("tag left at the start stays") << "<s><s>a</s>b</s>" << "<s>ab</s>"
                                                 << "222200000";
}

// A tag of its own shows the search and removal order apart from the HTML steps.
void TestLegacyContent::applyStyleTags()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QFETCH(QString, styles);

    const std::unique_ptr<QTextDocument> document = plainDocument(text);
    LegacyContent::ApplyStyleTags(*document, QStringLiteral("<s>"), QStringLiteral("</s>"),
                                  LegacyContent::Style::Italic);
    QCOMPARE(document->toPlainText(), result);
    // Only the first block is checked, since every row is a single line.
    QCOMPARE(stylesOf(document->begin()), styles);
}

QTEST_GUILESS_MAIN(TestLegacyContent)
#include "tst_legacycontent.moc"
