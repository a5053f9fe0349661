// Soft-font download: working through the printer's soft-font list (fonts marked for removal
// removed, pending ones downloaded), the check that Windows selects the very face an entry
// names, and the size and copy of a font's file data.
#include <memory>

#include "driver/Dev.h"

namespace {

constexpr int kFontDataBlock = 2048;

// A font of the logical font selected into the screen context while the object lives; the
// previous font comes back, the new one is deleted and the context released when it goes.
class CSelectedFont {
 public:
  explicit CSelectedFont(const LOGFONTW& font) : m_hDC(::GetDC(nullptr)), m_hFont(CreateFontIndirectW(&font)) {
    if (m_hDC && m_hFont) m_hOld = SelectObject(m_hDC, m_hFont);
  }
  ~CSelectedFont() {
    if (m_hDC && m_hOld) SelectObject(m_hDC, m_hOld);
    if (m_hFont) DeleteObject(m_hFont);
    if (m_hDC) ReleaseDC(nullptr, m_hDC);
  }
  CSelectedFont(const CSelectedFont&) = delete;
  CSelectedFont& operator=(const CSelectedFont&) = delete;
  HDC GetSelectedDC() const { return m_hOld ? m_hDC : nullptr; }
  // Whether the face selected is the one asked for (Windows substitutes missing faces).
  bool IsFace(const LOGFONTW& font) const {
    if (!GetSelectedDC()) return false;
    WCHAR face[LF_FACESIZE] = {};
    if (GetTextFaceW(m_hDC, LF_FACESIZE, face) <= 0) return false;
    return QvCompareNoCaseN(face, font.lfFaceName, LF_FACESIZE) == 0;
  }

 private:
  HDC m_hDC;
  HFONT m_hFont;
  HGDIOBJ m_hOld = nullptr;
};

}  // namespace

BOOL CDev::DownloadPendingSoftFonts(CPrnSoftFonts& fonts) {
  BOOL result = TRUE;
  for (int i = fonts.GetSize() - 1; i >= 0; --i) {
    if (!(fonts[i].nFlags & SOFTFONT_DELETE)) continue;
    // A font the printer did not remove is still on it: it stays listed, marked for removal.
    if (!DeviceDeleteSoftFont(fonts[i])) {
      result = FALSE;
      continue;
    }
    fonts.RemoveAt(i);
    fonts.bSaved = 0;
  }
  for (int i = 0; i < fonts.GetSize(); ++i) {
    if (!(fonts[i].nFlags & SOFTFONT_PENDING)) continue;
    if (DownloadSoftFont(fonts[i])) {
      fonts[i].nFlags = (fonts[i].nFlags & ~SOFTFONT_PENDING) | SOFTFONT_ON_PRINTER;
      fonts.bSaved = 0;
    } else {
      result = FALSE;
    }
  }
  return result;
}

BOOL CDev::DownloadSoftFont(const SPrnSoftFont& entry) {
  CSelectedFont selected(entry.lf);
  if (!selected.IsFace(entry.lf)) return FALSE;
  return DeviceDownloadSoftFont(selected.GetSelectedDC(), entry) ? TRUE : FALSE;
}

BOOL CDev::GetFontDataSize(int* size, const LOGFONTW& font) {
  CSelectedFont selected(font);
  if (!selected.IsFace(font)) return FALSE;
  return GetSelectedFontDataSize(size, selected.GetSelectedDC());
}

BOOL CDev::GetSelectedFontDataSize(int* size, HDC dc) {
  if (!size || !dc) return FALSE;
  const DWORD n = GetFontData(dc, 0, 0, nullptr, 0);
  if (n == GDI_ERROR || n == 0 || n > 0x7FFFFFFFu) return FALSE;
  *size = static_cast<int>(n);
  return TRUE;
}

BOOL CDev::WriteFontData(CDstBuffer* out, HDC dc, int, BOOL hexadecimal) {
  if (!out || !dc) return FALSE;
  auto block = std::make_unique<BYTE[]>(kFontDataBlock);
  DWORD offset = 0;
  for (;;) {
    const DWORD n = GetFontData(dc, 0, offset, block.get(), kFontDataBlock);
    if (n == GDI_ERROR) return offset > 0 ? TRUE : FALSE;  // past the end of a file read whole
    if (n == 0) break;
    if (hexadecimal) {
      const int errorBefore = out->GetError();
      for (DWORD i = 0; i < n; ++i) out->PutHex(block[i], 2);
      // Digits the buffer could not send fail the download.
      if (out->GetError() != errorBefore) return FALSE;
    } else if (out->WriteData(block.get(), static_cast<int>(n)) != static_cast<int>(n)) {
      return FALSE;
    }
    offset += n;
  }
  return TRUE;
}
