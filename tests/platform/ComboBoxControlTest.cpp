// The layer's combo box driven through its messages, the keyboard and the mouse: its real list
// child, the CB_ answers, the order of its notifications when the list drops and closes, the
// editable field, owner draw of the field and of the list's items, and how the field paints.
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

constexpr int kId = 9;
std::string Cmd(int code) { return "cmd " + std::to_string(kId) + " " + std::to_string(code); }

std::u16string TextOf(HWND w) {
  char16_t buf[128]{};
  GetWindowTextW(w, buf, 128);
  return buf;
}

COMBOBOXINFO InfoOf(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(Send(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)));
  return info;
}

TEST(ComboBox, DropDownListKeepsItsItemsInARealChildList) {
  ListOwner owner;
  HWND combo = owner.Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, kId, 120, 150);
  ASSERT_NE(combo, nullptr);
  const COMBOBOXINFO info = InfoOf(combo);
  ASSERT_NE(info.hwndList, nullptr);
  char16_t cls[32]{};
  GetClassNameW(info.hwndList, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"ComboLBox");
  EXPECT_EQ(GetParent(info.hwndList), combo);
  EXPECT_EQ(GetDlgCtrlID(info.hwndList), QV_COMBO_LIST_ID);
  EXPECT_EQ(info.hwndItem, nullptr);  // no edit in a drop-down list
  EXPECT_FALSE(IsWindowVisible(info.hwndList));

  // The window is as high as its field; the rest of the height is the dropped list's.
  RECT r{};
  GetWindowRect(combo, &r);
  const int field = static_cast<int>(Send(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
  EXPECT_EQ(r.bottom - r.top, field + 6);
  RECT dropped{};
  EXPECT_TRUE(Send(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)));
  EXPECT_EQ(dropped.bottom - dropped.top, 150);
  EXPECT_EQ(Send(combo, CB_SETDROPPEDWIDTH, 200), 200);
  EXPECT_EQ(Send(combo, CB_GETDROPPEDWIDTH), 200);
  EXPECT_EQ(Send(combo, CB_SETDROPPEDWIDTH, 50), 120);  // never narrower than the combo

  for (const char16_t* t : {u"Labels", u"continuous", u"Tickets"}) SendText(combo, CB_ADDSTRING, 0, t);
  EXPECT_EQ(Send(info.hwndList, LB_GETCOUNT), 3);
  EXPECT_EQ(ItemText(combo, 0, true), u"continuous");
  EXPECT_EQ(Send(combo, CB_GETLBTEXTLEN, 2), 7);
  EXPECT_EQ(Send(combo, CB_SETITEMDATA, 1, 42), TRUE);
  EXPECT_EQ(Send(combo, CB_GETITEMDATA, 1), 42);
  EXPECT_EQ(SendText(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"TICKETS"), 2);
  EXPECT_EQ(SendText(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), u""), CB_ERR);  // an empty text matches none
  EXPECT_EQ(SendText(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), u"la"), 1);
  EXPECT_EQ(TextOf(combo), u"Labels");
  EXPECT_EQ(SendText(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), u"x"), CB_ERR);
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 1);
  // The text of a drop-down list selects the item that has it, or fails.
  EXPECT_EQ(SetWindowTextW(combo, u"tickets"), TRUE);
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 2);
  EXPECT_EQ(SendText(combo, WM_SETTEXT, 0, u"rolls"), CB_ERR);
  EXPECT_EQ(Send(combo, CB_SETCURSEL, 7), CB_ERR);  // past the end: cleared
  EXPECT_EQ(Send(combo, CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(GetWindowTextLengthW(combo), 0);
  EXPECT_EQ(Send(combo, CB_SETCURSEL, 0), 0);
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  char16_t buf[8];
  for (const Case& c : {Case{CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(buf)}, Case{CB_GETLBTEXTLEN, 3, 0},
                        Case{CB_DELETESTRING, 3, 0}, Case{CB_GETITEMDATA, 3, 0}, Case{CB_SETITEMDATA, 3, 0},
                        Case{CB_SETITEMHEIGHT, 0, MAKELPARAM(300, 0)}, Case{CB_LIMITTEXT, 5, 0},
                        Case{CB_GETEDITSEL, 0, 0}, Case{CB_GETDROPPEDCONTROLRECT, 0, 0}})
    EXPECT_EQ(Send(combo, c.message, c.wParam, c.lParam), CB_ERR) << std::hex << c.message;
  ListOwner::Clear();
  EXPECT_EQ(Send(combo, CB_DELETESTRING, 1), 2);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{"delete 1 42"}));  // the combo speaks for its list
  DestroyWindow(combo);
}

