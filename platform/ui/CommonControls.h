// The layer's scroll bars and common controls: the SCROLLBAR class and the scroll bars of
// windows with WS_HSCROLL / WS_VSCROLL, the trackbar, the up-down control, the progress bar, the
// tree view, a small list view, the rebar and the toolbar, and image lists. Messages, styles,
// notification codes and records are the platform's own values and layouts.
#pragma once

#include <cstddef>

#include "platform/types/WinTypes.h"
#include "platform/ui/Window.h"

// ---- Scroll bars ----
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
// Names the pair of window bars, so it suits calls that act on both at once, such as
// ShowScrollBar. It cannot select a single position, range or record to read back.
constexpr int SB_BOTH = 3;

constexpr WORD SB_LINEUP = 0;
// The horizontal and vertical names share numbers, so a scroll code alone does not tell the
// direction; WM_HSCROLL or WM_VSCROLL does. A handler for both messages can therefore use one
// switch, with one case label per value, since two names of the same value would clash.
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
// An option, not a field: it asks for a bar that has nothing to scroll to be greyed rather than
// hidden.
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// The four field bits, 0x01 | 0x02 | 0x04 | 0x10 = 0x17. SIF_DISABLENOSCROLL (0x08) is left out
// and has to be added by hand.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
// A set bit turns an arrow off, so 0 enables both arrows and 0x0001 | 0x0002 = 0x0003 disables
// both. The left and up names, like the right and down ones, are the same bit seen on a different
// bar.
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_LEFT = 0x0001;
constexpr UINT ESB_DISABLE_UP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
constexpr UINT ESB_DISABLE_DOWN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// Styles of the SCROLLBAR class.
constexpr DWORD SBS_HORZ = 0x0000;
// The one bit that gives the direction. SBS_HORZ is 0 and cannot be tested with &; a horizontal
// control is one without this bit. It also decides whether 0x0002 and 0x0004 are read as top and
// bottom or as left and right alignment.
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_TOPALIGN = 0x0002;
constexpr DWORD SBS_LEFTALIGN = 0x0002;
constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;

constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// Non-client mouse messages (the scroll bars of a window take them) and the scroll commands.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
// These arrive in the wParam of WM_SYSCOMMAND, whose low four bits the platform uses for itself.
// Mask with 0xFFF0 before comparing: 0xF073 & 0xFFF0 gives 0xF070.
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;

// The caller fills in cbSize and fMask before either a set or a get, and fMask selects which other
// fields count. By the platform's convention nMax is inclusive and a page shortens the travel: the
// last position is nMax - nPage + 1, so a range of 0 to 99 with a page of 10 stops at 90.
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  // The thumb position during a drag, meant for reading with SIF_TRACKPOS. It is a full 32-bit
  // value, whereas the position packed into WM_HSCROLL or WM_VSCROLL has 16 bits, so long ranges
  // need this field.
  int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
// Seven 4-byte fields without padding make 28 bytes. The checks pin the record to the platform's
// layout, so a reordered or widened field stops the build rather than shifting what callers read.
static_assert(sizeof(SCROLLINFO) == 28 && offsetof(SCROLLINFO, fMask) == 4 && offsetof(SCROLLINFO, nMin) == 8 &&
              offsetof(SCROLLINFO, nMax) == 12 && offsetof(SCROLLINFO, nPage) == 16 &&
              offsetof(SCROLLINFO, nPos) == 20 && offsetof(SCROLLINFO, nTrackPos) == 24);

// nBar SB_HORZ / SB_VERT: the window's own scroll bar; SB_CTL: a SCROLLBAR control. Setting
// answers the new position; FALSE / 0 with ERROR_INVALID_PARAMETER for a bad bar or record.
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// The record goes both ways: cbSize and fMask are read from it, and the fields fMask asks for are
// written back.
BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);  // the previous position
// 0 is both a valid position and the failure answer. A caller who must tell them apart clears the
// last error first and checks it afterwards.
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos);
// Shows or hides the window's scroll bars (adds or removes WS_HSCROLL / WS_VSCROLL and
// recomputes the client area), or a scroll-bar control itself.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// FALSE when the arrows already were in that state.
BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);

