// Buttons and statics beyond the dialog manager's own: owner drawing through WM_DRAWITEM, double
// clicks, the picture statics with STM_SETIMAGE, and the frames and pictures they paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/gdi/ControlPaint.h"

namespace {

// A parent that keeps the notifications and the owner-draw records it is sent, and fills an
// owner-drawn item green.
struct Parent {
  // The window procedure is static and has no Parent to write to, so the records are static too.
  // All instances share them, and a test should therefore keep one Parent alive at a time.
  static inline std::vector<WORD> codes;
  static inline std::vector<DRAWITEMSTRUCT> drawn;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) {
      const WORD code = HIWORD(wp);
      // Other notifications are dropped, so tests can compare the whole list with the exact clicks
      // they expect.
      if (code == BN_CLICKED || code == BN_DOUBLECLICKED || code == STN_DBLCLK) codes.push_back(code);
      return 0;
    }
    if (m == WM_DRAWITEM) {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      // The record belongs to the sender and is valid during the message, so it is copied. The
      // parent then paints at once, while the device context in it can still be drawn on.
      drawn.push_back(*item);
      HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
      FillRect(item->hDC, &item->rcItem, green);
      DeleteObject(green);
      return TRUE;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  Parent() {
    // The static initialiser registers the class once per process, because registering the same
    // class name a second time would fail. Later instances reuse the atom.
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"QvButtonTestParent";
      return RegisterClassExW(&wc);
    }();
    // The lists are emptied before the window is created, so each test starts without records left
    // by an earlier Parent.
    codes.clear();
    drawn.clear();
    window = CreateWindowExW(0, MAKEINTATOM(atom), u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  }
  // Destroying the parent also destroys its child windows, which is why most tests leave their
  // controls alone.
  ~Parent() { DestroyWindow(window); }
  // A child window has no menu, so the menu argument carries the control's id, which comes back as
  // CtlID in the owner-draw record.
  HWND Child(LPCWSTR cls, DWORD style, int id = 5, int cx = 60, int cy = 20) const {
    return CreateWindowExW(0, cls, u"Text", WS_CHILD | WS_VISIBLE | style, 10, 10, cx, cy, window,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  HWND window;
};

// A bitmap of one colour.
HBITMAP Solid(int cx, int cy, COLORREF colour) {
  // CreateBitmap copies the pixels, so the vector may go when the function returns. The caller
  // owns the bitmap and must delete it.
  std::vector<uint32_t> bits(static_cast<size_t>(cx * cy), QvPixelOf(colour));
  return CreateBitmap(cx, cy, 1, 32, bits.data());
}

TEST(Buttons, OwnerDrawnButtonsAskTheirParentWithTheirState) {
  Parent p;
  HWND b = p.Child(u"Button", BS_OWNERDRAW | WS_TABSTOP, 42);
  HDC dc = QvCreateRecordingDC(60, 20);
  // The button is painted straight into the given context, and its parent is asked during the
  // call, so the record can be checked right after it.
  QvPaintButton(b, dc);
  ASSERT_EQ(Parent::drawn.size(), 1u);
  const DRAWITEMSTRUCT& first = Parent::drawn[0];
  EXPECT_EQ(first.CtlType, ODT_BUTTON);
  EXPECT_EQ(first.CtlID, 42u);
  EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(first.itemState, 0u);
  EXPECT_EQ(first.hwndItem, b);
  EXPECT_EQ(first.hDC, dc);
  EXPECT_EQ(first.rcItem.right, 60);
  EXPECT_EQ(first.rcItem.bottom, 20);
  EXPECT_EQ(GetPixel(dc, 30, 10), RGB(0, 200, 0));  // the parent's drawing, nothing of the button's
  // Focused, pressed, checked (the layer keeps an owner-drawn check box's mark) and disabled.
  SetFocus(b);
  SendMessageW(b, BM_SETSTATE, TRUE, 0);
  SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0);
  // The context travels in wParam, so the button draws there instead of on the screen. The checks
  // look at the last record, since the focus and state changes before it may have caused drawing
  // of their own.
  SendMessageW(b, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(Parent::drawn.back().itemState, ODS_FOCUS | ODS_SELECTED | ODS_CHECKED);
  SendMessageW(b, BM_SETSTATE, FALSE, 0);
  EnableWindow(b, FALSE);
  SendMessageW(b, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  // The mask leaves just these two bits to compare: the button must be disabled and no longer
  // pressed, whatever focus or check bits remain.
  EXPECT_EQ(Parent::drawn.back().itemState & (ODS_DISABLED | ODS_SELECTED), ODS_DISABLED);
  // The button is enabled again before the click. The list then holds a single BN_CLICKED, so none
  // of the earlier state changes counted as a click.
  EnableWindow(b, TRUE);
  SendMessageW(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Parent::codes, (std::vector<WORD>{BN_CLICKED}));
  DeleteDC(dc);
}

TEST(Buttons, OnlyThreeStateBoxesHoldTheIndeterminateState) {
  Parent p;
  struct Case {
    DWORD type;
    WPARAM set;
    LRESULT held;
  };
  // A box with two states treats a nonzero value as checked, and the three-state kinds keep the
  // indeterminate one. The value 0x100 has an empty low byte, so it would come out unchecked if
  // the test looked at that byte alone.
  const Case cases[] = {
      {BS_CHECKBOX, BST_INDETERMINATE, BST_CHECKED},     {BS_AUTOCHECKBOX, BST_INDETERMINATE, BST_CHECKED},
      {BS_AUTOCHECKBOX, 3, BST_CHECKED},                 {BS_AUTOCHECKBOX, 4, BST_CHECKED},
      {BS_AUTOCHECKBOX, 0x100, BST_CHECKED},             {BS_RADIOBUTTON, BST_INDETERMINATE, BST_CHECKED},
      {BS_AUTORADIOBUTTON, 7, BST_CHECKED},              {BS_AUTOCHECKBOX, BST_UNCHECKED, BST_UNCHECKED},
      {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE}, {BS_AUTO3STATE, BST_INDETERMINATE, BST_INDETERMINATE},
      {BS_AUTO3STATE, BST_CHECKED, BST_CHECKED},
  };
  for (const Case& c : cases) {
    HWND b = p.Child(u"Button", c.type);
    SendMessageW(b, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), c.held) << c.type << " " << c.set;
    DestroyWindow(b);
  }
}

TEST(Buttons, DoubleClicksAreToldByTheButtonsThatTellThem) {
  struct Case {
    DWORD style;
    std::vector<WORD> codes;
  };
  // A double click is reported by radio and owner-drawn buttons as they are, and by a push button
  // once it has BS_NOTIFY. The others treat the second press as an ordinary one and report a
  // second click.
  const Case cases[] = {
      {BS_PUSHBUTTON, {BN_CLICKED, BN_CLICKED}},  // a second press
      {BS_PUSHBUTTON | BS_NOTIFY, {BN_CLICKED, BN_DOUBLECLICKED}},
      {BS_RADIOBUTTON, {BN_CLICKED, BN_DOUBLECLICKED}},
      {BS_OWNERDRAW, {BN_CLICKED, BN_DOUBLECLICKED}},
      {BS_AUTOCHECKBOX, {BN_CLICKED, BN_CLICKED}},
  };
  for (const Case& c : cases) {
    Parent p;
    HWND b = p.Child(u"Button", c.style);
    SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The second press of a double click arrives as this message in place of another
    // WM_LBUTTONDOWN. Where it is reported as BN_DOUBLECLICKED, the release after it must not add
    // a click.
    SendMessageW(b, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Parent::codes, c.codes) << "style 0x" << std::hex << c.style;
    if (c.style == BS_AUTOCHECKBOX) EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // checked, cleared
  }
}

TEST(Buttons, TextPlacementAndTheMarkSide) {
  Parent p;
  // BS_LEFTTEXT puts the mark at the right; BS_RIGHT puts the text against the right edge.
  HWND left = p.Child(u"Button", BS_AUTOCHECKBOX | BS_LEFTTEXT, 5, 100, 20);
  HDC dc = QvCreateRecordingDC(100, 20);
  QvPaintButton(left, dc);
  // The mark's white box at the right end, none at the left.
  EXPECT_EQ(GetPixel(dc, 100 - 6, 9), GetSysColor(COLOR_WINDOW));
  EXPECT_NE(GetPixel(dc, 6, 9), GetSysColor(COLOR_WINDOW));
  HWND wrapped = p.Child(u"Button", BS_PUSHBUTTON | BS_MULTILINE, 6, 50, 40);
  SetWindowTextW(wrapped, u"two words");
  // The calls recorded for the first button are dropped, so the search below sees those of the
  // wrapped one.
  QvClearRecordedCalls(dc);
  QvPaintButton(wrapped, dc);
  // Wrapped (DT_WORDBREAK) and centred across, one line under the other.
  std::vector<std::string> texts;
  for (const std::string& call : QvRecordedCalls(dc))
    if (call.rfind("DrawTextW(\"two words\"", 0) == 0) texts.push_back(call);
  // The list must not be empty, because the next check takes its last element.
  ASSERT_FALSE(texts.empty());
  // The format flags are the last argument of the recorded call: 0x10 for word breaks plus 0x1 for
  // centring is 17, so the text looked for is ", 17)".
  EXPECT_NE(texts.back().find(", " + std::to_string(DT_WORDBREAK | DT_CENTER) + ")"), std::string::npos) << texts.back();
  RECT measure{0, 0, 46, 40};
  // With DT_CALCRECT nothing is drawn and the return value is the height of the text when wrapped
  // into the 46-wide rectangle.
  EXPECT_GT(DrawTextW(dc, u"two words", -1, &measure, DT_WORDBREAK | DT_CALCRECT), 12);
  DeleteDC(dc);
}

TEST(Statics, PicturesComeWithStmSetImageAndSizeTheStatic) {
  Parent p;
  // The static starts at one pixel square, so a change to 16 by 8 can only come from the picture.
  HWND s = p.Child(u"Static", SS_BITMAP, 5, 1, 1);
  HBITMAP red = Solid(16, 8, RGB(255, 0, 0)), blue = Solid(4, 4, RGB(0, 0, 255));
  // The reply is the image held before, which is null for the first one. Setting the blue bitmap
  // later returns the red one.
  EXPECT_EQ(SendMessageW(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)), 0);
  RECT r{};
  GetClientRect(s, &r);
  EXPECT_EQ(r.right, 16);  // the static took the picture's size
  EXPECT_EQ(r.bottom, 8);
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(red));
  // A request for an icon gets null although a bitmap is held, because the kind has to match.
  EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_ICON, 0), 0);
  HDC dc = QvCreateRecordingDC(40, 40);
  QvPaintStatic(s, dc);
  // The picture covers x 0 to 15 and y 0 to 7, so this is its last pixel and (16, 8) is the first
  // one diagonally outside.
  EXPECT_EQ(GetPixel(dc, 15, 7), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 16, 8), RGB(255, 255, 255));  // nothing drawn outside
  EXPECT_EQ(SendMessageW(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(blue)), reinterpret_cast<LRESULT>(red));
  EXPECT_EQ(SendMessageW(s, STM_SETIMAGE, 9, reinterpret_cast<LPARAM>(blue)), 0);  // no such kind
  // SS_CENTERIMAGE keeps the static's size and centres the picture.
  HWND centred = p.Child(u"Static", SS_BITMAP | SS_CENTERIMAGE, 6, 20, 20);
  SendMessageW(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(blue));
  GetClientRect(centred, &r);
  EXPECT_EQ(r.right, 20);
  QvPaintStatic(centred, dc);
  // A 4 by 4 picture in a 20 by 20 static starts at (20 - 4) / 2 = 8, so (8, 8) is its first pixel
  // and (7, 7) still shows the background.
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 7, 7), GetSysColor(COLOR_BTNFACE));
  // An icon static with STM_SETICON.
  HBITMAP mask = Solid(8, 8, RGB(0, 0, 0)), colour = Solid(8, 8, RGB(0, 128, 0));
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  HWND i = p.Child(u"Static", SS_ICON, 7, 1, 1);
  // This message takes the handle in wParam, whereas STM_SETIMAGE takes the kind there and the
  // handle in lParam.
  EXPECT_EQ(SendMessageW(i, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
  EXPECT_EQ(SendMessageW(i, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
  GetClientRect(i, &r);
  EXPECT_EQ(r.right, 8);
  QvPaintStatic(i, dc);
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 128, 0));
  DestroyIcon(icon);
  // Handing a bitmap to a static does not pass on ownership, and CreateIconIndirect copies the
  // mask and colour bitmaps, so all four are still the test's to delete.
  for (HBITMAP bm : {red, blue, mask, colour}) DeleteObject(bm);
  DeleteDC(dc);
}

TEST(Statics, OwnerDrawnFramesAndDoubleClicks) {
  Parent p;
  HWND drawn = p.Child(u"Static", SS_OWNERDRAW, 9, 30, 10);
  HDC dc = QvCreateRecordingDC(40, 20);
  QvPaintStatic(drawn, dc);
  ASSERT_EQ(Parent::drawn.size(), 1u);
  EXPECT_EQ(Parent::drawn[0].CtlType, ODT_STATIC);
  EXPECT_EQ(Parent::drawn[0].CtlID, 9u);
  // This is the last pixel of the 30 by 10 static, so the parent's green fill reached the whole
  // item rectangle.
  EXPECT_EQ(GetPixel(dc, 29, 9), RGB(0, 200, 0));
  // Frames and rectangles in the frame, shadow and window colours.
  struct Case {
    DWORD kind;
    COLORREF edge, inside;
  };
  const Case cases[] = {
      {SS_BLACKRECT, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME)},
      {SS_GRAYFRAME, GetSysColor(COLOR_BTNSHADOW), RGB(255, 255, 255)},
      {SS_WHITERECT, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW)},
  };
  for (const Case& c : cases) {
    HWND f = p.Child(u"Static", c.kind, 10, 20, 10);
    // Each case gets a fresh surface. The white expected inside the grey frame is that untouched
    // surface, since a frame draws its edge and leaves the middle alone.
    HDC d = QvCreateRecordingDC(20, 10);
    QvPaintStatic(f, d);
    EXPECT_EQ(GetPixel(d, 0, 0), c.edge) << c.kind;
    EXPECT_EQ(GetPixel(d, 10, 5), c.inside) << c.kind;
    DeleteDC(d);
  }
  // SS_NOTIFY is what makes a static report mouse clicks to its parent.
  HWND notify = p.Child(u"Static", SS_NOTIFY | SS_LEFT, 11);
  SendMessageW(notify, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  EXPECT_EQ(Parent::codes, (std::vector<WORD>{STN_DBLCLK}));
  DeleteDC(dc);
}

