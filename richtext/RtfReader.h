#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <optional>

// The character format of a text run as the RTF states it.
struct RtfCharFormat {
    enum class VerticalAlignment { Normal, Superscript, Subscript };

    QString face;       // empty when the font is not in the font table
    int charset = 0;    // the font's \fcharset
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<QRgb> color;     // none: the automatic colour
    std::optional<QRgb> highlight; // none: no highlight
    VerticalAlignment verticalAlignment = VerticalAlignment::Normal;

    bool operator==(const RtfCharFormat&) const = default;
};

// The paragraph format in twips.
struct RtfParagraphFormat {
    enum class Alignment { Left, Center, Right, Justify };

    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;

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
    virtual void text(QStringView run, const RtfCharFormat& format) = 0;
    virtual void picture(const RtfPicture& picture, const RtfCharFormat& format) = 0;
    // The paragraph ends with this format; the next text starts a new one.
    // characterFormat is the one in force at its end: an empty paragraph's
    // line takes its height from it.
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

} // namespace RtfReader