// Paints the window's own scroll bars (and the corner between two) into its window context.
void QvPaintWindowScrollBars(HWND window, HDC windowDc);

// ---- Common-control basics ----
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x0001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x0002;
constexpr DWORD ICC_BAR_CLASSES = 0x0004;
constexpr DWORD ICC_UPDOWN_CLASS = 0x0010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x0020;
constexpr DWORD ICC_COOL_CLASSES = 0x0400;
// Covers the low eight bits, so it includes the list view, tree view, bar, up-down and progress
// bits but not ICC_COOL_CLASSES, since 0x00FF & 0x0400 is 0.
constexpr DWORD ICC_WIN95_CLASSES = 0x00FF;
// The classes are registered with the window system; these only answer TRUE.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

// Window classes are looked up by these strings, so the spelling is part of the interface. The u
// prefix gives 16-bit characters, which an L literal does not where wchar_t is four bytes wide.
// Being literals behind macros, they can also be joined with neighbouring u literals.
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define UPDOWN_CLASSW u"msctls_updown32"
#define PROGRESS_CLASSW u"msctls_progress32"
#define WC_TREEVIEWW u"SysTreeView32"
#define WC_LISTVIEWW u"SysListView32"
#define REBARCLASSNAMEW u"ReBarWindow32"
#define TOOLBARCLASSNAMEW u"ToolbarWindow32"
#define WC_SCROLLBARW u"ScrollBar"

// Notification codes shared by the controls (WM_NOTIFY with an NMHDR).
constexpr UINT NM_FIRST = 0u;
// Codes count down from 0 in unsigned arithmetic, where wrapping is well defined: 0u - 2 is
// 0xFFFFFFFE. Keeping them UINT lets them be compared with the code of an NMHDR without a
// signed/unsigned mismatch. Each control family starts lower down, list view at -100, tree view at
// -400 and up-down at -721, which keeps the groups apart.
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_RELEASEDCAPTURE = NM_FIRST - 16;

constexpr UINT CCM_FIRST = 0x2000;
constexpr UINT CCM_SETBKCOLOR = CCM_FIRST + 1;
// A real COLORREF has 0 in its top byte, so these two markers cannot collide with a colour: white
// is 0x00FFFFFF and black is 0x00000000. Compare the whole value, because masking off the top byte
// turns them into white and black.
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// ---- Trackbar ----
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
// TBS_TOP and TBS_LEFT are the same bit, read according to TBS_VERT. TBS_BOTTOM, TBS_RIGHT and
// TBS_HORZ are 0, the defaults when the bit is absent, so they cannot be tested with &.
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
constexpr DWORD TBS_NOTHUMB = 0x0080;
constexpr DWORD TBS_TOOLTIPS = 0x0100;
constexpr DWORD TBS_REVERSED = 0x0200;
constexpr DWORD TBS_DOWNISLEFT = 0x0400;

// Numbers from WM_USER up belong to the receiving window's class. WM_USER + 1 is TBM_GETRANGEMIN
// for a trackbar, PBM_SETRANGE for a progress bar and TB_ENABLEBUTTON for a toolbar, so a message
// sent to the wrong kind of window is taken for a different request.
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_GETTIC = WM_USER + 3;
constexpr UINT TBM_SETTIC = WM_USER + 4;
constexpr UINT TBM_SETPOS = WM_USER + 5;
// Packs both limits into lParam, minimum in the low word and maximum in the high word, 16 bits
// each. TBM_SETRANGEMIN and TBM_SETRANGEMAX take one full value apiece and serve wider ranges.
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_CLEARTICS = WM_USER + 9;
constexpr UINT TBM_SETSEL = WM_USER + 10;
constexpr UINT TBM_SETSELSTART = WM_USER + 11;
constexpr UINT TBM_SETSELEND = WM_USER + 12;
// The numbering skips WM_USER + 13. The values are the platform's, so gaps must stay and new
// entries must not be numbered by counting on from the line above.
constexpr UINT TBM_GETPTICS = WM_USER + 14;
constexpr UINT TBM_GETTICPOS = WM_USER + 15;
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
constexpr UINT TBM_GETSELSTART = WM_USER + 17;
constexpr UINT TBM_GETSELEND = WM_USER + 18;
constexpr UINT TBM_CLEARSEL = WM_USER + 19;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;
constexpr UINT TBM_SETTHUMBLENGTH = WM_USER + 27;
constexpr UINT TBM_GETTHUMBLENGTH = WM_USER + 28;

