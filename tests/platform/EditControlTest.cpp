// The edit control: answers of its messages, lines of a multi-line edit, the notifications and
// their order, the styles that refuse input, keyboard and mouse selection, the clipboard and
// undo, the rich edit's event mask, and how an edit paints its text, selection and caret.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

// A top-level window that keeps the edit notifications it is sent and answers WM_CTLCOLOREDIT
// with a brush of its own when it has one.
struct Parent {
  static inline std::vector<WORD> codes;
  static inline HBRUSH editBrush = nullptr;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) {
      codes.push_back(HIWORD(wp));
      return 0;
    }
    if (m == WM_CTLCOLOREDIT && editBrush) {
      SetTextColor(reinterpret_cast<HDC>(wp), RGB(0, 0, 128));
      return reinterpret_cast<LRESULT>(editBrush);
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  Parent() {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"QvEditTestParent";
      return RegisterClassExW(&wc);
    }();
    codes.clear();
    editBrush = nullptr;
    window = CreateWindowExW(0, MAKEINTATOM(atom), u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  }
  ~Parent() { DestroyWindow(window); }
  HWND Edit(DWORD style, const char16_t* text = u"", int cx = 200, int cy = 20, LPCWSTR cls = u"Edit") const {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, window,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(7)), nullptr, nullptr);
  }
  HWND window;
};

std::u16string Text(HWND w) {
  std::u16string t(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, u'\0');
  t.resize(static_cast<size_t>(GetWindowTextW(w, t.data(), static_cast<int>(t.size()))));
  return t;
}

LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(w, m, wp, lp); }

void Type(HWND w, const std::u16string& s) {
  for (char16_t c : s) Send(w, WM_CHAR, c);
}

// Holds a modifier key down (or lets it go) as the user would.
void Hold(int vk, bool down) {
  QvInjectKey(vk, down);
  QvPumpMessages();
}

std::u16string ClipboardText() {
  std::u16string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    out = static_cast<const char16_t*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

void SetClipboardUnits(const std::u16string& units) {  // stored as given, a NUL only when it has one
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, units.size() * sizeof(char16_t));
  std::copy(units.begin(), units.end(), static_cast<char16_t*>(GlobalLock(h)));
  GlobalUnlock(h);
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
}

