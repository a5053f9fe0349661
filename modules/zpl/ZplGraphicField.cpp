// Encoders of the ^GF graphic field.
#include "modules/zpl/ZplGraphicField.h"

#include <zlib.h>

#include <vector>

#include "modules/zpl/ZplDevMode.h"
#include "modules/zpl/ZplText.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

// Level 8 keeps a dithered 4 x 6 inch picture within 1 % of level 9's bytes at well under half
// its time and with the same memory (bench_GraphicField measures the levels and the other
// compressors on the photo label).
constexpr int kZ64Level = 8;

// Appends a run of `count` copies of the hexadecimal digit c.
void PutRun(std::string& out, int count, char c) {
  while (count > 0) {
    int n = count > 419 ? 419 : count;  // "z" (400) and "Y" (19) are the largest counts
    count -= n;
    if (n == 1) {
      out += c;
      continue;
    }
    if (n >= 20) out += static_cast<char>('f' + n / 20);
    if (n % 20) out += static_cast<char>('F' + n % 20);
    out += c;
  }
}

}  // namespace

uint16_t CZplGraphicField::Crc16(std::string_view data) {
  static const auto kTable = [] {
    std::vector<uint16_t> t(256);
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
      t[static_cast<size_t>(i)] = crc;
    }
    return t;
  }();
  uint16_t crc = 0;
  for (unsigned char c : data) crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ c) & 0xFF]);
  return crc;
}

std::string CZplGraphicField::Base64(const uint8_t* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t v = (static_cast<uint32_t>(data[i]) << 16) | (static_cast<uint32_t>(data[i + 1]) << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (size - i == 1) {
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    uint32_t v = (static_cast<uint32_t>(data[i]) << 16) | (static_cast<uint32_t>(data[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string CZplGraphicField::Z64(const uint8_t* data, size_t size) {
  uLongf packedSize = compressBound(static_cast<uLong>(size));
  std::vector<Bytef> packed(packedSize);
  if (compress2(packed.data(), &packedSize, data, static_cast<uLong>(size), kZ64Level) != Z_OK)
    return std::string();
  std::string text = Base64(packed.data(), packedSize);
  const uint16_t crc = Crc16(text);
  std::string out = ":Z64:" + text + ":";
  out += kHex[(crc >> 12) & 15];
  out += kHex[(crc >> 8) & 15];
  out += kHex[(crc >> 4) & 15];
  out += kHex[crc & 15];
  return out;
}

std::string CZplGraphicField::AsciiCompressed(const uint8_t* rows, int bytesPerRow, int rowCount) {
  std::string out;
  std::string row, prev;
  for (int r = 0; r < rowCount; ++r) {
    const uint8_t* p = rows + static_cast<size_t>(r) * static_cast<size_t>(bytesPerRow);
    row.clear();
    for (int i = 0; i < bytesPerRow; ++i) {
      row += kHex[p[i] >> 4];
      row += kHex[p[i] & 15];
    }
    if (r > 0 && row == prev) {
      out += ':';
      continue;
    }
    // A tail of two or more zeros (or ones) is written as ',' (or '!').
    size_t end = row.size();
    char tail = 0;
    size_t t = end;
    while (t > 0 && row[t - 1] == row[end - 1]) --t;
    if ((row[end - 1] == '0' || row[end - 1] == 'F') && end - t >= 2) {
      tail = row[end - 1] == '0' ? ',' : '!';
      end = t;
    }
    for (size_t i = 0; i < end;) {
      size_t j = i;
      while (j < end && row[j] == row[i]) ++j;
      PutRun(out, static_cast<int>(j - i), row[i]);
      i = j;
    }
    if (tail) out += tail;
    prev.swap(row);
  }
  return out;
}

std::string CZplGraphicField::Field(const uint8_t* rows, int bytesPerRow, int rowCount, int compression) {
  if (!rows || bytesPerRow <= 0 || rowCount <= 0) return std::string();
  const size_t total = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(rowCount);
  std::string data = compression == ZPL_GF_ASCII ? AsciiCompressed(rows, bytesPerRow, rowCount) : Z64(rows, total);
  if (data.empty()) return std::string();
  const long long n = static_cast<long long>(total);
  return "^GFA," + CZplText::Num(n) + "," + CZplText::Num(n) + "," + CZplText::Num(bytesPerRow) + "," + data;
}
