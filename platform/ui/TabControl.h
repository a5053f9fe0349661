// The tab control ("SysTabControl32"): a row of tabs with texts, one of them selected, above a
// display area framed by a raised edge. A click on a tab (or Left / Right with the focus) asks
// the parent with TCN_SELCHANGING, selects it and tells TCN_SELCHANGE, then NM_CLICK when the
// button is released; a key pressed with the focus is told with TCN_KEYDOWN first.
// TCM_SETCURSEL selects without asking; deleting the current tab leaves no tab current. Messages, records and codes are the platform's own values and layouts.
#pragma once

#include <cstddef>

#include "platform/types/WinTypes.h"
#include "platform/ui/Window.h"

#define WC_TABCONTROLW u"SysTabControl32"

constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

constexpr UINT TCN_FIRST = 0u - 550u;
constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// TCN_KEYDOWN: the key pressed while the tab control has the focus (a packed record, as the
// platform lays it out).
#pragma pack(push, 1)
struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#pragma pack(pop)
static_assert(sizeof(NMTCKEYDOWN) == 30 && offsetof(NMTCKEYDOWN, wVKey) == 24 && offsetof(NMTCKEYDOWN, flags) == 26);

struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
typedef TCITEMW* LPTCITEMW;
static_assert(sizeof(TCITEMW) == 40 && offsetof(TCITEMW, pszText) == 16 && offsetof(TCITEMW, cchTextMax) == 24 &&
              offsetof(TCITEMW, iImage) == 28 && offsetof(TCITEMW, lParam) == 32);