TEST(EditControl, MessagesAnswerAsThePlatform) {
  Parent p;
  HWND e = p.Edit(ES_AUTOHSCROLL, u"Hello world");
  ASSERT_NE(e, nullptr);
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
  };
  const Case cases[] = {
      {WM_GETTEXTLENGTH, 0, 0, 11},
      {EM_GETLINECOUNT, 0, 0, 1},
      {EM_LINEINDEX, 0, 0, 0},
      {EM_LINEINDEX, 1, 0, -1},
      {EM_LINELENGTH, 3, 0, 11},
      {EM_LINEFROMCHAR, 8, 0, 0},
      {EM_GETSEL, 0, 0, 0},
      {EM_SETSEL, 0, 5, 0},
      {EM_GETSEL, 0, 0, MAKELRESULT(0, 5)},
      {EM_LINELENGTH, static_cast<WPARAM>(-1), 0, 6},  // the unselected rest of the line
      {EM_SETSEL, 8, 2, 0},                            // reversed: the caret at 2
      {EM_GETSEL, 0, 0, MAKELRESULT(2, 8)},
      {EM_SETSEL, 0, -1, 0},
      {EM_GETSEL, 0, 0, MAKELRESULT(0, 11)},
      {EM_SETSEL, 3, 400, 0},  // clamped to the end
      {EM_GETSEL, 0, 0, MAKELRESULT(3, 11)},
      {EM_SETSEL, static_cast<WPARAM>(-1), 0, 0},  // deselects, the caret stays
      {EM_GETSEL, 0, 0, MAKELRESULT(11, 11)},
      {EM_GETLIMITTEXT, 0, 0, 30000},
      {EM_GETMODIFY, 0, 0, FALSE},
      {EM_CANUNDO, 0, 0, FALSE},
      {EM_UNDO, 0, 0, TRUE},  // a single line answers TRUE with nothing to undo
      {EM_GETPASSWORDCHAR, 0, 0, 0},
      {EM_SCROLL, 1, 0, FALSE},
      {EM_LINESCROLL, 0, 1, FALSE},
      {EM_SCROLLCARET, 0, 0, TRUE},
      {EM_POSFROMCHAR, 12, 0, -1},
      {EM_SETREADONLY, TRUE, 0, TRUE},
      {EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(3, 4), 0},
      {EM_GETMARGINS, 0, 0, MAKELRESULT(3, 4)},
      {EM_LIMITTEXT, 0, 0, 0},
      {EM_GETLIMITTEXT, 0, 0, 0x7FFFFFFE},
      {WM_GETDLGCODE, 0, 0, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Send(e, c.message, c.wParam, c.lParam), c.result) << "message 0x" << std::hex << c.message << " " << c.wParam;
  EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
  DWORD a = 9, b = 9;
  Send(e, EM_SETSEL, 1, 4);
  Send(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 4u);
  WCHAR line[8] = {5};  // the first unit gives the room
  EXPECT_EQ(Send(e, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 5);
  EXPECT_EQ(std::u16string(line, 5), u"Hello");
  RECT r{};
  Send(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 200 - 4);
  // Drawing switched off and on: WS_VISIBLE goes and comes back, as the platform's default does.
  Send(e, WM_SETREDRAW, FALSE, 0);
  EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & WS_VISIBLE);
  Send(e, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & WS_VISIBLE);
}

TEST(EditControl, MultiLineLinesBreakAtLineEndsAndWrapAtTheWidth) {
  Parent p;
  HWND e = p.Edit(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, u"one\r\ntwo\r\n\r\nfour", 200, 100);
  struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT result;
  };
  const Case cases[] = {
      {EM_GETLINECOUNT, 0, 4}, {EM_LINEINDEX, 1, 5},     {EM_LINEINDEX, 2, 10},   {EM_LINEINDEX, 3, 12},
      {EM_LINEINDEX, 4, -1},   {EM_LINELENGTH, 6, 3},    {EM_LINELENGTH, 10, 0},  {EM_LINELENGTH, 13, 4},
      {EM_LINEFROMCHAR, 4, 0}, {EM_LINEFROMCHAR, 5, 1},  {EM_LINEFROMCHAR, 13, 3}, {EM_LINEFROMCHAR, 99, 3},
      {EM_SCROLL, 1, MAKELRESULT(1, TRUE)}, {EM_GETFIRSTVISIBLELINE, 0, 1}, {EM_LINESCROLL, 0, TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(e, c.message, c.wParam), c.result) << std::hex << c.message << " " << c.wParam;
  WCHAR line[8] = {2};
  EXPECT_EQ(Send(e, EM_GETLINE, 3, reinterpret_cast<LPARAM>(line)), 2);
  EXPECT_EQ(std::u16string(line, 2), u"fo");
  line[0] = 8;
  EXPECT_EQ(Send(e, EM_GETLINE, 9, reinterpret_cast<LPARAM>(line)), 0);
  // The caret's line for EM_LINEINDEX -1.
  Send(e, EM_SETSEL, 7, 7);
  EXPECT_EQ(Send(e, EM_LINEINDEX, static_cast<WPARAM>(-1)), 5);
  // A text that ends with a line break has an empty last line.
  SetWindowTextW(e, u"a\r\n");
  EXPECT_EQ(Send(e, EM_GETLINECOUNT), 2);
  EXPECT_EQ(Send(e, EM_LINEINDEX, 1), 3);
  // Without automatic horizontal scrolling the lines wrap after a blank.
  HWND wrap = p.Edit(ES_MULTILINE, u"aaaa bbbb cccc dddd eeee", 60, 100);
  const LRESULT lines = Send(wrap, EM_GETLINECOUNT);
  EXPECT_GT(lines, 1);
  for (LRESULT k = 1; k < lines; ++k) {
    const LRESULT start = Send(wrap, EM_LINEINDEX, static_cast<WPARAM>(k));
    EXPECT_EQ(Text(wrap)[static_cast<size_t>(start) - 1], u' ') << "line " << k;
  }
  // Enter makes a new line in a multi-line edit; a single line takes neither Enter nor Tab.
  SetWindowTextW(e, u"ab");
  Send(e, EM_SETSEL, 1, 1);
  Type(e, u"\r\t");
  EXPECT_EQ(Text(e), u"a\r\n\tb");
  HWND single = p.Edit(ES_AUTOHSCROLL, u"ab");
  Type(single, u"\r\t");
  EXPECT_EQ(Text(single), u"ab");
}

