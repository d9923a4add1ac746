#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// A piece of RTF kept verbatim because the editor does not render it. The
// font and colour numbers inside it name entries of the tables it was read
// with; fonts and colours say what those entries were, so that a writer with
// other tables can renumber them.
struct RtfVerbatim {
    QString rtf;
    QStringList fonts;   // "index<TAB>charset<TAB>face" for every \fN it uses
    QStringList colours; // "index<TAB>#rrggbb" or "index<TAB>auto"

    bool isEmpty() const { return rtf.isEmpty(); }
    bool operator==(const RtfVerbatim&) const = default;
};

// The character format of a text run as the RTF states it.
struct RtfCharFormat {
    enum class VerticalAlignment { Normal, Superscript, Subscript };
    enum Effect { Outline = 1, Shadow = 2, Emboss = 4, Imprint = 8 };

    QString face;       // empty when the font is not in the font table
    int charset = 0;    // the font's \fcharset
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString underlineWord; // the underline's control word when it is not the plain \ul
    bool strikeOut = false;
    bool caps = false;
    bool smallCaps = false;
    int effects = 0;   // Effect flags
    int raise = 0;     // \up (positive) or \dn (negative), half-points
    int language = -1; // \lang, -1 when none was given
    bool hidden = false;
    std::optional<QRgb> color;     // none: the automatic colour
    std::optional<QRgb> highlight; // none: no highlight
    QString highlightWord;         // "chcbpat" or "cb" when the background came from that word
    VerticalAlignment verticalAlignment = VerticalAlignment::Normal;
    // In a field's result: the field's RTF before its result, and the target
    // when the field is a hyperlink.
    RtfVerbatim field;
    QString link;

    bool operator==(const RtfCharFormat&) const = default;
};

// A tab stop in twips.
struct RtfTab {
    enum class Alignment { Left, Center, Right, Decimal, Bar };
    enum class Leader { None, Dot, Hyphen, Underline, Thick, Equal };

    int position = 0;
    Alignment alignment = Alignment::Left;
    Leader leader = Leader::None;

    bool operator==(const RtfTab&) const = default;
};

// Paragraph numbering as the control writes it: {\*\pn ...}.
struct RtfList {
    enum class Level { None, Bullet, Simple, Continue };
    enum class Style { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman };

    Level level = Level::None;
    Style style = Style::Decimal;
    int start = 1;
    int indent = 0; // \pnindent, twips
    int spacing = 0; // \pnsp, twips
    bool hanging = false;
    QString face; // \pnf
    int charset = 0;
    int halfPoints = 0; // \pnfs, 0 when not given
    QString textBefore; // \pntxtb and \pntxta, verbatim RTF
    QString textAfter;

    bool operator==(const RtfList&) const = default;
};

// The paragraph format in twips.
struct RtfParagraphFormat {
    enum class Alignment { Left, Center, Right, Justify };
    enum class Direction { Unset, LeftToRight, RightToLeft };

    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0; // \sl: 0 automatic; with \slmult1 in 240ths of a line
    bool lineSpacingMultiple = false;
    Direction direction = Direction::Unset;
    std::vector<RtfTab> tabs;
    RtfList list;
    // At the end of a table row that is one paragraph: the whole row, from
    // its \trowd to its \row.
    RtfVerbatim tableRow;

    bool operator==(const RtfParagraphFormat&) const = default;
};

// An embedded picture, with what is needed to show it and to write it back as it was.
struct RtfPicture {
    enum class Kind { Png, Jpeg, Emf, Wmf, Dib, Bitmap, Other };

    Kind kind = Kind::Other;
    QString controls; // the \pict group's control words, verbatim
    QByteArray data;
    int width = 0;        // \picw: pixels, or 0.01 mm for metafiles
    int height = 0;       // \pich
    int goalWidth = 0;    // \picwgoal, twips
    int goalHeight = 0;   // \pichgoal, twips
    int scaleX = 100;     // percent
    int scaleY = 100;
};

// Receives a document as the reader interprets it, in order. Text comes in
// whole runs of one format; U+2028 stands for a line break, U+0009 for a tab.
class RtfSink {
public:
    virtual ~RtfSink() = default;
    // Hidden text (\v) comes as runs whose format says hidden.
    virtual void text(QStringView run, const RtfCharFormat& format) = 0;
    virtual void picture(const RtfPicture& picture, const RtfCharFormat& format) = 0;
    // Something the reader does not render (an object, an unknown destination,
    // a field without result), at its place in the text. shown is what the
    // RTF offers to show in its place (an object's result picture), if anything.
    virtual void island(const RtfVerbatim& island, const RtfPicture* shown,
                        const RtfCharFormat& format) = 0;
    // The paragraph ends with this format; the next text starts a new one.
    // characterFormat is the one in force at its end: an empty paragraph's
    // line takes its height from it. For a table row kept whole it is the
    // one in force where the row starts.
    virtual void paragraphEnd(const RtfParagraphFormat& format,
                              const RtfCharFormat& characterFormat) = 0;
    // Called once at the end, with the format of the last paragraph if it had no \par.
    virtual void documentEnd(const RtfParagraphFormat& format) = 0;
};

namespace RtfReader {

// Whether the text is an RTF document rather than plain text.
bool isRtf(QStringView text);

// Interprets RTF as the Windows rich-edit control does and feeds the sink.
// Each character of the text stands for one byte of the RTF file (the card
// text came out of the file through Windows-1252). Broken RTF is read as far
// as it goes; nothing is ever refused, and nesting, numbers and binary
// lengths are bounded, so no input makes it crash, hang or run out of memory.
void read(QStringView rtf, RtfSink& sink);

// Control words whose number is an entry of the font table or of the colour
// table, which a writer with other tables must renumber.
bool namesFont(QStringView word);
bool namesColour(QStringView word);

} // namespace RtfReader
