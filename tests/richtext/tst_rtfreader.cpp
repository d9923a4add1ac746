// The RTF reader on documents as the Windows rich-edit control writes them,
// and on broken and hostile input.

#include "platform/Windows1252.h"
#include "richtext/RichText.h"
#include "richtext/RichTextFormat.h"
#include "richtext/RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

namespace {

// Writes what the reader reports compactly: a run shows in brackets only
// what changed since the run before it, then its text; "¶" ends a paragraph
// (followed by its alignment and indents when they are not the default);
// "[pict kind bytes]" is a picture.
class DescribingSink : public RtfSink {
public:
    // Runs RTF byte strings through RtfReader into a sink that turns each callback into a short
    // text trace, then compares that trace with the expected string of each data row.
    // DescribingSink keeps the last run's character format in m_last, so each run or picture lists
    // only what differs from the one before it. Paragraph ends, islands and the document end add
    // fixed markers to description. The other tests load RTF through RichText::load into a
    // QTextDocument and check its blocks, formats and picture resources. They also cover the
    // limits on decoding large pictures and the plain-text path for content that is not RTF.
    QString description;

    // Reports the format change first, then the text, with line separators and tabs shown as
    // visible markers so expected strings stay readable: "a\line b\tab c" traces as
    // "a<line>b<tab>c".
    void text(QStringView run, const RtfCharFormat& format) override
    {
        describeChange(format);
        QString text = run.toString();
        text.replace(QChar::LineSeparator, QStringLiteral("<line>"));
        text.replace(u'\t', QStringLiteral("<tab>"));
        description += text;
    }
    // Prints the picture kind as a number, its bytes in hex and its goal size, so the PNG row
    // traces as "[pict 0 89504e470d0a 30x15]"; it goes through describeChange like text, so a
    // format change before a picture is shown too.
    void picture(const RtfPicture& picture, const RtfCharFormat& format) override
    {
        describeChange(format);
        description += QStringLiteral("[pict %1 %2 %3x%4]")
                           .arg(int(picture.kind))
                           .arg(QString::fromLatin1(picture.data.toHex()))
                           .arg(picture.goalWidth)
                           .arg(picture.goalHeight);
    }
    // An island is RTF kept verbatim; a non-null shown picture adds "shows pict", as for an object
    // whose result group holds a \pict.
    void island(const RtfVerbatim& island, const RtfPicture* shown, const RtfCharFormat& format) override
    {
        describeChange(format);
        description += QStringLiteral("[island %1%2]").arg(island.rtf, shown ? QStringLiteral(" shows pict") : QString());
    }
    // Ignores the character format and does not update m_last, so formatting carried across a
    // paragraph end only shows where a later run changes it; a default paragraph format prints a
    // bare ¶.
    void paragraphEnd(const RtfParagraphFormat& format, const RtfCharFormat&) override
    {
        description += QStringLiteral("¶") + describe(format);
    }
    // Every expected string ends in "|", so a reader that stops without calling documentEnd fails
    // the comparison.
    void documentEnd(const RtfParagraphFormat&) override { description += u'|'; }

private:
    // Builds the paragraph suffix in a fixed order (alignment, indents, spacing, line spacing,
    // tabs, direction, table row, list) and prints only non-zero or set values:
    // \qr\li720\ri360\fi-360\sb120\sa240 gives "rli720ri360fi-360sb120sa240".
    static QString describe(const RtfParagraphFormat& format)
    {
        QString s;
        // The alignment's enum value indexes this table; the default alignment at index 0 prints
        // nothing, and \qc, \qr and \qj print c, r and j as the rows show.
        static const char* const alignments[] = {"", "c", "r", "j"};
        s += QLatin1String(alignments[int(format.alignment)]);
        if (format.leftIndent)
            s += QStringLiteral("li%1").arg(format.leftIndent);
        if (format.rightIndent)
            s += QStringLiteral("ri%1").arg(format.rightIndent);
        if (format.firstLineIndent)
            s += QStringLiteral("fi%1").arg(format.firstLineIndent);
        if (format.spaceBefore)
            s += QStringLiteral("sb%1").arg(format.spaceBefore);
        if (format.spaceAfter)
            s += QStringLiteral("sa%1").arg(format.spaceAfter);
        // A trailing "m" marks multiple spacing: \sl276\slmult1 prints "sl276m", while \sl-300
        // alone prints "sl-300".
        if (format.lineSpacing || format.lineSpacingMultiple)
            s += QStringLiteral("sl%1%2").arg(format.lineSpacing).arg(format.lineSpacingMultiple ? "m" : "");
        // Each stop prints position, alignment and leader as numbers: \tqr\tldot\tx4320 gives
        // "tab4320/2/1" and a bare \tx5000 gives "tab5000/0/0".
        for (const RtfTab& tab : format.tabs)
            s += QStringLiteral("tab%1/%2/%3").arg(tab.position).arg(int(tab.alignment)).arg(int(tab.leader));
        if (format.direction != RtfParagraphFormat::Direction::Unset)
            s += format.direction == RtfParagraphFormat::Direction::RightToLeft ? "rtl" : "ltr";
        // A row reported whole carries its RTF here, printed as row(...).
        if (!format.tableRow.isEmpty())
            s += QStringLiteral("row(%1)").arg(format.tableRow.rtf);
        const RtfList& list = format.list;
        // Prints level and style as numbers, then start, indent, face and the text before and
        // after the number in brackets.
        if (list.level != RtfList::Level::None)
            s += QStringLiteral("list(%1 %2 start%3 indent%4 %5 [%6][%7])")
                     .arg(int(list.level)).arg(int(list.style)).arg(list.start).arg(list.indent)
                     .arg(list.face, list.textBefore, list.textAfter);
        return s;
    }