TEST(EditControl, NotificationsComeInThePlatformsOrder) {
  Parent p;
  HWND e = p.Edit(ES_AUTOHSCROLL);
  Parent::codes.clear();
  SetFocus(e);
  Type(e, u"ab");
  Send(e, EM_SETSEL, 0, 1);  // moving the selection tells nothing
  SetWindowTextW(e, u"xyz");
  SetFocus(p.window);
  EXPECT_EQ(Parent::codes, (std::vector<WORD>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                               EN_CHANGE, EN_KILLFOCUS}));
  EXPECT_EQ(Send(e, EM_GETMODIFY), FALSE);  // WM_SETTEXT clears the modified flag
  // The limit: typing past it is refused with EN_MAXTEXT, a replacement is cut to it; setting
  // the text ignores it.
  Send(e, EM_LIMITTEXT, 4);
  Send(e, EM_SETSEL, 3, 3);
  Parent::codes.clear();
  Type(e, u"qr");
  EXPECT_EQ(Text(e), u"xyzq");
  EXPECT_EQ(Parent::codes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
  EXPECT_EQ(Send(e, EM_GETMODIFY), TRUE);
  Send(e, EM_SETSEL, 1, 2);
  Send(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"123"));
  EXPECT_EQ(Text(e), u"x1zq");
  SetWindowTextW(e, u"longer than four");
  EXPECT_EQ(Text(e), u"longer than four");
  // A multi-line edit tells nothing of WM_SETTEXT; typing still tells.
  HWND m = p.Edit(ES_MULTILINE);
  Parent::codes.clear();
  SetWindowTextW(m, u"two\r\nlines");
  EXPECT_EQ(Text(m), u"two\r\nlines");
  EXPECT_TRUE(Parent::codes.empty());
  Parent::codes.clear();
  SetFocus(m);
  Type(m, u"x");
  EXPECT_EQ(Parent::codes, (std::vector<WORD>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE}));
}

