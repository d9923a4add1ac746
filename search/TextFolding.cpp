#include "search/TextFolding.h"

#include <QChar>
#include <QHash>
#include <array>
#include <memory>
#include <mutex>

namespace {

// Letters that carry their mark in their shape, so that no decomposition
// takes it off, and the ligatures people type as two letters.
QString specialFolding(char32_t c)
{
    switch (c) {
    case U'ø': case U'Ø': return QStringLiteral("o");
    case U'ł': case U'Ł': return QStringLiteral("l");
    case U'đ': case U'Đ': return QStringLiteral("d");
    case U'ħ': case U'Ħ': return QStringLiteral("h");
    case U'ı': return QStringLiteral("i");
    case U'æ': case U'Æ': return QStringLiteral("ae");
    case U'œ': case U'Œ': return QStringLiteral("oe");
    case U'þ': case U'Þ': return QStringLiteral("th");
    case U'ß': case U'ẞ': return QStringLiteral("ss"); // Qt's case folding keeps it
    default: return {};
    }
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing;
}

// The folded form of one code point, worked out the slow way.
QString foldCodePoint(char32_t c)
{
    if (const QString special = specialFolding(c); !special.isEmpty())
        return special;
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QString kept;
    for (const char32_t part : decomposed.toUcs4())
        if (!isMark(part))
            kept += QString::fromUcs4(&part, 1);
    if (kept.isEmpty() && !decomposed.isEmpty())
        return kept; // a mark of its own: it joins the letter before it
    QString folded;
    for (const char32_t part : kept.toCaseFolded().toUcs4()) {
        if (const QString special = specialFolding(part); !special.isEmpty())
            folded += special;
        else if (QChar::isLetterOrNumber(part))
            folded += QString::fromUcs4(&part, 1);
        else
            folded += u' ';
    }
    return folded;
}

// Every character of the Basic Multilingual Plane worked out once: one
// folded unit for nearly all, a string for the few that become several
// (or none). Characters beyond it are rare enough to work out each time.
class FoldingTable {
public:
    FoldingTable()
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) {
                m_single[c] = u' ';
                continue;
            }
            const QString folded = c < 0x80 ? QString(QChar(char16_t(c))) : foldCodePoint(c);
            if (c < 0x80) {
                const char16_t lower = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : char16_t(c);
                const bool word = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
                m_single[c] = word ? lower : u' ';
            } else if (folded.size() == 1 && !folded[0].isSurrogate()) {
                m_single[c] = folded[0].unicode();
            } else {
                m_single[c] = Several;
                m_several.insert(char16_t(c), folded);
            }
        }
    }

    void append(char32_t c, QString& out) const
    {
        if (c < 0x10000) {
            const char16_t single = m_single[c];
            if (single != Several)
                out += QChar(single);
            else
                out += m_several.value(char16_t(c));
            return;
        }
        out += foldCodePoint(c);
    }

private:
    static constexpr char16_t Several = 0xFFFF; // U+FFFF itself folds to a space
    std::array<char16_t, 0x10000> m_single{};
    QHash<char16_t, QString> m_several;
};

const FoldingTable& table()
{
    static const FoldingTable instance;
    return instance;
}

bool isSpace(QChar c)
{
    return c == u' ';
}

} // namespace

QString TextFolding::fold(QStringView text, QList<qsizetype>* origins)
{
    const FoldingTable& folding = table();
    QString out;
    out.reserve(text.size());
    if (origins) {
        origins->clear();
        origins->reserve(text.size());
    }
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const qsizetype before = out.size();
        folding.append(c, out);
        if (origins)
            for (qsizetype k = before; k < out.size(); ++k)
                origins->append(i);
        i += units;
    }
    return out;
}

QByteArray TextFolding::foldToUtf8(QStringView text)
{
    return fold(text).toUtf8();
}

QStringList TextFolding::queryWords(QStringView query)
{
    return fold(query).split(u' ', Qt::SkipEmptyParts);
}

bool TextFolding::isWordlessScript(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
        return true;
    default:
        return false;
    }
}

TextFolding::Match TextFolding::findWordStart(QStringView text, QStringView foldedWord, qsizetype from)
{
    if (foldedWord.isEmpty())
        return {};
    QList<qsizetype> origins;
    const QString folded = fold(text, &origins);
    const bool anywhere = isWordlessScript(foldedWord.toString().toUcs4().value(0));
    for (qsizetype at = folded.indexOf(foldedWord); at >= 0; at = folded.indexOf(foldedWord, at + 1)) {
        if (origins[at] < from)
            continue;
        // The match must not start in the middle of what one character
        // became ("ss" of "ß"), nor in the middle of a word.
        if (at > 0 && origins[at - 1] == origins[at])
            continue;
        if (!anywhere && at > 0 && !isSpace(folded[at - 1]))
            continue;
        // It ends where the next character of text begins: marks that
        // folded to nothing stay with their letter.
        const qsizetype last = at + foldedWord.size() - 1;
        qsizetype end = text.size();
        for (qsizetype k = last + 1; k < origins.size(); ++k)
            if (origins[k] != origins[last]) {
                end = origins[k];
                break;
            }
        return {origins[at], end - origins[at]};
    }
    return {};
}
