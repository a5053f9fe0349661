// The face context: made and undone in order, and the chosen face compared with the asked one.
#include "platform/gdi/FaceDC.h"

namespace {

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

QvFaceDC::QvFaceDC(const LOGFONTW& font) : m_lf(font), m_dc(CreateCompatibleDC(nullptr)) {
  m_font = CreateFontIndirectW(&m_lf);
  if (m_dc && m_font) m_old = SelectObject(m_dc, m_font);
}

QvFaceDC::~QvFaceDC() {
  if (m_dc && m_old) SelectObject(m_dc, m_old);
  if (m_font) DeleteObject(m_font);
  if (m_dc) DeleteDC(m_dc);
}

bool QvFaceDC::HasAskedFace() const {
  WCHAR chosen[LF_FACESIZE] = {};
  if (!Get() || !m_lf.lfFaceName[0] || GetTextFaceW(m_dc, LF_FACESIZE, chosen) <= 0) return false;
  size_t i = 0;
  for (; i < LF_FACESIZE && m_lf.lfFaceName[i] && chosen[i]; ++i)
    if (Fold(m_lf.lfFaceName[i]) != Fold(chosen[i])) return false;
  return i < LF_FACESIZE && !m_lf.lfFaceName[i] && !chosen[i];
}
