// Card text through the writer and the reader: every format the card
// commands set comes back run by run, and what we write is stable.

#include "richtext/RichText.h"
#include "richtext/RichTextFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTest>

namespace {

// Points; a format without a size takes the document's default font.
double effectiveSize(const QTextDocument& document, const QTextCharFormat& format)
{
    // A size of 0 or less means the format sets none; the fallback turns the default font's pixel
    // size into points at 96 pixels per inch, so 16 pixels give 16 × 72 / 96 = 12 points.
    return format.fontPointSize() > 0 ? format.fontPointSize()
                                      : document.defaultFont().pixelSize() * 72.0 / 96.0;
}

// One line per run: its text and every format a card command can set.
QStringList runs(const QTextDocument& document)
{
    // Two documents compare equal through these lines only if every block's alignment and every
    // run's text, font, size, styles, colour and picture bytes match.
    QStringList lines;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        // Only the horizontal bits count, so vertical alignment flags cannot make two blocks
        // differ.
        lines << QStringLiteral("block align=%1").arg(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask));
        // A length of 1 is just the block separator; such a block has no fragments, so its size is
        // recorded from the block's character format instead.
        if (block.length() == 1)
            lines << QStringLiteral("empty, size %1").arg(effectiveSize(document, block.charFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QString face = format.fontFamilies().toStringList().value(0);
            // A run with no family is given the default font's name, so it compares equal to a run
            // that names that font.
            if (face.isEmpty())
                face = document.defaultFont().family();
            const double size = effectiveSize(document, format);
            // For example, "bold " in MS Sans Serif at 10 points with no colour and no picture
            // gives "bold |MS Sans Serif|10|B---|auto|".
            lines << QStringLiteral("%1|%2|%3|%4%5%6%7|%8|%9")
                         .arg(fragment.text(), face)
                         .arg(size)
                         .arg(format.fontWeight() >= QFont::Bold ? "B" : "-",
                              format.fontItalic() ? "I" : "-", format.fontUnderline() ? "U" : "-",
                              format.fontStrikeOut() ? "S" : "-",
                              format.foreground().style() == Qt::NoBrush
                                  ? QStringLiteral("auto")
                                  : format.foreground().color().name(),
                              format.property(RichTextFormat::PictureData).toByteArray().toHex());
        }
    }
    return lines;
}

// What the editor shows of each paragraph after the first: its list number,
// its text with islands and pictures marked, and the formats a reader sees.
QStringList shown(const QTextDocument& document)
{
    QStringList lines;
    // Starts at the second block because the first holds the "Edit here" paragraph that
    // constructSurvivesAnEdit types into.
    for (QTextBlock block = document.firstBlock().next(); block.isValid(); block = block.next()) {
        QString line;
        if (QTextList* list = block.textList()) {
            // Qt draws a bullet as a shape, a number as text.
            const bool bullet = list->format().style() == QTextListFormat::ListDisc;
            // A number comes from itemText, such as "1."; a bullet has no text to read, so a
            // bullet character is written in its place.
            line += u'<' + (bullet ? QStringLiteral("\u2022") : list->itemText(block)) + u'>';
        }
        const QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.lineHeightType() != QTextBlockFormat::SingleHeight)
            line += QStringLiteral("<line %1>").arg(blockFormat.lineHeight());
        for (const QTextOption::Tab& tab : blockFormat.tabPositions())
            line += QStringLiteral("<tab %1 %2>").arg(tab.position).arg(int(tab.type));
        if (blockFormat.layoutDirection() == Qt::RightToLeft)
            line += QStringLiteral("<rtl>");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QString text = it.fragment().text();
            // Pictures are checked first: an image that also carries Island shows as [object], any
            // other image as [pict]. Hidden text is checked before Island, so a run carrying both
            // shows as [hidden].
            if (format.isImageFormat())
                text = format.hasProperty(RichTextFormat::Island) ? QStringLiteral("[object]") : QStringLiteral("[pict]");
            else if (format.hasProperty(RichTextFormat::HiddenText))
                text = QStringLiteral("[hidden]");
            else if (format.hasProperty(RichTextFormat::Island))
                text = QStringLiteral("[island]");
            QStringList attributes;
            if (format.fontWeight() >= QFont::Bold)
                attributes << QStringLiteral("b");
            // Size 10 is left out because every test body is set at \fs20, which is 10 points, so
            // only a differing size is listed.
            if (format.fontPointSize() > 0 && format.fontPointSize() != 10)
                attributes << QString::number(format.fontPointSize());
            if (format.underlineStyle() != QTextCharFormat::NoUnderline)
                attributes << QStringLiteral("ul%1").arg(int(format.underlineStyle()));
            if (format.fontCapitalization() != QFont::MixedCase)
                attributes << QStringLiteral("caps%1").arg(int(format.fontCapitalization()));
            if (format.baselineOffset() != 0)
                attributes << QStringLiteral("raise%1").arg(format.baselineOffset());
            if (format.background().style() != Qt::NoBrush)
                attributes << QStringLiteral("bg") + format.background().color().name();
            if (format.isAnchor())
                attributes << QStringLiteral("href=") + format.anchorHref();
            // A run with attributes is written as its text followed by the attributes in braces,
            // for example "Head{b 16}".
            line += attributes.isEmpty() ? text : text + u'{' + attributes.join(u' ') + u'}';
        }
        lines << line;
    }
    return lines;
}

} // namespace

