// The layer's list box driven through its messages, the keyboard and the mouse: sorting by text
// and by WM_COMPAREITEM, the error answers, one and many selected items with their
// notifications, owner draw with WM_MEASUREITEM / WM_DELETEITEM, the top index and its scroll
// state, and how the rows paint (plain and owner-drawn).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "tests/support/ListOwner.h"

namespace {

using qvtest::ItemText;
using qvtest::ListOwner;
using qvtest::Send;
using qvtest::SendText;

constexpr int kId = 7;
std::string Cmd(int code) { return "cmd " + std::to_string(kId) + " " + std::to_string(code); }

TEST(ListBox, SortsTextsAndAnswersErrorsAsThePlatform) {
  ListOwner owner;
  HWND list = owner.Child(u"ListBox", LBS_SORT | LBS_NOTIFY, kId);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, u"pear"), 0);
  EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, u"Apple"), 0);
  EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, u"fig"), 1);
  EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, u"apple"), 0);  // small letters before capitals
  EXPECT_EQ(SendText(list, LB_ADDSTRING, 0, u"pear"), 4);   // after the equal text
  EXPECT_EQ(Send(list, LB_DELETESTRING, 4), 4);
  EXPECT_EQ(SendText(list, LB_INSERTSTRING, 0, u"zz first"), 0);  // inserting never sorts
  EXPECT_EQ(SendText(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), u"end"), 5);
  const std::vector<std::u16string> order{u"zz first", u"apple", u"Apple", u"fig", u"pear", u"end"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ItemText(list, i), order[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(Send(list, LB_GETTEXTLEN, 3), 3);

  // Finding: a prefix or a whole text ignoring case, from the item after the start, wrapping.
  EXPECT_EQ(SendText(list, LB_FINDSTRING, static_cast<WPARAM>(-1), u"AP"), 1);
  EXPECT_EQ(SendText(list, LB_FINDSTRING, 1, u"ap"), 2);
  EXPECT_EQ(SendText(list, LB_FINDSTRING, 2, u"ap"), 1);  // wrapped round
  EXPECT_EQ(SendText(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"FIG"), 3);
  EXPECT_EQ(SendText(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"fi"), LB_ERR);
  EXPECT_EQ(SendText(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), u"pe"), 4);
  EXPECT_EQ(Send(list, LB_GETCURSEL), 4);
  EXPECT_EQ(SendText(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), u"kiwi"), LB_ERR);
  EXPECT_EQ(Send(list, LB_GETCURSEL), 4);  // kept when nothing matches

  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
  };
  char16_t buffer[16];
  RECT r;
  const Case errors[] = {
      {LB_GETTEXT, 6, reinterpret_cast<LPARAM>(buffer), LB_ERR},
      {LB_GETTEXTLEN, 99, 0, LB_ERR},
      {LB_DELETESTRING, 6, 0, LB_ERR},
      {LB_INSERTSTRING, 7, reinterpret_cast<LPARAM>(u"x"), LB_ERR},
      {LB_GETITEMDATA, 6, 0, LB_ERR},
      {LB_SETITEMDATA, 6, 1, LB_ERR},
      {LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&r), LB_ERR},
      {LB_SETTOPINDEX, 6, 0, LB_ERR},
      {LB_SETITEMHEIGHT, 0, MAKELPARAM(0, 0), LB_ERR},
      {LB_SETITEMHEIGHT, 0, MAKELPARAM(256, 0), LB_ERR},
      {LB_SETCURSEL, 6, 0, LB_ERR},
      {LB_GETSEL, 6, 0, LB_ERR},
      // Messages of lists with many selected items fail on a list with one (LB_SETSEL of one
      // item is taken, below).
      {LB_SETSEL, TRUE, -1, LB_ERR},
      {LB_SETSEL, TRUE, 6, LB_ERR},
      {LB_GETSELCOUNT, 0, 0, LB_ERR},
      {LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(buffer), LB_ERR},
      {LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 1), LB_ERR},
  };
  for (const Case& c : errors) EXPECT_EQ(Send(list, c.message, c.wParam, c.lParam), c.answer) << std::hex << c.message;
  EXPECT_EQ(Send(list, LB_GETCURSEL), 4);  // an index past the end changed nothing

  // LB_SETCURSEL -1 clears the selection and still answers LB_ERR; deleting answers the count.
  EXPECT_EQ(Send(list, LB_SETCURSEL, static_cast<WPARAM>(-1)), LB_ERR);
  EXPECT_EQ(Send(list, LB_GETCURSEL), LB_ERR);
  EXPECT_EQ(Send(list, LB_SETCURSEL, 3), 3);
  EXPECT_EQ(Send(list, LB_DELETESTRING, 0), 5);
  EXPECT_EQ(Send(list, LB_GETCURSEL), 2);  // the selected item moved up with the others
  EXPECT_EQ(Send(list, LB_SETITEMDATA, 2, 0x1234), TRUE);
  EXPECT_EQ(Send(list, LB_GETITEMDATA, 2), 0x1234);
  // Only an item with data is reported deleted in a list that is not owner-drawn.
  ListOwner::Clear();
  Send(list, LB_RESETCONTENT);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{"delete 2 4660"}));
  EXPECT_EQ(Send(list, LB_GETCOUNT), 0);
  EXPECT_EQ(Send(list, LB_GETCURSEL), LB_ERR);
  // Nothing of this was the user's doing: no LBN_SELCHANGE.
  DestroyWindow(list);
}

