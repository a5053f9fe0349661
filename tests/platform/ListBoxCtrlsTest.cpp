// The framework's list box and combo box: their owner-draw operations reached through the
// parent's reflection, and the wrappers' answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

// Subclasses of the framework's two list controls write the owner-draw calls they get into one
// shared log, as short strings with the item's index or data. Each test creates a control inside a
// fresh popup, drives it and compares the whole log, so the order and number of calls count too.
// Creation already logs measuring, so the log is cleared again before each later step that is
// checked.
std::vector<std::string> g_calls;

class CNumberList : public CListBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    g_calls.push_back("measure " + std::to_string(m->itemID));
    m->itemHeight = 21;
  }
  // A negative answer puts itemData1 first, so 3, 9, 5 end up as 9, 5, 3. Comparisons are not
  // logged, which keeps the expected logs independent of how many the sort makes.
  int CompareItem(LPCOMPAREITEMSTRUCT c) override {
    // Descending order of the item data.
    return c->itemData1 > c->itemData2 ? -1 : c->itemData1 < c->itemData2 ? 1 : 0;
  }
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    g_calls.push_back("draw " + std::to_string(d->itemID) + " " + std::to_string(d->itemData));
  }
  void DeleteItem(LPDELETEITEMSTRUCT d) override { g_calls.push_back("delete " + std::to_string(d->itemData)); }
};

class CNamedCombo : public CComboBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    // The signed cast logs the selection field's index as -1 instead of 4294967295.
    g_calls.push_back("measure " + std::to_string(static_cast<int>(m->itemID)));
    m->itemHeight = 15;
  }
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    g_calls.push_back("draw " + std::to_string(static_cast<int>(d->itemID)) + ((d->itemState & ODS_COMBOBOXEDIT) ? " field" : ""));
  }
};

struct Parent {
  Parent() { EXPECT_TRUE(wnd.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr)); }
  ~Parent() { wnd.DestroyWindow(); }
  CWnd wnd;
};

TEST(ListBoxCtrls, OwnerDrawReachesTheListsOwnOperations) {
  g_calls.clear();
  Parent parent;
  CNumberList list;
  ASSERT_TRUE(list.Create(LBS_OWNERDRAWFIXED | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VISIBLE, CRect(0, 0, 100, 80),
                          &parent.wnd, 5));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"measure 0"}));
  EXPECT_EQ(list.GetItemHeight(0), 21);
  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CListBox)));
  // Without LBS_HASSTRINGS the pointer argument is itself the item's data, so small integers can
  // pass as text pointers.
  for (int v : {3, 9, 5}) list.AddString(reinterpret_cast<LPCWSTR>(static_cast<INT_PTR>(v)));
  EXPECT_EQ(list.GetItemData(0), 9u);
  EXPECT_EQ(list.GetItemData(2), 3u);
  EXPECT_EQ(list.SetCurSel(1), 1);
  EXPECT_EQ(list.GetCurSel(), 1);
  CRect r;
  list.GetItemRect(2, &r);
  EXPECT_EQ(r.top, 42);
  BOOL outside = TRUE;
  // Rows are 21 high, so y = 30 lies in row 1 (21 to 41); `outside` starts TRUE to show that the
  // call clears it.
  EXPECT_EQ(list.ItemFromPoint(CPoint(5, 30), outside), 1u);
  EXPECT_FALSE(outside);
  g_calls.clear();
  HDC dc = QvCreateRecordingDC(100, 80);
  list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc));
  DeleteDC(dc);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"draw 0 9", "draw 1 5", "draw 2 3"}));
  g_calls.clear();
  // DeleteString answers the count left, and ResetContent then reports the remaining items from
  // the top.
  EXPECT_EQ(list.DeleteString(0), 2);
  list.ResetContent();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"delete 9", "delete 5", "delete 3"}));
  list.DestroyWindow();
}

TEST(ListBoxCtrls, ComboWrappersAndItsOwnerDraw) {
  g_calls.clear();
  Parent parent;
  CNamedCombo combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VISIBLE, CRect(0, 0, 120, 90),
                           &parent.wnd, 6));
  // The selection field is measured as item -1, then one height serves all list rows.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"measure -1", "measure 0"}));
  EXPECT_EQ(combo.GetItemHeight(-1), 15);
  EXPECT_EQ(combo.AddString(u"first"), 0);
  EXPECT_EQ(combo.InsertString(0, u"zero"), 0);
  CString text;
  combo.GetLBText(1, text);
  EXPECT_EQ(text, CString(u"first"));
  EXPECT_EQ(combo.GetLBTextLen(1), 5);
  EXPECT_EQ(combo.FindStringExact(-1, u"ZERO"), 0);
  // A prefix is enough here; the item selected is the one the field paints below.
  EXPECT_EQ(combo.SelectString(-1, u"fi"), 1);
  combo.ShowDropDown();
  EXPECT_TRUE(combo.GetDroppedState());
  combo.ShowDropDown(FALSE);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(combo.GetComboBoxInfo(&info));
  EXPECT_EQ(info.hwndCombo, combo.m_hWnd);
  g_calls.clear();
  HDC dc = QvCreateRecordingDC(120, 30);
  combo.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc));
  DeleteDC(dc);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"draw 1 field"}));
  combo.DestroyWindow();
}

}  // namespace
