/*
 * Checks Crc32 against standard check values for empty, text and binary input, then checks that
 * flipping any single bit of a sample line changes the checksum.
 */
#include "support/Crc32.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace korvane;

TEST(Crc32, GivesTheStandardCheckValues)
{
    struct Case {
        QByteArray data;
        std::uint32_t crc;
    };
    // The explicit length 2 is needed because the literal starts with a NUL byte, which would
    // otherwise end it.
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u}, // the check value of CRC-32/ISO-HDLC
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {QByteArray("\x00\xff", 2), 0x6CDBFD72u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc32(c.data), c.crc) << c.data.toHex().toStdString();
}

TEST(Crc32, TellsOneChangedBitAnywhere)
{
    const QByteArray line = R"(2 {"item":{"bytes":"VEVYVA==","path":"TLG00001.REC"}})";
    const std::uint32_t whole = Crc32(line);
    for (qsizetype i = 0; i < line.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            // A fresh copy each pass keeps exactly one bit different from the line.
            QByteArray changed = line;
            changed[i] = char(changed[i] ^ (1 << bit));
            EXPECT_NE(Crc32(changed), whole) << "byte " << i << " bit " << bit;
        }
}
