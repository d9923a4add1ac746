#include "richtext/RtfWriter.h"

#include "richtext/RtfReader.h"

#include "platform/Windows1252.h"
#include "richtext/RichTextFormat.h"
#include "richtext/RtfTokenizer.h"
#include "richtext/SymbolFonts.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QUrl>

#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The document's language (\deflang): US English, as the control writes it.
constexpr int DefaultLanguage = 1033;

// Hex digits per line of picture data; the control breaks its own lines there too.
constexpr qsizetype kPictureBytesPerLine = 64;

// The Windows-1252 byte of every UTF-16 code unit, 0 when it has none. Taken
// from the codec once so that the two never disagree, and so that a long text
// costs a table look-up per character rather than a conversion.
const std::array<unsigned char, 65536>& windows1252Bytes()
{
    static const std::array<unsigned char, 65536> table = [] {
        std::array<unsigned char, 65536> bytes{};
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = char(b);
            const QString c = Windows1252::decode(QByteArrayView(&byte, 1));
            bytes[c.at(0).unicode()] = static_cast<unsigned char>(b);
        }
        return bytes;
    }();
    return table;
}

void appendInt(std::string& out, int value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendHexByte(std::string& out, unsigned char byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

// Appends text, escaped as the control escapes it. needsDelimiter says that a
// control word was just written, so that plain text must be set off by a space.
void appendText(std::string& out, bool& needsDelimiter, QStringView text, bool unicodeOnly,
                bool faceName = false,
                std::optional<SymbolFonts::Table> symbolFont = std::nullopt)
{
    const auto& bytes = windows1252Bytes();
    for (const QChar qc : text) {
        char16_t c = qc.unicode();
        if (symbolFont && c != u'\t' && c != QChar::LineSeparator) {
            // A symbol font's characters go back as the bytes that name its glyphs.
            if (const std::optional<uchar> byte = SymbolFonts::toByte(*symbolFont, qc)) {
                if (*byte < 0x20 || *byte >= 0x7F) {
                    out += "\\'";
                    appendHexByte(out, *byte);
                    needsDelimiter = false;
                    continue;
                }
                c = *byte;
            } else if (c >= 0x20 && c < 0x7F) {
                // Not a glyph of the font (typed into it here): keep the character.
                out += "\\u";
                appendInt(out, int(c));
                out += '?';
                needsDelimiter = false;
                continue;
            }
        }
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
            } else if (c == ';' && faceName) {
                continue; // the font table ends a name there
            } else if (needsDelimiter) {
                out += ' ';
            }
            out += char(c);
        } else if (c == '\t' && !faceName) {
            out += "\\tab ";
        } else if (c == QChar::LineSeparator && !faceName) {
            out += "\\line ";
        } else if (c < 0x20 || c == QChar::LineSeparator
                   || c == QChar::ObjectReplacementCharacter) {
            // Control characters have no place in card text (nor breaks in a
            // face name); a replacement character outside an image format
            // stands for nothing we could write.
            continue;
        } else if (const unsigned char byte = unicodeOnly ? 0 : bytes[c]) {
            out += "\\'";
            appendHexByte(out, byte);
        } else {
            // A surrogate pair becomes two escapes in a row.
            out += "\\u";
            appendInt(out, int(static_cast<qint16>(c)));
            out += '?';
        }
        needsDelimiter = false;
    }
}

int twips(qreal pixels)
{
    return qRound(pixels * RichTextFormat::TwipsPerPixel);
}

enum class Script { Normal, Super, Sub };

// What a text run looks like in RTF terms; fonts and colours are table indexes.
struct CharState {
    int font = -1;
    int halfPoints = -1;
    int colour = 0;
    int highlight = 0;
    QString highlightWord; // empty: \highlight
    bool bold = false;
    bool italic = false;
    QString underline; // the underline word, empty for none
    bool strike = false;
    bool caps = false;
    bool smallCaps = false;
    int effects = 0;
    int raise = 0;
    int language = -1; // -1: never said, so never written
    Script script = Script::Normal;
    // A font with another charset reads \'hh in its own code page, so
    // non-ASCII text in it goes out as \uN? only; a symbol font's text goes
    // out as the bytes of its glyphs. Not formatting states.
    bool unicodeOnly = false;
    std::optional<SymbolFonts::Table> symbolFont;
    // What the format says besides formatting, looked up once per format:
    // the field its text is the result of, and whether it is an island.
    QStringList field;
    bool island = false;
};

// A paragraph's format as the writer compares it: the tab stops as their RTF.
struct ParagraphState {
    RtfParagraphFormat format;
    QString tabStops;

    bool operator==(const ParagraphState&) const = default;
};