TEST(ComboBox, NotificationsOfDroppingChoosingAndCancelling) {
  ListOwner owner;
  HWND combo = owner.Child(u"ComboBox", CBS_DROPDOWNLIST, kId, 120, 120);
  for (const char16_t* t : {u"one", u"two", u"three", u"four"}) SendText(combo, CB_ADDSTRING, 0, t);
  SetFocus(combo);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(CBN_SETFOCUS)}));
  struct Step {
    WPARAM key;
    bool alt;
    std::vector<int> codes;
    int selection;
    bool dropped;
  };
  const Step steps[] = {
      // CBN_SELENDOK comes immediately before every CBN_SELCHANGE.
      {VK_DOWN, false, {CBN_SELENDOK, CBN_SELCHANGE}, 0, false},  // closed: the arrows choose at once
      {VK_DOWN, false, {CBN_SELENDOK, CBN_SELCHANGE}, 1, false},
      {VK_DOWN, false, {CBN_SELENDOK, CBN_SELCHANGE}, 2, false},
      {0x73 /* F4 */, false, {CBN_DROPDOWN}, 2, true},
      // Browsing the open list tells each move; the choice is told when it closes.
      {VK_UP, false, {CBN_SELCHANGE}, 1, true},
      {VK_RETURN, false, {CBN_SELENDOK, CBN_CLOSEUP}, 1, false},
      {VK_DOWN, true, {CBN_DROPDOWN}, 1, true},  // Alt+Down drops it too
      {VK_DOWN, false, {CBN_SELCHANGE}, 2, true},
      {VK_DOWN, false, {CBN_SELCHANGE}, 3, true},
      // Esc closes it with the item it opened with.
      {VK_ESCAPE, false, {CBN_SELENDCANCEL, CBN_CLOSEUP}, 1, false},
      {VK_END, false, {CBN_SELENDOK, CBN_SELCHANGE}, 3, false},
      {VK_END, false, {CBN_SELENDOK, CBN_SELCHANGE}, 3, false},  // the last item chosen again
      {VK_DOWN, false, {CBN_SELENDOK, CBN_SELCHANGE}, 3, false},
  };
  for (const Step& s : steps) {
    ListOwner::Clear();
    Send(combo, s.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, s.key, 0);
    std::vector<std::string> want;
    for (int c : s.codes) want.push_back(Cmd(c));
    EXPECT_EQ(ListOwner::events, want) << s.key;
    EXPECT_EQ(Send(combo, CB_GETCURSEL), s.selection) << s.key;
    EXPECT_EQ(Send(combo, CB_GETDROPPEDSTATE), s.dropped ? TRUE : FALSE) << s.key;
  }
  // A click drops the list; a click on an item in it chooses that item.
  const HWND list = InfoOf(combo).hwndList;
  ListOwner::Clear();
  Send(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  Send(combo, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(GetCapture(), list);
  const int h = static_cast<int>(Send(combo, CB_GETITEMHEIGHT, 0));
  Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 1 * h + 1));
  Send(list, WM_LBUTTONUP, 0, MAKELPARAM(10, 1 * h + 1));
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(CBN_DROPDOWN), Cmd(CBN_SELENDOK), Cmd(CBN_SELCHANGE),
                                                         Cmd(CBN_CLOSEUP)}));
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 1);
  EXPECT_FALSE(IsWindowVisible(list));
  // A press on an item, then Esc: the list closes without a choice and the item chosen before
  // is chosen again.
  Send(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  Send(combo, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2 * h + 1));
  ListOwner::Clear();
  Send(combo, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(CBN_SELENDCANCEL), Cmd(CBN_CLOSEUP)}));
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 1);
  // A click on the field of a dropped list closes it without a choice.
  Send(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  Send(combo, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  ListOwner::Clear();
  Send(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  Send(combo, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(CBN_SELENDCANCEL), Cmd(CBN_CLOSEUP)}));
  // Dropped again, a press outside the list closes it and keeps the choice.
  Send(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  Send(combo, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  ListOwner::Clear();
  Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, -4));
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(CBN_SELENDCANCEL), Cmd(CBN_CLOSEUP)}));
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 1);
  EXPECT_NE(GetCapture(), list);
  // Dropped by message, then the focus goes: the list closes without a choice.
  EXPECT_TRUE(Send(combo, CB_SHOWDROPDOWN, TRUE));
  ListOwner::Clear();
  SetFocus(owner.window);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(CBN_SELENDCANCEL), Cmd(CBN_CLOSEUP),
                                                         Cmd(CBN_KILLFOCUS)}));
  // With the list closed, the focus lost leaves the selection unchosen too.
  SetFocus(combo);
  ListOwner::Clear();
  SetFocus(owner.window);
  EXPECT_EQ(ListOwner::events, (std::vector<std::string>{Cmd(CBN_SELENDCANCEL), Cmd(CBN_KILLFOCUS)}));
  // Typing selects the next item that starts with the letter.
  Send(combo, WM_CHAR, u't', 0);
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 2);
  DestroyWindow(combo);
}

