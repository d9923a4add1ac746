/*
 * Checks that RtfWriter::write turns a QTextDocument into exact RTF text. Each write row pairs a
 * Builder with the whole expected output. The Builder fills a document that prepare has already
 * given a 10-point default font. rtf() assembles the expected output from a font table, an
 * optional colour table and body lines. The format helpers each set one property, so a row shows
 * only what it changes. imageResource decodes the hex picture written for an image resource and
 * compares it with the source image, and deterministic requires identical output for identically
 * built documents.
 */
#include "richtext/RichTextFormat.h"
#include "richtext/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

using Builder = std::function<void(QTextDocument&)>;
// Registers the builder type so QTest columns can carry it and QFETCH can read it back.
Q_DECLARE_METATYPE(Builder)

class TestRtfWriter : public QObject {
    Q_OBJECT

private slots:
    void write_data();
    void write();
    void imageResource_data();
    void imageResource();
    void deterministic();
};

namespace {

const QString kSans = QStringLiteral(R"({\f0\fnil\fcharset0 MS Sans Serif;})");

// The whole RTF around the body lines, laid out as the control lays it out.
QString rtf(const QString& fonts, const QString& colours, const QStringList& body)
{
    // Every expected document starts with this fixed header; fonts is the inside of the font
    // table, so callers pass whole \f entries.
    QString out = QStringLiteral(R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl)") + fonts
                  + QStringLiteral("}\r\n");
    // An empty colour list leaves the colour table out entirely, as documents using only the
    // automatic colour expect.
    if (!colours.isEmpty())
        out += QStringLiteral(R"({\colortbl ;)") + colours + QStringLiteral("}\r\n");
    // No line break follows here, so the first body line continues this line, which is why first
    // body lines start with \pard.
    out += QStringLiteral(R"(\viewkind4\uc1)");
    for (const QString& line : body)
        out += line + QStringLiteral("\r\n");
    return out + QStringLiteral("}\r\n");
}

// A negative charset, the default, leaves FontCharset unset, and the rows then expect \fcharset0
// in the font table.
QTextCharFormat face(const QString& family, int charset = -1)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    if (charset >= 0)
        format.setProperty(RichTextFormat::FontCharset, charset);
    return format;
}

QTextCharFormat bold(bool on = true)
{
    QTextCharFormat format;
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    return format;
}

QTextCharFormat italicBold()
{
    QTextCharFormat format = bold();
    format.setFontItalic(true);
    return format;
}

// Sets exactly one of underline and strike-out, so passing true gives strike-out without
// underline.
QTextCharFormat underline(bool strike = false)
{
    QTextCharFormat format;
    format.setFontUnderline(!strike);
    format.setFontStrikeOut(strike);
    return format;
}

QTextCharFormat script(QTextCharFormat::VerticalAlignment alignment)
{
    QTextCharFormat format;
    format.setVerticalAlignment(alignment);
    return format;
}

QTextCharFormat size(qreal points)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    return format;
}

// Invalid colours are not set, so colour({}, x) gives a highlight with no text colour at all.
QTextCharFormat colour(const QColor& text, const QColor& highlight = QColor())
{
    QTextCharFormat format;
    if (text.isValid())
        format.setForeground(text);
    if (highlight.isValid())
        format.setBackground(highlight);
    return format;
}

QTextBlockFormat aligned(Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    return format;
}

// Data and controls are stored as format properties; the rows expect the controls copied after
// \pict and the data written as hex.
QTextImageFormat picture(const QByteArray& data, const QString& controls)
{
    QTextImageFormat format;
    format.setName(QStringLiteral("picture"));
    format.setProperty(RichTextFormat::PictureData, data);
    format.setProperty(RichTextFormat::PictureControls, controls);
    return format;
}

// Paragraphs of plain text with the given block formats.
Builder paragraphs(const QList<std::pair<QTextBlockFormat, QString>>& blocks)
{
    // The list is captured by value because the Builder runs later, after this function has
    // returned.
    return [blocks](QTextDocument& document) {
        QTextCursor cursor(&document);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            // A new document already holds one block, so the first format is applied to it instead
            // of inserting a second block.
            if (i == 0)
                cursor.setBlockFormat(blocks[i].first);
            else
                cursor.insertBlock(blocks[i].first);
            // An empty character format keeps these rows free of character formatting, so only
            // paragraph controls differ between lines.
            cursor.insertText(blocks[i].second, QTextCharFormat());
        }
    };
}

