// The spool record stream that the graphics module writes and the despooling device reads: the
// record header, the layout of every record body, a bounds-checked little-endian reader over
// one body, and the decoded forms of the bodies that the record handlers receive.
//
// A body field that refers to another part of the same body is an 8-byte slot whose low 32 bits
// hold the part's offset from the body start. The reader resolves a slot only after checking
// that the whole part (offset plus count times element size) lies inside the body, so a handler
// never sees an address outside the record. The layout structs below name offsets only; bodies
// are never read by casting them over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "platform/spooler/DevMode.h"
#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

// Command codes of the record header.
enum : uint32_t {
  DRVOUT_STARTDOC = 1,
  DRVOUT_STARTPAGE = 2,
  DRVOUT_ENDPAGE = 3,
  DRVOUT_ENDDOC = 4,
  DRVOUT_PAGEGRAPHICS = 5,
  DRVOUT_TEXTOUT = 7,
  DRVOUT_ESCAPE = 8,
  DRVOUT_POLYLINE = 10,
  DRVOUT_SELECTFONT = 11,
  DRVOUT_FONTTEXT = 12,
};

// The header in front of every record; the body of nLength bytes follows it directly.
struct SDrvOutHdr {
  uint32_t nCommand;
  uint32_t nLength;  // body bytes; 0 = no body
};
static_assert(sizeof(SDrvOutHdr) == 8 && offsetof(SDrvOutHdr, nCommand) == 0 && offsetof(SDrvOutHdr, nLength) == 4);

// Bodies this long or longer are refused: their bytes are read past without being stored.
inline constexpr uint32_t kMaxRecordLength = 0x7FFFFFFFu;
// The most bytes of one page's records (headers and bodies) that the despooling device keeps to
// run again, for a page it prints a copy at a time; a page of more prints as one page the
// printer copies.
inline constexpr size_t kMaxReplayedPageBytes = 16 * 1024 * 1024;
// The first body buffer of a stream.
inline constexpr uint32_t kInitialRecordCapacity = 1024;

// An offset slot: low 32 bits the offset from the body start.
struct SRecordSlot {
  uint32_t nOffset;
  uint32_t nHigh;
};
static_assert(sizeof(SRecordSlot) == 8 && alignof(SRecordSlot) == 4);

// STARTDOC: kind 0 starts the document, any other kind carries a new device mode for it.
struct SDocRecord {
  uint32_t nKind;
  uint8_t Unused4[68];
  SRecordSlot DevMode;  // public part followed by the private part; 0 = none
  uint32_t nUnused80;
  SRecordSlot Name;  // UTF-16, NUL-terminated; 0 = none
};
static_assert(sizeof(SDocRecord) == 92 && offsetof(SDocRecord, Unused4) == 4);
static_assert(offsetof(SDocRecord, DevMode) == 72 && offsetof(SDocRecord, nUnused80) == 80 &&
              offsetof(SDocRecord, Name) == 84);

// PAGEGRAPHICS: a band of the page raster; its rows follow from offset 20, each of
// (right + 7) / 8 - left / 8 bytes, most significant bit first, 1 = white.
struct SGraphicsRecord {
  int32_t left;
  int32_t top;
  int32_t right;   // exclusive
  int32_t bottom;  // exclusive
  int32_t nUnused16;
};
static_assert(sizeof(SGraphicsRecord) == 20 && offsetof(SGraphicsRecord, top) == 4 &&
              offsetof(SGraphicsRecord, right) == 8 && offsetof(SGraphicsRecord, bottom) == 12 &&
              offsetof(SGraphicsRecord, nUnused16) == 16);

// One glyph of a TEXTOUT record, and one rectangle of its two rectangle arrays.
struct SGlyphRecord {
  int32_t nChar;
  int32_t x;
  int32_t y;
  int32_t nAdvance;
};
static_assert(sizeof(SGlyphRecord) == 16 && offsetof(SGlyphRecord, x) == 4 && offsetof(SGlyphRecord, y) == 8 &&
              offsetof(SGlyphRecord, nAdvance) == 12);
inline constexpr size_t kRecordRectSize = 16;

// The kinds of a text (STextRecord::nKind); any other kind is text in the database font nFontIndex.
enum : int32_t {
  kTextKindCounterFont = 5,  // text in the counter font nCounterFont
  kTextKindOwnFont = 6,      // text with its own LOGFONTW: no database font is used
};