RtfList listOf(const QTextList* list)
{
    using namespace RichTextFormat;
    RtfList result;
    if (!list)
        return result;
    const QTextListFormat format = list->format();
    if (format.hasProperty(ListLevel)) {
        result.level = RtfList::Level(format.intProperty(ListLevel));
        result.style = RtfList::Style(format.intProperty(ListStyle));
        result.start = format.intProperty(ListStart);
        result.indent = format.intProperty(ListIndent);
        result.spacing = format.intProperty(ListSpacing);
        result.hanging = format.boolProperty(ListHanging);
        result.face = format.stringProperty(ListFace);
        result.charset = format.intProperty(ListCharset);
        result.halfPoints = format.intProperty(ListHalfPoints);
        result.textBefore = format.stringProperty(ListTextBefore);
        result.textAfter = format.stringProperty(ListTextAfter);
        return result;
    }
    // A list made here (pasted HTML): written as the control writes its own.
    switch (format.style()) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        result.level = RtfList::Level::Bullet;
        result.face = QStringLiteral("Symbol");
        result.charset = 2;
        result.textBefore = QStringLiteral("\\'B7");
        return result;
    case QTextListFormat::ListLowerAlpha: result.style = RtfList::Style::LowerLetter; break;
    case QTextListFormat::ListUpperAlpha: result.style = RtfList::Style::UpperLetter; break;
    case QTextListFormat::ListLowerRoman: result.style = RtfList::Style::LowerRoman; break;
    case QTextListFormat::ListUpperRoman: result.style = RtfList::Style::UpperRoman; break;
    default: break;
    }
    result.level = RtfList::Level::Simple;
    result.textAfter = QStringLiteral(".");
    return result;
}

ParagraphState paragraphFormatOf(const QTextBlock& block, const QTextBlockFormat& format)
{
    using namespace RichTextFormat;
    ParagraphState paragraph;
    RtfParagraphFormat& state = paragraph.format;
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        state.alignment = RtfParagraphFormat::Alignment::Center;
    else if (alignment & Qt::AlignJustify)
        state.alignment = RtfParagraphFormat::Alignment::Justify;
    else if (alignment & Qt::AlignRight)
        state.alignment = RtfParagraphFormat::Alignment::Right;
    state.leftIndent = twips(format.leftMargin());
    state.rightIndent = twips(format.rightMargin());
    state.firstLineIndent = twips(format.textIndent());
    state.spaceBefore = twips(format.topMargin());
    state.spaceAfter = twips(format.bottomMargin());
    state.lineSpacing = format.intProperty(LineSpacing);
    state.lineSpacingMultiple = format.boolProperty(LineSpacingMultiple);
    if (format.hasProperty(QTextFormat::LayoutDirection)) {
        if (format.layoutDirection() == Qt::RightToLeft)
            state.direction = RtfParagraphFormat::Direction::RightToLeft;
        else if (format.layoutDirection() == Qt::LeftToRight)
            state.direction = RtfParagraphFormat::Direction::LeftToRight;
    }
    state.list = listOf(block.textList());
    paragraph.tabStops = format.stringProperty(TabStops);
    return paragraph;
}

// Whether an empty paragraph's mark says its own font, as one read from RTF does.
bool hasOwnFont(const QTextCharFormat& format)
{
    return format.hasProperty(QTextFormat::FontPointSize)
           || format.hasProperty(QTextFormat::FontFamilies);
}

QString faceOf(const QTextCharFormat& format)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty())
        return families.constFirst();
    // Documents built from HTML may still carry the single family of Qt 5.
    return format.property(QTextFormat::FontFamily).toString();
}

