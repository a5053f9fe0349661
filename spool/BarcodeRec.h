// The packed barcode record: 61 bytes, followed by its data and optional blocks. The same
// 61-byte layout is used for the model's barcode definitions. Records from outside are copied
// into an SBarcodeRec with memcpy after their size was checked, never read through a cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Win.h"

#pragma pack(push, 1)
struct SBarcodeRec {
  BYTE bSkip;           // not 0: the record is not printed
  BYTE bType;           // 1-73
  int16_t nX;           // dots, or 0.01 mm in metric units
  int16_t nY;
  uint16_t nRotation;   // tenths of a degree
  uint16_t nHeight;     // dots, or 0.01 mm in metric units
  BYTE Reserved10[2];
  BYTE bBuilt;          // 1 in records the system builds
  BYTE bNarrow;         // dots (metric: bytes 13-14 are one u16 in 0.001 mm)
  BYTE bNarrowHigh;
  BYTE bWide;
  BYTE bWideHigh;
  BYTE Reserved17[5];
  BYTE bHumanReadable;
  BYTE Reserved23[2];
  int32_t nColor;       // handed unchanged to the engine
  uint64_t nDataAddress;  // 0: the data follows the record at offset 61
  uint16_t nDataLength;
  // Counter field: digit count, repeat count, increment, 7 zero bytes; all zero: no counter.
  uint16_t nCounterDigits;
  uint16_t nCounterRepeat;
  int32_t nCounterIncrement;
  BYTE CounterReserved[7];
  BYTE bStatic;         // part of a stored format's static content
  uint16_t wBlockFlags; // bit 0 24-byte block, bit 1 42-byte block, bit 2 56-byte block, bit 3 text block
  int32_t nUnitFlags;   // bit 0: metric units
};
#pragma pack(pop)
static_assert(sizeof(SBarcodeRec) == 61);
static_assert(offsetof(SBarcodeRec, bType) == 1 && offsetof(SBarcodeRec, nX) == 2 && offsetof(SBarcodeRec, nY) == 4 &&
              offsetof(SBarcodeRec, nRotation) == 6 && offsetof(SBarcodeRec, nHeight) == 8 &&
              offsetof(SBarcodeRec, bBuilt) == 12 && offsetof(SBarcodeRec, bNarrow) == 13 &&
              offsetof(SBarcodeRec, bWide) == 15 && offsetof(SBarcodeRec, bHumanReadable) == 22 &&
              offsetof(SBarcodeRec, nColor) == 25 && offsetof(SBarcodeRec, nDataAddress) == 29 &&
              offsetof(SBarcodeRec, nDataLength) == 37 && offsetof(SBarcodeRec, nCounterDigits) == 39 &&
              offsetof(SBarcodeRec, nCounterRepeat) == 41 && offsetof(SBarcodeRec, nCounterIncrement) == 43 &&
              offsetof(SBarcodeRec, bStatic) == 54 && offsetof(SBarcodeRec, wBlockFlags) == 55 &&
              offsetof(SBarcodeRec, nUnitFlags) == 57);

constexpr int kBarcodeRecSize = 61;
enum : uint16_t {
  kBarcodeBlock24 = 1,
  kBarcodeBlock42 = 2,
  kBarcodeBlock56 = 4,
  kBarcodeTextBlock = 8,
};

// What the output passes along with a record: the device's copies of the optional blocks
// (all-zero copies when absent), where each block lay in the record, and a present flag each.
struct SBarcodeExtra {
  BYTE Block24[24] = {};
  BYTE Block42[42] = {};
  BYTE Block56[56] = {};
  const BYTE* pBlock24 = nullptr;
  const BYTE* pBlock42 = nullptr;
  const BYTE* pBlock56 = nullptr;
  int bHas24 = 0;
  int bHas42 = 0;
  int bHas56 = 0;
};

// One barcode as the output works on it: the record copy, its data (within the caller's
// buffer, or the output's own copy) and the blocks.
struct SBarcodeJob {
  SBarcodeRec Rec = {};
  const BYTE* pData = nullptr;
  int nData = 0;
  SBarcodeExtra Extra;
};

// The job's data as 8-bit text (empty without data).
inline std::string_view RecordData(const SBarcodeJob& job) {
  return job.pData && job.nData > 0
             ? std::string_view(reinterpret_cast<const char*>(job.pData), static_cast<size_t>(job.nData))
             : std::string_view();
}

// Rotation in tenths of a degree rounded to a quadrant: ((angle + 450) / 900) modulo 4.
int RotationQuadrant(int angle);
// That quadrant times 900.
int RoundAngleToQuadrant(int angle);

// Offsets inside the optional blocks that the output reads and converts.
enum : size_t {
  kBlock24OwnLength = 4,     // u16
  kBlock24SymbolChars = 16,  // i32: number of symbol characters
  kBlock42OwnLength = 0,     // u16
  kBlock42Along = 2,         // i32: length along the bars' direction of travel
  kBlock42Across = 6,        // i32: length across it
  kBlock56OwnLength = 0,     // i32
  kBlock56Module = 4,        // i32: module size
  kBlock56LengthY = 8,       // i32
  kBlock56Param16 = 16,
  kBlock56Param20 = 20,
  kBlock56Width = 28,        // i32: symbol width
  kBlock56Height = 32,       // i32: symbol height
  kBlock56Params36 = 36,     // five i32 up to 52
};

// Little-endian field access on a block copy (offset + width must lie within the block).
int32_t GetBlockInt(const BYTE* block, size_t offset);
void SetBlockInt(BYTE* block, size_t offset, int32_t value);
uint16_t GetBlockWord(const BYTE* block, size_t offset);
void SetBlockWord(BYTE* block, size_t offset, uint16_t value);

// Why a record is refused by ParseBarcodeRecord.
enum class EBarcodeRecordError {
  None,
  TooShort,       // fewer bytes than the 61-byte record
  DataOutside,    // the data reaches beyond the bytes given
  BlockOutside,   // a present block (or the span its own length gives) reaches beyond them
  BlockLength,    // a block's own length is 0, negative or shorter than the block
};

// Reads a record that came from outside with its data and blocks from `size` bytes: the record
// is copied, its data is taken from offset 61 (the address field means nothing here and is
// cleared), and the present 24-, 42- and 56-byte blocks are copied in that order, each starting
// where the one before it ends by its own length. Nothing outside the bytes is read; on a
// refusal the job is left cleared and the reason is answered. The job's data points into
// `bytes`, which must outlive it.
EBarcodeRecordError ParseBarcodeRecord(const BYTE* bytes, size_t size, SBarcodeJob& job);

// Options of the human-readable layout.
enum : int {
  kHumanReadableTestText = 1,  // reserve room for descenders only when the text has a "g" or "y"
  kHumanReadableAbove = 2,     // the text above the bars instead of below them
};
// Offsets in the 24-byte block of the human-readable characters.
enum : size_t {
  kBlock24HumanCount = 8,    // i32: count of human-readable characters
  kBlock24HumanOffset = 12,  // i32: their offset (16-bit each) from the block's start
};

class CDev;
// Whether the barcode-font dialog shows and enables the control `id` for a barcode type.
int IsBarcodeControlShown(CDev& dev, int type, int id);
