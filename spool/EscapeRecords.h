// The input records of the driver's private escapes: packed little-endian byte records with
// 8-bit ANSI texts, as printing applications send them. The structs name the layouts; records
// are never read by casting them over the input bytes but decoded field by field from the
// escape's input, and only when the whole record lies within the input size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Win.h"

// Escape numbers of the record stream.
enum : int {
  ESCAPE_QUERYESCSUPPORT = 8,
  ESCAPE_SETCOPYCOUNT = 17,
  ESCAPE_PASSTHROUGH = 19,
  ESCAPE_SETCOUNTERFIELD = 121,
  ESCAPE_DRAWLINE = 131,
  ESCAPE_DRAWBARCODE = 143,
  ESCAPE_SETCUTTER = 150,
  ESCAPE_SELECTFORMAT = 230,
  ESCAPE_TEXTFIELD = 8001,
  ESCAPE_BEGINPICTURE = 8052,
  ESCAPE_ENDPICTURE = 8053,
  ESCAPE_BEGINSUPPRESS = 8070,
  ESCAPE_ENDSUPPRESS = 8071,
  ESCAPE_DEFINECOUNTER = 8080,
  ESCAPE_NULLESCAPE = 8120,
  ESCAPE_DOWNLOADSOFTFONT = 8142,
};

// Line kinds of a line record.
enum : int { LINE_HORIZONTAL = 1, LINE_VERTICAL = 2, LINE_DIAGONAL = 3, LINE_BOX = 4 };

// Flags of a soft-font record.
enum : uint32_t { SOFTFONTREC_DOWNLOAD_NOW = 1, SOFTFONTREC_REPLACE = 2 };

#pragma pack(push, 1)

// The counter field that the next object takes over.
struct SCounterField {
  int16_t nDigits;     // length of the counter text
  int16_t nRepeat;     // labels printed with each value
  int32_t nIncrement;  // per step
  BYTE Reserved8[7];   // zero
};

// A straight line or a box, in dots.
struct SLineRecord {
  int16_t x1;
  int16_t y1;
  int16_t x2;
  int16_t y2;
  BYTE bKind;          // 4 box; 1 to 3 line (the direction comes from the end points)
  uint16_t nWidth;     // dots
  uint16_t nReserved;  // zero
  int32_t nValue;      // handed unchanged to the device's line output
};

// The stored-format choice: mode 1 to 4 and a format number.
struct SFormatSelectRecord {
  int16_t nMode;
  int16_t nNumber;
};

// A TrueType font to be downloaded as a soft font.
struct SSoftFontRecord {
  uint32_t nFlags;  // SOFTFONTREC_*
  LOGFONTA lf;
  int32_t bFaceOnly;  // not 0: match entries by face name only
  char szName[32];
  char szSecondName[32];
};

// A counter defined by the application (sizes and positions in 0.01 mm, relative to the
// escape's origin).
struct SCounterDefRecord {
  uint16_t nType;          // 1 plain, 2 persistent
  uint16_t nFileOffset;    // from the record's start: the counters file name (ANSI, NUL-terminated)
  uint16_t nUnused4;
  uint16_t nKeyOffset;     // from the record's start: the counter's key name (ANSI, NUL-terminated)
  BYTE Unused8[2];
  int32_t nValue10;
  char szFaceName[32];
  int32_t nCharWidth;
  int32_t nCharHeight;
  int32_t x;
  int32_t y;
  int32_t nRotation;       // tenths of a degree
  int32_t nValue66;
  int32_t nValue70;
  int32_t nDigits;
  char chFill;             // fill character of the leading places
  int32_t nStart;
  int32_t nStep;
  int32_t nPerStep;        // labels per step
  uint16_t bWrap;
  int32_t nLimit;
};

// A picture drawn between BEGINPICTURE and ENDPICTURE (positions and sizes in 0.01 mm,
// relative to the escape's origin).
struct SPictureRecord {
  BYTE Reserved0[4];
  char szName[32];
  char szPath[144];
  int32_t x;
  int32_t y;
  int32_t nWidth;
  int32_t nHeight;
  int32_t nAngle;  // tenths of a degree
  BYTE Reserved200[4];
};

// A text placed in a field rectangle; its text lies at an offset inside the escape's input.
struct STextFieldRecord {
  BYTE Reserved0[4];
  int32_t nKind;        // 4: a variable field handed to the device; else printed
  int32_t bStatic;      // 0: variable content
  RECT rcField;         // dots
  int32_t nAlignment;   // bits 0-1 horizontal (0 left, 1 centred, 2 right), bits 2-3 vertical (0, 4, 8)
  LOGFONTA lf;
  BYTE Reserved92[4];
  int32_t nBaseline;    // from the field's top to the text's baseline, dots
  BYTE Reserved100[45];
  int32_t nTextColor;
  int32_t nBackColor;
  RECT rcCell;          // dots
  BYTE Reserved169[4];
  uint32_t nTextOffset; // from the record's start
  int32_t nTextLength;  // bytes
};

#pragma pack(pop)

static_assert(sizeof(SCounterField) == 15);
static_assert(offsetof(SCounterField, nDigits) == 0 && offsetof(SCounterField, nRepeat) == 2 &&
              offsetof(SCounterField, nIncrement) == 4 && offsetof(SCounterField, Reserved8) == 8);

static_assert(sizeof(SLineRecord) == 17);
static_assert(offsetof(SLineRecord, x1) == 0 && offsetof(SLineRecord, y1) == 2 && offsetof(SLineRecord, x2) == 4 &&
              offsetof(SLineRecord, y2) == 6 && offsetof(SLineRecord, bKind) == 8 &&
              offsetof(SLineRecord, nWidth) == 9 && offsetof(SLineRecord, nReserved) == 11 &&
              offsetof(SLineRecord, nValue) == 13);

