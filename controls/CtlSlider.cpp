// Bound sliders, scroll bars and progress bars.
#include "controls/CtlSlider.h"

// Connects three range controls to integer bindings. Loading copies the bound number into the
// control and, for the slider and scroll bar, into an optional static; storing copies the position
// back. When the user scrolls, the slider and scroll bar write the new position to the binding at
// once, reload themselves from it and then post a change notice. A control is made either by
// CtlCreate or by a first Exchange, and that first Exchange sets no range and loads no value.
// Later loading exchanges do both.
IMPLEMENT_DYNAMIC(CCtlSlider, CSliderCtrl)
IMPLEMENT_DYNAMIC(CCtlScrollBar, CScrollBar)
IMPLEMENT_DYNAMIC(CCtlProgress, CProgressCtrl)

CStringW CtlRangeValueText(int n) {
  CStringW text;
  text.Format(u"(%i)", n);
  return text;
}

namespace {

// The new position of a scroll code, or false for a code that ends the handling (the end of
// scrolling and unknown codes).
bool ScrolledPosition(WORD code, int pos, int thumb, int line, int page, int lo, int hi, int* out) {
  // The sum is made in 64 bits so that a step near the limits of int cannot overflow before it is
  // clamped. At 98 with a page of 10 and a range of 0 to 100, page down gives 108 and then 100.
  int64_t v;
  switch (code) {
    case SB_LINEUP: v = static_cast<int64_t>(pos) - line; break;
    case SB_LINEDOWN: v = static_cast<int64_t>(pos) + line; break;
    case SB_PAGEUP: v = static_cast<int64_t>(pos) - page; break;
    case SB_PAGEDOWN: v = static_cast<int64_t>(pos) + page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = thumb; break;
    case SB_TOP: v = lo; break;
    case SB_BOTTOM: v = hi; break;
    default: return false;
  }
  if (v < lo)
    v = lo;
  else if (v > hi)
    v = hi;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

// ---- CCtlSlider ----

BEGIN_MESSAGE_MAP(CCtlSlider, CSliderCtrl)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_MESSAGE_REFLECT(WM_HSCROLL, OnScroll)
  ON_MESSAGE_REFLECT(WM_VSCROLL, OnScroll)
END_MESSAGE_MAP()

void CCtlSlider::Setup(int nMin, int nMax, int nPage, int nLine, CWnd* pStatic) {
  // The range goes in without a redraw. The page size comes before the line size in the
  // parameters, the reverse of CCtlScrollBar::Setup. A null pStatic keeps the static set earlier.
  SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
  SendMessage(TBM_SETRANGEMAX, FALSE, nMax);
  SendMessage(TBM_SETLINESIZE, 0, nLine);
  SendMessage(TBM_SETPAGESIZE, 0, nPage);
  if (pStatic) pValueStatic = pStatic;
}

void CCtlSlider::StoreValue(CCtlVal binding) {
  // An unbound control stores nothing.
  if (binding.IsBound()) binding.SetInteger(static_cast<int>(SendMessage(TBM_GETPOS)));
}

void CCtlSlider::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  int p = 0;
  binding.GetInt(&p);
  SendMessage(TBM_SETPOS, TRUE, p);
  // The text shows the bound number, not the position read back from the trackbar. The static
  // belongs to someone else, so its window is checked before use.
  if (pValueStatic && pValueStatic->m_hWnd) pValueStatic->SetWindowText(CtlRangeValueText(p));
}

LRESULT CCtlSlider::OnCtlLoad(WPARAM, LPARAM) {
  LoadOwnValue();
  return 0;
}

LRESULT CCtlSlider::OnCtlStore(WPARAM, LPARAM) {
  StoreOwnValue();
  return 0;
}

LRESULT CCtlSlider::OnScroll(WPARAM wParam, LPARAM) {
  // The trackbar has moved its thumb by the line or page step before it notifies, so the
  // position it reports is the new one: the step is not applied a second time here.
  const int pos = static_cast<int>(SendMessage(TBM_GETPOS));
  const int lo = static_cast<int>(SendMessage(TBM_GETRANGEMIN));
  const int hi = static_cast<int>(SendMessage(TBM_GETRANGEMAX));
  int v = 0;
  // Trackbar codes have the same values as the SB_ codes. Steps of 0 make the line and page codes
  // yield the reported position itself, and the cast to short keeps a negative thumb position
  // negative.
  if (!ScrolledPosition(LOWORD(wParam), pos, static_cast<short>(HIWORD(wParam)), 0, 0, lo, hi, &v)) return 0;
  // The binding is written first because the reload takes both thumb and text from it; the notice
  // goes out last, when all three agree.
  val.SetInteger(v);
  LoadOwnValue();
  PostDataChanged(CTL_CHANGE_DIRECT);
  return 0;
}

void CCtlSlider::Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nMin, int nMax, int nPage,
                          int nLine, DWORD dwStyle, CWnd* pStatic) {
  val = binding;
  if (!m_hWnd) {
    CWnd* dialog = pDX->m_pDlgWnd;
    CWnd* placeholder = dialog ? dialog->GetDlgItem(nID) : nullptr;
    // The placeholder supplies position and size, so the slider cannot be made without it.
    if (!placeholder) AfxThrowNotSupportedException();
    const CRect r = GetWindowRectInParent(placeholder, dialog);
    const DWORD style = dwStyle == static_cast<DWORD>(-1) ? 1342242817u : dwStyle;
    if (!CreateEx(0, TRACKBAR_CLASSW, u"", style, r.left, r.top, r.Width(), r.Height(), dialog->m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID))))
      AfxThrowNotSupportedException();
    // Puts the slider directly behind the placeholder in the window order, which is also the tab
    // order. This must happen while the placeholder still exists.
    SetWindowPos(placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    placeholder->DestroyWindow();
    if (pStatic) pValueStatic = pStatic;
    return;
  }
  // Nothing needs saving here, because OnScroll has already written each move to the binding.
  if (pDX->m_bSaveAndValidate) return;
  SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
  SendMessage(TBM_SETRANGEMAX, FALSE, nMax);
  SendMessage(TBM_SETLINESIZE, 0, nLine);
  SendMessage(TBM_SETPAGESIZE, 0, nPage);
  LoadOwnValue();
}

