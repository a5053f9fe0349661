// The label-size and print-offset panels.
#include "ui/DrvSelectLabelSize.h"

#include "driver/Dev.h"
#include "resources/ResourceIds.h"
#include "ui/DevModeBinding.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

IMPLEMENT_DYNAMIC(CDrvSelectLabelSize, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvSelectLabelSizeNoGap, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvCorrection, CDrvPanel)

BEGIN_MESSAGE_MAP(CDrvSelectLabelSize, CDrvPanel)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CDrvSelectLabelSizeNoGap, CDrvPanel)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CDrvCorrection, CDrvPanel)
END_MESSAGE_MAP()

namespace {

using namespace drvlayout;

struct SGroup {
  CCtlButton* box;
  UINT id;
  int text, help;
};
struct SRow {
  CCtlStatic* label;
  UINT labelId;
  CCtlEdit* edit;
  UINT editId;
  CCtlVal binding;
  int text, help;
};

// The group box over the whole panel, then per row a label and its edit: the first row 10
// units below the group's top, each next one 4 units under the row before. FALSE when a control
// could not be made (the others are made).
template <size_t N>
BOOL BuildRows(CDrvPanel* panel, const SGroup& group, const SRow (&rows)[N]) {
  CtlChainOf(panel)->AddStandard(FALSE);
  CtlChainOf(group.box)->AddStandard(TRUE);
  for (const SRow& row : rows) {
    CtlChainOf(row.label)->AddStandard(TRUE);
    CtlChainOf(row.edit)->AddStandard(TRUE);
  }
  SCtlCreateDat box = SCtlCreateDat::Of(group.box).Style(kGroupBoxStyle).Id(group.id).Text(group.text).Help(group.help)
      .Left(P, L, 0).Top(P, T, 0).Right(P, R, 0).Bottom(P, B, -4);
  BOOL made = panel->AddControl(box);
  bool first = true;
  for (const SRow& row : rows) {
    SCtlCreateDat label = SCtlCreateDat::Of(row.label).Style(kLabelStyle).Id(row.labelId).Text(row.text).Help(row.help);
    if (first)
      label.Left(P, L, 7).Top(P, T, 10).Right(S, L, 93).Bottom(S, T, 10);
    else
      label.Left(PREV2, L, 0).Top(PREV, B, 4).Right(PREV2, R, 0).Bottom(S, T, 10);
    made = panel->AddControl(label) && made;
    SCtlCreateDat edit = SCtlCreateDat::Of(row.edit).Bound(row.binding).Style(kEditStyle).Id(row.editId).Help(row.help)
        .Left(PREV, R, 7).Top(PREV, T, 0).Right(S, L, 60).Bottom(S, T, 12);
    made = panel->AddControl(edit) && made;
    first = false;
  }
  return made;
}

// The device mode's paper fields hold 0.1 mm to 3276.7 mm. A size beyond the model's largest is
// stored as the largest, as the validation clamps it; but where the model's largest is beyond
// what the field holds (a printable length raised past it), a size beyond the field would be
// stored as 3276.7 mm, neither what was typed nor the largest: the edit refuses it, naming the
// range the field holds, as the media database does.
constexpr LONGLONG kLeastFieldSize = 1, kLargestFieldSize = 32767;  // 0.1 mm

void LimitToTheField(CDev* device, CCtlEdit& widthEdit, CCtlEdit& lengthEdit) {
  const SModelDescriptor& model = *device->pModel;
  if (model.nMaxPaperWidth > 10 * kLargestFieldSize) widthEdit.SetValueCeiling(kLeastFieldSize, kLargestFieldSize);
  if (model.nMaxPaperLength > 10 * kLargestFieldSize) lengthEdit.SetValueCeiling(kLeastFieldSize, kLargestFieldSize);
}

}  // namespace

void SDrvShownPaperSize::Take(CDev* device) {
  const DEVMODEW* dm = DevModePublic(device->pDevMode.get());
  width = dm->dmPaperWidth;
  length = dm->dmPaperLength;
}