TEST(EditControl, StylesRefuseWhatTheyDoNotTake) {
  Parent p;
  HWND number = p.Edit(ES_NUMBER | ES_AUTOHSCROLL);
  Type(number, u"1a2-3");
  EXPECT_EQ(Text(number), u"123");
  SetClipboardUnits(std::u16string(u"45x\0", 4));
  Send(number, WM_PASTE);
  EXPECT_EQ(Text(number), u"12345x");  // only typing is held to digits: a paste goes in whole
  SetClipboardUnits(std::u16string(u"6\0", 2));
  Send(number, WM_PASTE);
  EXPECT_EQ(Text(number), u"12345x6");

  HWND ro = p.Edit(ES_READONLY | ES_AUTOHSCROLL, u"fixed");
  Send(ro, EM_SETSEL, 0, -1);
  Type(ro, u"x\b");
  Send(ro, WM_CUT);
  Send(ro, WM_CLEAR);
  Send(ro, WM_KEYDOWN, VK_DELETE);
  Send(ro, WM_PASTE);
  EXPECT_EQ(Text(ro), u"fixed");
  Send(ro, WM_COPY);  // copying is allowed
  EXPECT_EQ(ClipboardText(), u"fixed");
  Send(ro, EM_SETREADONLY, FALSE);
  Type(ro, u"x");
  EXPECT_EQ(Text(ro), u"x");

  HWND upper = p.Edit(ES_UPPERCASE | ES_AUTOHSCROLL), lower = p.Edit(ES_LOWERCASE | ES_AUTOHSCROLL);
  Type(upper, u"aB1");
  Type(lower, u"aB1");
  EXPECT_EQ(Text(upper), u"AB1");
  EXPECT_EQ(Text(lower), u"ab1");
  SetWindowTextW(upper, u"Set Text");  // a text set by the program is converted too
  SetWindowTextW(lower, u"Set Text");
  EXPECT_EQ(Text(upper), u"SET TEXT");
  EXPECT_EQ(Text(lower), u"set text");

  HWND secret = p.Edit(ES_PASSWORD | ES_AUTOHSCROLL, u"pin");
  EXPECT_EQ(Send(secret, EM_GETPASSWORDCHAR), u'*');
  SetClipboardUnits(std::u16string(u"kept\0", 5));
  Send(secret, EM_SETSEL, 0, -1);
  Send(secret, WM_COPY);
  Send(secret, WM_CUT);
  EXPECT_EQ(ClipboardText(), u"kept");  // a password never leaves the field
  EXPECT_EQ(Text(secret), u"pin");
  Send(secret, EM_SETPASSWORDCHAR, 0);
  EXPECT_FALSE(GetWindowLongW(secret, GWL_STYLE) & ES_PASSWORD);
  EXPECT_EQ(Send(secret, EM_GETPASSWORDCHAR), 0);

  // Without automatic scrolling a single line takes no more than its width shows.
  HWND narrow = p.Edit(0, u"", 30, 20);
  Parent::codes.clear();
  Type(narrow, u"WWWWWWWWWWWW");
  EXPECT_LT(Text(narrow).size(), 12u);
  EXPECT_FALSE(Text(narrow).empty());
  EXPECT_EQ(Parent::codes.back(), EN_MAXTEXT);
}

