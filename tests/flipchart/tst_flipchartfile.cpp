// Reading and writing flipchart files: every reading rule as a table, the
// writer's exact output, round trips, encodings, malformed input and failing saves.

#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartReader.h"
#include "flipchart/FlipchartWriter.h"
#include "platform/RegularFile.h"
#include "platform/XmlDocument.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses the bytes into nodes and applies each one, in document order, to a fresh FlipchartData,
// so a later node can override what an earlier one set. Nothing is caught here: a parse error from
// readBytes reaches the caller.
FlipchartData readXml(const QByteArray& xml)
{
    FlipchartData data;
    for (const FlipchartNode& node : FlipchartReader::readBytes(xml))
        data.apply(node);
    return data;
}

// Builds a four-letter style mask in the fixed order bold, italic, underline, strike-out, with '-'
// for each flag that is off. For example, bold with strike-out gives "B--S", which lets a font row
// compare its styles as one word.
QString styles(const ListFont& font)
{
    QString s;
    s += font.bold ? u'B' : u'-';
    s += font.italic ? u'I' : u'-';
    s += font.underline ? u'U' : u'-';
    s += font.strikeOut ? u'S' : u'-';
    return s;
}

// One field of a flipchart as text, so that a table row names what it checks.
QString field(const QByteArray& xml, const QString& name)
{
    // Reads the whole document again on every call. Each list field joins its values with '|', so
    // no cards gives "", and two cards whose first value is empty give "|b". An unknown name
    // returns a marker text, so a misspelt field in a table row fails its comparison instead of
    // matching.
    const FlipchartData data = readXml(xml);
    const FlipchartAppearance& look = data.Appearance;
    QStringList parts;
    if (name == u"title")
        return data.Title;
    if (name == u"password")
        return data.Password;
    if (name == u"key")
        return data.Key;
    if (name == u"cards") {
        for (const TCard& card : data.Cards)
            parts << card.Title;
        return parts.join(u'|');
    }
    if (name == u"contents") {
        for (const TCard& card : data.Cards)
            parts << card.Content;
        return parts.join(u'|');
    }
    if (name == u"cliparts") {
        for (const TCard& card : data.Cards)
            parts << card.ClipArt;
        return parts.join(u'|');
    }
    // The RTF flag is taken from the reader's CardElement nodes rather than from data.Cards, so
    // this reads the bytes a second time.
    if (name == u"formats") {
        for (const FlipchartNode& node : FlipchartReader::readBytes(xml))
            if (const auto* card = std::get_if<CardElement>(&node))
                parts << (card->isRtf ? QStringLiteral("rtf") : QStringLiteral("legacy"));
        return parts.join(u'|');
    }
    // Pairs the list colour with the background's default flag, so a row can check both the value
    // and whether it counts as set.
    if (name == u"list")
        return QStringLiteral("%1 %2").arg(look.listColor).arg(look.backgroundIsDefault ? "default" : "set");
    // Gives name, size, colour, style mask and default flag. The last arg call is the two-argument
    // overload, which fills %4 and %5 together.
    if (name == u"font")
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(look.listFont.name)
            .arg(look.listFont.size)
            .arg(look.listFont.color)
            .arg(styles(look.listFont), look.fontIsDefault ? "default" : "set");
    // The card colour's default state comes from the method cardColorIsDefault(), not from a
    // stored flag as list and font use, so setting the default value again makes it read as
    // default.
    if (name == u"card_color")
        return QStringLiteral("%1 %2").arg(look.cardColor).arg(look.cardColorIsDefault() ? "default" : "set");
    return QStringLiteral("unknown field ") + name;
}

// Wraps rows in the same document element and app attribute that the writer emits. The reader does
// not look at the element's name, so the name only keeps rows alike.
QByteArray wrap(const QByteArray& inner)
{
    return "<efc app=\"OrvaVuzode\">" + inner + "</efc>";
}

// The key is computed from "Safety.xml" and the title, so the sample is valid for any path whose
// file name is that name in any ASCII case. The first card is RTF with CR LF line ends and a clip
// art. The second card's title holds XML's special characters, Greek letters and a character
// outside the BMP. Its content holds a tab, a bare LF and a lone CR, which attribute normalisation
// would change if the writer left them literal.
FlipchartData sampleFlipchart()
{
    FlipchartData data;
    data.Title = QStringLiteral("Fire drill");
    data.Key = FlipchartKey::compute(QStringLiteral("Safety.xml"), data.Title);
    TCard& first = data.Cards.emplace_back();
    first.Title = QStringLiteral("Exits");
    first.Content = QStringLiteral("{\\rtf1\\ansi Line one\\par\r\nLine two\\tab x\\par\r\n}\r\n");
    first.ClipArt = QStringLiteral("exit.gif");
    TCard& second = data.Cards.emplace_back();
    second.Title = QStringLiteral("Quotes \" ' < > & and \u03b1\u03b2\u03b3 \U0001F525");
    second.Content = QStringLiteral("plain\ttext\nwith LF only and CR\r alone");
    return data;
}

} // namespace

// Each private slot is a QtTest function; a slot ending in _data supplies the table rows for the
// slot of the same name.
class tst_FlipchartFile : public QObject {
    Q_OBJECT

private slots:
    void readingRules_data();
    void readingRules();
    void malformedInput_data();
    void malformedInput();
    void encodings_data();
    void encodings();
    void deepNestingDoesNotExhaustTheStack();
    void hostileFiles_data();
    void hostileFiles();
    void readMemoryIsASmallMultipleOfTheFile_data();
    void readMemoryIsASmallMultipleOfTheFile();
    void runningOutOfMemoryIsAnErrorOfThatFile();
    void saveGoesThroughTheLinkItWasReadThrough();
    void writerLeavesOutWhatXmlCannotHold();
    void writerOutput_data();
    void writerOutput();
    void roundTrip();
    void saveDropsWhatTheFormatDoesNotDefine();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void saveIntoMissingDirectoryFails();
    void key_data();
    void key();
    void validity();
};