class tst_RichTextRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void everyCardFormatSurvives();
    void foreignRtfSettlesAfterOneRewrite_data();
    void foreignRtfSettlesAfterOneRewrite();
    void constructSurvivesAnEdit_data();
    void constructSurvivesAnEdit();
};

// Every format a card command can set goes through one write and one read; the runs must match and
// a second write must give the same text.
void tst_RichTextRoundTrip::everyCardFormatSurvives()
{
    QTextDocument document;
    document.setDefaultFont(RichText::defaultCardFont());
    QTextCursor cursor(&document);

    // Each run starts from this base and changes one thing, so each run differs from plain in only
    // that change.
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{QStringLiteral("MS Sans Serif")});
    plain.setFontPointSize(10);
    auto add = [&](const QString& text, auto change) {
        QTextCharFormat format = plain;
        change(format);
        // Text inserted with a format different from its neighbour becomes a fragment of its own,
        // so each changed run is compared separately.
        cursor.insertText(text, format);
    };
    add(QStringLiteral("plain "), [](QTextCharFormat&) {});
    add(QStringLiteral("bold "), [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    add(QStringLiteral("italic "), [](QTextCharFormat& f) { f.setFontItalic(true); });
    add(QStringLiteral("underline "), [](QTextCharFormat& f) { f.setFontUnderline(true); });
    add(QStringLiteral("strike "), [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    add(QStringLiteral("all "), [](QTextCharFormat& f) {
        f.setFontWeight(QFont::Bold);
        f.setFontItalic(true);
        f.setFontUnderline(true);
        f.setFontStrikeOut(true);
    });
    // The 8.5 checks that half-point sizes survive, since RTF counts sizes in half-points.
    for (double size : {8.0, 8.5, 12.0, 18.0, 36.0})
        add(QStringLiteral("size "), [size](QTextCharFormat& f) { f.setFontPointSize(size); });
    add(QStringLiteral("red "), [](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); });
    add(QStringLiteral("navy "), [](QTextCharFormat& f) { f.setForeground(QColor(0, 0, 128)); });
    add(QStringLiteral("Arial "), [](QTextCharFormat& f) { f.setFontFamilies(QStringList{QStringLiteral("Arial")}); });
    add(QStringLiteral("Times New Roman"), [](QTextCharFormat& f) {
        f.setFontFamilies(QStringList{QStringLiteral("Times New Roman")});
    });

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred);
    // Accented, Greek and euro characters, a character beyond the basic plane, and the braces and
    // backslashes RTF must escape.
    add(QStringLiteral("caf\u00e9 \u20ac \u03b1\u03b2\u03b3 \U0001F525 {braces} \\back\\"), [](QTextCharFormat&) {});
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right);
    // A tab and a line separator inside one paragraph.
    add(QStringLiteral("tab\there\u2028line"), [](QTextCharFormat&) {});
    QTextBlockFormat justified;
    // The justified paragraph is left empty, so runs() records it through its block's size line.
    justified.setAlignment(Qt::AlignJustify);
    cursor.insertBlock(justified);
    cursor.insertBlock(QTextBlockFormat()); // an empty paragraph before the picture

    // A picture as pasted into a card on Windows: its bytes come back as they were.
    QTextDocument pasted;
    // The picture is read from RTF rather than built, so its bytes arrive as the reader stores
    // them.
    RichText::load(pasted, QStringLiteral("{\\rtf1{\\pict\\pngblip\\picw1\\pich1\\picwgoal15\\pichgoal15 "
                                          "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082}}"));
    QTextCursor source(&pasted);
    // Selecting the whole pasted document and inserting it as a fragment carries the picture's
    // format, its PictureData included, into the card.
    source.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertFragment(source.selection());

    const QString written = RichText::toRtf(document);
    QTextDocument read;
    read.setDefaultFont(RichText::defaultCardFont());
    RichText::load(read, written);
    // The first comparison checks that reading gives back what was written, the second that
    // writing again gives the same text.
    QCOMPARE(runs(read), runs(document));
    QCOMPARE(RichText::toRtf(read), written);
}

