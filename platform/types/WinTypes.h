// Basic types, handles, geometry records and error codes of the platform interface.
// Text is UTF-16 (WCHAR is char16_t); LONG and DWORD are 32-bit, as the driver's records expect.
#pragma once

#include <cstddef>
#include <cstdint>

// Defines the shared vocabulary of the platform interface: fixed-width integers, pointer-sized
// message parameters, opaque handles, plain records and numeric codes. Nothing here runs;
// typedefs, macros and static_asserts do the work. Records are exchanged by memory layout, so the
// asserts pin sizes and offsets, and a member that is moved or retyped in such a record fails the
// build instead of shifting the data. The packing macros have matching splitters: what MAKELONG
// joins, LOWORD and HIWORD take apart.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
// Message parameters are as wide as a pointer, so a record's address can travel in them. WPARAM is
// unsigned and LPARAM signed: an index of -1 passed in WPARAM has to be cast back to a signed type
// before it is compared with zero.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef char CHAR;
// A distinct 16-bit type, not wchar_t, which is 32 bits wide on Linux; literals are therefore
// written u"..." and not L"...".
typedef char16_t WCHAR;
typedef WCHAR TCHAR;
typedef float FLOAT;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef UINT* PUINT;
typedef DWORD* PDWORD;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
typedef DWORD LCID;
typedef WORD LANGID;
typedef LONG HRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef int errno_t;

// Handles are opaque pointers; each kind is its own type so that they do not mix silently.
#define QV_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  typedef struct name##__* name
// Being void*, this type takes the typed handles below by implicit conversion, but going back
// needs a cast.
typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
QV_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
QV_DECLARE_HANDLE(HWND);
QV_DECLARE_HANDLE(HDC);
QV_DECLARE_HANDLE(HKEY);
QV_DECLARE_HANDLE(HRSRC);
QV_DECLARE_HANDLE(HFONT);
QV_DECLARE_HANDLE(HBITMAP);
QV_DECLARE_HANDLE(HBRUSH);
QV_DECLARE_HANDLE(HPEN);
QV_DECLARE_HANDLE(HMENU);
QV_DECLARE_HANDLE(HICON);
QV_DECLARE_HANDLE(HGDIOBJ_);
QV_DECLARE_HANDLE(HPALETTE);
QV_DECLARE_HANDLE(HRGN);
QV_DECLARE_HANDLE(HCURSOR_);
QV_DECLARE_HANDLE(HIMAGELIST);
QV_DECLARE_HANDLE(HPROPSHEETPAGE);
// A void pointer rather than a kind of its own, so fonts, pens, brushes and bitmaps pass as this
// type without a cast.
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HICON HCURSOR;
typedef HKEY* PHKEY;

typedef INT_PTR (*FARPROC)();

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Different from null: a test against nullptr does not catch it, so code must compare with the
// value its call uses for failure.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define MAX_PATH 260

// Going through DWORD_PTR cuts signed and 64-bit values by bits: for 0x12345678 this gives 0x5678
// and HIWORD gives 0x1234. The results are unsigned, so a coordinate that may be negative needs a
// further cast to short.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// Takes the low word first: MAKELONG(0x5678, 0x1234) is 0x12345678. Both halves are cut to 16 bits
// before joining, so a negative low half does not spill sign bits into the high one. A high half
// of 0x8000 or more makes the result negative.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// Carries a 16-bit number in a pointer-typed argument, so the result must not be dereferenced.
// IS_INTRESOURCE recognises such a value because nothing is set above bit 15, as with 101; null
// passes that test too.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
// The primary language fills the low 10 bits and the sublanguage goes above them: MAKELANGID(0x09,
// 0x01) is 0x0400 | 0x09 = 0x0409.
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// Right and bottom lie just outside the area, so the width is right - left and the height bottom -
// top; equal edges mean empty. Four LONGs in this order also let the record be handled as two
// POINTs, its corners.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct POINTL {
  LONG x;
  LONG y;
};
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct SIZEL {
  LONG cx;
  LONG cy;
};
typedef POINT* LPPOINT;
typedef SIZE* LPSIZE;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);

// One 64-bit count of 100-nanosecond steps in two halves. The record is aligned for 4 bytes, not
// 8, so join the halves by shift and or rather than reading it through a 64-bit pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);

