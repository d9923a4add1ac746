#include "richtext/RtfReader.h"

#include "platform/CodePages.h"
#include "platform/Windows1252.h"
#include "richtext/RtfTokenizer.h"

#include <QHash>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Deeper groups are read as if their braces were not there for depth, but
// their content is ignored: real documents nest a few levels.
constexpr std::size_t MaxDepth = 256;

enum class Word {
    Unknown,
    // document
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, Uc, U, Bin, ShapePicture,
    // destinations
    FontTable, ColorTable, Picture, FontAltName, SkipDestination,
    // character format
    Plain, Bold, Italic, Underline, UnderlineNone, Strike, Font, FontSize, Color, Highlight,
    Super, Sub, NoSuperSub, Hidden,
    // paragraph format
    Par, Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, RightIndent,
    FirstIndent, SpaceBefore, SpaceAfter,
    // characters
    Line, Tab, Cell, ParagraphBreak, Character,
    // tables
    FontCharset, FontCodePage, Red, Green, Blue,
    // pictures
    PngBlip, JpegBlip, EmfBlip, WmfBlip, DibBlip, BitmapBlip, PicW, PicH, PicWGoal, PicHGoal,
    PicScaleX, PicScaleY,
};

struct WordInfo {
    Word word;
    char16_t character = 0; // for Word::Character
};

using WordTable = std::unordered_map<std::u16string_view, WordInfo>;

const WordTable& words()
{
    static const WordTable table = [] {
        WordTable t;
        auto add = [&t](std::u16string_view name, Word word, char16_t c = 0) {
            t.emplace(name, WordInfo{word, c});
        };
        add(u"ansi", Word::Ansi);
        add(u"mac", Word::Mac);
        add(u"pc", Word::Pc);
        add(u"pca", Word::Pca);
        add(u"ansicpg", Word::AnsiCodePage);
        add(u"deff", Word::DefaultFont);
        add(u"uc", Word::Uc);
        add(u"u", Word::U);
        add(u"bin", Word::Bin);
        add(u"shppict", Word::ShapePicture);
        add(u"fonttbl", Word::FontTable);
        add(u"colortbl", Word::ColorTable);
        add(u"pict", Word::Picture);
        add(u"fname", Word::FontAltName);
        for (std::u16string_view skip :
             {u"stylesheet", u"info", u"header", u"headerl", u"headerr", u"headerf", u"footer",
              u"footerl", u"footerr", u"footerf", u"footnote", u"annotation", u"atnid",
              u"atnauthor", u"listtable", u"listoverridetable", u"revtbl", u"rsidtbl",
              u"pgdsctbl", u"fldinst", u"nonshppict", u"pn", u"themedata", u"colorschememapping",
              u"latentstyles", u"datastore", u"xmlnstbl", u"generator", u"userprops", u"docvar",
              u"ftnsep", u"ftnsepc", u"ftncn", u"aftnsep", u"aftnsepc", u"aftncn", u"objdata",
              u"objclass", u"objname", u"objalias", u"template", u"falt", u"panose", u"filetbl",
              u"protusertbl", u"bkmkstart", u"bkmkend", u"xe", u"tc", u"txe", u"private"})
            add(skip, Word::SkipDestination);
        add(u"plain", Word::Plain);
        add(u"b", Word::Bold);
        add(u"i", Word::Italic);
        for (std::u16string_view ul :
             {u"ul", u"uld", u"uldash", u"uldashd", u"uldashdd", u"uldb", u"ulhwave", u"ulldash",
              u"ulth", u"ulthd", u"ulthdash", u"ulthdashd", u"ulthdashdd", u"ulthldash",
              u"ululdbwave", u"ulw", u"ulwave"})
            add(ul, Word::Underline);
        add(u"ulnone", Word::UnderlineNone);
        add(u"strike", Word::Strike);
        add(u"striked", Word::Strike);
        add(u"f", Word::Font);
        add(u"fs", Word::FontSize);
        add(u"cf", Word::Color);
        add(u"highlight", Word::Highlight);
        add(u"cb", Word::Highlight);
        add(u"super", Word::Super);
        add(u"sub", Word::Sub);
        add(u"nosupersub", Word::NoSuperSub);
        add(u"v", Word::Hidden);
        add(u"par", Word::Par);
        add(u"pard", Word::Pard);
        add(u"ql", Word::AlignLeft);
        add(u"qc", Word::AlignCenter);
        add(u"qr", Word::AlignRight);
        add(u"qj", Word::AlignJustify);
        add(u"li", Word::LeftIndent);
        add(u"ri", Word::RightIndent);
        add(u"fi", Word::FirstIndent);
        add(u"sb", Word::SpaceBefore);
        add(u"sa", Word::SpaceAfter);
        add(u"line", Word::Line);
        add(u"tab", Word::Tab);
        add(u"cell", Word::Cell);
        add(u"row", Word::ParagraphBreak);
        add(u"page", Word::ParagraphBreak);
        add(u"sect", Word::ParagraphBreak);
        add(u"emdash", Word::Character, 0x2014);
        add(u"endash", Word::Character, 0x2013);
        add(u"bullet", Word::Character, 0x2022);
        add(u"lquote", Word::Character, 0x2018);
        add(u"rquote", Word::Character, 0x2019);
        add(u"ldblquote", Word::Character, 0x201C);
        add(u"rdblquote", Word::Character, 0x201D);
        add(u"emspace", Word::Character, 0x2003);
        add(u"enspace", Word::Character, 0x2002);
        add(u"qmspace", Word::Character, 0x2005);
        add(u"zwj", Word::Character, 0x200D);
        add(u"zwnj", Word::Character, 0x200C);
        add(u"fcharset", Word::FontCharset);
        add(u"cpg", Word::FontCodePage);
        add(u"red", Word::Red);
        add(u"green", Word::Green);
        add(u"blue", Word::Blue);
        add(u"pngblip", Word::PngBlip);
        add(u"jpegblip", Word::JpegBlip);
        add(u"emfblip", Word::EmfBlip);
        add(u"wmetafile", Word::WmfBlip);
        add(u"dibitmap", Word::DibBlip);
        add(u"wbitmap", Word::BitmapBlip);
        add(u"picw", Word::PicW);
        add(u"pich", Word::PicH);
        add(u"picwgoal", Word::PicWGoal);
        add(u"pichgoal", Word::PicHGoal);
        add(u"picscalex", Word::PicScaleX);
        add(u"picscaley", Word::PicScaleY);
        return t;
    }();
    return table;
}

