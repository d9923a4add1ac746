/*
 * Computes SHA-1 incrementally. update copies input into a 64-byte block and compresses each full
 * block into the five-word running hash. finish pads the tail with 0x80, zeros and the bit count,
 * compresses the last block or two, and serialises the hash most significant byte first. The block
 * and the message schedule are zeroed after every compression, and the whole state is zeroed by
 * finish and by the destructor, so one object hashes one message.
 */
#include "passwords/SHA1.h"

#include <algorithm>
#include <cstring>
#include <string.h> // explicit_bzero

namespace {

constexpr std::uint32_t rotl(std::uint32_t value, int bits)
{
    // bits is only ever 1, 5 or 30 here; a shift of 0 would make the right shift by 32 undefined.
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

Sha1::Sha1()
    : m_hash{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u}
    , m_block{}
{
}

Sha1::~Sha1()
{
    wipe();
}

void Sha1::update(const std::uint8_t* data, std::size_t length)
{
    // The length is counted up front for the padding that finish writes: a 3-byte update adds 24
    // bits.
    m_bitCount += std::uint64_t(length) * 8;
    while (length > 0) {
        // Takes whatever fits in the current block: with 60 bytes already held and 10 new, 4 go in
        // now and 6 go into the next block.
        const std::size_t take = std::min(length, sizeof(m_block) - m_blockLength);
        std::memcpy(m_block + m_blockLength, data, take);
        m_blockLength += take;
        data += take;
        length -= take;
        if (m_blockLength == sizeof(m_block)) {
            compressBlock();
            m_blockLength = 0;
        }
    }
}

Sha1::Digest Sha1::finish()
{
    const std::uint64_t bitCount = m_bitCount;

    // There is always room for this byte: update compresses a block the moment it fills, so at
    // most 63 bytes are held here.
    m_block[m_blockLength++] = 0x80;
    // No room left for the 8-byte length: this block is finished with zeros
    // and the length goes into one more.
    if (m_blockLength > 56) {
        // A 60-byte tail plus the 0x80 uses 61 bytes, so 3 zeros finish this block and the next
        // holds only zeros and the length; a 55-byte tail fits with the length in one block.
        std::memset(m_block + m_blockLength, 0, sizeof(m_block) - m_blockLength);
        compressBlock();
        m_blockLength = 0;
    }
    std::memset(m_block + m_blockLength, 0, 56 - m_blockLength);
    // The bit count goes big-endian into bytes 56 to 63: for i = 0 the top byte is taken.
    for (int i = 0; i < 8; ++i)
        m_block[56 + i] = std::uint8_t(bitCount >> (56 - 8 * i));
    compressBlock();

    Digest digest;
    // Each hash word is written most significant byte first, giving the 20 digest bytes.
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = std::uint8_t(m_hash[i] >> 24);
        digest[4 * i + 1] = std::uint8_t(m_hash[i] >> 16);
        digest[4 * i + 2] = std::uint8_t(m_hash[i] >> 8);
        digest[4 * i + 3] = std::uint8_t(m_hash[i]);
    }
    wipe();
    return digest;
}

void Sha1::compressBlock()
{
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = std::uint32_t(m_block[4 * t]) << 24 | std::uint32_t(m_block[4 * t + 1]) << 16
            | std::uint32_t(m_block[4 * t + 2]) << 8 | std::uint32_t(m_block[4 * t + 3]);
    }
    for (int t = 16; t < 80; ++t)
        w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    std::uint32_t a = m_hash[0];
    std::uint32_t b = m_hash[1];
    std::uint32_t c = m_hash[2];
    std::uint32_t d = m_hash[3];
    std::uint32_t e = m_hash[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f;
        std::uint32_t k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t temp = rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    m_hash[0] += a;
    m_hash[1] += b;
    m_hash[2] += c;
    m_hash[3] += d;
    m_hash[4] += e;

    // The schedule and the block are the message itself, a password as often
    // as not. explicit_bzero is not dropped as a dead store the way memset
    // on a buffer about to go out of scope may be.
    explicit_bzero(w, sizeof(w));
    explicit_bzero(m_block, sizeof(m_block));
}

void Sha1::wipe()
{
    explicit_bzero(m_hash, sizeof(m_hash));
    explicit_bzero(&m_bitCount, sizeof(m_bitCount));
    explicit_bzero(m_block, sizeof(m_block));
    explicit_bzero(&m_blockLength, sizeof(m_blockLength));
}