TEST(EditControl, KeyboardMovesTheCaretAndExtendsTheSelection) {
  Parent p;
  HWND e = p.Edit(ES_AUTOHSCROLL, u"alpha beta gamma");
  SetFocus(e);
  auto sel = [&] { return Send(e, EM_GETSEL); };
  auto key = [&](int vk) { Send(e, WM_KEYDOWN, static_cast<WPARAM>(vk)); };
  key(VK_END);
  EXPECT_EQ(sel(), MAKELRESULT(16, 16));
  key(VK_HOME);
  key(VK_RIGHT);
  key(VK_RIGHT);
  EXPECT_EQ(sel(), MAKELRESULT(2, 2));
  Hold(VK_SHIFT, true);
  key(VK_RIGHT);
  key(VK_END);
  EXPECT_EQ(sel(), MAKELRESULT(2, 16));
  key(VK_HOME);  // the anchor stays
  EXPECT_EQ(sel(), MAKELRESULT(0, 2));
  Hold(VK_SHIFT, false);
  key(VK_RIGHT);  // a selection collapses to its end
  EXPECT_EQ(sel(), MAKELRESULT(2, 2));
  Hold(VK_CONTROL, true);
  key(VK_RIGHT);
  EXPECT_EQ(sel(), MAKELRESULT(6, 6));  // the next word
  key(VK_RIGHT);
  key(VK_LEFT);
  EXPECT_EQ(sel(), MAKELRESULT(6, 6));
  Send(e, WM_CHAR, 0x01);  // Ctrl+A
  EXPECT_EQ(sel(), MAKELRESULT(0, 16));
  Hold(VK_CONTROL, false);
  Send(e, EM_SETSEL, 5, 5);
  Type(e, u"\b");
  key(VK_DELETE);
  EXPECT_EQ(Text(e), u"alphbeta gamma");
  // Up and down in a multi-line edit keep the column; a CR LF is one step.
  HWND m = p.Edit(ES_MULTILINE | ES_AUTOHSCROLL, u"abc\r\ndef", 200, 100);
  Send(m, EM_SETSEL, 1, 1);
  Send(m, WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(Send(m, EM_GETSEL), MAKELRESULT(6, 6));
  Send(m, EM_SETSEL, 3, 3);
  Send(m, WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(Send(m, EM_GETSEL), MAKELRESULT(5, 5));
  Type(m, u"\b");
  EXPECT_EQ(Text(m), u"abcdef");
}

TEST(EditControl, ClipboardAndUndo) {
  Parent p;
  HWND e = p.Edit(ES_AUTOHSCROLL, u"copy me");
  Send(e, EM_SETSEL, 0, 4);
  Send(e, WM_CHAR, 0x03);  // Ctrl+C
  EXPECT_EQ(ClipboardText(), u"copy");
  Send(e, WM_CHAR, 0x18);  // Ctrl+X
  EXPECT_EQ(Text(e), u" me");
  Send(e, WM_KEYDOWN, VK_END);
  Send(e, WM_CHAR, 0x16);  // Ctrl+V
  EXPECT_EQ(Text(e), u" mecopy");
  EXPECT_TRUE(Send(e, EM_CANUNDO));
  Send(e, WM_CHAR, 0x1A);  // Ctrl+Z takes the paste back...
  EXPECT_EQ(Text(e), u" me");
  Send(e, WM_UNDO);  // ...and undoing again puts it back
  EXPECT_EQ(Text(e), u" mecopy");
  // A run of typing is one change.
  SetWindowTextW(e, u"");
  EXPECT_FALSE(Send(e, EM_CANUNDO));
  Type(e, u"abc");
  Send(e, EM_UNDO);
  EXPECT_EQ(Text(e), u"");
  Send(e, EM_EMPTYUNDOBUFFER);
  EXPECT_FALSE(Send(e, EM_CANUNDO));
  HWND m = p.Edit(ES_MULTILINE, u"", 200, 100);
  EXPECT_EQ(Send(m, EM_UNDO), FALSE);  // a multi-line edit says when there is nothing to undo
  // A replacement that cannot be undone empties the undo buffer.
  Type(e, u"x");
  Send(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"y"));
  EXPECT_FALSE(Send(e, EM_CANUNDO));
  // Shift+Delete cuts, Ctrl+Insert copies, Shift+Insert pastes.
  SetWindowTextW(e, u"keys");
  Send(e, EM_SETSEL, 0, 2);
  Hold(VK_CONTROL, true);
  Send(e, WM_KEYDOWN, VK_INSERT);
  Hold(VK_CONTROL, false);
  EXPECT_EQ(ClipboardText(), u"ke");
  Hold(VK_SHIFT, true);
  Send(e, WM_KEYDOWN, VK_DELETE);
  EXPECT_EQ(Text(e), u"ys");
  Send(e, WM_KEYDOWN, VK_INSERT);
  Hold(VK_SHIFT, false);
  EXPECT_EQ(Text(e), u"keys");
  // A single line pastes the first line of a text; a clipboard block without its NUL is read
  // no further than the block.
  SetWindowTextW(e, u"");
  SetClipboardUnits(u"first\r\nsecond");
  Send(e, WM_PASTE);
  EXPECT_EQ(Text(e), u"first");
  SetClipboardUnits(std::u16string(u"tail", 4));
  Send(e, WM_PASTE);
  EXPECT_EQ(Text(e), u"firsttail");
  Send(m, WM_PASTE);
  EXPECT_EQ(Text(m), u"tail");
  // The same keys as a user presses them, through the thread's message loop.
  SetWindowTextW(e, u"");
  SetFocus(e);
  QvInjectKeyPress('H');
  QvInjectKeyPress('I');
  Hold(VK_CONTROL, true);
  QvInjectKeyPress('A');
  QvInjectKeyPress('C');
  Hold(VK_CONTROL, false);
  QvPumpMessages();
  EXPECT_EQ(Text(e), u"hi");
  EXPECT_EQ(ClipboardText(), u"hi");
}

TEST(EditControl, MouseClicksPlaceTheCaretAndDragsSelect) {
  Parent p;
  HWND e = p.Edit(ES_AUTOHSCROLL, u"point and drag");
  auto at = [&](int index) {
    const LRESULT pos = Send(e, EM_POSFROMCHAR, static_cast<WPARAM>(index));
    return MAKELPARAM(LOWORD(pos) + 1, HIWORD(pos) + 2);
  };
  Send(e, WM_LBUTTONDOWN, MK_LBUTTON, at(6));
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(GetCapture(), e);
  Send(e, WM_MOUSEMOVE, MK_LBUTTON, at(9));
  Send(e, WM_LBUTTONUP, 0, at(9));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Send(e, EM_GETSEL), MAKELRESULT(6, 9));
  Send(e, WM_MOUSEMOVE, 0, at(12));  // no button: nothing changes
  EXPECT_EQ(Send(e, EM_GETSEL), MAKELRESULT(6, 9));
  Send(e, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(2));
  Send(e, WM_LBUTTONUP, 0, at(2));
  EXPECT_EQ(Send(e, EM_GETSEL), MAKELRESULT(2, 6));
  Send(e, WM_LBUTTONDBLCLK, MK_LBUTTON, at(11));
  EXPECT_EQ(Send(e, EM_GETSEL), MAKELRESULT(10, 14));  // the word "drag"
  const LRESULT hit = Send(e, EM_CHARFROMPOS, 0, at(4));
  EXPECT_EQ(LOWORD(hit), 4);
  EXPECT_EQ(HIWORD(hit), 0);
  EXPECT_EQ(LOWORD(Send(e, EM_CHARFROMPOS, 0, MAKELPARAM(0, 0))), 0);
  EXPECT_EQ(LOWORD(Send(e, EM_CHARFROMPOS, 0, MAKELPARAM(190, 5))), 14);
}

