#include "platform/Windows1252.h"

#include <string.h> // explicit_bzero

namespace {

// Bytes 0x80 to 0x9F; everything else is the code point of the same number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// The byte of a character outside the identity ranges, or -1 when it has none.
int byteOf(char16_t c)
{
    switch (c) {
    case 0x20AC: return 0x80;
    case 0x0081: return 0x81;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x008D: return 0x8D;
    case 0x017D: return 0x8E;
    case 0x008F: return 0x8F;
    case 0x0090: return 0x90;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x009D: return 0x9D;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return -1; // including every surrogate, paired or not
    }
}

} // namespace

namespace Windows1252 {

std::optional<QByteArray> encode(QStringView text)
{
    const qsizetype length = text.size();
    const char16_t* src = text.utf16();
    QByteArray out(length, Qt::Uninitialized);
    char* dst = out.data();

    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = src[i];
        // Nearly every text is ASCII or Latin-1; keep that test first and cheap.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            dst[i] = char(c);
            continue;
        }
        const int byte = byteOf(c);
        if (byte < 0) {
            // The text is often a password: drop the part already copied.
            if (i > 0)
                explicit_bzero(dst, std::size_t(i));
            return std::nullopt;
        }
        dst[i] = char(byte);
    }
    return out;
}

QString decode(QByteArrayView bytes)
{
    const qsizetype length = bytes.size();
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    QString out(length, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());

    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char b = src[i];
        dst[i] = unsigned(b - 0x80) < 32u ? kHighControls[b - 0x80] : char16_t(b);
    }
    return out;
}

} // namespace Windows1252