TEST(Buttons, AGroupBoxAndAPlainStaticLetTheWindowsBeneathThemTakeTheMouse) {
  Parent parent;
  // Made first, so they lie above the box made after them, as a framed group's controls do.
  HWND group = parent.Child(u"Button", BS_GROUPBOX, 1, 200, 100);
  ASSERT_TRUE(CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 150, 60, 40, 20, parent.window,
                              reinterpret_cast<HMENU>(2), nullptr, nullptr));
  HWND box = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20, 20, 40, 20, parent.window,
                             reinterpret_cast<HMENU>(3), nullptr, nullptr);
  // In the parent's client area the check box spans (20, 20) to (60, 40), the label (150, 60) to
  // (190, 80) and the group (10, 10) to (210, 110). All three points are inside the group, the
  // second in nothing else. WindowFromPoint expects screen coordinates, hence the conversion.
  POINT inBox{30, 30}, inGroupOnly{100, 80}, inLabel{160, 70};
  for (POINT* p : {&inBox, &inGroupOnly, &inLabel}) ClientToScreen(parent.window, p);
  // The group lies above the box and covers it, so the box is found only if the group lets the
  // point through. Where no other control lies beneath, the parent is found.
  EXPECT_EQ(WindowFromPoint(inBox), box);
  EXPECT_EQ(WindowFromPoint(inGroupOnly), parent.window);
  EXPECT_EQ(WindowFromPoint(inLabel), parent.window);
  // The click is injected as mouse input, so the messages must be pumped before the box has
  // toggled.
  QvInjectClick(box);
  QvPumpMessages();
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  DestroyWindow(group);
}

}  // namespace
