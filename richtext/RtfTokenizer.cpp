/*
 * Tokenizes RTF on demand. Each next() call skips CR, LF and NUL between tokens and returns one
 * brace, control, hex byte or text run, handing backslashes to readControl(). m_pos is the only
 * state and every call advances it, so readBinary() must be called right after its \bin token,
 * before the next next().
 */
#include "richtext/RtfTokenizer.h"

#include <limits>

namespace {

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

RtfToken RtfTokenizer::next()
{
    // Offset is set again for each skipped layout character, so it ends up where the returned
    // token starts.
    RtfToken token;
    while (m_pos < m_rtf.size()) {
        const QChar c = m_rtf[m_pos];
        token.offset = m_pos;
        if (c == u'{') {
            ++m_pos;
            token.type = RtfToken::GroupStart;
            return token;
        }
        if (c == u'}') {
            ++m_pos;
            token.type = RtfToken::GroupEnd;
            return token;
        }
        if (c == u'\\')
            return readControl();
        if (c == u'\r' || c == u'\n' || c == QChar(0)) {
            ++m_pos; // layout only
            continue;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_rtf.size()) {
            const QChar t = m_rtf[m_pos];
            // Text stops at any character next() treats specially, so "ab\r\ncd" gives the runs
            // "ab" and "cd".
            if (t == u'{' || t == u'}' || t == u'\\' || t == u'\r' || t == u'\n' || t == QChar(0))
                break;
            ++m_pos;
        }
        token.type = RtfToken::Text;
        token.text = m_rtf.sliced(start, m_pos - start);
        return token;
    }
    token.type = RtfToken::End;
    token.offset = m_pos;
    return token;
}

RtfToken RtfTokenizer::readControl()
{
    RtfToken token;
    token.offset = m_pos;
    ++m_pos; // the backslash
    // A trailing lone backslash yields End at the backslash's offset, with the position already
    // past it.
    if (m_pos >= m_rtf.size()) {
        token.type = RtfToken::End;
        return token;
    }
    const QChar c = m_rtf[m_pos];
    if (!isLetter(c)) {
        ++m_pos;
        if (c == u'\'') {
            // Each digit is bounds-checked first, so short input gives -1 instead of a read past
            // the end; "\'e9" gives 14*16+9 = 233.
            const int high = m_pos < m_rtf.size() ? hexValue(m_rtf[m_pos]) : -1;
            const int low = m_pos + 1 < m_rtf.size() ? hexValue(m_rtf[m_pos + 1]) : -1;
            if (high >= 0 && low >= 0) {
                m_pos += 2;
                token.type = RtfToken::HexByte;
                token.byte = uchar(high * 16 + low);
                return token;
            }
            // A broken escape is dropped; what follows is read as usual.
            token.type = RtfToken::ControlSymbol;
            token.symbol = QChar(0);
            return token;
        }
        // The line end is consumed with the backslash, and the word has no parameter.
        if (c == u'\r' || c == u'\n') {
            token.type = RtfToken::ControlWord;
            token.word = u"par";
            return token;
        }
        token.type = RtfToken::ControlSymbol;
        token.symbol = c;
        return token;
    }

    const qsizetype start = m_pos;
    while (m_pos < m_rtf.size() && isLetter(m_rtf[m_pos]))
        ++m_pos;
    token.type = RtfToken::ControlWord;
    token.word = m_rtf.sliced(start, m_pos - start);

    bool negative = false;
    // A minus counts only before a digit: "\li-720" gives -720, while in "\b-x" the minus is left
    // to the next token.
    if (m_pos + 1 < m_rtf.size() && m_rtf[m_pos] == u'-' && isDigit(m_rtf[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < m_rtf.size() && isDigit(m_rtf[m_pos])) {
        qint64 value = 0;
        while (m_pos < m_rtf.size() && isDigit(m_rtf[m_pos])) {
            // Keep reading the digits but stop growing: an absurd number stays absurd,
            // not undefined.
            if (value <= std::numeric_limits<int>::max())
                value = value * 10 + (m_rtf[m_pos].unicode() - u'0');
            ++m_pos;
        }
        // Eleven nines clamp to 2147483647; a negative parameter bottoms out at -2147483647, not
        // INT_MIN.
        value = qMin<qint64>(value, std::numeric_limits<int>::max());
        token.hasParameter = true;
        token.parameter = int(negative ? -value : value);
    }
    // Only one space is the delimiter; a second stays in the input as text.
    if (m_pos < m_rtf.size() && m_rtf[m_pos] == u' ')
        ++m_pos;
    return token;
}

QStringView RtfTokenizer::readBinary(int length)
{
    // A negative length reads nothing, and a length of 1000 with 10 characters left reads 10.
    const qsizetype available = qMin<qsizetype>(qMax(length, 0), m_rtf.size() - m_pos);
    const QStringView data = m_rtf.sliced(m_pos, available);
    m_pos += available;
    return data;
}
