// What the list box and the combo box of the layer share between their two files.
#pragma once

#include "platform/types/WinTypes.h"

namespace qvui {
// The notification a combo's list sends the combo when the user lets go of the mouse button on
// it (the choice is made); the other notifications are the list box's own.
constexpr WORD kComboListPicked = 0x7F01;
void RegisterComboBox();
}  // namespace qvui
