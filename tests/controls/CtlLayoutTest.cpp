// Edge-reference layout after WM_SIZE (rectangles in dialog units and pixels, with the dialog
// base units of 6 x 12 pixels) and context help: which {control id, help id} pair is shown.
#include <gtest/gtest.h>

#include <memory>

#include "controls/CtlEdit.h"
#include "controls/CtlImpContextHelp.h"
#include "tests/controls/CtlTestWindows.h"

using ctltest::CHostDialog;
using ctltest::CProbe;
using ctltest::DluRect;
using ctltest::PixelRect;

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, M = CTL_REF_PERMILLE, Z = CTL_REF_PREFSIZE;

class Layout : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Make(200, 100)); }
  void TearDown() override {
    kids.clear();
    host.DestroyWindow();
  }
  CProbe* Add(int id, const SCtlEdge (&edges)[4], int prefSize = 0) {
    kids.push_back(std::make_unique<CProbe>());
    kids.back()->prefSize = prefSize;
    EXPECT_TRUE(kids.back()->Make(&host, id, edges));
    return kids.back().get();
  }
  // Sizes the host's client area to w x h dialog units (the 6 x 12 base units: 1.5 px each).
  void Size(int w, int h, WPARAM type = SIZE_RESTORED) {
    host.SendMessage(WM_SIZE, type, MAKELPARAM(w * 3 / 2, h * 3 / 2));
  }
  CHostDialog host;
  std::vector<std::unique_ptr<CProbe>> kids;
};

TEST_F(Layout, ThePerMilleExampleHoldsInDialogUnitsAndPixels) {
  CProbe* c = Add(10, {{P, 0, 7}, {P, 1, 7}, {M, 0, 400}, {S, 1, 10}});
  Size(200, 100);
  EXPECT_EQ(DluRect(c), (RECT{7, 7, 87, 17}));
  // 7 x 1.5 = 10.5 and 87 x 1.5 = 130.5 round away from zero.
  EXPECT_EQ(PixelRect(c), (RECT{11, 11, 131, 26}));
  // The layout follows the size: at 400 units the right edge is 7 + 400 x 0.4.
  Size(400, 100);
  EXPECT_EQ(DluRect(c).right, 167);
}

TEST_F(Layout, ReferenceKindsPlaceEdgesAsTheyName) {
  // left: parent right - 50; width 40 from the left edge; top: centre for a height of 20.
  CProbe* a = Add(10, {{P, 2, -50}, {CTL_REF_CENTER, 1, 0}, {S, 0, 40}, {S, 1, 20}});
  // Hangs under the previous child, with the right edge on the next one's left edge.
  CProbe* b = Add(11, {{CTL_REF_PREV, 0, 0}, {CTL_REF_PREV, 3, 4}, {CTL_REF_NEXT, 0, -2}, {S, 1, 8}});
  // By id: left on 10's left edge; right at a permille of the width from the left.
  CProbe* c = Add(12, {{10, 0, 5}, {11, 3, 0}, {M, 0, 100}, {S, 1, 8}});
  Size(200, 100);
  EXPECT_EQ(DluRect(a), (RECT{150, 40, 190, 60}));
  EXPECT_EQ(DluRect(b), (RECT{150, 64, 153, 72}));
  EXPECT_EQ(DluRect(c), (RECT{155, 72, 175, 80}));
}

TEST_F(Layout, APreviousReferenceOfTheFirstChildFallsBackToTheParent) {
  CProbe* first = Add(10, {{CTL_REF_PREV, 0, 3}, {CTL_REF_PREV2, 1, 4}, {CTL_REF_NEXT2, 2, -5}, {S, 1, 6}});
  Size(200, 100);
  EXPECT_EQ(DluRect(first), (RECT{3, 4, 195, 10}));
}

TEST_F(Layout, APreferredSizeIsAskedAndBoundsTheEdge) {
  CProbe* c = Add(10, {{P, 0, 10}, {P, 1, 0}, {Z, 35, 999}, {S, 1, 10}}, /*prefSize=*/60);
  CProbe* unanswered = Add(11, {{P, 0, 10}, {P, 1, 20}, {Z, 35, 999}, {S, 1, 10}});
  Size(200, 100);
  EXPECT_EQ(DluRect(c).right, 70);
  EXPECT_EQ(DluRect(unanswered).right, 45);  // a child that does not answer keeps the minimum
}

TEST_F(Layout, ExtremeEdgesSaturateInsteadOfOverflowing) {
  // A per mille of the most negative offset, and an unanswered preferred size at the most
  // negative minimum, are turned towards the left or top edge without overflowing.
  CProbe* permille = Add(10, {{M, INT_MIN, 2000}, {P, 1, 0}, {P, 2, -7}, {S, 1, 10}});
  CProbe* pref = Add(11, {{P, 0, 0}, {Z, INT_MIN, 999}, {S, 0, 10}, {P, 3, -7}});
  Size(200, 100);
  EXPECT_EQ(DluRect(permille).right, 193);
  EXPECT_EQ(DluRect(pref).bottom, 93);
}