// Scroll codes a trackbar sends with WM_HSCROLL (WM_VSCROLL for TBS_VERT).
constexpr WORD TB_LINEUP = 0;
// The codes run parallel to the SB_ ones, down to TB_ENDTRACK and SB_ENDSCROLL, both 8. A parent
// that has scroll bars as well as trackbars tells the senders apart by lParam, which holds the
// control's window and is null for the window's own bar.
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// ---- Up-down ----
constexpr DWORD UDS_WRAP = 0x0001;
// The control writes its position into the buddy window as text. Without UDS_NOTHOUSANDS that text
// has thousands separators, which matters to code that parses it back.
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
// Takes the window just before the control in z-order as the buddy, so the order in which a dialog
// creates its controls decides which one is paired.
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr DWORD UDS_HOTTRACK = 0x0100;
constexpr int UD_MAXVAL = 0x7fff;
// The limits are symmetric, -32767 to 32767; -32768 fits in 16 bits but lies outside them.
constexpr int UD_MINVAL = -UD_MAXVAL;

// The packed range has the upper limit in the low word of lParam and the lower limit in the high
// word, the reverse of TBM_SETRANGE. Swapping them does not fail: it gives a control whose up
// arrow lowers the value.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
// The low word of the answer is the position and the high word is nonzero on error, so cut the
// result to a signed 16-bit value before use. UDM_GETPOS32 answers the whole position.
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETACCEL = WM_USER + 107;
constexpr UINT UDM_GETACCEL = WM_USER + 108;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
// Takes the lower limit in wParam and the upper in lParam, unpacked, so it does not share the word
// order or the 16-bit limit of UDM_SETRANGE.
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr UINT UDN_FIRST = 0u - 721;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;

// Sent with UDN_DELTAPOS before the position changes: iPos is the position so far and iDelta the
// proposed step. The parent may alter iDelta, or return nonzero to stop the change. With iPos 10
// and iDelta 1 the control is about to go to 11.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;
// NMHDR takes 24 bytes here: two 8-byte fields, the 4-byte code and 4 bytes of tail padding. The
// control's own fields therefore start at 24, not 20.
static_assert(sizeof(NMUPDOWN) == 32 && offsetof(NMUPDOWN, iPos) == 24 && offsetof(NMUPDOWN, iDelta) == 28);

// One step of an acceleration table: after the arrow has been held for nSec seconds, move by nInc.
// Entries go in ascending nSec order. With {0, 1} and {2, 5} the value moves by 1 for the first
// two seconds and by 5 after that.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};
static_assert(sizeof(UDACCEL) == 8);

// ---- Progress bar ----
constexpr DWORD PBS_SMOOTH = 0x0001;
constexpr DWORD PBS_VERTICAL = 0x0004;
// Both limits are packed into lParam as 16-bit words, low limit first. PBM_SETRANGE32 takes them
// separately in wParam and lParam.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
// wParam chooses the answer, TRUE for the low limit and FALSE for the high one; a PBRANGE passed
// in lParam receives both.
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
// Works out to 0x2001, from the range shared by the common controls, not from WM_USER like its
// neighbours.
constexpr UINT PBM_SETBKCOLOR = CCM_SETBKCOLOR;
struct PBRANGE {
  int iLow;
  int iHigh;
};
typedef PBRANGE* PPBRANGE;
static_assert(sizeof(PBRANGE) == 8);

// ---- Image lists ----
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
// From here to ILC_COLOR32 the value is the bit depth itself: 0x0018 is 24 and 0x0020 is 32. They
// are choices, not flags to combine with each other; ILC_MASK sits in bit 0 beside them, so a
// masked 24-bit list is 0x0019.
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;
// LoadImage and ImageList_LoadImage.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_SHARED = 0x8000;

