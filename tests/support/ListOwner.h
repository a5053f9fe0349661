// A parent window for tests of list boxes and combo boxes: it keeps every notification and
// owner-draw message its children send, answers WM_MEASUREITEM with a height per item and
// WM_COMPAREITEM by comparing the item data as numbers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Win.h"

namespace qvtest {

struct ListOwner {
  struct Drawn {
    UINT type, id, item, action, state;
    HWND window;
    RECT rect;
    ULONG_PTR data;
  };
  static inline std::vector<std::string> events;  // "cmd <id> <code>", "delete <item> <data>", ...
  static inline std::vector<Drawn> drawn;
  static inline std::vector<MEASUREITEMSTRUCT> measured;
  static inline std::map<int, UINT> heights;  // answers to WM_MEASUREITEM by item (-1 the field)
  static inline int compares = 0;

  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
      case WM_COMMAND:
        events.push_back("cmd " + std::to_string(LOWORD(wp)) + " " + std::to_string(static_cast<short>(HIWORD(wp))));
        return 0;
      case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        measured.push_back(*mi);
        auto it = heights.find(static_cast<int>(mi->itemID));
        if (it != heights.end()) mi->itemHeight = it->second;
        return TRUE;
      }
      case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        drawn.push_back({d->CtlType, d->CtlID, d->itemID, d->itemAction, d->itemState, d->hwndItem, d->rcItem,
                         d->itemData});
        return TRUE;
      }
      case WM_DELETEITEM: {
        const auto* d = reinterpret_cast<const DELETEITEMSTRUCT*>(lp);
        events.push_back("delete " + std::to_string(d->itemID) + " " + std::to_string(d->itemData));
        return TRUE;
      }
      case WM_COMPAREITEM: {
        const auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lp);
        ++compares;
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
      }
      default: return DefWindowProcW(w, m, wp, lp);
    }
  }

  ListOwner() {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = u"QvListOwnerTest";
      return RegisterClassExW(&wc);
    }();
    events.clear();
    drawn.clear();
    measured.clear();
    heights.clear();
    compares = 0;
    window = CreateWindowExW(0, MAKEINTATOM(atom), u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                             nullptr, nullptr, nullptr);
  }
  ~ListOwner() { DestroyWindow(window); }
  ListOwner(const ListOwner&) = delete;
  ListOwner& operator=(const ListOwner&) = delete;

  // A child control of the owner: client size as given (no frame styles unless asked).
  HWND Child(LPCWSTR cls, DWORD style, int id, int width = 100, int height = 64) const {
    return CreateWindowExW(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  static void Clear() {
    events.clear();
    drawn.clear();
    measured.clear();
  }

  HWND window;
};

inline LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(w, m, wp, lp); }
inline LRESULT SendText(HWND w, UINT m, WPARAM wp, const char16_t* text) {
  return SendMessageW(w, m, wp, reinterpret_cast<LPARAM>(text));
}
inline std::u16string ItemText(HWND list, int i, bool combo = false) {
  char16_t buf[256]{};
  SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
  return buf;
}

}  // namespace qvtest
