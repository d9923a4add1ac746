#pragma once

#include "richtext/RtfReader.h"

#include <QTextFormat>

// How card text lives in a QTextDocument between the RTF reader and writer.
//
// Character formats carry the face (fontFamilies, first entry), the size in
// points (fontPointSize), bold (fontWeight >= QFont::Bold), italic,
// underline (its style, and the RTF word when Qt has no such style),
// strike-out, capitals and small capitals (fontCapitalization), the text
// colour (foreground brush; none means the automatic colour), the highlight
// (background brush; none means no highlight) and the vertical alignment
// (sub- and superscript). A format without a face or size takes the
// document's default font. Hyperlinks are anchors.
//
// Block formats carry the alignment and, in pixels at 96 dpi (15 twips per
// pixel), the indents (leftMargin, rightMargin, textIndent for the first
// line) and the spacing before and after (topMargin, bottomMargin), the line
// spacing, tab stops and the direction (layoutDirection). Numbered and
// bulleted paragraphs belong to a QTextList.
//
// A line break inside a paragraph is U+2028 (QChar::LineSeparator), a tab is
// U+0009, a picture an image format (U+FFFC in the text).
//
// What the editor does not render is an island: one U+FFFC whose format has
// the object type IslandObject (drawn as nothing) and carries the RTF it
// stands for, or, for an embedded object that comes with a picture, an image
// format that also carries the object's RTF.
namespace RichTextFormat {

enum Property {
    // int, on character formats: the \fcharset of the run's font in the RTF it
    // was read from (0 when none), so that the font table keeps it.
    FontCharset = QTextFormat::UserProperty + 1,
    // QByteArray, on image formats: the picture's bytes exactly as the RTF held
    // them (decoded from hex or \bin).
    PictureData,
    // QString, on image formats: the control words of the \pict group other
    // than its data, verbatim (for example "\pngblip\picw64\pich64\picwgoal960\pichgoal960"),
    // so that a picture is written back as it was read.
    PictureControls,
    // QStringList (see toProperty), on islands: the RTF the island stands for.
    Island,
    // QString, on islands: hidden text (\v), written back hidden.
    HiddenText,
    // QStringList (see toProperty), on the runs of a field's result: the
    // field's RTF before its result.
    Field,
    // QString: the underline's RTF word where Qt has no style of its own for it ("uldb").
    UnderlineWord,
    // int: raised (\up, positive) or lowered (\dn, negative), in half-points.
    Raise,
    // int: RtfCharFormat::Effect flags (outline, shadow, emboss, imprint).
    Effects,
    // int: \lang.
    Language,
    // QString: the word that gave the background, when not \highlight ("chcbpat", "cb").
    HighlightWord,

    // On block formats. int: \sl; bool: \slmult.
    LineSpacing,
    LineSpacingMultiple,
    // QString: the tab stops as RTF, for the leaders and bar tabs Qt does not draw.
    TabStops,
    // QStringList (see toProperty): a table row that was read as this one
    // paragraph, from its \trowd to its \row; QString: the paragraph's text
    // then. The row is written back as it was while the text is unchanged.
    TableRow,
    TableRowText,

    // On list formats: the RtfList a list was read with.
    ListLevel,
    ListStyle,
    ListStart,
    ListIndent,
    ListSpacing,
    ListHanging,
    ListFace,
    ListCharset,
    ListHalfPoints,
    ListTextBefore,
    ListTextAfter,
};

// The object type of an island's U+FFFC: no handler draws it.
constexpr int IslandObject = QTextFormat::UserObject + 1;

constexpr double TwipsPerPixel = 15.0;

// Verbatim RTF as a format property and back: the RTF first, then its fonts
// (prefixed "f") and colours (prefixed "c").
inline QStringList toProperty(const RtfVerbatim& verbatim)
{
    QStringList list{verbatim.rtf};
    for (const QString& font : verbatim.fonts)
        list << u'f' + font;
    for (const QString& colour : verbatim.colours)
        list << u'c' + colour;
    return list;
}

inline RtfVerbatim verbatimOf(const QVariant& property)
{
    const QStringList list = property.toStringList();
    RtfVerbatim verbatim;
    if (list.isEmpty())
        return verbatim;
    verbatim.rtf = list.first();
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (list[i].startsWith(u'f'))
            verbatim.fonts << list[i].mid(1);
        else if (list[i].startsWith(u'c'))
            verbatim.colours << list[i].mid(1);
    }
    return verbatim;
}

} // namespace RichTextFormat
