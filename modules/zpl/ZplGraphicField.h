// The ^GF graphic field of the command language: a 1-bit image (1 = black dot, rows top down,
// bytes most significant bit first) as Z64 (zlib deflate, base64, CRC) or as hexadecimal text
// with the command language's run-length compression, whichever is shorter where Z64 is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types/WinTypes.h"

class CZplDeflater;

class CZplGraphicField {
 public:
  // The largest byte count of one field (and of one row) the command language takes.
  static constexpr int kMaxFieldBytes = 99999;
  // The rows a picture's field takes at most, in bytes (a row wider than this is a field of its
  // own): what a field holds while it is encoded (its rows, its stream, its text and the
  // compressor's state it touches) stays that small whatever the picture's size, for some 50
  // bytes of printer language a field more than with the largest fields.
  static constexpr int kFieldBytes = 65536;

  // The checksum of Z64 data: CRC-16/CCITT with polynomial 0x1021, initial value 0, bits taken
  // most significant first, no final inversion, computed over the base64 text.
  static uint16_t Crc16(std::string_view data);
  static std::string Base64(const uint8_t* data, size_t size);
  static void AppendBase64(std::string& out, const uint8_t* data, size_t size);
  // ":Z64:<base64 of the zlib stream>:<CRC as four upper-case hex digits>", deflated with the
  // context's stream; empty on failure.
  static std::string Z64(CZplDeflater& deflater, const uint8_t* data, size_t size);
  // The same appended to out, for a field of a picture of `pictureBytes` bytes (0: the field is
  // the picture; CZplDeflater::Deflate); false (out as it was) on failure.
  static bool AppendZ64(std::string& out, CZplDeflater& deflater, const uint8_t* data, size_t size,
                        size_t pictureBytes = 0);
  // Hexadecimal rows with repeat counts (G-Y for 1-19, g-z for 20-400), ',' for a row that ends
  // in zeros, '!' for one that ends in ones and ':' for a row equal to the one before.
  static std::string AsciiCompressed(const uint8_t* rows, int bytesPerRow, int rowCount);
  // The same appended to out while it takes at most `limit` characters; false (out as it was)
  // where it would take more.
  static bool AppendAsciiCompressed(std::string& out, const uint8_t* rows, int bytesPerRow, int rowCount,
                                    size_t limit);
  // The part of an image `width` dots wide whose black dots outnumber its white ones by the most:
  // whole bytes across and bands of 8 rows down (the last bands cut to the image), a rectangle of
  // dots within the image; false when no part holds more black dots than white.
  static bool DarkestPart(const uint8_t* rows, int bytesPerRow, int rowCount, int width, RECT& part);
  // Reverses the dots of `part` (its left a multiple of 8) in rows of `bytesPerRow` bytes.
  static void ReversePart(uint8_t* rows, int bytesPerRow, const RECT& part);
  // "^GFA,<bytes>,<bytes>,<bytes per row>,<data>" with the compression ZPL_GF_Z64 or
  // ZPL_GF_ASCII; empty when the image is empty or cannot be encoded. With ZPL_GF_Z64 a field
  // whose hexadecimal text is shorter (line art with whole rows of white or ink, which that text
  // writes as one character a row) is sent as that text, which every printer reads.
  static std::string Field(const uint8_t* rows, int bytesPerRow, int rowCount, int compression,
                           CZplDeflater& deflater);
  // The same appended to out, for a field of a picture of `pictureBytes` bytes (AppendZ64); false
  // (out as it was) when the image is empty or cannot be encoded.
  static bool AppendField(std::string& out, const uint8_t* rows, int bytesPerRow, int rowCount, int compression,
                          CZplDeflater& deflater, size_t pictureBytes = 0);
};