WordInfo lookup(QStringView word)
{
    const auto& table = words();
    const auto it = table.find(std::u16string_view(reinterpret_cast<const char16_t*>(word.utf16()),
                                                   std::size_t(word.size())));
    return it == table.end() ? WordInfo{Word::Unknown} : it->second;
}

enum class Destination : quint8 { Text, Skip, FontTable, FontAltName, ColorTable, Picture };

struct CharState {
    int font = -1; // -1: the default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hidden = false;
    int color = 0;
    int highlight = 0;
    RtfCharFormat::VerticalAlignment verticalAlignment = RtfCharFormat::VerticalAlignment::Normal;
};

struct GroupState {
    CharState character;
    RtfParagraphFormat paragraph;
    int unicodeFallback = 1;
    Destination destination = Destination::Text;
};

struct FontEntry {
    QString name;
    QByteArray nameBytes; // \'hh bytes not yet decoded
    QString altName;
    int charset = -1;
    int codePage = 0;
    bool nameDone = false;
};

// One byte of the RTF file from one character of the card text.
uchar byteOf(QChar c)
{
    if (c.unicode() < 0x80)
        return uchar(c.unicode());
    const std::optional<QByteArray> bytes = Windows1252::encode(QStringView(&c, 1));
    return bytes ? uchar(bytes->at(0)) : uchar(c.unicode() & 0xFF);
}

class Interpreter {
public:
    Interpreter(QStringView rtf, RtfSink& sink)
        : m_tokenizer(rtf)
        , m_sink(sink)
    {
        m_stack.reserve(32);
        m_stack.emplace_back();
    }

    void run();

private:
    GroupState& state() { return m_stack.back(); }

    void groupStart();
    void groupEnd();
    void controlWord(const RtfToken& token);
    void controlSymbol(QChar symbol);
    void plainText(QStringView text);
    void insertCharacter(QChar c);
    void hexByte(uchar byte);
    void unicodeUnit(int parameter);

    void textWord(const WordInfo& info, const RtfToken& token);
    void fontTableWord(Word word, const RtfToken& token);
    void pictureWord(Word word, const RtfToken& token);

