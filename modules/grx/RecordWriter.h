// The graphics module's side of the spool record stream: the record layouts (shared with the
// reading side), a bounds-checked little-endian body builder, and CRecordWriter, which appends
// whole records (header and body) to a byte vector or a file.
//
// Every record is an SDrvOutHdr {command, body length} followed directly by its body; bodies are
// laid out on 4-byte boundaries and padded with zeros to a multiple of 4 bytes, and a field that refers to another part
// of the same body is an 8-byte slot holding that part's offset from the body start in its low 32 bits (0 = absent).
// The layout structs describe offsets only (their offsets name the fields); bodies are never
// written by casting them over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Win.h"
#include "abi/RecordStream.h"

namespace grx {

// The record commands and body layouts are the driver's own (abi/RecordStream.h, header-only
// definitions); the stand-in names them in its namespace.
using ::DRVOUT_STARTDOC;
using ::DRVOUT_STARTPAGE;
using ::DRVOUT_ENDPAGE;
using ::DRVOUT_ENDDOC;
using ::DRVOUT_PAGEGRAPHICS;
using ::DRVOUT_TEXTOUT;
using ::DRVOUT_ESCAPE;
using ::DRVOUT_POLYLINE;
using ::DRVOUT_SELECTFONT;
using ::DRVOUT_FONTTEXT;
using SSlot = ::SRecordSlot;
using ::SDrvOutHdr;
using ::SDocRecord;
using ::SGraphicsRecord;
using ::STextRecord;
using ::SGlyphRecord;
using ::SEscapeRecord;
using ::SPolylineRecord;
using SFontTextRecord = ::SFontRecord;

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
  const std::vector<uint8_t>& Bytes() const& { return m_bytes; }
  std::vector<uint8_t> Bytes() && { return std::move(m_bytes); }

 private:
  void Check(size_t offset, size_t width) const;
  std::vector<uint8_t> m_bytes;
};

// What a TEXTOUT record carries (the text item of the despooler).
struct STextOutData {
  int32_t nFontIndex = -1;  // device-font index; negative = no device font
  int32_t nKind = 0;        // kTextKindCounterFont, kTextKindOwnFont (TrueType text), or 0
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
  // Hands every record's bytes to the sink as it is written (e.g. straight into a spooler job,
  // so that a stream of many copies is never held whole).
  explicit CRecordWriter(std::function<void(std::span<const uint8_t>)> sink);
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
  // The bytes a PAGEGRAPHICS record takes besides its rows: the record header and the rectangle.
  static constexpr size_t kGraphicsRecordOverhead = sizeof(SDrvOutHdr) + sizeof(SGraphicsRecord);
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
  std::function<void(std::span<const uint8_t>)> m_sink;
  std::unique_ptr<std::FILE, SFileCloser> m_file;
  std::string m_path;
  uint64_t m_nWritten = 0;
};

}  // namespace grx