// Runs of one paragraph.
Builder runs(const QList<std::pair<QTextCharFormat, QString>>& parts)
{
    return [parts](QTextDocument& document) {
        QTextCursor cursor(&document);
        for (const auto& [format, text] : parts)
            cursor.insertText(text, format);
    };
}

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// Yields bytes 0, 1, 2, ... up to count - 1, so each byte of the hex output is predictable.
QByteArray countingBytes(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += char(i);
    return bytes;
}

// Two coloured pixels, one half transparent, on a transparent 2x3 image let the PNG round trip
// check both colour and alpha.
QImage testImage()
{
    QImage image(2, 3, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 2, qRgba(0, 0, 255, 128));
    return image;
}

void prepare(QTextDocument& document)
{
    // 10 points give the \f0\fs20 every body expects, since \fs counts half points.
    document.setDefaultFont(QFont(QStringLiteral("MS Sans Serif"), 10));
}

} // namespace

void TestRtfWriter::write_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("expected");

    const QTextCharFormat none;
    const QTextBlockFormat left;
    const QString arial = QStringLiteral(R"({\f0\fnil\fcharset0 Arial;})");

    // Even with no text, the single empty paragraph still gets \pard, the first font and size, and
    // \par.
    QTest::newRow("empty document") << Builder([](QTextDocument&) {})
                                    << rtf(kSans, {}, {R"(\pard\f0\fs20\par)"});
    QTest::newRow("plain paragraph") << runs({{none, "Hello world"}})
                                     << rtf(kSans, {}, {R"(\pard\f0\fs20 Hello world\par)"});
    // Font and size are written once, on the first paragraph, even when it is empty; the second
    // paragraph needs only \par.
    QTest::newRow("font of an empty opening paragraph")
        << paragraphs({{left, ""}, {left, ""}})
        << rtf(kSans, {}, {R"(\pard\f0\fs20\par)", R"(\par)"});
    // The opening empty paragraph uses the default font, yet the expected table holds only Arial
    // as f0: the first text run fixes f0.
    QTest::newRow("first run gives f0") << Builder([](QTextDocument& document) {
        QTextCursor cursor(&document);
        cursor.insertBlock();
        cursor.insertText("x", face("Arial"));
    }) << rtf(arial, {}, {R"(\pard\f0\fs20\par)", "x\\par"});
    // A 16-pixel default font is expected as \fs24, that is 12 points at 0.75 point per pixel, and
    // its family becomes f0.
    QTest::newRow("default font in pixels") << Builder([](QTextDocument& document) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16);
        document.setDefaultFont(font);
        QTextCursor(&document).insertText("x");
    }) << rtf(arial, {}, {R"(\pard\f0\fs24 x\par)"});

    // Bold and italic switch on together before b and off together before c; the space after \i0
    // ends the control word, then the text's own space follows.
    QTest::newRow("bold and italic on and off")
        << runs({{none, "a"}, {italicBold(), "b"}, {none, " c"}})
        << rtf(kSans, {}, {R"(\pard\f0\fs20 a\b\i b\b0\i0  c\par)"});
    QTest::newRow("underline and strike-out")
        << runs({{underline(), "ul"}, {underline(true), " st"}, {none, " end"}})
        << rtf(kSans, {}, {R"(\pard\f0\fs20\ul ul\ulnone\strike  st\strike0  end\par)"});
    // Going straight from superscript to subscript needs no reset; \nosupersub appears only when
    // neither applies.
    QTest::newRow("super- and subscript")
        << runs({{none, "x"},
                 {script(QTextCharFormat::AlignSuperScript), "2"},
                 {script(QTextCharFormat::AlignSubScript), "i"},
                 {none, "."}})
        << rtf(kSans, {}, {R"(\pard\f0\fs20 x\super 2\sub i\nosupersub .\par)"});
    // Only Bold weight counts: DemiBold produces no \b, so both runs are written as plain ab.
    QTest::newRow("demi-bold is not bold") << runs({{bold(false), "a"}, {[] {
        QTextCharFormat format;
        format.setFontWeight(QFont::DemiBold);
        return format;
    }(), "b"}}) << rtf(kSans, {}, {R"(\pard\f0\fs20 ab\par)"});

    // Fonts are numbered by first use: Arial f0, the default face f1. The unformatted run b and
    // the explicit same-family run c both map to f1, so no \f appears between them.
    QTest::newRow("two faces")
        << runs({{face("Arial"), "a"}, {none, "b"}, {face("MS Sans Serif"), "c"},
                 {face("Arial"), "d"}})
        << rtf(arial + R"({\f1\fnil\fcharset0 MS Sans Serif;})", {},
               {R"(\pard\f0\fs20 a\f1 bc\f0 d\par)"});
    // 8.5 points become \fs17 and 12 points \fs24; the unsized run returns to the default \fs20.
    QTest::newRow("sizes") << runs({{size(8.5), "a"}, {size(12), "b"}, {none, "c"}})
                           << rtf(kSans, {}, {R"(\pard\f0\fs17 a\fs24 b\fs20 c\par)"});
    QTest::newRow("charset kept, text as unicode")
        << runs({{face("Arial CE", 238), QString::fromUtf8("P\u0159\u00edli\u0161 a")},
                 {face("Arial CE"), QString::fromUtf8("\u00ed")}})
        << rtf(R"({\f0\fnil\fcharset238 Arial CE;}{\f1\fnil\fcharset0 Arial CE;})", {},
               {R"(\pard\f0\fs20 P\u345?\u237?li\u353? a\f1\'ed\par)"});
    QTest::newRow("face names escaped")
        << runs({{face("Odd;Face"), "a"}, {face(QString::fromUtf8("F\u00f6nt{1}\\")), "b"},
                 {face(QString::fromUtf8("\u5b8b\u4f53"), 134), "c"}})
        << rtf(R"({\f0\fnil\fcharset0 OddFace;}{\f1\fnil\fcharset0 F\'f6nt\{1\}\\;})"
               R"({\f2\fnil\fcharset134 \u23435?\u20307?;})",
               {}, {R"(\pard\f0\fs20 a\f1 b\f2 c\par)"});

    // The colour table opens with an empty entry, so \cf0 is the automatic colour and real colours
    // count from 1 in order of first use; red used again is \cf1.
    QTest::newRow("colour and automatic colour")
        << runs({{colour(Qt::red), "r"}, {none, "a"}, {colour(QColor(0, 128, 0)), "g"},
                 {colour(Qt::red), "r"}})
        << rtf(kSans, R"(\red255\green0\blue0;\red0\green128\blue0;)",
               {R"(\pard\f0\fs20\cf1 r\cf0 a\cf2 g\cf1 r\par)"});
    // Text and highlight colours share one table: blue, first used as text colour 1, is reused as
    // highlight 1 for b. A transparent highlight is written as \highlight0, and b's missing text
    // colour resets to \cf0.
    QTest::newRow("highlight shares the table")
        << runs({{colour(Qt::blue, Qt::yellow), "h"}, {colour({}, Qt::blue), "b"},
                 {colour({}, Qt::transparent), "t"}})
        << rtf(kSans, R"(\red0\green0\blue255;\red255\green255\blue0;)",
               {R"(\pard\f0\fs20\cf1\highlight2 h\cf0\highlight1 b\highlight0 t\par)"});

    // Margins are expected in twips at 15 per unit: 20 gives \li300, 10 gives \ri150, -8 gives
    // \fi-120, 4 gives \sb60, and 6.5 gives 97.5, rounded to \sa98.
    QTextBlockFormat indented;
    indented.setLeftMargin(20);
    indented.setRightMargin(10);
    indented.setTextIndent(-8);
    indented.setTopMargin(4);
    indented.setBottomMargin(6.5);
    QTest::newRow("alignment, indents and spacing")
        << paragraphs({{aligned(Qt::AlignHCenter), "c"},
                       {aligned(Qt::AlignRight), "r"},
                       {aligned(Qt::AlignJustify), "j"},
                       {indented, "i"},
                       {aligned(Qt::AlignLeft), "l"}})
        << rtf(kSans, {},
               {R"(\pard\qc\f0\fs20 c\par)", R"(\pard\qr r\par)", R"(\pard\qj j\par)",
                R"(\pard\li300\ri150\fi-120\sb60\sa98 i\par)", R"(\pard l\par)"});
    // A new \pard appears only when the written paragraph controls change. AlignCenter and
    // AlignHCenter both give \qc, and AlignLeft with AlignAbsolute counts as the default left, so
    // b and d get no \pard.
    QTest::newRow("pard only when the paragraph changes")
        << paragraphs({{aligned(Qt::AlignCenter), "a"},
                       {aligned(Qt::AlignHCenter), "b"},
                       {left, "c"},
                       {aligned(Qt::AlignLeft | Qt::AlignAbsolute), "d"}})
        << rtf(kSans, {},
               {R"(\pard\qc\f0\fs20 a\par)", R"(b\par)", R"(\pard c\par)", R"(d\par)"});
    // \pard resets only paragraph settings, so bold carries into the second paragraph and b needs
    // no new \b.
    QTest::newRow("pard keeps character formatting") << Builder([](QTextDocument& document) {
        QTextCursor cursor(&document);
        cursor.insertText("a", bold());
        cursor.insertBlock(aligned(Qt::AlignHCenter));
        cursor.insertText("b", bold());
        cursor.insertText(" c", bold(false));
    }) << rtf(kSans, {}, {R"(\pard\f0\fs20\b a\par)", R"(\pard\qc b\b0  c\par)"});

    // Tab and the line separator become \tab and \line; a control word before text that starts
    // with a space gets a delimiting space of its own.
    QTest::newRow("tab and line break")
        << runs({{none, QString("a\tb") + QChar(QChar::LineSeparator) + " c"},
                 {bold(), "\td"}})
        << rtf(kSans, {}, {R"(\pard\f0\fs20 a\tab b\line  c\b\tab d\par)"});
    // Backslash and braces are escaped with a backslash, while control characters 0x01 and 0x1f
    // are dropped entirely.
    QTest::newRow("escapes and control characters")
        << runs({{none, "\\a{b}\x01\x1f"}, {bold(), "{"}})
        << rtf(kSans, {}, {R"(\pard\f0\fs20\\a\{b\}\b\{\par)"});
    QTest::newRow("code page and unicode")
        << runs({{none, QString::fromUtf8("\u00e9\u20ac\u0081\u0080\u03b1\U0001F600 z")}})
        << rtf(kSans, {}, {R"(\pard\f0\fs20\'e9\'80\'81\u128?\u945?\u-10179?\u-8704? z\par)"});

    const QByteArray seventy = countingBytes(70);
    // 70 bytes give 140 hex digits, broken after 64 bytes into a 128-digit line and a 12-digit
    // line.
    QTest::newRow("picture data kept")
        << Builder([seventy](QTextDocument& document) {
               QTextCursor cursor(&document);
               cursor.insertText("a");
               cursor.insertImage(picture(seventy, R"(\pngblip\picw1\pich1)"));
               cursor.insertText("b");
           })
        << rtf(kSans, {},
               {R"(\pard\f0\fs20 a{\pict\pngblip\picw1\pich1)", hex(seventy.left(64)),
                hex(seventy.mid(64)) + R"(}b\par)"});
    // Each of the two identical pictures is written in full, and the bold they carry keeps \b from
    // toggling around them.
    QTest::newRow("equal pictures inside bold text")
        << Builder([](QTextDocument& document) {
               QTextCursor cursor(&document);
               cursor.insertText("a", bold());
               // Pasted into bold text, a picture is bold too: no toggles around it.
               QTextImageFormat image = picture("\x01\xab", R"(\wmetafile8)");
               image.merge(bold());
               cursor.insertImage(image);
               cursor.insertImage(image);
               cursor.insertText(" c", bold());
           })
        << rtf(kSans, {},
               {R"(\pard\f0\fs20\b a{\pict\wmetafile8)", R"(01ab}{\pict\wmetafile8)",
                R"(01ab} c\par)"});
    // An image format whose name resolves to no image and which has no picture data produces no
    // output, so the text around it joins as ab.
    QTest::newRow("picture without an image left out") << Builder([](QTextDocument& document) {
        QTextCursor cursor(&document);
        cursor.insertText("a");
        QTextImageFormat format;
        format.setName(QStringLiteral("no-such-image.png"));
        cursor.insertImage(format);
        cursor.insertText("b");
    }) << rtf(kSans, {}, {R"(\pard\f0\fs20 ab\par)"});
}