    // Text of the document body.
    void appendChars(QStringView chars);
    void appendByte(uchar byte);
    void flushBytes();
    void flushRun();
    void beforeCharFormatChange();
    void paragraphEnd();
    int currentCodePage();
    RtfCharFormat resolvedFormat();

    FontEntry& font(int index) { return m_fonts[index]; }
    void commitFontName();
    QString decodeFontBytes(FontEntry& entry);

    void addPictureHex(QStringView text);

    RtfTokenizer m_tokenizer;
    RtfSink& m_sink;
    std::vector<GroupState> m_stack;
    std::size_t m_overflow = 0;
    bool m_ignorableNext = false;
    int m_unicodeSkip = 0;
    bool m_finished = false;
    RtfParagraphFormat m_finalParagraph;

    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    int m_currentFontEntry = -1;
    std::vector<std::optional<QRgb>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;

    CodePages m_codePages;
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    QString m_run;
    RtfCharFormat m_runFormat;
    bool m_formatDirty = true;

    RtfPicture m_picture;
    int m_pictureNibble = -1;
};

void Interpreter::run()
{
    while (!m_finished) {
        const RtfToken token = m_tokenizer.next();
        switch (token.type) {
        case RtfToken::End:
            m_finalParagraph = state().paragraph;
            m_finished = true;
            break;
        case RtfToken::GroupStart:
            groupStart();
            break;
        case RtfToken::GroupEnd:
            groupEnd();
            break;
        case RtfToken::ControlWord:
            controlWord(token);
            break;
        case RtfToken::ControlSymbol:
            controlSymbol(token.symbol);
            break;
        case RtfToken::HexByte:
            hexByte(token.byte);
            break;
        case RtfToken::Text:
            plainText(token.text);
            break;
        }
    }
    flushRun();
    m_sink.documentEnd(m_finalParagraph);
}

void Interpreter::groupStart()
{
    m_unicodeSkip = 0;
    m_ignorableNext = false;
    if (m_overflow > 0 || m_stack.size() >= MaxDepth) {
        ++m_overflow;
        return;
    }
    beforeCharFormatChange();
    m_stack.push_back(m_stack.back());
}

void Interpreter::groupEnd()
{
    m_unicodeSkip = 0;
    m_ignorableNext = false;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.size() <= 1)
        return; // a stray closing brace before the document
    beforeCharFormatChange();
    const GroupState closed = m_stack.back();
    m_stack.pop_back();
    const Destination parent = state().destination;

    if (closed.destination == Destination::FontTable || closed.destination == Destination::FontAltName)
        commitFontName();
    if (closed.destination == Destination::Picture && parent != Destination::Picture) {
        if (parent == Destination::Text && !state().character.hidden) {
            flushBytes();
            flushRun();
            m_sink.picture(m_picture, resolvedFormat());
        }
        m_picture = RtfPicture();
    }
    if (m_stack.size() == 1) {
        // The document group is closed; anything after it is not part of it.
        m_finalParagraph = closed.paragraph;
        m_finished = true;
    }
}

void Interpreter::controlSymbol(QChar symbol)
{
    if (m_overflow > 0)
        return;
    switch (symbol.unicode()) {
    case u'*':
        m_ignorableNext = true;
        return;
    case u'\\':
    case u'{':
    case u'}':
        plainText(QStringView(&symbol, 1));
        return;
    case u'~':
        insertCharacter(QChar(0x00A0)); // no-break space
        return;
    case u'-':
        insertCharacter(QChar(0x00AD)); // soft hyphen
        return;
    case u'_':
        insertCharacter(QChar(0x2011)); // no-break hyphen
        return;
    default:
        m_unicodeSkip = 0;
        return;
    }
}

