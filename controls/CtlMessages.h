// The private window messages of the control library (0x7E8 to 0x807) and of the driver
// (0xBD0, 0xBD1): their values, and what wParam and lParam carry.
#pragma once

#include "platform/Win.h"

// Hooks of a window's chain (see CtlImplement.h): they act on the first enabled hook.
constexpr UINT WM_CTL_IMPLOFF = 0x7E8;  // switch the hook off
constexpr UINT WM_CTL_IMPLON = 0x7E9;   // wParam kind id, lParam on (non-zero) or off
constexpr UINT WM_CTL_IMPLGET = 0x7EA;  // wParam kind id; result the hook's value
constexpr UINT WM_CTL_IMPLSET = 0x7EB;  // wParam kind id, lParam the new value
// The grid's in-place editors to the grid: wParam reason, lParam point. It has a value of its
// own: sharing WM_CTL_IMPLON's would let the first hook of the grid's chain take it.
constexpr UINT WM_CTL_GRIDEDIT = 0x7EC;
// Layout (edge references) and preferred size.
constexpr UINT WM_CTL_GETLAYOUT = 0x7F2;    // lParam: buffer of four SCtlEdge; 1 when answered
constexpr UINT WM_CTL_SETLAYOUT = 0x7F3;    // wParam 0 take, 1 make relative; lParam four SCtlEdge
constexpr UINT WM_CTL_GETPREFSIZE = 0x7F4;  // wParam edge 0..3; lParam int* minimum in, preferred out
// A bound value changed: wParam the origin code (0, 1 or 4), lParam the control's window
// handle. The handle, not the object, travels in the queue: the control may be gone when the
// notice arrives, and CtlDataChangedSource then answers null.
constexpr UINT WM_CTL_DATACHANGED = 0x7FC;
constexpr UINT WM_CTL_LOAD = 0x7FD;   // wParam null or a CCtlVal* to use instead of the own binding
constexpr UINT WM_CTL_STORE = 0x7FE;  // the same, control to variable
constexpr UINT WM_CTL_GETHELPFILE = 0x800;  // wParam capacity (1024), lParam WCHAR buffer
constexpr UINT WM_CTL_GETHELPID = 0x806;    // result the window's help id
constexpr UINT WM_CTL_SETHELPID = 0x807;    // wParam the help id
// The driver's own.
constexpr UINT WM_DRV_TOKENINSERTED = 0xBD0;
constexpr UINT WM_DRV_QUERYEDIT = 0xBD1;

// Origin codes of WM_CTL_DATACHANGED.
constexpr WPARAM CTL_CHANGE_DIRECT = 0;  // check boxes, radio buttons, sliders, commands, re-sent notices
constexpr WPARAM CTL_CHANGE_EDIT = 1;    // edits, list and drop-down-list selections
constexpr WPARAM CTL_CHANGE_COMBO_TEXT = 4;

// Posts WM_CTL_DATACHANGED for the control to its parent (the notice arrives after the
// control's own handling has finished). FALSE when the control has no window or no parent.
BOOL CtlPostDataChanged(CWnd* pControl, WPARAM origin);
// Sends it (re-sent notices and those raised by commands).
LRESULT CtlSendDataChanged(CWnd* pTarget, CWnd* pControl, WPARAM origin);
// The control a WM_CTL_DATACHANGED names, looked up by its handle; null when it has gone.
CWnd* CtlDataChangedSource(LPARAM lParam);
