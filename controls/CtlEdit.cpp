// Bound edits and the rich edit.
#include "controls/CtlEdit.h"

#include <vector>

IMPLEMENT_DYNAMIC(CCtlEdit, CEdit)
IMPLEMENT_DYNAMIC(CCtlRichEdit, CRichEditCtrl)

// ---- CCtlEdit ----

BEGIN_MESSAGE_MAP(CCtlEdit, CEdit)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillFocusNotify)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChangeNotify)
END_MESSAGE_MAP()

void CCtlEdit::StoreValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  const CStringW text = CtlWindowText(m_hWnd);
  // An empty variant stays empty rather than becoming an empty text.
  if (text.IsEmpty() && binding.IsEmptyVariant()) return;
  // Text that is no number is not stored as the 0 it would read as; the page says so when it
  // is left.
  if (binding.IsNumeric() && !binding.IsNumberText(text)) return;
  binding.SetText(text);
}

BOOL CCtlEdit::HoldsNoNumber() const { return val.IsNumeric() && !val.IsNumberText(CtlWindowText(m_hWnd)); }

void CCtlEdit::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  CStringW text;
  if (!binding.IsEmptyVariant()) binding.GetText(text);
  CtlSetTextIfChanged(m_hWnd, text);
}

BOOL CCtlEdit::OnKillFocusNotify() {
  // No change notice: the page's reload would put the old number back over what was typed.
  if (HoldsNoNumber()) return FALSE;
  StoreOwnValue();
  PostDataChanged(CTL_CHANGE_EDIT);
  return FALSE;
}

BOOL CCtlEdit::OnChangeNotify() {
  if (bImmediate && !HoldsNoNumber()) {
    StoreOwnValue();
    PostDataChanged(CTL_CHANGE_EDIT);
  }
  return FALSE;
}

DWORD CCtlEdit::CharFromPoint(int x) {
  const CStringW text = CtlWindowText(m_hWnd);
  int lineStart = 0;
  if (GetStyle() & ES_MULTILINE) lineStart = static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(-1)));
  if (lineStart < 0 || lineStart > text.GetLength()) lineStart = 0;
  int lo = 0, hi = text.GetLength() - lineStart;
  HDC dc = ::GetDC(m_hWnd);
  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  const WCHAR* line = static_cast<const WCHAR*>(text) + lineStart;
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    SIZE size{};
    ::GetTextExtentPoint32W(dc, line, mid, &size);
    if (x <= size.cx)
      hi = mid;
    else
      lo = mid;
  }
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  const DWORD index = static_cast<DWORD>(hi - 1 + lineStart) & 0xFFFF;
  const DWORD lineNo = static_cast<DWORD>(SendMessage(EM_LINEFROMCHAR, index)) & 0xFFFF;
  return (lineNo << 16) + index;
}

BOOL CCtlEdit::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  static_cast<CCtlEdit*>(dat.pWnd)->val = dat.val;
  return CtlCreateSystemControl(pParent, dat, rc, u"EDIT", u"", WS_EX_CLIENTEDGE, dat.dwStyle & ~WS_BORDER, true);
}

// ---- CCtlRichEdit ----

BEGIN_MESSAGE_MAP(CCtlRichEdit, CRichEditCtrl)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillFocusNotify)
END_MESSAGE_MAP()

void CCtlRichEdit::StoreValue(CCtlVal binding) { CtlStoreWindowText(this, binding); }
void CCtlRichEdit::LoadValue(CCtlVal binding) { CtlLoadWindowText(this, binding); }

BOOL CCtlRichEdit::OnKillFocusNotify() {
  StoreOwnValue();
  PostDataChanged(CTL_CHANGE_EDIT);
  return FALSE;
}

BOOL CCtlRichEdit::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  static_cast<CCtlRichEdit*>(dat.pWnd)->val = dat.val;
  return CtlCreateSystemControl(pParent, dat, rc, RICHEDIT_CLASSW, u"");
}