TEST(ComboBox, EditableFieldTakesTypingAndTheChosenItemsText) {
  ListOwner owner;
  HWND combo = owner.Child(u"ComboBox", CBS_DROPDOWN | CBS_AUTOHSCROLL, kId, 120, 100);
  for (const char16_t* t : {u"100", u"200"}) SendText(combo, CB_ADDSTRING, 0, t);
  SetFocus(combo);
  ListOwner::Clear();
  for (char16_t c : std::u16string(u"12x")) SendMessageW(GetFocus(), WM_CHAR, c, 0);
  SendMessageW(GetFocus(), WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(TextOf(combo), u"12");
  EXPECT_EQ(std::count(ListOwner::events.begin(), ListOwner::events.end(), Cmd(CBN_EDITCHANGE)), 4);
  EXPECT_EQ(std::count(ListOwner::events.begin(), ListOwner::events.end(), Cmd(CBN_EDITUPDATE)), 4);
  // Choosing an item puts its text in the field, all of it selected.
  EXPECT_EQ(Send(combo, CB_SETCURSEL, 1), 1);
  EXPECT_EQ(TextOf(combo), u"200");
  DWORD start = 9, end = 9;
  Send(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(Send(combo, CB_SETEDITSEL, 0, MAKELPARAM(3, 3)), TRUE);
  EXPECT_EQ(Send(combo, CB_LIMITTEXT, 4), TRUE);
  ListOwner::Clear();
  SendMessageW(GetFocus(), WM_CHAR, u'5', 0);
  SendMessageW(GetFocus(), WM_CHAR, u'6', 0);  // past the limit of 4
  EXPECT_EQ(TextOf(combo), u"2005");
  // Emptying the combo empties the field too.
  Send(combo, CB_RESETCONTENT);
  EXPECT_EQ(TextOf(combo), u"");
  EXPECT_EQ(Send(combo, CB_GETCOUNT), 0);
  SetFocus(owner.window);
  EXPECT_EQ(ListOwner::events.back(), Cmd(CBN_KILLFOCUS));
  DestroyWindow(combo);
}

// A small edit control for the combo's edit child, while the layer has no "Edit" class of its
// own: it takes characters and tells its parent as the platform's edit does.
LRESULT CALLBACK StandInEdit(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto tell = [w](WORD code) {
    SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
  };
  switch (m) {
    case WM_CHAR: {
      std::u16string t = TextOf(w);
      if (wp == VK_BACK) {
        if (!t.empty()) t.pop_back();
      } else {
        t += static_cast<char16_t>(wp);
      }
      tell(0x0400);  // EN_UPDATE
      DefWindowProcW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
      tell(0x0300);  // EN_CHANGE
      return 0;
    }
    case 0x00B1:  // EM_SETSEL
    case 0x00C5:  // EM_LIMITTEXT
      return 0;
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

TEST(ComboBox, AnEditChildCarriesTheTextOfAnEditableCombo) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = StandInEdit;
  wc.lpszClassName = u"Edit";
  const bool standIn = RegisterClassExW(&wc) != 0;  // the layer's own edit when it has one
  ListOwner owner;
  HWND combo = owner.Child(u"ComboBox", CBS_DROPDOWN, kId, 120, 100);
  SendText(combo, CB_ADDSTRING, 0, u"item");
  const HWND edit = InfoOf(combo).hwndItem;
  ASSERT_NE(edit, combo);
  EXPECT_EQ(GetDlgCtrlID(edit), QV_COMBO_EDIT_ID);
  ListOwner::Clear();
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), edit);
  SendMessageW(edit, WM_CHAR, u'a', 0);
  SendMessageW(edit, WM_CHAR, u'b', 0);
  EXPECT_EQ(TextOf(combo), u"ab");
  // Keys the combo answers reach it from its edit.
  SendMessageW(edit, WM_KEYDOWN, 0x73 /* F4 */, 0);
  EXPECT_TRUE(Send(combo, CB_GETDROPPEDSTATE));
  SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(Send(combo, CB_GETDROPPEDSTATE));
  Send(combo, CB_SETCURSEL, 0);
  EXPECT_EQ(TextOf(edit), u"item");
  // A program's text is no typing: no CBN_EDITUPDATE / CBN_EDITCHANGE.
  SetWindowTextW(combo, u"by the program");
  EXPECT_EQ(TextOf(edit), u"by the program");
  SetDlgItemTextW(owner.window, kId, u"again");
  EXPECT_EQ(TextOf(edit), u"again");
  SetFocus(owner.window);
  const std::vector<std::string> want{Cmd(CBN_SETFOCUS),  Cmd(CBN_EDITUPDATE),   Cmd(CBN_EDITCHANGE),
                                      Cmd(CBN_EDITUPDATE), Cmd(CBN_EDITCHANGE),   Cmd(CBN_DROPDOWN),
                                      Cmd(CBN_SELENDCANCEL), Cmd(CBN_CLOSEUP), Cmd(CBN_SELENDCANCEL),
                                      Cmd(CBN_KILLFOCUS)};
  std::vector<std::string> got;
  for (const std::string& e : ListOwner::events)
    if (e.rfind("cmd ", 0) == 0) got.push_back(e);
  EXPECT_EQ(got, want);
  DestroyWindow(combo);
  if (standIn) EXPECT_TRUE(UnregisterClassW(u"Edit", nullptr));
}

TEST(ComboBox, SimpleComboShowsItsListBelowTheField) {
  ListOwner owner;
  HWND combo = owner.Child(u"ComboBox", CBS_SIMPLE, kId, 100, 90);
  const HWND list = InfoOf(combo).hwndList;
  EXPECT_TRUE(IsWindowVisible(list));
  RECT r{};
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 90);  // a simple combo keeps its whole height
  EXPECT_EQ(InfoOf(combo).stateButton, STATE_SYSTEM_INVISIBLE);
  SendText(combo, CB_ADDSTRING, 0, u"only");
  ListOwner::Clear();
  const int h = static_cast<int>(Send(combo, CB_GETITEMHEIGHT, 0));
  Send(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, h / 2));
  Send(list, WM_LBUTTONUP, 0, MAKELPARAM(5, h / 2));
  EXPECT_EQ(TextOf(combo), u"only");
  EXPECT_NE(std::find(ListOwner::events.begin(), ListOwner::events.end(), Cmd(CBN_SELCHANGE)), ListOwner::events.end());
  EXPECT_NE(std::find(ListOwner::events.begin(), ListOwner::events.end(), Cmd(CBN_DBLCLK)), ListOwner::events.end());
  EXPECT_TRUE(Send(combo, CB_SHOWDROPDOWN, TRUE));
  EXPECT_FALSE(Send(combo, CB_GETDROPPEDSTATE));  // nothing to drop
  DestroyWindow(combo);
}