// Each row gives a document, the name of the field that ::field renders, and the exact text
// expected.
void tst_FlipchartFile::readingRules_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // The header supplies a title and key, so the card rows need not repeat them.
    const QByteArray header = "<flipchart title=\"T\" key=\"K\">";
    QTest::newRow("card without title is Title Unknown")
        << wrap(header + "<card content=\"c\"/></flipchart>") << "cards" << "Title Unknown";
    QTest::newRow("card without content reads as empty, the rest loads")
        << wrap(header + "<card title=\"A\" format=\"rtf\"/><card title=\"B\" content=\"b\" format=\"rtf\"/></flipchart>")
        << "contents" << "|b";
    QTest::newRow("clipart missing or present")
        << wrap(header + "<card title=\"A\" content=\"\"/><card title=\"B\" content=\"\" clipart=\"x.gif\"/></flipchart>")
        << "cliparts" << "|x.gif";
    // Cards count wherever they sit below the document element: before or after the flipchart
    // element, inside an unknown element, even inside another card. They are collected in document
    // order, giving 1 to 5.
    QTest::newRow("cards anywhere below the document element, in document order")
        << wrap("<card title=\"1\" content=\"\"/><flipchart title=\"T\"><card title=\"2\" content=\"\"/>"
                "<other><card title=\"3\" content=\"\"><card title=\"4\" content=\"\"/></card></other>"
                "</flipchart><card title=\"5\" content=\"\"/>")
        << "cards" << "1|2|3|4|5";
    // Only the exact value "rtf" marks a card as RTF. Upper case, an absent attribute and an empty
    // value all read as legacy.
    QTest::newRow("format: only exactly rtf is rtf")
        << wrap(header + "<card format=\"rtf\"/><card format=\"RTF\"/><card/><card format=\"\"/></flipchart>")
        << "formats" << "rtf|legacy|legacy|legacy";
    QTest::newRow("document element name is not examined")
        << QByteArray("<anything><flipchart title=\"T\"/><card title=\"A\"/></anything>") << "cards" << "A";
    // A self-closing document element gives no cards, so the joined list is the empty text.
    QTest::newRow("empty document element reads nothing")
        << QByteArray("<efc/>") << "cards" << "";
    QTest::newRow("names are case-sensitive")
        << wrap("<Card title=\"A\"/><CARD title=\"B\"/><card title=\"C\"/>") << "cards" << "C";
    // The second flipchart element carries no title, so "First" stays; attributes override only
    // when they are present.
    QTest::newRow("later flipchart element overrides what it carries")
        << wrap("<flipchart title=\"First\" key=\"K1\"/><flipchart key=\"K2\"/>") << "title" << "First";
    // The same two elements as the row above: the second carries a key, so K2 replaces K1.
    QTest::newRow("later flipchart element overrides the key")
        << wrap("<flipchart title=\"First\" key=\"K1\"/><flipchart key=\"K2\"/>") << "key" << "K2";
    QTest::newRow("empty password means none")
        << wrap("<flipchart title=\"T\" password=\"\" key=\"K\"/>") << "password" << "";
    QTest::newRow("password read")
        << wrap("<flipchart title=\"T\" password=\"abc=\" key=\"K\"/>") << "password" << "abc=";
    QTest::newRow("title outside Windows-1252 survives")
        << wrap("<flipchart title=\"\xce\xb1\xce\xb2\xce\xb3 \xe2\x82\xac \xf0\x9f\x94\xa5\"/>")
        << "title" << QStringLiteral("\u03b1\u03b2\u03b3 \u20ac \U0001F525");
    QTest::newRow("character references for CR, LF and TAB survive")
        << wrap(header + "<card content=\"a&#13;&#10;b&#9;c&#xD;&#xA;\" format=\"rtf\"/></flipchart>")
        << "contents" << "a\r\nb\tc\r\n";
    // XML turns CR LF into one line feed and then turns each line feed and tab in an attribute
    // into a space, so "a\r\nb\tc" reads as "a b c". Only character references keep these
    // characters, as the row above shows.
    QTest::newRow("literal line breaks in attributes are normalised as XML says")
        << wrap(header + "<card content=\"a\r\nb\tc\" format=\"rtf\"/></flipchart>") << "contents" << "a b c";
    // Content without a format is legacy markup. Its img source becomes the card's clip art.
    QTest::newRow("legacy content becomes RTF, its picture the clip art")
        << wrap(header + "<card content=\"&lt;img src=&quot;cup.bmp&quot;&gt;&lt;b&gt;Hot&lt;/b&gt;\"/></flipchart>")
        << "cliparts" << "cup.bmp";
    // The card inside the comment is not read; only A is.
    QTest::newRow("comments, whitespace and processing instructions are passed over")
        << QByteArray("<?xml version=\"1.0\"?>\n<!-- c -->\n<efc>\n  <?pi x?>\n  <!-- <card title=\"no\"/> -->\n"
                      "  <card title=\"A\"/>\n</efc>\n") << "cards" << "A";
    // A DOCTYPE with an internal subset is passed over. Referring to one of its entities is an
    // error (see malformedInput).
    QTest::newRow("doctype is skipped")
        << QByteArray("<!DOCTYPE efc [<!ENTITY x \"boom\">]><efc><card title=\"x\"/></efc>")
        << "cards" << "x";
    // Covers the five predefined entities, decimal and hexadecimal references, and U+10FFFF, the
    // highest code point allowed.
    QTest::newRow("references to the predefined entities and to characters")
        << wrap("<card title=\"&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x1F525;&#x10FFFF;\"/>")
        << "cards" << QStringLiteral("<>&\"' AB\U0001F525\U0010FFFF");

    // With no appearance element, each of the three parts reports its default value and "default".
    QTest::newRow("defaults without appearance: list")
        << wrap(header + "</flipchart>") << "list" << "8421504 default";
    QTest::newRow("defaults without appearance: font")
        << wrap(header + "</flipchart>") << "font" << "MS Sans Serif 13 -16777208 ---- default";
    QTest::newRow("defaults without appearance: card colour")
        << wrap(header + "</flipchart>") << "card_color" << "16777215 default";
    QTest::newRow("card colour set")
        << wrap("<appearance card_color=\"12648447\"/>") << "card_color" << "12648447 set";
    // The first element sets 255, and the second sets the default value back, which then counts as
    // default again.
    QTest::newRow("card colour white counts as default")
        << wrap("<appearance card_color=\"255\"/><appearance card_color=\"16777215\"/>")
        << "card_color" << "16777215 default";
    // A non-numeric value is rejected, and the earlier 255 stays set.
    QTest::newRow("invalid card colour keeps the current one")
        << wrap("<appearance card_color=\"255\"/><appearance card_color=\"red\"/>") << "card_color" << "255 set";
    // Unlike the card colour, a rejected background value still clears backgroundIsDefault, while
    // the colour number stays unchanged.
    QTest::newRow("background colour that is a word: not default, colour unchanged")
        << wrap("<appearance background_color=\"grey\"/>") << "list" << "8421504 set";
    QTest::newRow("negative system colour kept as its number")
        << wrap("<appearance background_color=\"-16777201\"/>") << "list" << "-16777201 set";
    // A '$' prefix means hexadecimal. 0xFF00000F is 4278190095; taken as a signed 32-bit value
    // that is 4278190095 − 4294967296 = −16777201, the same as the decimal row above.
    QTest::newRow("hexadecimal colour read as a 32-bit pattern")
        << wrap("<appearance background_color=\"$FF00000F\"/>") << "list" << "-16777201 set";
    // 4294967296 is 2^32 and does not fit 32 bits, so it is rejected; the background still counts
    // as set.
    QTest::newRow("number beyond 32 bits keeps the colour")
        << wrap("<appearance background_color=\"4294967296\"/>") << "list" << "8421504 set";
    // A leading blank makes the number invalid; the background still counts as set.
    QTest::newRow("number with blanks keeps the colour")
        << wrap("<appearance background_color=\" 255\"/>") << "list" << "8421504 set";
    QTest::newRow("font attributes")
        << wrap("<appearance font_name=\"Arial\" font_size=\"12\" font_color=\"255\" font_style_bold=\"YES\" "
                "font_style_italic=\"YES\" font_style_underline=\"YES\" font_style_strikeout=\"YES\"/>")
        << "font" << "Arial 12 255 BIUS set";
    // The second element's lower-case "yes" turns bold off. Italic is absent there, so it keeps
    // the first element's value. Size and colour keep their defaults because neither element gives
    // them.
    QTest::newRow("a style flag other than exactly YES turns the style off, absent leaves it")
        << wrap("<appearance font_name=\"Arial\" font_style_bold=\"YES\" font_style_italic=\"YES\"/>"
                "<appearance font_name=\"Arial\" font_style_bold=\"yes\"/>")
        << "font" << "Arial 13 -16777208 -I-- set";
    // Without font_name the whole font group is ignored, including the size and the style, and the
    // font stays default.
    QTest::newRow("font attributes without font_name are not read")
        << wrap("<appearance font_size=\"20\" font_style_bold=\"YES\"/>")
        << "font" << "MS Sans Serif 13 -16777208 ---- default";
    QTest::newRow("a face not installed here is kept, with size and styles")
        << wrap("<appearance font_name=\"No Such Face 123\" font_size=\"15\" font_style_underline=\"YES\"/>")
        << "font" << "No Such Face 123 15 -16777208 --U- set";
    // "12pt" and an empty colour are both rejected and keep the defaults. The font still counts as
    // set because font_name is present.
    QTest::newRow("invalid size and colour keep their values")
        << wrap("<appearance font_name=\"Arial\" font_size=\"12pt\" font_color=\"\"/>")
        << "font" << "Arial 13 -16777208 ---- set";
    // An appearance element counts at any depth, as cards do.
    QTest::newRow("appearance inside another element still counts")
        << wrap("<flipchart title=\"T\"><x><appearance card_color=\"65280\"/></x></flipchart>")
        << "card_color" << "65280 set";
}

