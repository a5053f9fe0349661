// Halftoning: the parameters from the device mode, the tone curves, and the ordered and
// error-diffusion conversion of a palette picture into a black-and-white one.
#include <cmath>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "platform/base/Math.h"
#include "spool/Halftone.h"

namespace {

const BYTE kPattern1[8][8] = {
    {254, 221, 143, 17, 4, 0, 39, 96},    {179, 197, 133, 21, 7, 12, 34, 104}, {113, 122, 79, 50, 25, 30, 54, 73},
    {47, 45, 59, 70, 171, 158, 91, 64},   {4, 0, 41, 100, 254, 237, 147, 19},  {9, 14, 36, 108, 187, 207, 137, 23},
    {27, 32, 54, 76, 117, 127, 83, 52},   {165, 153, 87, 62, 47, 43, 57, 67},
};
const BYTE kPattern2[4][4] = {
    {208, 16, 48, 144},
    {176, 80, 112, 155},
    {32, 128, 192, 0},
    {96, 124, 160, 64},
};
const BYTE kPattern3[8][8] = {
    {0, 131, 35, 163, 11, 139, 43, 171},    {195, 67, 227, 99, 203, 75, 235, 107},
    {51, 179, 19, 147, 59, 187, 27, 155},   {243, 115, 211, 83, 251, 123, 219, 91},
    {15, 143, 47, 175, 7, 135, 39, 167},    {207, 79, 239, 111, 199, 71, 231, 103},
    {63, 191, 31, 159, 55, 183, 23, 151},   {254, 127, 223, 95, 247, 119, 215, 87},
};

// The side length comes from the table's own type. Only the top left N by N cells are written, so
// readers must stay within matrixSize.
template <size_t N>
void SetMatrix(SHalftoneParams& p, const BYTE (&m)[N][N]) {
  p.matrixSize = static_cast<int>(N);
  for (size_t r = 0; r < N; ++r)
    for (size_t c = 0; c < N; ++c) p.matrix[r][c] = m[r][c];
}

// The grey level of each palette entry of a source through the tone curves; false when the
// source has no palette the conversion can use (more than 8 bits per pixel, or none at all).
bool PaletteGreys(const SHalftoneParams& p, const CDibImage& source, int (&greys)[256]) {
  const int bits = source.GetBitCount();
  if (bits != 1 && bits != 4 && bits != 8) return false;
  const int colors = source.GetColorCount();
  if (colors <= 0) return false;
  for (int i = 0; i < 256; ++i) {
    // Indices beyond the palette read as its last entry rather than outside it.
    const RGBQUAD& q = *source.GetColor(i < colors ? i : colors - 1);
    // Each channel goes through its own curve before the average is taken, and the added 1 rounds
    // to the nearest: 10, 10 and 11 sum to 31 and give 10. The curves must be built by now.
    greys[i] = (p.toneCurves[0][q.rgbRed] + p.toneCurves[1][q.rgbGreen] + p.toneCurves[2][q.rgbBlue] + 1) / 3;
  }
  return true;
}

// Both methods: a 1-bit target filled black, each target pixel mapped onto its source pixel.
template <class Method>
int Halftone(const SHalftoneParams& p, const CDibImage& source, CDibImage& target, Method&& method) {
  // All checks, the palette's included, come before the fill, so a refused conversion leaves the
  // target as it was.
  if (source.IsEmpty() || target.IsEmpty() || target.GetBitCount() != 1) return 0;
  // A bitmap's height may be negative to mark its row order, so only its magnitude is used for
  // scaling.
  const int sw = source.GetWidth(), sh = std::abs(source.GetHeight());
  const int tw = target.GetWidth(), th = std::abs(target.GetHeight());
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return 0;
  int greys[256];
  if (!PaletteGreys(p, source, greys)) return 0;
  std::vector<int> columns(static_cast<size_t>(tw));
  // MulDiv rounds to the nearest, which can land one past the last column: with a source 1 wide
  // and a target 2 wide, x = 1 gives 0.5, rounded to 1 and brought back to 0. Working the columns
  // out once spares a division per pixel.
  for (int x = 0; x < tw; ++x) columns[static_cast<size_t>(x)] = std::min(MulDiv(x, sw, tw), sw - 1);
  // The methods can only set white pixels through the callback, so black has to be there
  // beforehand.
  target.Fill(0);
  auto grey = [&](int x, int y) {
    const int sy = std::min(MulDiv(y, sh, th), sh - 1);
    const DWORD index = source.GetPixel(sy, columns[static_cast<size_t>(x)]);
    // The mask keeps the index inside the 256 greys, whatever GetPixel returns.
    return greys[index & 0xFF];
  };
  auto white = [&](int x, int y) { target.SetPixel(y, x, 1); };
  method(tw, th, grey, white);
  return 1;
}

}  // namespace