// The two bitmaps still belong to the image list and must not be deleted by the caller. rcImage is
// where the image lies inside hbmImage, which may hold many images.
struct IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
};
static_assert(sizeof(IMAGEINFO) == 40 && offsetof(IMAGEINFO, rcImage) == 24);

// An image list of cx x cy images (ILC_MASK: each with a mask), room for `initial`, growing by
// `grow`. Null with ERROR_INVALID_PARAMETER for a size below 1 or too large.
[[nodiscard]] HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// Raising the count makes room without supplying pictures; the new entries have to be filled with
// ImageList_Replace before they are drawn.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
// Adds the bitmap's images, as many whole images as its width holds, with the mask bitmap's
// (1 = transparent) or, for AddMasked, with every pixel of the mask colour transparent (and made
// black in the image). Answers the index of the first new image, -1 when none was added.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// A bitmap 100 pixels wide added to a list of 16-pixel images gives 6 images and leaves the last 4
// columns unused. If the list held 3 images before, the answer is 3 and the new ones are 3 to 8.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
// Replaces image i with the first image of the bitmap (and mask).
BOOL ImageList_Replace(HIMAGELIST list, int i, HBITMAP image, HBITMAP mask);
// Removes image i, or every image for -1.
BOOL ImageList_Remove(HIMAGELIST list, int i);
// The -1 that empties the list is also the failure answer of ImageList_Add, so check an index
// before handing it to ImageList_Remove. Removing a single image moves the later ones down: after
// image 1 goes, the former image 2 is image 1, and stored indices need adjusting.
#define ImageList_RemoveAll(list) ImageList_Remove(list, -1)
// Draws image i with its top-left corner at (x, y). ILD_TRANSPARENT, or ILD_NORMAL while the
// background colour is CLR_NONE, leaves the masked pixels alone; ILD_NORMAL with a background
// colour fills them with it; ILD_MASK draws the mask (black where opaque, white elsewhere).
BOOL ImageList_Draw(HIMAGELIST list, int i, HDC dc, int x, int y, UINT style);
// By the platform's convention a dx or dy of 0 draws the full width or height. The background
// colour is given per call here, where ImageList_Draw uses the list's own, and foreground is the
// colour the ILD_BLEND styles mix in.
BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int i, IMAGEINFO* info);
// Answers the previous colour, which lets a caller restore it. The setting changes what later
// ILD_NORMAL draws do with masked pixels.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// A list from a bitmap resource of the module (or, with LR_LOADFROMFILE, a BMP file at a Linux
// path) cut into images cx pixels wide; mask colour CLR_NONE gives no mask, CLR_DEFAULT the
// colour of the top-left pixel. Null for a missing or unreadable bitmap, a cx below 1 or wider
// than the bitmap (no image at all), or another type than IMAGE_BITMAP.
HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR bitmap, int cx, int grow, COLORREF maskColor, UINT type,
                                UINT flags);
// Passes 0 as the flags, so LR_LOADFROMFILE is never set and the name is looked up as a resource,
// not as a path.
#define ImageList_LoadBitmapW(hi, bmp, cx, grow, mask) ImageList_LoadImageW(hi, bmp, cx, grow, mask, IMAGE_BITMAP, 0)

// A bitmap from a module's RT_BITMAP resource (a packed device-independent bitmap, without the
// file header); null with ERROR_RESOURCE_NAME_NOT_FOUND when it is missing, ERROR_INVALID_DATA
// when its header, colour table or bits do not fit the resource. The caller deletes it.
[[nodiscard]] HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// IMAGE_BITMAP only (LR_LOADFROMFILE reads a BMP file at a Linux path); a desired size other
// than 0 stretches the picture.
[[nodiscard]] HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// The bitmap of a packed DIB in memory (header, colour table, bits) after checking that each
// part lies inside the size; null with ERROR_INVALID_DATA otherwise.
HBITMAP QvBitmapFromPackedDib(const void* data, size_t size);

