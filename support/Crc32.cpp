/*
 * Computes the reflected CRC-32 with a 256-entry table built at compile time, one table lookup per
 * input byte.
 */
#include "support/Crc32.h"

#include <array>

namespace korvane {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

} // namespace

std::uint32_t Crc32(QByteArrayView data)
{
    // Starting from all ones and inverting the result means empty data gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = kTable[(c ^ static_cast<std::uint8_t>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace korvane