void Interpreter::controlWord(const RtfToken& token)
{
    const WordInfo info = lookup(token.word);
    if (info.word == Word::Bin) {
        // Binary data never counts as syntax, wherever it stands.
        const QStringView data = m_tokenizer.readBinary(token.hasParameter ? token.parameter : 0);
        if (m_overflow == 0 && state().destination == Destination::Picture) {
            m_picture.data.reserve(m_picture.data.size() + data.size());
            for (QChar c : data)
                m_picture.data.append(char(byteOf(c)));
        }
        m_unicodeSkip = 0;
        return;
    }
    if (m_overflow > 0 || m_stack.size() <= 1)
        return;
    if (info.word == Word::U) {
        unicodeUnit(token.parameter);
        return;
    }
    m_unicodeSkip = 0;

    GroupState& group = state();
    if (m_ignorableNext) {
        m_ignorableNext = false;
        // Only the destinations we understand are read; the rest of an
        // ignorable group is skipped whole.
        if (info.word == Word::ShapePicture)
            return; // its \pict is read like any other
        if (info.word != Word::FontAltName && info.word != Word::Picture)
            group.destination = Destination::Skip;
        else if (info.word == Word::FontAltName && group.destination != Destination::FontTable)
            group.destination = Destination::Skip;
        else if (info.word == Word::FontAltName)
            group.destination = Destination::FontAltName;
        else
            group.destination = Destination::Picture;
        if (group.destination != Destination::Skip && info.word == Word::Picture) {
            m_picture = RtfPicture();
            m_pictureNibble = -1;
        }
        return;
    }

    switch (group.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
    case Destination::FontAltName:
        fontTableWord(info.word, token);
        return;
    case Destination::ColorTable:
        if (info.word == Word::Red)
            m_red = qBound(0, token.parameter, 255);
        else if (info.word == Word::Green)
            m_green = qBound(0, token.parameter, 255);
        else if (info.word == Word::Blue)
            m_blue = qBound(0, token.parameter, 255);
        else
            return;
        m_colorSet = true;
        return;
    case Destination::Picture:
        pictureWord(info.word, token);
        return;
    case Destination::Text:
        textWord(info, token);
        return;
    }
}

void Interpreter::textWord(const WordInfo& info, const RtfToken& token)
{
    GroupState& group = state();
    CharState& ch = group.character;
    RtfParagraphFormat& para = group.paragraph;
    const int value = token.parameter;
    const bool on = !token.hasParameter || value != 0;
    switch (info.word) {
    case Word::Ansi:
        m_ansiCodePage = 1252;
        break;
    case Word::Mac:
        m_ansiCodePage = 10000;
        break;
    case Word::Pc:
        m_ansiCodePage = 437;
        break;
    case Word::Pca:
        m_ansiCodePage = 850;
        break;
    case Word::AnsiCodePage:
        if (token.hasParameter) {
            flushBytes();
            m_ansiCodePage = value;
        }
        break;
    case Word::DefaultFont:
        beforeCharFormatChange();
        m_defaultFont = value;
        break;
    case Word::Uc:
        group.unicodeFallback = qBound(0, value, 16);
        break;
    case Word::FontTable:
        group.destination = Destination::FontTable;
        m_currentFontEntry = -1;
        break;
    case Word::ColorTable:
        group.destination = Destination::ColorTable;
        m_colors.clear();
        m_colorSet = false;
        m_red = m_green = m_blue = 0;
        break;
    case Word::Picture:
        group.destination = Destination::Picture;
        m_picture = RtfPicture();
        m_pictureNibble = -1;
        break;
    case Word::SkipDestination:
        group.destination = Destination::Skip;
        break;
    case Word::Plain:
        beforeCharFormatChange();
        ch = CharState();
        break;
    case Word::Bold:
        beforeCharFormatChange();
        ch.bold = on;
        break;
    case Word::Italic:
        beforeCharFormatChange();
        ch.italic = on;
        break;
    case Word::Underline:
        beforeCharFormatChange();
        ch.underline = on;
        break;
    case Word::UnderlineNone:
        beforeCharFormatChange();
        ch.underline = false;
        break;
    case Word::Strike:
        beforeCharFormatChange();
        ch.strikeOut = on;
        break;
    case Word::Font:
        beforeCharFormatChange();
        ch.font = value;
        break;
    case Word::FontSize:
        beforeCharFormatChange();
        // 0.5 to 1638 points, the range the control takes.
        ch.halfPoints = token.hasParameter && value > 0 ? qMin(value, 3276) : 24;
        break;
    case Word::Color:
        beforeCharFormatChange();
        ch.color = value;
        break;
    case Word::Highlight:
        beforeCharFormatChange();
        ch.highlight = value;
        break;
    case Word::Super:
        beforeCharFormatChange();
        ch.verticalAlignment = RtfCharFormat::VerticalAlignment::Superscript;
        break;
    case Word::Sub:
        beforeCharFormatChange();
        ch.verticalAlignment = RtfCharFormat::VerticalAlignment::Subscript;
        break;
    case Word::NoSuperSub:
        beforeCharFormatChange();
        ch.verticalAlignment = RtfCharFormat::VerticalAlignment::Normal;
        break;
    case Word::Hidden:
        beforeCharFormatChange();
        ch.hidden = on;
        break;
    case Word::Par:
    case Word::ParagraphBreak:
        paragraphEnd();
        break;
    case Word::Pard:
        para = RtfParagraphFormat();
        break;
    case Word::AlignLeft:
        para.alignment = RtfParagraphFormat::Alignment::Left;
        break;
    case Word::AlignCenter:
        para.alignment = RtfParagraphFormat::Alignment::Center;
        break;
    case Word::AlignRight:
        para.alignment = RtfParagraphFormat::Alignment::Right;
        break;
    case Word::AlignJustify:
        para.alignment = RtfParagraphFormat::Alignment::Justify;
        break;
    case Word::LeftIndent:
        para.leftIndent = qBound(-31680, value, 31680);
        break;
    case Word::RightIndent:
        para.rightIndent = qBound(-31680, value, 31680);
        break;
    case Word::FirstIndent:
        para.firstLineIndent = qBound(-31680, value, 31680);
        break;
    case Word::SpaceBefore:
        para.spaceBefore = qBound(0, value, 31680);
        break;
    case Word::SpaceAfter:
        para.spaceAfter = qBound(0, value, 31680);
        break;
    case Word::Line:
        insertCharacter(QChar::LineSeparator);
        break;
    case Word::Tab:
    case Word::Cell:
        insertCharacter(u'\t');
        break;
    case Word::Character:
        insertCharacter(QChar(info.character));
        break;
    default:
        break;
    }
}

