// The graphics module's side of the spool record stream: the record layouts, a bounds-checked
// little-endian body builder, and CRecordWriter, which appends whole records (header and body)
// to a byte vector or a file.
//
// Every record is an SDrvOutHdr {command, body length} followed directly by its body; bodies are
// laid out on 4-byte boundaries and padded with zeros to a multiple of 4 bytes, and a field that refers to another part
// of the same body is an 8-byte slot holding that part's offset from the body start in its low 32 bits (0 = absent).
// The structs below describe the layouts only (their offsets name the fields); bodies are never
// written by casting them over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Win.h"

namespace grx {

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

// An offset slot: low 32 bits the offset from the body start, high 32 bits 0.
struct SSlot {
  uint32_t nOffset;
  uint32_t nHigh;
};
static_assert(sizeof(SSlot) == 8 && alignof(SSlot) == 4);

struct SDrvOutHdr {
  uint32_t nCommand;
  uint32_t nLength;  // body bytes; 0 = no body
};
static_assert(sizeof(SDrvOutHdr) == 8 && offsetof(SDrvOutHdr, nLength) == 4);

// STARTDOC: kind 0 starts the document; any other kind is a new device mode inside it.
struct SDocRecord {
  uint32_t nKind;
  uint8_t Unused4[68];
  SSlot DevMode;  // public and private part of the job's device mode
  uint32_t nUnused80;
  SSlot Name;  // UTF-16, NUL-terminated
};
static_assert(sizeof(SDocRecord) == 92);
static_assert(offsetof(SDocRecord, nKind) == 0 && offsetof(SDocRecord, Unused4) == 4);
static_assert(offsetof(SDocRecord, DevMode) == 72 && offsetof(SDocRecord, nUnused80) == 80);
static_assert(offsetof(SDocRecord, Name) == 84);

// PAGEGRAPHICS: a band of the page raster, followed by its rows.
struct SGraphicsRecord {
  int32_t left;
  int32_t top;
  int32_t right;   // exclusive
  int32_t bottom;  // exclusive
  int32_t nUnused16;
};
static_assert(sizeof(SGraphicsRecord) == 20 && offsetof(SGraphicsRecord, right) == 8);
static_assert(offsetof(SGraphicsRecord, bottom) == 12 && offsetof(SGraphicsRecord, nUnused16) == 16);

// TEXTOUT: a 140-byte header; its arrays follow it.
struct STextRecord {
  int32_t nFontIndex;
  int32_t nKind;
  int32_t nCounterFont;
  int32_t Magnification[2];
  int32_t Scale[2];
  int32_t ScaleBase[2];
  int32_t nQuadrant;
  uint32_t nFlags;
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
  SSlot Glyphs;
  uint32_t nRects1;
  SSlot Rects1;
  uint32_t nRects2;
  SSlot Rects2;
  SSlot LogFont;
};
static_assert(sizeof(STextRecord) == 140);
static_assert(offsetof(STextRecord, nKind) == 4 && offsetof(STextRecord, nCounterFont) == 8);
static_assert(offsetof(STextRecord, Magnification) == 12 && offsetof(STextRecord, Scale) == 20);
static_assert(offsetof(STextRecord, ScaleBase) == 28 && offsetof(STextRecord, nQuadrant) == 36);
static_assert(offsetof(STextRecord, nFlags) == 40 && offsetof(STextRecord, nAttribute) == 44);
static_assert(offsetof(STextRecord, nItalic) == 48 && offsetof(STextRecord, CellBox) == 56);
static_assert(offsetof(STextRecord, nTextColor) == 72 && offsetof(STextRecord, nDescent) == 92);
static_assert(offsetof(STextRecord, nGlyphs) == 96 && offsetof(STextRecord, Glyphs) == 100);
static_assert(offsetof(STextRecord, nRects1) == 108 && offsetof(STextRecord, Rects1) == 112);
static_assert(offsetof(STextRecord, nRects2) == 120 && offsetof(STextRecord, Rects2) == 124);
static_assert(offsetof(STextRecord, LogFont) == 132);

// One glyph of a TEXTOUT.
struct SGlyphRecord {
  int32_t nChar;
  int32_t x;
  int32_t y;
  int32_t nAdvance;
};
static_assert(sizeof(SGlyphRecord) == 16 && offsetof(SGlyphRecord, nAdvance) == 12);

// ESCAPE: the escape and its input, issued at (x, y).
struct SEscapeRecord {
  uint32_t nEscape;
  uint32_t nInputSize;
  int32_t x;
  int32_t y;
  SSlot Input;
  uint32_t nOutputSize;
};
static_assert(sizeof(SEscapeRecord) == 28 && offsetof(SEscapeRecord, x) == 8);
static_assert(offsetof(SEscapeRecord, Input) == 16 && offsetof(SEscapeRecord, nOutputSize) == 24);

// POLYLINE: width, count and the points {x, y}.
struct SPolylineRecord {
  uint32_t nWidth;  // dots; 0 means 1
  uint32_t nUnused4;
  uint32_t nCount;
  SSlot Points;
};
static_assert(sizeof(SPolylineRecord) == 20 && offsetof(SPolylineRecord, nCount) == 8);
static_assert(offsetof(SPolylineRecord, Points) == 12);

// FONTTEXT: a LOGFONTW, a byte count and the bytes. SELECTFONT is the LOGFONTW alone.
struct SFontTextRecord {
  LOGFONTW LogFont;
  int32_t nCount;
};
static_assert(sizeof(SFontTextRecord) == 96 && offsetof(SFontTextRecord, nCount) == 92);

// The largest body a record may carry: the reader refuses lengths of 2^31 and more.
inline constexpr size_t kMaxRecordBody = 0x7FFFFFFF;

// A record body under construction: fixed fields at named offsets, parts appended on 4-byte
// boundaries. Every write is checked against the body's size.
class CRecordBody {
 public:
  explicit CRecordBody(size_t fixedSize) : m_bytes(fixedSize, 0) {}