TEST(ListBox, SortedListsOrderAsTheLocaleAndFindAlike) {
  ListOwner owner;
  HWND list = owner.Child(u"ListBox", LBS_SORT, kId);
  for (const char16_t* t : {u"beta", u"cop", u"\u00C9clair", u"Alpha", u"co-op", u"_under", u"eclair", u"alpha", u"10",
                            u"coop", u"#2"})
    SendText(list, LB_ADDSTRING, 0, t);
  // Punctuation and symbols first, then digits, then the letters with case and accents counting
  // only between equal words, and the hyphen only between words otherwise equal.
  const std::vector<std::u16string> order{u"#2",   u"_under", u"10",     u"alpha",         u"Alpha", u"beta",
                                          u"coop", u"co-op",  u"cop",    u"eclair", u"\u00C9clair"};
  ASSERT_EQ(Send(list, LB_GETCOUNT), static_cast<LRESULT>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(ItemText(list, static_cast<int>(i)), order[i]) << i;
  // Finding compares as the sorting does, ignoring case.
  EXPECT_EQ(SendText(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"COOP"), 6);
  EXPECT_EQ(SendText(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"CO-OP"), 7);
  EXPECT_EQ(SendText(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"\u00C9CLAIR"), 10);
  EXPECT_EQ(SendText(list, LB_FINDSTRING, static_cast<WPARAM>(-1), u"ALPHA"), 3);
  EXPECT_EQ(SendText(list, LB_FINDSTRING, 3, u"alp"), 4);
  EXPECT_EQ(SendText(list, LB_FINDSTRING, static_cast<WPARAM>(-1), u"co-"), 7);
  DestroyWindow(list);
}

TEST(ListBox, ClicksOnTheSelectedItemAndCaretMovesTellTheParent) {
  ListOwner owner;
  HWND list = owner.Child(u"ListBox", LBS_NOTIFY, kId, 100, 200);
  HWND multi = owner.Child(u"ListBox", LBS_NOTIFY | LBS_MULTIPLESEL, kId, 100, 200);
  for (HWND l : {list, multi})
    for (const char16_t* t : {u"a", u"b", u"c"}) SendText(l, LB_ADDSTRING, 0, t);
  const int h = static_cast<int>(Send(list, LB_GETITEMHEIGHT, 0));
  SetFocus(list);
  ListOwner::Clear();
  for (int k = 0; k < 2; ++k) {  // the second click hits the selected item: told all the same
    Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, h + 1));
    Send(list, WM_LBUTTONUP, 0, MAKELPARAM(5, h + 1));
  }
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(LBN_SELCHANGE), Cmd(LBN_SELCHANGE)}));
  // A key that stays on the selected item tells nothing.
  ListOwner::Clear();
  Send(list, WM_KEYDOWN, VK_HOME, 0);
  Send(list, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(LBN_SELCHANGE)}));
  // A double click, as the mouse delivers it: the first press selects (told on the selected
  // item too), the second only tells of the double click.
  const std::vector<std::string> heard[] = {{Cmd(LBN_SELCHANGE), Cmd(LBN_DBLCLK)}, {Cmd(LBN_SELCHANGE), Cmd(LBN_DBLCLK)}};
  for (const std::vector<std::string>& expected : heard) {
    ListOwner::Clear();
    const LPARAM at = MAKELPARAM(5, 2 * h + 1);
    Send(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Send(list, WM_LBUTTONUP, 0, at);
    Send(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    Send(list, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Send(list, LB_GETCURSEL), 2);
    EXPECT_EQ(ListOwner::events, expected);
  }
  // In a multiple-selection list the caret's move is told, though nothing is selected.
  SetFocus(multi);
  ListOwner::Clear();
  Send(multi, WM_KEYDOWN, VK_DOWN, 0);
  Send(multi, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Send(multi, LB_GETSELCOUNT), 0);
  EXPECT_EQ(std::count(ListOwner::events.begin(), ListOwner::events.end(), Cmd(LBN_SELCHANGE)), 2);
  // LB_SETSEL on a single-selection list selects or clears one item.
  EXPECT_EQ(Send(list, LB_SETSEL, TRUE, 2), LB_OKAY);
  EXPECT_EQ(Send(list, LB_GETCURSEL), 2);
  EXPECT_EQ(Send(list, LB_SETSEL, FALSE, 0), LB_OKAY);  // not the selected one: kept
  EXPECT_EQ(Send(list, LB_GETCURSEL), 2);
  EXPECT_EQ(Send(list, LB_SETSEL, FALSE, 2), LB_OKAY);
  EXPECT_EQ(Send(list, LB_GETCURSEL), LB_ERR);
  DestroyWindow(multi);
  DestroyWindow(list);
}

TEST(ListBox, OwnerDrawWithoutStringsSortsByTheOwnersComparison) {
  ListOwner owner;
  ListOwner::heights[0] = 18;
  HWND list = owner.Child(u"ListBox", LBS_OWNERDRAWFIXED | LBS_SORT | LBS_NOINTEGRALHEIGHT, kId, 120, 90);
  ASSERT_EQ(ListOwner::measured.size(), 1u);
  EXPECT_EQ(ListOwner::measured[0].CtlType, ODT_LISTBOX);
  EXPECT_EQ(ListOwner::measured[0].CtlID, static_cast<UINT>(kId));
  EXPECT_EQ(ListOwner::measured[0].itemID, 0u);
  EXPECT_EQ(Send(list, LB_GETITEMHEIGHT, 0), 18);
  for (LPARAM data : {50, 10, 30, 20}) Send(list, LB_ADDSTRING, 0, data);
  EXPECT_GT(ListOwner::compares, 0);
  std::vector<LRESULT> order;
  for (int i = 0; i < 4; ++i) order.push_back(Send(list, LB_GETITEMDATA, static_cast<WPARAM>(i)));
  EXPECT_EQ(order, (std::vector<LRESULT>{10, 20, 30, 50}));
  // Without strings the item data stands in for the text.
  ULONG_PTR text = 0;
  EXPECT_EQ(Send(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&text)), static_cast<LRESULT>(sizeof text));
  EXPECT_EQ(text, 30u);
  EXPECT_EQ(Send(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 50), 3);
  EXPECT_EQ(Send(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 99), LB_ERR);
  // Rows: fixed height from the top index.
  RECT r{};
  Send(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 36);
  EXPECT_EQ(r.bottom, 54);
  EXPECT_EQ(r.right, 120);
  // Every deleted item of an owner-drawn list is reported, also on destruction.
  ListOwner::Clear();
  Send(list, LB_DELETESTRING, 1);
  DestroyWindow(list);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{"delete 1 20", "delete 0 10", "delete 1 30", "delete 2 50"}));
}