void SDrvShownPaperSize::Typed(CDev* device, CWnd* sender) {
  const int id = sender && sender->m_hWnd ? sender->GetDlgCtrlID() : 0;
  if (id != IDC_LABEL_WIDTH && id != IDC_LABEL_LENGTH) return;
  DEVMODEW* dm = DevModePublic(device->pDevMode.get());
  if (dm->dmPaperWidth == width && dm->dmPaperLength == length) return;  // left as it was
  // A size of nothing or less is the smallest there is, which the validation then raises to the
  // model's least, as it raises any size below it; left as typed, it would make the paper
  // fields invalid and the validation would fall back to the size the sheet opened with.
  if (dm->dmPaperWidth <= 0) dm->dmPaperWidth = 1;
  if (dm->dmPaperLength <= 0) dm->dmPaperLength = 1;
  // The validation that follows chooses by the sizes: a medium within 1 mm, else a custom size.
  dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  dm->dmFields &= ~static_cast<DWORD>(DM_PAPERSIZE | DM_FORMNAME);
}

void CDrvSelectLabelSize::OnAfterLoad() {
  shown.Take(m_pDevice);
  CDrvPanel::OnAfterLoad();
}

void CDrvSelectLabelSize::OnDataChanged(CWnd* pSender) {
  shown.Typed(m_pDevice, pSender);
  CDrvPanel::OnDataChanged(pSender);
}

void CDrvSelectLabelSizeNoGap::OnAfterLoad() {
  shown.Take(m_pDevice);
  CDrvPanel::OnAfterLoad();
}

void CDrvSelectLabelSizeNoGap::OnDataChanged(CWnd* pSender) {
  shown.Typed(m_pDevice, pSender);
  CDrvPanel::OnDataChanged(pSender);
}

BOOL CDrvSelectLabelSize::OnInitDialog() {
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  const SRow rows[] = {
      {&widthLabel, IDC_LABEL_WIDTH_LABEL, &widthEdit, IDC_LABEL_WIDTH, CCtlVal(&dm->dmPaperWidth, 1, CTL_UNIT_LENGTH),
       IDS_LABEL_WIDTH, IDH_LABEL_WIDTH},
      {&lengthLabel, IDC_LABEL_LENGTH_LABEL, &lengthEdit, IDC_LABEL_LENGTH,
       CCtlVal(&dm->dmPaperLength, 1, CTL_UNIT_LENGTH), IDS_LABEL_LENGTH, IDH_LABEL_LENGTH},
      {&gapLabel, IDC_LABEL_GAP_LABEL, &gapEdit, IDC_LABEL_GAP, BindDevModeField(priv->nLabelGap, 2, CTL_UNIT_LENGTH),
       IDS_LABEL_GAP, IDH_LABEL_GAP},
  };
  m_bControlsMade = BuildRows(this, SGroup{&group, IDC_LABEL_SIZE_GROUP, IDS_LABEL_SIZE, IDH_SELECT_LABEL_SIZE}, rows);
  LimitToTheField(m_pDevice, widthEdit, lengthEdit);
  return TRUE;
}

BOOL CDrvSelectLabelSizeNoGap::OnInitDialog() {
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  const SRow rows[] = {
      {&widthLabel, IDC_LABEL_WIDTH_LABEL, &widthEdit, IDC_LABEL_WIDTH, CCtlVal(&dm->dmPaperWidth, 1, CTL_UNIT_LENGTH),
       IDS_LABEL_WIDTH, IDH_PAGE_LABEL_WIDTH},
      {&lengthLabel, IDC_LABEL_LENGTH_LABEL, &lengthEdit, IDC_LABEL_LENGTH,
       CCtlVal(&dm->dmPaperLength, 1, CTL_UNIT_LENGTH), IDS_LABEL_LENGTH, IDH_PAGE_LABEL_LENGTH},
  };
  m_bControlsMade = BuildRows(this, SGroup{&group, IDC_LABEL_SIZE_GROUP, IDS_LABEL_SIZE, IDH_PAGE_LABEL_SIZE}, rows);
  LimitToTheField(m_pDevice, widthEdit, lengthEdit);
  return TRUE;
}

BOOL CDrvCorrection::OnInitDialog() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  const SRow rows[] = {
      {&xLabel, IDC_OFFSET_X_LABEL, &xEdit, IDC_OFFSET_X, BindDevModeField(priv->nPrintOffsetX, 2, CTL_UNIT_LENGTH),
       IDS_OFFSET_HORIZONTAL, IDH_OFFSET_X},
      {&yLabel, IDC_OFFSET_Y_LABEL, &yEdit, IDC_OFFSET_Y, BindDevModeField(priv->nPrintOffsetY, 2, CTL_UNIT_LENGTH),
       IDS_OFFSET_VERTICAL, IDH_OFFSET_Y},
  };
  m_bControlsMade = BuildRows(this, SGroup{&group, IDC_OFFSET_GROUP, IDS_PRINT_OFFSET, IDH_CORRECTION}, rows);
  return TRUE;
}
