// Dialog units and size fitting.
#include "util/DialogUnits.h"

void GetFontBaseUnits(HWND window, SIZE* base) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  if (!font) {
    const LONG units = GetDialogBaseUnits();
    *base = SIZE{LOWORD(units), HIWORD(units)};
    return;
  }
  static const WCHAR kSample[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst";
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SIZE extent{};
  GetTextExtentPoint32W(screen, kSample, 46, &extent);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  *base = SIZE{(extent.cx + 23) / 46, metrics.tmHeight};
}

void DialogUnitsToPixels(HWND window, RECT* rect) {
  SIZE base{};
  GetFontBaseUnits(window, &base);
  rect->left = MulDiv(rect->left, base.cx, 4);
  rect->right = MulDiv(rect->right, base.cx, 4);
  rect->top = MulDiv(rect->top, base.cy, 8);
  rect->bottom = MulDiv(rect->bottom, base.cy, 8);
}

void PixelsToDialogUnits(HWND window, RECT* rect) {
  SIZE base{};
  GetFontBaseUnits(window, &base);
  rect->left = MulDiv(rect->left, 4, base.cx);
  rect->right = MulDiv(rect->right, 4, base.cx);
  rect->top = MulDiv(rect->top, 8, base.cy);
  rect->bottom = MulDiv(rect->bottom, 8, base.cy);
}

void ScaleSizeToFit(SIZE* out, SIZE source, SIZE box) {
  // A source without area has no aspect ratio (and would divide by zero).
  if (source.cx <= 0 || source.cy <= 0) {
    *out = SIZE{0, 0};
    return;
  }
  if (static_cast<int64_t>(source.cy) * box.cx > static_cast<int64_t>(source.cx) * box.cy)
    *out = SIZE{MulDiv(source.cx, box.cy, source.cy), box.cy};
  else
    *out = SIZE{box.cx, MulDiv(source.cy, box.cx, source.cx)};
}
