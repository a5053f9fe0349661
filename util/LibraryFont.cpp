// The control library's dialog font.
#include "util/LibraryFont.h"

#include "platform/gdi/Objects.h"

namespace {

// The font handle belongs to the layer's object table, which frees it when the process ends.
struct LibraryFont {
  HFONT font = nullptr;
  TEXTMETRICW metrics{};
};

LibraryFont& TheFont() {
  static LibraryFont font;
  return font;
}

}  // namespace

SIZE DecipointsToPixels(SIZE decipoints) {
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return SIZE{MulDiv(decipoints.cx, dpiX, 720), MulDiv(decipoints.cy, dpiY, 720)};
}

void CreateLibraryFont() {
  LibraryFont& state = TheFont();
  if (state.font) return;
  LOGFONTW system{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof system, &system);
  LOGFONTW font{};
  font.lfCharSet = system.lfCharSet;
  font.lfHeight = DecipointsToPixels(SIZE{0, system.lfCharSet == SHIFTJIS_CHARSET ? -100 : -80}).cy;
  lstrcpynW(font.lfFaceName, u"MS Shell Dlg", LF_FACESIZE);
  state.font = CreateFontIndirectW(&font);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, state.font);
  GetTextMetricsW(screen, &state.metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
}

HFONT GetLibraryFontHandle() {
  CreateLibraryFont();
  return TheFont().font;
}

const TEXTMETRICW* GetLibraryTextMetrics() {
  CreateLibraryFont();
  return &TheFont().metrics;
}