void tst_RichTextRoundTrip::foreignRtfSettlesAfterOneRewrite_data()
{
    QTest::addColumn<QString>("rtf");
    // Output of a rich-edit control with CRLF line ends, a code page, a second font with its own
    // charset, a paragraph indent and a tab.
    QTest::newRow("rich-edit document")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
                          "Calibri;}{\\f1\\fnil\\fcharset238 Arial CE;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                          "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\qc"
                          "\\f0\\fs22\\lang9 Title\\par\r\n\\pard\\li720\\fi-360\\cf1\\b\\f1 \\'b9\\cf0\\b0\\tab x\\par\r\n}\r\n");
    QTest::newRow("highlight and super") << QStringLiteral(
        "{\\rtf1{\\colortbl ;\\red255\\green255\\blue0;}\\highlight1 a\\highlight0 b\\super 2\\nosupersub}");
    // The table row comes before any ordinary paragraph.
    QTest::newRow("table row first")
        << QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\trowd\\cellx2000\\pard\\intbl\\f0 a\\cell\\row\\pard b\\par}");
    // Input that is not RTF at all, and an empty string, must settle in the same way.
    QTest::newRow("plain text") << QStringLiteral("Enter card content here...");
    QTest::newRow("empty") << QString();
}

// The first load may change foreign input in any way; only the first rewrite has to be a fixed
// point, reading back to the same runs and writing to the same text.
void tst_RichTextRoundTrip::foreignRtfSettlesAfterOneRewrite()
{
    QFETCH(QString, rtf);
    QTextDocument first;
    first.setDefaultFont(RichText::defaultCardFont());
    RichText::load(first, rtf);
    const QString once = RichText::toRtf(first);

    QTextDocument second;
    second.setDefaultFont(RichText::defaultCardFont());
    RichText::load(second, once);
    QCOMPARE(runs(second), runs(first));
    QCOMPARE(RichText::toRtf(second), once);
}

