// String lists: splitting, growth, copying and the resource form.
#include <gtest/gtest.h>

#include <vector>

#include "util/MulString.h"

namespace {

// Copies each item into a string of its own, so lists are compared by content and a later change
// to the list cannot alter the result.
std::vector<std::u16string> Items(const CMulString& m) {
  std::vector<std::u16string> v;
  for (int i = 0; i < m.GetCount(); ++i) v.emplace_back(m.GetAt(i));
  return v;
}

TEST(MulString, Splitting) {
  using V = std::vector<std::u16string>;
  // With separator -1 the first character of the text names the separator and is not part of an
  // item: "|x|y" gives x and y, and "|" alone gives one empty item. An empty or null text gives no
  // items at all, not one empty one.
  struct Case {
    const char16_t* text;
    int separator;
    V items;
  } cases[] = {
      {u"a,b,,c", ',', {u"a", u"b", u"", u"c"}},
      {u"a,b,", ',', {u"a", u"b", u""}},
      {u"abc", ',', {u"abc"}},
      {u"|x|y", -1, {u"x", u"y"}},
      {u"|", -1, {u""}},
      {u"", -1, {}},
      {u"", ',', {}},
      {nullptr, ',', {}},
      {u"a\tb", '\t', {u"a", u"b"}},
      {u"1^2", 0x1005E, {u"1", u"2"}},  // only the low 16 bits name the separator
  };
  for (const Case& c : cases) {
    CMulString m(c.text, c.separator);
    EXPECT_EQ(Items(m), c.items) << (c.text ? CStringW(c.text).ToUtf8() : "(null)");
  }
}

TEST(MulString, BufferAndTablesGrowInSteps) {
  CMulString m;
  EXPECT_EQ(m.Capacity(), 512u);
  // 512 characters and their NUL no longer fit into 512, so the buffer takes its next step.
  m.Add(std::u16string(512, u'a').c_str());
  EXPECT_EQ(m.Capacity(), 1024u);
  CMulString big;
  big.Add(std::u16string(2000, u'b').c_str());
  EXPECT_EQ(big.Capacity(), 2048u);

  CMulString many;
  // Item i has i + 1 characters, 561 in total, so the text buffer outgrows 512 in the same loop
  // that makes the item table grow.
  for (int i = 0; i < 33; ++i) many.Add(CStringW(static_cast<WCHAR>(u'A' + i % 26), i + 1));
  EXPECT_EQ(many.TableCapacity(), 64);
  // Each item has its own length, so an offset or length damaged by either growth shows up here.
  for (int i = 0; i < 33; ++i) {
    ASSERT_EQ(many.GetItemLength(i), i + 1);
    EXPECT_EQ(std::u16string(many.GetAt(i)), std::u16string(static_cast<size_t>(i + 1), static_cast<char16_t>(u'A' + i % 26)));
  }
}

TEST(MulString, AddOfOwnItemSurvivesGrowth) {
  CMulString m;
  m.Add(std::u16string(500, u'x').c_str());
  m.Add(m.GetAt(0));  // forces the buffer to grow while the text lies in it
  ASSERT_EQ(m.GetCount(), 2);
  EXPECT_EQ(std::u16string(m.GetAt(1)), std::u16string(500, u'x'));
  // With a length given, just that many characters are taken, again from text inside the list's
  // own buffer.
  m.Add(m.GetAt(1), 3);
  EXPECT_EQ(std::u16string(m.GetAt(2)), u"xxx");
}

TEST(MulString, JoinCopyAndClear) {
  CMulString m(u"x,y", ',');
  // Join puts the separator before each item, the first included, which is the form that separator
  // -1 splits again.
  EXPECT_EQ(m.Join(u'|'), CStringW(u"|x|y"));
  CMulString back(m.Join(u'|'), -1);
  EXPECT_EQ(Items(back), Items(m));
  EXPECT_EQ(CMulString().Join(u'|'), CStringW());

  CMulString copy;
  copy.Add(u"old");
  // Copy replaces what was there: "old" must be gone.
  copy.Copy(m);
  EXPECT_EQ(Items(copy), Items(m));
  // Clearing the source after the copy shows that the copy owns its text.
  m.Clear();
  EXPECT_EQ(m.GetCount(), 0);
  EXPECT_EQ(Items(copy), (std::vector<std::u16string>{u"x", u"y"}));
  EXPECT_EQ(m.Capacity(), 512u);  // Clear keeps the storage
}

TEST(MulString, FillsListAndComboBoxes) {
  auto list = std::make_shared<QvListBoxWindow>(false);
  HWND hwnd = QvCreateWindowObject(list);
  SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"keep"));
  CMulString m(u"a,b", ',');
  // FALSE appends to the entries already there (keep, a, b); TRUE empties the box first, which
  // leaves a and b.
  m.FillListBox(hwnd, FALSE);
  EXPECT_EQ(list->Items().size(), 3u);
  m.FillListBox(hwnd, TRUE);
  ASSERT_EQ(list->Items().size(), 2u);
  EXPECT_EQ(list->Items()[1], CStringW(u"b"));
  QvDestroyWindowObject(hwnd);
}

}  // namespace