TEST(ListBox, VariableRowsAreMeasuredOneByOne) {
  ListOwner owner;
  ListOwner::heights[0] = 10;
  ListOwner::heights[1] = 25;
  HWND list = owner.Child(u"ListBox", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, kId, 100, 40);
  SendText(list, LB_ADDSTRING, 0, u"a");
  SendText(list, LB_ADDSTRING, 0, u"b");
  ListOwner::heights[2] = 12;
  SendText(list, LB_ADDSTRING, 0, u"c");
  ASSERT_EQ(ListOwner::measured.size(), 3u);  // no measuring at creation
  EXPECT_EQ(ListOwner::measured[1].itemID, 1u);
  EXPECT_NE(ListOwner::measured[1].itemData, 0u);  // what LB_ADDSTRING was given: the text's address
  EXPECT_EQ(Send(list, LB_GETITEMHEIGHT, 1), 25);
  RECT r{};
  Send(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 35);
  EXPECT_EQ(r.bottom, 47);
  // Item from a point: the item and whether the point lies outside the items.
  EXPECT_EQ(Send(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 20)), MAKELRESULT(1, 0));
  EXPECT_EQ(Send(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 39)), MAKELRESULT(2, 0));
  EXPECT_EQ(Send(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 200)), MAKELRESULT(2, 1));
  // Scrolled by one: the rows count from the new top; the last page is as far as it goes.
  EXPECT_EQ(Send(list, LB_SETTOPINDEX, 2), LB_OKAY);
  EXPECT_EQ(Send(list, LB_GETTOPINDEX), 1);  // 25 + 12 fit in 40, so item 1 can stay on top
  Send(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, -10);
  DestroyWindow(list);
  // Without strings the owner measures each item with its data, added, inserted or in a combo.
  HWND data = owner.Child(u"ListBox", LBS_OWNERDRAWVARIABLE, kId, 100, 40);
  HWND combo = owner.Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, kId + 1, 100, 100);
  ListOwner::measured.clear();
  Send(data, LB_ADDSTRING, 0, 77);
  Send(data, LB_INSERTSTRING, 0, 88);
  Send(combo, CB_ADDSTRING, 0, 99);
  Send(combo, CB_INSERTSTRING, 0, 66);
  std::vector<ULONG_PTR> given;
  for (const MEASUREITEMSTRUCT& m : ListOwner::measured) given.push_back(m.itemData);
  EXPECT_EQ(given, (std::vector<ULONG_PTR>{77, 88, 99, 66}));
  DestroyWindow(combo);
  DestroyWindow(data);
}

