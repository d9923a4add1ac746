#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-1 (FIPS 180-1). Every buffer that held message bytes is overwritten with
// zeros as soon as it is no longer needed, so no trace of a password stays in memory.
class Sha1 {
public:
    using Digest = std::array<std::uint8_t, 20>;

    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void update(const std::uint8_t* data, std::size_t length);
    // Pads, returns the digest and wipes the whole state; the object is then spent.
    Digest finish();

private:
    void compressBlock();
    void wipe();

    std::uint32_t m_hash[5];
    std::uint64_t m_bitCount = 0;
    std::uint8_t m_block[64];
    std::size_t m_blockLength = 0;
};