TEST(ComboBox, OwnerDrawnFieldAndItemsSpeakAsTheCombo) {
  ListOwner owner;
  ListOwner::heights[-1] = 20;
  ListOwner::heights[0] = 14;
  HWND combo = owner.Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, kId, 120, 100);
  // The field is measured first (item -1), then the list's items (item 0).
  ASSERT_EQ(ListOwner::measured.size(), 2u);
  EXPECT_EQ(ListOwner::measured[0].itemID, static_cast<UINT>(-1));
  EXPECT_EQ(ListOwner::measured[1].itemID, 0u);
  for (const MEASUREITEMSTRUCT& m : ListOwner::measured) {
    EXPECT_EQ(m.CtlType, ODT_COMBOBOX);
    EXPECT_EQ(m.CtlID, static_cast<UINT>(kId));
  }
  EXPECT_EQ(Send(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), 20);
  EXPECT_EQ(Send(combo, CB_GETITEMHEIGHT, 0), 14);
  EXPECT_EQ(Send(combo, CB_SETITEMHEIGHT, 0, MAKELPARAM(18, 0)), CB_OKAY);
  EXPECT_EQ(Send(combo, CB_GETITEMHEIGHT, 0), 18);
  RECT r{};
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 26);
  SendText(combo, CB_ADDSTRING, 0, u"a");
  SendText(combo, CB_ADDSTRING, 0, u"b");
  Send(combo, CB_SETITEMDATA, 1, 5);
  Send(combo, CB_SETCURSEL, 1);
  HDC dc = QvCreateRecordingDC(120, 26);
  // The field: the selected item, drawn as the combo's edit part, highlighted with the focus.
  SetFocus(combo);
  ListOwner::Clear();
  Send(combo, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  ASSERT_EQ(ListOwner::drawn.size(), 1u);
  EXPECT_EQ(ListOwner::drawn[0].type, ODT_COMBOBOX);
  EXPECT_EQ(ListOwner::drawn[0].window, combo);
  EXPECT_EQ(ListOwner::drawn[0].item, 1u);
  EXPECT_EQ(ListOwner::drawn[0].data, 5u);
  EXPECT_EQ(ListOwner::drawn[0].action, ODA_DRAWENTIRE);
  EXPECT_EQ(ListOwner::drawn[0].state, ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS);
  // Painted around it: the sunken edge and the button.
  const std::vector<std::string> calls = QvRecordedCalls(dc);
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.find("DrawFrameControl") == 0; }));
  // Nothing chosen: item -1; disabled: the state says so.
  Send(combo, CB_SETCURSEL, static_cast<WPARAM>(-1));
  SetFocus(owner.window);
  EnableWindow(combo, FALSE);
  ListOwner::Clear();
  Send(combo, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  ASSERT_EQ(ListOwner::drawn.size(), 1u);
  EXPECT_EQ(ListOwner::drawn[0].item, static_cast<UINT>(-1));
  EXPECT_EQ(ListOwner::drawn[0].state, ODS_COMBOBOXEDIT | ODS_DISABLED);
  // The list's rows go to the same owner, in the combo's name.
  EnableWindow(combo, TRUE);
  const HWND list = InfoOf(combo).hwndList;
  HDC listDc = QvCreateRecordingDC(120, 60);
  ListOwner::Clear();
  Send(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(listDc), 0);
  ASSERT_EQ(ListOwner::drawn.size(), 2u);
  EXPECT_EQ(ListOwner::drawn[1].type, ODT_COMBOBOX);
  EXPECT_EQ(ListOwner::drawn[1].id, static_cast<UINT>(kId));
  EXPECT_EQ(ListOwner::drawn[1].window, combo);
  EXPECT_EQ(ListOwner::drawn[1].rect.top, 18);
  DeleteDC(listDc);
  DeleteDC(dc);
  DestroyWindow(combo);
}

TEST(ComboBox, PlainFieldPaintsTheChosenTextAndTheButton) {
  ListOwner owner;
  HWND combo = owner.Child(u"ComboBox", CBS_DROPDOWNLIST, kId, 120, 100);
  SendText(combo, CB_ADDSTRING, 0, u"Labels");
  Send(combo, CB_SETCURSEL, 0);
  RECT r{};
  GetClientRect(combo, &r);
  HDC dc = QvCreateRecordingDC(r.right, r.bottom);
  SetFocus(combo);
  Send(combo, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  // Focused and closed: the field is highlighted; the button is on the right with its face.
  EXPECT_EQ(GetPixel(dc, 4, r.bottom / 2), GetSysColor(COLOR_HIGHLIGHT));
  const int buttonLeft = r.right - 2 - GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(GetPixel(dc, buttonLeft + 3, 4), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));  // the sunken edge
  const std::vector<std::string> calls = QvRecordedCalls(dc);
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
    return c.find("Labels") != std::string::npos;
  }));
  DeleteDC(dc);
  DestroyWindow(combo);
}

}  // namespace