// 64-bit integers in the platform's two-halves form (file sizes and positions).
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  // Overlays the halves, with LowPart first as on a little-endian machine: LowPart 0 and HighPart
  // 1 read here as 4294967296. HighPart is signed, so a negative position has its sign there.
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef ULARGE_INTEGER* PULARGE_INTEGER;
static_assert(sizeof(LARGE_INTEGER) == 8 && sizeof(ULARGE_INTEGER) == 8);

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Error codes (the values the platform reports through GetLastError).
enum : DWORD {
  // The unnamed enum is based on DWORD, so its names compare with error values without a sign
  // mismatch. Entries are not sorted by number, and two names for one number compile silently, as
  // this one and the next do.
  ERROR_SUCCESS = 0,
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_BAD_FORMAT = 11,
  ERROR_INVALID_DATA = 13,
  ERROR_OUTOFMEMORY = 14,
  ERROR_INVALID_DRIVE = 15,
  ERROR_NO_MORE_FILES = 18,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_GEN_FAILURE = 31,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BROKEN_PIPE = 109,
  ERROR_DISK_FULL = 112,
  ERROR_CALL_NOT_IMPLEMENTED = 120,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_INVALID_NAME = 123,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_BAD_PATHNAME = 161,
  ERROR_BUSY = 170,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_DLL_INIT_FAILED = 1114,
  ERROR_ENVVAR_NOT_FOUND = 203,
  ERROR_MORE_DATA = 234,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_INVALID_IMAGE_HASH = 577,
  ERROR_OPERATION_ABORTED = 995,
  ERROR_IO_PENDING = 997,
  ERROR_NOACCESS = 998,
  ERROR_INVALID_FLAGS = 1004,
  ERROR_BADKEY = 1010,
  ERROR_CANTOPEN = 1011,
  ERROR_CANTREAD = 1012,
  ERROR_CANTWRITE = 1013,
  ERROR_REGISTRY_CORRUPT = 1015,
  ERROR_KEY_DELETED = 1018,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
  ERROR_RESOURCE_DATA_NOT_FOUND = 1812,
  ERROR_RESOURCE_TYPE_NOT_FOUND = 1813,
  ERROR_RESOURCE_NAME_NOT_FOUND = 1814,
  ERROR_RESOURCE_LANG_NOT_FOUND = 1815,
  ERROR_NO_UNICODE_TRANSLATION = 1113,
  ERROR_INVALID_PRINTER_NAME = 1801,
  ERROR_PRINTER_ALREADY_EXISTS = 1802,
  ERROR_INVALID_PRINTER_COMMAND = 1803,
  ERROR_INVALID_DATATYPE = 1804,
  ERROR_INVALID_ENVIRONMENT = 1805,
  ERROR_UNKNOWN_PRINTER_DRIVER = 1797,
  ERROR_UNKNOWN_PRINTPROCESSOR = 1798,
  ERROR_INVALID_SEPARATOR_FILE = 1799,
  ERROR_INVALID_PRIORITY = 1800,
  ERROR_INVALID_FORM_NAME = 1902,
  ERROR_INVALID_FORM_SIZE = 1903,
  ERROR_ALREADY_WAITING = 1904,
  ERROR_PRINTER_DELETED = 1905,
  ERROR_INVALID_PRINTER_STATE = 1906,
  ERROR_SPOOL_FILE_NOT_FOUND = 3002,
  ERROR_PRINTER_DRIVER_IN_USE = 3001,
  ERROR_UNKNOWN_PORT = 1796,
  ERROR_NOT_FOUND = 1168,
  ERROR_PROCESS_ABORTED = 1067,
  ERROR_TIMEOUT = 1460,
  ERROR_BAD_NETPATH = 53,
  ERROR_NETWORK_UNREACHABLE = 1231,
  ERROR_CONNECTION_REFUSED = 1225,
  ERROR_RPC_S_SERVER_UNAVAILABLE = 1722,
  ERROR_NOT_READY = 21,
  ERROR_DEVICE_NOT_CONNECTED = 1167,
  ERROR_PIPE_NOT_CONNECTED = 233,
  ERROR_INVALID_LEVEL = 124,
  ERROR_PRINT_CANCELLED = 63,
  ERROR_NETNAME_DELETED = 64,
  ERROR_SEM_TIMEOUT = 121,
  // The layer's own (the customer bit set): a job reached its printer but its record could not say
  // so afterwards.
  QV_ERROR_PRINTED_NOT_RECORDED = 0x20000100u,
  // The layer's own: a socket port's printer was handed the whole job but did not end the
  // connection within the close time.
  QV_ERROR_PRINTER_KEPT_OPEN = 0x20000103u,
  ERROR_HOST_UNREACHABLE = 1232,
  ERROR_SPL_NO_STARTDOC = 3003,
  ERROR_PRINTER_NOT_FOUND = 3012,
  ERROR_INVALID_ACCESS = 12,
  ERROR_CURRENT_DIRECTORY = 16,
  ERROR_NOT_SAME_DEVICE = 17,
  ERROR_WRITE_PROTECT = 19,
  ERROR_SEEK = 25,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_NEGATIVE_SEEK = 131,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_DIRECTORY = 267,
  ERROR_IO_DEVICE = 1117,
  ERROR_CANT_ACCESS_FILE = 1920,
  ERROR_CANT_RESOLVE_FILENAME = 1921,
  ERROR_FILE_TOO_LARGE = 223,
  ERROR_DISCARDED = 157,
  ERROR_NOT_LOCKED = 158,
  ERROR_CLIPBOARD_NOT_OPEN = 1418,
};