// ---- Tree view ----
QV_DECLARE_HANDLE(HTREEITEM);
// Marker values, not items: cast to 64 bits, -0x10000 becomes 0xFFFFFFFFFFFF0000 and the next
// three follow it. They must be recognised before a handle is used as an item. TVI_ROOT stands for
// a parent, the others for a place among siblings. They are macros because reinterpret_cast is not
// allowed in a constant expression.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))
// A marker in a text pointer, meaning the control asks for the text when it needs it. Compare
// pszText with it before reading through the pointer, since address -1 holds no string.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
constexpr int I_IMAGECALLBACK = -1;
constexpr int I_IMAGENONE = -2;
// Stored in cChildren, it makes the control ask the parent whether the item has children, so a
// branch can show a button before it is filled.
constexpr int I_CHILDRENCALLBACK = -1;

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOSCROLL = 0x2000;
constexpr DWORD TVS_NOHSCROLL = 0x8000;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIF_INTEGRAL = 0x0080;
// Set by the parent in its answer to TVN_GETDISPINFOW to have the control keep the supplied value
// rather than ask again.
constexpr UINT TVIF_DI_SETITEM = 0x1000;

constexpr UINT TVIS_FOCUSED = 0x0001;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_EXPANDPARTIAL = 0x0080;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
// Holds a one-based state image index shifted left by 12: index 2 is 0x2000, and 0 means no state
// image. Read it back with (state & 0xF000) >> 12. Four bits limit the index to 15. A change takes
// effect only for bits also named in stateMask.
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT TVIS_USERMASK = 0xF000;

constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
// Does double duty: with TVM_GETNEXTITEM it asks for the selected item, with TVM_SELECTITEM it
// changes the selection.
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals TVE_COLLAPSE | TVE_EXPAND, so the low two bits are a value to compare, not flags to test:
// a toggle would also pass a test of action & TVE_EXPAND.
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_EXPANDPARTIAL = 0x4000;
// Used together with TVE_COLLAPSE, as 0x8001; it removes the child items as well as hiding them,
// so handles to them no longer hold afterwards.
constexpr UINT TVE_COLLAPSERESET = 0x8000;

constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// Icon, label and state icon, 0x0002 | 0x0004 | 0x0040 = 0x0046. Test it with &, because a hit
// reports one part. A hit on the indent, the button or the space to the right is not included,
// though hItem may still name the row's item.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
// The item handle travels in the RECT that receives the answer: it is written over the first eight
// bytes, left and top, before sending. wParam TRUE asks for the label's rectangle, FALSE for the
// whole row.
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

constexpr UINT TVN_FIRST = 0u - 400;
// The -ING codes come before the change and a TRUE answer stops it; the -ED codes report a change
// already made.
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFOW = TVN_FIRST - 52;
constexpr UINT TVN_SETDISPINFOW = TVN_FIRST - 53;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;

// mask names the fields that count, in both directions. For reading text the caller supplies
// pszText and cchTextMax, but the control may point pszText at a string of its own, so read the
// result through the record and not through the original buffer.
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
typedef TVITEMW* LPTVITEMW;
static_assert(sizeof(TVITEMW) == 56 && offsetof(TVITEMW, hItem) == 8 && offsetof(TVITEMW, state) == 16 &&
              offsetof(TVITEMW, stateMask) == 20 && offsetof(TVITEMW, pszText) == 24 &&
              offsetof(TVITEMW, cchTextMax) == 32 && offsetof(TVITEMW, iImage) == 36 &&
              offsetof(TVITEMW, iSelectedImage) == 40 && offsetof(TVITEMW, cChildren) == 44 &&
              offsetof(TVITEMW, lParam) == 48);
// Repeats the fields of TVITEMW in the same order, then adds its own from offset 56, exactly where
// TVITEMW ends. A field inserted earlier in one of the two must not go in without the other.
struct TVITEMEXW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
};
static_assert(sizeof(TVITEMEXW) == 80 && offsetof(TVITEMEXW, iIntegral) == 56 && offsetof(TVITEMEXW, hwnd) == 64);
struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  // Both forms start at offset 16, so a caller who knows just TVITEMW can fill in item. The part
  // beyond it is then unset, and TVIF_INTEGRAL in mask says whether iIntegral may be read.
  union {
    TVITEMEXW itemex;
    TVITEMW item;
  };
};
typedef TVINSERTSTRUCTW* LPTVINSERTSTRUCTW;
static_assert(sizeof(TVINSERTSTRUCTW) == 96 && offsetof(TVINSERTSTRUCTW, hInsertAfter) == 8 &&
              offsetof(TVINSERTSTRUCTW, item) == 16);