BOOL CCtlSlider::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlSlider*>(dat.pWnd);
  // dat.pWnd must point to a CCtlSlider; it gets its binding before the window is created.
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, TRACKBAR_CLASSW, u"")) return FALSE;
  // The marker in the first parameter skips Setup altogether. Otherwise the five values are
  // minimum, maximum, page, line and a CWnd pointer for the static.
  if (dat.aParam[0] != CTL_PARAM_KEEP_DEFAULTS)
    self->Setup(static_cast<int>(dat.aParam[0]), static_cast<int>(dat.aParam[1]), static_cast<int>(dat.aParam[2]),
                static_cast<int>(dat.aParam[3]), reinterpret_cast<CWnd*>(dat.aParam[4]));
  return TRUE;
}

// ---- CCtlScrollBar ----

BEGIN_MESSAGE_MAP(CCtlScrollBar, CScrollBar)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
  ON_MESSAGE_REFLECT(WM_HSCROLL, OnScroll)
  ON_MESSAGE_REFLECT(WM_VSCROLL, OnScroll)
END_MESSAGE_MAP()

void CCtlScrollBar::Setup(int nMin, int nMax, int nLine, int nPage, UINT nStaticID) {
  nLineStep = nLine;
  nPageStep = nPage;
  ::SetScrollRange(m_hWnd, SB_CTL, nMin, nMax, TRUE);
  CWnd* parent = GetParent();
  // The static is subclassed only while valueStatic has no window, so a repeated Setup does not
  // attach it twice.
  if (nStaticID && !valueStatic.m_hWnd && parent) valueStatic.SubclassDlgItem(nStaticID, parent);
}

void CCtlScrollBar::StoreValue(CCtlVal binding) {
  if (binding.IsBound()) binding.SetInteger(::GetScrollPos(m_hWnd, SB_CTL));
}

void CCtlScrollBar::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  int p = 0;
  binding.GetInt(&p);
  ::SetScrollPos(m_hWnd, SB_CTL, p, TRUE);
  if (valueStatic.m_hWnd) valueStatic.SetWindowText(CtlRangeValueText(p));
}

LRESULT CCtlScrollBar::OnCtlLoad(WPARAM, LPARAM) {
  LoadOwnValue();
  return 0;
}

