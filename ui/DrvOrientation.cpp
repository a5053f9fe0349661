// The orientation, halftone and TrueType panels.
#include "ui/DrvOrientation.h"

#include "driver/Dev.h"
#include "resources/ResourceIds.h"
#include "ui/DevModeBinding.h"
#include "ui/DrvLayout.h"
#include "ui/HelpIds.h"

// Three panels that tie groups of radio buttons directly to device-mode fields, each button
// standing for the value in its Params. Each OnInitDialog attaches the hooks, creates the controls
// one by one and records in m_bControlsMade whether all of them were made. The orientation and
// halftone panels then call their own OnDataChanged once, so that what depends on the choice is
// right from the start, and it runs again on later notices. The TrueType panel has nothing that
// depends on its choice and so needs no such step. Creation order matters throughout, since it
// settles both the PREV references and the radio groups.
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

using namespace drvlayout;

// Each panel calls this before its first AddControl. The panel's own chain gets FALSE and those of
// its children TRUE, so a control added to a panel must be named in its list here too.
void AttachHooks(CDrvPanel* panel, std::initializer_list<CWnd*> children) {
  CtlChainOf(panel)->AddStandard(FALSE);
  for (CWnd* child : children) CtlChainOf(child)->AddStandard(TRUE);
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
  SCtlCreateDat d1 = SCtlCreateDat::Of(&portrait).Bound(orientation).Style(kFirstRadioStyle).Id(IDC_PORTRAIT)
      .Text(IDS_PORTRAIT).Help(IDH_ORIENTATION).Params({1}).Left(P, L, 7).Top(P, T, 10).Right(S, L, 80)
      .Bottom(S, T, 12);
  // AddControl stands left of && on purpose: with made first, one failed control would
  // short-circuit the creation of all the later ones. A single failure still leaves made FALSE to
  // the end.
  made = AddControl(d1) && made;
  SCtlCreateDat d2 = SCtlCreateDat::Of(&landscape).Bound(orientation).Style(kRadioStyle).Id(IDC_LANDSCAPE)
      .Text(IDS_LANDSCAPE).Help(IDH_ORIENTATION).Params({2}).Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0)
      .Bottom(S, T, 12);
  made = AddControl(d2) && made;
  // WS_GROUP in the first-radio style starts a second group here; without it, choosing a turn
  // would uncheck the orientation. The place is taken from the portrait button by id, because PREV
  // is now the landscape one: portrait spans 7 to 87, so this column starts at 94, level with it.
  SCtlCreateDat d3 = SCtlCreateDat::Of(&turned).Bound(rotate).Style(kFirstRadioStyle).Id(IDC_TURNED).Text(IDS_TURNED)
      .Help(IDH_ORIENTATION).Params({1}).Left(IDC_PORTRAIT, R, 7).Top(IDC_PORTRAIT, T, 0).Right(S, L, 80)
      .Bottom(S, T, 12);
  made = AddControl(d3) && made;
  SCtlCreateDat d4 = SCtlCreateDat::Of(&notTurned).Bound(rotate).Style(kRadioStyle).Id(IDC_UPRIGHT).Text(IDS_UPRIGHT)
      .Help(IDH_ORIENTATION).Params({0}).Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0).Bottom(S, T, 12);
  made = AddControl(d4) && made;
  // The group box carries WS_GROUP as well, which closes the second radio group before it.
  SCtlCreateDat box = SCtlCreateDat::Of(&group).Style(kGroupBoxStyle).Id(IDC_ORIENTATION_GROUP).Text(IDS_ORIENTATION)
      .Help(IDH_ORIENTATION).Left(P, L, 0).Top(P, T, 0).Right(P, R, 0).Bottom(P, B, -1);
  made = AddControl(box) && made;
  // Bound to the panel's own member and not to the device mode: the picture shows a value worked
  // out from two fields, which OnDataChanged must bring up to date before each reload.
  SCtlCreateDat pic = SCtlCreateDat::Of(&picture).Bound(CCtlVal(&nPicture)).Style(kPictureStyle)
      .Id(IDC_ORIENTATION_PICTURE).Text(IDB_ORIENTATION).Help(IDH_ORIENTATION).Params({4}).Left(S, R, -60).Top(P, T, 7)
      .Right(P, R, -7).Bottom(P, B, -7);
  made = AddControl(pic) && made;
  // Called after the picture exists, so that the first index is both computed and loaded; until
  // then nPicture is 0 whatever the device mode holds.
  OnDataChanged(nullptr);
  m_bControlsMade = made;
  return TRUE;
}