TEST(EditControl, TheDialogSelectsAllOfAFieldItTabsTo) {
  QvDialogTemplateInfo t;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  t.cx = 100;
  t.cy = 50;
  t.hasFont = true;
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  auto add = [&](WORD cls, DWORD style, DWORD id, const char16_t* text) {
    QvDialogItem i;
    i.className.present = i.className.ordinal = true;
    i.className.id = cls;
    i.title.present = true;
    i.title.text = text;
    i.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    i.cx = 60, i.cy = 12, i.id = id;
    t.items.push_back(i);
  };
  add(0x80, BS_PUSHBUTTON, 10, u"Button");
  add(0x81, ES_AUTOHSCROLL, 11, u"field");
  const std::vector<BYTE> bytes = QvWriteDialogTemplate(t);
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  HWND field = GetDlgItem(dialog, 11);
  ASSERT_NE(field, nullptr);
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(Send(field, EM_GETSEL), MAKELRESULT(0, 5));
  DestroyWindow(dialog);
}

TEST(EditControl, RichEditNotifiesChangesOnlyWhenAsked) {
  Parent p;
  HWND r = p.Edit(ES_MULTILINE, u"", 200, 60, RICHEDIT_CLASSW);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Send(r, EM_GETLIMITTEXT), 32767);
  Parent::codes.clear();
  Type(r, u"a");
  EXPECT_TRUE(Parent::codes.empty());
  EXPECT_EQ(Send(r, EM_SETEVENTMASK, 0, ENM_CHANGE), ENM_NONE);
  Type(r, u"b");
  EXPECT_EQ(Parent::codes, (std::vector<WORD>{EN_CHANGE}));
  EXPECT_EQ(Text(r), u"ab");
  SetFocus(r);
  SetFocus(p.window);
  EXPECT_EQ(Parent::codes.back(), EN_KILLFOCUS);
  CHARRANGE range{0, -1};
  EXPECT_EQ(Send(r, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)), 2);
  CHARRANGE got{};
  Send(r, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.cpMax, 2);
  Send(r, EM_EXLIMITTEXT, 0, 3);
  Send(r, EM_SETSEL, 2, 2);
  Type(r, u"cd");
  EXPECT_EQ(Text(r), u"abc");
}