void Interpreter::fontTableWord(Word word, const RtfToken& token)
{
    switch (word) {
    case Word::Font:
        commitFontName();
        m_currentFontEntry = token.parameter;
        font(m_currentFontEntry);
        break;
    case Word::FontCharset:
        if (m_fonts.contains(m_currentFontEntry))
            font(m_currentFontEntry).charset = token.parameter;
        break;
    case Word::FontCodePage:
        if (m_fonts.contains(m_currentFontEntry))
            font(m_currentFontEntry).codePage = token.parameter;
        break;
    case Word::SkipDestination:
        state().destination = Destination::Skip;
        break;
    default:
        break;
    }
}

void Interpreter::pictureWord(Word word, const RtfToken& token)
{
    m_picture.controls += u'\\' + token.word.toString();
    if (token.hasParameter)
        m_picture.controls += QString::number(token.parameter);
    const int value = token.parameter;
    switch (word) {
    case Word::PngBlip:
        m_picture.kind = RtfPicture::Kind::Png;
        break;
    case Word::JpegBlip:
        m_picture.kind = RtfPicture::Kind::Jpeg;
        break;
    case Word::EmfBlip:
        m_picture.kind = RtfPicture::Kind::Emf;
        break;
    case Word::WmfBlip:
        m_picture.kind = RtfPicture::Kind::Wmf;
        break;
    case Word::DibBlip:
        m_picture.kind = RtfPicture::Kind::Dib;
        break;
    case Word::BitmapBlip:
        m_picture.kind = RtfPicture::Kind::Bitmap;
        break;
    case Word::PicW:
        m_picture.width = value;
        break;
    case Word::PicH:
        m_picture.height = value;
        break;
    case Word::PicWGoal:
        m_picture.goalWidth = value;
        break;
    case Word::PicHGoal:
        m_picture.goalHeight = value;
        break;
    case Word::PicScaleX:
        m_picture.scaleX = value;
        break;
    case Word::PicScaleY:
        m_picture.scaleY = value;
        break;
    default:
        break;
    }
}

void Interpreter::unicodeUnit(int parameter)
{
    GroupState& group = state();
    // A UTF-16 unit as a signed 16-bit number; anything else names no character.
    const bool valid = parameter >= -32768 && parameter <= 65535;
    const QChar unit(char16_t(parameter < 0 ? parameter + 65536 : parameter));
    switch (valid ? group.destination : Destination::Skip) {
    case Destination::Text:
        if (!group.character.hidden) {
            flushBytes();
            appendChars(QStringView(&unit, 1));
        }
        break;
    case Destination::FontTable:
        if (m_fonts.contains(m_currentFontEntry) && !font(m_currentFontEntry).nameDone) {
            FontEntry& entry = font(m_currentFontEntry);
            entry.name += decodeFontBytes(entry);
            entry.name += unit;
        }
        break;
    case Destination::FontAltName:
        if (m_fonts.contains(m_currentFontEntry))
            font(m_currentFontEntry).altName += unit;
        break;
    default:
        break;
    }
    m_unicodeSkip = group.unicodeFallback;
}