void TestRtfWriter::write()
{
    QFETCH(Builder, build);
    QFETCH(QString, expected);

    QTextDocument document;
    prepare(document);
    build(document);
    // Compares the entire output, so any extra or missing control word fails the row.
    QCOMPARE(RtfWriter::write(document), expected);
}

void TestRtfWriter::imageResource_data()
{
    QTest::addColumn<QVariant>("resource");
    QTest::addColumn<QSizeF>("shownSize");
    QTest::addColumn<QString>("controls");

    // A 2x3 image at its own size: \picw and \pich count pixels, and the goals are twips, 2 × 15 =
    // 30 and 3 × 15 = 45.
    QTest::newRow("image, own size") << QVariant(testImage()) << QSizeF()
                                     << R"(\pngblip\picw2\pich3\picwgoal30\pichgoal45)";
    // A shown size changes only the goals: 20 × 15 = 300, and 10.5 × 15 = 157.5, rounded to 158.
    QTest::newRow("image, shown larger") << QVariant(testImage()) << QSizeF(20, 10.5)
                                         << R"(\pngblip\picw2\pich3\picwgoal300\pichgoal158)";
    // A pixmap resource is expected to give the same controls as the image it was made from.
    QTest::newRow("pixmap") << QVariant(QPixmap::fromImage(testImage())) << QSizeF()
                            << R"(\pngblip\picw2\pich3\picwgoal30\pichgoal45)";
}