// The number of a list item as the control shows it.
QString listNumber(RtfList::Style style, int number)
{
    switch (style) {
    case RtfList::Style::Decimal:
        return QString::number(number);
    case RtfList::Style::LowerLetter:
    case RtfList::Style::UpperLetter: {
        QString letters;
        for (int n = qMax(number, 1); n > 0; n = (n - 1) / 26)
            letters.prepend(QChar(u'a' + (n - 1) % 26));
        return style == RtfList::Style::UpperLetter ? letters.toUpper() : letters;
    }
    case RtfList::Style::LowerRoman:
    case RtfList::Style::UpperRoman: {
        static const std::pair<int, const char*> numerals[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
            {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
        QString roman;
        int n = qBound(1, number, 39999);
        for (const auto& [value, numeral] : numerals)
            for (; n >= value; n -= value)
                roman += QLatin1String(numeral);
        return style == RtfList::Style::UpperRoman ? roman.toUpper() : roman;
    }
    }
    return QString::number(number);
}

class Writer {
public:
    explicit Writer(const QTextDocument& document);

    QString write();

private:
    struct Font {
        QString face;
        int charset;
    };

    CharState stateOf(int formatIndex, const QTextCharFormat& format);
    CharState firstRunState();
    int fontIndex(const QString& face, int charset);
    int colourIndex(const QBrush& brush);
    int colourIndex(QRgb rgb);

    void writeParagraph(const ParagraphState& state, const QTextBlock& block);
    void writeListText(const RtfList& list, const QTextBlock& block);
    void writeChanges(const CharState& wanted);
    void writeText(QStringView text, const CharState& state);
    void writeFragment(const QTextFragment& fragment);
    void writeIsland(const QTextCharFormat& format, const CharState& state);
    void writeVerbatim(const RtfVerbatim& verbatim);
    void writeRaw(QStringView raw);
    void writeRawAfterWord(QStringView raw);
    std::string fieldOpening(const QStringList& field);
    void openField(const QStringList& field, const std::string& opening);
    void closeField();
    void writeTableRow(const QTextBlock& block);
    void writePicture(const QTextImageFormat& format);
    void writePictureData(const QByteArray& data);
    void word(const char* controlWord);
    void word(const char* controlWord, int value);
    void word(const QString& controlWord, int value);

    std::string header() const;

    const QTextDocument& m_document;
    QString m_defaultFace;
    int m_defaultHalfPoints = 20;

    std::vector<Font> m_fonts;
    QHash<std::pair<QString, int>, int> m_fontIndexes;
    std::vector<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndexes;
    QHash<int, CharState> m_states; // by the document's char format index

    std::string m_body;
    CharState m_current;
    // A control word was just written: text must be set off by a space.
    bool m_needsDelimiter = false;
    // The field whose result is being written, and the state before it.
    QStringList m_field;
    std::string m_fieldOpening; // as written
    // Where the last hidden text's group ends in m_body.
    std::size_t m_hiddenEnd = std::string::npos;
    CharState m_beforeField;
};

Writer::Writer(const QTextDocument& document)
    : m_document(document)
{
    // Without a GUI the default font may have neither a family nor a size;
    // the card's own font and the format's default size stand in then.
    const QFont font = document.defaultFont();
    m_defaultFace = font.family().isEmpty() ? QStringLiteral("MS Sans Serif") : font.family();
    qreal points = font.pointSizeF();
    if (points <= 0)
        points = font.pixelSize() * 72.0 / 96.0;
    m_defaultHalfPoints = points > 0 ? qRound(points * 2) : 24;
}

int Writer::fontIndex(const QString& face, int charset)
{
    const auto key = std::make_pair(face, charset);
    const auto found = m_fontIndexes.constFind(key);
    if (found != m_fontIndexes.constEnd())
        return *found;
    const int index = int(m_fonts.size());
    m_fonts.push_back({face, charset});
    m_fontIndexes.insert(key, index);
    return index;
}

int Writer::colourIndex(const QBrush& brush)
{
    // HTML pasted into the editor can bring a transparent background: no highlight.
    if (brush.style() == Qt::NoBrush || brush.color().alpha() == 0)
        return 0;
    return colourIndex(brush.color().rgb());
}

int Writer::colourIndex(QRgb rgb)
{
    rgb &= RGB_MASK;
    const auto found = m_colourIndexes.constFind(rgb);
    if (found != m_colourIndexes.constEnd())
        return *found;
    m_colours.push_back(rgb);
    const int index = int(m_colours.size()); // entry 0 is the automatic colour
    m_colourIndexes.insert(rgb, index);
    return index;
}

CharState Writer::stateOf(int formatIndex, const QTextCharFormat& format)
{
    using namespace RichTextFormat;
    const auto found = m_states.constFind(formatIndex);
    if (found != m_states.constEnd())
        return *found;

    CharState state;
    QString face = faceOf(format);
    if (face.isEmpty())
        face = m_defaultFace;
    const int charset = format.intProperty(FontCharset);
    state.font = fontIndex(face, charset);
    state.unicodeOnly = charset != 0;
    if (charset == 2)
        state.symbolFont = SymbolFonts::tableFor(face);

    state.halfPoints = m_defaultHalfPoints;
    const int pixels = format.intProperty(QTextFormat::FontPixelSize);
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        state.halfPoints = qRound(format.fontPointSize() * 2);
    else if (pixels > 0) // pasted HTML may size text in pixels
        state.halfPoints = qRound(pixels * 72.0 / 96.0 * 2);

    // Text colour before highlight: the colour table lists them in that order.
    state.colour = colourIndex(format.foreground());
    state.highlight = colourIndex(format.background());
    if (state.highlight != 0)
        state.highlightWord = format.stringProperty(HighlightWord);
    state.bold = format.fontWeight() >= QFont::Bold;
    state.italic = format.fontItalic();
    // fontUnderline() says only whether the underline is single.
    if (format.underlineStyle() != QTextCharFormat::NoUnderline) {
        state.underline = format.stringProperty(UnderlineWord);
        if (state.underline.isEmpty()) {
            switch (format.underlineStyle()) {
            case QTextCharFormat::DotLine: state.underline = QStringLiteral("uld"); break;
            case QTextCharFormat::DashUnderline: state.underline = QStringLiteral("uldash"); break;
            case QTextCharFormat::DashDotLine: state.underline = QStringLiteral("uldashd"); break;
            case QTextCharFormat::DashDotDotLine: state.underline = QStringLiteral("uldashdd"); break;
            case QTextCharFormat::WaveUnderline: state.underline = QStringLiteral("ulwave"); break;
            default: state.underline = QStringLiteral("ul"); break;
            }
        }
    }
    state.strike = format.fontStrikeOut();
    state.caps = format.fontCapitalization() == QFont::AllUppercase;
    state.smallCaps = format.fontCapitalization() == QFont::SmallCaps;
    state.effects = format.intProperty(Effects);
    state.field = format.property(Field).toStringList();
    state.island = format.hasProperty(Island) || format.hasProperty(HiddenText);
    state.raise = format.intProperty(Raise);
    state.language = format.hasProperty(Language) ? format.intProperty(Language) : -1;
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript: state.script = Script::Super; break;
    case QTextCharFormat::AlignSubScript: state.script = Script::Sub; break;
    default: break;
    }
    return *m_states.insert(formatIndex, state);
}

// The font of the first text run opens the body, so it becomes \f0.
CharState Writer::firstRunState()
{
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && !fragment.charFormat().isImageFormat())
                return stateOf(fragment.charFormatIndex(), fragment.charFormat());
        }
        if (block.length() == 1 && hasOwnFont(block.charFormat()))
            return stateOf(block.charFormatIndex(), block.charFormat());
    }
    CharState state;
    state.font = fontIndex(m_defaultFace, 0);
    state.halfPoints = m_defaultHalfPoints;
    return state;
}