void CDrvOrientation::OnDataChanged(CWnd*) {
  const DEVMODEW* dm = DevModePublic(m_pDevice->pDevMode.get());
  const SDrvPrivateDevMode* priv = DevModePrivate(m_pDevice->pDevMode.get());
  // Any orientation other than 1 counts as landscape. Orientation 2 with the page turned gives 1 +
  // 2 = 3, and portrait unturned gives 0, so the index stays within 0 to 3.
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
  SCtlCreateDat d1 = SCtlCreateDat::Of(&coarse).Bound(method).Style(kFirstRadioStyle).Id(IDC_HALFTONE_THRESHOLD)
      .Text(IDS_HALFTONE_THRESHOLD).Help(IDH_HALFTONE).Params({1}).Left(P, L, 7).Top(P, T, 12).Right(S, L, 120)
      .Bottom(S, T, 12);
  made = AddControl(d1) && made;
  // The value 3 is the one OnDataChanged tests to enable the patterns; the two must change
  // together.
  SCtlCreateDat d2 = SCtlCreateDat::Of(&patterned).Bound(method).Style(kRadioStyle).Id(IDC_HALFTONE_PATTERN)
      .Text(IDS_HALFTONE_PATTERN).Help(IDH_HALFTONE).Params({3}).Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0)
      .Bottom(S, T, 12);
  made = AddControl(d2) && made;
  SCtlCreateDat d3 = SCtlCreateDat::Of(&diffusion).Bound(method).Style(kRadioStyle).Id(IDC_HALFTONE_DIFFUSION)
      .Text(IDS_HALFTONE_DIFFUSION).Help(IDH_HALFTONE).Params({5}).Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0)
      .Bottom(S, T, 12);
  made = AddControl(d3) && made;
  // A new radio group bound to another field, so a pattern and a method can be checked at the same
  // time. Both columns start at 12 and step by 12 + 2, which puts their rows level at 12, 26 and
  // 40.
  SCtlCreateDat p1 = SCtlCreateDat::Of(&pattern1).Bound(pattern).Style(kFirstRadioStyle).Id(IDC_PATTERN_CLUSTERED)
      .Text(IDS_PATTERN_CLUSTERED).Help(IDH_HALFTONE_PATTERN).Params({1}).Left(IDC_HALFTONE_THRESHOLD, R, 7)
      .Top(IDC_HALFTONE_THRESHOLD, T, 0).Right(S, L, 80).Bottom(S, T, 12);
  made = AddControl(p1) && made;
  SCtlCreateDat p2 = SCtlCreateDat::Of(&pattern2).Bound(pattern).Style(kRadioStyle).Id(IDC_PATTERN_SMALL)
      .Text(IDS_PATTERN_SMALL).Help(IDH_HALFTONE_PATTERN).Params({2}).Left(PREV, L, 0).Top(PREV, B, 2).Right(PREV, R, 0)
      .Bottom(S, T, 12);
  made = AddControl(p2) && made;
  SCtlCreateDat p3 = SCtlCreateDat::Of(&pattern3).Bound(pattern).Style(kRadioStyle).Id(IDC_PATTERN_DISPERSED)
      .Text(IDS_PATTERN_DISPERSED).Help(IDH_HALFTONE_PATTERN).Params({3}).Left(PREV, L, 0).Top(PREV, B, 2)
      .Right(PREV, R, 0).Bottom(S, T, 12);
  made = AddControl(p3) && made;
  SCtlCreateDat box = SCtlCreateDat::Of(&group).Style(kGroupBoxStyle).Id(IDC_HALFTONE_GROUP).Text(IDS_HALFTONING)
      .Help(IDH_HALFTONE).Left(P, L, 0).Top(P, T, 0).Right(P, R, 0).Bottom(P, B, -4);
  made = AddControl(box) && made;
  OnDataChanged(nullptr);
  m_bControlsMade = made;
  return TRUE;
}