TEST(ListBox, ManySelectedItemsByMessageMouseAndKeyboard) {
  ListOwner owner;
  HWND list = owner.Child(u"ListBox", LBS_EXTENDEDSEL | LBS_NOTIFY, kId, 100, 200);
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) SendText(list, LB_ADDSTRING, 0, t);
  EXPECT_EQ(Send(list, LB_SETCURSEL, 1), LB_ERR);
  EXPECT_EQ(Send(list, LB_SETSEL, TRUE, static_cast<LPARAM>(-1)), LB_OKAY);
  EXPECT_EQ(Send(list, LB_GETSELCOUNT), 5);
  EXPECT_EQ(Send(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(1, 3)), LB_OKAY);
  int items[8]{};
  ASSERT_EQ(Send(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 0);
  EXPECT_EQ(items[1], 4);
  EXPECT_EQ(Send(list, LB_GETSEL, 4), 1);
  EXPECT_EQ(Send(list, LB_GETSEL, 2), 0);
  EXPECT_TRUE(ListOwner::events.empty());

  const int h = static_cast<int>(Send(list, LB_GETITEMHEIGHT, 0));
  auto click = [&](int item, WPARAM keys) {
    Send(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(5, item * h + 1));
    Send(list, WM_LBUTTONUP, keys, MAKELPARAM(5, item * h + 1));
  };
  auto selected = [&] {
    std::string s;
    for (int i = 0; i < 5; ++i) s += Send(list, LB_GETSEL, static_cast<WPARAM>(i)) > 0 ? '1' : '0';
    return s;
  };
  ListOwner::Clear();
  click(1, 0);
  EXPECT_EQ(selected(), "01000");
  click(3, MK_SHIFT);
  EXPECT_EQ(selected(), "01110");
  click(0, MK_CONTROL);
  EXPECT_EQ(selected(), "11110");
  click(2, MK_CONTROL);
  EXPECT_EQ(selected(), "11010");
  EXPECT_EQ(Send(list, LB_GETCARETINDEX), 2);
  EXPECT_EQ(Send(list, LB_GETANCHORINDEX), 2);
  // The focus came with the first click; each click changed the selection.
  EXPECT_EQ(std::count(ListOwner::events.begin(), ListOwner::events.end(), Cmd(LBN_SELCHANGE)), 4);
  EXPECT_EQ(ListOwner::events.front(), Cmd(LBN_SETFOCUS));
  // Keys: Down moves the caret and selects it alone; Shift+End stretches from the anchor.
  Send(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(selected(), "00010");
  QvInjectKey(VK_SHIFT, true);
  QvInjectKey(VK_END, true);
  QvInjectKey(VK_END, false);
  QvInjectKey(VK_SHIFT, false);
  QvPumpMessages();
  EXPECT_EQ(selected(), "00011");

  // A list where each click toggles one item.
  HWND multi = owner.Child(u"ListBox", LBS_MULTIPLESEL, kId + 1, 100, 200);
  for (const char16_t* t : {u"a", u"b", u"c"}) SendText(multi, LB_ADDSTRING, 0, t);
  Send(multi, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, h + 1));
  Send(multi, WM_LBUTTONUP, 0, MAKELPARAM(5, h + 1));
  Send(multi, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2 * h + 1));
  Send(multi, WM_LBUTTONUP, 0, MAKELPARAM(5, 2 * h + 1));
  EXPECT_EQ(Send(multi, LB_GETSELCOUNT), 2);
  Send(multi, WM_KEYDOWN, VK_UP, 0);  // moves the caret only
  Send(multi, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(Send(multi, LB_GETSEL, 1), 0);
  EXPECT_EQ(Send(multi, LB_GETSELCOUNT), 1);
  DestroyWindow(multi);
  DestroyWindow(list);
}

