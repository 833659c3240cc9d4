#pragma once
// The standard reflected CRC-32 of zip and PNG (polynomial EDB88320).
#include <QByteArray>
#include <cstdint>

// One table step: table[(Crc ^ B) & 0xFF] ^ (Crc >> 8); no pre/post inversion.
uint32_t Crc32Update(uint8_t B, uint32_t Crc);
// The complete CRC-32 of Data (start FFFFFFFF, final XOR FFFFFFFF).
uint32_t Crc32Of(const QByteArray &Data);
// Continues a complete CRC-32 over more data (zlib convention: start from 0).
uint32_t Crc32Continue(uint32_t Crc, const char *Data, qsizetype Size);
