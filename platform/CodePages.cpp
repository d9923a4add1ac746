#include "platform/CodePages.h"

#include "platform/Windows1252.h"

int CodePages::forCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return Symbol;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

bool CodePages::isDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

QString CodePages::decode(int codePage, QByteArrayView bytes)
{
    if (codePage == Symbol) {
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            text[i] = QChar(0xF000 + uchar(bytes[i]));
        return text;
    }
    if (codePage == 1252 || codePage <= 0)
        return Windows1252::decode(bytes);

    std::shared_ptr<QStringDecoder>& decoder = m_decoders[codePage];
    if (!decoder) {
        const QByteArray name = codePage == 10000 ? QByteArray("macintosh")
                                : codePage == 437 ? QByteArray("IBM437")
                                                  : "windows-" + QByteArray::number(codePage);
        decoder = std::make_shared<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
    }
    if (!decoder->isValid())
        return Windows1252::decode(bytes);
    return decoder->decode(bytes);
}
