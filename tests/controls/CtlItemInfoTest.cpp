// The item queries of the owner-drawn list and combo: each code reaches the operation of its
// control kind's numbering (the combo asks FormatCellText as 12, which moves its last three one
// up), and the queries both kinds ask answer alike on the same columns and items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CtlComboBox.h"
#include "controls/CtlListBox.h"
#include "tests/controls/CtlItemTestWindows.h"

namespace {

// Notes the first operation a query reaches (a query may ask others in turn), then answers as
// the control kind does; the drawing operations only note themselves.
template <class Base>
class CNoting : public Base {
 public:
  std::string first;
  void Note(const char* op) {
    if (first.empty()) first = op;
  }
  int GetColumnCount(SCtlItemInfo* i) override { return Note("ColumnCount"), Base::GetColumnCount(i); }
  int GetColumnWidth(SCtlItemInfo* i) override { return Note("ColumnWidth"), Base::GetColumnWidth(i); }
  int GetColumnWidthPercent(SCtlItemInfo* i) override { return Note("ColumnWidthPercent"), Base::GetColumnWidthPercent(i); }
  int QueryItemEnabled(SCtlItemInfo* i) override { return Note("ItemEnabled"), Base::QueryItemEnabled(i); }
  BOOL IsImageColumn(SCtlItemInfo* i) override { return Note("IsImageColumn"), Base::IsImageColumn(i); }
  int GetColumnAlignment(SCtlItemInfo* i) override { return Note("ColumnAlignment"), Base::GetColumnAlignment(i); }
  int GetImageWidth(SCtlItemInfo* i) override { return Note("ImageWidth"), Base::GetImageWidth(i); }
  int GetImageHeight(SCtlItemInfo* i) override { return Note("ImageHeight"), Base::GetImageHeight(i); }
  int GetImageIndex(SCtlItemInfo* i) override { return Note("ImageIndex"), Base::GetImageIndex(i); }
  int GetCellTextLength(SCtlItemInfo* i) override { return Note("CellTextLength"), Base::GetCellTextLength(i); }
  void GetCellText(SCtlItemInfo* i) override { Note("CellText"), Base::GetCellText(i); }
  void FormatCellText(SCtlItemInfo* i) override { Note("FormatCellText"), Base::FormatCellText(i); }
  void DrawRow(SCtlItemInfo*) override { Note("DrawRow"); }
  void DrawCell(SCtlItemInfo*) override { Note("DrawCell"); }
  int GetItemRecordSize(SCtlItemInfo* i) override { return Note("ItemRecordSize"), Base::GetItemRecordSize(i); }
};

class ItemQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(list.Create(u"", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT{0, 0, 200, 100},
                            &parent, 100));
    ASSERT_TRUE(combo.CreateEx(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                               0, 0, 200, 150, parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(101))));
    const int widths[] = {30, 70};
    const int aligns[] = {1, 2};
    for (CCtlItemColumns* c : {static_cast<CCtlItemColumns*>(&list), static_cast<CCtlItemColumns*>(&combo)}) {
      ASSERT_TRUE(c->SetColumnWidths(2, widths));
      ASSERT_TRUE(c->SetColumnAlignments(2, aligns));
    }
    list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left\tright side"));
    combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"left\tright side"));
  }
  void TearDown() override {
    list.DestroyWindow();
    combo.DestroyWindow();
    parent.DestroyWindow();
  }
  qvtest::CNoticeParent parent;
  CNoting<CCtlListBox> list;
  CNoting<CCtlComboBox> combo;
};

