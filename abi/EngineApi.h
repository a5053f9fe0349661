// The interface between the driver and a printer-language engine module: the entry points an
// engine exports, the records they exchange, the callbacks an engine calls back into the driver,
// and the escape codes. The engine side and the driver side include this one header.
#pragma once

#include <cstddef>

#include "platform/types/WinTypes.h"

// The handle of one engine context (pointer-sized); 0 means "no context".
typedef UINT_PTR HENGINECTX;

// ---------------------------------------------------------------------------------------------
// Records

// The public part of the engine's device mode: an ANSI device mode. The engine's own private
// part follows it, dmSize bytes from its start, dmDriverExtra bytes long.
#define ENGINE_DM_NAMESIZE 32
struct SEngineDevMode {
  BYTE dmDeviceName[ENGINE_DM_NAMESIZE];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;  // 0.1 mm
  SHORT dmPaperWidth;   // 0.1 mm
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  BYTE dmFormName[ENGINE_DM_NAMESIZE];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(SEngineDevMode) == 156);
static_assert(offsetof(SEngineDevMode, dmSpecVersion) == 32 && offsetof(SEngineDevMode, dmSize) == 36 &&
              offsetof(SEngineDevMode, dmDriverExtra) == 38 && offsetof(SEngineDevMode, dmFields) == 40);
static_assert(offsetof(SEngineDevMode, dmOrientation) == 44 && offsetof(SEngineDevMode, dmPaperLength) == 48 &&
              offsetof(SEngineDevMode, dmPaperWidth) == 50 && offsetof(SEngineDevMode, dmCopies) == 54 &&
              offsetof(SEngineDevMode, dmPrintQuality) == 58 && offsetof(SEngineDevMode, dmYResolution) == 64 &&
              offsetof(SEngineDevMode, dmCollate) == 68 && offsetof(SEngineDevMode, dmFormName) == 70);
static_assert(offsetof(SEngineDevMode, dmLogPixels) == 102 && offsetof(SEngineDevMode, dmBitsPerPel) == 104 &&
              offsetof(SEngineDevMode, dmReserved2) == 144 && offsetof(SEngineDevMode, dmPanningWidth) == 148);
// Size of the public part up to dmReserved2 (the older form, as the dummy engine answers).
#define ENGINE_DM_PUBLIC_SIZE_400 148

// dmFields bits the engine and the driver use.
#define ENGINE_DM_ORIENTATION 0x00000001u
#define ENGINE_DM_PAPERSIZE 0x00000002u
#define ENGINE_DM_PAPERLENGTH 0x00000004u
#define ENGINE_DM_PAPERWIDTH 0x00000008u
#define ENGINE_DM_COPIES 0x00000100u
#define ENGINE_DM_PRINTQUALITY 0x00000400u
#define ENGINE_DM_YRESOLUTION 0x00002000u
#define ENGINE_DM_COLLATE 0x00008000u

// Private values the driver writes into every engine device mode, at these byte offsets from the
// start of the engine's private part (the private part must hold at least 224 bytes).
enum : int {
  ENGINE_PRIV_FLAG8 = 8,             // 1
  ENGINE_PRIV_LABEL_COPIES = 12,     // dmCopies with the copy count per page
  ENGINE_PRIV_JOB_COPIES = 16,       // dmCopies with the copy count per job
  ENGINE_PRIV_FLAG20 = 20,           // 1
  ENGINE_PRIV_PAPER_SUPPORT = 32,    // paper-support code
  ENGINE_PRIV_PAPER_WIDTH = 180,     // 0.1 mm
  ENGINE_PRIV_PAPER_LENGTH = 184,    // 0.1 mm
  ENGINE_PRIV_ZERO188 = 188,         // 0
  ENGINE_PRIV_ONE192 = 192,          // 1
  ENGINE_PRIV_ONE196 = 196,          // 1
  ENGINE_PRIV_ZERO200 = 200,         // 0 at 200, 204, 208 and 212
  ENGINE_PRIV_PAPER_LENGTH2 = 216,   // 0.1 mm
  ENGINE_PRIV_PAPER_WIDTH2 = 220,    // 0.1 mm
  ENGINE_PRIV_MIN_SIZE = 224,
};

