// Card text through the writer and the reader: every format the card
// commands set comes back run by run, and what we write is stable.

#include "richtext/RichText.h"
#include "richtext/RichTextFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTest>

namespace {

// Points; a format without a size takes the document's default font.
double effectiveSize(const QTextDocument& document, const QTextCharFormat& format)
{
    return format.fontPointSize() > 0 ? format.fontPointSize()
                                      : document.defaultFont().pixelSize() * 72.0 / 96.0;
}

// One line per run: its text and every format a card command can set.
QStringList runs(const QTextDocument& document)
{
    QStringList lines;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        lines << QStringLiteral("block align=%1").arg(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask));
        if (block.length() == 1)
            lines << QStringLiteral("empty, size %1").arg(effectiveSize(document, block.charFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QString face = format.fontFamilies().toStringList().value(0);
            if (face.isEmpty())
                face = document.defaultFont().family();
            const double size = effectiveSize(document, format);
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

} // namespace

class tst_RichTextRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void everyCardFormatSurvives();
    void foreignRtfSettlesAfterOneRewrite_data();
    void foreignRtfSettlesAfterOneRewrite();
};

void tst_RichTextRoundTrip::everyCardFormatSurvives()
{
    QTextDocument document;
    document.setDefaultFont(RichText::defaultCardFont());
    QTextCursor cursor(&document);

    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{QStringLiteral("MS Sans Serif")});
    plain.setFontPointSize(10);
    auto add = [&](const QString& text, auto change) {
        QTextCharFormat format = plain;
        change(format);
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
    add(QStringLiteral("caf\u00e9 \u20ac \u03b1\u03b2\u03b3 \U0001F525 {braces} \\back\\"), [](QTextCharFormat&) {});
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right);
    add(QStringLiteral("tab\there\u2028line"), [](QTextCharFormat&) {});
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    cursor.insertBlock(justified);
    cursor.insertBlock(QTextBlockFormat()); // an empty paragraph before the picture

    // A picture as pasted into a card on Windows: its bytes come back as they were.
    QTextDocument pasted;
    RichText::load(pasted, QStringLiteral("{\\rtf1{\\pict\\pngblip\\picw1\\pich1\\picwgoal15\\pichgoal15 "
                                          "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082}}"));
    QTextCursor source(&pasted);
    source.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertFragment(source.selection());

    const QString written = RichText::toRtf(document);
    QTextDocument read;
    read.setDefaultFont(RichText::defaultCardFont());
    RichText::load(read, written);
    QCOMPARE(runs(read), runs(document));
    QCOMPARE(RichText::toRtf(read), written);
}

void tst_RichTextRoundTrip::foreignRtfSettlesAfterOneRewrite_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::newRow("rich-edit document")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
                          "Calibri;}{\\f1\\fnil\\fcharset238 Arial CE;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                          "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\qc"
                          "\\f0\\fs22\\lang9 Title\\par\r\n\\pard\\li720\\fi-360\\cf1\\b\\f1 \\'b9\\cf0\\b0\\tab x\\par\r\n}\r\n");
    QTest::newRow("highlight and super") << QStringLiteral(
        "{\\rtf1{\\colortbl ;\\red255\\green255\\blue0;}\\highlight1 a\\highlight0 b\\super 2\\nosupersub}");
    QTest::newRow("plain text") << QStringLiteral("Enter card content here...");
    QTest::newRow("empty") << QString();
}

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

QTEST_GUILESS_MAIN(tst_RichTextRoundTrip)
#include "tst_richtextroundtrip.moc"
