// Bound buttons, check boxes, radio buttons and statics made by the factory: load, act, store,
// the change notices they post, the push button's preferred width and unchanged texts.
#include <gtest/gtest.h>

#include "controls/CtlButton.h"
#include "tests/controls/CtlTestWindows.h"

using ctltest::CCommandHost;
using ctltest::CCountHook;

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF;

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Make(200, 100)); }
  void TearDown() override { host.DestroyWindow(); }
  // By default the control starts at 10, 10 and its right and bottom are measured from its own
  // left and top, giving 10 + 40 = 50 and 10 + 14 = 24. The radio buttons below use param0 as
  // their value.
  BOOL Make(CWnd* w, const CCtlVal& v, DWORD style, UINT id, INT_PTR param0 = 0, LONGLONG rightRef = S,
            int rightEdge = 0, int rightOffset = 40) {
    SCtlCreateDat d = SCtlCreateDat::Of(w).Bound(v).Style(WS_CHILD | WS_VISIBLE | style).Id(id).Params({param0})
        .Left(P, 0, 10).Top(P, 1, 10).Right(rightRef, rightEdge, rightOffset).Bottom(S, 1, 14);
    return CreateCtlControl(&host, d);
  }
  CCommandHost host;
};

TEST_F(Buttons, ACheckBoxFollowsItsVariableAndAClickToggles) {
  struct Case {
    int stored;
    LRESULT shown;
    int afterClick;
  };
  // BS_AUTO3STATE would by itself step from checked to indeterminate, so the 0 expected after a
  // stored 1 shows that a click here switches between 0 and 1. The -1 and the 7 go to 0 as well.
  // The state listed for 7 is not compared.
  const Case cases[] = {{0, BST_UNCHECKED, 1}, {1, BST_CHECKED, 0}, {-1, BST_INDETERMINATE, 0}, {7, 7 & 3, 0}};
  for (const Case& c : cases) {
    int v = c.stored;
    CCtlCheckBox box;
    ASSERT_TRUE(Make(&box, CCtlVal(&v), BS_AUTO3STATE, 10));
    box.SendMessage(WM_CTL_LOAD);
    if (c.stored != 7) EXPECT_EQ(box.SendMessage(BM_GETCHECK), c.shown) << c.stored;
    box.SendMessage(BM_CLICK);
    EXPECT_EQ(v, c.afterClick) << c.stored;
    // The click has already written the variable, but the notice is posted and reaches the host
    // when the queue is pumped.
    AfxPumpMessages();
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(host.changes.back(), &box);
    box.DestroyWindow();
  }
}

// An unsigned byte cannot hold -1, so 255 has to show as a plain mark. The clicks then store 0 and
// 1, and the 255 does not come back.
TEST_F(Buttons, ACheckBoxOnAByteOf255ShowsItsMarkAndTogglesFromThere) {
  BYTE b = 255;
  CCtlCheckBox box;
  ASSERT_TRUE(Make(&box, CCtlVal(&b), BS_AUTOCHECKBOX, 10));
  box.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(box.SendMessage(BM_GETCHECK), BST_CHECKED);
  box.SendMessage(BM_CLICK);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(box.SendMessage(BM_GETCHECK), BST_UNCHECKED);
  box.SendMessage(BM_CLICK);
  EXPECT_EQ(b, 1);
  // The indeterminate state is stored as -1, into a binding passed with the message when given.
  int i = 0;
  CCtlVal other(&i);
  CCtlCheckBox three;
  ASSERT_TRUE(Make(&three, CCtlVal(&b), BS_AUTO3STATE, 11));
  three.SendMessage(BM_SETCHECK, BST_INDETERMINATE);
  three.SendMessage(WM_CTL_STORE, reinterpret_cast<WPARAM>(&other));
  EXPECT_EQ(i, -1);
  EXPECT_EQ(b, 1);
}

TEST_F(Buttons, AnUnboundCheckBoxStoresNothingButStillNotifies) {
  CCtlCheckBox box;
  ASSERT_TRUE(Make(&box, CCtlVal(), BS_AUTOCHECKBOX, 10));
  box.SendMessage(BM_CLICK);
  AfxPumpMessages();
  EXPECT_EQ(host.changes, (std::vector<CWnd*>{&box}));
}

// WS_GROUP on the first button alone makes the system treat the three as one group, so a click on
// one clears the others. The last argument of Make is the button's value: with v = 2 the load
// marks r2.
TEST_F(Buttons, ARadioGroupSharesOneIntEachButtonWithItsValue) {
  int v = 2;
  CCtlRadioButton r1, r2, r3;
  ASSERT_TRUE(Make(&r1, CCtlVal(&v), BS_AUTORADIOBUTTON | WS_GROUP, 11, 1));
  ASSERT_TRUE(Make(&r2, CCtlVal(&v), BS_AUTORADIOBUTTON, 12, 2));
  ASSERT_TRUE(Make(&r3, CCtlVal(&v), BS_AUTORADIOBUTTON, 13, 3));
  host.LoadControls();
  EXPECT_EQ(r1.SendMessage(BM_GETCHECK), BST_UNCHECKED);
  EXPECT_EQ(r2.SendMessage(BM_GETCHECK), BST_CHECKED);
  EXPECT_EQ(r3.SendMessage(BM_GETCHECK), BST_UNCHECKED);
  // A button whose mark is clear leaves the variable alone.
  r1.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(v, 2);
  r3.SendMessage(BM_CLICK);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(r2.SendMessage(BM_GETCHECK), BST_UNCHECKED);
  AfxPumpMessages();
  // Clicking r3 also clears r2, yet a single notice arrives, from the button that was clicked.
  EXPECT_EQ(host.changes, (std::vector<CWnd*>{&r3}));
  // The parent's command handler ran too, before the notice arrived.
  EXPECT_EQ(host.commands.back(), (std::pair<int, int>{13, BN_CLICKED}));
}