// The device-information block that D_EnableDriverW and D_ResetDriver fill; the driver reads the
// resolution only.
struct SEngineDeviceInfo {
  BYTE Reserved[128];
  SHORT nDpiX;  // horizontal dots per inch
  SHORT nDpiY;  // vertical dots per inch
  BYTE Reserved2[44];
};
static_assert(sizeof(SEngineDeviceInfo) == 176 && offsetof(SEngineDeviceInfo, nDpiX) == 128 &&
              offsetof(SEngineDeviceInfo, nDpiY) == 130);

// Barcode selection record of D_SelectCodeW; the same layout is the code record that
// D_EnumCodesW hands to its callback (the symbology's name at byte 60).
struct SEngineCodeInfo {
  WORD wLetter;        // engine symbology letter
  BYTE bSelect;        // 1
  BYTE Pad3;
  int nHeight;         // bar height in dots
  int nReserved8;
  int nNarrow;         // narrow module width in dots
  int nReserved16;
  BYTE bRatio;         // wide-to-narrow ratio x 10
  BYTE Pad21[3];
  int nNarrow2;        // narrow module width
  int nReserved28;
  int nRotation;       // drawing quadrant x 900
  BYTE bCheck;         // check character (1 for the EAN/UPC types)
  BYTE bReserved37;
  BYTE bHumanReadable; // human-readable text; in a code record: the symbology can print it
  BYTE bEanUpc;        // a linear EAN/UPC type
  BYTE bOne40;         // 1
  BYTE Pad41[3];
  int nNarrow3;        // narrow module width
  BYTE bReserved48;
  BYTE bReserved49;
  BYTE Pad50[2];
  int nSubType;        // RSS14 sub-type 1-7, else 0
  BYTE Pad56[4];
  WCHAR szName[32];    // code record only: the symbology's name
  int nReserved124;
  BYTE Pad128[16];
};
static_assert(sizeof(SEngineCodeInfo) == 144);
static_assert(offsetof(SEngineCodeInfo, bSelect) == 2 && offsetof(SEngineCodeInfo, nHeight) == 4 &&
              offsetof(SEngineCodeInfo, nReserved8) == 8 && offsetof(SEngineCodeInfo, nNarrow) == 12 &&
              offsetof(SEngineCodeInfo, nReserved16) == 16 && offsetof(SEngineCodeInfo, bRatio) == 20 &&
              offsetof(SEngineCodeInfo, nNarrow2) == 24 && offsetof(SEngineCodeInfo, nReserved28) == 28 &&
              offsetof(SEngineCodeInfo, nRotation) == 32);
static_assert(offsetof(SEngineCodeInfo, bCheck) == 36 && offsetof(SEngineCodeInfo, bReserved37) == 37 &&
              offsetof(SEngineCodeInfo, bHumanReadable) == 38 && offsetof(SEngineCodeInfo, bEanUpc) == 39 &&
              offsetof(SEngineCodeInfo, bOne40) == 40 && offsetof(SEngineCodeInfo, nNarrow3) == 44 &&
              offsetof(SEngineCodeInfo, bReserved48) == 48 && offsetof(SEngineCodeInfo, bReserved49) == 49 &&
              offsetof(SEngineCodeInfo, nSubType) == 52 && offsetof(SEngineCodeInfo, szName) == 60 &&
              offsetof(SEngineCodeInfo, nReserved124) == 124);

// Barcode metrics that D_GetCodeMetricsW writes for the selected symbology (80 bytes).
struct SEngineCodeMetrics {
  BYTE Reserved0[12];
  int nNarrow;          // narrow module width in dots
  BYTE Reserved16[4];
  BYTE bRatio;          // wide-to-narrow ratio x 10
  BYTE Reserved21[11];
  BYTE bCheck;          // check character printed
  BYTE Reserved33;
  BYTE bHumanReadable;  // human-readable text printed
  BYTE Reserved35[45];
};
static_assert(sizeof(SEngineCodeMetrics) == 80 && offsetof(SEngineCodeMetrics, nNarrow) == 12 &&
              offsetof(SEngineCodeMetrics, bRatio) == 20 && offsetof(SEngineCodeMetrics, bCheck) == 32 &&
              offsetof(SEngineCodeMetrics, bHumanReadable) == 34);

// Pen record of D_SELECTPEN.
struct SEnginePen {
  int nStyle;
  int nWidth;
  int nHeight;
  int nColor;
};
static_assert(sizeof(SEnginePen) == 16);

