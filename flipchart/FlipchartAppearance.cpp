/*
 * Turns the text values of an appearance element into settings. parseFormatInteger reads a signed
 * decimal or an unsigned hexadecimal 32-bit value. apply lets each value that is present replace
 * the current one, and keeps the current one when a value does not parse. The font helpers convert
 * between the stored list font and QFont.
 */
#include "flipchart/FlipchartAppearance.h"

#include <algorithm>
#include <limits>

std::optional<qint32> parseFormatInteger(const QString& text)
{
    QStringView digits(text);
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    bool ok = false;
    if (digits.startsWith(u'$') || digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits = digits.sliced(digits.front() == u'$' ? 1 : 2);
        // Eight hex digits are the most a 32-bit pattern holds.
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        const quint32 bits = digits.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        // A minus sign is refused in front of a hex form, so "-$FF" yields nothing.
        if (negative)
            return std::nullopt;
        // The bits are kept as they are, so "$FFFFFFFF" reads as -1.
        return static_cast<qint32>(bits);
    }
    // toLongLong would also take blanks; the format has none.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return std::nullopt;
    // Parsed as 64 bits so that "-2147483648" fits before the range check; "2147483648" is
    // refused.
    const qlonglong value = digits.toLongLong(&ok) * (negative ? -1 : 1);
    if (!ok || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

namespace {

void applyInteger(const std::optional<QString>& text, qint32& target)
{
    if (text)
        target = parseFormatInteger(*text).value_or(target);
}

void applyStyle(const std::optional<QString>& text, bool& target)
{
    if (text)
        target = *text == u"YES";
}

} // namespace

void FlipchartAppearance::apply(const AppearanceElement& element)
{
    applyInteger(element.cardColor, cardColor);
    // Any background_color, even one that does not parse, marks the background as set.
    if (element.backgroundColor) {
        backgroundIsDefault = false;
        applyInteger(element.backgroundColor, listColor);
    }
    // Size, colour and styles are taken only along with a font name.
    if (element.fontName) {
        fontIsDefault = false;
        listFont.name = *element.fontName;
        applyInteger(element.fontSize, listFont.size);
        applyInteger(element.fontColor, listFont.color);
        applyStyle(element.bold, listFont.bold);
        applyStyle(element.italic, listFont.italic);
        applyStyle(element.underline, listFont.underline);
        applyStyle(element.strikeOut, listFont.strikeOut);
    }
}

QFont toQFont(const ListFont& font)
{
    QFont result(font.name);
    result.setPointSize(qBound(1, font.size, 1638));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

ListFont fromQFont(const QFont& font, TColor color)
{
    ListFont result;
    result.name = font.family();
    // A pixel-sized font reports a point size of -1. Its pixels are converted at 96 dpi, so 17
    // pixels give 12.75, rounded to 13 points.
    result.size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / 96.0);
    result.color = color;
    result.bold = font.bold();
    result.italic = font.italic();
    result.underline = font.underline();
    result.strikeOut = font.strikeOut();
    return result;
}