void tst_RichTextRoundTrip::constructSurvivesAnEdit_data()
{
    // body becomes the card's second paragraph, expectedShown lists what shown() gives for each
    // paragraph after the first, and kept lists pieces that must appear in the rewritten RTF.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("expectedShown");
    QTest::addColumn<QStringList>("kept");

    // The symbol-font bytes are shown as the characters in expectedShown, while the rewrite keeps
    // both font-table entries and the original escapes.
    QTest::newRow("symbol and Wingdings text")
        << QStringLiteral("\\f1\\'b7 a\\f2\\'fc\\f0  done\\par")
        << QStringList{QStringLiteral("\u2022 \u03b1\u2713 done")}
        << QStringList{QStringLiteral("{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset2 Wingdings;}"),
                       QStringLiteral("\\f1\\'b7 a\\f2\\'fc\\f0  done")};
    // The kept text writes \li720\fi-360 where the input had \fi-360\li720, since each piece must
    // match the writer's order.
    QTest::newRow("bullets")
        << QStringLiteral("\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 one\\par"
                          "{\\pntext\\f1\\'B7\\tab}two\\par")
        << QStringList{QStringLiteral("<\u2022>one"), QStringLiteral("<\u2022>two")}
        << QStringList{QStringLiteral("\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\li720\\fi-360 one\\par"),
                       QStringLiteral("{\\pntext\\f1\\'B7\\tab}two\\par")};
    QTest::newRow("numbers")
        << QStringLiteral("\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}"
                          "\\fi-360\\li720 one\\par{\\pntext\\f0 2.\\tab}two\\par")
        << QStringList{QStringLiteral("<1.>one"), QStringLiteral("<2.>two")}
        << QStringList{QStringLiteral("{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}"),
                       QStringLiteral("\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn"), QStringLiteral("{\\pntext\\f0 2.\\tab}two")};
    // \tx4320 is 4320 twips, three inches, which shows as 288 at 96 per inch; the 1 is a right
    // tab, from \tqr.
    QTest::newRow("spacing and tab stops")
        << QStringLiteral("\\pard\\sa200\\sl276\\slmult1\\tqr\\tldot\\tx4320 a\\tab b\\par")
        << QStringList{QStringLiteral("<line 115><tab 288 1>a\tb")}
        << QStringList{QStringLiteral("\\pard\\sa200\\sl276\\slmult1\\tqr\\tldot\\tx4320 a\\tab b\\par")};
    // Hidden text is shown as a marker but written back with its content.
    QTest::newRow("hidden text")
        << QStringLiteral("a{\\v secret}b\\par")
        << QStringList{QStringLiteral("a[hidden]b")}
        << QStringList{QStringLiteral("a{\\v secret}b\\par")};
    QTest::newRow("hyperlink")
        << QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"http://example.com/\"}}{\\fldrslt{\\ul\\cf1 link}}} after\\par")
        << QStringList{QStringLiteral("link{ul1 href=http://example.com/} after")}
        << QStringList{QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"http://example.com/\"}}{\\fldrslt{\\cf1\\ul link}}} after")};
    // A field with an empty result has nothing to show, so it stays whole as an island.
    QTest::newRow("field without result")
        << QStringLiteral("p{\\field{\\*\\fldinst PAGE}{\\fldrslt}}\\par")
        << QStringList{QStringLiteral("p[island]")}
        << QStringList{QStringLiteral("p{\\field{\\*\\fldinst PAGE}{\\fldrslt}}\\par")};
    // The object data runs over a CRLF inside the group, and the whole object must come back as it
    // was read.
    const QString object = QStringLiteral("{\\object\\objemb\\objw100\\objh100{\\*\\objclass Paint.Picture}"
                                          "{\\*\\objdata 01050000\r\n02000000}{\\result{\\pict\\wmetafile8\\picw100\\pich100 0100}}}");
    QTest::newRow("embedded object")
        << object + QStringLiteral("\\par") << QStringList{QStringLiteral("[object]")}
        << QStringList{object + QStringLiteral("\\par")};
    // The three raw bytes after \bin3 are written back as six hex digits.
    QTest::newRow("embedded object with binary data, kept as hex")
        << QStringLiteral("{\\object\\objemb{\\*\\objdata\\bin3 {\\}}}\\par") << QStringList{QStringLiteral("[island]")}
        << QStringList{QStringLiteral("{\\object\\objemb{\\*\\objdata 7b5c7d}}\\par")};
    // A destination the reader does not know stays in place as an island and is written back as it
    // was.
    QTest::newRow("unknown destination")
        << QStringLiteral("a{\\*\\bkmkstart mark}b\\par") << QStringList{QStringLiteral("a[island]b")}
        << QStringList{QStringLiteral("a{\\*\\bkmkstart mark}b\\par")};
    QTest::newRow("island naming the font and colour tables")
        << QStringLiteral("a{\\*\\shpinst{\\f2\\cf1 x}}\\par") << QStringList{QStringLiteral("a[island]")}
        << QStringList{QStringLiteral("{\\f1\\fnil\\fcharset2 Wingdings;}"), QStringLiteral("a{\\*\\shpinst{\\f1\\cf1 x}}")};
    QTest::newRow("character properties")
        << QStringLiteral("\\up6 a\\up0\\uldb b\\ulwave w\\ulnone\\caps c\\caps0\\scaps d\\scaps0\\outl e\\outl0\\chcbpat2 f\\chcbpat0\\lang1036 g\\par")
        << QStringList{QStringLiteral("a{raise30}b{ul1}w{ul6}c{caps1}d{caps3}ef{bg#ffff00}g")}
        << QStringList{QStringLiteral("\\up6 a\\uldb\\up0 b\\ulwave w\\ulnone\\caps c\\caps0\\scaps d\\scaps0\\outl e\\chcbpat1\\outl0 f\\chcbpat0\\lang1036 g")};
    QTest::newRow("right-to-left paragraph")
        << QStringLiteral("\\pard\\rtlpar a\\par") << QStringList{QStringLiteral("<rtl>a")}
        << QStringList{QStringLiteral("\\pard\\rtlpar a\\par")};
    // The style's bold and \fs32, 16 points, are applied to the text directly, and the stylesheet
    // is not written back.
    QTest::newRow("stylesheet formatting")
        << QStringLiteral("{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}}\\pard\\s1 Head\\par")
        << QStringList{QStringLiteral("Head{b 16}")}
        << QStringList{QStringLiteral("\\fs32\\b Head\\par")};
    // The row is shown as one paragraph, each cell's text followed by a tab.
    const QString row = QStringLiteral("\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl\\qc{\\b a}\\cell"
                                       "\\pard\\intbl\\qr{\\f1\\'b7}\\cell\\row ");
    QTest::newRow("table row")
        << row + QStringLiteral("\\pard after\\par")
        << QStringList{QStringLiteral("a{b}\t\u2022\t"), QStringLiteral("after")}
        << QStringList{QStringLiteral("\r\n") + row + QStringLiteral("\r\n\\plain\\pard\\fs20 after\\par")};
    // Binary data outside a picture would go back as hex digits, which a
    // later read shows as text: such a row is written as what it shows.
    QTest::newRow("table row with binary data outside a picture")
        << QStringLiteral("\\trowd\\cellx2000\\pard\\intbl a\\bin2 {}b\\cell\\row \\pard after\\par")
        << QStringList{QStringLiteral("ab\t"), QStringLiteral("after")}
        << QStringList{QStringLiteral("\r\nab\\tab \\par\r\nafter\\par")};
    // The nested cell's text joins the outer row, the nested-table properties become an island,
    // and the \nonesttables group is kept.
    QTest::newRow("nested table")
        << QStringLiteral("\\pard\\intbl a\\cell\\itap2 b\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}{\\nonesttables\\par}\\itap1\\cell\\row")
        << QStringList{QStringLiteral("a\tb\t"), QStringLiteral("[island]\t")}
        << QStringList{QStringLiteral("{\\nonesttables\\par}")};
}

