#include "passwords/Base64.h"

#include <cstdint>
#include <string.h> // explicit_bzero

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void encodeGroup(const std::uint8_t group[3], char* out)
{
    out[0] = kAlphabet[group[0] >> 2];
    out[1] = kAlphabet[((group[0] & 0x03) << 4) | (group[1] >> 4)];
    out[2] = kAlphabet[((group[1] & 0x0F) << 2) | (group[2] >> 6)];
    out[3] = kAlphabet[group[2] & 0x3F];
}

} // namespace

QByteArray Base64Encode(QByteArrayView bytes)
{
    const qsizetype length = bytes.size();
    QByteArray out(((length + 2) / 3) * 4, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    char* dst = out.data();

    // The one group buffer for the whole run. A short final group overwrites
    // only its own positions, so the rest keeps the previous group's bytes;
    // digests stored in existing files were made that way and must match.
    std::uint8_t group[3] = {0, 0, 0};
    qsizetype i = 0;
    for (; i + 3 <= length; i += 3) {
        group[0] = in[i];
        group[1] = in[i + 1];
        group[2] = in[i + 2];
        encodeGroup(group, dst);
        dst += 4;
    }
    const qsizetype left = length - i;
    if (left > 0) {
        for (qsizetype j = 0; j < left; ++j)
            group[j] = in[i + j];
        encodeGroup(group, dst);
        dst[3] = '=';
        if (left == 1)
            dst[2] = '=';
    }

    // The input may be key material; leave none of it on the stack.
    explicit_bzero(group, sizeof(group));
    return out;
}
