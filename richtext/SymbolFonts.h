#pragma once

#include <QString>
#include <optional>

// Text in a symbol font (\fcharset2) is bytes that name the font's glyphs,
// not characters. For Symbol and Wingdings we show the Unicode character each
// glyph pictures; other symbol fonts, and glyphs without such a character,
// keep the private-use character U+F000 + byte that Windows gives them. The
// mapping is one to one, so every character maps back to its byte.
namespace SymbolFonts {

enum class Table { PrivateUse, Symbol, Wingdings };

// The table for a face of charset 2.
Table tableFor(QStringView face);

QChar toUnicode(Table table, uchar byte);

// The byte of the font that shows the character, if the font has one.
std::optional<uchar> toByte(Table table, QChar character);

} // namespace SymbolFonts
