// Bound edits and the rich edit.
#include "controls/CtlEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "resources/ResourceIds.h"
#include "util/MsgBox.h"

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
  // A text not changed since it was loaded or stored stores nothing: shown rounded (a length of
  // 0.01 mm in inches), stored again it would change a value nobody touched.
  const bool own = binding.pData == val.pData;
  if (own && m_bShownKnown && text == m_strShown) return;
  // An empty variant stays empty rather than becoming an empty text.
  if (text.IsEmpty() && binding.IsEmptyVariant()) return;
  // Text that is no number is not stored as the 0 it would read as, nor a number beyond the
  // range as the nearest end; the page or dialog says so when it is left.
  double low = 0, high = 0;
  if (binding.IsNumeric() && (!binding.IsNumberText(text) || OutOfRange(binding, text, low, high))) {
    binding.GetText(m_refusedOver);
    return;
  }
  binding.SetText(text);
  if (own) {
    m_strShown = text;
    m_bShownKnown = true;
  }
}

BOOL CCtlEdit::HoldsNoNumber() const { return val.IsNumeric() && !val.IsNumberText(CtlWindowText(m_hWnd)); }

void CCtlEdit::SetValueRange(LONGLONG min, LONGLONG max) {
  bValueRange = TRUE;
  bCeilingOnly = FALSE;
  nValueMin = std::min(min, max);
  nValueMax = std::max(min, max);
}

void CCtlEdit::SetValueCeiling(LONGLONG shownMin, LONGLONG max) {
  SetValueRange(shownMin, max);
  bCeilingOnly = TRUE;
}

bool CCtlEdit::OutOfRange(const CCtlVal& binding, const CStringW& text, double& low, double& high) const {
  if (!binding.IsNumberText(text)) return false;
  switch (binding.nType) {
    case CTL_VT_UINT8:
    case CTL_VT_UINT16:
    case CTL_VT_INT16:
    case CTL_VT_UINT32:
    case CTL_VT_INT:
    case CTL_VT_LONG:
    case CTL_VT_UINT64:
    case CTL_VT_INT64: break;
    default: return false;  // floating and text variables hold what is typed
  }
  if (bValueRange) {
    low = static_cast<double>(nValueMin);
    high = static_cast<double>(nValueMax);
  } else if (binding.nType == CTL_VT_UINT8 || binding.nType == CTL_VT_UINT16 || binding.nType == CTL_VT_INT16) {
    return false;
  } else {
    // The typed number goes through a 32-bit signed value whatever the variable's width.
    low = static_cast<double>(INT_MIN);
    high = static_cast<double>(INT_MAX);
  }
  // Rounded as the binding rounds what it stores.
  const double typed = std::round(binding.ParseNumber(text));
  if (bValueRange && bCeilingOnly) return !(typed <= high);
  return !(typed >= low && typed <= high);  // a NaN is out of every range
}

BOOL CCtlEdit::HoldsNumberOutOfRange() const {
  double low = 0, high = 0;
  return val.IsNumeric() && OutOfRange(val, CtlWindowText(m_hWnd), low, high);
}

CStringW CCtlEdit::RefusalText() const {
  const CStringW text = CtlWindowText(m_hWnd);
  CStringW format, out;
  double low = 0, high = 0;
  if (val.IsNumeric() && OutOfRange(val, text, low, high)) {
    format.LoadString(IDS_VALUE_RANGE);
    out.Format(format, val.FormatNumber(low).GetString(), val.FormatNumber(high).GetString());
  } else {
    format.LoadString(IDS_NOT_A_NUMBER);
    out.Format(format, text.GetString());
  }
  return out;
}

CCtlEdit* CtlFindRefusedEdit(HWND parent) {
  for (HWND w = ::GetWindow(parent, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    auto* edit = dynamic_cast<CCtlEdit*>(CWnd::FromHandlePermanent(w));
    // A hidden or disabled edit is not the user's to mend: its value is not looked at.
    if (edit && ::IsWindowVisible(w) && ::IsWindowEnabled(w) && edit->HoldsRefusedValue()) return edit;
    if (CCtlEdit* inner = CtlFindRefusedEdit(w)) return inner;
  }
  return nullptr;
}

void CtlReportRefusedEdit(CCtlEdit* edit) {
  if (!edit) return;
  CtlMsgBox(u"%s", edit->RefusalText().GetString());
  edit->SetFocus();
  edit->SetSel(0, -1);
}

void CCtlEdit::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  CStringW text;
  if (!binding.IsEmptyVariant()) binding.GetText(text);
  // A reload after another control's change keeps what the user typed and was refused, so that
  // leaving the dialog or page still tells them; a value changed meanwhile is shown.
  if (HoldsRefusedValue() && text == m_refusedOver) return;
  CtlSetTextIfChanged(m_hWnd, text);
  if (binding.pData == val.pData) {
    m_strShown = text;
    m_bShownKnown = true;
  }
}

BOOL CCtlEdit::OnKillFocusNotify() {
  // No change notice: the page's reload would put the old number back over what was typed. The
  // variable's value is noted, so that a reload after another control's change keeps the
  // refused text too (it was lost, and the page then applied without a word); text no load
  // showed yet (an edit not yet filled) is no one's.
  if (HoldsRefusedValue()) {
    if (m_bShownKnown && CtlWindowText(m_hWnd) != m_strShown) val.GetText(m_refusedOver);
    return FALSE;
  }
  StoreOwnValue();
  PostDataChanged(CTL_CHANGE_EDIT);
  return FALSE;
}

BOOL CCtlEdit::OnChangeNotify() {
  if (bImmediate && !HoldsRefusedValue()) {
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