// Maps -100 to 100 onto a gamma of 0.10 to 20.00, with 0 giving exactly 1.00. The two halves have
// different slopes: -50 gives 10 + 45 = 55, so 0.55, while 50 gives 100 + 950 = 1050, so 10.50.
// Values outside the range are clamped first.
double BrightnessToGamma(int b) {
  b = std::clamp(b, -100, 100);
  const int g = b >= 0 ? 100 + (b * 1900 + 50) / 100 : 10 + ((b + 100) * 90 + 50) / 100;
  return g / 100.0;
}

// Resets the whole structure, tone curves included, so BuildToneCurves has to run after this and
// before HalftoneBitmap.
int CDev::InitHalftone(SHalftoneParams* params) {
  SHalftoneParams& p = *params;
  p = SHalftoneParams{};
  const DEVMODEW* dm = DevModePublic(pDevMode.get());
  const SDrvPrivateDevMode* priv = DevModePrivate(pDevMode.get());
  // Every dither type other than diffusion uses the ordered method; the type then decides only
  // which matrix it gets.
  p.method = dm->dmDitherType == kDitherDiffusion ? kHalftoneErrorDiffusion : kHalftoneOrdered;
  const double g = BrightnessToGamma(priv->nBrightness);
  p.gamma[0] = p.gamma[1] = p.gamma[2] = g;
  if (dm->dmDitherType == kDitherCoarse) {
    p.matrixSize = 8;
    // The same threshold in every cell leaves no pattern in the matrix.
    for (auto& row : p.matrix)
      for (BYTE& t : row) t = 128;
  } else if (dm->dmDitherType == kDitherPatterned) {
    // An unknown pattern number is no error: the matrix stays as the reset structure has it.
    switch (priv->nHalftonePattern) {
      case 1:
        SetMatrix(p, kPattern1);
        break;
      case 2:
        SetMatrix(p, kPattern2);
        break;
      case 3:
        SetMatrix(p, kPattern3);
        break;
      default:
        break;
    }
  }
  return 1;
}

int CDev::BuildToneCurves(SHalftoneParams* params) {
  for (int c = 0; c < 3; ++c) BuildToneCurve(params->toneCurves[c], params->gamma[c], params->brightness, params->contrast);
  return 1;
}

// Fills all 256 entries with 255 * 4^(contrast/100) * (i/255 + brightness/100)^(1/gamma), rounded
// and limited to a byte. With gamma 2 and no brightness or contrast, entry 64 becomes 128;
// contrast 100 multiplies by 4, and -100 divides by 4.
int CDev::BuildToneCurve(BYTE* table, double gamma, double brightness, double contrast) {
  const double k = 255.0 * std::pow(4.0, contrast / 100.0);
  // A gamma of 0 or less has no curve; it is read as 1.
  const double exponent = gamma > 0 ? 1.0 / gamma : 1.0;
  for (int i = 0; i < 256; ++i) {
    double x = i / 255.0 + brightness / 100.0;
    // A negative base with a fractional exponent would make pow return NaN, so dark entries stop
    // at 0.
    if (x < 0) x = 0;
    const double v = std::floor(k * std::pow(x, exponent) + 0.5);
    // Brightness or contrast can push the value far above 255, and the clamp must come before the
    // cast, which would otherwise be undefined.
    table[i] = static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
  }
  return 1;
}

// Picks the conversion by the method InitHalftone chose; an unknown method returns 0 and leaves
// the target alone.
int CDev::HalftoneBitmap(SHalftoneParams* params, const CDibImage& source, CDibImage& target) {
  switch (params->method) {
    case kHalftoneOrdered:
      return HalftoneOrdered(params, source, target);
    case kHalftoneErrorDiffusion:
      return HalftoneErrorDiffusion(params, source, target);
    default:
      return 0;
  }
}

int CDev::HalftoneOrdered(SHalftoneParams* params, const CDibImage& source, CDibImage& target) {
  const SHalftoneParams& p = *params;
  return Halftone(p, source, target, [&](int w, int h, auto& grey, auto& white) {
    halftone::Ordered(w, h, p.matrix, p.matrixSize, grey, white);
  });
}

// No matrix is passed on, so the pattern setting has no effect here; the tone curves still apply
// through the greys.
int CDev::HalftoneErrorDiffusion(SHalftoneParams* params, const CDibImage& source, CDibImage& target) {
  return Halftone(*params, source, target,
                  [&](int w, int h, auto& grey, auto& white) { halftone::ErrorDiffusion(w, h, grey, white); });
}