    // Masks off the top byte and pads to six hex digits, so pure red prints "ff0000"; an empty
    // optional means the automatic colour.
    static QString colour(const std::optional<QRgb>& rgb)
    {
        return rgb ? QStringLiteral("%1").arg(*rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                   : QStringLiteral("auto");
    }

    // Compares every field with m_last in a fixed order, so that order fixes the order inside the
    // brackets, as in "[+ul ul=uldb]"; a run with no change writes no brackets at all.
    void describeChange(const RtfCharFormat& format)
    {
        QStringList changes;
        if (format.face != m_last.face)
            changes << format.face;
        if (format.charset != m_last.charset)
            changes << QStringLiteral("cs%1").arg(format.charset);
        // Sizes are kept in half points and shown in points: \fs17 prints 8.5.
        if (format.halfPoints != m_last.halfPoints)
            changes << QString::number(format.halfPoints / 2.0);
        // Writes "+name" when a flag turns on and "-name" when it turns off, nothing when it stays
        // the same.
        auto toggle = [&](bool now, bool before, const char* name) {
            if (now != before)
                changes << (now ? u'+' : u'-') + QLatin1String(name);
        };
        toggle(format.bold, m_last.bold, "b");
        toggle(format.italic, m_last.italic, "i");
        toggle(format.underline, m_last.underline, "ul");
        toggle(format.strikeOut, m_last.strikeOut, "strike");
        if (format.color != m_last.color)
            changes << QStringLiteral("c=") + colour(format.color);
        if (format.highlight != m_last.highlight)
            changes << QStringLiteral("h=") + colour(format.highlight);
        if (format.verticalAlignment != m_last.verticalAlignment)
            changes << QStringLiteral("va%1").arg(int(format.verticalAlignment));
        toggle(format.hidden, m_last.hidden, "v");
        toggle(format.caps, m_last.caps, "caps");
        toggle(format.smallCaps, m_last.smallCaps, "scaps");
        if (format.underlineWord != m_last.underlineWord)
            changes << QStringLiteral("ul=") + format.underlineWord;
        if (format.effects != m_last.effects)
            changes << QStringLiteral("fx%1").arg(format.effects);
        if (format.raise != m_last.raise)
            changes << QStringLiteral("raise%1").arg(format.raise);
        if (format.language != m_last.language)
            changes << QStringLiteral("lang%1").arg(format.language);
        if (format.highlightWord != m_last.highlightWord)
            changes << QStringLiteral("hw=") + format.highlightWord;
        // The field is compared as a whole and printed by its RTF; leaving a field prints "field="
        // with nothing after it.
        if (format.field != m_last.field)
            changes << QStringLiteral("field=") + format.field.rtf;
        if (format.link != m_last.link)
            changes << QStringLiteral("link=") + format.link;
        if (!changes.isEmpty())
            description += u'[' + changes.join(u' ') + u']';
        // Must come after all the comparisons, so the next run is measured against this one.
        m_last = format;
    }

    RtfCharFormat m_last = [] {
        RtfCharFormat nothing;
        nothing.halfPoints = 0; // so that the first run shows its size
        return nothing;
    }();
};

// The reader takes a QString, so the test bytes are first decoded as Windows-1252; a fresh sink
// per call makes each trace start from the default m_last.
QString describe(const QByteArray& rtf)
{
    DescribingSink sink;
    RtfReader::read(Windows1252::decode(rtf), sink);
    return sink.description;
}

// Two faces with charset 0 for rows that need named fonts; with \deff1 the default face is Arial,
// as the \plain row shows.
const QByteArray fontTable = "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fswiss\\fcharset0 Arial;}}";

} // namespace

// Each _data slot supplies rows for the slot of the same name without the suffix.
class tst_RtfReader : public QObject {
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void hostileInputEnds_data();
    void hostileInputEnds();
    void documentFollowsConventions();
    void picturesDecodeWithinBounds();
    void plainTextFallback_data();
    void plainTextFallback();
};

// Each row pairs RTF with its trace; with no \fs the size is 24 half points, so most traces start
// with "[12]".
void tst_RtfReader::documents_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // \fs17 is seventeen half points, so the first run shows 8.5.
    QTest::newRow("typical old header")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033" + fontTable
                      + "\r\n\\viewkind4\\uc1\\pard\\f0\\fs17 text\\par\r\n}\r\n")
        << "[MS Sans Serif 8.5]text¶|";
    QTest::newRow("generator group and nouicompat")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033" + fontTable
                      + "\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 "
                        "Hello\\par\r\n}\r\n")
        << "[MS Sans Serif 11 lang9]Hello¶sa200sl276m|";
    QTest::newRow("generator with semicolon")
        << QByteArray("{\\rtf1\\ansi\\deff0" + fontTable + "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\f1\\fs20 A\\par}")
        << "[Arial 10]A¶|";
    // Three \par give three ¶; the last \par has no text after it, so no empty paragraph follows.
    QTest::newRow("N paragraphs from N \\par, the last adds no block")
        << QByteArray("{\\rtf1\\ansi" + fontTable + "\\pard\\f0\\fs20 one\\par\r\ntwo\\par\r\n\\par\r\n}")
        << "[MS Sans Serif 10]one¶two¶¶|";
    QTest::newRow("text after the last \\par is a paragraph")
        << QByteArray("{\\rtf1 a\\par b}") << "[12]a¶b|";
    QTest::newRow("bold survives \\pard, \\b0 ends it")
        << QByteArray("{\\rtf1\\ansi" + fontTable + "\\pard\\f0\\fs20\\b Head\\par\r\n\\pard\\qc Still bold\\b0\\par}")
        << "[MS Sans Serif 10 +b]Head¶Still bold¶c|";
    // After \b0 the first space only ends the control word, so one space remains in the text.
    QTest::newRow("one delimiter space is swallowed, the second is text")
        << QByteArray("{\\rtf1\\b bold\\b0  play}") << "[12 +b]bold[-b] play|";
    QTest::newRow("toggles and their off forms")
        << QByteArray("{\\rtf1 \\i a\\i0 b\\ul c\\ulnone d\\ul e\\ul0 f\\strike g\\strike0 h\\uldb i\\ulnone}")
        << "[12 +i]a[-i]b[+ul]c[-ul]d[+ul]e[-ul]f[+strike]g[-strike]h[+ul ul=uldb]i|";
    QTest::newRow("\\plain resets character formatting to the default font")
        << QByteArray("{\\rtf1\\deff1" + fontTable + "\\f0\\fs40\\b\\i a\\plain b}")
        << "[MS Sans Serif 20 +b +i]a[Arial 12 -b -i]b|";
    QTest::newRow("group restores character formatting")
        << QByteArray("{\\rtf1 a{\\b b}c}") << "[12]a[+b]b[-b]c|";
    // A leading ";" makes entry 0 the automatic colour, so \cf1 is red and \cf0 goes back to
    // automatic.
    QTest::newRow("automatic first colour: \\cf0 is automatic")
        << QByteArray("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\\cf1 red\\cf2 navy\\cf0 auto}")
        << "[12 c=ff0000]red[c=000080]navy[c=auto]auto|";
    // Without that empty entry, index 0 is the first colour defined.
    QTest::newRow("no automatic entry: \\cf0 is the first colour")
        << QByteArray("{\\rtf1{\\colortbl\\red0\\green128\\blue0;\\red255\\green0\\blue0;}\\cf0 green\\cf1 red}")
        << "[12 c=008000]green[c=ff0000]red|";
    QTest::newRow("highlight and its zero")
        << QByteArray("{\\rtf1{\\colortbl ;\\red255\\green255\\blue0;}\\highlight1 hi\\highlight0 lo}")
        << "[12 h=ffff00]hi[h=auto]lo|";
    // An index past the table gives the automatic colour, which equals the default, so no c=
    // change appears.
    QTest::newRow("colour index beyond the table is automatic")
        << QByteArray("{\\rtf1{\\colortbl ;\\red1\\green2\\blue3;}\\cf7 x}") << "[12]x|";
    QTest::newRow("\\'hh in 1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80 \\'96}")
        << QStringLiteral("[12]caf\u00e9 \u20ac \u2013|");
    QTest::newRow("font charset 238 decodes Central European")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial CE;}}\\f0 \\'b9\\'e8}")
        << QStringLiteral("[Arial CE cs238 12]\u0105\u010d|");
    QTest::newRow("font charset 204 decodes Cyrillic")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}{\\f1\\fnil\\fcharset0 Arial;}}\\f0 \\'cf\\'f0\\'e8\\f1 \\'e9}")
        << QStringLiteral("[Arial cs204 12]\u041f\u0440\u0438[cs0]\u00e9|");
    QTest::newRow("\\ansicpg applies to a font without charset")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Foo;}}\\f0 \\'e0}")
        << QStringLiteral("[Foo 12]\u0430|");
    QTest::newRow("double-byte code page 932")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\'82\\'a2 x}")
        << QStringLiteral("[MS Gothic cs128 12]\u3042\u3044 x|");
    // The trail byte can be plain ASCII: \'83 followed by "A" decodes as one character.
    QTest::newRow("double-byte with an ASCII trail byte")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\f0 \\'83A}")
        << QStringLiteral("[MS Gothic cs128 12]\u30a2|");
    QTest::newRow("Symbol shows what its glyphs picture; a and \\'61 are one glyph")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset2 Symbol;}}\\f0 \\'b7 a\\'61\\u-3913?\\'a0}")
        << QStringLiteral("[Symbol cs2 12]\u2022 \u03b1\u03b1\u2022\u20ac|");
    QTest::newRow("Wingdings glyphs with a Unicode twin, others private use")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset2 Wingdings;}{\\f1\\fnil\\fcharset2 Webdings;}}"
                      "\\f0\\'fc\\'a7 l\\'ff\\f1\\'fc}")
        << QStringLiteral("[Wingdings cs2 12]\u2713\u25aa \u25cf\uf0ff[Webdings]\uf0fc|");
    QTest::newRow("hex-encoded font name in its own charset")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0 x}")
        << QStringLiteral("[\u5b8b\u4f53 cs134 12]x|");
    QTest::newRow("\\fname gives the real face name")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset238{\\*\\fname Arial;}Arial CE;}}\\f0 x}")
        << "[Arial cs238 12]x|";
    QTest::newRow("font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\froman Times;\\f1\\fswiss Helv;}\\f1 x\\f0 y}")
        << "[Helv 12]x[Times]y|";
    QTest::newRow("\\u with fallback ?, the next character is kept")
        << QByteArray("{\\rtf1\\uc1 a\\u8364?b}") << QStringLiteral("[12]a\u20acb|");
    QTest::newRow("\\u with \\'hh fallback")
        << QByteArray("{\\rtf1\\uc1 \\u8364\\'80x}") << QStringLiteral("[12]\u20acx|");
    QTest::newRow("\\uc2 skips two units")
        << QByteArray("{\\rtf1\\uc2 \\u12354\\'82\\'a0x}") << QStringLiteral("[12]\u3042x|");
    QTest::newRow("\\uc0 skips nothing")
        << QByteArray("{\\rtf1\\uc0 \\u945 x}") << QStringLiteral("[12]\u03b1x|");
    QTest::newRow("\\uc is scoped to its group")
        << QByteArray("{\\rtf1\\uc1 {\\uc2 \\u945 ab}\\u946 cd}") << QStringLiteral("[12]\u03b1\u03b2d|");
    // A negative value is taken plus 65536: -3913 gives 61623 (U+F0B7), and -10179 and -8923 give
    // the two halves of a surrogate pair.
    QTest::newRow("negative \\u and surrogate pair")
        << QByteArray("{\\rtf1 \\u-3913?\\u-10179?\\u-8923?}") << QStringLiteral("[12]\uf0b7\U0001F525|");
    QTest::newRow("a control word in the fallback counts as one character")
        << QByteArray("{\\rtf1\\uc1 x\\u8212\\emdash y\\uc2 \\u945 a\\par b}") << QStringLiteral("[12]x\u2014y\u03b1b|");
    // The opening brace stops the skip of two, so "b" in the group is shown.
    QTest::newRow("a group ends the fallback")
        << QByteArray("{\\rtf1\\uc2 \\u945{\\b b}c}") << QStringLiteral("[12]\u03b1[+b]b[-b]c|");
    // \* only has meaning right after "{"; here it is ignored and the text is kept.
    QTest::newRow("\\* away from the brace is nothing")
        << QByteArray("{\\rtf1{\\loch\\f0\\*\\cs7 text}}") << "[12]text|";
    QTest::newRow("\\upr shows its Unicode part")
        << QByteArray("{\\rtf1 a{\\upr{b}{\\*\\ud{\\u945?}}}c}") << QStringLiteral("[12]a\u03b1c|");
    QTest::newRow("symbols and escapes")
        << QByteArray("{\\rtf1 a\\\\b\\{c\\}d\\~e\\-f\\_g\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
        << QStringLiteral("[12]a\\b{c}d\u00a0e\u00adf\u2011g\u2014\u2013\u2022\u2018\u2019\u201c\u201d|");
    QTest::newRow("\\line and \\tab")
        << QByteArray("{\\rtf1 a\\line b\\tab c}") << "[12]a<line>b<tab>c|";
    // A backslash followed by a line end acts as \par, while the bare CR and LF of the next row
    // produce nothing.
    QTest::newRow("backslash before a line end is a paragraph")
        << QByteArray("{\\rtf1 a\\\r\nb}") << "[12]a¶b|";
    QTest::newRow("bare CR and LF are layout only")
        << QByteArray("{\\rtf1 a\r\nb\rc\nd}") << "[12]abcd|";
    QTest::newRow("Mac Roman by \\mac, Mac Cyrillic by \\ansicpg")
        << QByteArray("{\\rtf1\\mac \\'8e{\\ansicpg10007 }}") << QStringLiteral("[12]\u00e9|");
    QTest::newRow("\\ansicpg10007")
        << QByteArray("{\\rtf1\\ansi\\ansicpg10007 \\'80\\'9f}") << QStringLiteral("[12]\u0410\u042f|");
    QTest::newRow("charsets 89 (Mac Cyrillic) and 254 (PC 437)")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset89 A;}{\\f1\\fcharset254 B;}}\\f0\\'80\\f1\\'82}")
        << QStringLiteral("[A cs89 12]\u0410[B cs254]\u00e9|");
    // \page or \sect right after \par adds no paragraph; between text, as between c and d, it ends
    // one.
    QTest::newRow("\\page and \\sect after \\par add no paragraph")
        << QByteArray("{\\rtf1 a\\par\\page b\\par\\sect c\\page d}") << "[12]a¶b¶c¶d|";
    // \cell and \nestcell show as tabs and \nestrow ends a paragraph; the {\nonesttables} group is
    // kept as an island.
    QTest::newRow("nested table cells, nested row end, fallback kept aside")
        << QByteArray("{\\rtf1\\pard\\intbl a\\cell\\itap2 b\\nestcell c\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}"
                      "{\\nonesttables\\par}\\itap1 d\\cell\\row}")
        << "[12]a<tab>b<tab>c<tab>¶[island {\\nonesttables\\par}]d<tab>¶|";
    // Only a row holding a single paragraph and defined outside a group is reported with row(...);
    // a row with \par inside it, or whose \trowd sits inside a group, is reported as plain
    // paragraphs.
    QTest::newRow("a table row of one paragraph is reported whole")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row\r\n"
                      "\\trowd\\cellx1000\\pard\\intbl c\\par d\\cell\\row x{\\trowd\\cellx1000 y}z\\cell\\row}")
        << "[12]a<tab>b<tab>¶row(\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row)"
           "c¶d<tab>¶xyz<tab>¶|";
    // Three thousand levels still report their text; the hostile rows show what happens far
    // deeper.
    QTest::newRow("groups nested far deeper than real files")
        << "{\\rtf1 " + QByteArray(3000, '{') + "deep" + QByteArray(3000, '}') + "}" << "[12]deep|";
    QTest::newRow("paragraph formats")
        << QByteArray("{\\rtf1\\pard\\qr\\li720\\ri360\\fi-360\\sb120\\sa240 x\\par\\pard\\qj y\\par}")
        << "[12]x¶rli720ri360fi-360sb120sa240y¶j|";
    QTest::newRow("line spacing, tab stops and direction")
        << QByteArray("{\\rtf1\\pard\\sa200\\sl276\\slmult1\\tqr\\tldot\\tx4320\\tx5000\\tb6000\\rtlpar x\\par"
                      "\\pard\\sl-300\\ltrpar y\\par}")
        << "[12]x¶sa200sl276mtab4320/2/1tab5000/0/0tab6000/4/0rtly¶sl-300ltr|";
    // \outl with \shad give effects 3 and \embo with \impr give 12; \chcbpat sets the highlight
    // and records the control word that set it.
    QTest::newRow("character properties")
        << QByteArray("{\\rtf1{\\colortbl ;\\red255\\green255\\blue0;}\\up6 a\\up0\\dn4 b\\dn0\\caps c\\caps0\\scaps d\\scaps0"
                      "\\outl\\shad e\\outl0\\shad0\\embo\\impr f\\embo0\\impr0\\uldb g\\ulwave h\\ulnone\\lang1036 i"
                      "\\chcbpat1 j\\chcbpat0 k}")
        << "[12 raise6]a[raise-4]b[+caps raise0]c[-caps +scaps]d[-scaps fx3]e[fx12]f[+ul ul=uldb fx0]g[ul=ulwave]h"
           "[-ul ul= lang1036]i[h=ffff00 hw=chcbpat]j[h=auto hw=]k|";
    // Paragraph style s1 brings centring, bold and 16 points; the character style cs10 adds
    // italics only inside its group.
    QTest::newRow("stylesheet formatting applies where the style is named")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\b\\fs32\\sbasedon0 heading 1;}{\\*\\cs10\\additive\\i Emphasis;}}"
                      "\\pard\\s1 Head\\par\\pard\\plain x{\\cs10 em}\\par}")
        << "[16 +b]Head¶c[12 -b]x[+i]em¶|";
    // The \pntext group is the number as shown and is not reported as text; the list comes from
    // the \pn group, and a later paragraph without \pard keeps it.
    QTest::newRow("bullets as the control writes them")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
                      "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720\\f0 one\\par"
                      "{\\pntext\\f1\\'B7\\tab}two\\par\\pard three\\par}")
        << "[Arial 12]one¶li720fi-360list(1 0 start1 indent0 Symbol [\\'B7][])"
           "two¶li720fi-360list(1 0 start1 indent0 Symbol [\\'B7][])three¶|";
    QTest::newRow("numbers as the control writes them")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\pard{\\pntext\\f0 1.\\tab}"
                      "{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart3\\pnlcrm{\\pntxtb (}{\\pntxta )}}\\f0 one\\par}")
        << "[Arial 12]one¶list(2 3 start3 indent0 Arial [(][)])|";
    QTest::newRow("header destinations skipped")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}{\\header H}{\\footer F}"
                      "{\\*\\unknown U}{\\*\\listtable{\\list x}}a}")
        << "[12]a|";
    // The fldrslt group is shown with the field attached to each run; a HYPERLINK instruction also
    // gives the run its link.
    QTest::newRow("field: the result is shown, the instruction is not")
        << QByteArray("{\\rtf1{\\colortbl ;\\red0\\green0\\blue255;}{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}"
                      "{\\fldrslt{\\ul\\cf1 link}}} after}")
        << "[12 +ul c=0000ff field={\\*\\fldinst{HYPERLINK \"http://x\"}} link=http://x]link"
           "[-ul c=auto field= link=] after|";
    // A fldrslt nested inside the instruction group is part of the instruction, so only z is
    // shown.
    QTest::newRow("a field's result is only a group right inside it")
        << QByteArray("{\\rtf1 a{\\field{\\*\\1 x{\\fldrslt y}}{\\fldrslt z}}b}")
        << "[12]a[field={\\*\\1 x{\\fldrslt y}}]z[field=]b|";
    QTest::newRow("a field's second result is not shown")
        << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst X}{\\fldrslt y}{\\fldrslt z}}b}")
        << "[12]a[field={\\*\\fldinst X}]y[field=]b|";
    // An empty result leaves nothing to show, so the whole field is kept as an island.
    QTest::newRow("field without a result is kept whole")
        << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst PAGE}{\\fldrslt}}b}")
        << "[12]a[island {\\field{\\*\\fldinst PAGE}{\\fldrslt}}]b|";
    QTest::newRow("unknown destinations of the body are kept in place")
        << QByteArray("{\\rtf1\\pard a{\\*\\bkmkstart here}b{\\*\\unknownthing {x}}c}")
        << "[12]a[island {\\*\\bkmkstart here}]b[island {\\*\\unknownthing {x}}]c|";
    QTest::newRow("hidden text is reported hidden")
        << QByteArray("{\\rtf1 a{\\v hidden}b}") << "[12]a[+v]hidden[-v]b|";
    QTest::newRow("superscript and subscript")
        << QByteArray("{\\rtf1 x\\super 2\\nosupersub y\\sub i\\nosupersub}")
        << "[12]x[va1]2[va0]y[va2]i|";
    // Line breaks inside the hex data are skipped, so both lines join into one byte string.
    QTest::newRow("png picture with its goal size")
        << QByteArray("{\\rtf1 a{\\pict{\\*\\picprop}\\pngblip\\picw2\\pich1\\picwgoal30\\pichgoal15\r\n89504e\r\n470d0a}b}")
        << "[12]a[pict 0 89504e470d0a 30x15]b|";
    QTest::newRow("picture in shppict, nonshppict copy skipped")
        << QByteArray("{\\rtf1{\\*\\shppict{\\pict\\jpegblip ffd8}}{\\nonshppict{\\pict\\wmetafile8 0100}}}")
        << "[12][pict 1 ffd8 0x0]|";
    // \bin4 takes the next four bytes raw, braces and backslash included, so they do not end the
    // group.
    QTest::newRow("\\bin data with braces and backslashes")
        << QByteArray("{\\rtf1{\\pict\\pngblip\\bin4 {\\}x}y}") << "[12][pict 0 7b5c7d78 0x0]y|";
    // The object is kept whole as an island, and the picture in its \result is passed along as the
    // one it shows.
    QTest::newRow("object: kept whole, showing its result picture")
        << QByteArray("{\\rtf1{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result{\\pict\\emfblip 01}}}}")
        << "[12][island {\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result{\\pict\\emfblip 01}}} shows pict]|";
    QTest::newRow("text after the document group is ignored")
        << QByteArray("{\\rtf1 a}trailing{\\b b}") << "[12]a|";
    QTest::newRow("unclosed document is read as far as it goes")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\b a\\par b") << "[Arial 12 +b]a¶b|";
    QTest::newRow("stray closing braces")
        << QByteArray("}}{\\rtf1 a}") << "[12]a|";
    // The \' escape with no hex digits is dropped and its letters stay as text.
    QTest::newRow("broken \\' escape is dropped")
        << QByteArray("{\\rtf1 a\\'zzb}") << "[12]azzb|";
}

