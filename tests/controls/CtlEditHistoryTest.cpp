// The edit history: its list read from an INI section, trimmed and kept unique as texts are
// added, written back when the field is left, and the keys its format gives.
#include <gtest/gtest.h>

#include "controls/CtlEdit.h"
#include "tests/controls/CtlTestWindows.h"
#include "tests/support/TestSupport.h"

namespace {


// ---- Edit history ----

class History : public ctltest::FieldHost {
 protected:
  // The list file lies in the fixture's own temporary directory, and a new fixture is built for
  // each test, so a list one test writes cannot reach the next.
  void SetUp() override {
    FieldHost::SetUp();
    ini = QvPathFromLinux(dir.File("history.ini"));
  }
  // Reads the list through combo box messages, in list order, so the tests compare what the
  // control holds and not what it remembers. CB_GETLBTEXT is given no buffer size, so the texts
  // used here must stay below 256 characters.
  std::vector<CStringW> Items(CCtlEditHistory& h) {
    std::vector<CStringW> out;
    const int n = static_cast<int>(h.SendMessage(CB_GETCOUNT));
    for (int i = 0; i < n; ++i) {
      WCHAR buf[256] = {};
      h.SendMessage(CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
      out.emplace_back(buf);
    }
    return out;
  }
  // The extra creation parameters go in a fixed order: entry limit, section, key format, INI path.
  // The path is passed as a bare pointer into the fixture's string, which lasts for the whole
  // test.
  BOOL MakeHistory(CCtlEditHistory& h, const CCtlVal& v, int max) {
    return Make(&h, v, CBS_DROPDOWN, 30, max, reinterpret_cast<INT_PTR>(u"Recent"),
                reinterpret_cast<INT_PTR>(u"Entry%d"), reinterpret_cast<INT_PTR>(static_cast<LPCWSTR>(ini)));
  }
  qvtest::TempDir dir;
  CStringW ini;
};

TEST_F(History, TheOldestEntryMakesRoomAndAnExactMatchKeepsItsPlace) {
  // The keys must be in the file before the control is made, because creation reads the list.
  for (int i = 0; i < 3; ++i)
    WritePrivateProfileStringW(u"Recent", CtlFormatHistoryKey(u"Entry%d", i), i == 0 ? u"A" : i == 1 ? u"B" : u"C", ini);
  CCtlEditHistory h;
  ASSERT_TRUE(MakeHistory(h, CCtlVal(), 3));
  EXPECT_EQ(Items(h), (std::vector<CStringW>{u"A", u"B", u"C"}));
  // The list is full at three, so D pushes out A, the entry at the front.
  h.AddToHistory(u"D");
  EXPECT_EQ(Items(h), (std::vector<CStringW>{u"B", u"C", u"D"}));
  // B is already present letter for letter and stays first; it is not moved to the end.
  h.AddToHistory(u"B");
  EXPECT_EQ(Items(h), (std::vector<CStringW>{u"B", u"C", u"D"}));
  // A text that differs only in case replaces the old one and counts as the newest: B goes and b
  // is added last.
  h.AddToHistory(u"b");
  EXPECT_EQ(Items(h), (std::vector<CStringW>{u"C", u"D", u"b"}));
  // An empty text is not added, so the save still counts three entries.
  h.AddToHistory(u"");
  EXPECT_EQ(h.SaveHistory(), 3);
  WCHAR value[16] = {};
  GetPrivateProfileStringW(u"Recent", u"Entry2", u"", value, 16, ini);
  EXPECT_EQ(CStringW(value), u"b");
}

TEST_F(History, ReadingStopsAtTheFirstMissingKey) {
  WritePrivateProfileStringW(u"Recent", u"Entry0", u"first", ini);
  // Entry1 is left out on purpose: the limit of five would have room for Entry2, but the gap ends
  // the reading.
  WritePrivateProfileStringW(u"Recent", u"Entry2", u"third", ini);
  CCtlEditHistory h;
  ASSERT_TRUE(MakeHistory(h, CCtlVal(), 5));
  EXPECT_EQ(Items(h), (std::vector<CStringW>{u"first"}));
}

TEST_F(History, LeavingTheFieldAddsItsTextAndWritesTheList) {
  CStringW s;
  CCtlEditHistory h;
  CCtlEdit other;
  ASSERT_TRUE(MakeHistory(h, CCtlVal(&s), 4));
  ASSERT_TRUE(Make(&other, CCtlVal(), 0, 31));
  h.SetWindowText(u"label.zpl");
  h.SetFocus();
  // Losing the focus stores the text in s, adds it to the list and writes the file at once. Only
  // the notice to the host waits for the message pump below.
  other.SetFocus();
  EXPECT_EQ(s, u"label.zpl");
  EXPECT_EQ(Items(h), (std::vector<CStringW>{u"label.zpl"}));
  WCHAR value[32] = {};
  GetPrivateProfileStringW(u"Recent", u"Entry0", u"", value, 32, ini);
  EXPECT_EQ(CStringW(value), u"label.zpl");
  AfxPumpMessages();
  EXPECT_EQ(host.changes.back(), &h);
}

TEST_F(History, AHistoryOfNoEntriesKeepsNothingAndEnds) {
  WritePrivateProfileStringW(u"Recent", u"Entry0", u"A", ini);
  for (int max : {0, -3}) {
    CCtlEditHistory h;
    ASSERT_TRUE(Make(&h, CCtlVal(), CBS_DROPDOWN, 30));
    h.SetHistory(max, u"Recent", u"Entry%d", ini);
    EXPECT_TRUE(Items(h).empty());
    // Puts an item in the list without going through the history; an index of -1 appends it. The
    // next addition must then trim down to nothing, with neither this item nor B kept.
    h.SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"left over"));
    h.AddToHistory(u"B");
    EXPECT_TRUE(Items(h).empty());
    h.DestroyWindow();
  }
}

TEST(HistoryKey, OnlyOneIntegerConversionIsFormatted) {
  struct Case {
    const char16_t* format;
    int i;
    const char16_t* key;
  };
  // The first integer conversion takes the number, with its flags and width, and a later one is
  // copied as it stands: "%u%d" with 1 gives "1%d". A doubled percent sign becomes one.
  const Case cases[] = {{u"Entry%d", 3, u"Entry3"},   {u"File%02i", 4, u"File04"}, {u"%u%d", 1, u"1%d"},
                        {u"%s%n%x", 2, u"%s%n%x"},    {u"100%%_%d", 9, u"100%_9"}, {u"Key", 5, u"Key"},
                        {u"%-3d|", 7, u"7  |"},       {u"%", 1, u"%"}};
  for (const Case& c : cases) EXPECT_EQ(CtlFormatHistoryKey(c.format, c.i), CStringW(c.key)) << (&c - cases);
}

}  // namespace
