#include "richtext/RtfWriter.h"

#include "richtext/RtfReader.h"

#include "platform/Windows1252.h"
#include "richtext/RichTextFormat.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <array>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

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
                bool faceName = false)
{
    const auto& bytes = windows1252Bytes();
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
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
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Script script = Script::Normal;
    // A font with another charset reads \'hh in its own code page, so
    // non-ASCII text in it goes out as \uN? only. Not a formatting state.
    bool unicodeOnly = false;
};

RtfParagraphFormat paragraphFormatOf(const QTextBlockFormat& format)
{
    RtfParagraphFormat state;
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
    return state;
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

    void writeParagraph(const RtfParagraphFormat& state);
    void writeChanges(const CharState& wanted);
    void writePicture(const QTextImageFormat& format);
    void writePictureData(const QByteArray& data);
    void word(const char* controlWord);
    void word(const char* controlWord, int value);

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
    const QRgb rgb = brush.color().rgb() & RGB_MASK;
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
    const auto found = m_states.constFind(formatIndex);
    if (found != m_states.constEnd())
        return *found;

    CharState state;
    QString face = faceOf(format);
    if (face.isEmpty())
        face = m_defaultFace;
    const int charset = format.intProperty(RichTextFormat::FontCharset);
    state.font = fontIndex(face, charset);
    state.unicodeOnly = charset != 0;

    state.halfPoints = m_defaultHalfPoints;
    const int pixels = format.intProperty(QTextFormat::FontPixelSize);
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        state.halfPoints = qRound(format.fontPointSize() * 2);
    else if (pixels > 0) // pasted HTML may size text in pixels
        state.halfPoints = qRound(pixels * 72.0 / 96.0 * 2);

    // Text colour before highlight: the colour table lists them in that order.
    state.colour = colourIndex(format.foreground());
    state.highlight = colourIndex(format.background());
    state.bold = format.fontWeight() >= QFont::Bold;
    state.italic = format.fontItalic();
    state.underline = format.fontUnderline();
    state.strike = format.fontStrikeOut();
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

void Writer::writeParagraph(const RtfParagraphFormat& state)
{
    word("\\pard");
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
    if (wanted.highlight != current.highlight)
        word("\\highlight", wanted.highlight);
    if (wanted.bold != current.bold)
        word(wanted.bold ? "\\b" : "\\b0");
    if (wanted.italic != current.italic)
        word(wanted.italic ? "\\i" : "\\i0");
    if (wanted.underline != current.underline)
        word(wanted.underline ? "\\ul" : "\\ulnone");
    if (wanted.strike != current.strike)
        word(wanted.strike ? "\\strike" : "\\strike0");
    if (wanted.script != current.script) {
        switch (wanted.script) {
        case Script::Normal: word("\\nosupersub"); break;
        case Script::Super: word("\\super"); break;
        case Script::Sub: word("\\sub"); break;
        }
    }
    current = wanted;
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
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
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

    RtfParagraphFormat previous;
    bool first = true;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const RtfParagraphFormat paragraph = paragraphFormatOf(block.blockFormat());
        if (first || paragraph != previous)
            writeParagraph(paragraph);
        previous = paragraph;
        if (first) {
            // The control always opens the body with a font and a size.
            const CharState opening = firstRunState();
            word("\\f", opening.font);
            word("\\fs", opening.halfPoints);
            m_current.font = opening.font;
            m_current.halfPoints = opening.halfPoints;
            first = false;
        }

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // A picture carries a character format too: it sets the height of its line.
            const CharState state = stateOf(fragment.charFormatIndex(), format);
            writeChanges(state);
            if (format.isImageFormat()) {
                // Equal images next to each other share a fragment.
                const QTextImageFormat image = format.toImageFormat();
                for (int i = 0; i < fragment.length(); ++i)
                    writePicture(image);
                continue;
            }
            appendText(m_body, m_needsDelimiter, fragment.text(), state.unicodeOnly);
        }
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
