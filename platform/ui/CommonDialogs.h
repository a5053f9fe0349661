// The platform's standard dialogs and help, headless: Windows Help, the open and save file
// dialogs, the font and colour choosers. Nothing is shown; each call is recorded in a
// process-wide log and answered from a script that tests set, or as its Cancel when nothing is
// scripted (FALSE, CommDlgExtendedError 0).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

// ---- Help ----
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_WM_HELP = 0x000C;
constexpr UINT HELP_SETPOPUP_POS = 0x000D;

// Shows help; with HELP_CONTEXTMENU and HELP_WM_HELP, data points to {control id, help id} DWORD
// pairs ended by a zero pair. Answers TRUE; FALSE (ERROR_INVALID_PARAMETER) without a file for a
// command that needs one.
BOOL WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data);

struct QvHelpRecord {
  HWND window;
  std::u16string file;
  UINT command;
  ULONG_PTR data;
  std::vector<std::pair<DWORD, DWORD>> pairs;  // the {control id, help id} pairs, when given
};
std::vector<QvHelpRecord> QvHelpLog();
void QvClearHelpLog();

// ---- File dialogs ----
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;
static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, lpstrFilter) == 24 &&
              offsetof(OPENFILENAMEW, nFilterIndex) == 44 && offsetof(OPENFILENAMEW, lpstrFile) == 48 &&
              offsetof(OPENFILENAMEW, Flags) == 96 && offsetof(OPENFILENAMEW, nFileOffset) == 100 &&
              offsetof(OPENFILENAMEW, lpstrDefExt) == 104 && offsetof(OPENFILENAMEW, FlagsEx) == 148);

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// An answer whose file name has no extension gets lpstrDefExt (given without its period; at
// most three characters are used) appended after a period.
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
DWORD CommDlgExtendedError();

// ---- Fonts and colours ----
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct CHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTW* lpLogFont;
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  WORD reservedAlignment;
  INT nSizeMin;
  INT nSizeMax;
};
typedef CHOOSEFONTW* LPCHOOSEFONTW;
static_assert(sizeof(CHOOSEFONTW) == 104 && offsetof(CHOOSEFONTW, lpLogFont) == 24 &&
              offsetof(CHOOSEFONTW, iPointSize) == 32 && offsetof(CHOOSEFONTW, rgbColors) == 40 &&
              offsetof(CHOOSEFONTW, nFontType) == 88 && offsetof(CHOOSEFONTW, nSizeMax) == 96);
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_TTONLY = 0x00040000;

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
typedef CHOOSECOLORW* LPCHOOSECOLORW;
static_assert(sizeof(CHOOSECOLORW) == 72 && offsetof(CHOOSECOLORW, rgbResult) == 24 &&
              offsetof(CHOOSECOLORW, lpCustColors) == 32 && offsetof(CHOOSECOLORW, Flags) == 40);
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;

BOOL ChooseFontW(LPCHOOSEFONTW cf);
BOOL ChooseColorW(LPCHOOSECOLORW cc);

// ---- Scripts and logs ----
// One answer of a scripted standard dialog: OK with its values, or Cancel.
// ---- The printer dialog ----
typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct PRINTDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCWSTR lpPrintTemplateName;
  LPCWSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
typedef PRINTDLGW* LPPRINTDLGW;
static_assert(sizeof(PRINTDLGW) == 120 && offsetof(PRINTDLGW, hDevMode) == 16 && offsetof(PRINTDLGW, hDevNames) == 24 &&
              offsetof(PRINTDLGW, Flags) == 40 && offsetof(PRINTDLGW, nCopies) == 52 &&
              offsetof(PRINTDLGW, hInstance) == 56 && offsetof(PRINTDLGW, hSetupTemplate) == 112);
// The names of the chosen printer in one block: offsets in characters from the block's start.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
static_assert(sizeof(DEVNAMES) == 8 && offsetof(DEVNAMES, wDeviceOffset) == 2 && offsetof(DEVNAMES, wDefault) == 6);
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr WORD DN_DEFAULTPRN = 0x0001;
constexpr DWORD PDERR_RETURNDEFAULTFAILURE = 0x1003;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;

// PD_RETURNDEFAULT: no dialog; the default printer's names (and its device mode, when it has
// one) in new movable blocks that the caller frees; hDevMode and hDevNames must come in null
// (PDERR_RETURNDEFAULTFAILURE), and without a printer the answer is FALSE with
// PDERR_NODEFAULTPRN. Otherwise the dialog is shown as scripted (QvScriptStandardDialogs): an
// answer with ok chooses its printer (the default when it names none); no answer cancels.
BOOL PrintDlgW(LPPRINTDLGW pd);

struct QvDialogAnswer {
  bool ok = false;
  std::u16string printer;   // printer dialog: the chosen printer (empty: the default)
  std::u16string path;      // file dialogs: the chosen file
  DWORD filterIndex = 0;    // file dialogs: the chosen filter (1-based; 0 leaves it)
  LOGFONTW font{};          // font chooser
  int pointSize = 0;        // font chooser, tenths of a point
  COLORREF color = 0;       // font chooser (with CF_EFFECTS) and colour chooser
};
// The answers of the standard dialogs, in the order they are shown; each call replaces the
// answers not yet used.
void QvScriptStandardDialogs(std::vector<QvDialogAnswer> answers);

struct QvStandardDialogRecord {
  const char* kind;  // "open", "save", "font", "color", "print"
  HWND owner;
  std::u16string title;
  std::u16string filter;  // the filter pairs with '|' between the parts
  std::u16string initialFile;
  std::u16string initialDir;
  DWORD flags;
  bool answeredOk;
  std::u16string defaultExt;  // file dialogs: lpstrDefExt as given
};
std::vector<QvStandardDialogRecord> QvStandardDialogLog();
void QvClearStandardDialogLog();