void Writer::word(const char* controlWord)
{
    m_body += controlWord;
    m_needsDelimiter = true;
}

void Writer::word(const char* controlWord, int value)
{
    m_body += controlWord;
    appendInt(m_body, value);
    m_needsDelimiter = true;
}

void Writer::word(const QString& controlWord, int value)
{
    m_body += '\\';
    m_body += controlWord.toStdString();
    appendInt(m_body, value);
    m_needsDelimiter = true;
}

// Verbatim RTF from the document, byte for byte, but in seven bits: card
// text lives in XML, and RTF is a seven-bit format. Each replacement reads
// as what it replaces: a byte above ASCII goes out as \'hh; a control
// character, which readers pass over or drop (and which ends a control
// word), as a line end, which they pass over too (and which ends a word);
// after a lone backslash, any of them (an unknown symbol) as "?", also
// unknown.
void Writer::writeRaw(QStringView raw)
{
    const auto& bytes = windows1252Bytes();
    bool afterBackslash = false;
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        const bool symbol = afterBackslash; // this character follows a lone backslash
        afterBackslash = u == u'\\' && !symbol;
        const bool control = u < 0x20 && u != u'\r' && u != u'\n' && u != u'\t';
        if (control || u >= 0x80) {
            const unsigned char byte = control ? 0 : bytes[u];
            if (symbol || (u >= 0x80 && byte == 0))
                m_body += '?';
            else if (control)
                m_body += '\n';
            else {
                m_body += "\\'";
                appendHexByte(m_body, byte);
            }
        } else {
            m_body += char(u);
        }
    }
}

// Whether verbatim RTF written right after a control word must be set off
// by a space: where it would continue the word, or begins with a space that
// the word would swallow.
bool needsDelimiter(QStringView raw)
{
    const char16_t first = raw.isEmpty() ? 0 : raw.front().unicode();
    return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')
           || (first >= u'0' && first <= u'9') || first == u' ' || first == u'-';
}

void Writer::writeRawAfterWord(QStringView raw)
{
    if (needsDelimiter(raw))
        m_body += ' ';
    writeRaw(raw);
}