// TEXTOUT: a 140-byte header; its arrays lie where their slots say.
struct STextRecord {
  int32_t nFontIndex;  // negative: no device font
  int32_t nKind;       // kTextKindCounterFont, kTextKindOwnFont or another (a database font)
  int32_t nCounterFont;
  int32_t Magnification[2];
  int32_t Scale[2];
  int32_t ScaleBase[2];
  int32_t nQuadrant;
  uint32_t nFlags;  // bit 0: justification mode 1, else 2
  int32_t nAttribute;
  int32_t nItalic;
  int32_t nBold;
  int32_t CellBox[4];
  int32_t nTextColor;
  int32_t nBackColor;
  int32_t nHeight;
  int32_t nAveWidth;
  int32_t nAscent;
  int32_t nDescent;
  uint32_t nGlyphs;
  SRecordSlot Glyphs;
  uint32_t nRects1;
  SRecordSlot Rects1;
  uint32_t nRects2;
  SRecordSlot Rects2;
  SRecordSlot LogFont;  // kind 6 only
};
static_assert(sizeof(STextRecord) == 140);
static_assert(offsetof(STextRecord, nKind) == 4 && offsetof(STextRecord, nCounterFont) == 8 &&
              offsetof(STextRecord, Magnification) == 12 && offsetof(STextRecord, Scale) == 20 &&
              offsetof(STextRecord, ScaleBase) == 28 && offsetof(STextRecord, nQuadrant) == 36 &&
              offsetof(STextRecord, nFlags) == 40 && offsetof(STextRecord, nAttribute) == 44);
static_assert(offsetof(STextRecord, nItalic) == 48 && offsetof(STextRecord, nBold) == 52 &&
              offsetof(STextRecord, CellBox) == 56 && offsetof(STextRecord, nTextColor) == 72 &&
              offsetof(STextRecord, nBackColor) == 76 && offsetof(STextRecord, nHeight) == 80 &&
              offsetof(STextRecord, nAveWidth) == 84 && offsetof(STextRecord, nAscent) == 88 &&
              offsetof(STextRecord, nDescent) == 92);
static_assert(offsetof(STextRecord, nGlyphs) == 96 && offsetof(STextRecord, Glyphs) == 100 &&
              offsetof(STextRecord, nRects1) == 108 && offsetof(STextRecord, Rects1) == 112 &&
              offsetof(STextRecord, nRects2) == 120 && offsetof(STextRecord, Rects2) == 124 &&
              offsetof(STextRecord, LogFont) == 132);

// ESCAPE: an escape and its input, issued at (x, y).
struct SEscapeRecord {
  uint32_t nEscape;
  uint32_t nInputSize;
  int32_t x;
  int32_t y;
  SRecordSlot Input;  // resolved when the input size is above 0
  uint32_t nOutputSize;
};
static_assert(sizeof(SEscapeRecord) == 28 && offsetof(SEscapeRecord, nInputSize) == 4 &&
              offsetof(SEscapeRecord, x) == 8 && offsetof(SEscapeRecord, y) == 12 &&
              offsetof(SEscapeRecord, Input) == 16 && offsetof(SEscapeRecord, nOutputSize) == 24);

// The largest output area an escape is given; a larger announced size is cut to this.
inline constexpr uint32_t kMaxEscapeOutput = 64 * 1024;

// POLYLINE: width, count and the points {x, y}.
struct SPolylineRecord {
  uint32_t nWidth;  // dots; 0 means 1
  uint32_t nUnused4;
  uint32_t nCount;
  SRecordSlot Points;  // always resolved
};
static_assert(sizeof(SPolylineRecord) == 20 && offsetof(SPolylineRecord, nUnused4) == 4 &&
              offsetof(SPolylineRecord, nCount) == 8 && offsetof(SPolylineRecord, Points) == 12);

// SELECTFONT is a LOGFONTW; FONTTEXT adds a byte count and that many bytes.
struct SFontRecord {
  LOGFONTW LogFont;
  int32_t nCount;  // FONTTEXT only
};
static_assert(sizeof(SFontRecord) == 96 && offsetof(SFontRecord, nCount) == 92);
inline constexpr size_t kLogFontSize = 92;
inline constexpr size_t kFontTextData = 96;

// ---- Reading ----------------------------------------------------------------------------------

// Little-endian reads inside one body; every read and every resolved part is checked against
// the body's size, and a failed check is an answer (nullopt or an empty part), never a read.
class CRecordReader {
 public:
  explicit CRecordReader(std::span<const BYTE> body) : m_body(body) {}