  void PutU16(size_t offset, uint16_t value);
  void PutU32(size_t offset, uint32_t value);
  void PutI32(size_t offset, int32_t value) { PutU32(offset, static_cast<uint32_t>(value)); }
  void PutBytes(size_t offset, std::span<const uint8_t> bytes);
  void PutSlot(size_t offset, uint32_t partOffset);
  void PutLogFont(size_t offset, const LOGFONTW& lf);
  // Appends a part at the next 4-byte boundary and returns its offset.
  uint32_t AppendAligned(std::span<const uint8_t> bytes);
  // Appends room for a part at the next 4-byte boundary (zero-filled) and returns its offset.
  uint32_t ReserveAligned(size_t size);

  size_t Size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  void Check(size_t offset, size_t width) const;
  std::vector<uint8_t> m_bytes;
};

// What a TEXTOUT record carries (the text item of the despooler).
struct STextOutData {
  int32_t nFontIndex = -1;  // device-font index; negative = no device font
  int32_t nKind = 0;        // 5 = counter font, 6 = TrueType text with its own LOGFONTW
  int32_t nCounterFont = 0;
  POINT Magnification = {1, 1};
  POINT Scale = {4096, 4096};
  POINT ScaleBase = {0, 0};
  int32_t nQuadrant = 0;
  bool bJustifyMode1 = false;  // flag bit 0: justification mode 1, else 2
  int32_t nAttribute = 0;
  int32_t nItalic = 0;
  int32_t nBold = 0;
  RECT CellBox = {0, 0, 0, 0};
  int32_t nTextColor = 0;
  int32_t nBackColor = 0;
  int32_t nHeight = 0;
  int32_t nAveWidth = 0;
  int32_t nAscent = 0;
  int32_t nDescent = 0;
  std::vector<SGlyphRecord> Glyphs;
  std::vector<RECT> Rects1;
  std::vector<RECT> Rects2;
  std::optional<LOGFONTW> LogFont;  // required for kind 6; written for other kinds when given
};

// Appends records to a byte vector, or writes them to a file. Refused arguments and failed
// writes throw CGrxError; a refused record writes nothing.
class CRecordWriter {
 public:
  explicit CRecordWriter(std::vector<uint8_t>& out);
  explicit CRecordWriter(const std::string& path);  // creates or truncates the file
  ~CRecordWriter();
  CRecordWriter(const CRecordWriter&) = delete;
  CRecordWriter& operator=(const CRecordWriter&) = delete;

  // STARTDOC with the job's device mode (empty = none) and document name (none = absent).
  void StartDoc(std::span<const uint8_t> devMode, std::optional<std::u16string_view> name, uint32_t kind = 0);
  void StartPage();
  void EndPage();
  void EndDoc();
  // PAGEGRAPHICS: rows holds (bottom - top) rows of GraphicsRowBytes(left, right) bytes each,
  // most significant bit first, 1 = white; 0 <= left < right, top < bottom.
  void PageGraphics(const RECT& rc, std::span<const uint8_t> rows);
  static size_t GraphicsRowBytes(LONG left, LONG right);
  void TextOut(const STextOutData& text);
  void Escape(uint32_t escape, std::span<const uint8_t> input, POINT origin, uint32_t outputSize = 0);
  void Polyline(uint32_t width, std::span<const POINT> points);
  void SelectFont(const LOGFONTW& lf);
  void FontText(const LOGFONTW& lf, std::span<const uint8_t> data);
  // Records built elsewhere (a page written once and repeated for each copy).
  void WriteRecords(std::span<const uint8_t> records);
  // Flushes and closes the file; a failure throws. A vector writer has nothing to close.
  void Close();

  uint64_t GetBytesWritten() const { return m_nWritten; }

  // The header and body of one record as bytes.
  static std::vector<uint8_t> BuildRecord(uint32_t command, std::span<const uint8_t> body);
  static std::vector<uint8_t> BuildStartDoc(std::span<const uint8_t> devMode, std::optional<std::u16string_view> name,
                                            uint32_t kind);
  static std::vector<uint8_t> BuildPageGraphics(const RECT& rc, std::span<const uint8_t> rows);
  static std::vector<uint8_t> BuildTextOut(const STextOutData& text);
  static std::vector<uint8_t> BuildEscape(uint32_t escape, std::span<const uint8_t> input, POINT origin,
                                          uint32_t outputSize);
  static std::vector<uint8_t> BuildPolyline(uint32_t width, std::span<const POINT> points);
  static std::vector<uint8_t> BuildSelectFont(const LOGFONTW& lf);
  static std::vector<uint8_t> BuildFontText(const LOGFONTW& lf, std::span<const uint8_t> data);

 private:
  struct SFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  void Emit(std::span<const uint8_t> bytes);

  std::vector<uint8_t>* m_pOut = nullptr;
  std::unique_ptr<std::FILE, SFileCloser> m_file;
  std::string m_path;
  uint64_t m_nWritten = 0;
};

}  // namespace grx
