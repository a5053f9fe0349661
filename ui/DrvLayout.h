// The shorthand of the driver's control tables: the edge references and edges of the control
// descriptors, the window styles of the dialogs and of every control the pages and dialogs make,
// the margins of the pages, and the dialogs' closing buttons.
#pragma once

#include "controls/CtlFactory.h"
#include "platform/Win.h"
#include "resources/ResourceIds.h"
#include "ui/HelpIds.h"

namespace drvlayout {

// The references: the parent, the control itself, thousandths of the parent, the parent's
// centre, the preferred size; the 1st, 2nd and 4th previous and the 1st and 2nd next laid-out
// child. The edges: left, top, right, bottom.
inline constexpr LONGLONG P = CTL_REF_PARENT, S = CTL_REF_SELF, PM = CTL_REF_PERMILLE, C = CTL_REF_CENTER;
inline constexpr LONGLONG PREF = CTL_REF_PREFSIZE;
inline constexpr LONGLONG PREV = CTL_REF_PREV, PREV2 = CTL_REF_PREV2, PREV4 = CTL_REF_PREV - 3;
inline constexpr LONGLONG NEXT = CTL_REF_NEXT, NEXT2 = CTL_REF_NEXT2;
inline constexpr int L = CTL_EDGE_LEFT, T = CTL_EDGE_TOP, R = CTL_EDGE_RIGHT, B = CTL_EDGE_BOTTOM;

// The window styles, each checked against the value it stands for.

// The driver's dialogs, and the same with a sizing border.
inline constexpr DWORD kDrvDialogStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
inline constexpr DWORD kDrvSizingDialogStyle = kDrvDialogStyle | WS_THICKFRAME;
static_assert(kDrvDialogStyle == 0x94C80000u && kDrvSizingDialogStyle == 0x94CC0000u);

// Statics: a label (a list's column header too), centred, right-aligned; a picture, which takes
// no input.
inline constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
inline constexpr DWORD kCentredLabelStyle = kLabelStyle | SS_CENTER;
inline constexpr DWORD kRightLabelStyle = kLabelStyle | SS_RIGHT;
inline constexpr DWORD kPictureStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_GROUP;
static_assert(kLabelStyle == 0x50020000u && kCentredLabelStyle == 0x50020001u && kRightLabelStyle == 0x50020002u);
static_assert(kPictureStyle == 0x58020000u);

// Buttons: a push button and the default one; a group box; an automatic check box, and one with
// its caption left of the box; an automatic radio button and the first one of its group.
inline constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
inline constexpr DWORD kDefButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
inline constexpr DWORD kGroupBoxStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_GROUPBOX;
inline constexpr DWORD kCheckBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
inline constexpr DWORD kLeftTextCheckStyle = kCheckBoxStyle | BS_LEFTTEXT;
inline constexpr DWORD kRadioStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
inline constexpr DWORD kFirstRadioStyle = kRadioStyle | WS_GROUP;
static_assert(kButtonStyle == 0x50010000u && kDefButtonStyle == 0x50010001u && kGroupBoxStyle == 0x50020007u);
static_assert(kCheckBoxStyle == 0x50010003u && kLeftTextCheckStyle == 0x50010023u);
static_assert(kRadioStyle == 0x50010009u && kFirstRadioStyle == 0x50030009u);

// A bordered one-line edit that scrolls sideways.
inline constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
static_assert(kEditStyle == 0x50810080u);

// Combo boxes: drop-down lists, plain, sorted, owner-drawn keeping their strings, and the media
// combos, which draw each item from its data and keep no strings; an owner-drawn editable combo
// keeping its strings, its field scrolling sideways.
inline constexpr DWORD kDropListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
inline constexpr DWORD kSortedDropListStyle = kDropListStyle | CBS_SORT;
inline constexpr DWORD kOwnerDrawDropListStyle = kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
inline constexpr DWORD kMediaComboStyle = kDropListStyle | CBS_OWNERDRAWFIXED;
inline constexpr DWORD kEditComboStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN |
                                         CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL | CBS_HASSTRINGS;
static_assert(kDropListStyle == 0x50210003u && kSortedDropListStyle == 0x50210103u);
static_assert(kOwnerDrawDropListStyle == 0x50210213u && kMediaComboStyle == 0x50210013u);
static_assert(kEditComboStyle == 0x50210252u);

// List boxes, each notifying its parent:
// - of any height: sorted strings; the object lists, sorted and owner-drawn keeping their
//   strings; the profile list, owner-drawn keeping its strings, and the property lists, the same
//   bordered; the tailor-code list, and the font-mapping list (sorted), drawn from their items'
//   data;
// - of whole rows only, so that no row cut in half is left at the foot: the date formats,
//   owner-drawn keeping their strings; the media list, sorted and drawn from its items' data.
inline constexpr DWORD kListBoxStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
inline constexpr DWORD kSortedListStyle = kListBoxStyle | LBS_SORT | LBS_NOINTEGRALHEIGHT;
inline constexpr DWORD kSortedOwnerDrawListStyle = kSortedListStyle | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
inline constexpr DWORD kProfileListStyle = kListBoxStyle | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
inline constexpr DWORD kPropListStyle = kProfileListStyle | WS_BORDER;
inline constexpr DWORD kTailorListStyle = kListBoxStyle | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT;
inline constexpr DWORD kMappingListStyle = kTailorListStyle | LBS_SORT;
inline constexpr DWORD kDateFormatListStyle = kListBoxStyle | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
inline constexpr DWORD kMediaListStyle = kListBoxStyle | LBS_SORT | LBS_OWNERDRAWFIXED;
static_assert(kListBoxStyle == 0x50210001u && kSortedListStyle == 0x50210103u);
static_assert(kSortedOwnerDrawListStyle == 0x50210153u && kProfileListStyle == 0x50210151u);
static_assert(kPropListStyle == 0x50A10151u && kTailorListStyle == 0x50210111u && kMappingListStyle == 0x50210113u);
static_assert(kDateFormatListStyle == 0x50210051u && kMediaListStyle == 0x50210013u);

// The custom-code tree, framed and reached with Tab like the dialog's other controls.
inline constexpr DWORD kCodeTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                        TVS_LINESATROOT | TVS_SHOWSELALWAYS;
static_assert(kCodeTreeStyle == 0x50810027u);

// A slider with automatic ticks. A spin that wraps, takes its buddy, sets its number and sits
// right of it, and writes the number without thousands separators, which the bound edit would
// read back cut at the separator (32,000 as 32).
inline constexpr DWORD kSliderStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS;
inline constexpr DWORD kSpinStyle =
    WS_CHILD | WS_VISIBLE | UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_NOTHOUSANDS;
static_assert(kSliderStyle == 0x50010001u && kSpinStyle == 0x50000097u);

// A page's panel, a control of the page's dialog; and a child that is never shown or used: a
// page's layout anchor, a notice's stand-in sender.
inline constexpr DWORD kPanelStyle = WS_CHILD | WS_VISIBLE | DS_CONTROL;
inline constexpr DWORD kHiddenChildStyle = WS_CHILD | WS_DISABLED;
static_assert(kPanelStyle == 0x50000400u && kHiddenChildStyle == 0x48000000u);

// The margins of a page: 7 units in from each side of the parent; and a height.
inline constexpr SCtlEdge kParentLeft7 = {P, L, 7};
inline constexpr SCtlEdge kParentTop7 = {P, T, 7};
inline constexpr SCtlEdge kParentRight7 = {P, R, -7};
inline constexpr SCtlEdge kParentBottom7 = {P, B, -7};
constexpr SCtlEdge Height(int h) { return SCtlEdge{S, T, h}; }

// A dialog's closing buttons, each 14 units high and as wide as its text wants within 50 to 999
// units. At the bottom right, Cancel then OK in the table: the default OK 7 units in from the
// corner, Cancel `gap` units left of it. At the top right, OK then Cancel: OK 7 units in from
// the corner, Cancel 3 units under it.
inline SCtlCreateDat CancelLeftOfOk(CWnd* cancel, int gap) {
  return SCtlCreateDat::Of(cancel).Style(kButtonStyle).Id(IDCANCEL).Text(IDS_CANCEL).Help(IDH_CANCEL)
      .Left(PREF, 50, 999).Top(NEXT, T, 0).Right(NEXT, L, -gap).Bottom(NEXT, B, 0);
}
inline SCtlCreateDat OkBottomRight(CWnd* ok) {
  return SCtlCreateDat::Of(ok).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
      .Left(PREF, 50, 999).Top(S, B, -14).Right(P, R, -7).Bottom(P, B, -7);
}
inline SCtlCreateDat OkTopRight(CWnd* ok) {
  return SCtlCreateDat::Of(ok).Style(kDefButtonStyle).Id(IDOK).Text(IDS_OK).Help(IDH_OK)
      .Left(PREF, 50, 999).Top(P, T, 7).Right(P, R, -7).Bottom(S, T, 14);
}
inline SCtlCreateDat CancelUnderOk(CWnd* cancel) {
  return SCtlCreateDat::Of(cancel).Style(kButtonStyle).Id(IDCANCEL).Text(IDS_CANCEL).Help(IDH_CANCEL)
      .Left(PREV, L, 0).Top(PREV, B, 3).Right(PREV, R, 0).Bottom(S, T, 14);
}

}  // namespace drvlayout
