// Dialog units of the control library.
#include "util/DialogUnits.h"

// Converts rectangles between dialog units and pixels by a window's font, and fits one size into
// another. Both conversions first call GetFontBaseUnits, which stores the system's units before it
// tries the font, so a window without a font or a failed measurement leaves those in place.
// ScaleSizeToFit works alone.
void GetFontBaseUnits(CWnd* pWnd, SIZE* pBase) {
  if (!pBase) return;
  const LONG system = GetDialogBaseUnits();
  *pBase = SIZE{LOWORD(system), HIWORD(system)};
  auto font = pWnd && pWnd->m_hWnd ? reinterpret_cast<HFONT>(pWnd->SendMessage(WM_GETFONT)) : nullptr;
  if (!font) return;
  static const char16_t kSample[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst";
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  TEXTMETRICW tm{};
  // Half of 46 is added before dividing: an extent of 299 gives 322 / 46 = 7.
  if (old && GetTextExtentPoint32W(dc, kSample, 46, &extent) && GetTextMetricsW(dc, &tm)) {
    *pBase = SIZE{(extent.cx + 23) / 46, tm.tmHeight};
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
}

void DialogUnitsToPixels(CWnd* pWnd, RECT* r) {
  if (!r) return;
  SIZE base;
  GetFontBaseUnits(pWnd, &base);
  r->left = MulDiv(r->left, base.cx, 4);
  r->right = MulDiv(r->right, base.cx, 4);
  r->top = MulDiv(r->top, base.cy, 8);
  r->bottom = MulDiv(r->bottom, base.cy, 8);
}

void PixelsToDialogUnits(CWnd* pWnd, RECT* r) {
  if (!r) return;
  SIZE base;
  GetFontBaseUnits(pWnd, &base);
  if (base.cx <= 0 || base.cy <= 0) return;
  r->left = MulDiv(r->left, 4, base.cx);
  r->right = MulDiv(r->right, 4, base.cx);
  r->top = MulDiv(r->top, 8, base.cy);
  r->bottom = MulDiv(r->bottom, 8, base.cy);
}

void ScaleSizeToFit(SIZE* out, SIZE source, SIZE box) {
  // A source without area has no aspect ratio (and would divide by zero).
  if (source.cx <= 0 || source.cy <= 0) {
    *out = SIZE{0, 0};
    return;
  }
  // Cross-multiplying in 64 bits compares the ratios without division: 100 x 200 in 50 x 50 gives
  // 10000 > 5000, so the result is 25 x 50.
  if (static_cast<int64_t>(source.cy) * box.cx > static_cast<int64_t>(source.cx) * box.cy)
    *out = SIZE{MulDiv(source.cx, box.cy, source.cy), box.cy};
  else
    *out = SIZE{box.cx, MulDiv(source.cy, box.cx, source.cx)};
}