// Verbatim RTF whose font and colour numbers are renumbered for our tables.
void Writer::writeVerbatim(const RtfVerbatim& verbatim)
{
    QHash<int, int> fonts, colours;
    for (const QString& entry : verbatim.fonts) {
        const QStringList parts = entry.split(u'\t');
        if (parts.size() == 3)
            fonts.insert(parts[0].toInt(), fontIndex(parts[2], parts[1].toInt()));
    }
    for (const QString& entry : verbatim.colours) {
        const QStringList parts = entry.split(u'\t');
        if (parts.size() == 2)
            colours.insert(parts[0].toInt(),
                           parts[1] == u"auto" ? 0 : colourIndex(QColor(parts[1]).rgb()));
    }
    const QStringView raw = verbatim.rtf;
    RtfTokenizer tokens(raw);
    qsizetype copied = 0;
    for (RtfToken token = tokens.next(); token.type != RtfToken::End; token = tokens.next()) {
        if (token.type != RtfToken::ControlWord || !token.hasParameter)
            continue;
        if (token.word == u"bin") {
            // Binary data goes out as the hex digits that say the same
            // thing, which card text can hold.
            writeRaw(raw.sliced(copied, token.offset - copied));
            if (!m_body.empty() && std::isalnum(static_cast<unsigned char>(m_body.back())))
                m_body += ' '; // not a number of the word before
            const QStringView data = tokens.readBinary(token.parameter);
            for (const QChar c : data) {
                const char16_t u = c.unicode();
                appendHexByte(m_body, u < 0x80 ? static_cast<unsigned char>(u) : windows1252Bytes()[u]
                                              ? windows1252Bytes()[u] : static_cast<unsigned char>(u & 0xFF));
            }
            copied = tokens.position();
            continue;
        }
        const QHash<int, int>* table = RtfReader::namesFont(token.word)     ? &fonts
                                       : RtfReader::namesColour(token.word) ? &colours
                                                                            : nullptr;
        if (!table)
            continue;
        writeRaw(raw.sliced(copied, token.offset - copied));
        m_body += '\\';
        writeRaw(token.word);
        // A number that named no entry when it was read names the default
        // font or the automatic colour, as a reader takes it; left as it was,
        // it would name whatever our tables put there.
        appendInt(m_body, table->value(token.parameter, 0));
        const qsizetype end = tokens.position();
        if (raw[end - 1] == u' ')
            m_body += ' ';
        copied = end;
    }
    writeRaw(raw.sliced(copied));
    m_needsDelimiter = !raw.isEmpty() && raw.back() != u'}' && raw.back() != u' ';
}

void Writer::writeParagraph(const ParagraphState& paragraph, const QTextBlock& block)
{
    const RtfParagraphFormat& state = paragraph.format;
    word("\\pard");
    if (state.list.level != RtfList::Level::None) {
        // The control writes the number as text first, then what it is.
        writeListText(state.list, block);
        const RtfList& list = state.list;
        m_body += "{\\*\\pn";
        switch (list.level) {
        case RtfList::Level::Bullet: m_body += "\\pnlvlblt"; break;
        case RtfList::Level::Continue: m_body += "\\pnlvlcont"; break;
        default: m_body += "\\pnlvlbody"; break;
        }
        if (!list.face.isEmpty()) {
            m_body += "\\pnf";
            appendInt(m_body, fontIndex(list.face, list.charset));
        }
        if (list.halfPoints > 0) {
            m_body += "\\pnfs";
            appendInt(m_body, list.halfPoints);
        }
        m_body += "\\pnindent";
        appendInt(m_body, list.indent);
        if (list.spacing > 0) {
            m_body += "\\pnsp";
            appendInt(m_body, list.spacing);
        }
        if (list.hanging)
            m_body += "\\pnhang";
        if (list.level != RtfList::Level::Bullet) {
            m_body += "\\pnstart";
            appendInt(m_body, list.start);
            switch (list.style) {
            case RtfList::Style::Decimal: m_body += "\\pndec"; break;
            case RtfList::Style::LowerLetter: m_body += "\\pnlcltr"; break;
            case RtfList::Style::UpperLetter: m_body += "\\pnucltr"; break;
            case RtfList::Style::LowerRoman: m_body += "\\pnlcrm"; break;
            case RtfList::Style::UpperRoman: m_body += "\\pnucrm"; break;
            }
        }
        if (!list.textBefore.isEmpty()) {
            m_body += "{\\pntxtb";
            writeRawAfterWord(list.textBefore);
            m_body += '}';
        }
        if (!list.textAfter.isEmpty()) {
            m_body += "{\\pntxta";
            writeRawAfterWord(list.textAfter);
            m_body += '}';
        }
        m_body += '}';
        m_needsDelimiter = false;
    }
    switch (state.alignment) {
    case RtfParagraphFormat::Alignment::Left: break;
    case RtfParagraphFormat::Alignment::Center: word("\\qc"); break;
    case RtfParagraphFormat::Alignment::Right: word("\\qr"); break;
    case RtfParagraphFormat::Alignment::Justify: word("\\qj"); break;
    }
    if (state.leftIndent != 0)
        word("\\li", state.leftIndent);
    if (state.rightIndent != 0)
        word("\\ri", state.rightIndent);
    if (state.firstLineIndent != 0)
        word("\\fi", state.firstLineIndent);
    if (state.spaceBefore != 0)
        word("\\sb", state.spaceBefore);
    if (state.spaceAfter != 0)
        word("\\sa", state.spaceAfter);
    if (state.lineSpacing != 0)
        word("\\sl", state.lineSpacing);
    if (state.lineSpacingMultiple)
        word("\\slmult1");
    if (!paragraph.tabStops.isEmpty()) {
        writeRaw(paragraph.tabStops);
        m_needsDelimiter = true;
    }
    if (state.direction == RtfParagraphFormat::Direction::RightToLeft)
        word("\\rtlpar");
    else if (state.direction == RtfParagraphFormat::Direction::LeftToRight)
        word("\\ltrpar");
}

