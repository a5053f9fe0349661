// Bound edits and the rich edit: empty variants, unchanged texts, the notices of leaving and
// changing, Enter storing before OK, and the character under a point.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/CtlEdit.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/TestSupport.h"

using ctltest::CCountHook;
using ctltest::CHostDialog;

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF;

using Edits = ctltest::FieldHost;

TEST_F(Edits, TheFactoryMakesASunkenEditWithoutBorder) {
  CStringW s;
  CCtlEdit edit;
  ASSERT_TRUE(Make(&edit, CCtlVal(&s), WS_BORDER, 10));
  EXPECT_EQ(edit.GetStyle() & WS_BORDER, 0u);
  EXPECT_NE(edit.GetExStyle() & WS_EX_CLIENTEDGE, 0u);
  WCHAR cls[16] = {};
  ::GetClassNameW(edit.m_hWnd, cls, 16);
  EXPECT_EQ(CStringW(cls).CompareNoCase(u"Edit"), 0);
}

TEST_F(Edits, AnEmptyVariantStaysEmptyUntilSomethingIsTyped) {
  CCtlVariant v;
  CCtlVal binding;
  binding.nType = CTL_VT_VARIANT;
  binding.pData = &v;
  CCtlEdit edit, other;
  ASSERT_TRUE(Make(&edit, binding, ES_AUTOHSCROLL, 10));
  ASSERT_TRUE(Make(&other, CCtlVal(), 0, 11));
  edit.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(edit.GetWindowTextLength(), 0);
  edit.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(v.vt, VT_EMPTY);
  Type(&edit, u"12");
  other.SetFocus();  // leaving the field stores it
  EXPECT_EQ(v.vt, VT_BSTR);
  CStringW shown;
  binding.GetText(shown);
  EXPECT_EQ(shown, u"12");
}

TEST_F(Edits, LeavingNotifiesAndChangingDoesNotUnlessImmediate) {
  int n = 5;
  CCtlEdit edit, other;
  ASSERT_TRUE(Make(&edit, CCtlVal(&n), 0, 10));
  ASSERT_TRUE(Make(&other, CCtlVal(), 0, 11));
  edit.SendMessage(WM_CTL_LOAD);
  edit.SetFocus();
  edit.SendMessage(EM_SETSEL, 0, -1);
  Type(&edit, u"57");
  AfxPumpMessages();
  EXPECT_TRUE(host.changes.empty());
  EXPECT_EQ(n, 5);
  other.SetFocus();
  AfxPumpMessages();
  EXPECT_EQ(n, 57);
  EXPECT_EQ(host.changes, (std::vector<CWnd*>{&edit}));
  // With the immediate flag every change stores and notifies.
  edit.bImmediate = 1;
  edit.SetFocus();
  edit.SendMessage(EM_SETSEL, 0, -1);
  host.changes.clear();
  edit.SendMessage(WM_CHAR, u'9', 1);
  EXPECT_EQ(n, 9);
  AfxPumpMessages();
  EXPECT_FALSE(host.changes.empty());
}

TEST_F(Edits, AnUnchangedValueIsNotSetAgainAndTheCaretStays) {
  CStringW s = u"Label 1";
  CCtlEdit edit;
  auto* hook = new CCountHook(edit.slots, WM_SETTEXT);
  edit.slots.Add(hook);
  ASSERT_TRUE(Make(&edit, CCtlVal(&s), 0, 10));
  edit.SendMessage(WM_CTL_LOAD);
  edit.SendMessage(EM_SETSEL, 3, 3);
  edit.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(hook->count, 1);
  DWORD start = 0, end = 0;
  edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 3u);
}

TEST_F(Edits, EnterStoresTheFocusedEditBeforeOk) {
  CStringW s;
  CCtlEdit edit;
  ASSERT_TRUE(Make(&edit, CCtlVal(&s), 0, 10));
  Type(&edit, u"Typed");
  host.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(s, u"Typed");
}

// An edit the user did not change stores nothing when it is left or the dialog stores: a value
// shown rounded (a length in inches) or changed under it since it was shown stays as it is.
TEST_F(Edits, AnEditTheUserDidNotChangeStoresNothing) {
  int n = 5;
  CCtlEdit edit, other;
  ASSERT_TRUE(Make(&edit, CCtlVal(&n), ES_AUTOHSCROLL, 10));
  ASSERT_TRUE(Make(&other, CCtlVal(), 0, 11));
  edit.SendMessage(WM_CTL_LOAD);
  n = 7;
  edit.SetFocus();
  other.SetFocus();
  edit.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(n, 7);
  edit.SetWindowText(u"52");
  edit.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(n, 52);
}

