// Bound sliders, scroll bars and progress bars: scroll codes to stored values (the step applied
// once), the value text, the range parameters of the factory and loads that use the own binding.
#include <gtest/gtest.h>

#include "controls/CtlSlider.h"
#include "tests/controls/CtlTestWindows.h"

using ctltest::CHostDialog;

namespace {

constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF;

class Ranges : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Make(200, 100)); }
  void TearDown() override { host.DestroyWindow(); }
  BOOL Make(CWnd* w, const CCtlVal& v, DWORD style, UINT id, INT_PTR a0 = 0, INT_PTR a1 = 0, INT_PTR a2 = 0,
            INT_PTR a3 = 0, INT_PTR a4 = 0) {
    SCtlCreateDat d = SCtlCreateDat::Of(w).Bound(v).Style(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style).Id(id)
        .Params({a0, a1, a2, a3, a4}).Left(P, 0, 10).Top(P, 1, 10).Right(S, 0, 100).Bottom(S, 1, 14);
    return CreateCtlControl(&host, d);
  }
  // The scroll message the control sends its parent.
  void Scroll(CWnd* w, WORD code, WORD pos = 0) {
    host.SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(w->m_hWnd));
  }
  CStringW Text(CWnd* w) {
    CStringW t;
    w->GetWindowText(t);
    return t;
  }
  CHostDialog host;
};

TEST_F(Ranges, ASliderStoresWhereItsThumbWentAndShowsTheValue) {
  int v = 15;
  CCtlStatic value;
  ASSERT_TRUE(Make(&value, CCtlVal(), 0, 11));
  CCtlSlider slider;
  ASSERT_TRUE(Make(&slider, CCtlVal(&v), TBS_HORZ, 10, 0, 30, 5, 1, reinterpret_cast<INT_PTR>(&value)));
  slider.SendMessage(WM_CTL_LOAD);
  EXPECT_EQ(Text(&value), u"(15)");
  // Page down from the keyboard: the trackbar moves by its page, the handler keeps that.
  slider.SetFocus();
  slider.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(v, 20);
  EXPECT_EQ(Text(&value), u"(20)");
  EXPECT_EQ(slider.SendMessage(TBM_GETPOS), 20);
  // A thumb notification carries its position.
  Scroll(&slider, SB_THUMBPOSITION, 12);
  EXPECT_EQ(v, 12);
  // At the maximum the value stays there.
  v = 30;
  slider.SendMessage(WM_CTL_LOAD);
  slider.SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(v, 30);
  AfxPumpMessages();
  ASSERT_FALSE(host.changes.empty());
  EXPECT_EQ(host.changes.back(), &slider);
}

TEST_F(Ranges, AScrollBarAppliesItsStepsAndTheEndOfScrollingStoresNothing) {
  int v = 50;
  CCtlScrollBar bar;
  // The value is shown in a plain sibling static, which the scroll bar attaches to.
  HWND valueWindow = ::CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, host.m_hWnd,
                                       reinterpret_cast<HMENU>(21), nullptr, nullptr);
  ASSERT_TRUE(Make(&bar, CCtlVal(&v), SBS_HORZ, 20, 0, 100, 1, 10, 21));
  CWnd& value = *CWnd::FromHandle(valueWindow);
  EXPECT_EQ(bar.valueStatic.m_hWnd, valueWindow);
  struct Case {
    WORD code;
    WORD pos;
    int expected;
  };
  const Case cases[] = {{SB_LINEDOWN, 0, 51}, {SB_LINEUP, 0, 49},    {SB_PAGEUP, 0, 40}, {SB_PAGEDOWN, 0, 60},
                        {SB_TOP, 0, 0},       {SB_BOTTOM, 0, 100},   {SB_THUMBTRACK, 77, 77}};
  for (const Case& c : cases) {
    v = 50;
    bar.SendMessage(WM_CTL_LOAD);
    Scroll(&bar, c.code, c.pos);
    EXPECT_EQ(v, c.expected) << c.code;
    EXPECT_EQ(Text(&value), CtlRangeValueText(c.expected));
    EXPECT_EQ(::GetScrollPos(bar.m_hWnd, SB_CTL), c.expected);
  }
  AfxPumpMessages();
  host.changes.clear();
  v = 50;
  bar.SendMessage(WM_CTL_LOAD);
  Scroll(&bar, SB_ENDSCROLL);
  AfxPumpMessages();
  EXPECT_EQ(v, 50);
  EXPECT_TRUE(host.changes.empty());
  // Page down near the end is kept within the range.
  v = 95;
  bar.SendMessage(WM_CTL_LOAD);
  Scroll(&bar, SB_PAGEDOWN);
  EXPECT_EQ(v, 100);
}

TEST_F(Ranges, LoadAndStoreAlwaysUseTheOwnBinding) {
  int own = 7, other = 0;
  CCtlVal otherBinding(&other);
  CCtlSlider slider;
  CCtlProgress progress;
  ASSERT_TRUE(Make(&slider, CCtlVal(&own), 0, 10, 0, 30, 5, 1));
  ASSERT_TRUE(Make(&progress, CCtlVal(&own), 0, 12));
  slider.SendMessage(WM_CTL_LOAD, reinterpret_cast<WPARAM>(&otherBinding));
  progress.SendMessage(WM_CTL_LOAD, reinterpret_cast<WPARAM>(&otherBinding));
  EXPECT_EQ(slider.SendMessage(TBM_GETPOS), 7);
  EXPECT_EQ(progress.SendMessage(PBM_GETPOS), 7);
  slider.SendMessage(TBM_SETPOS, TRUE, 9);
  slider.SendMessage(WM_CTL_STORE, reinterpret_cast<WPARAM>(&otherBinding));
  EXPECT_EQ(own, 9);
  EXPECT_EQ(other, 0);
  progress.SendMessage(PBM_SETPOS, 42);
  progress.SendMessage(WM_CTL_STORE);
  EXPECT_EQ(own, 42);
}

TEST_F(Ranges, TheKeepDefaultsParameterIsTheLow32BitsSetNotMinusOne) {
  CCtlSlider kept, negative;
  ASSERT_TRUE(Make(&kept, CCtlVal(), 0, 10, CTL_PARAM_KEEP_DEFAULTS, 30, 5, 1));
  ASSERT_TRUE(Make(&negative, CCtlVal(), 0, 11, -1, 30, 5, 1));
  EXPECT_EQ(kept.SendMessage(TBM_GETRANGEMIN), 0);
  EXPECT_EQ(kept.SendMessage(TBM_GETRANGEMAX), 100);
  EXPECT_EQ(negative.SendMessage(TBM_GETRANGEMIN), -1);
  EXPECT_EQ(negative.SendMessage(TBM_GETRANGEMAX), 30);
}

TEST_F(Ranges, AnUnboundSliderMovesNothingButNotifies) {
  CCtlSlider slider;
  ASSERT_TRUE(Make(&slider, CCtlVal(), 0, 10, 0, 30, 5, 1));
  Scroll(&slider, SB_THUMBPOSITION, 12);
  AfxPumpMessages();
  EXPECT_EQ(host.changes, (std::vector<CWnd*>{&slider}));
}

}  // namespace
