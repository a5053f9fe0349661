// The panel base and the simple setting panels, each made by the factory on a library dialog as
// a page makes them: the children's ids, places and bindings, the sorted code-filled list, the
// slider's value text, the copies-style edit with its wrapping spin, the owner-drawn check
// box's two states, the option check box's widths, and read-only panels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controls/CtlListBox.h"
#include "tests/controls/CtlItemTestWindows.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/ui/DrvPanelOnDevice.h"
#include "tests/ui/DrvTestDevice.h"
#include "ui/DrvLayout.h"
#include "ui/DrvSimplePanels.h"
#include "util/LibraryFont.h"

namespace {

using namespace drvlayout;

constexpr UINT kPanelId = 400;
constexpr int kThreeItems = 721;  // a string list of three items in the resource module

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.Ok());
    ASSERT_TRUE(host.Make(300, 200));
  }
  void TearDown() override { host.DestroyWindow(); }
  // The panel 7 units in from the host's left, top and right, `height` units tall.
  BOOL Make(CDrvPanel* panel, const CCtlVal& binding, int height, INT_PTR p0 = 0, INT_PTR p1 = 60, INT_PTR p2 = 0,
            INT_PTR p3 = 0, INT_PTR p4 = 0, INT_PTR p5 = 0) {
    panel->m_slots.AddStandard(TRUE);
    SCtlCreateDat d = SCtlCreateDat::Of(panel).Bound(binding).Style(0x50000400).Id(kPanelId).Help(55)
        .Params({p0, p1, p2, p3, p4, p5}).Left(P, 0, 7).Top(P, 1, 7).Right(P, 2, -7).Bottom(S, 1, height);
    return uitest::PlacePanel(host, panel, d);
  }
  static CStringW Text(CWnd* w) {
    CStringW t;
    w->GetWindowText(t);
    return t;
  }

  qvtest::ResourceModule resources;
  ctltest::CHostDialog host;
  uitest::CRecordingDev dev;
};

TEST_F(Panels, ChildrenTakeTheirIdsAndHelpIdFromThePanel) {
  CDrvEdit panel(&dev);
  int value = 4;
  ASSERT_TRUE(Make(&panel, CCtlVal(&value), 18, 0, 60, 40, 1, 1, 9));
  EXPECT_EQ(panel.GetDlgItem(kPanelId + 1), &panel.m_edit);
  EXPECT_EQ(panel.GetDlgItem(kPanelId + 2), &panel.m_label);
  EXPECT_EQ(panel.GetDlgItem(kPanelId + 3), &panel.m_spin);
  for (CWnd* w : {static_cast<CWnd*>(&panel.m_edit), static_cast<CWnd*>(&panel.m_label)})
    EXPECT_EQ(w->SendMessage(WM_CTL_GETHELPID), 55);
  EXPECT_EQ(reinterpret_cast<HFONT>(panel.SendMessage(WM_GETFONT)), GetLibraryFontHandle());
  EXPECT_EQ(Text(&panel.m_edit), u"4");
  // The label 60 wide and the edit 7 after it; the spin, 5 units wide or as wide as the
  // platform's arrows when they are wider, takes the right end of the edit's 40 units,
  // overlapping its border by two pixels (the arrows aligned to the right).
  EXPECT_EQ(ctltest::DluRect(&panel.m_label), (RECT{0, 2, 60, 12}));
  RECT units{67, 0, 107, 0}, five{102, 0, 107, 0};
  DialogUnitsToPixels(&panel, &units);
  DialogUnitsToPixels(&panel, &five);
  const RECT edit = ctltest::PixelRect(&panel.m_edit), spin = ctltest::PixelRect(&panel.m_spin);
  EXPECT_EQ(edit.left, units.left);
  EXPECT_EQ(spin.right, units.right);
  const int arrows = GetSystemMetrics(SM_CXVSCROLL);
  if (five.right - five.left >= arrows) {
    EXPECT_LE(std::abs(spin.left - five.left), 1);  // 5 units, to the rounding of a pixel
  } else {
    EXPECT_GE(spin.right - spin.left, arrows);
    EXPECT_LE(spin.right - spin.left, arrows + 3);  // the arrows' width in whole units
  }
  EXPECT_EQ(spin.left, edit.right - 2);
  EXPECT_EQ(spin.top, edit.top);
  EXPECT_EQ(spin.bottom, edit.bottom);
}

TEST_F(Panels, TheEditsSpinWrapsAtBothEnds) {
  CDrvEdit panel(&dev);
  short copies = 9;
  ASSERT_TRUE(Make(&panel, CCtlVal(&copies), 18, 0, 60, 40, 1, 1, 9));
  auto step = [&](bool up) {
    CRect r;
    panel.m_spin.GetClientRect(&r);
    const LPARAM at = MAKELPARAM(1, up ? 1 : r.bottom - 2);
    panel.m_spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    panel.m_spin.SendMessage(WM_LBUTTONUP, 0, at);
    AfxPumpMessages();
    panel.m_edit.SendMessage(WM_CTL_STORE);
  };
  step(true);
  EXPECT_EQ(Text(&panel.m_edit), u"1");
  EXPECT_EQ(copies, 1);
  step(false);
  EXPECT_EQ(copies, 9);
  step(false);
  EXPECT_EQ(copies, 8);
}