// {\pntext ...}: a list item's number or bullet as text, for readers without lists.
void Writer::writeListText(const RtfList& list, const QTextBlock& block)
{
    m_body += "{\\pntext";
    m_needsDelimiter = true;
    if (!list.face.isEmpty()) {
        m_body += "\\f";
        appendInt(m_body, fontIndex(list.face, list.charset));
    }
    if (list.level == RtfList::Level::Bullet) {
        writeRawAfterWord(list.textBefore);
    } else if (list.level != RtfList::Level::Continue) {
        const int number = list.start + qMax(0, block.textList()->itemNumber(block));
        writeRawAfterWord(list.textBefore + listNumber(list.style, number) + list.textAfter);
    }
    m_body += "\\tab}";
    m_needsDelimiter = false;
}

void Writer::writeChanges(const CharState& wanted)
{
    CharState& current = m_current;
    if (wanted.font != current.font)
        word("\\f", wanted.font);
    if (wanted.halfPoints != current.halfPoints)
        word("\\fs", wanted.halfPoints);
    if (wanted.colour != current.colour)
        word("\\cf", wanted.colour);
    if (wanted.highlight != current.highlight || wanted.highlightWord != current.highlightWord) {
        const QString& highlightWord = wanted.highlight != 0 ? wanted.highlightWord : current.highlightWord;
        word(highlightWord.isEmpty() ? QStringLiteral("highlight") : highlightWord, wanted.highlight);
    }
    if (wanted.bold != current.bold)
        word(wanted.bold ? "\\b" : "\\b0");
    if (wanted.italic != current.italic)
        word(wanted.italic ? "\\i" : "\\i0");
    if (wanted.underline != current.underline) {
        if (wanted.underline.isEmpty()) {
            word("\\ulnone");
        } else {
            m_body += '\\';
            m_body += wanted.underline.toStdString();
            m_needsDelimiter = true;
        }
    }
    if (wanted.strike != current.strike)
        word(wanted.strike ? "\\strike" : "\\strike0");
    if (wanted.caps != current.caps)
        word(wanted.caps ? "\\caps" : "\\caps0");
    if (wanted.smallCaps != current.smallCaps)
        word(wanted.smallCaps ? "\\scaps" : "\\scaps0");
    if (wanted.effects != current.effects) {
        static const std::pair<int, const char*> effects[] = {
            {RtfCharFormat::Outline, "\\outl"}, {RtfCharFormat::Shadow, "\\shad"},
            {RtfCharFormat::Emboss, "\\embo"}, {RtfCharFormat::Imprint, "\\impr"}};
        for (const auto& [flag, name] : effects) {
            if ((wanted.effects & flag) == (current.effects & flag))
                continue;
            word(name);
            if (!(wanted.effects & flag))
                m_body += '0';
        }
    }
    if (wanted.raise != current.raise) {
        if (wanted.raise >= 0)
            word("\\up", wanted.raise);
        else
            word("\\dn", -wanted.raise);
    }
    // Text without a language of its own after text with one has the
    // document's (the header's \deflang): said, or it would keep the other's.
    const int language = wanted.language >= 0   ? wanted.language
                         : current.language >= 0 ? DefaultLanguage
                                                 : -1;
    if (language != current.language)
        word("\\lang", language);
    if (wanted.script != current.script) {
        switch (wanted.script) {
        case Script::Normal: word("\\nosupersub"); break;
        case Script::Super: word("\\super"); break;
        case Script::Sub: word("\\sub"); break;
        }
    }
    current = wanted;
    current.language = language;
}

