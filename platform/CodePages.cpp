/*
 * Maps a font charset number to a code page, says which code pages are double-byte, and turns
 * bytes in a code page into text. Symbol bytes go to a fixed range of characters; 1252 and unknown
 * pages go through Windows1252; other pages go through a converter that is made once per code page
 * and cached in m_decoders.
 */
#include "platform/CodePages.h"

#include "platform/Windows1252.h"

// Any charset not listed gives 0, which decode reads as 1252; for example forCharset(3) gives 0.
int CodePages::forCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return Symbol;
    case 77:
        return 10000;
    case 78: // the Mac charsets name the Mac code pages
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 83:
        return 10005;
    case 84:
        return 10004;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 87:
        return 10021;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 130:
        return 1361;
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
    case 254:
    case 255:
        return 437;
    default:
        return 0;
    }
}

// The listed Mac pages count as double-byte because decoderName reads them with the Windows
// double-byte converters.
bool CodePages::isDoubleByte(int codePage)
{
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 10001:
    case 10002:
    case 10003:
    case 10008:
        return true;
    default:
        return false;
    }
}

namespace {

// The converter's name for a code page. The Mac double-byte pages are read
// as the Windows pages they extend; Mac Arabic, Hebrew and Thai and Johab,
// which the converter lacks, as the Windows page of the same script.
QByteArray decoderName(int codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 1361: return "windows-949";
    case 10000: return "macintosh";
    case 10001: return "windows-932";
    case 10002: return "windows-950";
    case 10003: return "windows-949";
    case 10004: return "windows-1256";
    case 10005: return "windows-1255";
    case 10008: return "windows-936";
    case 10021: return "windows-874";
    // Other pages are named by number, so 1251 gives "windows-1251"; a name the converter does not
    // know gives an invalid decoder, which decode handles.
    default: return "windows-" + QByteArray::number(codePage);
    }
}

} // namespace

QString CodePages::decode(int codePage, QByteArrayView bytes)
{
    // Each byte b becomes U+F000 + b, one character per byte, so 0x41 gives U+F041.
    if (codePage == Symbol) {
        QString text(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            text[i] = QChar(0xF000 + uchar(bytes[i]));
        return text;
    }
    if (codePage == 1252 || codePage <= 0)
        return Windows1252::decode(bytes);

    // The first lookup inserts an empty pointer that is filled here. An invalid decoder stays
    // cached too, so later calls for that page fall back without trying again.
    std::shared_ptr<QStringDecoder>& decoder = m_decoders[codePage];
    if (!decoder) {
        const QByteArray name = decoderName(codePage);
        decoder = std::make_shared<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
    }
    // Without a usable converter the bytes are read as 1252 rather than dropped.
    if (!decoder->isValid())
        return Windows1252::decode(bytes);
    return decoder->decode(bytes);
}