  size_t Size() const { return m_body.size(); }
  bool Has(size_t offset, size_t width) const { return offset <= m_body.size() && width <= m_body.size() - offset; }

  std::optional<uint32_t> U32(size_t offset) const;
  std::optional<int32_t> I32(size_t offset) const { auto v = U32(offset); return v ? std::optional<int32_t>(static_cast<int32_t>(*v)) : std::nullopt; }
  std::optional<uint16_t> U16(size_t offset) const;
  // The offset held by the slot at offset (its low 32 bits).
  std::optional<uint32_t> Slot(size_t offset) const { return U32(offset); }
  // The part of count elements of elementSize bytes at partOffset; nullopt when it does not fit.
  std::optional<std::span<const BYTE>> Part(uint64_t partOffset, uint64_t count, uint64_t elementSize) const;
  // The NUL-terminated UTF-16 text at partOffset; nullopt when no terminator lies in the body.
  std::optional<CStringW> WideText(uint32_t partOffset) const;
  // A LOGFONTW read field by field from 92 bytes at offset.
  std::optional<LOGFONTW> LogFont(size_t offset) const;

 private:
  std::span<const BYTE> m_body;
};

// ---- Decoded bodies handed to the record handlers ---------------------------------------------

// STARTDOC: the device mode copied into its own buffer (dmSize + dmDriverExtra bytes of the
// record, zero-padded to at least a whole DEVMODEW), and the document name.
struct SDocRecordData {
  uint32_t nKind = 0;
  std::unique_ptr<BYTE[]> DevMode;  // null: none
  size_t nDevModeBytes = 0;
  bool bHasName = false;
  CStringW strName;
  const DEVMODEW* GetDevMode() const { return reinterpret_cast<const DEVMODEW*>(DevMode.get()); }
  LPCWSTR GetName() const { return bHasName ? strName.GetString() : nullptr; }
};

// PAGEGRAPHICS: the band and its rows, all of which lie in the body.
struct SGraphicsRecordData {
  RECT Rect = {};
  const BYTE* pRows = nullptr;
  size_t nRowBytes = 0;  // (right + 7) / 8 - left / 8
  size_t nRows = 0;      // bottom - top
};

// TEXTOUT: the fixed header (slots as written) and its arrays, each checked to lie in the body.
struct STextRecordBody {
  STextRecord Header = {};
  std::span<const BYTE> Glyphs;  // nGlyphs x SGlyphRecord
  std::span<const BYTE> Rects1;  // nRects1 x {left, top, right, bottom}
  std::span<const BYTE> Rects2;
  std::span<const BYTE> LogFont;  // 92 bytes for kind 6, else empty
};

// ESCAPE: the escape with its input inside the body.
struct SEscapeRecordData {
  uint32_t nEscape = 0;
  uint32_t nInputSize = 0;
  POINT Origin = {};
  const BYTE* pInput = nullptr;  // null when the input size is 0
  uint32_t nOutputSize = 0;      // as announced
};

// POLYLINE: the width and the points.
struct SPolylineData {
  uint32_t nWidth = 0;
  std::span<const BYTE> Points;  // nCount x {i32 x, i32 y}
  uint32_t nCount = 0;
  POINT GetPoint(uint32_t index) const;
};

// FONTTEXT: the font and its data.
struct SFontTextData {
  LOGFONTW LogFont = {};
  std::span<const BYTE> Data;
};

// The decoders: nullopt for a body whose fixed part, slots or counts reach beyond it.
std::optional<SDocRecordData> DecodeDocRecord(std::span<const BYTE> body);
std::optional<SGraphicsRecordData> DecodeGraphicsRecord(std::span<const BYTE> body);
std::optional<STextRecordBody> DecodeTextRecord(std::span<const BYTE> body);
std::optional<SEscapeRecordData> DecodeEscapeRecord(std::span<const BYTE> body);
std::optional<SPolylineData> DecodePolylineRecord(std::span<const BYTE> body);
std::optional<LOGFONTW> DecodeSelectFontRecord(std::span<const BYTE> body);
std::optional<SFontTextData> DecodeFontTextRecord(std::span<const BYTE> body);

// The escape numbers that act like drawing records: not held back.
bool IsDrawingEscape(uint32_t escape);
// The stored-format selection, queued in front of a held page start.
inline constexpr uint32_t kEscapeSelectFormat = 230;
