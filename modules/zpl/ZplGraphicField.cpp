// Encoders of the ^GF graphic field.
#include "modules/zpl/ZplGraphicField.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "modules/zpl/ZplDeflater.h"
#include "modules/zpl/ZplDevMode.h"
#include "modules/zpl/ZplText.h"

namespace {

const char kHex[] = "0123456789ABCDEF";
// What Z64 text takes besides the base64 of its stream's blocks: ":Z64:", ":" and the CRC, and
// the base64 of the stream's header and checksum, rounded up.
constexpr size_t kZ64OwnCharacters = 26;
// Fields up to this size are tried as hexadecimal text whatever their Z64 text.
constexpr size_t kHexTriedBytes = 4096;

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
  std::string out;
  AppendBase64(out, data, size);
  return out;
}

void CZplGraphicField::AppendBase64(std::string& out, const uint8_t* data, size_t size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t start = out.size();
  out.resize(start + (size + 2) / 3 * 4);
  char* o = out.data() + start;
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (static_cast<uint32_t>(data[i]) << 16) | (static_cast<uint32_t>(data[i + 1]) << 8) | data[i + 2];
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (size - i == 1) {
    const uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (size - i == 2) {
    const uint32_t v = (static_cast<uint32_t>(data[i]) << 16) | (static_cast<uint32_t>(data[i + 1]) << 8);
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = '=';
  }
}

std::string CZplGraphicField::Z64(CZplDeflater& deflater, const uint8_t* data, size_t size) {
  std::string out;
  return AppendZ64(out, deflater, data, size) ? out : std::string();
}

bool CZplGraphicField::AppendZ64(std::string& out, CZplDeflater& deflater, const uint8_t* data, size_t size,
                                 size_t pictureBytes) {
  const size_t start = out.size();
  // Room for the text of a stream that stays within its bound, so that the text is not moved
  // (and held twice) as it grows.
  out.reserve(start + kZ64OwnCharacters + (size + size / 16 + 64 + 2) / 3 * 4);
  out += ":Z64:";
  const size_t text = out.size();
  // Base64 goes by groups of three bytes: a piece's last one or two bytes wait for the next.
  uint8_t carry[3];
  size_t carried = 0;
  const bool ok = deflater.Deflate(data, size, [&](const uint8_t* p, size_t n) {
    while (carried > 0 && carried < 3 && n > 0) {
      carry[carried++] = *p++;
      --n;
    }
    if (carried == 3) {
      AppendBase64(out, carry, 3);
      carried = 0;
    }
    const size_t whole = n / 3 * 3;
    AppendBase64(out, p, whole);
    for (size_t i = whole; i < n; ++i) carry[carried++] = p[i];
  }, pictureBytes);
  if (!ok) {
    out.resize(start);
    return false;
  }
  AppendBase64(out, carry, carried);
  const uint16_t crc = Crc16(std::string_view(out).substr(text));
  out += ':';
  out += kHex[(crc >> 12) & 15];
  out += kHex[(crc >> 8) & 15];
  out += kHex[(crc >> 4) & 15];
  out += kHex[crc & 15];
  return true;
}

std::string CZplGraphicField::AsciiCompressed(const uint8_t* rows, int bytesPerRow, int rowCount) {
  std::string out;
  AppendAsciiCompressed(out, rows, bytesPerRow, rowCount, std::string::npos);
  return out;
}

bool CZplGraphicField::AppendAsciiCompressed(std::string& out, const uint8_t* rows, int bytesPerRow, int rowCount,
                                             size_t limit) {
  const size_t start = out.size();
  std::string row, prev;
  for (int r = 0; r < rowCount; ++r) {
    if (out.size() - start > limit) {
      out.resize(start);
      return false;
    }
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
  if (out.size() - start > limit) {
    out.resize(start);
    return false;
  }
  return true;
}

bool CZplGraphicField::DarkestPart(const uint8_t* rows, int bytesPerRow, int rowCount, int width, RECT& part) {
  if (!rows || bytesPerRow <= 0 || rowCount <= 0 || width <= 0 || width > bytesPerRow * 8) return false;
  constexpr int kBand = 8;
  const int bands = (rowCount + kBand - 1) / kBand;
  const size_t columns = static_cast<size_t>(bytesPerRow);
  // Black dots less white ones in each byte column of each band.
  std::vector<int> excess(static_cast<size_t>(bands) * columns, 0);
  for (int y = 0; y < rowCount; ++y) {
    const uint8_t* row = rows + static_cast<size_t>(y) * columns;
    int* band = excess.data() + static_cast<size_t>(y / kBand) * columns;
    for (int i = 0; i < bytesPerRow; ++i) {
      const int dots = std::min(8, width - i * 8);
      band[i] += dots > 0 ? 2 * std::popcount(row[i]) - dots : 0;
    }
  }
  // The largest sum over a rectangle of cells: every run of bands, its columns' sums scanned
  // for their best run (Kadane).
  long long best = 0;
  std::vector<long long> sums(columns);
  for (int top = 0; top < bands; ++top) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int bottom = top; bottom < bands; ++bottom) {
      const int* band = excess.data() + static_cast<size_t>(bottom) * columns;
      long long run = 0;
      int from = 0;
      for (int i = 0; i < bytesPerRow; ++i) {
        sums[static_cast<size_t>(i)] += band[i];
        if (run <= 0) {
          run = sums[static_cast<size_t>(i)];
          from = i;
        } else {
          run += sums[static_cast<size_t>(i)];
        }
        if (run > best) {
          best = run;
          part = RECT{from * 8, top * kBand, std::min(width, (i + 1) * 8), std::min(rowCount, (bottom + 1) * kBand)};
        }
      }
    }
  }
  return best > 0;
}

