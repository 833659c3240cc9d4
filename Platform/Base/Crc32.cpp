/*
 * Computes CRC-32 through zlib: single bytes step through its table, buffers go through crc32, and
 * the one-shot call is a continuation from 0.
 */
#include "Platform/Base/Crc32.h"

#include <zlib.h>

uint32_t Crc32Update(uint8_t B, uint32_t Crc)
{
    static const z_crc_t *Table = get_crc_table();
    return uint32_t(Table[(Crc ^ B) & 0xFF]) ^ (Crc >> 8);
}

uint32_t Crc32Continue(uint32_t Crc, const char *Data, qsizetype Size)
{
    uLong C = Crc;
    while (Size > 0) {
        // zlib takes a 32-bit length, so larger data goes in pieces of at most 1 GiB.
        const uInt Chunk = uInt(qMin<qsizetype>(Size, 1 << 30));
        C = crc32(C, reinterpret_cast<const Bytef *>(Data), Chunk);
        Data += Chunk;
        Size -= Chunk;
    }
    return uint32_t(C);
}

uint32_t Crc32Of(const QByteArray &Data)
{
    return Crc32Continue(0, Data.constData(), Data.size());
}
