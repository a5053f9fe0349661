// Fuzzes the list box and the combo box with any sequence of messages, keys, clicks and paints,
// on lists of any style, with an owner that answers any item height and any comparison. The
// controls never crash, and their answers stay consistent: the count follows the additions and
// deletions, the selection and the top index are items of the list.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Reading past the end gives 0 instead of failing, so an operation cut short by the end of the
// input still runs, with zeros for its missing arguments. Done() is what ends the loop in each
// run.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  bool Done() const { return at >= size; }
};

// The owner's answers, kept as globals because OwnerProc has no other link to the input. The
// height is fixed for a run, while the comparison is drawn again for each operation.
uint8_t g_height = 13;
int g_compare = 0;

LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_MEASUREITEM: reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = g_height; return TRUE;
    case WM_COMPAREITEM: return g_compare;
    // Item data can be a bare input byte instead of a pointer, so the owner must not dereference
    // it here.
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_COMMAND: return 0;
    default: return DefWindowProcW(w, m, wp, lp);
  }
}

// Created once and kept across runs; each run makes its control as a child of this window and
// destroys it at the end.
HWND g_owner = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = u"QvFuzzListOwner";
  if (!RegisterClassExW(&wc)) std::abort();
  g_owner = CreateWindowExW(0, u"QvFuzzListOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                            nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const bool combo = in.Byte() & 1;
  // Only the low 16 bits come from here, where the class's own styles live. The window styles sit
  // in the high half, so the scroll bar and border are drawn separately below.
  const DWORD style = static_cast<DWORD>(in.Byte()) | (static_cast<DWORD>(in.Byte()) << 8);
  // Must be set before the window is created, since an owner-drawn control may ask for its item
  // height during creation.
  g_height = in.Byte();
  const DWORD frame = (in.Byte() & 1) ? WS_VSCROLL | WS_BORDER : 0;
  HWND w = CreateWindowExW(0, combo ? u"ComboBox" : u"ListBox", nullptr, WS_CHILD | WS_VISIBLE | frame | style, 0, 0,
                           120, 20 + in.Byte(), g_owner, reinterpret_cast<HMENU>(static_cast<INT_PTR>(5)), nullptr,
                           nullptr);
  if (!w) return 0;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // For a combo box, the LB_ messages go to its inner list window. A plain list box is its own
  // list.
  HWND list = combo && SendMessageW(w, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)) ? info.hwndList : w;
  Check(list != nullptr);
  // Decides whether an item is passed as a text pointer or as a plain number. A list box style of
  // 0x10 (owner-drawn) takes numbers, while 0x50 adds LBS_HASSTRINGS and takes text. A wrong
  // answer here would make the control read a small number as an address.
  const bool strings = combo ? (!(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS))
                             : (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS));
  HDC dc = QvCreateRecordingDC(64, 64);
  // The expected number of items, compared with LB_GETCOUNT after every operation.
  LRESULT count = 0;
  while (!in.Done()) {
    const uint8_t op = in.Byte();
    // Sign-extended, so byte 0xFF becomes -1, which LB_INSERTSTRING takes as "append", and other
    // negative indexes get tried too.
    const WPARAM index = static_cast<WPARAM>(static_cast<int8_t>(in.Byte()));
    std::u16string text(in.Byte() % 6, u'a');
    // Letters run from 'A' to 'h', so both cases occur and texts can differ by case alone.
    for (char16_t& c : text) c = static_cast<char16_t>(u'A' + in.Byte() % 40);
    const LPARAM item = strings ? reinterpret_cast<LPARAM>(text.c_str()) : static_cast<LPARAM>(in.Byte());
    g_compare = static_cast<int>(in.Byte() % 3) - 1;
    LRESULT r = 0;
    switch (op % 24) {
      case 0: r = SendMessageW(list, LB_ADDSTRING, 0, item); count += r >= 0; break;
      case 1: r = SendMessageW(list, LB_INSERTSTRING, index, item); count += r >= 0; break;
      // A successful delete returns how many items remain, so that answer replaces the count and
      // is then checked against LB_GETCOUNT.
      case 2: r = SendMessageW(list, LB_DELETESTRING, index, 0); if (r >= 0) count = r; break;
      case 3: SendMessageW(w, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0); count = 0; break;
      case 4: SendMessageW(w, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0); break;
      case 5: SendMessageW(list, LB_SETSEL, index & 1, static_cast<LPARAM>(static_cast<int8_t>(in.Byte()))); break;
      case 6: SendMessageW(list, LB_SETTOPINDEX, index, 0); break;
      case 7: SendMessageW(w, combo ? CB_SETITEMHEIGHT : LB_SETITEMHEIGHT, index, MAKELPARAM(in.Byte(), 0)); break;
      case 8: SendMessageW(GetFocus() ? GetFocus() : w, WM_KEYDOWN, in.Byte(), 0); break;
      case 9: SendMessageW(GetFocus() ? GetFocus() : w, WM_CHAR, in.Byte(), 0); break;
      case 10:
      case 11: {
        const LPARAM at = MAKELPARAM(in.Byte(), static_cast<int8_t>(in.Byte()));
        const WPARAM keys = MK_LBUTTON | (in.Byte() & (MK_SHIFT | MK_CONTROL));
        // 24 is even, so op % 2 follows the case number: op 34 is case 10 and presses the button
        // on w, op 35 is case 11 and double-clicks on the list.
        SendMessageW(op % 2 ? list : w, op % 24 == 10 ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK, keys, at);
        SendMessageW(op % 2 ? list : w, WM_MOUSEMOVE, keys, MAKELPARAM(in.Byte(), in.Byte()));
        SendMessageW(op % 2 ? list : w, WM_LBUTTONUP, 0, at);
        break;
      }
      case 12: SendMessageW(list, WM_VSCROLL, MAKEWPARAM(in.Byte() % 9, static_cast<int8_t>(in.Byte())), 0); break;
      case 13: SendMessageW(w, combo ? CB_FINDSTRING : LB_FINDSTRING, index, item); break;
      case 14: SendMessageW(w, combo ? CB_SELECTSTRING : LB_SELECTSTRING, index, item); break;
      case 15: {
        const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, index, 0);
        if (n >= 0) {
          // The extra units hold the terminator and, for an item without text, the pointer-sized
          // item data that LB_GETTEXT copies instead. With n = 5 and 8-byte pointers that is 14
          // units.
          std::vector<char16_t> buffer(static_cast<size_t>(n) + sizeof(ULONG_PTR) + 1);
          Check(SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer.data())) <= n);
        }
        break;
      }
      case 16: SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0); SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0); break;
      case 17: SendMessageW(w, CB_SHOWDROPDOWN, index & 1, 0); break;
      case 18: SetFocus(in.Byte() & 1 ? w : g_owner); break;
      case 19: MoveWindow(w, 0, 0, in.Byte(), in.Byte(), TRUE); break;
      case 20: SendMessageW(list, LB_SELITEMRANGEEX, index, static_cast<int8_t>(in.Byte())); break;
      case 21: SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); break;
      case 22: EnableWindow(w, in.Byte() & 1); break;
      default: {
        int items[4];
        SendMessageW(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items));
        RECT itemRect;
        SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&itemRect));
        SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(in.Byte(), in.Byte()));
        break;
      }
    }
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    Check(n == count);
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    Check(top >= 0 && (top < n || (n == 0 && top == 0)));
    const LRESULT sel = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // LB_ERR (-1) means no selection. With three items -1 to 2 pass; with none, the max lets 0
    // pass as well as -1.
    Check(sel >= LB_ERR && sel < std::max<LRESULT>(n, 1));
  }
  // Delivers messages still queued while the control exists, before it is destroyed.
  QvPumpMessages();
  DeleteDC(dc);
  DestroyWindow(w);
  return 0;
}