// A single-line edit keeps its text's measures from one key to the next: after typing, changes
// in the middle, a deletion, an undo, another font and a password character, every character
// still stands where the text's own extent puts it. A paint draws only what is in view.
TEST(EditControl, ALongLineIsMeasuredRightAfterEveryChangeAndPaintedInView) {
  Parent p;
  HWND e = p.Edit(ES_AUTOHSCROLL, u"", 100, 20);
  SetFocus(e);
  auto expectPlaces = [&](const char* step) {
    SCOPED_TRACE(step);
    const std::u16string text = Text(e);
    const bool hidden = Send(e, EM_GETPASSWORDCHAR) != 0;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Send(e, WM_GETFONT)));
    const auto x = [&](int i) { return static_cast<short>(LOWORD(Send(e, EM_POSFROMCHAR, static_cast<WPARAM>(i)))); };
    const int x0 = x(0);
    for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
      const std::u16string shown = hidden ? std::u16string(static_cast<size_t>(i), u'*') : text.substr(0, static_cast<size_t>(i));
      SIZE size{};
      GetTextExtentPoint32W(dc, shown.c_str(), i, &size);
      if (x(i) - x0 != size.cx) {
        ADD_FAILURE() << "character " << i << " at " << x(i) - x0 << ", not " << size.cx;
        break;
      }
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  };
  std::u16string typed;
  for (int i = 0; i < 150; ++i) typed += u"iWm .1"[i % 6];
  Type(e, typed);
  expectPlaces("typed");
  Send(e, EM_SETSEL, 40, 40);
  Type(e, u"WWW");
  expectPlaces("typed in the middle");
  Send(e, EM_SETSEL, 10, 30);
  Send(e, WM_KEYDOWN, VK_DELETE);
  expectPlaces("deleted");
  Send(e, EM_UNDO);
  ASSERT_EQ(Text(e).size(), 153u);
  expectPlaces("undone");
  HFONT bold = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  Send(e, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
  expectPlaces("another font");
  Send(e, EM_SETPASSWORDCHAR, u'*');
  expectPlaces("hidden");
  Send(e, EM_SETPASSWORDCHAR, 0);
  Send(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"short"));
  expectPlaces("a new text");

  Send(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::u16string(2000, u'W').c_str()));
  Send(e, EM_SETSEL, 2000, 2000);
  HDC dc = QvCreateRecordingDC(100, 20);
  ASSERT_NE(dc, nullptr);
  Send(e, WM_PAINT, reinterpret_cast<WPARAM>(dc));
  size_t drawn = 0;
  for (const std::string& call : QvRecordedCalls(dc)) {
    const size_t from = call.find('"'), to = call.rfind('"');
    if (call.find("TextOut") != std::string::npos && from != std::string::npos && to > from) drawn += to - from - 1;
  }
  EXPECT_GT(drawn, 0u);
  EXPECT_LT(drawn, 20u);  // a 100-pixel field shows a few of the 2,000
  DeleteDC(dc);
  Send(e, WM_SETFONT, 0, FALSE);
  DeleteObject(bold);
}