TEST_F(Layout, UnsolvableRulesMoveNothing) {
  CProbe* a = Add(10, {{P, 0, 10}, {P, 1, 10}, {11, 2, 0}, {S, 1, 10}});
  CProbe* b = Add(11, {{P, 0, 30}, {P, 1, 30}, {10, 2, 0}, {S, 1, 10}});
  const RECT before = PixelRect(a), beforeB = PixelRect(b);
  Size(200, 100);
  EXPECT_EQ(PixelRect(a), before);
  EXPECT_EQ(PixelRect(b), beforeB);
  // So does an edge index outside 0..3 or a reference across axes.
  for (const SCtlEdge bad : {SCtlEdge{P, 7, 0}, SCtlEdge{S, 1, 5}}) {
    const SCtlEdge edges[4] = {{P, 0, 1}, {P, 1, 1}, bad, {S, 1, 5}};
    a->SendMessage(WM_CTL_SETLAYOUT, 0, reinterpret_cast<LPARAM>(edges));
    b->SendMessage(WM_CTL_SETLAYOUT, 0, reinterpret_cast<LPARAM>(edges));
    Size(200, 100);
    EXPECT_EQ(PixelRect(a), before);
  }
  auto* hook = static_cast<CCtlImpDynLocationPar*>(host.m_slots.GetAt(0));
  EXPECT_FALSE(hook->Arrange(300, 150));
}

TEST_F(Layout, AComboBoxIsMovedWithTheHeightOfItsDroppedList) {
  CCtlEditHistory combo;
  combo.slots.AddStandard(TRUE);
  SCtlCreateDat d = SCtlCreateDat::Of(&combo).Style(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN).Id(10)
      .Left(P, 0, 10).Top(P, 1, 20).Right(S, 0, 80).Bottom(S, 1, 12);
  ASSERT_TRUE(CreateCtlControl(&host, d));
  const int field = PixelRect(&combo).bottom - PixelRect(&combo).top;
  Size(200, 100);
  const RECT r = PixelRect(&combo);
  EXPECT_EQ(r.top, 30);  // 20 units
  EXPECT_EQ(r.bottom - r.top, field);  // the visible field keeps the system's height
  RECT dropped{};
  combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 150);  // field and list: 100 units
}

TEST_F(Layout, OnlyRestoreAndMaximizeRunTheLayout) {
  CProbe* c = Add(10, {{P, 0, 7}, {P, 1, 7}, {S, 0, 20}, {S, 1, 10}});
  const RECT before = PixelRect(c);
  Size(200, 100, SIZE_MINIMIZED);
  EXPECT_EQ(PixelRect(c), before);
  Size(200, 100, SIZE_MAXIMIZED);
  EXPECT_EQ(DluRect(c), (RECT{7, 7, 27, 17}));
}

TEST_F(Layout, HiddenChildrenAndPlainSiblingsTakePart) {
  CProbe* hidden = Add(10, {{P, 0, 20}, {P, 1, 20}, {S, 0, 20}, {S, 1, 10}});
  hidden->ShowWindow(SW_HIDE);
  // A sibling without hooks is not moved, but its edges can still be referred to by id.
  CProbe plain;
  ASSERT_TRUE(plain.Make(&host, 20, {{P, 0, 0}, {P, 1, 0}, {P, 0, 0}, {P, 1, 0}}, 0, WS_CHILD | WS_VISIBLE,
                         RECT{30, 60, 60, 90}, /*hooks=*/false));
  CProbe* c = Add(11, {{10, 2, 5}, {20, 1, 0}, {20, 2, 10}, {S, 1, 5}});
  // A reference to an id that no window has keeps the edge where it is.
  CProbe* lost = Add(12, {{99, 0, 0}, {P, 1, 0}, {S, 0, 10}, {S, 1, 10}});
  Size(200, 100);
  EXPECT_EQ(DluRect(hidden), (RECT{20, 20, 40, 30}));
  EXPECT_EQ(DluRect(c), (RECT{45, 40, 50, 45}));
  EXPECT_EQ(PixelRect(&plain), (RECT{30, 60, 60, 90}));
  EXPECT_EQ(DluRect(lost).left, 0);
  plain.DestroyWindow();
}

