// The halftoning parameters a device derives from its device mode: the method, the threshold
// matrix and the three tone curves that turn the user's brightness into grey levels.
#pragma once

#include "abi/Halftone.h"
#include "platform/Win.h"

enum : int {
  kHalftoneOrdered = 1,
  kHalftoneErrorDiffusion = 2,
};

struct SHalftoneParams {
  double contrast;    // percent
  double brightness;  // offset in percent
  double gamma[3];    // red, green, blue
  int method;         // kHalftoneOrdered or kHalftoneErrorDiffusion
  int matrixSize;     // 8 or 4; 0 without a matrix
  BYTE matrix[halftone::kMaxMatrix][halftone::kMaxMatrix];
  BYTE toneCurves[3][256];  // red, green, blue
};

// The dither types of the device mode that choose the method and matrix.
enum : DWORD {
  kDitherCoarse = 1,      // one fixed threshold of 128
  kDitherPatterned = 3,   // the threshold pattern of the private part
  kDitherDiffusion = 5,   // error diffusion
};

// The gamma a brightness of -100..100 gives (0.10 .. 20.00, 1.00 for 0).
double BrightnessToGamma(int brightness);