static_assert(sizeof(SFormatSelectRecord) == 4);
static_assert(offsetof(SFormatSelectRecord, nMode) == 0 && offsetof(SFormatSelectRecord, nNumber) == 2);

static_assert(sizeof(SSoftFontRecord) == 132);
static_assert(offsetof(SSoftFontRecord, nFlags) == 0 && offsetof(SSoftFontRecord, lf) == 4 &&
              offsetof(SSoftFontRecord, bFaceOnly) == 64 && offsetof(SSoftFontRecord, szName) == 68 &&
              offsetof(SSoftFontRecord, szSecondName) == 100);

static_assert(sizeof(SCounterDefRecord) == 97);
static_assert(offsetof(SCounterDefRecord, nType) == 0 && offsetof(SCounterDefRecord, nFileOffset) == 2 &&
              offsetof(SCounterDefRecord, nUnused4) == 4 && offsetof(SCounterDefRecord, nKeyOffset) == 6 &&
              offsetof(SCounterDefRecord, nValue10) == 10 && offsetof(SCounterDefRecord, szFaceName) == 14);
static_assert(offsetof(SCounterDefRecord, nCharWidth) == 46 && offsetof(SCounterDefRecord, nCharHeight) == 50 &&
              offsetof(SCounterDefRecord, x) == 54 && offsetof(SCounterDefRecord, y) == 58 &&
              offsetof(SCounterDefRecord, nRotation) == 62 && offsetof(SCounterDefRecord, nValue66) == 66 &&
              offsetof(SCounterDefRecord, nValue70) == 70 && offsetof(SCounterDefRecord, nDigits) == 74);
static_assert(offsetof(SCounterDefRecord, chFill) == 78 && offsetof(SCounterDefRecord, nStart) == 79 &&
              offsetof(SCounterDefRecord, nStep) == 83 && offsetof(SCounterDefRecord, nPerStep) == 87 &&
              offsetof(SCounterDefRecord, bWrap) == 91 && offsetof(SCounterDefRecord, nLimit) == 93);

static_assert(sizeof(SPictureRecord) == 204);
static_assert(offsetof(SPictureRecord, szName) == 4 && offsetof(SPictureRecord, szPath) == 36 &&
              offsetof(SPictureRecord, x) == 180 && offsetof(SPictureRecord, y) == 184 &&
              offsetof(SPictureRecord, nWidth) == 188 && offsetof(SPictureRecord, nHeight) == 192 &&
              offsetof(SPictureRecord, nAngle) == 196 && offsetof(SPictureRecord, Reserved200) == 200);

static_assert(sizeof(STextFieldRecord) == 181);
static_assert(offsetof(STextFieldRecord, nKind) == 4 && offsetof(STextFieldRecord, bStatic) == 8 &&
              offsetof(STextFieldRecord, rcField) == 12 && offsetof(STextFieldRecord, nAlignment) == 28 &&
              offsetof(STextFieldRecord, lf) == 32 && offsetof(STextFieldRecord, nBaseline) == 96);
static_assert(offsetof(STextFieldRecord, nTextColor) == 145 && offsetof(STextFieldRecord, nBackColor) == 149 &&
              offsetof(STextFieldRecord, rcCell) == 153 && offsetof(STextFieldRecord, nTextOffset) == 173 &&
              offsetof(STextFieldRecord, nTextLength) == 177);

// ---- Decoding -------------------------------------------------------------------------------
// Each decoder answers nullopt when the input is null or shorter than the record; the record's
// fixed texts come back NUL-terminated within their fields.

std::optional<SCounterField> DecodeCounterField(const BYTE* input, DWORD size);
std::optional<SLineRecord> DecodeLineRecord(const BYTE* input, DWORD size);
std::optional<SFormatSelectRecord> DecodeFormatSelectRecord(const BYTE* input, DWORD size);
std::optional<SSoftFontRecord> DecodeSoftFontRecord(const BYTE* input, DWORD size);
// An ANSI logical font of 60 bytes at `at`: fields that lie outside the reader are 0, the face
// name is terminated within its field.
class CRecordReader;
void ReadLogFontA(const CRecordReader& r, size_t at, LOGFONTA& lf);

// A counter definition with its two names, which lie at offsets inside the input.
struct SCounterDefData {
  SCounterDefRecord Rec = {};
  std::string strFileName;  // ANSI
  std::string strKeyName;   // ANSI
};
// nullopt also when a name's offset lies outside the input or the name has no terminator
// inside it.
std::optional<SCounterDefData> DecodeCounterDefRecord(const BYTE* input, DWORD size);

// A picture record: the whole 204 bytes, no more and no less.
std::optional<SPictureRecord> DecodePictureRecord(const BYTE* input, DWORD size);
// A text-field record with its text, which must lie within the input.
struct STextFieldData {
  STextFieldRecord Rec = {};
  std::string strText;  // ANSI, the record's length in bytes (may hold NULs)
};
std::optional<STextFieldData> DecodeTextFieldRecord(const BYTE* input, DWORD size);

// The ANSI text at offset, ending at its NUL; nullopt when the offset lies outside the size or
// no NUL follows it within the size.
std::optional<std::string> ReadAnsiText(const BYTE* input, DWORD size, size_t offset);
// The ANSI text of a fixed field: up to its first NUL, at most size - 1 characters.
std::string AnsiFieldText(const char* field, size_t size);
// An ANSI text (count bytes) as wide text in the system code page.
CStringW AnsiToWide(const char* text, int count);
