// Items of in-memory dialog templates made in code: a control of a system class, by ordinal or
// by name, with its title, style, place and id.
#pragma once

#include <string_view>

#include "platform/ui/DialogTemplate.h"

// An item of a system control class by its ordinal (0x80 button ... 0x85 combo box), or of the
// class named when the ordinal is 0.
QvDialogItem QvControlItem(WORD classOrdinal, std::u16string_view title, DWORD style, short x, short y, short cx,
                           short cy, DWORD id, std::u16string_view className = {});