// The same comparison serves every row of documents_data.
void tst_RtfReader::documents()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(describe(rtf), expected);
}

// Each row must end and give the trace shown, not hang, crash or run out of memory.
void tst_RtfReader::hostileInputEnds_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // Unlike the 3000-level row, text this deep is not reported, yet "c" after every group has
    // closed still is.
    QTest::newRow("a million nested groups")
        << "{\\rtf1 a" + QByteArray(1000000, '{') + "b" + QByteArray(1000000, '}') + "c}" << "[12]ac|";
    // The length runs past the end of the input, so no picture is reported.
    QTest::newRow("huge \\bin length at the end")
        << QByteArray("{\\rtf1 a{\\pict\\bin2147483647 xyz") << "[12]a|";
    QTest::newRow("huge numbers")
        << QByteArray("{\\rtf1\\fs99999999999999999999\\uc99999999999{\\u99999999999 a}\\li-99999999999 b\\par}")
        << "[1638]b¶li-31680|";
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << "[12]a|";
    // A control word this long is dropped whole with its delimiter space.
    QTest::newRow("long control word")
        << QByteArray("{\\rtf1 \\") + QByteArray(100000, 'x') + " a}" << "[12]a|";
}

void tst_RtfReader::hostileInputEnds()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(describe(rtf), expected);
}