void TestRtfWriter::imageResource()
{
    QFETCH(QVariant, resource);
    QFETCH(QSizeF, shownSize);
    QFETCH(QString, controls);

    QTextDocument document;
    prepare(document);
    const QUrl name(QStringLiteral("inserted.png"));
    document.addResource(QTextDocument::ImageResource, name, resource);
    QTextImageFormat format;
    format.setName(name.toString());
    if (shownSize.isValid()) {
        format.setWidth(shownSize.width());
        format.setHeight(shownSize.height());
    }
    QTextCursor(&document).insertImage(format);

    const QString written = RtfWriter::write(document);
    // The picture must follow the paragraph opening directly, with its controls and then CR LF
    // before the hex digits.
    const QString opening = R"(\pard\f0\fs20{\pict)" + controls + "\r\n";
    const qsizetype start = written.indexOf(opening);
    QVERIFY2(start >= 0, qPrintable(written));
    // The first closing brace after the opening ends \pict, since hex digits contain no braces.
    const qsizetype end = written.indexOf(u'}', start);
    QVERIFY(end > start);
    // After the picture only the paragraph end and the document's closing brace may follow.
    QCOMPARE(written.mid(end), QStringLiteral("}\\par\r\n}\r\n"));

    const QString digits = written.mid(start + opening.size(), end - start - opening.size());
    // Each hex line holds at most 128 digits, that is 64 bytes.
    for (const QString& line : digits.split(QStringLiteral("\r\n")))
        QVERIFY(line.size() <= 128);
    // Only lowercase hex digits and line breaks may lie between the controls and the closing
    // brace.
    QVERIFY(!digits.contains(QRegularExpression("[^0-9a-f\r\n]")));
    const QByteArray png = QByteArray::fromHex(digits.toLatin1());
    // The decoded bytes must begin with the PNG signature, as \pngblip promises.
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage read = QImage::fromData(png, "PNG");
    // Decoding may yield another pixel format, so the image is converted before comparing every
    // pixel, the half-transparent one included.
    QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), testImage());
}

