// What the list box and the combo box of the layer share between their two files.
#pragma once

#include "platform/types/WinTypes.h"

namespace qvui {
// The notification a combo's list sends the combo when the user lets go of the mouse button on
// it (the choice is made); the other notifications are the list box's own.
constexpr WORD kComboListPicked = 0x7F01;
// ...and when the user presses the button outside the dropped list (the choice is dropped).
constexpr WORD kComboListCancel = 0x7F02;
void RegisterComboBox();
// The height of a text line in the font (the context's own font for none): the item height of
// lists and combos that are not owner-drawn.
int ListFontHeight(HWND window, HFONT font);
}  // namespace qvui
