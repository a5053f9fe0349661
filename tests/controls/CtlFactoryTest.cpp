// The control factory: the descriptor, class matching by name along the run-time class chain,
// what a created control is handed (font, edge records, help id), and clean failures.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/controls/CtlTestWindows.h"

using ctltest::CHostDialog;

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF;

// A panel that takes part in its parent's layout, as the driver's panels do.
class CLaidOutPanel : public CCtlPanel {
 public:
  // The hooks join the chain at construction, so they are in place before the factory creates the
  // window and hands it its edges.
  CLaidOutPanel() { m_slots.AddStandard(TRUE); }
};

// Classes of another module: named like library classes, in other letter cases.
class CForeignPanel : public CCtlPanel {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &kClass; }
  static const CRuntimeClass kClass;
};
// The name differs from the library's only in letter case, and the null base ends the chain here.
// By its record this class is therefore no CDialog, although its C++ base is a dialog.
const CRuntimeClass CForeignPanel::kClass = {"cctlPANEL", sizeof(CForeignPanel), 0xFFFF, nullptr, nullptr};

class CGridStandIn : public CWnd {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &kGrid; }
  static const CRuntimeClass kGrid;
  static const CRuntimeClass kPropertyGrid;
};
const CRuntimeClass CGridStandIn::kGrid = {"CCtlGrid", sizeof(CGridStandIn), 0xFFFF, nullptr, RUNTIME_CLASS(CWnd)};
// Its base is the grid record above, so a walk from here passes CCtlPropertyGrid, CCtlGrid and
// then CWnd.
const CRuntimeClass CGridStandIn::kPropertyGrid = {"CCtlPropertyGrid", sizeof(CGridStandIn), 0xFFFF, nullptr,
                                                   &CGridStandIn::kGrid};
class CPropertyGridStandIn : public CGridStandIn {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &kPropertyGrid; }
};

class Factory : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so the tests can rely on a
  // living host window.
  void SetUp() override { ASSERT_TRUE(host.Make(200, 100)); }
  void TearDown() override { host.DestroyWindow(); }
  CHostDialog host;
};

