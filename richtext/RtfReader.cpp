/*
 * Reads RTF in one pass, driving an RtfSink. RtfTokenizer tokens feed a stack of GroupState, one
 * per open brace, copied from the enclosing group, so closing a group restores its formatting;
 * each state's Destination decides where content goes: body text, font and colour tables, the
 * style sheet, pictures, fields, objects and list numbering, or nowhere. Body text collects as
 * undecoded bytes, decoded per code page when flushed, and then as a run of characters sharing one
 * cached RtfCharFormat. The run goes to the sink when its format changes and before every picture,
 * island and paragraph end. Islands and whole table rows are slices of the input, together with
 * the font and colour entries they name. Limits on nesting depth, style size and field and list
 * text keep memory bounded for any input.
 */
#include "richtext/RtfReader.h"

#include "platform/CodePages.h"
#include "platform/Windows1252.h"
#include "richtext/RtfTokenizer.h"
#include "richtext/SymbolFonts.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Deeper groups are read as if their braces were not there for depth, but
// their content is ignored. Real documents nest a few levels, mail converted
// to RTF a few thousand; the stack holds one small state per level, so this
// bounds memory at a few megabytes whatever the input.
constexpr std::size_t MaxDepth = 10000;

// A style's formatting is replayed wherever the style is named, so it is
// kept short: no real style sets more properties than this.
constexpr std::size_t MaxStyleWords = 64;

// Verbatim RTF that every run of a field's result and every list paragraph
// carries, and compares, is bounded; a field whose instruction is longer is
// kept whole as an island.
constexpr qsizetype MaxFieldLength = 4096;
// Measured in the form the writer gives the text back, where a character above ASCII takes four
// characters as \'hh.
constexpr qsizetype MaxListTextLength = 64;

// What a control word means to the reader; words outside the table are Unknown and are passed
// over.
enum class Word {
    Unknown,
    // document
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, Uc, U, Bin, ShapePicture,
    // destinations
    FontTable, ColorTable, Picture, FontAltName, SkipDestination, IslandDestination, StyleSheet,
    Field, FieldInstruction, FieldResult, Object, ObjectResult, UnicodeRun, UnicodeVersion,
    ListNumbering, ListTextBefore, ListTextAfter, ListText, NestedRowProperties,
    // character format
    Plain, Bold, Italic, Underline, UnderlineNone, Strike, Font, FontSize, Color, Highlight,
    Shading, Background, Super, Sub, NoSuperSub, Up, Down, Hidden, Caps, SmallCaps, Outline,
    Shadow, Emboss, Imprint, Language, CharacterStyle,
    // paragraph format
    Par, Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, RightIndent,
    FirstIndent, SpaceBefore, SpaceAfter, LineSpacing, LineSpacingMultiple, TabPosition,
    BarTab, TabCenter, TabRight, TabDecimal, TabLeaderDot, TabLeaderHyphen,
    TabLeaderUnderline, TabLeaderThick, TabLeaderEqual, RightToLeft, LeftToRight,
    ParagraphStyle,
    // characters
    Line, Tab, Cell, NestedCell, Row, RowDefinition, NestedRow, PageBreak, Character,
    // tables
    FontCharset, FontCodePage, Red, Green, Blue,
    // pictures
    PngBlip, JpegBlip, EmfBlip, WmfBlip, DibBlip, BitmapBlip, PicW, PicH, PicWGoal, PicHGoal,
    PicScaleX, PicScaleY,
    // paragraph numbering
    ListBullet, ListSimple, ListContinue, ListLevel, ListDecimal, ListLowerLetter,
    ListUpperLetter, ListLowerRoman, ListUpperRoman, ListStart, ListIndent, ListSpacing,
    ListHanging, ListFont, ListFontSize,
};

// The character is used only for Word::Character, such as \emdash for U+2014.
struct WordInfo {
    Word word;
    char16_t character = 0; // for Word::Character
};

// Control words are short: FNV-1a over their letters beats a general hash.
struct WordHash {
    // FNV-1a with its 32-bit offset basis and prime, applied to each UTF-16 unit of the word.
    std::size_t operator()(std::u16string_view word) const noexcept
    {
        std::size_t hash = 2166136261u;
        for (const char16_t c : word)
            hash = (hash ^ c) * 16777619u;
        return hash;
    }
};

using WordTable = std::unordered_map<std::u16string_view, WordInfo, WordHash>;

// Built once, on the first call, as a function-local static. Look-up is by the exact letters of
// the word, so matching is case-sensitive and the parameter is never part of the key.
const WordTable& words()
{
    static const WordTable table = [] {
        WordTable t;
        t.reserve(1024); // short bucket chains: a look-up per control word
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
        add(u"stylesheet", Word::StyleSheet);
        // Document-wide destinations: a card has no use for them.
        for (std::u16string_view skip :
             {u"info", u"header", u"headerl", u"headerr", u"headerf", u"footer", u"footerl",
              u"footerr", u"footerf", u"listtable", u"listoverridetable", u"revtbl", u"rsidtbl",
              u"pgdsctbl", u"nonshppict", u"themedata", u"colorschememapping", u"latentstyles",
              u"datastore", u"xmlnstbl", u"generator", u"userprops", u"docvar", u"ftnsep",
              u"ftnsepc", u"ftncn", u"aftnsep", u"aftnsepc", u"aftncn", u"objdata", u"objclass",
              u"objname", u"objalias", u"template", u"falt", u"panose", u"filetbl",
              u"protusertbl", u"private", u"pnseclvl", u"mmathPr", u"wgrffmtfilter",
              u"defchp", u"defpap", u"fchars", u"lchars", u"pgptbl", u"listpicture"})
            add(skip, Word::SkipDestination);
        // Destinations of the body that are kept as they were, at their place.
        for (std::u16string_view island :
             {u"footnote", u"annotation", u"atnid", u"atnauthor", u"atnref", u"atndate",
              u"atntime", u"bkmkstart", u"bkmkend", u"xe", u"tc", u"txe", u"nonesttables",
              u"shp", u"do"})
            add(island, Word::IslandDestination);
        add(u"field", Word::Field);
        add(u"fldinst", Word::FieldInstruction);
        add(u"fldrslt", Word::FieldResult);
        add(u"object", Word::Object);
        add(u"result", Word::ObjectResult);
        add(u"upr", Word::UnicodeRun);
        add(u"ud", Word::UnicodeVersion);
        add(u"pn", Word::ListNumbering);
        add(u"pntxtb", Word::ListTextBefore);
        add(u"pntxta", Word::ListTextAfter);
        add(u"pntext", Word::ListText);
        add(u"nesttableprops", Word::NestedRowProperties);
        add(u"plain", Word::Plain);
        add(u"b", Word::Bold);
        add(u"i", Word::Italic);
        // Every underline variant means "underline on"; the word itself is kept in the character
        // state, so the format knows which one it was.
        for (std::u16string_view ul :
             {u"ul", u"uld", u"uldash", u"uldashd", u"uldashdd", u"uldb", u"ulhwave", u"ulldash",
              u"ulth", u"ulthd", u"ulthdash", u"ulthdashd", u"ulthdashdd", u"ulthldash",
              u"ululdbwave", u"ulw", u"ulwave"})
            add(ul, Word::Underline);
        add(u"ulnone", Word::UnderlineNone);
        add(u"strike", Word::Strike);
        // Double strike-through is read as single strike-through.
        add(u"striked", Word::Strike);
        add(u"f", Word::Font);
        add(u"fs", Word::FontSize);
        add(u"cf", Word::Color);
        add(u"highlight", Word::Highlight);
        add(u"chcbpat", Word::Shading);
        add(u"cb", Word::Background);
        add(u"super", Word::Super);
        add(u"sub", Word::Sub);
        add(u"nosupersub", Word::NoSuperSub);
        add(u"up", Word::Up);
        add(u"dn", Word::Down);
        add(u"v", Word::Hidden);
        add(u"caps", Word::Caps);
        add(u"scaps", Word::SmallCaps);
        add(u"outl", Word::Outline);
        add(u"shad", Word::Shadow);
        add(u"embo", Word::Emboss);
        add(u"impr", Word::Imprint);
        add(u"lang", Word::Language);
        add(u"cs", Word::CharacterStyle);
        add(u"s", Word::ParagraphStyle);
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
        add(u"sl", Word::LineSpacing);
        add(u"slmult", Word::LineSpacingMultiple);
        add(u"tx", Word::TabPosition);
        add(u"tb", Word::BarTab);
        add(u"tqc", Word::TabCenter);
        add(u"tqr", Word::TabRight);
        add(u"tqdec", Word::TabDecimal);
        add(u"tldot", Word::TabLeaderDot);
        // The middle-dot leader is read as a dot leader.
        add(u"tlmdot", Word::TabLeaderDot);
        add(u"tlhyph", Word::TabLeaderHyphen);
        add(u"tlul", Word::TabLeaderUnderline);
        add(u"tlth", Word::TabLeaderThick);
        add(u"tleq", Word::TabLeaderEqual);
        add(u"rtlpar", Word::RightToLeft);
        add(u"ltrpar", Word::LeftToRight);
        add(u"line", Word::Line);
        add(u"tab", Word::Tab);
        add(u"cell", Word::Cell);
        add(u"nestcell", Word::NestedCell);
        add(u"row", Word::Row);
        add(u"trowd", Word::RowDefinition);
        add(u"nestrow", Word::NestedRow);
        add(u"page", Word::PageBreak);
        // A section break is read like a page break: at most it ends the paragraph.
        add(u"sect", Word::PageBreak);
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
        add(u"pnlvlblt", Word::ListBullet);
        add(u"pnlvlbody", Word::ListSimple);
        add(u"pnlvlcont", Word::ListContinue);
        add(u"pnlvl", Word::ListLevel);
        add(u"pndec", Word::ListDecimal);
        add(u"pnlcltr", Word::ListLowerLetter);
        add(u"pnucltr", Word::ListUpperLetter);
        add(u"pnlcrm", Word::ListLowerRoman);
        add(u"pnucrm", Word::ListUpperRoman);
        add(u"pnstart", Word::ListStart);
        add(u"pnindent", Word::ListIndent);
        add(u"pnsp", Word::ListSpacing);
        add(u"pnhang", Word::ListHanging);
        add(u"pnf", Word::ListFont);
        add(u"pnfs", Word::ListFontSize);
        return t;
    }();
    return table;
}