// Variable record of D_SetVarInfo (8-bit texts, NUL-terminated).
enum : WORD {
  ENGINE_VAR_NONE = 0,
  ENGINE_VAR_COUNTER = 1,
  ENGINE_VAR_TEXT = 4,
  ENGINE_VAR_DATE = 64,
};
struct SEngineVarInfo {
  WORD wKind;
  BYTE Pad2[2];
  int nLength;             // counter and text: data length; date: 10 x the data length
  int bCounter;            // 1 for a counter
  char szName[1024];
  char szData[1024];
  char szReserved2060[1024];
  char szReserved3084[1024];
  char szDateFormat[1024];
  char Reserved5132[2056];
  char szIncrement[256];
  char cCounterBase;       // 'D'
  char szRadix[256];       // "10"
  char cFill;              // '0'
  char szRepeat[256];
  char szStart[1020];      // "0" (the next field starts 1020 bytes on)
  char szMaxValue[1024];
  char Reserved10002[6];
};
static_assert(sizeof(SEngineVarInfo) == 10008);
static_assert(offsetof(SEngineVarInfo, nLength) == 4 && offsetof(SEngineVarInfo, bCounter) == 8 &&
              offsetof(SEngineVarInfo, szName) == 12 && offsetof(SEngineVarInfo, szData) == 1036 &&
              offsetof(SEngineVarInfo, szReserved2060) == 2060 && offsetof(SEngineVarInfo, szReserved3084) == 3084 &&
              offsetof(SEngineVarInfo, szDateFormat) == 4108 && offsetof(SEngineVarInfo, Reserved5132) == 5132);
static_assert(offsetof(SEngineVarInfo, szIncrement) == 7188 && offsetof(SEngineVarInfo, cCounterBase) == 7444 &&
              offsetof(SEngineVarInfo, szRadix) == 7445 && offsetof(SEngineVarInfo, cFill) == 7701 &&
              offsetof(SEngineVarInfo, szRepeat) == 7702 && offsetof(SEngineVarInfo, szStart) == 7958 &&
              offsetof(SEngineVarInfo, szMaxValue) == 8978 && offsetof(SEngineVarInfo, Reserved10002) == 10002);

// Input of escape SETPRINTERINFO (8262).
struct SEnginePrinterNames {
  DWORD cbSize;             // 652
  WCHAR szPrinter[32];
  WCHAR szPort[260];
  BYTE Reserved[64];
};
static_assert(sizeof(SEnginePrinterNames) == 652 && offsetof(SEnginePrinterNames, szPrinter) == 4 &&
              offsetof(SEnginePrinterNames, szPort) == 68 && offsetof(SEnginePrinterNames, Reserved) == 588);

// Output of escape QUERYPRINTAREA (8267): what the printer prints of each label, in its own
// orientation and dots, as the context's settings make it. A field at (x, y) prints at
// (x - nShiftLeft, y + nShiftDown), and only where that lies within nWidth x nLength.
struct SEnginePrintArea {
  DWORD cbSize;  // 20, set by the engine
  LONG nWidth;      // the print width
  LONG nLength;     // the label length
  LONG nShiftLeft;  // the label shift
  LONG nShiftDown;  // the label top
};
static_assert(sizeof(SEnginePrintArea) == 20 && offsetof(SEnginePrintArea, nWidth) == 4 &&
              offsetof(SEnginePrintArea, nLength) == 8 && offsetof(SEnginePrintArea, nShiftLeft) == 12 &&
              offsetof(SEnginePrintArea, nShiftDown) == 16);

// Escape SYNCDOWNLOADEDFONTS (8264): the input is a header followed by count names of 100
// characters (count x 200 + 208 bytes in all); the answer block is an int count followed by
// names (count x 200 + 204 bytes).
#define ENGINE_FONT_NAME_CHARS 100
struct SEngineFontListHeader {
  int bDownloadAll;  // 1 when the TrueType download mode is 2, 0 when it is 3
  int nCount;
};
static_assert(sizeof(SEngineFontListHeader) == 8);
inline constexpr size_t EngineFontListSize(int count) { return static_cast<size_t>(count) * 200 + 208; }
inline constexpr size_t EngineFontAnswerSize(int count) { return static_cast<size_t>(count) * 200 + 204; }

// ---------------------------------------------------------------------------------------------
// Callbacks

