// A 1-bit black-ink raster in the print system's raster stream format (version 3: native byte
// order, the whole 1796-byte page header, rows uncompressed), so that a raster label filter can
// be fed the very bitmap our driver prints. The page header is laid out here from the format's
// published field order; only the fields a label filter reads are filled in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace benchraster {

// Byte offsets of the page header fields written (all unsigned 32-bit unless said).
enum ERasterHeaderOffset : size_t {
  kMediaClass = 0,       // four 64-byte strings: media class, colour, type, output type
  kHWResolution = 276,   // [2]
  kNumCopies = 340,
  kPageSize = 352,       // [2], points
  kCupsWidth = 372,
  kCupsHeight = 376,
  kCupsBitsPerColor = 384,
  kCupsBitsPerPixel = 388,
  kCupsBytesPerLine = 392,
  kCupsColorOrder = 396,
  kCupsColorSpace = 400,
  kCupsNumColors = 420,
  kCupsPageSizeF = 428,  // [2] float, points
  kCupsPageSizeName = 1732,
  kHeaderSize = 1796,
};
static_assert(kCupsPageSizeName + 64 == kHeaderSize);

inline constexpr uint32_t kColorSpaceK = 3;  // black ink: 1 = a black dot

// Writes the page (`pages` times, each page its header and rows): rows holds height rows of
// (width + 7) / 8 bytes, most significant bit first, 1 = black. Answers false when the file
// cannot be written.
inline bool WriteCupsRaster(const std::string& path, uint32_t width, uint32_t height, uint32_t dpi, uint32_t copies,
                            const std::vector<uint8_t>& rows, int pages = 1) {
  const uint32_t bytesPerLine = (width + 7) / 8;
  if (rows.size() != size_t{bytesPerLine} * height) return false;
  std::vector<uint8_t> header(kHeaderSize, 0);
  auto u32 = [&](size_t at, uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
  auto f32 = [&](size_t at, float v) { std::memcpy(header.data() + at, &v, 4); };
  const float ptsW = static_cast<float>(width) * 72.0f / static_cast<float>(dpi);
  const float ptsH = static_cast<float>(height) * 72.0f / static_cast<float>(dpi);
  u32(kHWResolution, dpi);
  u32(kHWResolution + 4, dpi);
  u32(kNumCopies, copies);
  u32(kPageSize, static_cast<uint32_t>(ptsW + 0.5f));
  u32(kPageSize + 4, static_cast<uint32_t>(ptsH + 0.5f));
  u32(kCupsWidth, width);
  u32(kCupsHeight, height);
  u32(kCupsBitsPerColor, 1);
  u32(kCupsBitsPerPixel, 1);
  u32(kCupsBytesPerLine, bytesPerLine);
  u32(kCupsColorOrder, 0);
  u32(kCupsColorSpace, kColorSpaceK);
  u32(kCupsNumColors, 1);
  f32(kCupsPageSizeF, ptsW);
  f32(kCupsPageSizeF + 4, ptsH);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The sync word "RaS3" as a 32-bit value in this machine's byte order says: no byte swapping,
  // and the page header is the whole one. Version 1's "RaSt" announces the first 420 bytes only:
  // a reader takes the rest of the header as the page's first rows, and the page after it as
  // no page (of 100 pages, one printed).
  const uint32_t sync = 0x52615333;
  bool ok = std::fwrite(&sync, 1, 4, f) == 4;
  for (int page = 0; page < pages && ok; ++page)
    ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
         std::fwrite(rows.data(), 1, rows.size(), f) == rows.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace benchraster