// The view is looked up in place, without copying the word; a word outside the table gives
// Word::Unknown.
WordInfo lookup(QStringView word)
{
    const auto& table = words();
    const auto it = table.find(std::u16string_view(reinterpret_cast<const char16_t*>(word.utf16()),
                                                   std::size_t(word.size())));
    return it == table.end() ? WordInfo{Word::Unknown} : it->second;
}

// Words that only set formatting: what a style definition may contribute.
bool isFormatting(Word word)
{
    switch (word) {
    case Word::Bold: case Word::Italic: case Word::Underline: case Word::UnderlineNone:
    case Word::Strike: case Word::Font: case Word::FontSize: case Word::Color:
    case Word::Highlight: case Word::Shading: case Word::Background: case Word::Super:
    case Word::Sub: case Word::NoSuperSub: case Word::Up: case Word::Down: case Word::Caps:
    case Word::SmallCaps: case Word::Outline: case Word::Shadow: case Word::Emboss:
    case Word::Imprint: case Word::Language: case Word::AlignLeft: case Word::AlignCenter:
    case Word::AlignRight: case Word::AlignJustify: case Word::LeftIndent:
    case Word::RightIndent: case Word::FirstIndent: case Word::SpaceBefore:
    case Word::SpaceAfter: case Word::LineSpacing: case Word::LineSpacingMultiple:
    case Word::TabPosition: case Word::BarTab: case Word::TabCenter: case Word::TabRight:
    case Word::TabDecimal: case Word::TabLeaderDot: case Word::TabLeaderHyphen:
    case Word::TabLeaderUnderline: case Word::TabLeaderThick: case Word::TabLeaderEqual:
    case Word::RightToLeft: case Word::LeftToRight:
        return true;
    default:
        return false;
    }
}

} // namespace

// The words whose parameter is an index into the font table; verbatim records what those indexes
// name.
bool RtfReader::namesFont(QStringView word)
{
    return word == u"f" || word == u"af" || word == u"pnf";
}

// The words whose parameter is an index into the colour table, including ones this reader does not
// otherwise interpret (cell and border colours, underline colour), so verbatim RTF keeps the
// colours it refers to.
bool RtfReader::namesColour(QStringView word)
{
    static const QStringList colourWords = {
        QStringLiteral("cf"),      QStringLiteral("cb"),      QStringLiteral("highlight"),
        QStringLiteral("chcbpat"), QStringLiteral("chcfpat"), QStringLiteral("cbpat"),
        QStringLiteral("cfpat"),   QStringLiteral("clcbpat"), QStringLiteral("clcfpat"),
        QStringLiteral("brdrcf"),  QStringLiteral("trcbpat"), QStringLiteral("trcfpat"),
        QStringLiteral("pncf"),    QStringLiteral("ulc")};
    return colourWords.contains(word);
}