void Writer::writeText(QStringView text, const CharState& state)
{
    appendText(m_body, m_needsDelimiter, text, state.unicodeOnly, false, state.symbolFont);
}

void Writer::writeIsland(const QTextCharFormat& format, const CharState& state)
{
    using namespace RichTextFormat;
    if (format.hasProperty(HiddenText)) {
        // Hidden text right after hidden text written alike goes into the
        // same group: the next read will find one run there, not two.
        if (m_hiddenEnd == m_body.size()) {
            m_body.pop_back();
        } else {
            m_body += "{\\v";
            m_needsDelimiter = true;
        }
        writeText(format.stringProperty(HiddenText), state);
        m_body += '}';
        m_needsDelimiter = false;
        m_hiddenEnd = m_body.size();
        return;
    }
    writeVerbatim(verbatimOf(format.property(Island)));
}

// A table row read as one paragraph and not edited since: as it was, in
// the character format it was read in (the block's); what it sets inside
// is undone after it.
void Writer::writeTableRow(const QTextBlock& block)
{
    writeChanges(stateOf(block.charFormatIndex(), block.charFormat()));
    writeVerbatim(RichTextFormat::verbatimOf(block.blockFormat().property(RichTextFormat::TableRow)));
    m_body += "\r\n\\plain";
    m_needsDelimiter = true;
    // \plain gives the default font (\deff0) at 12 points, and nothing else.
    m_current = CharState();
    m_current.font = 0;
    m_current.halfPoints = 24;
}

// A field's RTF up to its result, as it is written here.
std::string Writer::fieldOpening(const QStringList& field)
{
    const std::size_t start = m_body.size();
    m_body += "{\\field";
    const RtfVerbatim instruction = RichTextFormat::verbatimOf(field);
    if (needsDelimiter(instruction.rtf))
        m_body += ' ';
    writeVerbatim(instruction);
    m_body += "{\\fldrslt{";
    std::string opening = m_body.substr(start);
    m_body.resize(start);
    return opening;
}

void Writer::openField(const QStringList& field, const std::string& opening)
{
    m_beforeField = m_current;
    m_body += opening;
    m_needsDelimiter = false;
    m_field = field;
    m_fieldOpening = opening;
}

void Writer::closeField()
{
    if (m_field.isEmpty())
        return;
    // The groups end, and with them the formatting set inside the result.
    m_body += "}}}";
    m_needsDelimiter = false;
    m_current = m_beforeField;
    m_field.clear();
    m_fieldOpening.clear();
}

void Writer::writeFragment(const QTextFragment& fragment)
{
    using namespace RichTextFormat;
    const QTextCharFormat format = fragment.charFormat();
    // A picture carries a character format too: it sets the height of its line.
    const CharState state = stateOf(fragment.charFormatIndex(), format);
    if (state.field != m_field) {
        // Fields read apart may be written alike (their fonts renumbered the
        // same way); written alike and side by side, they are one field, as
        // the next read will find them.
        const std::string opening = state.field.isEmpty() ? std::string() : fieldOpening(state.field);
        if (opening != m_fieldOpening) {
            closeField();
            if (!opening.empty())
                openField(state.field, opening);
        } else {
            m_field = state.field;
        }
    }
    writeChanges(state);
    if (format.isImageFormat()) {
        // Equal images next to each other share a fragment.
        const QTextImageFormat image = format.toImageFormat();
        for (int i = 0; i < fragment.length(); ++i) {
            if (image.hasProperty(Island))
                writeIsland(image, state);
            else
                writePicture(image);
        }
        return;
    }
    if (!state.island) {
        writeText(fragment.text(), state);
        return;
    }
    // Only the replacement characters are islands: text typed next to one
    // takes its format but is text.
    const QString text = fragment.text();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QChar::ObjectReplacementCharacter)
            continue;
        writeText(QStringView(text).sliced(start, i - start), state);
        if (i < text.size())
            writeIsland(format, state);
        start = i + 1;
    }
}

void Writer::writePictureData(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    m_body.reserve(m_body.size() + size_t(size) * 2 + size_t(size / kPictureBytesPerLine) * 2 + 4);
    m_body += "\r\n";
    for (qsizetype i = 0; i < size; ++i) {
        if (i > 0 && i % kPictureBytesPerLine == 0)
            m_body += "\r\n";
        appendHexByte(m_body, bytes[i]);
    }
    m_body += '}';
    m_needsDelimiter = false;
}

