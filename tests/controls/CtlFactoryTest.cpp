// The control factory: the descriptor, class matching by name along the run-time class chain,
// what a created control is handed (font, edge records, help id), and clean failures.
#include <gtest/gtest.h>

#include "tests/controls/CtlTestWindows.h"

using ctltest::CHostDialog;

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF;

// A panel that takes part in its parent's layout, as the driver's panels do.
class CLaidOutPanel : public CCtlPanel {
 public:
  CLaidOutPanel() { m_slots.AddStandard(TRUE); }
};

// Classes of another module: named like library classes, in other letter cases.
class CForeignPanel : public CCtlPanel {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &kClass; }
  static const CRuntimeClass kClass;
};
const CRuntimeClass CForeignPanel::kClass = {"cctlPANEL", sizeof(CForeignPanel), 0xFFFF, nullptr, nullptr};

class CGridStandIn : public CWnd {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &kGrid; }
  static const CRuntimeClass kGrid;
  static const CRuntimeClass kPropertyGrid;
};
const CRuntimeClass CGridStandIn::kGrid = {"CCtlGrid", sizeof(CGridStandIn), 0xFFFF, nullptr, RUNTIME_CLASS(CWnd)};
const CRuntimeClass CGridStandIn::kPropertyGrid = {"CCtlPropertyGrid", sizeof(CGridStandIn), 0xFFFF, nullptr,
                                                   &CGridStandIn::kGrid};
class CPropertyGridStandIn : public CGridStandIn {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &kPropertyGrid; }
};

class Factory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Make(200, 100)); }
  void TearDown() override { host.DestroyWindow(); }
  CHostDialog host;
};

TEST(Descriptor, TheConstructorFillsEveryFieldInOrderAndCopiesTheBinding) {
  int v = 3;
  CWnd w;
  CCtlVal binding(&v, 2, CTL_UNIT_LENGTH);
  SCtlCreateDat d(&w, binding, WS_CHILD | WS_TABSTOP, 77, P, 0, 1, P, 1, 2, S, 0, 3, S, 1, 4, 55, 66, 10, 11, 12, 13, 14, 15);
  binding.nDecimals = 0;
  EXPECT_EQ(d.pWnd, &w);
  EXPECT_EQ(d.val.pData, &v);
  EXPECT_EQ(d.val.nDecimals, 2);
  EXPECT_EQ(d.dwStyle, WS_CHILD | WS_TABSTOP);
  EXPECT_EQ(d.nID, 77u);
  const int offsets[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.edges[i].nRef, i < 2 ? P : S);
    EXPECT_EQ(d.edges[i].nEdge, i % 2);
    EXPECT_EQ(d.edges[i].nOffset, offsets[i]);
  }
  EXPECT_EQ(d.nTextID, 55);
  EXPECT_EQ(d.nHelpID, 66);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.aParam[i], 10 + i);
  EXPECT_FALSE(SCtlCreateDat().val.IsBound());
}

TEST_F(Factory, APanelIsCreatedWithTheParentsFontItsEdgesAndHelpId) {
  int v = 0;
  CLaidOutPanel panel;
  SCtlCreateDat d(&panel, CCtlVal(&v), WS_CHILD | WS_VISIBLE, 300, P, 0, 5, P, 1, 6, S, 0, 50, S, 1, 20, 0, 1234, 7, 8);
  ASSERT_TRUE(CreateCtlControl(&host, d));
  EXPECT_EQ(panel.GetDlgCtrlID(), 300);
  EXPECT_EQ(panel.GetParent(), &host);
  EXPECT_EQ(panel.SendMessage(WM_GETFONT), host.SendMessage(WM_GETFONT));
  EXPECT_EQ(panel.SendMessage(WM_CTL_GETHELPID), 1234);
  EXPECT_EQ(panel.m_nHelpID, 1234);
  EXPECT_EQ(panel.val.pData, &v);
  EXPECT_EQ(panel.aParam[0], 7);
  EXPECT_EQ(panel.aParam[1], 8);
  SCtlEdge got[4];
  ASSERT_EQ(panel.SendMessage(WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(got)), 1);
  EXPECT_EQ(got[3].nOffset, 20);
  // Placed by the parent's layout.
  host.SendMessage(WM_SIZE, 0, MAKELPARAM(300, 150));
  EXPECT_EQ(ctltest::DluRect(&panel), (RECT{5, 6, 55, 26}));
}

TEST_F(Factory, ClassesAreMatchedByNameIgnoringCase) {
  CForeignPanel foreign;
  EXPECT_TRUE(IsCtlKindOf(&foreign, RUNTIME_CLASS(CCtlPanel)));
  EXPECT_TRUE(IsCtlKindOfName(&foreign, "CCTLPANEL"));
  EXPECT_FALSE(IsCtlKindOf(&foreign, RUNTIME_CLASS(CDialog)));  // the foreign record has no base
  CCtlPanel panel;
  EXPECT_TRUE(IsCtlKindOf(&panel, RUNTIME_CLASS(CDialog)));
  EXPECT_FALSE(IsCtlKindOf(&panel, RUNTIME_CLASS(CCtlDialog)));
  EXPECT_FALSE(IsCtlKindOf(nullptr, RUNTIME_CLASS(CWnd)));
  SCtlCreateDat d(&foreign, CCtlVal(), WS_CHILD, 301, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  EXPECT_TRUE(CreateCtlControl(&host, d));
}

TEST_F(Factory, UnknownClassesAndTheGridFailCleanly) {
  CWnd plain;
  CGridStandIn grid;
  CPropertyGridStandIn propertyGrid;
  for (CWnd* w : {&plain, static_cast<CWnd*>(&grid), static_cast<CWnd*>(&propertyGrid)}) {
    SCtlCreateDat d(w, CCtlVal(), WS_CHILD, 302, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
    EXPECT_FALSE(CreateCtlControl(&host, d));
    EXPECT_EQ(w->m_hWnd, nullptr);
  }
  CCtlPanel panel;
  SCtlCreateDat d(&panel, CCtlVal(), WS_CHILD, 303, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  EXPECT_FALSE(CreateCtlControl(nullptr, d));
  SCtlCreateDat empty;
  EXPECT_FALSE(CreateCtlControl(&host, empty));
}

TEST_F(Factory, TheWindowRectangleInAnotherWindow) {
  CCtlPanel a, b;
  SCtlCreateDat da(&a, CCtlVal(), WS_CHILD, 310, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  SCtlCreateDat db(&b, CCtlVal(), WS_CHILD, 311, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  ASSERT_TRUE(CreateCtlControl(&host, da));
  ASSERT_TRUE(CreateCtlControl(&host, db));
  a.MoveWindow(10, 20, 30, 40);
  b.MoveWindow(3, 4, 5, 6);
  EXPECT_EQ(GetWindowRectInParent(&a), (RECT{10, 20, 40, 60}));
  EXPECT_EQ(GetWindowRectInParent(&a, &b), (RECT{7, 16, 37, 56}));
  EXPECT_EQ(GetWindowRectInParent(nullptr), (RECT{0, 0, 0, 0}));
}

}  // namespace
