#pragma once

#include <QString>

struct RtfToken {
    enum Type {
        GroupStart,
        GroupEnd,
        ControlWord,   // word, hasParameter, parameter
        ControlSymbol, // symbol
        HexByte,       // byte, from \'hh
        Text,          // text: a run of plain characters, CR and LF left out
        End
    };

    Type type = End;
    QStringView word;
    QStringView text;
    bool hasParameter = false;
    int parameter = 0;
    QChar symbol;
    uchar byte = 0;
    qsizetype offset = 0; // where the token starts in the input
};

// Splits RTF into tokens without copying: words and text runs are views on
// the input. Control words end at the first non-letter after an optional
// signed number, and one space after them is part of the word. A backslash
// before CR or LF is a paragraph mark, as in the control's own output.
class RtfTokenizer {
public:
    explicit RtfTokenizer(QStringView rtf)
        : m_rtf(rtf)
    {
    }

    RtfToken next();

    // The raw data after \binN: at most what is left of the input, so that a
    // huge N never turns into a huge allocation.
    QStringView readBinary(int length);

    bool atEnd() const { return m_pos >= m_rtf.size(); }

    // Where the next token starts: the end of the one just read, its
    // delimiting space included.
    qsizetype position() const { return m_pos; }

private:
    RtfToken readControl();

    QStringView m_rtf;
    qsizetype m_pos = 0;
};