TEST_F(Layout, LayoutRecordsCanBeMadeRelativeToThePresentPlace) {
  CProbe* ref = Add(10, {{P, 0, 10}, {P, 1, 10}, {S, 0, 40}, {S, 1, 20}});
  CProbe* c = Add(11, {{P, 0, 0}, {10, 3, 0}, {S, 0, 0}, {S, 1, 0}});
  Size(200, 100);
  // Put c at (20, 40)-(60, 50) by hand and take its edges from there.
  RECT px{30, 60, 90, 75};
  c->MoveWindow(&px);
  const SCtlEdge edges[4] = {{P, 0, 0}, {10, 3, 0}, {S, 0, 0}, {S, 1, 0}};
  EXPECT_EQ(c->SendMessage(WM_CTL_SETLAYOUT, 1, reinterpret_cast<LPARAM>(edges)), 0);  // the message answers 0
  SCtlEdge got[4];
  ASSERT_EQ(c->SendMessage(WM_CTL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(got)), 1);
  EXPECT_EQ(got[0].nOffset, 20);  // from the parent's left edge
  EXPECT_EQ(got[1].nOffset, 10);  // from the bottom of control 10 (at 30)
  EXPECT_EQ(got[2].nOffset, 40);  // own right minus own left
  EXPECT_EQ(got[3].nOffset, 10);  // own bottom minus own top
  (void)ref;
}

// ---- Context help ----

class ContextHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    QvClearHelpLog();
    ASSERT_TRUE(host.Make(200, 100));
  }
  void TearDown() override {
    kids.clear();
    host.DestroyWindow();
  }
  CProbe* Add(int id, RECT px, int help) {
    kids.push_back(std::make_unique<CProbe>());
    EXPECT_TRUE(kids.back()->Make(&host, id, {{P, 0, 0}, {P, 1, 0}, {S, 0, 1}, {S, 1, 1}}, help,
                                  WS_CHILD | WS_VISIBLE, px));
    return kids.back().get();
  }
  // A right click at the client point of the host: the context-menu message it raises.
  LRESULT RightClick(CWnd* to, POINT client) {
    host.ClientToScreen(&client);
    return to->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(to->m_hWnd), MAKELPARAM(client.x, client.y));
  }
  CHostDialog host{u"C:\\help\\labels.hlp"};
  std::vector<std::unique_ptr<CProbe>> kids;
};

TEST_F(ContextHelp, TheInnermostChildUnderTheMouseGivesItsPair) {
  Add(30, RECT{0, 0, 200, 100}, 900);   // a group box
  Add(31, RECT{10, 10, 60, 30}, 901);   // a static inside it
  Add(32, RECT{150, 10, 250, 40}, 902);  // overlaps the group box's edge: not inside it
  RightClick(&host, POINT{20, 20});
  RightClick(&host, POINT{100, 80});
  RightClick(&host, POINT{160, 20});
  auto log = QvHelpLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].command, HELP_CONTEXTMENU);
  EXPECT_EQ(log[0].file, u"C:\\help\\labels.hlp");
  EXPECT_EQ(log[0].window, host.m_hWnd);
  EXPECT_EQ(log[0].pairs, (std::vector<std::pair<DWORD, DWORD>>{{31, 901}}));
  EXPECT_EQ(log[1].pairs, (std::vector<std::pair<DWORD, DWORD>>{{30, 900}}));
  EXPECT_EQ(log[2].pairs, (std::vector<std::pair<DWORD, DWORD>>{{30, 900}}));
}

TEST_F(ContextHelp, AControlAsksItsParentForTheFileAndShowsItsOwnHelp) {
  CProbe* c = Add(31, RECT{10, 10, 60, 30}, 901);
  RightClick(c, POINT{20, 20});
  auto log = QvHelpLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].pairs, (std::vector<std::pair<DWORD, DWORD>>{{31, 901}}));
  // WM_CTL_SETHELPID changes the id at any time; WM_CTL_GETHELPID answers it.
  c->SendMessage(WM_CTL_SETHELPID, 955);
  EXPECT_EQ(c->SendMessage(WM_CTL_GETHELPID), 955);
}

TEST_F(ContextHelp, NoHelpWithoutAPositiveIdOrAFile) {
  CProbe* none = Add(31, RECT{10, 10, 60, 30}, 0);
  CProbe* negative = Add(32, RECT{70, 10, 90, 30}, -4);
  auto* hook = static_cast<CCtlImpContextHelp*>(host.m_slots.GetAt(1));
  CPoint pt(20, 20);
  host.ClientToScreen(&pt);
  EXPECT_FALSE(hook->ShowHelp(host.m_hWnd, pt));
  RightClick(negative, POINT{75, 15});
  host.m_helpFile.clear();
  CProbe* helped = Add(33, RECT{100, 10, 120, 30}, 5);
  RightClick(helped, POINT{105, 15});
  EXPECT_TRUE(QvHelpLog().empty());
  (void)none;
}

}  // namespace
