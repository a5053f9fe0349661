// The label-adjustment dialog.
#include "dialogs/DrvLabelAdjust.h"

#include "driver/Dev.h"
#include "ui/DevModeBinding.h"

IMPLEMENT_DYNAMIC(CDrvLabelAdjust, CDrvDialog)

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PREV = CTL_REF_PREV, NEXT = CTL_REF_NEXT,
                   PREF = CTL_REF_PREFSIZE;
constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | WS_GROUP;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

}  // namespace

CDrvLabelAdjust::CDrvLabelAdjust(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(210, 80), 90, parent) {}

CDrvLabelAdjust::~CDrvLabelAdjust() = default;

BOOL CDrvLabelAdjust::CreateControls() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  m_nSavedX = priv->nPrintOffsetX;
  m_nSavedY = priv->nPrintOffsetY;
  for (CWnd* w : {static_cast<CWnd*>(&xLabel), static_cast<CWnd*>(&xEdit), static_cast<CWnd*>(&yLabel),
                  static_cast<CWnd*>(&yEdit), static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      {&xLabel, CCtlVal(), kLabel, 101, P, L, 7, P, T, 7, NEXT, L, 0, S, T, 10, 91, 133},
      {&xEdit, BindDevModeField(priv->nPrintOffsetX, 2, CTL_UNIT_LENGTH), kEdit, 102, S, R, -60, PREV, T, 0, P, R, -7,
       S, T, 12, 0, 133},
      {&yLabel, CCtlVal(), kLabel, 103, P, L, 7, PREV, B, 7, NEXT, L, 0, S, T, 10, 92, 134},
      {&yEdit, BindDevModeField(priv->nPrintOffsetY, 2, CTL_UNIT_LENGTH), kEdit, 104, S, R, -60, PREV, T, 0, P, R, -7,
       S, T, 12, 0, 134},
      {&cancelButton, CCtlVal(), kButton, IDCANCEL, PREF, 50, 999, NEXT, T, 0, NEXT, L, -7, NEXT, B, 0, 64, 244},
      {&okButton, CCtlVal(), kButton | BS_DEFPUSHBUTTON, IDOK, PREF, 50, 999, S, B, -14, P, R, -7, P, B, -7, 63, 245},
  };
  if (!AddControls(dats)) return FALSE;
  OnDataChanged(nullptr);
  ForceEnableControls({IDCANCEL});
  return TRUE;
}

void CDrvLabelAdjust::OnCancel() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  priv->nPrintOffsetX = m_nSavedX;
  priv->nPrintOffsetY = m_nSavedY;
  CDrvDialog::OnCancel();
}
