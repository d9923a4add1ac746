#pragma once

#include "flipchart/FlipchartReader.h"
#include "flipchart/OrvaClasses.h"

#include <QFont>
#include <QString>
#include <optional>

// The font of a card list as the file describes it. The face name is kept
// as written even when no such face is installed here, so that a shared file
// keeps the font another machine chose; the list shows a substitute.
struct ListFont {
    QString name = QStringLiteral("MS Sans Serif");
    int size = 13; // points; the default list font is 17 pixels high at 96 dpi
    TColor color = OrvaColors::clWindowText;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const ListFont&) const = default;
};

// The font to show a list in; a size the format allows but a font cannot
// take keeps the list usable.
QFont toQFont(const ListFont& font);

// The list font a font dialog chose; the colour is not the dialog's.
ListFont fromQFont(const QFont& font, TColor color);

// The appearance settings of a flipchart and whether each is still at its
// default: settings at their defaults are not written.
struct FlipchartAppearance {
    TColor listColor = OrvaColors::clGray;
    bool backgroundIsDefault = true;
    ListFont listFont;
    bool fontIsDefault = true;
    TColor cardColor = OrvaColors::clWhite;

    // Only a white card colour counts as the default, however it was set.
    bool cardColorIsDefault() const { return cardColor == OrvaColors::clWhite; }

    // Applies one "appearance" element: "card_color", then "background_color",
    // then the font. Values that are not integers keep the current setting;
    // a style is on only for exactly "YES".
    void apply(const AppearanceElement& element);

    bool operator==(const FlipchartAppearance&) const = default;
};

// A 32-bit integer as the format writes it, or nothing. Accepts an optional
// sign and decimal digits, and the hexadecimal forms "$FF" and "0xFF" that
// hand-edited files may carry (read as 32-bit patterns, so "$FF000008" is the
// window-text colour).
std::optional<qint32> parseFormatInteger(const QString& text);
