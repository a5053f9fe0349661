// How the layer's buttons (push buttons, check boxes, radio buttons, group boxes, owner-drawn
// buttons through WM_DRAWITEM) and statics (text, pictures, frames, owner-drawn) paint
// themselves, in their enabled, disabled, focused, pushed and checked states, with the colours
// and brush their parent answers to WM_CTLCOLORBTN and WM_CTLCOLORSTATIC.
#pragma once

#include <string>

#include "platform/types/WinTypes.h"

void QvPaintButton(HWND button, HDC dc);
void QvPaintStatic(HWND label, HDC dc);
// The size in pixels of a bitmap (IMAGE_BITMAP) or an icon or cursor; empty for a handle that
// is none of them.
SIZE QvImageSize(UINT type, HANDLE image);
// The window's text as a string.
std::u16string QvWindowText(HWND window);
