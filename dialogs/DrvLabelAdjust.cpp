// The label-adjustment dialog.
#include "dialogs/DrvLabelAdjust.h"

#include "driver/Dev.h"
#include "resources/ResourceIds.h"
#include "ui/DevModeBinding.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

IMPLEMENT_DYNAMIC(CDrvLabelAdjust, CDrvDialog)

namespace {

using namespace drvlayout;

}  // namespace

CDrvLabelAdjust::CDrvLabelAdjust(CDev* device, CWnd* parent)
    : CDrvDialog(device, kDrvDialogStyle, CSize(210, 80), IDS_LABEL_ADJUST_TITLE, parent) {}

CDrvLabelAdjust::~CDrvLabelAdjust() = default;

BOOL CDrvLabelAdjust::CreateControls() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  m_nSavedX = priv->nPrintOffsetX;
  m_nSavedY = priv->nPrintOffsetY;
  for (CWnd* w : {static_cast<CWnd*>(&xLabel), static_cast<CWnd*>(&xEdit), static_cast<CWnd*>(&yLabel),
                  static_cast<CWnd*>(&yEdit), static_cast<CWnd*>(&cancelButton), static_cast<CWnd*>(&okButton)})
    CtlChainOf(w)->AddStandard(TRUE);
  SCtlCreateDat dats[] = {
      SCtlCreateDat::Of(&xLabel).Style(kLabelStyle).Id(IDC_ADJUST_X_LABEL).Text(IDS_ADJUST_HORIZONTAL)
          .Help(IDH_OFFSET_X).Left(P, L, 7).Top(P, T, 7).Right(NEXT, L, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&xEdit).Bound(BindDevModeField(priv->nPrintOffsetX, 2, CTL_UNIT_LENGTH)).Style(kEditStyle)
          .Id(IDC_ADJUST_X).Help(IDH_OFFSET_X).Left(S, R, -60).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      SCtlCreateDat::Of(&yLabel).Style(kLabelStyle).Id(IDC_ADJUST_Y_LABEL).Text(IDS_ADJUST_VERTICAL).Help(IDH_OFFSET_Y)
          .Left(P, L, 7).Top(PREV, B, 7).Right(NEXT, L, 0).Bottom(S, T, 10),
      SCtlCreateDat::Of(&yEdit).Bound(BindDevModeField(priv->nPrintOffsetY, 2, CTL_UNIT_LENGTH)).Style(kEditStyle)
          .Id(IDC_ADJUST_Y).Help(IDH_OFFSET_Y).Left(S, R, -60).Top(PREV, T, 0).Right(P, R, -7).Bottom(S, T, 12),
      CancelLeftOfOk(&cancelButton, 7),
      OkBottomRight(&okButton),
  };
  if (!AddControlsAndLoad(dats)) return FALSE;
  // An offset beyond the label's own width or length moves everything off it: no label can use
  // it, and the device mode's check would cut it to that anyway. The edits refuse it, naming the
  // range.
  // A device mode that tells no label size leaves the offsets to its own check.
  const DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  const LONGLONG width = 10LL * dm->dmPaperWidth, length = 10LL * dm->dmPaperLength;
  if (width > 0) xEdit.SetValueRange(-width, width);
  if (length > 0) yEdit.SetValueRange(-length, length);
  return TRUE;
}

void CDrvLabelAdjust::OnCancel() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  priv->nPrintOffsetX = m_nSavedX;
  priv->nPrintOffsetY = m_nSavedY;
  CDrvDialog::OnCancel();
}