TEST(ListBox, UserSelectionNotifiesAndScrollsIntoView) {
  ListOwner owner;
  HWND list = owner.Child(u"ListBox", LBS_NOTIFY, kId, 100, 10);
  const int h = static_cast<int>(Send(list, LB_GETITEMHEIGHT, 0));
  ASSERT_GT(h, 0);
  // Integral height: a list shows whole rows only, unless told otherwise.
  MoveWindow(list, 0, 0, 100, 4 * h + h / 2, FALSE);
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_EQ(client.bottom, 4 * h);
  HWND free = owner.Child(u"ListBox", LBS_NOINTEGRALHEIGHT, kId + 1, 100, 4 * h + h / 2);
  GetClientRect(free, &client);
  EXPECT_EQ(client.bottom, 4 * h + h / 2);
  DestroyWindow(free);

  for (const char16_t* t : {u"alpha", u"beta", u"gamma", u"delta", u"epsilon", u"eta", u"theta", u"iota",
                            u"kappa", u"lambda"})
    SendText(list, LB_ADDSTRING, 0, t);
  QvListScrollState state{};
  ASSERT_TRUE(QvGetListScrollState(list, &state));
  EXPECT_EQ(state.count, 10);
  EXPECT_EQ(state.page, 4);
  EXPECT_TRUE(state.visible);
  SetFocus(list);
  ListOwner::Clear();
  struct Step {
    WPARAM key;
    int selection;
    int top;
  };
  const Step steps[] = {
      {VK_DOWN, 0, 0},  // nothing selected: the first item
      {VK_DOWN, 1, 0}, {VK_NEXT, 4, 1}, {VK_END, 9, 6}, {VK_HOME, 0, 0}, {VK_UP, 0, 0},
  };
  for (const Step& s : steps) {
    Send(list, WM_KEYDOWN, s.key, 0);
    EXPECT_EQ(Send(list, LB_GETCURSEL), s.selection) << s.key;
    EXPECT_EQ(Send(list, LB_GETTOPINDEX), s.top) << s.key;
  }
  EXPECT_EQ(std::count(ListOwner::events.begin(), ListOwner::events.end(), Cmd(LBN_SELCHANGE)), 5);
  // Typing selects the next item that starts with the letter.
  Send(list, WM_CHAR, u'E', 0);
  EXPECT_EQ(Send(list, LB_GETCURSEL), 4);
  Send(list, WM_CHAR, u'e', 0);
  EXPECT_EQ(Send(list, LB_GETCURSEL), 5);
  // The scroll bar's codes move the top index, never past the last page.
  Send(list, WM_VSCROLL, MAKEWPARAM(7, 0), 0);  // SB_BOTTOM
  EXPECT_EQ(Send(list, LB_GETTOPINDEX), 6);
  Send(list, WM_VSCROLL, MAKEWPARAM(0, 0), 0);  // SB_LINEUP
  EXPECT_EQ(Send(list, LB_GETTOPINDEX), 5);
  Send(list, WM_VSCROLL, MAKEWPARAM(5, 2), 0);  // SB_THUMBTRACK to 2
  EXPECT_EQ(Send(list, LB_GETTOPINDEX), 2);
  // A click below the last item selects nothing; a double click on one tells the parent.
  ListOwner::Clear();
  Send(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 1));
  Send(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 1));
  EXPECT_EQ(Send(list, LB_GETCURSEL), 2);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(LBN_SELCHANGE), Cmd(LBN_DBLCLK)}));
  SetFocus(owner.window);
  EXPECT_EQ(ListOwner::events.back(), Cmd(LBN_KILLFOCUS));
  DestroyWindow(list);
}