// A card with the construct in its second paragraph is edited in its first;
// the rewrite keeps the construct, reads back as it was shown, and is stable.
void tst_RichTextRoundTrip::constructSurvivesAnEdit()
{
    QFETCH(QString, body);
    QFETCH(QStringList, expectedShown);
    QFETCH(QStringList, kept);

    // Every body follows a fixed first paragraph; the fonts are Arial, Symbol and Wingdings as \f0
    // to \f2, and colours 1 and 2 are blue and yellow.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset2 Wingdings;}}\r\n"
        "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 Edit here\\par\r\n") + body + QStringLiteral("\r\n}\r\n");
    QTextDocument document;
    document.setDefaultFont(RichText::defaultCardFont());
    RichText::load(document, rtf);
    // The first paragraph is left out, so this checks only how the construct is shown.
    QCOMPARE(shown(document), expectedShown);

    // A cursor on the document starts at position 0, so the x goes at the start of the first
    // paragraph and the construct's paragraph is not touched.
    QTextCursor(&document).insertText(QStringLiteral("x"));
    const QString written = RichText::toRtf(document);
    for (const QString& construct : kept)
        QVERIFY2(written.contains(construct), qPrintable(written));

    QTextDocument read;
    read.setDefaultFont(RichText::defaultCardFont());
    RichText::load(read, written);
    // After another read the construct must still be shown the same, and writing again must not
    // change the RTF.
    QCOMPARE(shown(read), expectedShown);
    QCOMPARE(RichText::toRtf(read), written);
}

QTEST_GUILESS_MAIN(tst_RichTextRoundTrip)
#include "tst_richtextroundtrip.moc"