void tst_FlipchartFile::readingRules()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // Qualified with :: because the fetched local variable named field hides the free function.
    QCOMPARE(::field(xml, field), expected);
}

// A line or column of 0 means "not checked", and an empty reasonContains matches any reason.
// Columns are 1-based.
void tst_FlipchartFile::malformedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("reasonContains");

    QTest::newRow("empty file") << QByteArray() << 1 << 1 << "no document element";
    QTest::newRow("only whitespace and a comment") << QByteArray(" \n<!-- -->") << 2 << 9 << "no document element";
    QTest::newRow("mismatched end tag")
        << QByteArray("<efc>\n<flipchart title=\"T\">\n</efc>") << 3 << 0 << "";
    QTest::newRow("unclosed document element") << QByteArray("<efc><card title=\"A\"/>") << 1 << 0 << "";
    QTest::newRow("unclosed attribute") << QByteArray("<efc><card title=\"A/></efc>") << 1 << 0 << "";
    QTest::newRow("two document elements") << QByteArray("<efc/>\n<efc/>") << 2 << 1 << "more than one";
    // The junk starts at column 7, right after the six characters of "<efc/>".
    QTest::newRow("text after the document element") << QByteArray("<efc/>junk") << 1 << 7 << "text outside";
    // A lone 0xE9 byte is not valid UTF-8. It follows the 16 characters of `<card title="caf`, so
    // it is at column 17.
    QTest::newRow("invalid UTF-8")
        << QByteArray("<efc>\n<card title=\"caf\xe9\"/></efc>") << 2 << 17 << "UTF-8";
    // Both this row and the next put the bad sequence right after the 12 characters of `<efc
    // title="`.
    QTest::newRow("overlong UTF-8") << QByteArray("<efc title=\"\xc0\xaf\"/>") << 1 << 13 << "UTF-8";
    QTest::newRow("UTF-8 surrogate") << QByteArray("<efc title=\"\xed\xa0\x80\"/>") << 1 << 13 << "UTF-8";
    // The reason names the declared encoding.
    QTest::newRow("unsupported declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"shift_jis\"?><efc/>") << 0 << 0 << "shift_jis";
    // The byte order mark FF FE 00 00 identifies UTF-32, which is refused. The explicit length
    // keeps the NUL bytes.
    QTest::newRow("UTF-32") << QByteArray("\xff\xfe\0\0<\0\0\0", 8) << 0 << 0 << "UTF-32";
    // Fifteen bytes cannot be whole UTF-16 code units.
    QTest::newRow("odd-length UTF-16")
        << QByteArray("\xff\xfe<\0e\0f\0c\0/\0>\0x", 15) << 0 << 0 << "UTF-16";

    // What XML 1.0 forbids, which pugixml alone would let through.
    const QString notAllowed = QStringLiteral("a character reference to a character that XML does not allow");
    // The reference follows the 14 characters of `<card title="a`, so it is at column 15. In the
    // rows below it is at column 9, after `<efc a="`.
    QTest::newRow("reference to NUL") << QByteArray("<efc>\n<card title=\"a&#0;b\"/></efc>") << 2 << 15 << notAllowed;
    QTest::newRow("reference to a control character") << QByteArray("<efc a=\"&#1;\"/>") << 1 << 9 << notAllowed;
    QTest::newRow("reference to a surrogate") << QByteArray("<efc a=\"&#xD800;\"/>") << 1 << 9 << notAllowed;
    QTest::newRow("reference beyond Unicode") << QByteArray("<efc a=\"&#x110000;\"/>") << 1 << 9 << notAllowed;
    // Too many digits is reported as a disallowed character, not as a number that wraps around to
    // some allowed value.
    QTest::newRow("reference with endless digits")
        << QByteArray("<efc a=\"&#99999999999999999999999;\"/>") << 1 << 9 << notAllowed;
    QTest::newRow("reference to U+FFFE") << QByteArray("<efc a=\"&#xFFFE;\"/>") << 1 << 9 << notAllowed;
    // References in element text are checked as well as those in attributes.
    QTest::newRow("reference in text") << QByteArray("<efc>x&#0;</efc>") << 1 << 7 << notAllowed;
    // A reference that is cut short is a syntax error, not a disallowed character.
    QTest::newRow("reference without digits") << QByteArray("<efc a=\"&#x;\"/>") << 1 << 9 << "not well-formed";
    QTest::newRow("reference without its semicolon") << QByteArray("<efc a=\"&#65\"/>") << 1 << 9 << "not well-formed";
    QTest::newRow("entity of the document type")
        << QByteArray("<!DOCTYPE efc [<!ENTITY x \"boom\">]><efc><card title=\"&x;\"/></efc>") << 1 << 0
        << "entity reference";
    // The ampersand follows the 13 characters of `<efc a="fish `, so it is at column 14.
    QTest::newRow("lone ampersand") << QByteArray("<efc a=\"fish & chips\"/>") << 1 << 14 << "lone";
    QTest::newRow("less-than in an attribute") << QByteArray("<efc a=\"1 < 2\"/>") << 1 << 11 << "\"<\"";
    QTest::newRow("literal control character") << QByteArray("<efc a=\"\x01\"/>") << 1 << 9 << "does not allow";
    QTest::newRow("literal U+FFFF") << QByteArray("<efc a=\"\xef\xbf\xbf\"/>") << 1 << 9 << "does not allow";
    // The explicit length of 13 keeps the embedded NUL, which sits at column 7.
    QTest::newRow("NUL after the document element")
        << QByteArray("<efc/>\0<efc/>", 13) << 1 << 7 << "does not allow";
    // UTF-16LE without a byte order mark. The NUL is the seventh character, so the column counts
    // characters, not bytes.
    QTest::newRow("NUL in UTF-16") << QByteArray("<\0e\0f\0c\0/\0>\0\0\0", 14) << 1 << 7 << "does not allow";
    // A control byte is refused even in a single-byte encoding that was declared.
    QTest::newRow("control character declared windows-1252")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><efc a=\"\x02\"/>") << 1 << 0 << "does not allow";
    // The duplicate is reported at the element's name: after the leading blank and '<', that is
    // column 3.
    QTest::newRow("duplicate attribute")
        << QByteArray("<efc>\n <card title=\"A\" content=\"x\" title=\"B\"/></efc>") << 2 << 3 << "\"title\" appears twice";
    // Fifty distinct attributes, a0 to a49, then a17 again, so the duplicate is far from its first
    // occurrence. It is reported at column 2, the name efc.
    QByteArray manyAttributes = "<efc";
    for (int i = 0; i < 50; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("duplicate among many attributes") << manyAttributes + " a17=\"\"/>" << 1 << 2 << "\"a17\" appears twice";
}

