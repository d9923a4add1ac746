#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <memory>

// Windows code pages as RTF names them: by \ansicpg, \cpg, or a font's \fcharset.
class CodePages {
public:
    static constexpr int Symbol = 42; // the symbol charset: bytes map to U+F000 + byte

    // The code page of a font charset, or 0 when the charset says nothing
    // (the default charset), so that the document's code page applies.
    static int forCharset(int charset);

    static bool isDoubleByte(int codePage);

    // Decodes bytes of the code page; unknown code pages are read as 1252.
    QString decode(int codePage, QByteArrayView bytes);

private:
    QHash<int, std::shared_ptr<QStringDecoder>> m_decoders;
};