void Interpreter::hexByte(uchar byte)
{
    if (m_overflow > 0 || m_stack.size() <= 1)
        return;
    if (m_unicodeSkip > 0) {
        --m_unicodeSkip;
        return;
    }
    GroupState& group = state();
    switch (group.destination) {
    case Destination::Text:
        if (!group.character.hidden)
            appendByte(byte);
        break;
    case Destination::FontTable:
        if (m_fonts.contains(m_currentFontEntry) && !font(m_currentFontEntry).nameDone)
            font(m_currentFontEntry).nameBytes.append(char(byte));
        break;
    case Destination::FontAltName:
        if (m_fonts.contains(m_currentFontEntry))
            font(m_currentFontEntry).altName +=
                Windows1252::decode(QByteArrayView(reinterpret_cast<const char*>(&byte), 1));
        break;
    case Destination::Picture:
        m_picture.data.append(char(byte));
        break;
    default:
        break;
    }
}

void Interpreter::plainText(QStringView text)
{
    if (m_overflow > 0 || m_stack.size() <= 1)
        return;
    if (m_unicodeSkip > 0) {
        const qsizetype skipped = qMin<qsizetype>(m_unicodeSkip, text.size());
        m_unicodeSkip -= int(skipped);
        text = text.sliced(skipped);
        if (text.isEmpty())
            return;
    }
    GroupState& group = state();
    switch (group.destination) {
    case Destination::Text: {
        if (group.character.hidden)
            return;
        // ASCII goes straight into the run; other characters stand for bytes
        // of the current code page, as do ASCII trail bytes of a double-byte
        // character whose lead byte came as \'hh.
        qsizetype i = 0;
        while (i < text.size()) {
            const bool trailPending = !m_bytes.isEmpty() && CodePages::isDoubleByte(m_bytesCodePage);
            if (text[i].unicode() < 0x80 && !trailPending) {
                qsizetype end = i + 1;
                while (end < text.size() && text[end].unicode() < 0x80)
                    ++end;
                flushBytes();
                appendChars(text.sliced(i, end - i));
                i = end;
            } else {
                appendByte(byteOf(text[i]));
                ++i;
            }
        }
        return;
    }
    case Destination::FontTable: {
        if (!m_fonts.contains(m_currentFontEntry))
            return;
        FontEntry& entry = font(m_currentFontEntry);
        for (QChar c : text) {
            if (entry.nameDone)
                return;
            if (c == u';')
                commitFontName();
            else
                entry.nameBytes.append(char(byteOf(c)));
        }
        return;
    }
    case Destination::FontAltName: {
        if (!m_fonts.contains(m_currentFontEntry))
            return;
        const qsizetype end = text.indexOf(u';');
        font(m_currentFontEntry).altName += end < 0 ? text : text.first(end);
        return;
    }
    case Destination::ColorTable:
        for (QChar c : text) {
            if (c != u';')
                continue;
            m_colors.push_back(m_colorSet ? std::optional<QRgb>(qRgb(m_red, m_green, m_blue))
                                          : std::nullopt);
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        return;
    case Destination::Picture:
        addPictureHex(text);
        return;
    case Destination::Skip:
        return;
    }
}

// A character named by a control word or symbol: Unicode already, not a
// byte of the code page.
void Interpreter::insertCharacter(QChar c)
{
    if (m_overflow > 0 || m_stack.size() <= 1)
        return;
    if (m_unicodeSkip > 0) {
        --m_unicodeSkip;
        return;
    }
    if (state().destination != Destination::Text || state().character.hidden)
        return;
    flushBytes();
    appendChars(QStringView(&c, 1));
}

void Interpreter::addPictureHex(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int value;
        if (u >= u'0' && u <= u'9')
            value = u - u'0';
        else if (u >= u'a' && u <= u'f')
            value = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            value = u - u'A' + 10;
        else
            continue;
        if (m_pictureNibble < 0) {
            m_pictureNibble = value;
        } else {
            m_picture.data.append(char(m_pictureNibble * 16 + value));
            m_pictureNibble = -1;
        }
    }
}

