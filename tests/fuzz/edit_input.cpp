// Fuzzes the edit control with what its user and its callers hand it: styles, typed characters
// and keys, selections and line numbers out of range, replacement texts, the clipboard's text
// block (any length, with or without its NUL), limits, tab stops, mouse points and painting.
// Any read outside the text, undefined arithmetic or crash is the finding.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace {

// A cursor over the fuzzer's bytes. Once they run out, Take8 keeps giving 0 and no longer moves,
// so callers need no length checks.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Take8() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint32_t Take32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Take8()) << (8 * i);
    return v;
  }
  std::u16string Text(size_t most) {
    std::u16string t;
    // The length byte is reduced to 0..most: with most 40, a byte of 50 gives 50 % 41 = 9
    // characters. Fewer come back when the input ends first, and a lone last byte is not made into
    // a character.
    const size_t len = Take8() % (most + 1);
    for (size_t i = 0; i < len && n >= 2; ++i) t.push_back(static_cast<char16_t>(Take8() | (Take8() << 8)));
    return t;
  }
};

// The block holds exactly the given units with no NUL added, so a paste has to stop at the block's
// size. After SetClipboardData succeeds the clipboard owns the handle.
void SetClipboardBlock(const std::u16string& units) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, units.size() * sizeof(char16_t))) {
    if (auto* p = static_cast<char16_t*>(GlobalLock(h))) {
      std::copy(units.begin(), units.end(), p);
      GlobalUnlock(h);
    }
    SetClipboardData(CF_UNICODETEXT, h);
  }
  CloseClipboard();
}

// Both are made once and shared by all runs; only the edit control is created anew for each input.
HWND parent = nullptr;
HDC surface = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  parent = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  surface = QvCreateSurfaceDC(120, 60);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  // The mask keeps random bits within the control's own style bits, so they can't disturb the WS_
  // flags added below.
  const DWORD style = in.Take32() & 0x3FFF;
  const int cx = in.Take8(), cy = in.Take8();
  const bool rich = in.Take8() & 1;
  HWND e = CreateWindowExW(0, rich ? RICHEDIT_CLASSW : u"Edit", u"start", WS_CHILD | WS_VISIBLE | style, 0, 0, cx, cy,
                           parent, nullptr, nullptr, nullptr);
  if (!e) return 0;
  for (int step = 0; step < 200 && in.n > 0; ++step) {
    const uint8_t op = in.Take8();
    // Both operands are taken for every operation, even one that ignores them, so a step starts
    // with nine bytes and texts follow after.
    const uint32_t a = in.Take32(), b = in.Take32();
    switch (op % 16) {
      case 0: SendMessageW(e, WM_CHAR, a & 0xFFFF, 0); break;
      case 1: SendMessageW(e, WM_KEYDOWN, a & 0xFF, 0); break;
      // Going through int32_t sign-extends the value: 0xFFFFFFFF arrives as -1 rather than
      // 4294967295, so negative positions are reached too.
      case 2: SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(static_cast<int32_t>(a)), static_cast<int32_t>(b)); break;
      case 3: {
        const std::u16string t = in.Text(40);
        SendMessageW(e, EM_REPLACESEL, a & 1, reinterpret_cast<LPARAM>(t.c_str()));
        break;
      }
      case 4: {
        SetClipboardBlock(in.Text(40));
        SendMessageW(e, WM_PASTE, 0, 0);
        break;
      }
      case 5: {
        std::vector<WCHAR> buffer(70, 0);
        // EM_GETLINE reads the buffer's capacity from its first character. It is 0..69 here, below
        // the 70 really there.
        buffer[0] = static_cast<WCHAR>(a % 70);
        SendMessageW(e, EM_GETLINE, static_cast<WPARAM>(static_cast<int32_t>(b)), reinterpret_cast<LPARAM>(buffer.data()));
        break;
      }
      case 6: {
        const UINT queries[] = {EM_LINEINDEX, EM_LINELENGTH, EM_LINEFROMCHAR, EM_POSFROMCHAR, EM_GETFIRSTVISIBLELINE};
        SendMessageW(e, queries[b % 5], static_cast<WPARAM>(static_cast<int32_t>(a)), 0);
        break;
      }
      case 7:
        // A rich edit takes this lParam as a pointer to a point, so an arbitrary number would be
        // dereferenced; the plain edit takes packed coordinates.
        if (!rich) SendMessageW(e, EM_CHARFROMPOS, 0, static_cast<LPARAM>(a));
        break;
      case 8: SendMessageW(e, (a & 1) ? EM_UNDO : WM_CUT, 0, 0); break;
      case 9: SendMessageW(e, EM_LIMITTEXT, a % 64, 0); break;
      case 10: {
        const std::u16string t = in.Text(60);
        SetWindowTextW(e, t.c_str());
        break;
      }
      case 11: {
        const UINT mouse[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
        // The low two bits of b pick the message and the next one adds Shift: b = 5 is a move with
        // Shift held.
        SendMessageW(e, mouse[b % 4], MK_LBUTTON | ((b & 4) ? MK_SHIFT : 0), static_cast<LPARAM>(a));
        break;
      }
      case 12: SendMessageW(e, WM_PAINT, reinterpret_cast<WPARAM>(surface), 0); break;
      case 13: {
        int stops[3] = {static_cast<int>(a % 200), static_cast<int>(b % 200), static_cast<int>((a >> 8) % 400)};
        // The count is 0..3, never more than the array holds.
        SendMessageW(e, EM_SETTABSTOPS, b % 4, reinterpret_cast<LPARAM>(stops));
        break;
      }
      // The shift keeps the sign, so scrolling goes both ways.
      case 14: SendMessageW(e, (a & 1) ? EM_SCROLL : EM_LINESCROLL, b % 6, static_cast<int32_t>(a) >> 4); break;
      case 15:
        SetWindowPos(e, nullptr, 0, 0, static_cast<int>(a % 300), static_cast<int>(b % 100), SWP_NOMOVE | SWP_NOZORDER);
        SendMessageW(e, EM_SETMARGINS, b & 3, static_cast<LPARAM>(a));
        break;
    }
  }
  DestroyWindow(e);
  return 0;
}
