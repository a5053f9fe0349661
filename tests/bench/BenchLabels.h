// What the label benchmarks share: the two kinds of label they measure and the photo-like
// picture of the photo label.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace benchlabels {

// kPhotoHalftone: the photo label with its picture halftoned as the printer's device mode says.
enum ELabelKind : int64_t { kPhoto = 0, kSparse = 1, kPhotoHalftone = 2 };

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The photo's grey at pixel (x, y): smooth shading, rings and fine noise from `seed`, so that the
// dither has work everywhere.
inline uint8_t PhotoGrey(int x, int y, int width, int height, uint32_t& seed) {
  const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
  const double r = std::hypot(u - 0.45, v - 0.4);
  double g = 128 + 90 * std::cos(r * 25) * (1 - r) + 60 * (u - v);
  seed = seed * 1664525u + 1013904223u;
  g += static_cast<int>(seed >> 27) - 16;
  return static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
}

// An 8-bit grey BMP of the photo.
inline std::vector<uint8_t> PhotoBmp(int width, int height) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t offset = 14 + 40 + 256 * 4;
  const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(offset + imageSize);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, offset + imageSize, 4);
  PutLe(out, 0, 4);
  PutLe(out, offset, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(width), 4);
  PutLe(out, static_cast<uint32_t>(height), 4);  // rows bottom to top
  PutLe(out, 1, 2);
  PutLe(out, 8, 2);
  PutLe(out, 0, 4);
  PutLe(out, imageSize, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 256, 4);
  PutLe(out, 0, 4);
  for (uint32_t i = 0; i < 256; ++i) PutLe(out, i | i << 8 | i << 16, 4);
  uint32_t seed = 12345;
  for (int row = height - 1; row >= 0; --row) {
    for (int x = 0; x < width; ++x) out.push_back(PhotoGrey(x, row, width, height, seed));
    for (uint32_t pad = static_cast<uint32_t>(width); pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace benchlabels
