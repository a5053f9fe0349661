// How the layer's buttons (push buttons, check boxes, radio buttons, group boxes, owner-drawn
// buttons through WM_DRAWITEM) and statics (text, pictures, frames, owner-drawn) paint
// themselves, in their enabled, disabled, focused, pushed and checked states, with the colours
// and brush their parent answers to WM_CTLCOLORBTN and WM_CTLCOLORSTATIC.
#pragma once

#include <functional>
#include <string>

#include "platform/types/WinTypes.h"

// Asks the parent for the colours and brush of a control (the platform's WM_CTLCOLOR protocol);
// the face brush when the parent gives none.
HBRUSH QvColoursFromParent(HWND window, HDC dc, UINT message);
// The same for a control on the window colour (a list, a combo's field) whose colours its owner
// answers; the window brush and colours when the owner gives none or there is none.
HBRUSH QvWindowColoursFromOwner(HWND owner, HWND window, HDC dc, UINT message);
// Answers WM_PRINTCLIENT (into the context it brings) and WM_PAINT for a window that paints its
// whole client area with paint.
LRESULT QvPaintClientMessage(HWND window, UINT message, WPARAM wParam, const std::function<void(HDC)>& paint);
void QvPaintButton(HWND button, HDC dc);
void QvPaintStatic(HWND label, HDC dc);
// The size in pixels of a bitmap (IMAGE_BITMAP) or an icon or cursor; empty for a handle that
// is none of them.
SIZE QvImageSize(UINT type, HANDLE image);
// The window's text as a string.
std::u16string QvWindowText(HWND window);