LRESULT CCtlScrollBar::OnCtlStore(WPARAM, LPARAM) {
  StoreOwnValue();
  return 0;
}

LRESULT CCtlScrollBar::OnScroll(WPARAM wParam, LPARAM) {
  // A scroll bar does not move itself: the step is applied here.
  int lo = 0, hi = 0;
  ::GetScrollRange(m_hWnd, SB_CTL, &lo, &hi);
  const int pos = ::GetScrollPos(m_hWnd, SB_CTL);
  int v = 0;
  // While the thumb is dragged the bar's own position stays behind, so the thumb codes use the
  // position in the message. Line and page codes step from pos: 10 with a line step of 5 becomes
  // 15.
  if (!ScrolledPosition(LOWORD(wParam), pos, static_cast<short>(HIWORD(wParam)), nLineStep, nPageStep, lo, hi, &v))
    return 0;
  val.SetInteger(v);
  // This reload is what actually moves the thumb.
  LoadOwnValue();
  PostDataChanged(CTL_CHANGE_DIRECT);
  return 0;
}

void CCtlScrollBar::Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nMin, int nMax, int nLine,
                             int nPage, UINT nStaticID) {
  val = binding;
  // The steps are kept in the object on every exchange, including the first, because OnScroll
  // needs them as soon as the bar is attached.
  nLineStep = nLine;
  nPageStep = nPage;
  if (!m_hWnd) {
    CtlAttachDlgItem(pDX, nID, this);
    if (nStaticID) CtlAttachDlgItem(pDX, static_cast<int>(nStaticID), &valueStatic);
    return;
  }
  if (pDX->m_bSaveAndValidate) return;
  ::SetScrollRange(m_hWnd, SB_CTL, nMin, nMax, TRUE);
  LoadOwnValue();
}

BOOL CCtlScrollBar::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlScrollBar*>(dat.pWnd);
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, u"SCROLLBAR", u"")) return FALSE;
  // Here the third and fourth values are line and page, the other way round from the slider, and
  // the fifth is the static's control ID.
  if (dat.aParam[0] != CTL_PARAM_KEEP_DEFAULTS)
    self->Setup(static_cast<int>(dat.aParam[0]), static_cast<int>(dat.aParam[1]), static_cast<int>(dat.aParam[2]),
                static_cast<int>(dat.aParam[3]), static_cast<UINT>(dat.aParam[4]));
  return TRUE;
}

// ---- CCtlProgress ----

BEGIN_MESSAGE_MAP(CCtlProgress, CProgressCtrl)
  ON_MESSAGE(WM_CTL_LOAD, OnCtlLoad)
  ON_MESSAGE(WM_CTL_STORE, OnCtlStore)
END_MESSAGE_MAP()

void CCtlProgress::StoreValue(CCtlVal binding) {
  if (binding.IsBound()) binding.SetInteger(static_cast<int>(SendMessage(PBM_GETPOS)));
}

void CCtlProgress::LoadValue(CCtlVal binding) {
  if (!binding.IsBound()) return;
  int p = 0;
  binding.GetInt(&p);
  SendMessage(PBM_SETPOS, static_cast<WPARAM>(p));
}

LRESULT CCtlProgress::OnCtlLoad(WPARAM, LPARAM) {
  LoadOwnValue();
  return 0;
}

LRESULT CCtlProgress::OnCtlStore(WPARAM, LPARAM) {
  StoreOwnValue();
  return 0;
}

void CCtlProgress::Exchange(CDataExchange* pDX, int nID, const CCtlVal& binding, int nLower, int nUpper) {
  val = binding;
  if (!m_hWnd) {
    CtlAttachDlgItem(pDX, nID, this);
    return;
  }
  // A progress bar has no scroll handler that writes its binding, so unlike the other two it
  // stores on a saving exchange.
  if (pDX->m_bSaveAndValidate) {
    StoreOwnValue();
    return;
  }
  // Both limits travel as 16-bit halves of one parameter, so each must lie between 0 and 65535.
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
  LoadOwnValue();
}

BOOL CCtlProgress::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  static_cast<CCtlProgress*>(dat.pWnd)->val = dat.val;
  // No range is read from dat, so the bar starts with the control's default of 0 to 100.
  return CtlCreateSystemControl(pParent, dat, rc, PROGRESS_CLASSW, u"");
}