void Writer::writePicture(const QTextImageFormat& format)
{
    if (format.hasProperty(RichTextFormat::PictureData)) {
        // Read from RTF: give back exactly what was read.
        m_body += "{\\pict";
        const QByteArray controls =
            format.stringProperty(RichTextFormat::PictureControls).toLatin1();
        m_body.append(controls.constData(), size_t(controls.size()));
        writePictureData(format.property(RichTextFormat::PictureData).toByteArray());
        return;
    }

    // Inserted in the editor: the image lives among the document's resources.
    const QVariant resource =
        m_document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image;
    switch (resource.typeId()) {
    case QMetaType::QImage: image = resource.value<QImage>(); break;
    case QMetaType::QPixmap: image = resource.value<QPixmap>().toImage(); break;
    case QMetaType::QByteArray: image.loadFromData(resource.toByteArray()); break;
    default: break;
    }
    if (image.isNull())
        return; // nothing to show, so nothing to write

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    // \picw and \pich are the bitmap's own pixels; the goals are the shown size.
    const qreal shownWidth =
        format.hasProperty(QTextFormat::ImageWidth) && format.width() > 0 ? format.width()
                                                                           : image.width();
    const qreal shownHeight =
        format.hasProperty(QTextFormat::ImageHeight) && format.height() > 0 ? format.height()
                                                                             : image.height();
    m_body += "{\\pict\\pngblip\\picw";
    appendInt(m_body, image.width());
    m_body += "\\pich";
    appendInt(m_body, image.height());
    m_body += "\\picwgoal";
    appendInt(m_body, twips(shownWidth));
    m_body += "\\pichgoal";
    appendInt(m_body, twips(shownHeight));
    writePictureData(png);
}

std::string Writer::header() const
{
    std::string out;
    out.reserve(256);
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang";
    appendInt(out, DefaultLanguage);
    out += "{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        out += "{\\f";
        appendInt(out, int(i));
        out += "\\fnil\\fcharset";
        appendInt(out, m_fonts[i].charset);
        out += ' ';
        bool needsDelimiter = false;
        appendText(out, needsDelimiter, m_fonts[i].face, m_fonts[i].charset != 0, true);
        out += ";}";
    }
    out += "}\r\n";
    if (!m_colours.empty()) {
        out += "{\\colortbl ;";
        for (const QRgb rgb : m_colours) {
            out += "\\red";
            appendInt(out, qRed(rgb));
            out += "\\green";
            appendInt(out, qGreen(rgb));
            out += "\\blue";
            appendInt(out, qBlue(rgb));
            out += ';';
        }
        out += "}\r\n";
    }
    return out;
}

QString Writer::write()
{
    // Escapes make the RTF longer than the text; this covers most cards at once.
    m_body.reserve(size_t(m_document.characterCount()) * 5 / 4 + 64);
    m_body += "\\viewkind4\\uc1";

    ParagraphState previous;
    bool first = true;
    bool afterRow = false;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat blockFormat = block.blockFormat();
        const bool row = blockFormat.hasProperty(RichTextFormat::TableRow)
                         && block.text() == blockFormat.stringProperty(RichTextFormat::TableRowText);
        const ParagraphState paragraph = paragraphFormatOf(block, blockFormat);
        if (row && !first) {
            writeTableRow(block);
            afterRow = true;
            continue;
        }
        const bool listItem = paragraph.format.list.level != RtfList::Level::None;
        if (row)
            word("\\pard"); // the row sets its own paragraph format
        else if (first || afterRow || paragraph != previous)
            writeParagraph(paragraph, block);
        else if (listItem)
            writeListText(paragraph.format.list, block);
        previous = paragraph;
        afterRow = false;
        if (first) {
            // The control always opens the body with a font and a size.
            const CharState opening = firstRunState();
            word("\\f", opening.font);
            word("\\fs", opening.halfPoints);
            m_current.font = opening.font;
            m_current.halfPoints = opening.halfPoints;
            first = false;
        }
        if (row) {
            writeTableRow(block);
            afterRow = true;
            continue;
        }

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                writeFragment(fragment);
        }
        // A field's result ends with its paragraph.
        closeField();
        // An empty paragraph read from RTF keeps its font and size: the height of its line.
        if (block.length() == 1 && hasOwnFont(block.charFormat()))
            writeChanges(stateOf(block.charFormatIndex(), block.charFormat()));
        // The last paragraph too: the control drops the final \par when reading.
        m_body += "\\par\r\n";
        m_needsDelimiter = false;
    }
    m_body += "}\r\n";

    std::string out = header();
    out += m_body;
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace

namespace RtfWriter {

QString write(const QTextDocument& document)
{
    return Writer(document).write();
}

} // namespace RtfWriter
