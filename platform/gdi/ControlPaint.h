// How the layer's buttons (push buttons, check boxes, radio buttons, group boxes) and text
// statics paint themselves, in their enabled, disabled, focused, pushed and checked states, with
// the colours and brush their parent answers to WM_CTLCOLORBTN and WM_CTLCOLORSTATIC.
#pragma once

#include <string>

#include "platform/types/WinTypes.h"

void QvPaintButton(HWND button, HDC dc);
void QvPaintStatic(HWND label, HDC dc);
// The window's text as a string.
std::u16string QvWindowText(HWND window);