// readBytes must throw an XmlParseError. Returning fails the test through QFAIL; any other
// exception type escapes the catch. The full message must never be empty.
void tst_FlipchartFile::malformedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, reasonContains);
    try {
        FlipchartReader::readBytes(bytes);
        QFAIL("no error raised");
    } catch (const XmlParseError& e) {
        if (line)
            QCOMPARE(e.line(), line);
        if (column)
            QCOMPARE(e.column(), column);
        QVERIFY2(e.reason().contains(reasonContains), qPrintable(e.reason()));
        QVERIFY(!e.message().isEmpty());
    }
}

// The same document in each encoding; every row must read back the same title.
void tst_FlipchartFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QString text = QStringLiteral("<efc><flipchart title=\"Caf\u00e9 \u20ac\"/></efc>");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << "\xef\xbb\xbf" + text.toUtf8();
    QTest::newRow("UTF-8 declared") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text.toUtf8();
    // Takes the QString's UTF-16 code units as raw bytes, in host byte order.
    QByteArray le = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16LE with BOM") << "\xff\xfe" + le;
    QTest::newRow("UTF-16LE without BOM") << le;
    // High byte first for each code unit gives the UTF-16BE bytes.
    QByteArray be;
    for (QChar c : text)
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    QTest::newRow("UTF-16BE with BOM") << "\xfe\xff" + be;
    QTest::newRow("UTF-16BE without BOM") << be;
    // The single bytes 0xE9 and 0x80 must read as the two non-ASCII characters of the expected
    // title.
    QTest::newRow("windows-1252 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><efc><flipchart title=\"Caf\xe9 \x80\"/></efc>");
    // Uses single quotes and blanks around '=' in the declaration. The ISO-8859-1 label is read as
    // windows-1252, so 0x80 still gives the expected character.
    QTest::newRow("ISO-8859-1 declared, read as windows-1252")
        << QByteArray("<?xml version='1.0' encoding = 'ISO-8859-1' ?><efc><flipchart title=\"Caf\xe9 \x80\"/></efc>");
}

