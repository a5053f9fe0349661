// The pictures of the side-by-side table, one pixel per dot of their label: the photo (8-bit
// grey, benchlabels::PhotoGrey, or dithered to one bit), a sparse picture (1-bit, white with two
// black bars), the sparse picture in a frame, sparse lines and the line art of a form, written as PNG files.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/bench/BenchLabels.h"

namespace benchpictures {

inline void PutBe(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
}

inline void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBe(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBe(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A grey PNG of `bits` (1 or 8) per pixel from rows of packed pixels (filter 0 on every row).
inline bool WritePng(const std::string& path, uint32_t width, uint32_t height, int bits, const std::vector<uint8_t>& rows) {
  const size_t stride = (size_t{width} * bits + 7) / 8;
  std::string raw;
  raw.reserve((stride + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.append(reinterpret_cast<const char*>(rows.data()) + y * stride, stride);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBe(header, width);
  PutBe(header, height);
  header += static_cast<char>(bits);
  header += std::string("\0\0\0\0", 4);  // grey, deflate, filter 0, not interlaced
  header.resize(13);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

inline std::vector<uint8_t> PhotoRows(int width, int height) {
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[static_cast<size_t>(y) * width + x] = benchlabels::PhotoGrey(x, y, width, height, seed);
  return rows;
}

// The photo dithered to one bit a pixel (error diffusion), as a user who dithers elsewhere hands it
// over: rows of packed pixels, 1 = white.
inline std::vector<uint8_t> OneBitPhotoRows(int width, int height) {
  const std::vector<uint8_t> grey = PhotoRows(width, height);
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> rows(stride * height, 0);
  std::vector<int> error(static_cast<size_t>(width) + 2, 0), next(error.size(), 0);
  for (int y = 0; y < height; ++y) {
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < width; ++x) {
      const int value = grey[static_cast<size_t>(y) * width + x] + error[static_cast<size_t>(x) + 1] / 16;
      const bool white = value >= 128;
      if (white) rows[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      const int e = value - (white ? 255 : 0);
      error[static_cast<size_t>(x) + 2] += e * 7;
      next[static_cast<size_t>(x)] += e * 3;
      next[static_cast<size_t>(x) + 1] += e * 5;
      next[static_cast<size_t>(x) + 2] += e;
    }
    std::swap(error, next);
  }
  return rows;
}

// Two black bars where the sparse label has its fills: one from 10 % to 30 % of the width at
// 6.5 % of the height, one from 60 % to 90 % at 85 %, each 2 % of the height tall.
inline std::vector<uint8_t> SparseRows(int width, int height) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> rows(stride * height, 0xFF);
  auto bar = [&](double x0, double x1, double y0) {
    const int top = static_cast<int>(y0 * height), bottom = std::max(top + 1, static_cast<int>((y0 + 0.02) * height));
    for (int y = top; y < bottom && y < height; ++y)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x)
        rows[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  bar(0.10, 0.30, 0.065);
  bar(0.60, 0.90, 0.85);
  return rows;
}

// The sparse picture inside a frame: a line of `line` dots, `inset` dots inside the edges.
inline std::vector<uint8_t> FramedRows(int width, int height, int inset, int line) {
  std::vector<uint8_t> rows = SparseRows(width, height);
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  auto black = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
        rows[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  black(inset, inset, width - inset, inset + line);
  black(inset, height - inset - line, width - inset, height - inset);
  black(inset, inset, inset + line, height - inset);
  black(width - inset - line, inset, width - inset, height - inset);
  return rows;
}

// Sparse lines, `dpi` dots an inch: rules 0.25 mm thick scattered over a white label, as the
// line art of a small label has them (a rule under a heading, two columns of rules, dividers
// between them, a few short ticks), each far enough from the others that the page's split cuts
// them apart: a label of many small pieces.
inline std::vector<uint8_t> LinesRows(int width, int height, int dpi) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> rows(stride * height, 0xFF);
  const int rule = std::max(1, static_cast<int>(0.25 * dpi / 25.4 + 0.5));
  auto black = [&](double x0, double y0, double x1, double y1) {
    const int left = static_cast<int>(x0 * width), right = std::max(left + rule, static_cast<int>(x1 * width));
    const int top = static_cast<int>(y0 * height), bottom = std::max(top + rule, static_cast<int>(y1 * height));
    for (int y = top; y < std::min(bottom, height); ++y)
      for (int x = left; x < std::min(right, width); ++x) rows[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  black(0.05, 0.12, 0.60, 0);    // the heading's rule
  black(0.05, 0.35, 0.42, 0);    // the left column's rules
  black(0.05, 0.58, 0.42, 0);
  black(0.58, 0.35, 0.95, 0);    // the right column's
  black(0.58, 0.58, 0.95, 0);
  black(0.50, 0.30, 0, 0.65);    // the divider between the columns
  black(0.05, 0.85, 0.95, 0);    // the footer's rule
  black(0.25, 0.88, 0, 0.95);    // dividers in the footer
  black(0.75, 0.88, 0, 0.95);
  for (double x : {0.80, 0.85, 0.90}) black(x, 0.05, 0, 0.10);  // ticks in the corner
  return rows;
}

// Line art of a form, `dpi` dots an inch: a frame 1 mm inside the edges, a rule across every 8 mm,
// and in each of those rows a check box and a few short strokes where words would stand, so that
// its pieces grow with its length as a real form's do.
inline std::vector<uint8_t> FormRows(int width, int height, int dpi) {
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> rows(stride * height, 0xFF);
  auto black = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
        rows[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  auto mm = [dpi](double v) { return static_cast<int>(v * dpi / 25.4 + 0.5); };
  const int inset = mm(1), line = std::max(1, mm(0.5)), rule = std::max(1, mm(0.25));
  black(inset, inset, width - inset, inset + line);
  black(inset, height - inset - line, width - inset, height - inset);
  black(inset, inset, inset + line, height - inset);
  black(width - inset - line, inset, width - inset, height - inset);
  uint32_t seed = 2024;
  for (int top = mm(8); top + mm(8) < height; top += mm(8)) {
    black(inset, top, width - inset, top + rule);
    // The check box, 3 mm, and strokes of 2 to 12 mm, 1.5 mm tall, with gaps of 4 to 10 mm.
    const int boxTop = top + mm(2.5), box = mm(3);
    black(mm(4), boxTop, mm(4) + box, boxTop + rule);
    black(mm(4), boxTop + box - rule, mm(4) + box, boxTop + box);
    black(mm(4), boxTop, mm(4) + rule, boxTop + box);
    black(mm(4) + box - rule, boxTop, mm(4) + box, boxTop + box);
    for (int x = mm(12); x < width - mm(14);) {
      seed = seed * 1664525u + 1013904223u;
      const int length = mm(2 + (seed >> 24) % 11);
      black(x, top + mm(3), std::min(x + length, width - mm(4)), top + mm(4.5));
      x += length + mm(4 + (seed >> 16) % 7);
    }
  }
  return rows;
}

}  // namespace benchpictures