TEST(EditControl, PaintsTextSelectionAndCaretInItsColours) {
  Parent p;
  HWND e = p.Edit(ES_AUTOHSCROLL, u"WWWW", 100, 20);
  SetFocus(e);
  Send(e, EM_SETSEL, 0, 2);
  HDC dc = QvCreateRecordingDC(100, 20);
  ASSERT_NE(dc, nullptr);
  Send(e, WM_PAINT, reinterpret_cast<WPARAM>(dc));
  const LRESULT end = Send(e, EM_POSFROMCHAR, 2);
  const int split = LOWORD(end);
  // The selected half in the highlight colour, the rest on the window colour.
  EXPECT_EQ(GetPixel(dc, split - 1, 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, 99, 1), GetSysColor(COLOR_WINDOW));
  bool textDrawn = false;
  for (const std::string& call : QvRecordedCalls(dc)) textDrawn |= call.find("\"WW\"") != std::string::npos;
  EXPECT_TRUE(textDrawn);
  // A collapsed selection shows the caret, inverted over the text cell.
  Send(e, EM_SETSEL, 4, 4);
  const int caretX = LOWORD(Send(e, EM_POSFROMCHAR, 4));
  Send(e, WM_PAINT, reinterpret_cast<WPARAM>(dc));
  EXPECT_EQ(GetPixel(dc, caretX, 2), RGB(255, 255, 255) ^ GetSysColor(COLOR_WINDOW));
  EXPECT_NE(GetPixel(dc, split - 1, 1), GetSysColor(COLOR_HIGHLIGHT));
  // The parent's brush for WM_CTLCOLOREDIT; read-only and disabled fields show on the face.
  Parent::editBrush = CreateSolidBrush(RGB(250, 240, 200));
  SetFocus(p.window);
  Send(e, WM_PAINT, reinterpret_cast<WPARAM>(dc));
  EXPECT_EQ(GetPixel(dc, 99, 1), RGB(250, 240, 200));
  Send(e, EM_SETREADONLY, TRUE);
  Send(e, WM_PAINT, reinterpret_cast<WPARAM>(dc));
  EXPECT_EQ(GetPixel(dc, 99, 1), GetSysColor(COLOR_BTNFACE));
  DeleteObject(Parent::editBrush);
  Parent::editBrush = nullptr;
  DeleteDC(dc);
}

TEST(EditControl, APictureOfEditsInTheirStates) {
  // For people to look at: a focused field with a selection, a read-only, a disabled and a
  // password field, and a multi-line edit that wraps.
  Parent p;
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  auto make = [&](DWORD style, const char16_t* text, int y, int cy = 20) {
    HWND e = CreateWindowExW(WS_EX_CLIENTEDGE, u"Edit", text, WS_CHILD | WS_VISIBLE | style, 10, y, 180, cy, p.window,
                             nullptr, nullptr, nullptr);
    SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return e;
  };
  HWND focused = make(ES_AUTOHSCROLL, u"Thermal transfer ribbon", 10);
  make(ES_AUTOHSCROLL | ES_READONLY, u"Read-only value", 40);
  EnableWindow(make(ES_AUTOHSCROLL, u"Disabled value", 70), FALSE);
  make(ES_AUTOHSCROLL | ES_PASSWORD, u"secret", 100);
  make(ES_MULTILINE, u"A multi-line edit wraps its words at the width of the field.", 130, 60);
  SetFocus(focused);
  Send(focused, EM_SETSEL, 8, 16);
  const std::string out = std::string(QV_BINARY_DIR) + "/out";
  std::filesystem::create_directories(out);
  EXPECT_TRUE(QvRenderWindow(p.window, (out + "/edit-states.png").c_str()));
  SetFocus(nullptr);
  DestroyWindow(p.window);
  p.window = nullptr;
  DeleteObject(font);
}

}  // namespace