void CDrvHalfTone::OnDataChanged(CWnd* pSender) {
  // Read from the device mode and not from the buttons, so the chosen method must be stored there
  // before the notice arrives.
  const bool patternedMethod = DevModePublic(m_pDevice->pDevMode.get())->dmDitherType == 3;
  // Only the enabling changes: the pattern's value is left alone, so going from method 3 to 5 and
  // back finds the same pattern checked. A button that has no window yet is passed over.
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
  SCtlCreateDat r1 = SCtlCreateDat::Of(&option1).Bound(option).Style(kFirstRadioStyle).Id(IDC_TRUETYPE_GRAPHICS)
      .Text(IDS_TRUETYPE_GRAPHICS).Help(IDH_TRUETYPE_GRAPHICS).Params({1}).Left(P, L, 7).Top(P, T, 12).Right(P, R, -7)
      .Bottom(S, T, 12);
  made = AddControl(r1) && made;
  // The first radio spans 12 to 24, so this one starts at 24 + 26 = 50 and the third at 62 + 26 =
  // 88.
  SCtlCreateDat r3 = SCtlCreateDat::Of(&option3).Bound(option).Style(kRadioStyle).Id(IDC_TRUETYPE_MAPPED)
      .Text(IDS_TRUETYPE_MAPPED).Help(IDH_TRUETYPE_MAPPED).Params({3}).Left(PREV, L, 0).Top(PREV, B, 26)
      .Right(PREV, R, 0).Bottom(S, T, 12);
  made = AddControl(r3) && made;
  SCtlCreateDat r1027 = SCtlCreateDat::Of(&option1027).Bound(option).Style(kRadioStyle).Id(IDC_TRUETYPE_DOWNLOAD_REST)
      .Text(IDS_TRUETYPE_DOWNLOAD_REST).Help(IDH_TRUETYPE_DOWNLOAD_REST).Params({1027}).Left(PREV, L, 0)
      .Top(PREV, B, 26).Right(PREV, R, 0).Bottom(S, T, 12);
  made = AddControl(r1027) && made;
  // Each text hangs from its radio by id, as PREV no longer leads there. It is 20 units high in
  // the 26-unit gap, here 24 to 44, which leaves 6 units before the next radio.
  SCtlCreateDat t1 = SCtlCreateDat::Of(&text1).Style(kLabelStyle).Id(IDC_TRUETYPE_GRAPHICS_TEXT)
      .Text(IDS_TRUETYPE_GRAPHICS_TEXT).Help(IDH_TRUETYPE_GRAPHICS).Left(P, L, 14).Top(IDC_TRUETYPE_GRAPHICS, B, 0)
      .Right(P, R, -7).Bottom(S, T, 20);
  made = AddControl(t1) && made;
  SCtlCreateDat t3 = SCtlCreateDat::Of(&text3).Style(kLabelStyle).Id(IDC_TRUETYPE_MAPPED_TEXT)
      .Text(IDS_TRUETYPE_MAPPED_TEXT).Help(IDH_TRUETYPE_MAPPED).Left(PREV, L, 0).Top(IDC_TRUETYPE_MAPPED, B, 0)
      .Right(PREV, R, 0).Bottom(S, T, 20);
  made = AddControl(t3) && made;
  SCtlCreateDat t1027 = SCtlCreateDat::Of(&text1027).Style(kLabelStyle).Id(IDC_TRUETYPE_DOWNLOAD_REST_TEXT)
      .Text(IDS_TRUETYPE_DOWNLOAD_REST_TEXT).Help(IDH_TRUETYPE_DOWNLOAD_REST).Left(PREV, L, 0)
      .Top(IDC_TRUETYPE_DOWNLOAD_REST, B, 0).Right(PREV, R, 0).Bottom(S, T, 20);
  made = AddControl(t1027) && made;
  SCtlCreateDat box = SCtlCreateDat::Of(&group).Style(kGroupBoxStyle).Id(IDC_TRUETYPE_GROUP).Text(IDS_TRUETYPE_FONTS)
      .Help(IDH_TRUETYPE).Left(P, L, 0).Top(P, T, 0).Right(P, R, 0).Bottom(P, B, -4);
  made = AddControl(box) && made;
  m_bControlsMade = made;
  return TRUE;
}