// What OK and leaving a page look at: an edit the user can reach that holds a value it refused.
// One hidden, disabled or inside a hidden group (a barcode's parameters not shown) is not the
// user's to mend, and blocks nothing.
TEST_F(Edits, ARefusedValueCountsOnlyInAnEditTheUserCanReach) {
  int n = 5;
  CCtlEdit edit;
  ASSERT_TRUE(Make(&edit, CCtlVal(&n), ES_AUTOHSCROLL, 10));
  edit.SetWindowText(u"abc");
  ASSERT_TRUE(edit.HoldsRefusedValue());
  EXPECT_EQ(CtlFindRefusedEdit(host.m_hWnd), &edit);
  edit.EnableWindow(FALSE);
  EXPECT_EQ(CtlFindRefusedEdit(host.m_hWnd), nullptr) << "disabled";
  edit.EnableWindow(TRUE);
  edit.ShowWindow(SW_HIDE);
  EXPECT_EQ(CtlFindRefusedEdit(host.m_hWnd), nullptr) << "hidden";
  edit.ShowWindow(SW_SHOW);
  HWND group = ::CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 100, 40, host.m_hWnd, nullptr, nullptr, nullptr);
  ASSERT_NE(group, nullptr);
  ::SetParent(edit.m_hWnd, group);
  EXPECT_EQ(CtlFindRefusedEdit(host.m_hWnd), nullptr) << "in a hidden group";
  ::ShowWindow(group, SW_SHOW);
  EXPECT_EQ(CtlFindRefusedEdit(host.m_hWnd), &edit) << "in a group shown";
  ::SetParent(edit.m_hWnd, host.m_hWnd);
  ::DestroyWindow(group);
}

// Leaving an edit that holds a number out of its range, or no number, stores nothing and tells
// no change (a notice would reload the page over what was typed); one in range stores and tells.
TEST_F(Edits, LeavingARefusedNumberStoresNothingAndTellsNoChange) {
  int n = 5;
  CCtlEdit edit, other;
  ASSERT_TRUE(Make(&edit, CCtlVal(&n), ES_AUTOHSCROLL, 10));
  ASSERT_TRUE(Make(&other, CCtlVal(), 0, 11));
  edit.bValueRange = 1;
  edit.nValueMin = 1;
  edit.nValueMax = 10;
  edit.SendMessage(WM_CTL_LOAD);
  struct SCase {
    const char16_t* typed;
    int stored;  // 0: refused, n stays
  } cases[] = {{u"11", 0}, {u"0", 0}, {u"abc", 0}, {u"10", 10}, {u"1", 1}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(CStringW(c.typed).ToUtf8());
    const int before = n;
    edit.SetFocus();
    edit.SendMessage(EM_SETSEL, 0, -1);
    Type(&edit, c.typed);
    host.changes.clear();
    other.SetFocus();
    AfxPumpMessages();
    EXPECT_EQ(n, c.stored ? c.stored : before);
    const bool told = std::find(host.changes.begin(), host.changes.end(), &edit) != host.changes.end();
    EXPECT_EQ(told, c.stored != 0);
  }
}

TEST_F(Edits, ARichEditRoundTripsItsTextAndNotifiesOnLeaving) {
  CStringW s = u"first";
  CCtlRichEdit rich;
  CCtlEdit other;
  ASSERT_TRUE(Make(&rich, CCtlVal(&s), ES_MULTILINE, 10));
  ASSERT_TRUE(Make(&other, CCtlVal(), 0, 11));
  rich.SendMessage(WM_CTL_LOAD);
  CStringW shown;
  rich.GetWindowText(shown);
  EXPECT_EQ(shown, u"first");
  rich.SetWindowText(u"second");
  rich.SetFocus();
  other.SetFocus();
  EXPECT_EQ(s, u"second");
  AfxPumpMessages();
  EXPECT_EQ(host.changes.front(), &rich);
}

TEST_F(Edits, ARightClickOnAnEditShowsItsOwnMenuNotHelp) {
  QvClearHelpLog();
  host.m_helpFile = u"labels.hlp";
  CCtlEdit edit;
  edit.slots.AddStandard(TRUE);
  SCtlCreateDat d = SCtlCreateDat::Of(&edit).Style(WS_CHILD | WS_VISIBLE).Id(10).Help(777)
      .Left(P, 0, 10).Top(P, 1, 10).Right(S, 0, 80).Bottom(S, 1, 14);
  ASSERT_TRUE(CreateCtlControl(&host, d));
  EXPECT_EQ(edit.SendMessage(WM_CTL_GETHELPID), 777);
  CRect r;
  edit.GetWindowRect(&r);
  edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(r.left + 2, r.top + 2));
  EXPECT_TRUE(QvHelpLog().empty());
}

TEST_F(Edits, CharFromPointBisectsTheLine) {
  CCtlEdit edit, empty;
  ASSERT_TRUE(Make(&edit, CCtlVal(), 0, 10));
  ASSERT_TRUE(Make(&empty, CCtlVal(), 0, 11));
  edit.SetWindowText(u"ABCDEFGH");
  EXPECT_EQ(edit.CharFromPoint(-5), 0u);  // left of the first character
  EXPECT_EQ(edit.CharFromPoint(100000), 7u);
  EXPECT_EQ(empty.CharFromPoint(3), 0xFFFFu);  // hi - 1 taken to 16 bits, on line 0
}

}  // namespace