TEST_F(Panels, AnEditWithoutSpinOrWidthReachesThePanelsRight) {
  CDrvEdit panel(&dev);
  CStringW text = u"abc";
  ASSERT_TRUE(Make(&panel, CCtlVal(&text), 18));
  EXPECT_EQ(panel.m_spin.m_hWnd, nullptr);
  RECT client{};
  panel.GetClientRect(&client);
  PixelsToDialogUnits(&panel, &client);
  EXPECT_EQ(ctltest::DluRect(&panel.m_edit).right, client.right);
  EXPECT_EQ(Text(&panel.m_edit), u"abc");
}

TEST_F(Panels, ItemsAddedByCodeAreSortedAndKeepTheirData) {
  CDrvTextOptions panel(&dev);
  int value = 20;
  ASSERT_TRUE(Make(&panel, CCtlVal(&value), 18, 0, 60));
  CCtlComboBox* combo = panel.GetComboBox();
  ASSERT_TRUE(combo && combo->m_hWnd);
  EXPECT_EQ(combo->GetDlgCtrlID(), static_cast<int>(kPanelId + 1));
  EXPECT_EQ(combo->GetStyle() & 0xFFFF, 0x0213u | CBS_SORT);
  const std::pair<const char16_t*, int> items[] = {{u"pear", 30}, {u"apple", 10}, {u"fig", 20}};
  for (const auto& [name, data] : items) {
    const int at = static_cast<int>(combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
    combo->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  }
  const char16_t* const sorted[] = {u"apple", u"fig", u"pear"};
  const int data[] = {10, 20, 30};
  for (int i = 0; i < 3; ++i) {
    CStringW t;
    combo->GetLBText(i, t);
    EXPECT_EQ(t, sorted[i]);
    EXPECT_EQ(combo->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)), data[i]);
  }
  panel.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(combo->SendMessage(CB_GETCURSEL), 1);
  combo->SendMessage(CB_SETCURSEL, 2);
  panel.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(value, 30);
}

TEST_F(Panels, AListFromResourcesTakesTheDataTableUpToItsCount) {
  // The table names two of the list's three items: the third gets no read past the table.
  static const int table[] = {5, 7};
  CDrvTextOptions panel(&dev);
  int value = 7;
  ASSERT_TRUE(Make(&panel, CCtlVal(&value), 18, 0, 60, kThreeItems, reinterpret_cast<INT_PTR>(table), 0, 2));
  CCtlComboBox* combo = panel.GetComboBox();
  EXPECT_EQ(combo->GetStyle() & CBS_SORT, 0u);
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->SendMessage(CB_GETCURSEL), 1);
  // An unknown combo class gives a plain combo.
  CDrvTextOptions other(&dev);
  other.m_nControlID = 0;
  SCtlCreateDat d = SCtlCreateDat::Of(&other).Bound(CCtlVal(&value)).Style(0x50000400).Id(500)
      .Params({0, 60, kThreeItems, 0, reinterpret_cast<INT_PTR>(RUNTIME_CLASS(CCtlListBox))}).Left(P, 0, 7)
      .Top(P, 1, 40).Right(P, 2, -7).Bottom(S, 1, 18);
  ASSERT_TRUE(CreateCtlControl(&host, d));
  ASSERT_TRUE(other.GetComboBox());
  EXPECT_EQ(other.GetComboBox()->GetRuntimeClass(), RUNTIME_CLASS(CCtlComboBox));
}

TEST_F(Panels, TheSliderShowsItsValueUnderTheLabel) {
  CDrvSlider panel(&dev);
  int brightness = 25;
  ASSERT_TRUE(Make(&panel, CCtlVal(&brightness), 22, 0, 100));
  EXPECT_EQ(Text(&panel.m_value), u"(25)");
  EXPECT_EQ(panel.m_slider.SendMessage(TBM_GETPOS), 25);
  EXPECT_EQ(panel.m_slider.SendMessage(TBM_GETRANGEMIN), -100);
  EXPECT_EQ(panel.m_slider.SendMessage(TBM_GETRANGEMAX), 100);
  EXPECT_EQ(panel.m_slider.GetOwnerId(), kPanelId);
  EXPECT_EQ(Text(&panel.m_minus), u"-");
  EXPECT_EQ(Text(&panel.m_plus), u"+");
  const RECT label = ctltest::DluRect(&panel.m_label), value = ctltest::DluRect(&panel.m_value);
  EXPECT_EQ(value.top, label.bottom);
  EXPECT_EQ(value.left, label.left);
  EXPECT_EQ(ctltest::DluRect(&panel.m_slider).left, label.right + 14);
  EXPECT_EQ(ctltest::DluRect(&panel.m_minus).right, ctltest::DluRect(&panel.m_slider).left);
  brightness = -100;
  panel.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Text(&panel.m_value), u"(-100)");
}

