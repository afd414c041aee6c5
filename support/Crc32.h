#pragma once

// The CRC-32 of IEEE 802.3 (the one zip and PNG use): a check value that
// tells a piece of a file changed or cut from the piece as it was written.

#include <QByteArrayView>

#include <cstdint>

namespace korvane {

std::uint32_t Crc32(QByteArrayView data);

} // namespace korvane