void TestRtfWriter::deterministic()
{
    // Many fonts and colours: table order must not follow hashing.
    auto build = [](QTextDocument& document) {
        prepare(document);
        QTextCursor cursor(&document);
        // 40 runs over 13 face names and 3 charsets, with varying colours and sizes, fill the font
        // and colour tables with many entries.
        for (int i = 0; i < 40; ++i) {
            QTextCharFormat format = face(QStringLiteral("Face %1").arg(i % 13), i % 3);
            format.setForeground(QColor::fromRgb(i * 6, 255 - i, i % 7));
            format.setBackground(QColor::fromRgb(i % 5, i, 3 * i));
            format.setFontPointSize(8 + i % 5);
            cursor.insertText(QStringLiteral("run %1 ").arg(i), format);
            // Paragraphs break after runs 8, 17, 26 and 35, right-aligned after the odd ones.
            if (i % 9 == 8)
                cursor.insertBlock(aligned(i % 2 ? Qt::AlignRight : Qt::AlignLeft));
        }
    };
    QTextDocument first;
    build(first);
    QTextDocument second;
    build(second);
    const QString written = RtfWriter::write(first);
    // Writing one document twice, and writing an identically built one, must give the same text.
    QCOMPARE(RtfWriter::write(first), written);
    QCOMPARE(RtfWriter::write(second), written);
    // Run 0 uses Face 0 with charset 0 and run 1 uses Face 1 with charset 1, so first-use order
    // puts them at f0 and f1.
    QVERIFY(written.contains(R"({\f0\fnil\fcharset0 Face 0;}{\f1\fnil\fcharset1 Face 1;})"));
}

QTEST_MAIN(TestRtfWriter)
#include "tst_rtfwriter.moc"