#define S_OK (static_cast<HRESULT>(0))
// A success code despite its name: SUCCEEDED(S_FALSE) is true, so callers that need the difference
// must compare with S_OK.
#define S_FALSE (static_cast<HRESULT>(1))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
// Has the form HRESULT_FROM_WIN32 builds: ERROR_OUTOFMEMORY is 14, or 0x0E, and 0x80070000 | 0x0E
// is this value. E_INVALIDARG follows from ERROR_INVALID_PARAMETER, 87 or 0x57, in the same way.
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
// A platform error code as an HRESULT (facility Win32), as the platform forms it.
#define HRESULT_FROM_WIN32(x) \
  (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) \
                                : static_cast<HRESULT>((static_cast<DWORD>(x) & 0xFFFFu) | 0x80070000u))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// The platform layer's exported functions use the plain C++ calling convention of this machine.
#define WINAPI
#define CALLBACK
#define APIENTRY

// Logical fonts, text metrics and document information as the graphics interface lays them out
// (64-bit layouts; the printer-language engines exchange these records with the driver).
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define FW_NORMAL 400
#define FW_BOLD 700
// Pitch sits in the low two bits of lfPitchAndFamily and family in the high four, so they are
// joined with |: FF_ROMAN | VARIABLE_PITCH is 0x12.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define OUT_DEVICE_PRECIS 5
#define PROOF_QUALITY 2

// Five LONGs take bytes 0 to 19, eight BYTEs 20 to 27 and the name 64 bytes from 28, which makes
// 92. A negative lfHeight asks for a character height, a positive one for a cell height, which
// includes the internal leading.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW* PLOGFONTW;
typedef LOGFONTW* LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfItalic) == 20 &&
              offsetof(LOGFONTW, lfPitchAndFamily) == 27 && offsetof(LOGFONTW, lfFaceName) == 28);

// The same font description with an ANSI face name.
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA* PLOGFONTA;
typedef LOGFONTA* LPLOGFONTA;
static_assert(sizeof(LOGFONTA) == 60 && offsetof(LOGFONTA, lfPitchAndFamily) == 27 && offsetof(LOGFONTA, lfFaceName) == 28);

// The LOGFONTW comes first so that a pointer to it can be cast to this record. The offsets follow
// from the name sizes: 92 + 128 = 220, + 64 = 284, + 64 = 348.
struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
};
static_assert(sizeof(ENUMLOGFONTEXW) == 348 && offsetof(ENUMLOGFONTEXW, elfFullName) == 92 &&
              offsetof(ENUMLOGFONTEXW, elfStyle) == 220 && offsetof(ENUMLOGFONTEXW, elfScript) == 284);

// Eleven LONGs end at byte 44, four WCHARs at 52 and five BYTEs at 57; alignment to 4 pads the
// record to 60.
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICW* LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmFirstChar) == 44 &&
              offsetof(TEXTMETRICW, tmItalic) == 52 && offsetof(TEXTMETRICW, tmPitchAndFamily) == 55 &&
              offsetof(TEXTMETRICW, tmCharSet) == 56);