void CZplGraphicField::ReversePart(uint8_t* rows, int bytesPerRow, const RECT& part) {
  if (part.left < 0 || part.left % 8 != 0 || part.right <= part.left || part.right > bytesPerRow * 8) return;
  const int last = (part.right - 1) / 8;
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - (part.right - 1) % 8));
  for (int y = std::max<int>(part.top, 0); y < part.bottom; ++y) {
    uint8_t* row = rows + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow);
    for (int i = part.left / 8; i < last; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    row[last] ^= lastMask;
  }
}

std::string CZplGraphicField::Field(const uint8_t* rows, int bytesPerRow, int rowCount, int compression,
                                    CZplDeflater& deflater) {
  std::string out;
  return AppendField(out, rows, bytesPerRow, rowCount, compression, deflater) ? out : std::string();
}

bool CZplGraphicField::AppendField(std::string& out, const uint8_t* rows, int bytesPerRow, int rowCount,
                                   int compression, CZplDeflater& deflater, size_t pictureBytes) {
  if (!rows || bytesPerRow <= 0 || rowCount <= 0) return false;
  const size_t total = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(rowCount);
  const size_t start = out.size();
  const std::string n = CZplText::Num(static_cast<long long>(total));
  out += "^GFA," + n + "," + n + "," + CZplText::Num(bytesPerRow) + ",";
  const size_t data = out.size();
  if (compression == ZPL_GF_ASCII) {
    AppendAsciiCompressed(out, rows, bytesPerRow, rowCount, std::string::npos);
  } else if (AppendZ64(out, deflater, rows, total, pictureBytes)) {
    // The hexadecimal text is tried on small fields (where Z64's own 26 characters weigh most)
    // and on line art, whose Z64 text takes less than a character in four bytes; a photo's larger
    // fields, whose text would take about two characters a byte, are not.
    const size_t z64 = out.size() - data;
    if (total <= kHexTriedBytes || z64 < total / 4) {
      std::string hex;
      hex.reserve(z64 + 2 * static_cast<size_t>(bytesPerRow) + 16);  // it stops in the row that passes z64
      if (AppendAsciiCompressed(hex, rows, bytesPerRow, rowCount, z64 - 1)) {
        out.resize(data);
        out += hex;
      }
    }
  }
  if (out.size() == data) {
    out.resize(start);
    return false;
  }
  return true;
}