// Application event: (text 1, text 2, a, b, context handle) -> answer.
typedef int (*PFN_EngineAppEvent)(LPCSTR text1, LPCSTR text2, int a, int b, HENGINECTX handle);
// Font enumeration: one font (an ENUMLOGFONTEXW), its metrics, its type (RASTER_FONTTYPE for a
// font of fixed sizes) and the caller's context -> non-zero to go on.
typedef int (*PFN_EngineEnumFont)(const ENUMLOGFONTEXW* font, const TEXTMETRICW* metrics, int fontType, void* context);
// Symbology enumeration: one code record, its index and the number of records, the context.
typedef int (*PFN_EngineEnumCode)(const SEngineCodeInfo* code, int index, int count, void* context);
// Text measuring while a text or barcode is drawn: 1 and the size when it was written.
typedef int (*PFN_EngineMeasure)(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out, void* context);

// Input of escape SETMEASURECALLBACK (8265).
struct SEngineMeasureCallback {
  PFN_EngineMeasure pfnMeasure;
  void* pContext;
};
static_assert(sizeof(SEngineMeasureCallback) == 16);

// ---------------------------------------------------------------------------------------------
// Escape codes of D_EscapeW

enum : int {
  ENGINE_ESC_QUERYESCSUPPORT = 8,
  ENGINE_ESC_QUERYENGINETEXT = 8207,      // out: 256 bytes of ANSI text
  ENGINE_ESC_QUERYDATELANGUAGES = 8208,   // out: 256 bytes of ANSI text
  ENGINE_ESC_SETPRINTERNAME = 8220,       // in: printer name (wide), size = its length in characters
  ENGINE_ESC_QUERYVARIABLEFIELDS = 8229,  // answer non-zero: the engine takes named variable fields
  ENGINE_ESC_SETOBJECTNAME = 8234,        // in: WCHAR[32]
  ENGINE_ESC_SETPRINTERINFO = 8262,       // in: SEnginePrinterNames
  ENGINE_ESC_SETJOBMODE = 8263,           // in: int
  ENGINE_ESC_SYNCDOWNLOADEDFONTS = 8264,  // in: font list; out: font names
  ENGINE_ESC_SETMEASURECALLBACK = 8265,   // in: SEngineMeasureCallback
  // in: int, the output's size in bytes; out: what the context's labels carry of its device mode,
  // one "name: value" line each, as ANSI text with its terminator. The answer is that text's size
  // in bytes with the terminator; an output too small for it (or none) receives nothing
  ENGINE_ESC_QUERYSETTINGS = 8266,
  ENGINE_ESC_QUERYPRINTAREA = 8267,       // out: SEnginePrintArea
};
#define ENGINE_TEXT_ESCAPE_SIZE 256

// Capability groups of D_GetDrvCaps.
enum : int {
  ENGINE_CAPS_FONTS = 0,  // index 2: x magnifications, 3: y magnifications of the selected font
  ENGINE_CAPS_DATES = 5,  // date tokens, languages and offset units
};
// Indexes of D_DevCapsW.
enum : int {
  ENGINE_DC_MINEXTENT = 4,     // two ints: smallest paper width and length, 0.1 mm
  ENGINE_DC_MAXEXTENT = 5,     // two ints: largest paper width and length, 0.1 mm
  ENGINE_DC_PAPERSUPPORT = 19, // paper-support codes: their count, the codes as ints with a buffer
};
// Paper-support codes.
enum : int {
  ENGINE_PAPER_LABELGAP = 1,
  ENGINE_PAPER_CONTINUOUS = 2,
  ENGINE_PAPER_LABELMARK = 3,
};
// Flags of ForceWTD.
enum : unsigned {
  ENGINE_LOAD_DELAYED_FONTS = 1,
  ENGINE_LOAD_ALWAYS = 2,
  ENGINE_LOAD_BARCODE_RSS = 8,
};
// Output style of D_Output.
enum : WORD {
  ENGINE_OS_RECTANGLE = 6,
  ENGINE_OS_POLYLINE = 18,
};

// ---------------------------------------------------------------------------------------------
// Entry points