TEST_F(ItemQueries, EachCodeReachesTheOperationOfItsKindsNumbering) {
  struct Case {
    UINT code;
    const char* list;
    const char* combo;
  } cases[] = {
      {0, "", ""},
      {1, "ColumnCount", "ColumnCount"},
      {2, "ColumnWidth", "ColumnWidth"},
      {3, "ColumnWidthPercent", "ColumnWidthPercent"},
      {4, "ItemEnabled", "ItemEnabled"},
      {5, "IsImageColumn", "IsImageColumn"},
      {6, "ColumnAlignment", "ColumnAlignment"},
      {7, "ImageWidth", "ImageWidth"},
      {8, "ImageHeight", "ImageHeight"},
      {9, "ImageIndex", "ImageIndex"},
      {10, "CellTextLength", "CellTextLength"},
      {11, "CellText", "CellText"},
      {12, "DrawRow", "FormatCellText"},
      {13, "DrawCell", "DrawRow"},
      {14, "ItemRecordSize", "DrawCell"},
      {15, "", "ItemRecordSize"},
      {16, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SCtlItemInfo info{};
    list.first.clear();
    combo.first.clear();
    list.QueryItem(c.code, &info);
    combo.QueryItem(c.code, &info);
    EXPECT_EQ(list.first, c.list);
    EXPECT_EQ(combo.first, c.combo);
  }
  // Each query asked by what it asks finds the code of its kind: the list has no FormatCellText.
  for (int q = 0; q < kCtlItemQueryCount; ++q) {
    ECtlItemQuery found{};
    const auto query = static_cast<ECtlItemQuery>(q);
    EXPECT_EQ(kCtlComboQueryCodes.Find(kCtlComboQueryCodes[query], &found) && found == query, true) << q;
    const bool listAsks = query != ECtlItemQuery::FormatCellText;
    EXPECT_EQ(kCtlListQueryCodes.Find(kCtlListQueryCodes[query], &found) && found == query, listAsks) << q;
  }
}

TEST_F(ItemQueries, TheQueriesBothKindsAskAnswerAlike) {
  const ECtlItemQuery shared[] = {
      ECtlItemQuery::ColumnCount,     ECtlItemQuery::ColumnWidth, ECtlItemQuery::ColumnWidthPercent,
      ECtlItemQuery::ItemEnabled,     ECtlItemQuery::IsImageColumn, ECtlItemQuery::ColumnAlignment,
      ECtlItemQuery::ImageWidth,      ECtlItemQuery::ImageHeight, ECtlItemQuery::ImageIndex,
      ECtlItemQuery::CellTextLength,  ECtlItemQuery::ItemRecordSize,
  };
  for (int column : {0, 1, 2}) {
    for (ECtlItemQuery q : shared) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", query " << static_cast<int>(q));
      SCtlItemInfo info{};
      info.dis.rcItem = RECT{0, 0, 200, 16};
      info.nColumn = column;
      EXPECT_EQ(list.Query(q, &info), combo.Query(q, &info));
    }
    WCHAR listText[32] = {}, comboText[32] = {};
    SCtlItemInfo l{}, c{};
    l.nColumn = c.nColumn = column;
    l.pszText = listText;
    c.pszText = comboText;
    l.cchText = c.cchText = 32;
    list.Query(ECtlItemQuery::CellText, &l);
    combo.Query(ECtlItemQuery::CellText, &c);
    EXPECT_EQ(std::u16string(listText), std::u16string(comboText)) << column;
  }
  // What they agree on is the columns' layout: 30 and 70 percent of 200 pixels, centred and
  // right-aligned, the second cell's text.
  SCtlItemInfo info{};
  info.dis.rcItem = RECT{0, 0, 200, 16};
  info.nColumn = 1;
  EXPECT_EQ(combo.Query(ECtlItemQuery::ColumnCount, &info), 2);
  EXPECT_EQ(combo.Query(ECtlItemQuery::ColumnWidth, &info), 140);
  EXPECT_EQ(combo.Query(ECtlItemQuery::ColumnAlignment, &info), 2);
  EXPECT_EQ(combo.Query(ECtlItemQuery::CellTextLength, &info), 10);
}

// Both kinds' column texts are the pieces of the item's text between tabs; without strings there
// are none (the system would hand out the item data in place of a text).
TEST_F(ItemQueries, ColumnTextsArePiecesOfTheItemTextAndNoneWithoutStrings) {
  for (int column : {-1, 0, 1, 2}) EXPECT_EQ(list.GetColumnText(0, column), combo.GetColumnText(0, column)) << column;
  EXPECT_EQ(combo.GetColumnText(0, 1), CStringW(u"right side"));
  CCtlListBox bareList;
  CCtlComboBox bareCombo;
  ASSERT_TRUE(bareList.Create(u"", u"", WS_CHILD | LBS_OWNERDRAWFIXED, RECT{0, 0, 200, 100}, &parent, 102));
  ASSERT_TRUE(bareCombo.CreateEx(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 0, 0, 200, 150,
                                 parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(103))));
  const LPARAM data = 0x0042004100420041;  // "ABAB" read as a text
  bareList.SendMessage(LB_ADDSTRING, 0, data);
  bareCombo.SendMessage(CB_ADDSTRING, 0, data);
  EXPECT_EQ(bareList.GetColumnText(0, 0), CStringW());
  EXPECT_EQ(bareCombo.GetColumnText(0, 0), CStringW());
  bareList.DestroyWindow();
  bareCombo.DestroyWindow();
}

}  // namespace