TEST(Descriptor, TheConstructorFillsEveryFieldInOrderAndCopiesTheBinding) {
  int v = 3;
  CWnd w;
  CCtlVal binding(&v, 2, CTL_UNIT_LENGTH);
  // After the id come four edges in the order left, top, right, bottom, each as reference, edge of
  // that reference and offset. Then follow the text id 55, the help id 66 and six parameters.
  SCtlCreateDat d(&w, binding, WS_CHILD | WS_TABSTOP, 77, P, 0, 1, P, 1, 2, S, 0, 3, S, 1, 4, 55, 66, 10, 11, 12, 13, 14, 15);
  // Changing the caller's binding afterwards must not reach the descriptor, which still has to
  // show 2 decimals below.
  binding.nDecimals = 0;
  EXPECT_EQ(d.pWnd, &w);
  EXPECT_EQ(d.val.pData, &v);
  EXPECT_EQ(d.val.nDecimals, 2);
  EXPECT_EQ(d.dwStyle, WS_CHILD | WS_TABSTOP);
  EXPECT_EQ(d.nID, 77u);
  const int offsets[4] = {1, 2, 3, 4};
  // Left and top refer to the parent, right and bottom to the control itself. The edge number
  // alternates between 0 for left and 1 for top, which is i % 2.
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

// The named fields make the descriptor the constructor makes; fields left out keep their defaults.
TEST(Descriptor, TheNamedFieldsFillWhatTheConstructorFills) {
  int v = 3;
  CWnd w;
  CCtlVal binding(&v, 2, CTL_UNIT_LENGTH);
  const SCtlCreateDat byPosition(&w, binding, WS_CHILD | WS_TABSTOP, 77, P, 0, 1, P, 1, 2, S, 0, 3, S, 1, 4, 55, 66, 10,
                                 11, 12, 13, 14, 15);
  const SCtlCreateDat byName = SCtlCreateDat::Of(&w)
                                   .Bound(binding)
                                   .Style(WS_CHILD | WS_TABSTOP)
                                   .Id(77)
                                   .Left(P, CTL_EDGE_LEFT, 1)
                                   .Top(P, CTL_EDGE_TOP, 2)
                                   .Right(S, CTL_EDGE_LEFT, 3)
                                   .Bottom(S, CTL_EDGE_TOP, 4)
                                   .Text(55)
                                   .Help(66)
                                   .Params({10, 11, 12, 13, 14, 15, 16});  // a seventh is dropped
  EXPECT_EQ(std::memcmp(&byName.edges, &byPosition.edges, sizeof(byName.edges)), 0);
  EXPECT_EQ(byName.pWnd, byPosition.pWnd);
  EXPECT_EQ(byName.val.pData, byPosition.val.pData);
  EXPECT_EQ(byName.val.nDecimals, byPosition.val.nDecimals);
  EXPECT_EQ(byName.dwStyle, byPosition.dwStyle);
  EXPECT_EQ(byName.nID, byPosition.nID);
  EXPECT_EQ(byName.nTextID, byPosition.nTextID);
  EXPECT_EQ(byName.nHelpID, byPosition.nHelpID);
  EXPECT_EQ(std::memcmp(byName.aParam, byPosition.aParam, sizeof(byName.aParam)), 0);

  // Only the top edge is named, so the left one keeps its default reference to the parent, and the
  // parameters after the first stay 0.
  const SCtlCreateDat few = SCtlCreateDat::Of(&w).Id(5).Top(CTL_REF_PREV, CTL_EDGE_BOTTOM, 4).Params({7});
  EXPECT_FALSE(few.val.IsBound());
  EXPECT_EQ(few.dwStyle, 0u);
  EXPECT_EQ(few.edges[CTL_EDGE_LEFT].nRef, P);
  EXPECT_EQ(few.edges[CTL_EDGE_TOP].nRef, CTL_REF_PREV);
  EXPECT_EQ(few.edges[CTL_EDGE_TOP].nEdge, CTL_EDGE_BOTTOM);
  EXPECT_EQ(few.edges[CTL_EDGE_TOP].nOffset, 4);
  EXPECT_EQ(few.aParam[0], 7);
  EXPECT_EQ(few.aParam[1], 0);
  EXPECT_EQ(few.nTextID, 0);
}

TEST_F(Factory, APanelIsCreatedWithTheParentsFontItsEdgesAndHelpId) {
  int v = 0;
  CLaidOutPanel panel;
  // The right and bottom edges refer to the panel's own left and top, so their offsets 50 and 20
  // act as width and height.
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
  // The message answers 1 and fills the caller's array, which must have room for four records;
  // index 3 is the bottom edge.
  ASSERT_EQ(panel.SendMessage(WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(got)), 1);
  EXPECT_EQ(got[3].nOffset, 20);
  // Placed by the parent's layout.
  host.SendMessage(WM_SIZE, 0, MAKELPARAM(300, 150));
  // The left edge 5 plus 50 gives 55, and the top edge 6 plus 20 gives 26. No edge refers to the
  // parent's right or bottom, so the host's new size does not move them.
  EXPECT_EQ(ctltest::DluRect(&panel), (RECT{5, 6, 55, 26}));
}

TEST_F(Factory, ClassesAreMatchedByNameIgnoringCase) {
  CForeignPanel foreign;
  // The two records are different objects, so comparing their addresses would fail; the match
  // comes from the names "cctlPANEL" and "CCtlPanel".
  EXPECT_TRUE(IsCtlKindOf(&foreign, RUNTIME_CLASS(CCtlPanel)));
  EXPECT_TRUE(IsCtlKindOfName(&foreign, "CCTLPANEL"));
  EXPECT_FALSE(IsCtlKindOf(&foreign, RUNTIME_CLASS(CDialog)));  // the foreign record has no base
  CCtlPanel panel;
  EXPECT_TRUE(IsCtlKindOf(&panel, RUNTIME_CLASS(CDialog)));
  EXPECT_FALSE(IsCtlKindOf(&panel, RUNTIME_CLASS(CCtlDialog)));
  EXPECT_FALSE(IsCtlKindOf(nullptr, RUNTIME_CLASS(CWnd)));
  SCtlCreateDat d(&foreign, CCtlVal(), WS_CHILD, 301, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  // A match by name is enough for the factory to accept the class as a panel.
  EXPECT_TRUE(CreateCtlControl(&host, d));
}

TEST_F(Factory, UnknownClassesAndTheGridFailCleanly) {
  CWnd plain;
  CGridStandIn grid;
  CPropertyGridStandIn propertyGrid;
  // The casts give the braced list a single element type, which the loop needs to deduce it.
  for (CWnd* w : {&plain, static_cast<CWnd*>(&grid), static_cast<CWnd*>(&propertyGrid)}) {
    SCtlCreateDat d(w, CCtlVal(), WS_CHILD, 302, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
    EXPECT_FALSE(CreateCtlControl(&host, d));
    // A refused control must be left without a window, not half created.
    EXPECT_EQ(w->m_hWnd, nullptr);
  }
  CCtlPanel panel;
  SCtlCreateDat d(&panel, CCtlVal(), WS_CHILD, 303, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  // The descriptor names a class the factory knows, so the missing parent alone is the reason for
  // this failure.
  EXPECT_FALSE(CreateCtlControl(nullptr, d));
  SCtlCreateDat empty;
  EXPECT_FALSE(CreateCtlControl(&host, empty));
}

// A panel whose initialisation fails with a framework exception, and a hook that throws.
class CThrowingPanel : public CCtlPanel {
 public:
  // Runs while the window is being created, so the exception is thrown inside the panel's window
  // procedure, underneath the factory's call.
  BOOL OnInitDialog() override { AfxThrowNotSupportedException(); }
};
class CThrowingHook : public CCtlImplement {
 public:
  using CCtlImplement::CCtlImplement;
  // Throws before the window itself sees the message; every other message goes on to the base
  // class.
  BOOL PreHandle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (msg == WM_USER + 5) AfxThrowInvalidArgException();
    return CCtlImplement::PreHandle(msg, wParam, lParam, pResult);
  }
};

TEST_F(Factory, NoFrameworkExceptionLeavesTheFactoryOrAWindowProcedure) {
  CThrowingPanel broken;
  SCtlCreateDat d(&broken, CCtlVal(), WS_CHILD, 320, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  // The exception ends in the panel's window procedure, which answers the message with 0.
  EXPECT_TRUE(CreateCtlControl(&host, d));
  EXPECT_TRUE(::IsWindow(broken.m_hWnd));
  // The next window made is its own.
  CCtlPanel next;
  SCtlCreateDat dn(&next, CCtlVal(), WS_CHILD, 321, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  ASSERT_TRUE(CreateCtlControl(&host, dn));
  // The permanent map has to lead from the new handle to this very object. Creation state left
  // behind by the panel that threw could attach the handle to the wrong one.
  EXPECT_EQ(CWnd::FromHandlePermanent(next.m_hWnd), &next);
  // The chain takes ownership of the hook and deletes it, so the test must not.
  next.m_slots.Add(new CThrowingHook(&next.m_slots.pOwner, &next.m_slots));
  // Capturing starts just before the message is sent, so the text holds only what this one
  // exception logs. Fetching the text ends the capture.
  testing::internal::CaptureStderr();
  EXPECT_EQ(next.SendMessage(WM_USER + 5, 1, 2), 0);
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(::IsWindow(next.m_hWnd));
  // The swallowed exception is logged with the message it ended.
  EXPECT_NE(logged.find("control library:"), std::string::npos) << logged;
  // WM_USER is 0x0400, and the hook throws on WM_USER + 5.
  EXPECT_NE(logged.find("message 0x0405"), std::string::npos) << logged;
}

TEST_F(Factory, TheWindowRectangleInAnotherWindow) {
  CCtlPanel a, b;
  SCtlCreateDat da(&a, CCtlVal(), WS_CHILD, 310, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  SCtlCreateDat db(&b, CCtlVal(), WS_CHILD, 311, P, 0, 0, P, 1, 0, S, 0, 1, S, 1, 1);
  ASSERT_TRUE(CreateCtlControl(&host, da));
  ASSERT_TRUE(CreateCtlControl(&host, db));
  // Arguments are position and size, while the results below are edges: x 10 with width 30 gives
  // the right edge 40, and y 20 with height 40 gives the bottom edge 60.
  a.MoveWindow(10, 20, 30, 40);
  b.MoveWindow(3, 4, 5, 6);
  EXPECT_EQ(GetWindowRectInParent(&a), (RECT{10, 20, 40, 60}));
  // Measured from the corner of b at (3, 4), the left edge is 10 - 3 = 7 and the top is 20 - 4 =
  // 16; the size stays 30 by 40.
  EXPECT_EQ(GetWindowRectInParent(&a, &b), (RECT{7, 16, 37, 56}));
  // A null window gives an empty rectangle and is not an error.
  EXPECT_EQ(GetWindowRectInParent(nullptr), (RECT{0, 0, 0, 0}));
}

}  // namespace