struct NMTREEVIEWW {
  NMHDR hdr;
  // Its meaning depends on the code in hdr: a TVC_ cause for a selection change, a TVE_ action for
  // expanding. Selection changes use both item records; expanding uses itemNew.
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
typedef NMTREEVIEWW* LPNMTREEVIEWW;
static_assert(sizeof(NMTREEVIEWW) == 152 && offsetof(NMTREEVIEWW, action) == 24 &&
              offsetof(NMTREEVIEWW, itemOld) == 32 && offsetof(NMTREEVIEWW, itemNew) == 88 &&
              offsetof(NMTREEVIEWW, ptDrag) == 144);
struct NMTVDISPINFOW {
  NMHDR hdr;
  TVITEMW item;
};
typedef NMTVDISPINFOW* LPNMTVDISPINFOW;
static_assert(sizeof(NMTVDISPINFOW) == 80 && offsetof(NMTVDISPINFOW, item) == 24);
// TVN_KEYDOWN and LVN_KEYDOWN: the key pressed, before the control acts on it.
#pragma pack(push, 1)
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  // Byte packing puts this at offset 26, which is not a multiple of 4. Read it as a member or copy
  // it; a plain UINT pointer to it would be misaligned.
  UINT flags;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#pragma pack(pop)
static_assert(sizeof(NMTVKEYDOWN) == 30 && offsetof(NMTVKEYDOWN, wVKey) == 24 && sizeof(NMLVKEYDOWN) == 30);
// The caller sets pt in client coordinates; the control fills in flags and hItem, and hItem is
// null when no item is at the point.
struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};
typedef TVHITTESTINFO* LPTVHITTESTINFO;
static_assert(sizeof(TVHITTESTINFO) == 24 && offsetof(TVHITTESTINFO, flags) == 8 &&
              offsetof(TVHITTESTINFO, hItem) == 16);

// ---- List view (report and list views of text items with an image column) ----
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
// The view is a two-bit number, not a set of flags. LVS_LIST (3) contains the bit of LVS_REPORT
// (1), so compare (style & LVS_TYPEMASK) with LVS_REPORT instead of testing that bit.
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
// Extended styles are a separate set, sent with LVM_SETEXTENDEDLISTVIEWSTYLE. Put among the window
// styles, the value 0x0001 would mean LVS_REPORT.
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// The search starts after the index in wParam, so -1 begins at item 0. Passing each answer back in
// with LVNI_SELECTED walks the selection until -1 comes back.
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
// Applies just the state bits named in stateMask, and an index of -1 means all items: state 0 with
// stateMask LVIS_SELECTED clears the selection.
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
// wParam is a mask of the styles to change and lParam their new values. A mask of 0 replaces the
// whole set, so name the bit when one style is to change.
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_FINDITEMW = LVM_FIRST + 83;

constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_SUBSTRING = 0x0004;
constexpr UINT LVFI_PARTIAL = 0x0008;
constexpr UINT LVFI_WRAP = 0x0020;
struct LVFINDINFOW {
  UINT flags;
  LPCWSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
static_assert(sizeof(LVFINDINFOW) == 40 && offsetof(LVFINDINFOW, psz) == 8 && offsetof(LVFINDINFOW, pt) == 24);
// Gets the lParam values of two items, not their indices, so items need an lParam that leads to
// their data. The answer is negative, zero or positive as the first belongs before, level with or
// after the second; sortParam is handed through from the sort request.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM first, LPARAM second, LPARAM sortParam);

constexpr UINT LVN_FIRST = 0u - 100;
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
constexpr UINT LVKF_ALT = 0x0001;
constexpr UINT LVKF_CONTROL = 0x0002;
constexpr UINT LVKF_SHIFT = 0x0004;

// iItem and iSubItem count from 0, and subitem 0 is the item itself. lParam belongs to the item as
// a whole, not to a subitem. As with the tree view, mask decides which fields count.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
  int* piColFmt;
  int iGroup;
};
typedef LVITEMW* LPLVITEMW;
// The first five fields end at 20 and the 8-byte pointer moves to 24. Another 4 bytes of padding
// come before puColumns and after iGroup, which gives 88.
static_assert(sizeof(LVITEMW) == 88 && offsetof(LVITEMW, pszText) == 24 && offsetof(LVITEMW, cchTextMax) == 32 &&
              offsetof(LVITEMW, iImage) == 36 && offsetof(LVITEMW, lParam) == 40 && offsetof(LVITEMW, iIndent) == 48 &&
              offsetof(LVITEMW, puColumns) == 64 && offsetof(LVITEMW, iGroup) == 80);
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
};
typedef LVCOLUMNW* LPLVCOLUMNW;
static_assert(sizeof(LVCOLUMNW) == 56 && offsetof(LVCOLUMNW, pszText) == 16 && offsetof(LVCOLUMNW, cchTextMax) == 24);
// Compare the two states to see what changed: uOldState 0 and uNewState 0x0003 mean the item
// gained both focus and selection. An item becomes selected when LVIS_SELECTED is in uNewState but
// not in uOldState. An iItem of -1 stands for no particular item.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
static_assert(sizeof(NMLISTVIEW) == 64 && offsetof(NMLISTVIEW, iItem) == 24 && offsetof(NMLISTVIEW, uChanged) == 40 &&
              offsetof(NMLISTVIEW, ptAction) == 44 && offsetof(NMLISTVIEW, lParam) == 56);
// NM_CLICK, NM_DBLCLK and LVN_ITEMACTIVATE of a list view: the item and the keys held.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  // Follows the NMLISTVIEW layout at offset 64, that record's size, so a handler that knows the
  // shorter record still reads the shared fields correctly. Holds LVKF_ bits.
  UINT uKeyFlags;
};
static_assert(sizeof(NMITEMACTIVATE) == 72 && offsetof(NMITEMACTIVATE, lParam) == 56 &&
              offsetof(NMITEMACTIVATE, uKeyFlags) == 64);

// ---- Rebar ----
constexpr DWORD RBS_TOOLTIPS = 0x0100;
constexpr DWORD RBS_VARHEIGHT = 0x0200;
constexpr DWORD RBS_BANDBORDERS = 0x0400;
constexpr DWORD RBS_FIXEDORDER = 0x0800;
constexpr UINT RBBIM_STYLE = 0x0001;
constexpr UINT RBBIM_COLORS = 0x0002;
constexpr UINT RBBIM_TEXT = 0x0004;
constexpr UINT RBBIM_IMAGE = 0x0008;
constexpr UINT RBBIM_CHILD = 0x0010;
constexpr UINT RBBIM_CHILDSIZE = 0x0020;
constexpr UINT RBBIM_SIZE = 0x0040;
constexpr UINT RBBIM_BACKGROUND = 0x0080;
constexpr UINT RBBIM_ID = 0x0100;
constexpr UINT RBBIM_IDEALSIZE = 0x0200;
constexpr UINT RBBIM_LPARAM = 0x0400;
// Starts the band on a new row; without it the band goes on the row of the band before, if there
// is space.
constexpr UINT RBBS_BREAK = 0x0001;
constexpr UINT RBBS_FIXEDSIZE = 0x0002;
constexpr UINT RBBS_CHILDEDGE = 0x0004;
constexpr UINT RBBS_HIDDEN = 0x0008;
constexpr UINT RBBS_NOVERT = 0x0010;
constexpr UINT RBBS_FIXEDBMP = 0x0020;
constexpr UINT RBBS_VARIABLEHEIGHT = 0x0040;
constexpr UINT RBBS_GRIPPERALWAYS = 0x0080;
constexpr UINT RBBS_NOGRIPPER = 0x0100;
constexpr UINT RB_DELETEBAND = WM_USER + 2;
constexpr UINT RB_SETBANDINFOW = WM_USER + 11;
constexpr UINT RB_GETBANDCOUNT = WM_USER + 12;
constexpr UINT RB_GETROWCOUNT = WM_USER + 13;
constexpr UINT RB_GETROWHEIGHT = WM_USER + 14;
constexpr UINT RB_INSERTBANDW = WM_USER + 10;
constexpr UINT RB_GETBANDINFOW = WM_USER + 28;
constexpr UINT RB_GETBARHEIGHT = WM_USER + 27;

