// The orientation, halftone and TrueType panels.
#include "ui/DrvOrientation.h"

#include "driver/Dev.h"
#include "ui/DevModeBinding.h"

IMPLEMENT_DYNAMIC(CDrvOrientation, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvHalfTone, CDrvPanel)
IMPLEMENT_DYNAMIC(CDrvTrueType, CDrvPanel)

BEGIN_MESSAGE_MAP(CDrvOrientation, CDrvPanel)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CDrvHalfTone, CDrvPanel)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CDrvTrueType, CDrvPanel)
END_MESSAGE_MAP()

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PREV = CTL_REF_PREV;
constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;

constexpr DWORD kRadio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD kRadio1 = kRadio | WS_GROUP;
constexpr DWORD kGroupStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_GROUPBOX;
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP;
constexpr DWORD kPictureStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_GROUP;

void AttachHooks(CDrvPanel* panel, std::initializer_list<CWnd*> children) {
  CtlChainOf(panel)->AddStandard(FALSE);
  for (CWnd* child : children) CtlChainOf(child)->AddStandard(TRUE);
}

// A radio of a group: the first one of a column at (left, top), each next one 2 units under the
// one before; 12 units high.
SCtlCreateDat Radio(CCtlRadioButton* r, const CCtlVal& binding, DWORD style, UINT id, int value, int text, int help,
                    LONGLONG leftRef, int leftEdge, int left, LONGLONG topRef, int topEdge, int top, int width,
                    int gap = 2) {
  if (topRef == PREV) return SCtlCreateDat(r, binding, style, id, PREV, L, 0, PREV, B, gap, PREV, R, 0, S, T, 12, text, help, value);
  return SCtlCreateDat(r, binding, style, id, leftRef, leftEdge, left, topRef, topEdge, top, S, L, width, S, T, 12, text,
                       help, value);
}

}  // namespace

// ---- CDrvOrientation ----

BOOL CDrvOrientation::OnInitDialog() {
  BOOL made = TRUE;
  AttachHooks(this, {&portrait, &landscape, &turned, &notTurned, &group, &picture});
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  const CCtlVal orientation(&dm->dmOrientation);
  const CCtlVal rotate = BindDevModeField(priv->bRotate180);
  constexpr int help = 198;
  SCtlCreateDat d1 = Radio(&portrait, orientation, kRadio1, 352, 1, 23, help, P, L, 7, P, T, 10, 80);
  made = AddControl(d1) && made;
  SCtlCreateDat d2 = Radio(&landscape, orientation, kRadio, 353, 2, 24, help, PREV, L, 0, PREV, B, 2, 0);
  made = AddControl(d2) && made;
  SCtlCreateDat d3 = Radio(&turned, rotate, kRadio1, 354, 1, 25, help, 352, R, 7, 352, T, 0, 80);
  made = AddControl(d3) && made;
  SCtlCreateDat d4 = Radio(&notTurned, rotate, kRadio, 355, 0, 26, help, PREV, L, 0, PREV, B, 2, 0);
  made = AddControl(d4) && made;
  SCtlCreateDat box(&group, CCtlVal(), kGroupStyle, 351, P, L, 0, P, T, 0, P, R, 0, P, B, -1, 22, help);
  made = AddControl(box) && made;
  SCtlCreateDat pic(&picture, CCtlVal(&nPicture), kPictureStyle, 356, S, R, -60, P, T, 7, P, R, -7, P, B, -7, 130, help,
                    4);
  made = AddControl(pic) && made;
  OnDataChanged(nullptr);
  m_bControlsMade = made;
  return TRUE;
}

void CDrvOrientation::OnDataChanged(CWnd*) {
  const DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  const SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  nPicture = (dm->dmOrientation != 1 ? 1 : 0) + (priv->bRotate180 != 0 ? 2 : 0);
  if (picture.m_hWnd) picture.LoadOwnValue();
}

// ---- CDrvHalfTone ----