TEST_F(Buttons, APushButtonReachesTheParentAndRaisesNoNotice) {
  CStringW caption = u"Print";
  CCtlButton button;
  ASSERT_TRUE(Make(&button, CCtlVal(&caption), BS_PUSHBUTTON, 20));
  button.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(ctltest::CProbe::FromHandle(button.m_hWnd)->GetWindowTextLength(), 5);
  button.SendMessage(BM_CLICK);
  AfxPumpMessages();
  EXPECT_EQ(host.commands.back(), (std::pair<int, int>{20, BN_CLICKED}));
  EXPECT_TRUE(host.changes.empty());
  button.SetWindowText(u"Cancel");
  button.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(caption, u"Cancel");
}

TEST_F(Buttons, AnUnchangedTextIsNotSetAgain) {
  CStringW text = u"Label";
  CCtlStatic label;
  CCtlButton button;
  // The hooks go in before the windows exist, so they count from creation on. The first load sets
  // the text once; the second finds the same text and sends nothing, which keeps both counts at 1.
  auto* labelHook = new CCountHook(label.slots, WM_SETTEXT);
  auto* buttonHook = new CCountHook(button.slots, WM_SETTEXT);
  label.slots.Add(labelHook);
  button.slots.Add(buttonHook);
  ASSERT_TRUE(Make(&label, CCtlVal(&text), SS_LEFT, 30));
  ASSERT_TRUE(Make(&button, CCtlVal(&text), BS_PUSHBUTTON, 31));
  host.LoadControls();
  host.LoadControls();
  EXPECT_EQ(labelHook->count, 1);
  EXPECT_EQ(buttonHook->count, 1);
  text = u"Other";
  host.LoadControls();
  EXPECT_EQ(labelHook->count, 2);
  CStringW shown;
  label.GetWindowText(shown);
  EXPECT_EQ(shown, u"Other");
}

TEST(ButtonPreferredExtent, TextWidthPlus17RoundedDownThenClamped) {
  struct Case {
    int width, minimum, maximum, expected;
  };
  // 30 + 17 = 47 rounds down to 40, a maximum of 35 cuts that to 35, and a minimum of 50 raises it
  // to 50. Where the two conflict, the minimum wins. A width of 0 gives 17, which rounds to 10.
  const Case cases[] = {{30, 0, 40, 40}, {30, 50, 999, 50}, {30, 0, 35, 35}, {30, 50, 35, 50}, {0, 0, 999, 10}};
  for (const Case& c : cases)
    EXPECT_EQ(CtlButtonPreferredExtent(c.width, c.minimum, c.maximum), c.expected) << c.width << " " << c.minimum;
}

TEST_F(Buttons, ThePreferredWidthOfAButtonLaysItOut) {
  CCtlButton shortButton, longButton, plain;
  shortButton.slots.AddStandard(TRUE);
  longButton.slots.AddStandard(TRUE);
  // With CTL_REF_PREFSIZE the next two arguments are not an edge and an offset but the smallest
  // and largest width, here 35 and 999.
  ASSERT_TRUE(Make(&shortButton, CCtlVal(), BS_PUSHBUTTON, 40, 0, CTL_REF_PREFSIZE, 35, 999));
  ASSERT_TRUE(Make(&longButton, CCtlVal(), BS_PUSHBUTTON, 41, 0, CTL_REF_PREFSIZE, 35, 999));
  shortButton.SetWindowText(u"OK");
  longButton.SetWindowText(u"Print the whole format again");
  // The texts were set after creation, so a layout has to run again. 300 by 150 pixels is the
  // host's own 200 by 100 units at 1.5 pixels each.
  host.SendMessage(WM_SIZE, 0, MAKELPARAM(300, 150));
  EXPECT_EQ(ctltest::DluRect(&shortButton).right - 10, 35);
  const int width = ctltest::DluRect(&longButton).right - 10;
  EXPECT_GT(width, 35);
  EXPECT_EQ(width % 10, 0);
  // Without a layout hook the extent is left as the caller set it.
  ASSERT_TRUE(Make(&plain, CCtlVal(), BS_PUSHBUTTON, 42));
  int extent = 77;
  plain.SendMessage(WM_CTL_GETPREFSIZE, 2, reinterpret_cast<LPARAM>(&extent));
  EXPECT_EQ(extent, 77);
}

TEST_F(Buttons, TheExchangeAttachesADialogItemThenLoads) {
  HWND item = ::CreateWindowExW(0, u"Button", u"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, host.m_hWnd,
                                reinterpret_cast<HMENU>(50), nullptr, nullptr);
  ASSERT_NE(item, nullptr);
  int v = 1;
  CCtlCheckBox box;
  CDataExchange load(&host, FALSE);
  // The first call ties the box to the existing window and hands over the binding. The second
  // passes no binding, and the mark still follows v.
  box.Exchange(&load, 50, CCtlVal(&v));
  EXPECT_EQ(box.m_hWnd, item);
  box.Exchange(&load, 50);
  EXPECT_EQ(box.SendMessage(BM_GETCHECK), BST_CHECKED);
  CCtlStatic missing;
  // The host has no child with the id 51, so there is no window to attach and the exchange throws.
  EXPECT_THROW(missing.Exchange(&load, 51, CCtlVal(&v)), CNotSupportedException);
}

}  // namespace