// The caller sets cbSize, and fMask selects the fields with RBBIM_ bits. Several fields hang on
// one bit: RBBIM_CHILDSIZE covers the minimum sizes and the cyChild, cyMaxChild and cyIntegral
// group, and that group matters for bands with RBBS_VARIABLEHEIGHT.
struct REBARBANDINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fStyle;
  COLORREF clrFore;
  COLORREF clrBack;
  LPWSTR lpText;
  UINT cch;
  int iImage;
  HWND hwndChild;
  UINT cxMinChild;
  UINT cyMinChild;
  UINT cx;
  HBITMAP hbmBack;
  UINT wID;
  UINT cyChild;
  UINT cyMaxChild;
  UINT cyIntegral;
  UINT cxIdeal;
  LPARAM lParam;
  UINT cxHeader;
  RECT rcChevronLocation;
  UINT uChevronState;
};
typedef REBARBANDINFOW* LPREBARBANDINFOW;
static_assert(sizeof(REBARBANDINFOW) == 128 && offsetof(REBARBANDINFOW, lpText) == 24 &&
              offsetof(REBARBANDINFOW, hwndChild) == 40 && offsetof(REBARBANDINFOW, cxMinChild) == 48 &&
              offsetof(REBARBANDINFOW, hbmBack) == 64 && offsetof(REBARBANDINFOW, wID) == 72 &&
              offsetof(REBARBANDINFOW, lParam) == 96 && offsetof(REBARBANDINFOW, uChevronState) == 124);

// ---- Toolbar ----
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_NODIVIDER = 0x0040;
constexpr BYTE TBSTYLE_BUTTON = 0x00;
// For a separator the iBitmap field of the button is its width in pixels, not an image index.
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
// 0x04 | 0x02 = 0x06: a check button that stays down until another in its group is pressed. A
// group is a run of neighbouring buttons with this style, so a separator ends it.
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
// Enabled is a bit that must be set, so a button whose fsState is 0 appears disabled.
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;

// Takes a command id in wParam, as do the other state messages. TB_DELETEBUTTON, TB_GETBUTTON and
// TB_GETITEMRECT take a zero-based index instead, and TB_COMMANDTOINDEX converts from id to index.
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_ISBUTTONPRESSED = WM_USER + 11;
constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
constexpr UINT TB_SETSTATE = WM_USER + 17;
constexpr UINT TB_ADDBITMAP = WM_USER + 19;
constexpr UINT TB_GETSTATE = WM_USER + 18;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
// Tells the toolbar the size of the caller's TBBUTTON, and by the platform's rules is sent before
// any button or bitmap is added.
constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_SETSTYLE = WM_USER + 56;
constexpr UINT TB_GETSTYLE = WM_USER + 57;
constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;
constexpr UINT TB_INSERTBUTTONW = WM_USER + 67;
constexpr UINT TB_ADDBUTTONSW = WM_USER + 68;

struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  // Fills the gap from offset 10 to 16, where the 8-byte dwData has to start.
  BYTE bReserved[6];
  DWORD_PTR dwData;
  // Either an index into the toolbar's strings or a pointer to the text, which is why it is as
  // wide as a pointer.
  INT_PTR iString;
};
typedef TBBUTTON* LPTBBUTTON;
static_assert(sizeof(TBBUTTON) == 32 && offsetof(TBBUTTON, fsState) == 8 && offsetof(TBBUTTON, fsStyle) == 9 &&
              offsetof(TBBUTTON, dwData) == 16 && offsetof(TBBUTTON, iString) == 24);

// TB_ADDBITMAP: a bitmap resource of a module, or with a null module the HBITMAP itself in nID.
struct TBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;
};
static_assert(sizeof(TBADDBITMAP) == 16 && offsetof(TBADDBITMAP, nID) == 8);

// The toolbar resource type and its record: version 1, the image size, then the command ids
// of the buttons (0 for a separator).
#define RT_TOOLBAR MAKEINTRESOURCEW(241)
