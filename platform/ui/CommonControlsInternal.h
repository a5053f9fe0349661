// What the layer's scroll bars and common controls share among themselves: the per-window state
// record, notifications to the parent, the font a control keeps, the painting entry points and
// the class registration.
#pragma once

#include <memory>

#include "platform/gdi/WindowDC.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WindowState.h"

namespace qvui {

// The attachment slot of a control's own state (the one the buttons and statics use too: a window
// is of one class only).
constexpr int kCommonControlSlot = 3;

template <class T>
std::shared_ptr<T> ControlState(HWND window) {
  auto s = std::static_pointer_cast<T>(QvGetWindowAttachment(window, kCommonControlSlot));
  if (!s && IsWindow(window)) {
    s = std::make_shared<T>();
    QvSetWindowAttachment(window, kCommonControlSlot, s);
  }
  return s;
}

inline DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

// WM_NOTIFY to the parent with the header filled from the control; answers the parent's result.
inline LRESULT NotifyParent(HWND control, UINT code, NMHDR* header) {
  NMHDR local{};
  if (!header) header = &local;
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  return parent ? SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

// WM_HSCROLL / WM_VSCROLL with a scroll code and a 16-bit position.
inline void SendScroll(HWND to, bool vertical, WORD code, int pos, HWND control) {
  if (to)
    SendMessageW(to, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(control));
}

// WM_PAINT of a control that paints all of its client area itself.
inline LRESULT PaintControl(HWND window, void (*paint)(HWND, HDC)) {
  PAINTSTRUCT ps;
  if (HDC dc = BeginPaint(window, &ps)) paint(window, dc);
  EndPaint(window, &ps);
  return 0;
}

// Classes, each in its own file.
void RegisterScrollBarClass();
void RegisterTrackBarClass();
void RegisterUpDownClass();
void RegisterProgressClass();
void RegisterTreeViewClass();
void RegisterListViewClass();
void RegisterBarClasses();
void RegisterTabClass();

// The geometry of a scroll bar in a rectangle: both arrows, the shaft between them and the thumb
// (empty when there is none).
struct ScrollParts {
  RECT first{};
  RECT second{};
  RECT shaft{};
  RECT thumb{};
};
struct ScrollValues {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT arrows = ESB_ENABLE_BOTH;  // disabled arrows
  bool tracking = false;
  bool shown = true;
  // The part being pressed for painting: 0 none, 1 first arrow, 2 second arrow, 3 page up, 4
  // page down, 5 thumb.
  int pressed = 0;
};
ScrollParts ScrollGeometry(const RECT& area, bool vertical, const ScrollValues& v);

}  // namespace qvui

// A scroll bar in a rectangle of a context: shaft, arrows (greyed where disabled, pushed while
// held) and thumb.
void QvPaintScrollBar(HDC dc, const RECT& area, bool vertical, const qvui::ScrollValues& values, bool enabled,
                      HBRUSH shaft = nullptr);
