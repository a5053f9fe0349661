// The measuring font of text items that carry their own logical font: metrics given by the
// record, or a font created from the system's fonts in a memory context.
#include "spool/MeasureFont.h"

#include "platform/gdi/Fonts.h"

// Both FromMetrics and Create start here, so a refilled object first gives up the context and font
// it held.
void SMeasureFont::Clear() {
  Release();
  LogFont = LOGFONTW{};
  Metrics = TEXTMETRICW{};
  bValid = 0;
}

void SMeasureFont::FromMetrics(const LOGFONTW& font, int height, int ascent, int descent, int aveWidth) {
  Clear();
  LogFont = font;
  Metrics.tmHeight = height;
  Metrics.tmAscent = ascent;
  Metrics.tmDescent = descent;
  Metrics.tmAveCharWidth = aveWidth;
  bValid = 1;
}

BOOL SMeasureFont::Create(const LOGFONTW& font) {
  Clear();
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return FALSE;
  // The handles stay in locals until both exist, so a failure leaves the members empty and only
  // the context to delete.
  HFONT created = CreateFontIndirectW(&font);
  if (!created) {
    DeleteDC(dc);
    return FALSE;
  }
  hDC = dc;
  hFont = created;
  hOldFont = SelectObject(dc, created);
  LogFont = font;
  // Unreadable metrics do not fail the call; the fallback width in GetABCWidths is then 0.
  if (!GetTextMetricsW(dc, &Metrics)) Metrics = TEXTMETRICW{};
  bValid = 1;
  return TRUE;
}

void SMeasureFont::Release() {
  if (!hDC) return;
  // GDI does not delete a font properly while it is selected into a context, so the old one goes
  // back first.
  if (hOldFont) SelectObject(hDC, hOldFont);
  if (hFont) DeleteObject(hFont);
  DeleteDC(hDC);
  hDC = nullptr;
  hFont = nullptr;
  hOldFont = nullptr;
}

void SMeasureFont::GetABCWidths(UINT first, UINT last, SMeasureABC* out) const {
  if (!out || last < first) return;
  // Both ends count: 65 to 67 fills three entries of out.
  const size_t count = static_cast<size_t>(last - first) + 1;
  if (hDC) {
    for (size_t i = 0; i < count; ++i) {
      const UINT ch = first + static_cast<UINT>(i);
      ABC abc = {};
      // Asking one character at a time confines a failure to its own entry.
      if (GetCharABCWidthsW(hDC, ch, ch, &abc)) {
        out[i] = SMeasureABC{abc.abcA, static_cast<int>(abc.abcB), abc.abcC};
      } else {
        out[i] = SMeasureABC{0, Metrics.tmAveCharWidth, 0};
      }
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) out[i] = SMeasureABC{0, Metrics.tmAveCharWidth, 0};
}