TEST_F(Panels, TheOwnerDrawnBoxHasTwoStates) {
  CDrvCheckBox panel(&dev);
  int flag = 0;
  ASSERT_TRUE(Make(&panel, CCtlVal(&flag), 18, 0, 60));
  EXPECT_EQ(panel.m_button.GetStyle() & 0xF, static_cast<DWORD>(BS_OWNERDRAW));
  EXPECT_EQ(Text(&panel.m_button), u" ");
  const struct {
    WPARAM set;
    LRESULT got;
  } cases[] = {{1, 1}, {2, 0}, {3, 1}, {0, 0}};
  for (const auto& c : cases) {
    panel.m_button.SendMessage(BM_SETCHECK, c.set);
    EXPECT_EQ(panel.m_button.SendMessage(BM_GETCHECK), c.got) << c.set;
  }
  flag = -1;  // indeterminate shows unticked
  panel.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(panel.m_button.SendMessage(BM_GETCHECK), 0);
  flag = 0;
  panel.SendMessage(WM_CTL_LOAD);
  QvInjectClick(panel.m_button.m_hWnd);
  AfxPumpMessages();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(panel.m_button.SendMessage(BM_GETCHECK), 1);
}

TEST_F(Panels, TheOptionBoxBindsByteWordOrDword) {
  struct Case {
    int width;
    bool bound;
  } cases[] = {{1, true}, {2, true}, {4, true}, {3, false}, {8, false}};
  for (const Case& c : cases) {
    DWORD option = 0;  // the low bytes serve each width on this little-endian layout
    CStringW text;
    CDrvEditWithOption panel(&dev);
    ASSERT_TRUE(Make(&panel, CCtlVal(&text), 18, 0, 60, 0, reinterpret_cast<INT_PTR>(&option), c.width));
    QvInjectClick(panel.m_option.m_hWnd);
    AfxPumpMessages();
    EXPECT_EQ(option, c.bound ? 1u : 0u) << c.width;
    EXPECT_EQ(ctltest::DluRect(&panel.m_edit).right + 7, ctltest::DluRect(&panel.m_option).left) << c.width;
    panel.DestroyWindow();
  }
}

// A panel whose table holds, between two statics, a child of a class the factory cannot make.
class CPartPanel : public CDrvPanel {
 public:
  explicit CPartPanel(CDev* device) : CDrvPanel(device) {}
  BOOL OnInitDialog() override {
    SCtlCreateDat dats[] = {
        {&first, CCtlVal(), WS_CHILD | WS_VISIBLE, ChildId(1), P, 0, 0, P, 1, 0, S, 0, 40, S, 1, 10},
        {&unknown, CCtlVal(), WS_CHILD | WS_VISIBLE, ChildId(2), P, 0, 50, P, 1, 0, S, 0, 40, S, 1, 10},
        {&last, CCtlVal(), WS_CHILD | WS_VISIBLE, ChildId(3), P, 0, 100, P, 1, 0, S, 0, 40, S, 1, 10},
    };
    m_bControlsMade = AddControls(dats);
    return TRUE;
  }
  CCtlStatic first, last;
  CWnd unknown;
};

TEST_F(Panels, AChildThatCannotBeMadeIsReportedAndTheOthersAreMade) {
  CPartPanel panel(&dev);
  ASSERT_TRUE(Make(&panel, CCtlVal(), 12));
  EXPECT_FALSE(panel.ControlsMade());
  EXPECT_EQ(panel.unknown.m_hWnd, nullptr);
  EXPECT_NE(panel.first.m_hWnd, nullptr);
  EXPECT_NE(panel.last.m_hWnd, nullptr);
}

TEST_F(Panels, AReadOnlyPanelDisablesItsChildrenUntilForced) {
  dev.bReadOnly = 1;
  CDrvEdit panel(&dev);
  int value = 3;
  ASSERT_TRUE(Make(&panel, CCtlVal(&value), 18, 0, 60, 40, 1, 1, 9));
  for (CWnd* w : {static_cast<CWnd*>(&panel.m_label), static_cast<CWnd*>(&panel.m_edit),
                  static_cast<CWnd*>(&panel.m_spin)})
    EXPECT_FALSE(w->IsWindowEnabled());
  panel.EnableControl(TRUE, TRUE, &panel.m_edit, &panel.m_label);
  EXPECT_FALSE(panel.m_edit.IsWindowEnabled());
  // A disabled panel is enabled first, then the listed children.
  panel.EnableWindow(FALSE);
  panel.ForceEnableControls({static_cast<int>(kPanelId + 1), 0, static_cast<int>(kPanelId + 3)});
  EXPECT_TRUE(panel.IsWindowEnabled());
  EXPECT_TRUE(panel.m_edit.IsWindowEnabled());
  EXPECT_FALSE(panel.m_spin.IsWindowEnabled());  // after the list's end
}

}  // namespace
