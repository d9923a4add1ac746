#pragma once

#include <QTextFormat>

// How card text lives in a QTextDocument between the RTF reader and writer.
//
// Character formats carry the face (fontFamilies, first entry), the size in
// points (fontPointSize), bold (fontWeight >= QFont::Bold), italic,
// underline, strike-out, the text colour (foreground brush; none means the
// automatic colour), the highlight (background brush; none means no
// highlight) and the vertical alignment (sub- and superscript). A format
// without a face or size takes the document's default font.
//
// Block formats carry the alignment and, in pixels at 96 dpi (15 twips per
// pixel), the indents (leftMargin, rightMargin, textIndent for the first
// line) and the spacing before and after (topMargin, bottomMargin).
//
// A line break inside a paragraph is U+2028 (QChar::LineSeparator), a tab is
// U+0009, a picture an image format (U+FFFC in the text).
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
};

constexpr double TwipsPerPixel = 15.0;

} // namespace RichTextFormat
