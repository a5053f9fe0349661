// Dialogs of the layer: the dialog class #32770 and its default procedure, dialogs made from
// in-memory templates with their font and dialog base units, the modal loop, the keyboard
// interface of dialogs (Tab, arrows in groups, Enter, Esc), and the push buttons, check boxes,
// radio buttons, group boxes and statics that dialogs need.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Window.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog messages.
enum : UINT { DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1, DM_REPOSITION = WM_USER + 2 };
constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers.
enum : LRESULT {
  DLGC_WANTARROWS = 0x0001,
  DLGC_WANTTAB = 0x0002,
  DLGC_WANTALLKEYS = 0x0004,
  DLGC_WANTMESSAGE = 0x0004,
  DLGC_HASSETSEL = 0x0008,
  DLGC_DEFPUSHBUTTON = 0x0010,
  DLGC_UNDEFPUSHBUTTON = 0x0020,
  DLGC_RADIOBUTTON = 0x0040,
  DLGC_WANTCHARS = 0x0080,
  DLGC_STATIC = 0x0100,
  DLGC_BUTTON = 0x2000,
};

// Buttons.
enum : DWORD {
  BS_PUSHBUTTON = 0x0000,
  BS_DEFPUSHBUTTON = 0x0001,
  BS_CHECKBOX = 0x0002,
  BS_AUTOCHECKBOX = 0x0003,
  BS_RADIOBUTTON = 0x0004,
  BS_3STATE = 0x0005,
  BS_AUTO3STATE = 0x0006,
  BS_GROUPBOX = 0x0007,
  BS_USERBUTTON = 0x0008,
  BS_AUTORADIOBUTTON = 0x0009,
  BS_PUSHBOX = 0x000A,
  BS_OWNERDRAW = 0x000B,
  BS_TYPEMASK = 0x000F,
  BS_LEFTTEXT = 0x0020,
  BS_NOTIFY = 0x4000,
};
enum : UINT {
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  BM_GETSTATE = 0x00F2,
  BM_SETSTATE = 0x00F3,
  BM_SETSTYLE = 0x00F4,
  BM_CLICK = 0x00F5,
};
enum : WORD { BN_CLICKED = 0, BN_PAINT = 1, BN_DOUBLECLICKED = 5, BN_SETFOCUS = 6, BN_KILLFOCUS = 7 };
enum : LRESULT { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8 };

// Statics.
enum : DWORD {
  SS_LEFT = 0x0000,
  SS_CENTER = 0x0001,
  SS_RIGHT = 0x0002,
  SS_ICON = 0x0003,
  SS_BLACKRECT = 0x0004,
  SS_SIMPLE = 0x000B,
  SS_LEFTNOWORDWRAP = 0x000C,
  SS_OWNERDRAW = 0x000D,
  SS_BITMAP = 0x000E,
  SS_ETCHEDHORZ = 0x0010,
  SS_TYPEMASK = 0x001F,
  SS_NOPREFIX = 0x0080,
  SS_NOTIFY = 0x0100,
  SS_SUNKEN = 0x1000,
};
enum : WORD { STN_CLICKED = 0, STN_DBLCLK = 1, STN_ENABLE = 2, STN_DISABLE = 3 };

// The dialog class.
#define WC_DIALOG MAKEINTATOM(0x8002)
constexpr WORD QV_DIALOG_CLASS_ATOM = 0x8002;

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
// Runs the dialog modally: the owner is disabled, the dialog shown, and its own loop runs until
// EndDialog; answers the value given to EndDialog, or -1 when the dialog could not be made.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
// The same from the module's RT_DIALOG resource.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The system's base units (windows without a dialog font): width in the low word.
LONG GetDialogBaseUnits();

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);

// The dialog base units of a dialog made from a template (its font's, or the system's); false
// for a window that is no such dialog.
bool QvGetDialogBaseUnits(HWND dialog, SIZE* units);
// The base units of a font as the dialog manager measures them: the average width of the 52
// letters A-Z a-z (rounded), and the font's cell height.
SIZE QvMeasureFontBaseUnits(HFONT font);
