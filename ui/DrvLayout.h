// The shorthand of the driver's control tables: the edge references and edges of the control
// descriptors, as the tables of the dialogs name them.
#pragma once

#include "controls/CtlFactory.h"
#include "platform/Win.h"

namespace drvlayout {

inline constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PM = CTL_REF_PERMILLE, PREF = CTL_REF_PREFSIZE;
inline constexpr LONGLONG PREV = CTL_REF_PREV, PREV2 = CTL_REF_PREV2, PREV4 = CTL_REF_PREV - 3;
inline constexpr LONGLONG NEXT = CTL_REF_NEXT;
inline constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;
// The styles of a header static, a button and the default button; of a label, an edit and an
// automatic radio button.
inline constexpr DWORD kHeaderStyle = 0x50020000u;
inline constexpr DWORD kButtonStyle = 0x50010000u;
inline constexpr DWORD kDefButtonStyle = 0x50010001u;
inline constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP;
inline constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
inline constexpr DWORD kRadioStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;

}  // namespace drvlayout
