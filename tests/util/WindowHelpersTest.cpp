// Build-date text, kind tests by exact class name, messages to children in window order, and
// showing a control with its label.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "util/WindowHelpers.h"

namespace {

TEST(ParseDateText, MonthDayYearAtLocalMidnight) {
  const struct {
    const char16_t* text;
    int year, month, day;  // 0: refused
  } cases[] = {
      {u"Jun 19 2022", 2022, 6, 19},
      {u"jun 19 2022", 2022, 6, 19},
      {u"  DEC 31 1999", 1999, 12, 31},
      {u"Feb 29 2024", 2024, 2, 29},
      {u"Jun 0x13 2022", 2022, 6, 19},  // %i reads hexadecimal
      {u"Jun 023 2022", 2022, 6, 19},   // and octal
      {u"Foo 19 2022", 0, 0, 0},        // no such month
      {u"June 19 2022", 0, 0, 0},
      {u"Feb 29 2023", 0, 0, 0},
      {u"Apr 31 2022", 0, 0, 0},
      {u"Jun 0 2022", 0, 0, 0},
      {u"Jun 19 1969", 0, 0, 0},
      {u"Jun 19", 0, 0, 0},
      {u"", 0, 0, 0},
      // A month word longer than its field: the rest is read as the day, which fails.
      {u"Junxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 19 2022", 0, 0, 0},
  };
  for (const auto& c : cases) {
    LONGLONG t = -1;
    const BOOL ok = ParseDateText(&t, c.text);
    EXPECT_EQ(ok, c.year != 0) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (!ok || !c.year) continue;
    struct tm local {};
    ASSERT_TRUE(QvUnixToLocalTm(t, &local));
    EXPECT_EQ(local.tm_year + 1900, c.year);
    EXPECT_EQ(local.tm_mon + 1, c.month);
    EXPECT_EQ(local.tm_mday, c.day);
    EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
  }
  EXPECT_FALSE(ParseDateText(nullptr, u"Jun 19 2022"));
  LONGLONG t = 0;
  EXPECT_FALSE(ParseDateText(&t, nullptr));
}

TEST(IsKindOfByName, ComparesClassNamesExactly) {
  EXPECT_TRUE(IsKindOfByName(RUNTIME_CLASS(CMemFile), "CMemFile"));
  EXPECT_TRUE(IsKindOfByName(RUNTIME_CLASS(CMemFile), "CFile"));
  EXPECT_TRUE(IsKindOfByName(RUNTIME_CLASS(CMemFile), "CObject"));
  EXPECT_FALSE(IsKindOfByName(RUNTIME_CLASS(CMemFile), "cfile"));  // another class
  EXPECT_FALSE(IsKindOfByName(RUNTIME_CLASS(CFile), "CMemFile"));
  EXPECT_FALSE(IsKindOfByName(nullptr, "CObject"));
  EXPECT_FALSE(IsKindOfByName(RUNTIME_CLASS(CFile), nullptr));
}

std::vector<int> g_received;

LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 7) {
    g_received.push_back(GetDlgCtrlID(window));
    // The first child removes the one after the next.
    if (GetDlgCtrlID(window) == 1) DestroyWindow(GetWindow(GetWindow(window, GW_HWNDNEXT), GW_HWNDNEXT));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(SendMessageToChildren, EveryDirectChildInWindowOrder) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ChildProc;
  wc.lpszClassName = u"QvHelperChild";
  RegisterClassExW(&wc);
  HWND parent = CreateWindowExW(0, u"QvHelperChild", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND first = nullptr;
  for (int id = 1; id <= 4; ++id) {
    HWND child = CreateWindowExW(0, u"QvHelperChild", u"", WS_CHILD, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (id == 1) first = child;
  }
  // A grandchild is not a direct child.
  CreateWindowExW(0, u"QvHelperChild", u"", WS_CHILD, 0, 0, 5, 5, first, reinterpret_cast<HMENU>(INT_PTR{9}), nullptr,
                  nullptr);
  g_received.clear();
  SendMessageToChildren(parent, WM_USER + 7, 0, 0);
  EXPECT_EQ(g_received, (std::vector<int>{1, 2, 4}));
  DestroyWindow(parent);
}

TEST(ShowEnableControl, HiddenControlsAreDisabled) {
  HWND control = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND label = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const struct {
    BOOL show, enable, visible, enabled;
  } cases[] = {{FALSE, TRUE, FALSE, FALSE}, {TRUE, FALSE, TRUE, FALSE}, {TRUE, TRUE, TRUE, TRUE}, {FALSE, FALSE, FALSE, FALSE}};
  for (const auto& c : cases) {
    ShowEnableControl(c.show, c.enable, control, label);
    for (HWND w : {control, label}) {
      EXPECT_EQ(!!IsWindowVisible(w), !!c.visible);
      EXPECT_EQ(!!IsWindowEnabled(w), !!c.enabled);
    }
  }
  ShowEnableControl(TRUE, TRUE, control, nullptr);  // no label
  EXPECT_TRUE(IsWindowVisible(control));
  DestroyWindow(label);
  DestroyWindow(control);
}

}  // namespace
