// A memory context compatible with the screen with a logical font selected, for measuring a face
// or reading its file; the selection, the font and the context go with it.
#pragma once

#include "platform/gdi/Fonts.h"

class QvFaceDC {
 public:
  explicit QvFaceDC(const LOGFONTW& font);
  ~QvFaceDC();
  QvFaceDC(const QvFaceDC&) = delete;
  QvFaceDC& operator=(const QvFaceDC&) = delete;

  // The context with the font selected; null when either could not be made.
  HDC Get() const { return m_old ? m_dc : nullptr; }
  // Whether the platform chose the very face the font names (letters compared without case), not
  // a fallback.
  bool HasAskedFace() const;

 private:
  LOGFONTW m_lf;
  HDC m_dc = nullptr;
  HFONT m_font = nullptr;
  HGDIOBJ m_old = nullptr;
};
