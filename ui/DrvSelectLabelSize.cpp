// The label-size and print-offset panels.
#include "ui/DrvSelectLabelSize.h"

#include "driver/Dev.h"
#include "ui/DevModeBinding.h"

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

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PREV = CTL_REF_PREV, PREV2 = CTL_REF_PREV2;
constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;

constexpr DWORD kGroupStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_GROUPBOX;
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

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
  SCtlCreateDat box(group.box, CCtlVal(), kGroupStyle, group.id, P, L, 0, P, T, 0, P, R, 0, P, B, -4, group.text,
                    group.help);
  BOOL made = panel->AddControl(box);
  bool first = true;
  for (const SRow& row : rows) {
    SCtlCreateDat label = first ? SCtlCreateDat(row.label, CCtlVal(), kLabelStyle, row.labelId, P, L, 7, P, T, 10, S, L,
                                                93, S, T, 10, row.text, row.help)
                                : SCtlCreateDat(row.label, CCtlVal(), kLabelStyle, row.labelId, PREV2, L, 0, PREV, B, 4,
                                                PREV2, R, 0, S, T, 10, row.text, row.help);
    made = panel->AddControl(label) && made;
    SCtlCreateDat edit(row.edit, row.binding, kEditStyle, row.editId, PREV, R, 7, PREV, T, 0, S, L, 60, S, T, 12, 0,
                       row.help);
    made = panel->AddControl(edit) && made;
    first = false;
  }
  return made;
}

}  // namespace

BOOL CDrvSelectLabelSize::OnInitDialog() {
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  const SRow rows[] = {
      {&widthLabel, 320, &widthEdit, 321, CCtlVal(&dm->dmPaperWidth, 1, CTL_UNIT_LENGTH), 99, 217},
      {&lengthLabel, 318, &lengthEdit, 319, CCtlVal(&dm->dmPaperLength, 1, CTL_UNIT_LENGTH), 98, 193},
      {&gapLabel, 322, &gapEdit, 323, BindDevModeField(priv->nLabelGap, 2, CTL_UNIT_LENGTH), 100, 215},
  };
  m_bControlsMade = BuildRows(this, SGroup{&group, 311, 101, 216}, rows);
  return TRUE;
}

BOOL CDrvSelectLabelSizeNoGap::OnInitDialog() {
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  const SRow rows[] = {
      {&widthLabel, 320, &widthEdit, 321, CCtlVal(&dm->dmPaperWidth, 1, CTL_UNIT_LENGTH), 99, 220},
      {&lengthLabel, 318, &lengthEdit, 319, CCtlVal(&dm->dmPaperLength, 1, CTL_UNIT_LENGTH), 98, 219},
  };
  m_bControlsMade = BuildRows(this, SGroup{&group, 311, 101, 218}, rows);
  return TRUE;
}

BOOL CDrvCorrection::OnInitDialog() {
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  const SRow rows[] = {
      {&xLabel, 333, &xEdit, 332, BindDevModeField(priv->nPrintOffsetX, 2, CTL_UNIT_LENGTH), 103, 133},
      {&yLabel, 335, &yEdit, 334, BindDevModeField(priv->nPrintOffsetY, 2, CTL_UNIT_LENGTH), 104, 134},
  };
  m_bControlsMade = BuildRows(this, SGroup{&group, 331, 102, 130}, rows);
  return TRUE;
}
