// The library's owner-drawn list painted by the layer's list box: the list sends WM_DRAWITEM for
// each row, the parent reflects it to the list, and the rows land on a recording context with
// the cells, offsets and colours of the list-box rules (cells by percent of the row, text 2 in
// from column 0, right-aligned text 3 in from the last edge, grey unselected rows when disabled).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/CtlListBox.h"
#include "tests/controls/CtlItemTestWindows.h"

namespace {

using qvtest::CallsStarting;

std::string Rect(int l, int t, int r, int b) {
  return "{" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b) + "}";
}

TEST(CtlListRows, RowsPaintedByTheLayersListAreTheLibrarysCells) {
  qvtest::CNoticeParent parent;
  ASSERT_TRUE(parent.Make());
  CCtlListBox list;
  ASSERT_TRUE(list.Create(u"", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                          RECT{0, 0, 200, 60}, &parent, 100));
  const int widths[] = {30, 30, 30, 10};
  const int aligns[] = {0, 0, 0, 2};
  list.SetColumnWidths(4, widths);
  list.SetColumnAlignments(4, aligns);
  for (const char16_t* t : {u"a\tb\tc\td", u"e\tf\tg\th"}) list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  list.SendMessage(LB_SETCURSEL, 1);
  list.SetFocus();
  const int h = static_cast<int>(list.SendMessage(LB_GETITEMHEIGHT, 0));
  ASSERT_GT(h, 0);
  HDC dc = QvCreateRecordingDC(200, 60);
  ASSERT_NE(dc, nullptr);
  list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc));
  SIZE d{}, hw{};
  GetTextExtentPoint32W(dc, u"d", 1, &d);
  GetTextExtentPoint32W(dc, u"h", 1, &hw);
  auto text = [](int x, int y, const std::string& rect, const char* t) {
    return "ExtTextOutW(" + std::to_string(x) + ", " + std::to_string(y) + ", 6, " + rect + ", \"" + t + "\")";
  };
  const std::vector<std::string> texts = CallsStarting(dc, "ExtTextOutW");
  const std::vector<std::string> want{
      text(2, 0, Rect(0, 0, 60, h), "a"),          text(60, 0, Rect(60, 0, 120, h), "b"),
      text(120, 0, Rect(120, 0, 180, h), "c"),     text(200 - d.cx - 3, 0, Rect(180, 0, 200, h), "d"),
      text(2, h, Rect(0, h, 60, 2 * h), "e"),      text(60, h, Rect(60, h, 120, 2 * h), "f"),
      text(120, h, Rect(120, h, 180, 2 * h), "g"), text(200 - hw.cx - 3, h, Rect(180, h, 200, 2 * h), "h"),
  };
  EXPECT_EQ(texts, want);
  // The selected row with the focus: highlight colours and one focus rectangle.
  const std::vector<std::string> colours = CallsStarting(dc, "SetTextColor");
  EXPECT_NE(std::find(colours.begin(), colours.end(), "SetTextColor(" + std::to_string(GetSysColor(COLOR_HIGHLIGHTTEXT)) + ")"),
            colours.end());
  EXPECT_EQ(CallsStarting(dc, "DrawFocusRect").size(), 1u);

  // Disabled: the unselected row is grey, the selected one keeps the window text colour.
  parent.SetFocus();
  list.EnableWindow(FALSE);
  QvClearRecordedCalls(dc);
  list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc));
  const std::vector<std::string> grey = CallsStarting(dc, "SetTextColor");
  const std::string greyText = "SetTextColor(" + std::to_string(RGB(128, 128, 128)) + ")";
  const std::string plainText = "SetTextColor(" + std::to_string(GetSysColor(COLOR_WINDOWTEXT)) + ")";
  ASSERT_GE(grey.size(), 8u);
  EXPECT_EQ(std::count(grey.begin(), grey.end(), greyText), 4);   // each cell of row 0
  EXPECT_GE(std::count(grey.begin(), grey.end(), plainText), 4);  // row 1, selected
  EXPECT_TRUE(CallsStarting(dc, "DrawFocusRect").empty());
  DeleteDC(dc);
  list.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
