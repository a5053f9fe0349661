// The spin button.
#include "controls/CtlSpin.h"

// Sets up a spin button with a range, a start position and an optional buddy window, either
// created by CtlCreate or attached by Exchange, which transfers no value.
IMPLEMENT_DYNAMIC(CCtlSpin, CSpinButtonCtrl)

// ---- CCtlSpin ----

void CCtlSpin::Setup(int nPos, int nLower, int nUpper, UINT nBuddyID) {
  // The range goes first because the control limits a new position to it.
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
  SendMessage(UDM_SETPOS32, 0, static_cast<LPARAM>(nPos));
  if (nBuddyID == 0) return;
  CWnd* parent = GetParent();
  CWnd* buddy = parent ? parent->GetDlgItem(static_cast<int>(nBuddyID)) : nullptr;
  if (buddy) SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy->m_hWnd));
}

void CCtlSpin::Exchange(CDataExchange* pDX, int nID) {
  if (!m_hWnd) CtlAttachDlgItem(pDX, nID, this);
}

BOOL CCtlSpin::CtlCreate(CWnd* pParent, SCtlCreateDat& dat, const RECT& rc) {
  auto* self = static_cast<CCtlSpin*>(dat.pWnd);
  self->val = dat.val;
  if (!CtlCreateSystemControl(pParent, dat, rc, UPDOWN_CLASSW, u"")) return FALSE;
  if (dat.aParam[0] != CTL_PARAM_KEEP_DEFAULTS) {
    // The lower limit is the start position unless a bound value replaces it.
    int pos = static_cast<int>(dat.aParam[0]);
    if (self->val.IsBound()) self->val.GetInt(&pos);
    self->Setup(pos, static_cast<int>(dat.aParam[0]), static_cast<int>(dat.aParam[1]), static_cast<UINT>(dat.aParam[2]));
  }
  return TRUE;
}