typedef int* LPINT;
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define FW_DONTCARE 0
#define DEFAULT_PITCH 0
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
// tmPitchAndFamily bits. TMPF_FIXED_PITCH set means a VARIABLE-pitch font.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08
// ntmFlags bits.
#define NTM_ITALIC 0x00000001u
#define NTM_BOLD 0x00000020u
#define NTM_REGULAR 0x00000040u
#define NTM_NONNEGATIVE_AC 0x00010000u
#define NTM_PS_OPENTYPE 0x00020000u
#define NTM_TT_OPENTYPE 0x00040000u

// The text metrics of the font enumeration, with the outline's design facts (in font units). The
// text metrics are the leading 57 bytes; the design facts start after the base's tail padding.
struct NEWTEXTMETRICW : TEXTMETRICW {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
typedef NEWTEXTMETRICW* LPNEWTEXTMETRICW;
static_assert(sizeof(NEWTEXTMETRICW) == 76 && offsetof(NEWTEXTMETRICW, tmHeight) == 0 &&
              offsetof(NEWTEXTMETRICW, tmFirstChar) == 44 && offsetof(NEWTEXTMETRICW, tmItalic) == 52 &&
              offsetof(NEWTEXTMETRICW, tmCharSet) == 56 &&
              offsetof(NEWTEXTMETRICW, ntmFlags) == 60 && offsetof(NEWTEXTMETRICW, ntmSizeEM) == 64 &&
              offsetof(NEWTEXTMETRICW, ntmCellHeight) == 68 && offsetof(NEWTEXTMETRICW, ntmAvgWidth) == 72);

// Two bit sets, 128 bits for Unicode ranges and 64 for code pages. Bit n is found in element n /
// 32 at position n % 32.
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
static_assert(sizeof(FONTSIGNATURE) == 24 && offsetof(FONTSIGNATURE, fsCsb) == 16);

struct NEWTEXTMETRICEXW {
  NEWTEXTMETRICW ntmTm;
  FONTSIGNATURE ntmFontSig;
};
static_assert(sizeof(NEWTEXTMETRICEXW) == 100 && offsetof(NEWTEXTMETRICEXW, ntmFontSig) == 76);

struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
};
typedef ENUMLOGFONTW* LPENUMLOGFONTW;
static_assert(sizeof(ENUMLOGFONTW) == 284 && offsetof(ENUMLOGFONTW, elfFullName) == 92 &&
              offsetof(ENUMLOGFONTW, elfStyle) == 220);

// Widths of one character: the space before the black box, the box, the space after it.
struct ABC {
  // The outer spaces may be negative where a glyph overhangs its cell. The advance is the sum of
  // the three, for example -1 + 8 + 2 = 9; abcB is unsigned, so cast it to int first or a negative
  // total becomes a huge number.
  int abcA;
  UINT abcB;
  int abcC;
};
typedef ABC* LPABC;
static_assert(sizeof(ABC) == 12 && offsetof(ABC, abcB) == 4 && offsetof(ABC, abcC) == 8);

// The font-enumeration callback: for outline fonts the records are an ENUMLOGFONTW (or
// ENUMLOGFONTEXW) and a NEWTEXTMETRICW (or NEWTEXTMETRICEXW). Answer 0 to stop.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM data);

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFOW* LPDOCINFOW;
static_assert(sizeof(DOCINFOW) == 40 && offsetof(DOCINFOW, lpszDocName) == 8 &&
              offsetof(DOCINFOW, lpszOutput) == 16 && offsetof(DOCINFOW, lpszDatatype) == 24 &&
              offsetof(DOCINFOW, fwType) == 32);

// Raster operations of the bitmap and pattern calls.
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 are the operation's truth table over pattern 0xF0, source 0xCC and destination
// 0xAA. So this one has 0xCC | 0xAA = 0xEE, SRCAND 0xCC & 0xAA = 0x88, NOTSRCCOPY the inverse of
// 0xCC, 0x33, and PATCOPY the pattern's own 0xF0.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define NOTSRCCOPY 0x00330008u
#define PATCOPY 0x00F00021u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
