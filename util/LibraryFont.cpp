// The control library's dialog font.
#include "util/LibraryFont.h"

#include <cstdlib>

#include "platform/gdi/Objects.h"

// Keeps one shared dialog font that is made on first request and handed out as an object, a handle
// or its measured metrics. Each getter goes through CreateLibraryFont, which returns at once while
// the font exists, so callers need no set-up step. ReleaseLibraryFont empties the object, and the
// next getter builds and measures the font again.
CFont g_libraryFont;

namespace {

TEXTMETRICW g_libraryMetrics{};

}  // namespace

SIZE DecipointsToPixels(SIZE decipoints) {
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return SIZE{MulDiv(decipoints.cx, dpiX, 720), MulDiv(decipoints.cy, dpiY, 720)};
}

void CreateLibraryFont() {
  if (g_libraryFont.m_hObject) return;
  LOGFONTW system{};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof system, &system);
  LOGFONTW font{};
  font.lfCharSet = system.lfCharSet;
  // A negative height asks for character height, not cell height: at 96 dpi, -80 becomes -11 and
  // -100 becomes -13.
  font.lfHeight = DecipointsToPixels(SIZE{0, system.lfCharSet == SHIFTJIS_CHARSET ? -100 : -80}).cy;
  lstrcpynW(font.lfFaceName, u"MS Shell Dlg", LF_FACESIZE);
  // On failure the object stays empty, so the next getter tries again.
  if (!g_libraryFont.CreateFontIndirect(&font)) return;
  // The framework's object map exists now: a release registered after it runs before it goes
  // (and, inside a module, when the module is unloaded).
  static const bool releaseAtExit = std::atexit(&ReleaseLibraryFont) == 0;
  (void)releaseAtExit;
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, g_libraryFont.m_hObject);
  GetTextMetricsW(screen, &g_libraryMetrics);
  // The font must leave the screen context before that is released.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
}

void ReleaseLibraryFont() { g_libraryFont.DeleteObject(); }

CFont* GetLibraryFont() {
  CreateLibraryFont();
  return &g_libraryFont;
}

HFONT GetLibraryFontHandle() {
  CreateLibraryFont();
  return static_cast<HFONT>(g_libraryFont.m_hObject);
}

BOOL IsJapaneseDialogFont() {
  LOGFONTW lf{};
  HFONT font = GetLibraryFontHandle();
  if (!font || !::GetObjectW(font, sizeof(lf), &lf)) return FALSE;
  return lf.lfCharSet == SHIFTJIS_CHARSET;
}

const TEXTMETRICW* GetLibraryTextMetrics() {
  CreateLibraryFont();
  return &g_libraryMetrics;
}