TEST(ListBox, PlainRowsPaintTextSelectionAndFocus) {
  ListOwner owner;
  HWND list = owner.Child(u"ListBox", LBS_NOINTEGRALHEIGHT, kId, 80, 60);
  SendText(list, LB_ADDSTRING, 0, u"one");
  SendText(list, LB_ADDSTRING, 0, u"two");
  Send(list, LB_SETCURSEL, 1);
  const int h = static_cast<int>(Send(list, LB_GETITEMHEIGHT, 0));
  HDC dc = QvCreateRecordingDC(80, 60);
  ASSERT_NE(dc, nullptr);
  Send(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  // The window colour behind, the highlight across the selected row, and text drawn in both.
  EXPECT_EQ(GetPixel(dc, 79, 59), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(GetPixel(dc, 79, h + 1), GetSysColor(COLOR_HIGHLIGHT));
  bool textInRow0 = false, textInRow1 = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 40; ++x) {
      textInRow0 |= GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT);
      textInRow1 |= GetPixel(dc, x, h + y) == GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
  EXPECT_TRUE(textInRow0);
  EXPECT_TRUE(textInRow1);
  // A disabled list greys its text.
  EnableWindow(list, FALSE);
  QvClearRecordedCalls(dc);
  Send(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  bool grey = false;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < h; ++y) grey |= GetPixel(dc, x, y) == GetSysColor(COLOR_GRAYTEXT);
  EXPECT_TRUE(grey);
  DeleteDC(dc);
  DestroyWindow(list);
}

TEST(ListBox, OwnerDrawnRowsCarryTheirActionAndState) {
  ListOwner owner;
  ListOwner::heights[0] = 16;
  HWND list = owner.Child(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, kId, 90, 40);
  HDC dc = QvCreateRecordingDC(90, 40);
  // An empty list with the focus draws only the focus, on its first row.
  SetFocus(list);
  Send(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  ASSERT_EQ(ListOwner::drawn.size(), 1u);
  EXPECT_EQ(ListOwner::drawn[0].item, static_cast<UINT>(-1));
  EXPECT_EQ(ListOwner::drawn[0].action, ODA_FOCUS);
  EXPECT_EQ(ListOwner::drawn[0].state, ODS_FOCUS);
  for (const char16_t* t : {u"a\tx", u"b\ty", u"c\tz"}) SendText(list, LB_ADDSTRING, 0, t);
  Send(list, LB_SETITEMDATA, 1, 77);
  Send(list, LB_SETCURSEL, 1);
  ListOwner::Clear();
  Send(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  // Rows 0 and 1 fit; row 2 starts at 32, inside the 40-pixel client area too.
  ASSERT_EQ(ListOwner::drawn.size(), 3u);
  const ListOwner::Drawn& row = ListOwner::drawn[1];
  EXPECT_EQ(row.type, ODT_LISTBOX);
  EXPECT_EQ(row.id, static_cast<UINT>(kId));
  EXPECT_EQ(row.item, 1u);
  EXPECT_EQ(row.action, ODA_DRAWENTIRE);
  EXPECT_EQ(row.state, ODS_SELECTED | ODS_FOCUS);
  EXPECT_EQ(row.window, list);
  EXPECT_EQ(row.data, 77u);
  EXPECT_EQ(row.rect.top, 16);
  EXPECT_EQ(row.rect.bottom, 32);
  EXPECT_EQ(row.rect.right, 90);
  EXPECT_EQ(ListOwner::drawn[0].state, 0u);
  SetFocus(owner.window);
  EnableWindow(list, FALSE);
  ListOwner::Clear();
  Send(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  ASSERT_EQ(ListOwner::drawn.size(), 3u);
  EXPECT_EQ(ListOwner::drawn[1].state, ODS_SELECTED | ODS_DISABLED);
  EXPECT_EQ(ListOwner::drawn[2].state, ODS_DISABLED);
  DeleteDC(dc);
  DestroyWindow(list);
}

TEST(ListBox, ScrollBarShowsWhileItemsDoNotFit) {
  ListOwner owner;
  HWND list = owner.Child(u"ListBox", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, kId, 100, 50);
  HWND keeps = owner.Child(u"ListBox", WS_VSCROLL | LBS_DISABLENOSCROLL, kId + 1, 100, 50);
  auto hasBar = [](HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_VSCROLL) != 0; };
  EXPECT_FALSE(hasBar(list));
  EXPECT_TRUE(hasBar(keeps));
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 100);
  const int h = static_cast<int>(Send(list, LB_GETITEMHEIGHT, 0));
  const int fit = 50 / h;
  for (int i = 0; i <= fit; ++i) SendText(list, LB_ADDSTRING, 0, u"row");
  EXPECT_TRUE(hasBar(list));
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
  Send(list, LB_DELETESTRING, 0);
  EXPECT_FALSE(hasBar(list));
  DestroyWindow(keeps);
  DestroyWindow(list);
}

TEST(ListBox, ScrollStateIsOnlyForLists) {
  ListOwner owner;
  HWND button = owner.Child(u"Button", 0, 3);
  QvListScrollState state{};
  EXPECT_FALSE(QvGetListScrollState(button, &state));
  EXPECT_FALSE(QvGetListScrollState(nullptr, &state));
  DestroyWindow(button);
}

}  // namespace