void Interpreter::commitFontName()
{
    if (!m_fonts.contains(m_currentFontEntry))
        return;
    // No face name holds control characters; the writer could not keep them.
    auto clean = [](QString& name) {
        name.removeIf([](QChar c) { return c.unicode() < 0x20; });
        name = name.trimmed();
    };
    FontEntry& entry = font(m_currentFontEntry);
    clean(entry.altName);
    if (entry.nameDone)
        return;
    entry.name += decodeFontBytes(entry);
    clean(entry.name);
    entry.nameDone = true;
}

QString Interpreter::decodeFontBytes(FontEntry& entry)
{
    if (entry.nameBytes.isEmpty())
        return QString();
    int codePage = entry.codePage;
    if (codePage == 0 && entry.charset >= 0)
        codePage = CodePages::forCharset(entry.charset);
    // A symbol font's name is ordinary text; only its glyphs are symbols.
    if (codePage == 0 || codePage == CodePages::Symbol)
        codePage = m_ansiCodePage;
    const QString decoded = m_codePages.decode(codePage, entry.nameBytes);
    entry.nameBytes.clear();
    return decoded;
}

int Interpreter::currentCodePage()
{
    const int index = state().character.font >= 0 ? state().character.font : m_defaultFont;
    const auto it = m_fonts.constFind(index);
    if (it == m_fonts.constEnd())
        return m_ansiCodePage;
    if (it->codePage > 0)
        return it->codePage;
    const int fromCharset = it->charset >= 0 ? CodePages::forCharset(it->charset) : 0;
    return fromCharset ? fromCharset : m_ansiCodePage;
}

RtfCharFormat Interpreter::resolvedFormat()
{
    const CharState& ch = state().character;
    RtfCharFormat format;
    const int index = ch.font >= 0 ? ch.font : m_defaultFont;
    const auto it = m_fonts.constFind(index);
    if (it != m_fonts.constEnd()) {
        format.face = it->altName.isEmpty() ? it->name : it->altName;
        format.charset = qMax(it->charset, 0);
    }
    format.halfPoints = ch.halfPoints;
    format.bold = ch.bold;
    format.italic = ch.italic;
    format.underline = ch.underline;
    format.strikeOut = ch.strikeOut;
    if (ch.color >= 0 && std::size_t(ch.color) < m_colors.size())
        format.color = m_colors[std::size_t(ch.color)];
    // \highlight0 is no highlight, whatever the first entry holds.
    if (ch.highlight > 0 && std::size_t(ch.highlight) < m_colors.size())
        format.highlight = m_colors[std::size_t(ch.highlight)];
    format.verticalAlignment = ch.verticalAlignment;
    return format;
}

void Interpreter::beforeCharFormatChange()
{
    flushBytes();
    m_formatDirty = true;
}

void Interpreter::appendChars(QStringView chars)
{
    // Control characters other than the tab are not text; RTF has no way to
    // write them back, so they are not taken in.
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; };
    if (std::any_of(chars.begin(), chars.end(), isControl)) {
        QString kept = chars.toString();
        kept.removeIf(isControl);
        if (!kept.isEmpty())
            appendChars(kept);
        return;
    }
    if (m_formatDirty) {
        RtfCharFormat format = resolvedFormat();
        if (!m_run.isEmpty() && !(format == m_runFormat))
            flushRun();
        m_runFormat = std::move(format);
        m_formatDirty = false;
    }
    m_run.append(chars);
}

void Interpreter::appendByte(uchar byte)
{
    const int codePage = currentCodePage();
    if (!m_bytes.isEmpty() && codePage != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(char(byte));
}

void Interpreter::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QString decoded = m_codePages.decode(m_bytesCodePage, m_bytes);
    m_bytes.clear();
    appendChars(decoded);
}

void Interpreter::flushRun()
{
    if (m_run.isEmpty())
        return;
    m_sink.text(m_run, m_runFormat);
    m_run.resize(0);
}

void Interpreter::paragraphEnd()
{
    flushBytes();
    flushRun();
    m_sink.paragraphEnd(state().paragraph, resolvedFormat());
}

} // namespace

bool RtfReader::isRtf(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const QStringView rest = text.sliced(i);
    return rest.startsWith(u"{\\rtf") || rest.startsWith(u"{\\urtf");
}

void RtfReader::read(QStringView rtf, RtfSink& sink)
{
    Interpreter(rtf, sink).run();
}