BOOL CDrvHalfTone::OnInitDialog() {
  BOOL made = TRUE;
  AttachHooks(this, {&coarse, &patterned, &diffusion, &pattern1, &pattern2, &pattern3, &group});
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  const CCtlVal method(&dm->dmDitherType);
  const CCtlVal pattern = BindDevModeField(priv->nHalftonePattern);
  SCtlCreateDat d1 = Radio(&coarse, method, kRadio1, 422, 1, 33, 164, P, L, 7, P, T, 12, 120);
  made = AddControl(d1) && made;
  SCtlCreateDat d2 = Radio(&patterned, method, kRadio, 423, 3, 34, 164, PREV, L, 0, PREV, B, 2, 0);
  made = AddControl(d2) && made;
  SCtlCreateDat d3 = Radio(&diffusion, method, kRadio, 424, 5, 35, 164, PREV, L, 0, PREV, B, 2, 0);
  made = AddControl(d3) && made;
  SCtlCreateDat p1 = Radio(&pattern1, pattern, kRadio1, 425, 1, 36, 163, 422, R, 7, 422, T, 0, 80);
  made = AddControl(p1) && made;
  SCtlCreateDat p2 = Radio(&pattern2, pattern, kRadio, 426, 2, 37, 163, PREV, L, 0, PREV, B, 2, 0);
  made = AddControl(p2) && made;
  SCtlCreateDat p3 = Radio(&pattern3, pattern, kRadio, 427, 3, 38, 163, PREV, L, 0, PREV, B, 2, 0);
  made = AddControl(p3) && made;
  SCtlCreateDat box(&group, CCtlVal(), kGroupStyle, 421, P, L, 0, P, T, 0, P, R, 0, P, B, -4, 32, 164);
  made = AddControl(box) && made;
  OnDataChanged(nullptr);
  m_bControlsMade = made;
  return TRUE;
}

void CDrvHalfTone::OnDataChanged(CWnd* pSender) {
  const bool patternedMethod = DevModePublic(m_pDevice->pDevMode.get())->dmDitherType == 3;
  for (CCtlRadioButton* r : {&pattern1, &pattern2, &pattern3})
    if (r->m_hWnd) EnableControl(TRUE, patternedMethod, r, nullptr);
  CDrvPanel::OnDataChanged(pSender);
}

// ---- CDrvTrueType ----

BOOL CDrvTrueType::OnInitDialog() {
  BOOL made = TRUE;
  AttachHooks(this, {&option1, &option3, &option1027, &text1, &text3, &text1027, &group});
  DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  const CCtlVal option(&dm->dmTTOption);
  // Each explanation sits in the 26-unit space under its radio and carries the radio's help.
  SCtlCreateDat r1(&option1, option, kRadio1, 512, P, L, 7, P, T, 12, P, R, -7, S, T, 12, 39, 235, 1);
  made = AddControl(r1) && made;
  SCtlCreateDat r3 = Radio(&option3, option, kRadio, 513, 3, 40, 237, PREV, L, 0, PREV, B, 26, 0, 26);
  made = AddControl(r3) && made;
  SCtlCreateDat r1027 = Radio(&option1027, option, kRadio, 514, 1027, 41, 236, PREV, L, 0, PREV, B, 26, 0, 26);
  made = AddControl(r1027) && made;
  SCtlCreateDat t1(&text1, CCtlVal(), kLabelStyle, 515, P, L, 14, 512, B, 0, P, R, -7, S, T, 20, 42, 235);
  made = AddControl(t1) && made;
  SCtlCreateDat t3(&text3, CCtlVal(), kLabelStyle, 516, PREV, L, 0, 513, B, 0, PREV, R, 0, S, T, 20, 43, 237);
  made = AddControl(t3) && made;
  SCtlCreateDat t1027(&text1027, CCtlVal(), kLabelStyle, 517, PREV, L, 0, 514, B, 0, PREV, R, 0, S, T, 20, 44, 236);
  made = AddControl(t1027) && made;
  SCtlCreateDat box(&group, CCtlVal(), kGroupStyle, 511, P, L, 0, P, T, 0, P, R, 0, P, B, -4, 45, 238);
  made = AddControl(box) && made;
  m_bControlsMade = made;
  return TRUE;
}