void tst_FlipchartFile::encodings()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(readXml(bytes).Title, QStringLiteral("Caf\u00e9 \u20ac"));
}

// A hundred thousand nested elements with a card at the bottom; reading must neither crash nor
// refuse the file.
void tst_FlipchartFile::deepNestingDoesNotExhaustTheStack()
{
    const int depth = 100000;
    QByteArray xml = "<efc>";
    // Padded, so that the tree stays within its budget for the file's size.
    for (int i = 0; i < depth; ++i)
        xml += "<x pad=\"........................................\">";
    xml += "<card title=\"deep\"/>";
    for (int i = 0; i < depth; ++i)
        xml += "</x>";
    xml += "</efc>";
    // Exactly one card is found, at the innermost level.
    QCOMPARE(readXml(xml).Cards.size(), 1);
}

// kind selects what the setup builds at the path.
void tst_FlipchartFile::hostileFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // part of the error; "" when it reads

    QTest::newRow("link to a flipchart") << "link" << "";
    QTest::newRow("named pipe") << "fifo" << "a named pipe (FIFO), not a regular file";
    QTest::newRow("link to a named pipe") << "fifo link" << "a named pipe (FIFO), not a regular file";
    QTest::newRow("link to /dev/zero") << "zero link" << "a character device, not a regular file";
    QTest::newRow("directory") << "directory" << "a directory, not a regular file";
    QTest::newRow("dangling link") << "dangling" << "No such file";
    // One byte over MaxFileSize is reported with the size rounded to one decimal, which is why the
    // text shows "64.0 MB".
    QTest::newRow("one byte over the limit") << "too large" << "too large (64.0 MB; the limit is 64 MB)";
}

void tst_FlipchartFile::hostileFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    // Every kind puts something at the same path, Safety.xml, so a link or a pipe appears under a
    // flipchart's name.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    const QString other = dir.filePath(QStringLiteral("other"));
    const QByteArray local = QFile::encodeName(path);
    auto linkTo = [&](const QString& target) {
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), local.constData()), 0);
    };
    if (kind == u"link") {
        // The file is written at other and reached through a link named Safety.xml.
        // isValidFor(path) must hold below, so validity goes by the name the file was opened by.
        TestFiles::writeFlipchart(other, QStringLiteral("Fire drill"), 2, path);
        linkTo(other);
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(local.constData(), 0600), 0);
    } else if (kind == u"fifo link") {
        QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
        linkTo(other);
    } else if (kind == u"zero link") {
        // A character device behind a link; it must be refused, not read.
        linkTo(QStringLiteral("/dev/zero"));
    } else if (kind == u"directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"dangling") {
        // other is never created, so the link points at nothing.
        linkTo(other);
    } else if (kind == u"too large") {
        // Sparse: it takes no room on the disk.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the empty file with resize gives the size without writing the data.
        QVERIFY(file.resize(FlipchartReader::MaxFileSize + 1));
    }

    // The read may only succeed when no reason is expected. A FileReadError must carry the
    // expected reason, and its message must start with "Cannot read <path>: ".
    try {
        const FlipchartData data = FlipchartData::readFile(path);
        QVERIFY2(reason.isEmpty(), "read what it should have refused");
        QVERIFY(data.isValidFor(path));
    } catch (const FileReadError& e) {
        QVERIFY2(!reason.isEmpty() && e.reason().contains(reason), qPrintable(e.message()));
        QVERIFY(e.message().startsWith(QStringLiteral("Cannot read ") + path + QStringLiteral(": ")));
    }
}

