// The two ways a grey picture becomes black and white dots: ordered dithering with a threshold
// matrix, and error diffusion with a fixed seven-part split. The driver (its halftone preview
// and the device-mode block) and the graphics module both halftone through these, so a picture
// prints the same dots wherever it is converted.
//
// grey(x, y) gives the grey level 0..255 of target pixel (x, y) after the tone curves; white(x,
// y) marks a target pixel white (every pixel starts black). Sizes that are not positive do
// nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace halftone {

// Largest threshold matrix side.
inline constexpr int kMaxMatrix = 16;

// Ordered dithering: a pixel is white when its threshold is below its grey level. A matrix size
// outside 1..16 does nothing.
template <class Grey, class White>
void Ordered(int width, int height, const uint8_t (&matrix)[kMaxMatrix][kMaxMatrix], int size, Grey&& grey,
             White&& white) {
  if (width <= 0 || height <= 0 || size < 1 || size > kMaxMatrix) return;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = matrix[y % size];
    for (int x = 0; x < width; ++x)
      if (static_cast<int>(row[x % size]) < grey(x, y)) white(x, y);
  }
}

// The seven parts of an error, in the order they are spread: current[x + 1], current[x + 2],
// next[x], next[x + 1], next[x + 2], next[x + 3], next[x + 4]. They add up to e.
struct SErrorSplit {
  int part[7];
};
inline SErrorSplit SplitError(int e) {
  const int p1 = e / 4;
  const int p7 = e / 16;
  const int p3 = e / 16;
  const int r = e - p1 - 2 * p3;
  const int h = r / 2;
  const int p4 = r / 5;
  const int p2 = h - p4;
  const int s = r - h;
  const int p5 = s * 3 / 5;
  const int p6 = s - p5;
  return SErrorSplit{{p1, p2, p3, p4, p5, p6, p7}};
}

// Error diffusion, left to right on every row; the next row's share starts at the pixel's own
// column. Two rows of errors with ten spare entries at each end.
template <class Grey, class White>
void ErrorDiffusion(int width, int height, Grey&& grey, White&& white) {
  if (width <= 0 || height <= 0) return;
  constexpr int kSpare = 10;
  std::vector<int> rowA(static_cast<size_t>(width) + 2 * kSpare, 0);
  std::vector<int> rowB(rowA.size(), 0);
  int* current = rowA.data() + kSpare;
  int* next = rowB.data() + kSpare;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int v = grey(x, y) + current[x];
      int e = v;
      if (v >= 128) {
        white(x, y);
        e = v - 255;
      }
      if (e == 0) continue;
      const SErrorSplit s = SplitError(e);
      current[x + 1] += s.part[0];
      current[x + 2] += s.part[1];
      next[x] += s.part[2];
      next[x + 1] += s.part[3];
      next[x + 2] += s.part[4];
      next[x + 3] += s.part[5];
      next[x + 4] += s.part[6];
    }
    std::fill(current - kSpare, current + width + kSpare, 0);
    std::swap(current, next);
  }
}

}  // namespace halftone