// RichText::load turns twips into pixels at fifteen per pixel (li300 gives 20, picwgoal150 gives
// 10) and half points into points (fs30 gives 15).
void tst_RtfReader::documentFollowsConventions()
{
    QTextDocument document;
    RichText::load(document,
                   QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238 Arial CE;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                                  "\\pard\\qc\\li300\\f0\\fs30\\b\\cf1 A\\b0\\cf0 b\\line c\\par\\pard d{\\pict\\pngblip"
                                  "\\picwgoal150\\pichgoal75 00}\\par}"));
    // Two \par make exactly two blocks.
    QCOMPARE(document.blockCount(), 2);
    const QTextBlock first = document.firstBlock();
    // \line turns into U+2028 inside the block text, not a new block.
    QCOMPARE(first.text(), QStringLiteral("Ab\u2028c"));
    QCOMPARE(first.blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(first.blockFormat().leftMargin(), 20.0);

    const QTextFragment bold = first.begin().fragment();
    QCOMPARE(bold.text(), QStringLiteral("A"));
    QCOMPARE(bold.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Arial CE")});
    QCOMPARE(bold.charFormat().fontPointSize(), 15.0);
    QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(bold.charFormat().foreground().color(), QColor(255, 0, 0));
    QCOMPARE(bold.charFormat().property(RichTextFormat::FontCharset).toInt(), 238);
    const QTextFragment plain = (++first.begin()).fragment();
    QCOMPARE(plain.charFormat().fontWeight(), int(QFont::Normal));
    // \cf0 means the automatic colour, so the run carries no foreground brush.
    QCOMPARE(plain.charFormat().foreground().style(), Qt::NoBrush);

    const QTextBlock second = first.next();
    QCOMPARE(second.blockFormat().alignment(), Qt::AlignLeft);
    QTextFormat image;
    // The picture follows the text "d", so the fragments are searched for the image format.
    for (auto it = second.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            image = it.fragment().charFormat();
    QVERIFY(image.isImageFormat());
    QCOMPARE(image.toImageFormat().width(), 10.0);
    QCOMPARE(image.toImageFormat().height(), 5.0);
    // The picture keeps its decoded bytes (hex "00" is one zero byte) and its control words, so it
    // can be written back unchanged.
    QCOMPARE(image.property(RichTextFormat::PictureData).toByteArray(), QByteArray(1, '\0'));
    QCOMPARE(image.property(RichTextFormat::PictureControls).toString(),
             QStringLiteral("\\pngblip\\picwgoal150\\pichgoal75"));
    // The image is registered as a resource under the format's name, which the editor uses to draw
    // it.
    QVERIFY(!document.resource(QTextDocument::ImageResource, QUrl(image.toImageFormat().name())).isNull());
}

// A picture is decoded at the size it is shown, at most 2048 pixels a side,
// and a document decodes at most 64 MB of them: the ones after that show a
// small placeholder, scaled by the editor, and keep their bytes.
void tst_RtfReader::picturesDecodeWithinBounds()
{
    // One small PNG in hex, used for every picture so that only the claimed goal sizes differ.
    const QString png = QStringLiteral(
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
        "9c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082");
    // A goal of 150 by 300 twips shows at 10 by 20 pixels.
    QString rtf = QStringLiteral("{\\rtf1{\\pict\\pngblip\\picwgoal150\\pichgoal300 %1}").arg(png);
    for (int i = 0; i < 6; ++i) // each claims 100,000 by 100,000 pixels
        rtf += QStringLiteral("{\\pict\\pngblip\\picwgoal1500000\\pichgoal1500000 %1}").arg(png);
    rtf += u'}';
    QTextDocument document;
    RichText::load(document, rtf);

    // For each picture, gathers its shown size, the size of the decoded resource, and checks that
    // its original bytes are kept.
    QList<QSize> shown, decoded;
    for (auto it = document.firstBlock().begin(); !it.atEnd(); ++it) {
        const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
        shown << QSize(qRound(image.width()), qRound(image.height()));
        decoded << document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().size();
        QCOMPARE(image.property(RichTextFormat::PictureData).toByteArray(), QByteArray::fromHex(png.toLatin1()));
    }
    // Shown sizes are capped at 4096 and decoded ones at 2048; three full-size decodes fit the 64
    // MB budget, so the last three get the 64-pixel placeholder.
    const QSize largest(4096, 4096), largestDecoded(2048, 2048), placeholder(64, 64);
    QCOMPARE(shown, (QList<QSize>{QSize(10, 20), largest, largest, largest, largest, largest, largest}));
    QCOMPARE(decoded, (QList<QSize>{QSize(10, 20), largestDecoded, largestDecoded, largestDecoded,
                                    placeholder, placeholder, placeholder}));
}

// Content that does not start with "{\rtf", after any blanks, is read as plain text.
void tst_RtfReader::plainTextFallback_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("blocks");

    QTest::newRow("new card text") << "Enter card content here..." << QStringList{"Enter card content here..."};
    // Each of CR LF, CR and LF ends one paragraph, so four lines give four blocks.
    QTest::newRow("CR LF, CR and LF each start a paragraph")
        << "a\r\nb\rc\nd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("looks like RTF only later") << "x {\\rtf1 y}" << QStringList{"x {\\rtf1 y}"};
    QTest::newRow("RTF after blanks is RTF") << "\r\n {\\rtf1 y}" << QStringList{"y"};
    // Empty content still gives one empty block.
    QTest::newRow("empty") << "" << QStringList{""};
}

// Compares the text of every block, in order, with the expected list.
void tst_RtfReader::plainTextFallback()
{
    QFETCH(QString, content);
    QFETCH(QStringList, blocks);
    QTextDocument document;
    RichText::load(document, content);
    QStringList actual;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        actual << block.text();
    QCOMPARE(actual, blocks);
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_RtfReader)
#include "tst_rtfreader.moc"