void tst_FlipchartFile::readMemoryIsASmallMultipleOfTheFile_data()
{
    // Each row gives a document, the most a read may hold relative to its size, and whether the
    // read must be refused.
    QTest::addColumn<QByteArray>("xml");
    // The most a read may hold: this many times the file's size, and 2 MB
    // for the fixed budgets that matter only for small files.
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("refused");

    FlipchartData oneBigCard = sampleFlipchart();
    // About four million characters in a single attribute value.
    oneBigCard.Cards[0].Content = QStringLiteral("{\\rtf1 ") + QString(4'000'000, u'x') + u'}';
    QTest::newRow("one card of 4 MB")
        << FlipchartWriter::toBytes(oneBigCard, QStringLiteral("OrvaVuzode")) << 3.5 << false;

    FlipchartData manyCards = sampleFlipchart();
    // Adds 20,000 small cards to the sample's two.
    for (int i = 0; i < 20000; ++i) {
        TCard& card = manyCards.Cards.emplace_back();
        card.Title = QStringLiteral("Card %1").arg(i);
        card.Content = QStringLiteral("{\\rtf1 Text of card %1\\par}").arg(i);
    }
    QTest::newRow("20,000 small cards")
        << FlipchartWriter::toBytes(manyCards, QStringLiteral("OrvaVuzode")) << 9.0 << false;

    // Each element takes sixteen times its bytes as a tree.
    QByteArray tiny = "<efc>";
    // 500,000 copies of "<a/>" make about 2 MB of input. Its tree would exceed the budget, so the
    // read must be refused.
    for (int i = 0; i < 500000; ++i)
        tiny += "<a/>";
    QTest::newRow("500,000 tiny elements") << tiny + "</efc>" << 6.0 << true;

    // Within the tree's budget thanks to a long comment, but each card would
    // take some forty times its bytes once read.
    QByteArray cards = "<efc><!--" + QByteArray(3'000'000, '-') + "-->";
    // Three million dashes of comment are followed by 150,000 "<card/>", about 1 MB. The tree
    // fits, but the cards would not, so this read is refused too.
    for (int i = 0; i < 150000; ++i)
        cards += "<card/>";
    QTest::newRow("150,000 empty cards behind a comment") << cards + "</efc>" << 7.0 << true;
}

void tst_FlipchartFile::readMemoryIsASmallMultipleOfTheFile()
{
    // Rows are skipped, not failed, in builds that cannot count allocations.
    if (!AllocationCounter::available())
        QSKIP("allocations are not counted in this build");
    QFETCH(QByteArray, xml);
    QFETCH(double, factor);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    TestFiles::write(path, xml);

    std::size_t peak = 0;
    bool wasRefused = false;
    {
        // Counts allocations only during the read. A refused read must also stay within the budget
        // up to the point where it fails.
        const AllocationCounter::Scope scope;
        try {
            // An accepted read must return at least one node.
            QVERIFY(!FlipchartReader::readFile(path).empty());
        } catch (const XmlParseError&) {
            wasRefused = true;
        }
        peak = scope.peakAboveStart();
    }
    QCOMPARE(wasRefused, refused);
    const double ratio = double(peak) / double(xml.size());
    qInfo("%lld bytes read with a peak of %zu bytes held: %.2f times the file", qint64(xml.size()),
          peak, ratio);
    // 2 << 20 is 2,097,152 bytes of fixed allowance. With factor 3.5 and the 4 MB card (about 4 MB
    // of bytes), the peak may reach about 14 MB plus that allowance.
    QVERIFY2(double(peak) <= factor * double(xml.size()) + (2 << 20), qPrintable(QString::number(ratio)));
}

void tst_FlipchartFile::runningOutOfMemoryIsAnErrorOfThatFile()
{
    if (!AllocationCounter::available())
        QSKIP("allocations are not counted in this build");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    FlipchartData data = sampleFlipchart();
    // A million-character content makes the card's text the largest single thing the read holds.
    data.Cards[0].Content = QString(1'000'000, u'x');
    FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));

    // Room for the bytes and the tree, but not for the card's text.
    QString message;
    {
        // The scope is given a cap of 2,500,000 bytes; the read must then fail with an OrvaError.
        const AllocationCounter::Scope scope(2'500'000);
        try {
            FlipchartReader::readFile(path);
        } catch (const OrvaError& e) {
            message = e.message();
        }
    }
    // The failure must name the file and say memory ran out.
    QCOMPARE(message, QStringLiteral("Cannot read %1: there is not enough memory to read it").arg(path));
    // Once the cap is gone, the same file reads with both cards, so the earlier failure changed
    // nothing on disk.
    QCOMPARE(FlipchartData::readFile(path).Cards.size(), 2);
}