namespace {
using RtfReader::namesColour;
using RtfReader::namesFont;

// Where the content of a group goes. A group starts with its parent's destination, and groupStart
// and destinationWord change it.
enum class Destination : quint8 {
    Text, Skip, FontTable, FontAltName, ColorTable, Picture,
    Island,         // kept verbatim, emitted when the group closes
    Field,          // a \field group: only its instruction and result count
    FieldInstruction,
    Object,         // an \object group: kept verbatim, its result picture shown
    ObjectResult,
    UnicodeRun,     // \upr: only its \ud part is read
    StyleSheet, StyleEntry,
    ListNumbering, ListTextBefore, ListTextAfter,
    NestedRowProperties, // the properties of a nested row, which ends there
};

// The key of \csN among the styles: -2 - N, for any N a word may carry
// (\cs2147483647 would overflow).
int characterStyleKey(int number)
{
    return -2 - qBound(0, number, std::numeric_limits<int>::max() - 2);
}

// The character formatting of a group as read, before fonts and colours are looked up: indexes
// into the tables rather than faces and colours.
struct CharState {
    int font = -1; // -1: the default font
    // 24 half-points, the 12 points RTF assumes without \fs.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    QString underline; // the underline word, empty for none
    bool strikeOut = false;
    bool hidden = false;
    bool caps = false;
    bool smallCaps = false;
    int effects = 0;
    int raise = 0;
    int language = -1;
    // An index into the colour table; 0 is the table's first entry.
    int color = 0;
    int highlight = 0;
    QString highlightWord;
    RtfCharFormat::VerticalAlignment verticalAlignment = RtfCharFormat::VerticalAlignment::Normal;
    // A member added here is compared in Interpreter::currentFormatShared too.
};

// Copied whole when a group opens and dropped when it closes, which is how a group's formatting
// ends with its brace.
struct GroupState {
    CharState character;
    RtfParagraphFormat paragraph;
    int unicodeFallback = 1;
    Destination destination = Destination::Text;
    qsizetype start = 0; // the offset of the group's brace
    // Inside a field's result: the field, which \plain does not reset.
    RtfVerbatim field;
    QString link;
    // For \field, \pntxtb and \pntxta groups: where their content starts.
    qsizetype contentStart = 0;
    qsizetype contentCount = 0; // what a field's result had produced when it started
    int style = -1;             // in a style sheet entry: \sN, or -2 - N for \csN
    bool unicodeRunPart = false;
    bool fieldPart = false; // a group right inside a \field group
    bool fieldHasResult = false; // a \field group whose result has begun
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
    // Characters outside ASCII stand for bytes of the input; they are mapped back through
    // Windows-1252, and a character it cannot encode gives its low eight bits.
    if (c.unicode() < 0x80)
        return uchar(c.unicode());
    const std::optional<QByteArray> bytes = Windows1252::encode(QStringView(&c, 1));
    return bytes ? uchar(bytes->at(0)) : uchar(c.unicode() & 0xFF);
}

// The target of a HYPERLINK field instruction, empty for other fields.
QString hyperlinkTarget(const QString& instruction)
{
    // The word HYPERLINK, any switches (such as \l with an optional quoted argument) and then the
    // target, quoted or bare: HYPERLINK \l "top" gives "top", without the quotes.
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^\s*HYPERLINK\s+(?:\\[a-z]\s+(?:"[^"]*"\s+)?)*(?:"([^"]*)"|(\S+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(instruction);
    if (!match.hasMatch())
        return QString();
    return match.hasCaptured(1) ? match.captured(1) : match.captured(2);
}

class Interpreter {
public:
    // The stack starts with one state standing for what is outside every group; the document's own
    // group is the second entry, and words or text met while only the first exists are ignored.
    Interpreter(QStringView rtf, RtfSink& sink)
        : m_rtf(rtf)
        , m_tokenizer(rtf)
        , m_sink(sink)
    {
        m_stack.reserve(32);
        m_stack.emplace_back();
    }

    void run();

private:
    GroupState& state() { return m_stack.back(); }

    void groupStart(const RtfToken& token);
    void groupEnd(const RtfToken& token);
    // groupStart: the word is the first of its group (after \* if any).
    void controlWord(const RtfToken& token, bool groupStart);
    void controlSymbol(QChar symbol);
    void plainText(QStringView text);
    void insertCharacter(QChar c);
    void hexByte(uchar byte);
    void unicodeUnit(int parameter);

    bool destinationWord(const WordInfo& info, bool groupStartWord);
    void textWord(const WordInfo& info, const RtfToken& token);
    void fontTableWord(Word word, const RtfToken& token);
    void pictureWord(Word word, const RtfToken& token);
    void listWord(Word word, const RtfToken& token);
    void applyStyle(int style);
    void startPicture();

    // Text of the document body.
    void appendChars(QStringView chars);
    void appendByte(uchar byte);
    void flushBytes();
    void flushRun();
    void beforeCharFormatChange();
    void paragraphEnd();
    void rowEnd();
    void emitIsland(qsizetype start, qsizetype end, const RtfPicture* shown);
    int currentCodePage();
    bool symbolFontActive();
    SymbolFonts::Table currentSymbolTable();
    RtfCharFormat resolvedFormat();
    const RtfCharFormat& currentFormat() { return *currentFormatShared(); }
    const std::shared_ptr<const RtfCharFormat>& currentFormatShared();
    RtfVerbatim verbatim(qsizetype start, qsizetype end);

    // A font entry to change: the formats built with the old one are forgotten.
    FontEntry& font(int index)
    {
        forgetFormats();
        return m_fonts[index];
    }
    void forgetFormats();
    void commitFontName();
    QString decodeFontBytes(FontEntry& entry);

    void addPictureHex(QStringView text);

    QStringView m_rtf;
    RtfTokenizer m_tokenizer;
    RtfSink& m_sink;
    std::vector<GroupState> m_stack;
    // Groups opened past MaxDepth, counted down as they close; while it is above zero nothing but
    // \bin is read.
    std::size_t m_overflow = 0;
    // Whether the previous token was an opening brace, so that the next word knows it is the first
    // of its group.
    bool m_afterBrace = false;
    bool m_ignorableNext = false;
    int m_unicodeSkip = 0;
    bool m_finished = false;
    // Set by \pard, by body text and by paragraph ends. Before it, islands and unknown \*
    // destinations belong to the document's header and are skipped rather than kept.
    bool m_bodyStarted = false;
    // The paragraph format in force at the end, handed to documentEnd.
    RtfParagraphFormat m_finalParagraph;
    // Text, pictures, islands and paragraph ends given to the sink so far,
    // and whether the current paragraph has any content.
    qsizetype m_contentCount = 0;
    bool m_paragraphHasContent = false;
    // The table row being read: where it starts, at which depth, and whether
    // it is still one paragraph in one group.
    bool m_rowOpen = false;
    bool m_rowWhole = false;
    qsizetype m_rowStart = 0;
    std::size_t m_rowDepth = 0;
    RtfCharFormat m_rowFormat;

    // Whether the font of m_symbolFont (with m_symbolDefaultFont as the
    // default) is a symbol font: asked for every piece of text.
    int m_symbolFont = -2;
    int m_symbolDefaultFont = -2;
    bool m_symbolFontActive = false;

    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    int m_currentFontEntry = -1;
    // One entry per ';' of the colour table; an empty optional is an entry with no colour words,
    // the automatic colour.
    std::vector<std::optional<QRgb>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    // A style's formatting words, by \sN, and -2 - N for \csN.
    struct StyleWord {
        QString word;
        int parameter;
        bool hasParameter;
    };
    QHash<int, std::vector<StyleWord>> m_styles;

    // Alignment and leader words come before the position of their stop, so they collect here
    // until \tx or \tb adds the stop.
    RtfTab m_pendingTab;
    RtfList m_list;
    QString m_fieldInstruction;

    CodePages m_codePages;
    // Bytes not yet decoded, all of one code page and symbol table, kept together so that a
    // double-byte character split across tokens decodes as one.
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    SymbolFonts::Table m_bytesSymbolTable = SymbolFonts::Table::PrivateUse;
    QString m_run;
    // The format of the characters in m_run.
    std::shared_ptr<const RtfCharFormat> m_runFormat = std::make_shared<const RtfCharFormat>();
    // The format in force. Building it is dear (its strings are copied) and
    // text switches between a few formats (\b, \b0, \cf1, \cf0, ...), so
    // each is built once per formatting state and kept while the font and
    // colour tables and \deff stay as they were. Every change of the state
    // goes through beforeCharFormatChange, which marks the format stale and
    // the run's format unchecked.
    struct CachedFormat {
        CharState character;
        RtfVerbatim field;
        QString link;
        std::shared_ptr<const RtfCharFormat> format; // shared with the run that has it
    };
    static constexpr int FormatCacheSize = 8;
    std::array<CachedFormat, FormatCacheSize> m_formatCache;
    int m_formatCacheUsed = 0;
    int m_formatCacheNext = 0;
    std::shared_ptr<const RtfCharFormat> m_format; // when not stale
    bool m_formatDirty = true;
    bool m_runFormatChecked = false;

    RtfPicture m_picture;
    // The high nibble of a hex byte whose low nibble has not arrived yet, or -1.
    int m_pictureNibble = -1;
    // The picture found in an object's result, shown in place of the object when the object
    // closes.
    std::optional<RtfPicture> m_objectPicture;
};

void Interpreter::run()
{
    // Ends at the end of the input, or when the document's group closes and groupEnd sets
    // m_finished.
    while (!m_finished) {
        const RtfToken token = m_tokenizer.next();
        // Read before it is overwritten: the current token is the first of its group only when the
        // token before it was a brace.
        const bool afterBrace = m_afterBrace;
        m_afterBrace = token.type == RtfToken::GroupStart;
        switch (token.type) {
        case RtfToken::End:
            m_finalParagraph = state().paragraph;
            m_finished = true;
            break;
        case RtfToken::GroupStart:
            groupStart(token);
            break;
        case RtfToken::GroupEnd:
            groupEnd(token);
            break;
        case RtfToken::ControlWord:
            controlWord(token, afterBrace);
            break;
        case RtfToken::ControlSymbol:
            // \* marks a destination only right after the brace; elsewhere it
            // is nothing, and the word after it applies as usual.
            if (token.symbol == u'*' && m_unicodeSkip == 0) {
                m_ignorableNext = afterBrace;
                // \* is not a token of its own for this purpose: the word after it still counts as
                // the first of its group.
                m_afterBrace = afterBrace;
                break;
            }
            m_ignorableNext = false;
            controlSymbol(token.symbol);
            break;
        case RtfToken::HexByte:
            m_ignorableNext = false;
            hexByte(token.byte);
            break;
        case RtfToken::Text:
            m_ignorableNext = false;
            plainText(token.text);
            break;
        }
    }
    // Text still held when reading stops is given to the sink before the document ends.
    flushRun();
    m_sink.documentEnd(m_finalParagraph);
}

void Interpreter::groupStart(const RtfToken& token)
{
    m_unicodeSkip = 0;
    m_ignorableNext = false;
    // Past MaxDepth a group pushes nothing and is only counted, so its braces still pair up.
    if (m_overflow > 0 || m_stack.size() >= MaxDepth) {
        ++m_overflow;
        return;
    }
    // Bytes collected so far belong to the enclosing group's font, so they are decoded before the
    // new group can change it.
    beforeCharFormatChange();
    m_stack.push_back(m_stack.back());
    GroupState& group = state();
    group.start = token.offset;
    group.unicodeRunPart = false;
    // The copied state still holds the parent's flag: whether the parent is a group directly
    // inside \field.
    const bool inFieldPart = group.fieldPart;
    group.fieldPart = false;
    switch (group.destination) {
    case Destination::Field:
        // Only the field's own groups are its instruction or result; what
        // lies deeper in a group that is neither is nothing.
        if (inFieldPart)
            group.destination = Destination::Skip;
        else
            group.fieldPart = true;
        break;
    case Destination::UnicodeRun:
        // Only the \ud part of a \upr group is read; the other is its copy for
        // readers without Unicode.
        group.destination = Destination::Skip;
        group.unicodeRunPart = true;
        break;
    case Destination::StyleSheet:
        group.destination = Destination::StyleEntry;
        group.style = -1;
        break;
    case Destination::Island:
        // Its content is taken whole when it closes.
        group.destination = Destination::Skip;
        break;
    default:
        break;
    }
}

void Interpreter::groupEnd(const RtfToken& token)
{
    m_unicodeSkip = 0;
    m_ignorableNext = false;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    // No pop: the root state is never removed.
    if (m_stack.size() <= 1)
        return; // a stray closing brace before the document
    beforeCharFormatChange();
    const GroupState closed = std::move(m_stack.back());
    m_stack.pop_back();
    const Destination parent = state().destination;
    // One past the closing brace, so a slice from the group's start to here takes both braces.
    const qsizetype end = token.offset + 1;
    // A row that closes a group it opened inside cannot be given back as one piece.
    if (m_rowOpen && m_stack.size() < m_rowDepth)
        m_rowWhole = false;

    switch (closed.destination) {
    case Destination::FontTable:
    case Destination::FontAltName:
        commitFontName();
        m_symbolFont = -2; // the fonts may have changed
        break;
    case Destination::Picture:
        // A picture group inside a picture group adds nothing until the outer one closes.
        if (parent == Destination::Picture)
            break;
        // A picture in hidden text is dropped; a picture inside an object's result is kept for the
        // object's island.
        if (parent == Destination::Text && !state().character.hidden) {
            flushBytes();
            flushRun();
            m_sink.picture(m_picture, currentFormat());
            ++m_contentCount;
            m_paragraphHasContent = true;
        } else if (parent == Destination::ObjectResult) {
            m_objectPicture = m_picture;
        }
        // The next picture starts empty, whatever happened to this one.
        m_picture = RtfPicture();
        break;
    case Destination::Island:
        if (parent == Destination::Text)
            emitIsland(closed.start, end, nullptr);
        break;
    case Destination::Object:
        if (parent == Destination::Text)
            emitIsland(closed.start, end, m_objectPicture ? &*m_objectPicture : nullptr);
        m_objectPicture.reset();
        break;
    case Destination::Field:
        // A field that showed nothing (no result, or an empty one) is kept whole.
        flushBytes();
        // A field whose result produced nothing since the field began is kept whole as an island.
        // A field whose result was "Click" adds five characters to the count and is not.
        if (parent == Destination::Text && m_contentCount + m_run.size() == closed.contentCount)
            emitIsland(closed.start, end, nullptr);
        break;
    case Destination::FieldInstruction:
        // state() is now the field's group: the link is set there, and its result group copies it
        // when it opens.
        if (parent == Destination::Field)
            state().link = hyperlinkTarget(m_fieldInstruction);
        break;
    case Destination::StyleEntry:
        // The entry's text between its braces is tokenized again, and formatting words at its own
        // depth are kept, at most MaxStyleWords. For "{\s1\b\fs28 Heading 1;}" they are \b and
        // \fs28; \s1 only names the entry. \bin data is read past so it is not taken as words, and
        // a key defined again replaces the earlier definition.
        if (closed.style != -1) {
            std::vector<StyleWord> formatting;
            RtfTokenizer tokens(m_rtf.sliced(closed.start + 1, end - closed.start - 2));
            int depth = 0;
            for (RtfToken word = tokens.next(); word.type != RtfToken::End && formatting.size() < MaxStyleWords;
                 word = tokens.next()) {
                if (word.type == RtfToken::GroupStart)
                    ++depth;
                else if (word.type == RtfToken::GroupEnd)
                    --depth;
                else if (word.type == RtfToken::ControlWord && word.word == u"bin")
                    tokens.readBinary(word.parameter);
                else if (word.type == RtfToken::ControlWord && depth == 0 && isFormatting(lookup(word.word).word))
                    formatting.push_back({word.word.toString(), word.parameter, word.hasParameter});
            }
            m_styles.insert(closed.style, std::move(formatting));
        }
        break;
    // The list settings go to the paragraph that holds the \pn group, which state() now is.
    case Destination::ListNumbering:
        if (parent == Destination::Text) {
            // What the writer does not give back must not tell two lists
            // apart: a bullet has no number, a font without a name no charset.
            if (m_list.level == RtfList::Level::Bullet) {
                m_list.start = 1;
                m_list.style = RtfList::Style::Decimal;
            }
            if (m_list.face.isEmpty())
                m_list.charset = 0;
            state().paragraph.list = m_list;
        }
        break;
    case Destination::ListTextBefore:
    case Destination::ListTextAfter:
        if (parent == Destination::ListNumbering) {
            // Measured as the writer gives it back (a byte above ASCII as
            // \'hh), so that a rewrite keeps what it kept the first time.
            const QStringView text = m_rtf.sliced(closed.contentStart, token.offset - closed.contentStart);
            const qsizetype written = text.size() + 3 * std::count_if(text.begin(), text.end(), [](QChar c) {
                return c.unicode() >= 0x80;
            });
            if (written <= MaxListTextLength && !text.contains(u"\\bin"))
                (closed.destination == Destination::ListTextBefore ? m_list.textBefore : m_list.textAfter) =
                    text.toString();
        }
        break;
    case Destination::NestedRowProperties:
        // The properties of a nested row close that row, so they end its paragraph.
        if (parent == Destination::Text)
            paragraphEnd();
        break;
    default:
        break;
    }
    // Only the root state is left, so the document's own group has just closed.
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
    // \'hh arrives as a HexByte token, so what is left here (\|, \: and the like) has no text of
    // its own.
    default:
        // Any other symbol stands for one character of a \u fallback.
        if (m_unicodeSkip > 0)
            --m_unicodeSkip;
        return;
    }
}

// The first picture word turns the group into a picture and starts its data afresh.
void Interpreter::startPicture()
{
    state().destination = Destination::Picture;
    m_picture = RtfPicture();
    m_pictureNibble = -1;
}

// Words that open a destination. Returns whether the word was one here.
bool Interpreter::destinationWord(const WordInfo& info, bool groupStartWord)
{
    GroupState& group = state();
    const bool ignorable = m_ignorableNext;
    m_ignorableNext = false;
    const Destination current = group.destination;
    const Destination parent =
        m_stack.size() >= 2 ? m_stack[m_stack.size() - 2].destination : Destination::Skip;

    if (info.word == Word::UnicodeVersion && group.unicodeRunPart) {
        group.destination = Destination::Text;
        return true;
    }
    // \*\shppict is only a wrapper; the \pict group inside it is read like any other.
    if (info.word == Word::ShapePicture && ignorable)
        return true; // its \pict is read like any other

    switch (current) {
    case Destination::Text:
        // A row that changes the document's tables cannot be given back
        // whole: what it names would change with them.
        switch (m_rowOpen ? info.word : Word::Unknown) {
        case Word::FontTable: case Word::ColorTable: case Word::StyleSheet: case Word::Ansi:
        case Word::Mac: case Word::Pc: case Word::Pca: case Word::AnsiCodePage:
        case Word::DefaultFont: case Word::Uc:
            m_rowWhole = false; // nor one that changes how what follows it reads
            break;
        default:
            break;
        }
        // These tables and skipped destinations are accepted wherever they stand in a text group,
        // not only at its brace.
        switch (info.word) {
        case Word::FontTable:
            group.destination = Destination::FontTable;
            m_currentFontEntry = -1;
            return true;
        case Word::ColorTable:
            group.destination = Destination::ColorTable;
            m_colors.clear();
            forgetFormats();
            m_colorSet = false;
            m_red = m_green = m_blue = 0;
            return true;
        case Word::StyleSheet:
            group.destination = Destination::StyleSheet;
            return true;
        case Word::Picture:
            startPicture();
            return true;
        case Word::SkipDestination:
        case Word::ListText: // the list's number as text, for readers without lists
            group.destination = Destination::Skip;
            return true;
        default:
            break;
        }
        // The rest are taken from their opening brace, so they must start there.
        if (!groupStartWord)
            return false;
        switch (info.word) {
        case Word::IslandDestination:
            group.destination = m_bodyStarted ? Destination::Island : Destination::Skip;
            return true;
        case Word::Field:
            group.destination = Destination::Field;
            group.fieldHasResult = false;
            // The field's RTF before its result is taken from here to the result's brace.
            group.contentStart = m_tokenizer.position();
            flushBytes();
            // The content produced before the field, compared when the field closes to tell
            // whether its result showed anything.
            group.contentCount = m_contentCount + m_run.size();
            group.link.clear();
            return true;
        case Word::Object:
            group.destination = Destination::Object;
            m_objectPicture.reset();
            return true;
        case Word::UnicodeRun:
            group.destination = Destination::UnicodeRun;
            return true;
        case Word::ListNumbering:
            group.destination = Destination::ListNumbering;
            // \pn without a level word is a simple numbered paragraph.
            m_list = RtfList();
            m_list.level = RtfList::Level::Simple;
            return true;
        case Word::NestedRowProperties:
            group.destination = Destination::NestedRowProperties;
            return true;
        default:
            if (ignorable) {
                // An unknown destination of the body is kept as it was; one
                // of the document's header has nothing to do with a card.
                group.destination = m_bodyStarted ? Destination::Island : Destination::Skip;
                return true;
            }
            return false;
        }
    // group.fieldPart holds only for groups directly inside \field; the \field group's own words
    // are not destinations.
    case Destination::Field:
        if (!group.fieldPart)
            return false; // the field group's own words
        if (info.word == Word::FieldInstruction && groupStartWord) {
            group.destination = Destination::FieldInstruction;
            m_fieldInstruction.clear();
            return true;
        }
        // Only the first result counts: a later one would take the first
        // into the field's RTF before its result.
        if (info.word == Word::FieldResult && groupStartWord && !m_stack[m_stack.size() - 2].fieldHasResult
            && group.start - m_stack[m_stack.size() - 2].contentStart <= MaxFieldLength) {
            GroupState& field = m_stack[m_stack.size() - 2];
            field.fieldHasResult = true;
            group.destination = Destination::Text;
            group.field = verbatim(field.contentStart, group.start);
            group.link = field.link;
            // The field and link are part of the format, so the format in force must be built
            // again.
            beforeCharFormatChange();
            return true;
        }
        // Any other group directly inside a field, including a second result, is skipped.
        group.destination = Destination::Skip;
        return true;
    case Destination::Object:
        // The parent is an object only for groups directly inside it; of those, \result is read
        // for its picture and every other one is skipped.
        if (parent != Destination::Object)
            return false; // the object group's own words
        group.destination = info.word == Word::ObjectResult && groupStartWord
                                ? Destination::ObjectResult
                                : Destination::Skip;
        return true;
    case Destination::ObjectResult:
        // A picture anywhere inside the result, at any depth, is read; other groups there pass as
        // before.
        if (info.word == Word::Picture) {
            startPicture();
            return true;
        }
        break;
    case Destination::ListNumbering:
        if (info.word == Word::ListTextBefore || info.word == Word::ListTextAfter) {
            group.destination = info.word == Word::ListTextBefore ? Destination::ListTextBefore
                                                                  : Destination::ListTextAfter;
            group.contentStart = m_tokenizer.position();
            return true;
        }
        break;
    case Destination::StyleEntry:
        // Groups inside a style entry (such as its \* destinations) are skipped.
        if (parent == Destination::StyleEntry) {
            group.destination = Destination::Skip;
            return true;
        }
        return false;
    case Destination::FontTable:
        if (info.word == Word::FontAltName && ignorable) {
            group.destination = Destination::FontAltName;
            return true;
        }
        break;
    default:
        break;
    }
    // Any other \* group is skipped; a non-\* word that opens nothing here is read as an ordinary
    // word.
    if (ignorable && current != Destination::Skip) {
        group.destination = Destination::Skip;
        return true;
    }
    return false;
}

void Interpreter::controlWord(const RtfToken& token, bool groupStart)
{
    const WordInfo info = lookup(token.word);
    // \bin is read even while deeper than MaxDepth or at the root, because its data must be
    // consumed whatever it holds; the parameter is the number of data characters, zero when
    // absent.
    if (info.word == Word::Bin) {
        // Binary data never counts as syntax, wherever it stands.
        const QStringView data = m_tokenizer.readBinary(token.hasParameter ? token.parameter : 0);
        // A row given back whole would write it as hex, which outside a
        // picture reads as text: such a row is written as what it shows.
        if (m_rowOpen && (m_overflow > 0 || state().destination != Destination::Picture))
            m_rowWhole = false;
        // Only a picture keeps binary data, byte for byte; anywhere else it is read and dropped.
        if (m_overflow == 0 && state().destination == Destination::Picture) {
            m_picture.data.reserve(m_picture.data.size() + data.size());
            for (QChar c : data)
                m_picture.data.append(char(byteOf(c)));
        }
        m_unicodeSkip = 0;
        m_ignorableNext = false;
        return;
    }
    if (m_overflow > 0 || m_stack.size() <= 1)
        return;
    if (info.word == Word::U) {
        m_ignorableNext = false;
        unicodeUnit(token.parameter);
        return;
    }
    if (m_unicodeSkip > 0) {
        // A control word in a \u fallback stands for one character of it.
        --m_unicodeSkip;
        m_ignorableNext = false;
        return;
    }
    if (destinationWord(info, groupStart))
        return;

    GroupState& group = state();
    switch (group.destination) {
    case Destination::FontTable:
    case Destination::FontAltName:
        fontTableWord(info.word, token);
        return;
    case Destination::ColorTable:
        // Components are held to 0..255; a word other than these three is ignored and does not
        // count as setting a colour.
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
    case Destination::ListNumbering:
        listWord(info.word, token);
        return;
    case Destination::StyleEntry:
        // Only the entry's number is taken now; its formatting words are collected when the entry
        // closes.
        if (info.word == Word::ParagraphStyle)
            group.style = qMax(0, token.parameter);
        else if (info.word == Word::CharacterStyle)
            group.style = characterStyleKey(token.parameter);
        return;
    case Destination::Text:
        textWord(info, token);
        return;
    default:
        return;
    }
}

void Interpreter::applyStyle(int style)
{
    // A style that was never defined changes nothing.
    const auto it = m_styles.constFind(style);
    if (it == m_styles.constEnd())
        return;
    for (const StyleWord& formatting : *it) {
        RtfToken token;
        token.type = RtfToken::ControlWord;
        token.word = formatting.word;
        token.parameter = formatting.parameter;
        token.hasParameter = formatting.hasParameter;
        // Each stored word is replayed as if it stood in the text at this point, with its
        // parameter as it was written.
        textWord(lookup(token.word), token);
    }
}

void Interpreter::textWord(const WordInfo& info, const RtfToken& token)
{
    GroupState& group = state();
    CharState& ch = group.character;
    RtfParagraphFormat& para = group.paragraph;
    const int value = token.parameter;
    // A word with no parameter or a non-zero one switches on: \b and \b1 are bold, \b0 is not.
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
        // Bytes held so far belong to the old code page, so they are decoded first, and the symbol
        // font check is redone.
        if (token.hasParameter) {
            flushBytes();
            m_ansiCodePage = value;
            m_symbolFont = -2;
        }
        break;
    case Word::DefaultFont:
        // Runs in the default font resolve their face through \deff, so every cached format is
        // dropped.
        beforeCharFormatChange();
        forgetFormats();
        m_defaultFont = value;
        break;
    case Word::Uc:
        // The count of fallback characters, held to 0..16.
        group.unicodeFallback = qBound(0, value, 16);
        break;
    case Word::Plain:
        beforeCharFormatChange();
        // The field and link live in the group state, not the character state, so \plain inside a
        // field's result keeps them.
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
        ch.underline = on ? token.word.toString() : QString();
        break;
    case Word::UnderlineNone:
        beforeCharFormatChange();
        ch.underline.clear();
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
    case Word::Shading:
    case Word::Background:
        beforeCharFormatChange();
        ch.highlight = value;
        // \highlight leaves the word empty, \chcbpat and \cb keep theirs, so the writer can tell
        // which one set the colour.
        ch.highlightWord = info.word == Word::Highlight ? QString() : token.word.toString();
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
    case Word::Up:
    case Word::Down: {
        beforeCharFormatChange();
        // Without a parameter the raise is 6 half-points (3 points); \dn makes it negative.
        const int halfPoints = qBound(0, token.hasParameter ? value : 6, 3276);
        ch.raise = info.word == Word::Up ? halfPoints : -halfPoints;
        break;
    }
    case Word::Hidden:
        beforeCharFormatChange();
        ch.hidden = on;
        break;
    case Word::Caps:
        beforeCharFormatChange();
        ch.caps = on;
        break;
    case Word::SmallCaps:
        beforeCharFormatChange();
        ch.smallCaps = on;
        break;
    case Word::Outline:
    case Word::Shadow:
    case Word::Emboss:
    case Word::Imprint: {
        beforeCharFormatChange();
        const int flag = info.word == Word::Outline  ? RtfCharFormat::Outline
                         : info.word == Word::Shadow ? RtfCharFormat::Shadow
                         : info.word == Word::Emboss ? RtfCharFormat::Emboss
                                                     : RtfCharFormat::Imprint;
        ch.effects = on ? (ch.effects | flag) : (ch.effects & ~flag);
        break;
    }
    case Word::Language:
        beforeCharFormatChange();
        // Without a parameter the language is unset (-1); otherwise held to 0..0xFFFF.
        ch.language = token.hasParameter ? qBound(0, value, 0xFFFF) : -1;
        break;
    case Word::CharacterStyle:
        applyStyle(characterStyleKey(value));
        break;
    case Word::ParagraphStyle:
        applyStyle(qMax(0, value));
        break;
    case Word::Par:
        paragraphEnd();
        break;
    case Word::RowDefinition:
        // A table row that is one paragraph is kept whole, from its first
        // \trowd to its \row, so that a rewrite gives it back as it was
        // unless its text was edited.
        if (!m_rowOpen) {
            m_rowOpen = true;
            m_rowStart = token.offset;
            m_rowDepth = m_stack.size();
            // The row can be kept whole only when nothing of the current paragraph came before its
            // first \trowd.
            m_rowWhole = !m_paragraphHasContent && m_run.isEmpty() && m_bytes.isEmpty();
            // The format the row started in, which the row's paragraph end is given so the
            // rewritten row starts in it.
            m_rowFormat = currentFormat();
        }
        break;
    case Word::Row:
        rowEnd();
        break;
    case Word::PageBreak:
    case Word::NestedRow:
        // A page or section break right after a paragraph mark adds no paragraph.
        if (m_paragraphHasContent || !m_run.isEmpty() || !m_bytes.isEmpty())
            paragraphEnd();
        break;
    case Word::Pard:
        // \pard resets the whole paragraph format, its list and tab stops included.
        m_bodyStarted = true;
        para = RtfParagraphFormat();
        m_pendingTab = RtfTab();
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
        // Indents are held to ±31680 twips (22 inches); spacing before and after cannot be
        // negative.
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
    case Word::LineSpacing:
        para.lineSpacing = qBound(-31680, value, 31680);
        break;
    case Word::LineSpacingMultiple:
        para.lineSpacingMultiple = on;
        break;
    case Word::TabCenter:
        m_pendingTab.alignment = RtfTab::Alignment::Center;
        break;
    case Word::TabRight:
        m_pendingTab.alignment = RtfTab::Alignment::Right;
        break;
    case Word::TabDecimal:
        m_pendingTab.alignment = RtfTab::Alignment::Decimal;
        break;
    case Word::TabLeaderDot:
        m_pendingTab.leader = RtfTab::Leader::Dot;
        break;
    case Word::TabLeaderHyphen:
        m_pendingTab.leader = RtfTab::Leader::Hyphen;
        break;
    case Word::TabLeaderUnderline:
        m_pendingTab.leader = RtfTab::Leader::Underline;
        break;
    case Word::TabLeaderThick:
        m_pendingTab.leader = RtfTab::Leader::Thick;
        break;
    case Word::TabLeaderEqual:
        m_pendingTab.leader = RtfTab::Leader::Equal;
        break;
    case Word::TabPosition:
    case Word::BarTab:
        // More tab stops than a line could hold say nothing more.
        if (para.tabs.size() < 64) {
            m_pendingTab.position = qBound(0, value, 31680);
            if (info.word == Word::BarTab)
                m_pendingTab.alignment = RtfTab::Alignment::Bar;
            para.tabs.push_back(m_pendingTab);
        }
        m_pendingTab = RtfTab();
        break;
    case Word::RightToLeft:
        para.direction = RtfParagraphFormat::Direction::RightToLeft;
        break;
    case Word::LeftToRight:
        para.direction = RtfParagraphFormat::Direction::LeftToRight;
        break;
    case Word::Line:
        insertCharacter(QChar::LineSeparator);
        break;
    // Table cells are separated by tabs, so a row read as one paragraph still shows its cells
    // apart.
    case Word::Tab:
    case Word::Cell:
    case Word::NestedCell:
        insertCharacter(u'\t');
        break;
    case Word::Character:
        insertCharacter(QChar(info.character));
        break;
    default:
        break;
    }
}

void Interpreter::listWord(Word word, const RtfToken& token)
{
    const int value = token.parameter;
    switch (word) {
    // \pnlvlblt makes a bullet list; \pnlvlN is read as a simple numbered level, whatever N is.
    case Word::ListBullet:
        m_list.level = RtfList::Level::Bullet;
        break;
    case Word::ListSimple:
    case Word::ListLevel:
        m_list.level = RtfList::Level::Simple;
        break;
    case Word::ListContinue:
        m_list.level = RtfList::Level::Continue;
        break;
    case Word::ListDecimal:
        m_list.style = RtfList::Style::Decimal;
        break;
    case Word::ListLowerLetter:
        m_list.style = RtfList::Style::LowerLetter;
        break;
    case Word::ListUpperLetter:
        m_list.style = RtfList::Style::UpperLetter;
        break;
    case Word::ListLowerRoman:
        m_list.style = RtfList::Style::LowerRoman;
        break;
    case Word::ListUpperRoman:
        m_list.style = RtfList::Style::UpperRoman;
        break;
    case Word::ListStart:
        m_list.start = qBound(0, value, 32767);
        break;
    case Word::ListIndent:
        m_list.indent = qBound(-31680, value, 31680);
        break;
    case Word::ListSpacing:
        m_list.spacing = qBound(0, value, 31680);
        break;
    case Word::ListHanging:
        m_list.hanging = !token.hasParameter || value != 0;
        break;
    case Word::ListFont: {
        // A \pnf naming no known font leaves the list's face and charset as they were.
        const auto it = m_fonts.constFind(value);
        if (it != m_fonts.constEnd()) {
            m_list.face = it->altName.isEmpty() ? it->name : it->altName;
            m_list.charset = qMax(it->charset, 0);
        }
        break;
    }
    case Word::ListFontSize:
        m_list.halfPoints = qBound(0, value, 3276);
        break;
    default:
        break;
    }
}

void Interpreter::fontTableWord(Word word, const RtfToken& token)
{
    switch (word) {
    // A new \fN finishes the name of the entry before it and creates the entry if it is new.
    case Word::Font:
        commitFontName();
        m_currentFontEntry = token.parameter;
        font(m_currentFontEntry);
        break;
    case Word::FontCharset:
        // Charset and code page words before any \fN, or for an entry that does not exist, are
        // ignored.
        if (m_fonts.contains(m_currentFontEntry))
            font(m_currentFontEntry).charset = token.parameter;
        break;
    case Word::FontCodePage:
        if (m_fonts.contains(m_currentFontEntry))
            font(m_currentFontEntry).codePage = token.parameter;
        break;
    default:
        break;
    }
}

void Interpreter::pictureWord(Word word, const RtfToken& token)
{
    // Every word of the picture group, known or not, is kept with its parameter (such as
    // "\picw64"), so the picture is written back as it came; \bin never gets here.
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
        // A symbol font's private-use character is the byte it stands for.
        if (unit.unicode() >= 0xF000 && unit.unicode() <= 0xF0FF
            && currentCodePage() == CodePages::Symbol) {
            // U+F0B7 in a symbol font becomes the byte 0xB7, decoded with the font's symbol table
            // like \'b7.
            appendByte(uchar(unit.unicode() - 0xF000));
        } else {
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
    case Destination::FieldInstruction:
        if (m_fieldInstruction.size() < 4096)
            m_fieldInstruction += unit;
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
    case Destination::FieldInstruction:
        if (m_fieldInstruction.size() < 4096)
            m_fieldInstruction +=
                Windows1252::decode(QByteArrayView(reinterpret_cast<const char*>(&byte), 1));
        break;
    case Destination::Picture:
        // Picture bytes given as \'hh are appended as they are.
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
        // ASCII goes straight into the run; other characters stand for bytes
        // of the current code page, as do ASCII trail bytes of a double-byte
        // character whose lead byte came as \'hh, and every character in a
        // symbol font, where "a" names the same glyph as \'61.
        const bool symbol = symbolFontActive();
        qsizetype i = 0;
        while (i < text.size()) {
            // A double-byte code page waits for a trail byte, which may come as plain text right
            // after a \'hh lead byte.
            const bool trailPending = !m_bytes.isEmpty() && CodePages::isDoubleByte(m_bytesCodePage);
            if (text[i].unicode() < 0x80 && !trailPending && !symbol) {
                qsizetype end = i + 1;
                while (end < text.size() && text[end].unicode() < 0x80)
                    ++end;
                flushBytes();
                appendChars(text.sliced(i, end - i));
                i = end;
            } else {
                // Characters outside ASCII, and every character in a symbol font, become bytes, so
                // they decode through the font's code page or symbol table.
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
        // The ';' that ends an entry's name finishes it; anything after it in the same entry is
        // ignored.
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
        // The alternate name runs up to its ';'; what follows is dropped.
        const qsizetype end = text.indexOf(u';');
        font(m_currentFontEntry).altName += end < 0 ? text : text.first(end);
        return;
    }
    case Destination::ColorTable:
        // Each ';' closes one entry: "{\colortbl;\red255\green0\blue0;}" gives an automatic entry
        // 0 and red as entry 1.
        for (QChar c : text) {
            if (c != u';')
                continue;
            m_colors.push_back(m_colorSet ? std::optional<QRgb>(qRgb(m_red, m_green, m_blue))
                                          : std::nullopt);
            forgetFormats();
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        return;
    case Destination::Picture:
        addPictureHex(text);
        return;
    case Destination::FieldInstruction:
        // The instruction is capped at 4096 characters, enough for any HYPERLINK target this
        // reads.
        if (m_fieldInstruction.size() < 4096)
            m_fieldInstruction += text.first(qMin<qsizetype>(text.size(), 4096));
        return;
    default:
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
    if (state().destination != Destination::Text)
        return;
    flushBytes();
    appendChars(QStringView(&c, 1));
}

void Interpreter::addPictureHex(QStringView text)
{
    // Characters other than hex digits, such as line breaks, are passed over, and a lone nibble
    // waits for the next piece of text.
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

// The alternate name is cleaned at each commit; the main name is decoded, cleaned and closed only
// once, after which text for it is ignored.
void Interpreter::commitFontName()
{
    if (!m_fonts.contains(m_currentFontEntry))
        return;
    // No face name holds control characters, line breaks, object marks or
    // the semicolon that ends it; the writer could not keep them.
    auto clean = [](QString& name) {
        name.removeIf([](QChar c) {
            return c.unicode() < 0x20 || c == u';' || c == QChar::LineSeparator
                   || c == QChar::ObjectReplacementCharacter;
        });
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
    // The code page comes from \cpg, else from \fcharset, else from \ansicpg; a symbol charset
    // also falls back to \ansicpg.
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
    // Font -1 means the \deff font. An unknown font uses the document's code page; otherwise the
    // same order as decodeFontBytes, with a symbol font keeping CodePages::Symbol.
    const int index = state().character.font >= 0 ? state().character.font : m_defaultFont;
    const auto it = m_fonts.constFind(index);
    if (it == m_fonts.constEnd())
        return m_ansiCodePage;
    if (it->codePage > 0)
        return it->codePage;
    const int fromCharset = it->charset >= 0 ? CodePages::forCharset(it->charset) : 0;
    return fromCharset ? fromCharset : m_ansiCodePage;
}

bool Interpreter::symbolFontActive()
{
    const int font = state().character.font;
    // The answer is kept for one font and default font; m_symbolFont is set to -2 whenever the
    // tables or \ansicpg may have changed it.
    if (font != m_symbolFont || m_defaultFont != m_symbolDefaultFont) {
        m_symbolFont = font;
        m_symbolDefaultFont = m_defaultFont;
        m_symbolFontActive = currentCodePage() == CodePages::Symbol;
    }
    return m_symbolFontActive;
}

SymbolFonts::Table Interpreter::currentSymbolTable()
{
    const int index = state().character.font >= 0 ? state().character.font : m_defaultFont;
    const auto it = m_fonts.constFind(index);
    if (it == m_fonts.constEnd())
        return SymbolFonts::Table::PrivateUse;
    // The symbol table follows the font's name, the alternate name when there is one.
    return SymbolFonts::tableFor(it->altName.isEmpty() ? it->name : it->altName);
}

// Turns the group's character state into the format the sink gets: font and colour indexes become
// a face, a charset and RGB colours.
RtfCharFormat Interpreter::resolvedFormat()
{
    const GroupState& group = state();
    const CharState& ch = group.character;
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
    format.underline = !ch.underline.isEmpty();
    if (ch.underline != u"ul")
        format.underlineWord = ch.underline;
    format.strikeOut = ch.strikeOut;
    format.caps = ch.caps;
    format.smallCaps = ch.smallCaps;
    format.effects = ch.effects;
    format.raise = ch.raise;
    format.language = ch.language;
    format.hidden = ch.hidden;
    // An index outside the colour table gives no colour, the same as the automatic one.
    if (ch.color >= 0 && std::size_t(ch.color) < m_colors.size())
        format.color = m_colors[std::size_t(ch.color)];
    // \highlight0 is no highlight, whatever the first entry holds.
    if (ch.highlight > 0 && std::size_t(ch.highlight) < m_colors.size())
        format.highlight = m_colors[std::size_t(ch.highlight)];
    // The word that gave the highlight is kept only when there is a highlight.
    if (format.highlight)
        format.highlightWord = ch.highlightWord;
    format.verticalAlignment = ch.verticalAlignment;
    format.field = group.field;
    format.link = group.link;
    return format;
}

// Fonts are recorded as "N\tcharset\tface" and colours as "N\t#rrggbb" or "N\tauto", each number
// once and only when it names an existing entry, so a writer with other tables can map the
// numbers. An empty slice is returned for a range outside the input.
RtfVerbatim Interpreter::verbatim(qsizetype start, qsizetype end)
{
    RtfVerbatim result;
    if (start < 0 || end <= start || end > m_rtf.size())
        return result;
    result.rtf = m_rtf.sliced(start, end - start).toString();
    // Note what its font and colour numbers name, for a writer with other tables.
    QSet<int> fonts, colours;
    RtfTokenizer tokens(result.rtf);
    for (RtfToken token = tokens.next(); token.type != RtfToken::End; token = tokens.next()) {
        if (token.type != RtfToken::ControlWord || !token.hasParameter)
            continue;
        // Binary data is read past so that it is not taken as words.
        if (token.word == u"bin") {
            tokens.readBinary(token.parameter);
        } else if (namesFont(token.word)) {
            const auto it = m_fonts.constFind(token.parameter);
            if (it != m_fonts.constEnd() && !fonts.contains(token.parameter)) {
                fonts.insert(token.parameter);
                result.fonts << QStringLiteral("%1\t%2\t%3").arg(token.parameter).arg(qMax(it->charset, 0))
                                    .arg(it->altName.isEmpty() ? it->name : it->altName);
            }
        } else if (namesColour(token.word) && token.parameter >= 0
                   && std::size_t(token.parameter) < m_colors.size()
                   && !colours.contains(token.parameter)) {
            colours.insert(token.parameter);
            const std::optional<QRgb> rgb = m_colors[std::size_t(token.parameter)];
            result.colours << QStringLiteral("%1\t%2").arg(token.parameter).arg(
                rgb ? QColor(*rgb).name() : QStringLiteral("auto"));
        }
    }
    return result;
}

void Interpreter::emitIsland(qsizetype start, qsizetype end, const RtfPicture* shown)
{
    flushBytes();
    flushRun();
    // The island takes the format in force where it stood.
    m_sink.island(verbatim(start, end), shown, currentFormat());
    ++m_contentCount;
    m_paragraphHasContent = true;
}

// Bytes are decoded under the format they were read in; the run itself is not flushed, because a
// change that ends with an equal format continues it.
void Interpreter::beforeCharFormatChange()
{
    flushBytes();
    m_formatDirty = true;
    m_runFormatChecked = false;
}

// Called when a font, colour or \deff changes what cached formats resolved to.
void Interpreter::forgetFormats()
{
    m_formatCacheUsed = 0;
    m_formatCacheNext = 0;
    m_formatDirty = true;
    m_runFormatChecked = false;
}

const std::shared_ptr<const RtfCharFormat>& Interpreter::currentFormatShared()
{
    // The format is built at most once per change of formatting state.
    if (!m_formatDirty)
        return m_format;
    const GroupState& group = state();
    m_formatDirty = false;
    // Mostly empty strings, which need no call to compare.
    const auto same = [](const QString& a, const QString& b) { return a.size() == b.size() && (a.isEmpty() || a == b); };
    const CharState& ch = group.character;
    for (int i = 0; i < m_formatCacheUsed; ++i) {
        const CachedFormat& cached = m_formatCache[std::size_t(i)];
        const CharState& c = cached.character;
        // Every member of CharState, the field and the link must match for a cached format to be
        // reused; the run then keeps the same shared pointer.
        if (c.font == ch.font && c.halfPoints == ch.halfPoints && c.bold == ch.bold && c.italic == ch.italic
            && c.strikeOut == ch.strikeOut && c.hidden == ch.hidden && c.caps == ch.caps
            && c.smallCaps == ch.smallCaps && c.effects == ch.effects && c.raise == ch.raise
            && c.language == ch.language && c.color == ch.color && c.highlight == ch.highlight
            && c.verticalAlignment == ch.verticalAlignment && same(c.underline, ch.underline)
            && same(c.highlightWord, ch.highlightWord) && same(cached.link, group.link)
            && same(cached.field.rtf, group.field.rtf) && cached.field.fonts == group.field.fonts
            && cached.field.colours == group.field.colours) {
            m_format = cached.format;
            return m_format;
        }
    }
    // A miss replaces entries in turn: after three misses m_formatCacheNext is 3 and
    // m_formatCacheUsed 3; after the eighth, Next wraps to 0 and Used stays 8.
    CachedFormat& cached = m_formatCache[std::size_t(m_formatCacheNext)];
    m_formatCacheNext = (m_formatCacheNext + 1) % FormatCacheSize;
    m_formatCacheUsed = qMax(m_formatCacheUsed, m_formatCacheNext == 0 ? FormatCacheSize : m_formatCacheNext);
    cached.character = group.character;
    cached.field = group.field;
    cached.link = group.link;
    cached.format = std::make_shared<const RtfCharFormat>(resolvedFormat());
    m_format = cached.format;
    return m_format;
}

void Interpreter::appendChars(QStringView chars)
{
    // Control characters other than the tab are not text; RTF has no way to
    // write them back, so they are not taken in.
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; };
    // "a", U+0001, "b" is taken as "ab".
    if (std::any_of(chars.begin(), chars.end(), isControl)) {
        QString kept = chars.toString();
        kept.removeIf(isControl);
        if (!kept.isEmpty())
            appendChars(kept);
        return;
    }
    // The format is checked once per change: the run continues when the pointer is the same or the
    // formats are equal, and is flushed otherwise. An empty run simply takes the new format.
    if (!m_runFormatChecked) {
        const std::shared_ptr<const RtfCharFormat>& format = currentFormatShared();
        if (format != m_runFormat && (m_run.isEmpty() || !(*format == *m_runFormat))) {
            flushRun();
            m_runFormat = format;
        }
        m_runFormatChecked = true;
    }
    m_run.append(chars);
    m_bodyStarted = true;
}

void Interpreter::appendByte(uchar byte)
{
    // Bytes of another code page or symbol table end the bytes held so far, which are decoded
    // first.
    const int codePage = currentCodePage();
    const SymbolFonts::Table table =
        codePage == CodePages::Symbol ? currentSymbolTable() : SymbolFonts::Table::PrivateUse;
    if (!m_bytes.isEmpty() && (codePage != m_bytesCodePage || table != m_bytesSymbolTable))
        flushBytes();
    m_bytesCodePage = codePage;
    m_bytesSymbolTable = table;
    m_bytes.append(char(byte));
}

void Interpreter::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString decoded;
    // A symbol font maps each byte through its table; other code pages decode the bytes together,
    // which keeps double-byte characters whole.
    if (m_bytesCodePage == CodePages::Symbol) {
        decoded.resize(m_bytes.size());
        for (qsizetype i = 0; i < m_bytes.size(); ++i)
            decoded[i] = SymbolFonts::toUnicode(m_bytesSymbolTable, uchar(m_bytes[i]));
    } else {
        decoded = m_codePages.decode(m_bytesCodePage, m_bytes);
    }
    m_bytes.clear();
    appendChars(decoded);
}

void Interpreter::flushRun()
{
    if (m_run.isEmpty())
        return;
    // The run goes to the sink with its own format, which may differ from the format now in force.
    m_sink.text(m_run, *m_runFormat);
    m_contentCount += m_run.size();
    m_paragraphHasContent = true;
    m_run.resize(0);
}

void Interpreter::paragraphEnd()
{
    flushBytes();
    flushRun();
    // The paragraph mark carries the format in force at \par, which becomes the block's character
    // format when the paragraph is empty.
    m_sink.paragraphEnd(state().paragraph, currentFormat());
    ++m_contentCount;
    m_paragraphHasContent = false;
    m_bodyStarted = true;
    // A paragraph end inside a row makes it more than one paragraph, so it is no longer kept
    // whole.
    m_rowWhole = false;
}

void Interpreter::rowEnd()
{
    // A \row that does not close a whole row, or stands at another depth than its \trowd, is an
    // ordinary paragraph end.
    if (!m_rowOpen || !m_rowWhole || m_rowDepth != m_stack.size()) {
        m_rowOpen = false;
        paragraphEnd();
        return;
    }
    m_rowOpen = false;
    flushBytes();
    flushRun();
    RtfParagraphFormat format = state().paragraph;
    // The row's RTF runs from its first \trowd to the tokenizer's position after \row.
    format.tableRow = verbatim(m_rowStart, m_tokenizer.position());
    // The row is given back as it was, so it must start in the formatting
    // it started in.
    m_sink.paragraphEnd(format, m_rowFormat);
    ++m_contentCount;
    m_paragraphHasContent = false;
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
    // A new interpreter reads the whole input once and ends with the sink's documentEnd.
    Interpreter(rtf, sink).run();
}