extern "C" {
typedef int (*PFN_D_CodeOutW)(HENGINECTX handle, POINT* position, LPCWSTR data, int count, int color, int flag,
                              int background);
typedef int (*PFN_D_DevCapsW)(HENGINECTX handle, LPCWSTR model, LPCWSTR port, int index, void* output,
                              void* reserved);
typedef void (*PFN_D_Disable)(HENGINECTX handle);
typedef HENGINECTX (*PFN_D_EnableDriverW)(SEngineDevMode* devMode, SEngineDeviceInfo* devInfo, LPCWSTR model,
                                          LPCWSTR output, void* reserved);
typedef int (*PFN_D_EndDoc)(HENGINECTX handle);
typedef int (*PFN_D_EndMultiplePage)(HENGINECTX handle);
typedef int (*PFN_D_EnumCodesW)(HENGINECTX handle, LPCWSTR filter, PFN_EngineEnumCode callback, void* context);
typedef int (*PFN_D_EnumFontsW)(HENGINECTX handle, LPCWSTR face, PFN_EngineEnumFont callback, void* context);
typedef int (*PFN_D_EscapeW)(HENGINECTX handle, int code, int inputSize, const void* input, void* output);
typedef int (*PFN_D_GetCodeMetricsW)(HENGINECTX handle, SEngineCodeMetrics* metrics);
typedef int (*PFN_D_GetDevModeW)(void* reserved, SEngineDevMode* devMode, LPCWSTR model, LPCWSTR port,
                                 LPCWSTR profilePath);
typedef int (*PFN_D_GetDrvCaps)(HENGINECTX handle, int group, int index);
typedef int (*PFN_D_GetHumanFontW)(HENGINECTX handle, LOGFONTW* font, LPCWSTR text);
typedef int (*PFN_D_GetTextExtW)(HENGINECTX handle, LPCWSTR text, int count);
typedef int (*PFN_D_GetTextMetricsW)(HENGINECTX handle, TEXTMETRICW* metrics);
typedef int (*PFN_D_Output)(HENGINECTX handle, WORD style, WORD count, POINT* points, int flag);
typedef int (*PFN_D_PatBlt)(HENGINECTX handle, POINT* position, SIZE* size, int rop);
typedef int (*PFN_D_PrintDIB)(HENGINECTX handle, POINT* position, SIZE* size, const void* bitmap, int rop);
typedef int (*PFN_D_RealizeDMW)(void* a, void* b, void* c, void* d);
typedef int (*PFN_D_ResetDriver)(HENGINECTX handle, SEngineDevMode* devMode, SEngineDeviceInfo* devInfo);
typedef int (*PFN_D_SelectCodeW)(HENGINECTX handle, const SEngineCodeInfo* code);
typedef int (*PFN_D_SelectFontW)(HENGINECTX handle, const LOGFONTW* font);
typedef int (*PFN_D_SELECTPEN)(HENGINECTX handle, const SEnginePen* pen);
typedef int (*PFN_D_SetCountry)(HENGINECTX handle, int country, int measurement, HFONT font);
typedef int (*PFN_D_SetupDlgW)(HENGINECTX handle, HWND parent, HWND parent2, SEngineDevMode* devMode, LPCWSTR model,
                               LPCWSTR port);
typedef void (*PFN_D_SetVarInfo)(HENGINECTX handle, int kind, void* reserved, const SEngineVarInfo* info);
typedef int (*PFN_D_StartDocW)(HENGINECTX handle, const DOCINFOW* docInfo);
typedef int (*PFN_D_StartMultiplePage)(HENGINECTX handle);
typedef int (*PFN_D_TextOutW)(HENGINECTX handle, POINT* position, LPCWSTR text, int count, int color, int opaque,
                              int background);
typedef void (*PFN_D_SetPFMessageBox)(void* a, void* b, void* c);
typedef void (*PFN_D_SetPFAppEvent)(void* a, void* b, void* c);
typedef void (*PFN_D_SetPFAppEventMT)(HENGINECTX handle, PFN_EngineAppEvent callback, void* reserved);
typedef void (*PFN_ForceWTD)(unsigned flags);
}

// The names an engine module must export, in the order the driver binds them.
inline constexpr const char* kEngineEntryPointNames[] = {
#define QV_ENGINE_ENTRY_POINT(name) "D_" #name,
#include "abi/EngineEntryPoints.def"
#undef QV_ENGINE_ENTRY_POINT
};
// The optional entry point bound after them.
inline constexpr const char* kEngineForceWTDName = "ForceWTD";