void tst_FlipchartFile::saveGoesThroughTheLinkItWasReadThrough()
{
    QTemporaryDir dir;
    // The real file lives in a subdirectory, and the path the test uses is a link to it.
    const QString target = dir.filePath(QStringLiteral("real/Safety.xml"));
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("real"))));
    TestFiles::writeFlipchart(target, QStringLiteral("Fire drill"), 2, path);
    TestFiles::write(victim, "precious");
    QVERIFY(QFile::link(target, path));

    // The read records the identity of the file it reached through the link.
    FlipchartFileContents read = FlipchartReader::readFileWithIdentity(path);
    FlipchartData data;
    for (const FlipchartNode& node : read.nodes)
        data.apply(node);
    data.Title = QStringLiteral("Fire drill, saved");
    // Saving with that identity writes through the link: the link stays a link, and the target
    // gets the new title.
    const FileIdentity written =
        FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"), read.identity);
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(FlipchartData::readFile(target).Title, data.Title);

    // Another user of the share points the link at a file of the victim's.
    QFile::remove(path);
    // Repointed at another file. The identity from the last save no longer matches, so the save
    // must throw and leave victim.txt as it was.
    QVERIFY(QFile::link(victim, path));
    QVERIFY_THROWS_EXCEPTION(OrvaError, FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"), written));
    QCOMPARE(TestFiles::read(victim), QByteArray("precious"));
    // Without an identity no link is written through.
    QVERIFY_THROWS_EXCEPTION(OrvaError, FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode")));
    QCOMPARE(TestFiles::read(victim), QByteArray("precious"));
}

void tst_FlipchartFile::writerLeavesOutWhatXmlCannotHold()
{
    FlipchartData data = sampleFlipchart();
    // Holds NUL, U+0001, U+FFFE and a lone high and a lone low surrogate (an 'e' separates them),
    // then a valid surrogate pair and a tab.
    data.Title = QStringLiteral("a") + QChar(0) + u'b' + QChar(1) + u'c' + QChar(0xFFFE) + u'd'
        + QChar(0xD800) + u'e' + QChar(0xDC00) + QStringLiteral("\U0001F525\t");
    const QByteArray bytes = FlipchartWriter::toBytes(data, QStringLiteral("OrvaVuzode"));
    // Every character XML cannot hold is dropped. The emoji is written as its UTF-8 bytes, and the
    // tab as the reference &#09;, so it reads back as a tab.
    QVERIFY2(bytes.contains("title=\"abcde\xf0\x9f\x94\xa5&#09;\""), bytes.constData());
    QCOMPARE(readXml(bytes).Title, QStringLiteral("abcde\U0001F525\t"));
}

// Each row names which setting writerOutput applies and gives the exact bytes expected.
void tst_FlipchartFile::writerOutput_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QByteArray>("expected");

    // The card's empty clip art is still written, and format is always "rtf".
    const QByteArray flipchart = "<flipchart title=\"T\" key=\"K\"><card title=\"A\" content=\"c\" "
                                 "clipart=\"\" format=\"rtf\"/></flipchart>";
    // When every part of the appearance is default, no appearance element is written.
    QTest::newRow("all defaults: no appearance")
        << "defaults" << "<efc app=\"OrvaVuzode\">" + flipchart + "</efc>";
    QTest::newRow("password written when set, between title and key")
        << "password"
        << QByteArray("<efc app=\"OrvaVuzode\"><flipchart title=\"T\" password=\"P\" key=\"K\"><card "
                      "title=\"A\" content=\"c\" clipart=\"\" format=\"rtf\"/></flipchart></efc>");
    QTest::newRow("card colour only")
        << "card_color" << "<efc app=\"OrvaVuzode\">" + flipchart + "<appearance card_color=\"255\"/></efc>";
    QTest::newRow("background only")
        << "background" << "<efc app=\"OrvaVuzode\">" + flipchart + "<appearance background_color=\"-16777201\"/></efc>";
    // Only styles that are on are written, as "YES". The font attributes come out in the order
    // colour, name, size, then the style flags.
    QTest::newRow("font with two styles")
        << "font"
        << "<efc app=\"OrvaVuzode\">" + flipchart
               + "<appearance font_color=\"128\" font_name=\"Arial\" font_size=\"11\" font_style_bold=\"YES\" "
                 "font_style_strikeout=\"YES\"/></efc>";
    // Background first and card colour last, with the font attributes between them.
    QTest::newRow("everything, in the documented order")
        << "all"
        << "<efc app=\"OrvaVuzode\">" + flipchart
               + "<appearance background_color=\"-16777201\" font_color=\"128\" font_name=\"Arial\" "
                 "font_size=\"11\" font_style_bold=\"YES\" font_style_strikeout=\"YES\" card_color=\"255\"/></efc>";
}

void tst_FlipchartFile::writerOutput()
{
    QFETCH(QString, setting);
    QFETCH(QByteArray, expected);

    // The same title, key and single card for every row; only the selected setting changes.
    FlipchartData data;
    data.Title = QStringLiteral("T");
    data.Key = QStringLiteral("K");
    TCard& card = data.Cards.emplace_back();
    card.Title = QStringLiteral("A");
    card.Content = QStringLiteral("c");
    FlipchartAppearance& look = data.Appearance;
    if (setting == u"password")
        data.Password = QStringLiteral("P");
    if (setting == u"card_color" || setting == u"all")
        look.cardColor = 255;
    if (setting == u"background" || setting == u"all") {
        look.backgroundIsDefault = false;
        look.listColor = -16777201;
    }
    if (setting == u"font" || setting == u"all") {
        look.fontIsDefault = false;
        // Aggregate order is name, size, colour, bold, italic, underline, strike-out: here bold
        // and strike-out are on, matching the expected output.
        look.listFont = {QStringLiteral("Arial"), 11, 128, true, false, false, true};
    }
    QCOMPARE(FlipchartWriter::toBytes(data, QStringLiteral("OrvaVuzode")), expected);
}

void tst_FlipchartFile::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    FlipchartData written = sampleFlipchart();
    // The password is stored as written; the round trip only checks that it comes back unchanged.
    written.Password = QStringLiteral("qZv+DmtBcLv9PqNdpONLgSiS3C1=");
    written.Appearance.cardColor = 12648447;
    written.Appearance.backgroundIsDefault = false;
    written.Appearance.listColor = -16777211;
    written.Appearance.fontIsDefault = false;
    // A face that is surely not installed, with italic and underline on, checks that the font is
    // kept as named.
    written.Appearance.listFont = {QStringLiteral("No Such Face"), 9, 8388608, false, true, true, false};
    FlipchartWriter::save(path, written, QStringLiteral("OrvaVuzode"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The writer emits no XML declaration and no literal line break or tab. Such characters must
    // be written as references, because normalisation would turn literal ones into spaces.
    QVERIFY(!bytes.startsWith("<?xml"));
    QVERIFY(!bytes.contains('\n'));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(!bytes.contains('\t'));

    // Every part written must come back equal, card by card, and the key must still match the file
    // name.
    const FlipchartData read = FlipchartData::readFile(path);
    QCOMPARE(read.Title, written.Title);
    QCOMPARE(read.Password, written.Password);
    QCOMPARE(read.Key, written.Key);
    QVERIFY(read.Appearance == written.Appearance);
    QCOMPARE(read.Cards.size(), written.Cards.size());
    for (qsizetype i = 0; i < read.Cards.size(); ++i) {
        QCOMPARE(read.Cards[i].Title, written.Cards[i].Title);
        QCOMPARE(read.Cards[i].Content, written.Cards[i].Content);
        QCOMPARE(read.Cards[i].ClipArt, written.Cards[i].ClipArt);
    }
    QVERIFY(read.isValidFor(path));

    // Writing what was read gives the same bytes.
    QCOMPARE(FlipchartWriter::toBytes(read, QStringLiteral("OrvaVuzode")), bytes);
}

void tst_FlipchartFile::saveDropsWhatTheFormatDoesNotDefine()
{
    // Holds a declaration, comments, whitespace, unknown attributes at every level, a child of the
    // card and an unknown element.
    const QByteArray original =
        "<?xml version=\"1.0\"?>\n<efc app=\"Old.exe\" extra=\"1\">\n  <!-- note -->\n"
        "  <flipchart title=\"T\" key=\"K\" author=\"me\">\n    <card title=\"A\" content=\"c\" "
        "format=\"rtf\" clipart=\"\" rating=\"5\"><note/></card>\n  </flipchart>\n  <misc/>\n</efc>\n";
    // All of it is dropped. The app attribute becomes the name passed in, and clipart is written
    // before format.
    QCOMPARE(FlipchartWriter::toBytes(readXml(original), QStringLiteral("OrvaVuzode")),
             QByteArray("<efc app=\"OrvaVuzode\"><flipchart title=\"T\" key=\"K\"><card title=\"A\" "
                        "content=\"c\" clipart=\"\" format=\"rtf\"/></flipchart></efc>"));
}

void tst_FlipchartFile::failedSaveKeepsTheOldFile_data()
{
    // limit is a file-size limit in bytes, and contentSize the length of the first card's content.
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("contentSize");
    QTest::newRow("large file, fails in the middle") << 4096 << 200000;
    // Even ten characters of content exceed an 8-byte limit, but this small write only fails when
    // the data is finally flushed.
    QTest::newRow("small file, fails at the final flush") << 8 << 10;
}

void tst_FlipchartFile::failedSaveKeepsTheOldFile()
{
    // A file-size limit makes the write fail part-way, as a full disk would,
    // whoever runs the test.
    QFETCH(int, limit);
    QFETCH(int, contentSize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    const QByteArray old = "<efc><flipchart title=\"old\"/><card title=\"A\"/></efc>";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    FlipchartData big = sampleFlipchart();
    big.Cards[0].Content = QString(contentSize, u'x');

    bool raised = false;
    QString message;
    {
        // Applies the file-size limit for this block; only the save runs under it.
        const TestFiles::FileSizeLimit fullDisk{rlim_t(limit)};
        try {
            FlipchartWriter::save(path, big, QStringLiteral("OrvaVuzode"));
        } catch (const OrvaError& e) {
            raised = true;
            message = e.message();
        }
    }

    // The save must throw an OrvaError whose message starts with "Cannot write the flipchart file
    // <path>".
    QVERIFY(raised);
    QVERIFY2(message.startsWith(QStringLiteral("Cannot write the flipchart file ") + path), qPrintable(message));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old bytes must be unchanged.
    QCOMPARE(file.readAll(), old);
    // No other file may be left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Safety.xml")});
}

void tst_FlipchartFile::saveIntoMissingDirectoryFails()
{
    QTemporaryDir dir;
    // afile is a regular file, so the path afile/x.xml cannot be created.
    QFile blocker(dir.filePath(QStringLiteral("afile")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The save must throw an OrvaError rather than write anywhere else.
    QVERIFY_THROWS_EXCEPTION(OrvaError,
                             FlipchartWriter::save(dir.filePath(QStringLiteral("afile/x.xml")),
                                                   sampleFlipchart(), QStringLiteral("OrvaVuzode")));
}

void tst_FlipchartFile::key_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    // Worked out apart from this code: SHA-1 of the bytes, then Base64 with
    // the last group completed from byte 17.
    const QString safety = QStringLiteral("siFrik9IJBNfMbsybSZc6ZIG94Y=");
    // The next three rows differ in ASCII case, in directory, and in trailing blanks of the title,
    // yet all must give the same key as the lower-case name.
    QTest::newRow("lower-case name") << "safety.xml" << "Fire drill" << safety;
    QTest::newRow("ASCII case of the name does not count") << "SAFETY.XML" << "Fire drill" << safety;
    // Only the file name enters the key; the directory part is ignored.
    QTest::newRow("directory does not count") << "/data/shared/Safety.xml" << "Fire drill" << safety;
    QTest::newRow("trailing blanks of the title do not count") << "Safety.xml" << "Fire drill  " << safety;
    // Name and title are converted to Windows-1252 before hashing.
    QTest::newRow("Windows-1252 bytes are hashed")
        << QStringLiteral("caf\u00e9.xml") << QStringLiteral("Men\u00fc") << "SabpYIJ03flz8Wa/Ob38OwYGXys=";
}

void tst_FlipchartFile::key()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    // compute takes the name and title directly; no file is read.
    QCOMPARE(FlipchartKey::compute(fileName, title), expected);
}

void tst_FlipchartFile::validity()
{
    // The sample's key was computed for "Safety.xml".
    FlipchartData data = sampleFlipchart();
    // Only the file name and its ASCII case matter: the directory /x and upper-case letters still
    // match, while another name does not.
    QVERIFY(data.isValidFor(QStringLiteral("/x/Safety.xml")));
    QVERIFY(data.isValidFor(QStringLiteral("/x/SAFETY.xml")));
    QVERIFY(!data.isValidFor(QStringLiteral("/x/Safety2.xml")));
    // Non-ASCII letters are not lower-cased, so their case counts.
    QVERIFY(FlipchartKey::compute(QStringLiteral("\u00c9.xml"), QStringLiteral("t"))
            != FlipchartKey::compute(QStringLiteral("\u00e9.xml"), QStringLiteral("t")));
    // Changing the title changes the key it needs, so the stored key no longer matches.
    data.Title += QStringLiteral("!");
    QVERIFY(!data.isValidFor(QStringLiteral("/x/Safety.xml")));
    data = sampleFlipchart();
    // With no cards the data is invalid even though its key matches.
    data.Cards.clear();
    QVERIFY(!data.isValidFor(QStringLiteral("/x/Safety.xml")));
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_FlipchartFile)
#include "tst_flipchartfile.moc"
