// A writer of the spool record stream for the tests, written from the stream's layout (record
// header, record bodies, offset slots) and the escapes' input records, sharing nothing with the
// graphics module's writer: the tests print streams as an application's graphics module would
// write them, and streams no writer of ours would make (a field, a size, a kind or an order
// changed), to see that the driver prints each as it says or refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

// The record commands and escape numbers, as the stream's layout gives them.
enum ETestRecord : uint32_t {
  kRecStartDoc = 1, kRecStartPage = 2, kRecEndPage = 3, kRecEndDoc = 4, kRecGraphics = 5,
  kRecTextOut = 7, kRecEscape = 8, kRecPolyline = 10, kRecSelectFont = 11, kRecFontText = 12,
};
enum ETestEscape : uint32_t {
  kEscQuerySupport = 8, kEscCopyCount = 17, kEscPassThrough = 19, kEscCounterField = 121, kEscLine = 131,
  kEscBarcode = 143, kEscCutter = 150, kEscSelectFormat = 230, kEscTextField = 8001, kEscBeginPicture = 8052,
  kEscEndPicture = 8053, kEscBeginSuppress = 8070, kEscEndSuppress = 8071, kEscDefineCounter = 8080,
  kEscNull = 8120, kEscSoftFont = 8142,
};

// Little-endian bytes.
class CTestBytes {
 public:
  explicit CTestBytes(size_t size = 0) : m_bytes(size, 0) {}
  CTestBytes& U8(size_t at, uint8_t v);
  CTestBytes& U16(size_t at, uint16_t v);
  CTestBytes& U32(size_t at, uint32_t v);
  CTestBytes& I32(size_t at, int32_t v) { return U32(at, static_cast<uint32_t>(v)); }
  CTestBytes& Text(size_t at, const std::string& ansi, size_t field);  // NUL-padded within field
  // Appends bytes at the next 4-byte boundary; answers their offset.
  uint32_t Append(const std::vector<uint8_t>& part);
  std::vector<uint8_t>& Bytes() { return m_bytes; }

 private:
  void Grow(size_t end);
  std::vector<uint8_t> m_bytes;
};

// One record of a stream: its command and body, as written.
struct STestRecord {
  uint32_t command = 0;
  std::vector<uint8_t> body;
};

class CTestRecordStream {
 public:
  // STARTDOC: kind 0 starts the document, another kind changes its device mode.
  void StartDoc(uint32_t kind, const std::vector<uint8_t>& devMode, const std::optional<std::u16string>& name);
  void StartPage() { Add(kRecStartPage, {}); }
  void EndPage() { Add(kRecEndPage, {}); }
  void EndDoc() { Add(kRecEndDoc, {}); }
  // PAGEGRAPHICS: a band [left, right) x [top, bottom) whose rows are all black.
  void BlackBand(int left, int top, int right, int bottom);
  // TEXTOUT of a text in the device font `font`: the glyphs from (x, y), the font's baseline,
  // `advance` dots apart; the font's cell height and ascent as its record says.
  void DeviceText(int font, int x, int y, const std::string& text, int advance, int height, int ascent);
  void Escape(uint32_t escape, const std::vector<uint8_t>& input, int x = 0, int y = 0, uint32_t outputSize = 0);
  void Polyline(uint32_t width, const std::vector<std::pair<int, int>>& points);
  void Add(uint32_t command, std::vector<uint8_t> body) { m_records.push_back({command, std::move(body)}); }

  std::vector<STestRecord>& Records() { return m_records; }
  // The whole stream: each record's header, then its body padded to 4 bytes.
  std::string Bytes() const;

  // The escapes' inputs.
  static std::vector<uint8_t> Int32Input(int32_t value);
  static std::vector<uint8_t> PassThroughInput(const std::string& bytes);
  static std::vector<uint8_t> LineInput(int x1, int y1, int x2, int y2, int kind, int width);
  static std::vector<uint8_t> PictureInput(const std::string& name, int x, int y, int width, int height);
  static std::vector<uint8_t> FormatInput(int mode, int number);
  // TEXTFIELD: the text in the face at a height in dots, in the field rectangle.
  static std::vector<uint8_t> TextFieldInput(const std::string& text, const std::string& face, int height,
                                             int left, int top, int right, int bottom, int kind = 0);
  // DEFINECOUNTER: a counter in the face, sizes and position in 0.01 mm; a plain one (type 1),
  // or with a counters file and key a persistent one (type 2), which goes on from the file; a
  // rising counter past its limit starts again when it wraps, a falling one below its limit.
  static std::vector<uint8_t> CounterInput(const std::string& face, int charHeight, int x, int y, int digits,
                                           char fill, int start, int step, int perStep, const std::string& file = {},
                                           const std::string& key = {}, bool wrap = false, int limit = 0);
  // DRAWBARCODE: a record in dots of the type, with its data after it.
  static std::vector<uint8_t> BarcodeInput(int type, int x, int y, int height, int narrow, int wide,
                                           const std::string& data, bool humanReadable);
  // SETCOUNTERFIELD: the field the next object takes over.
  static std::vector<uint8_t> CounterFieldInput(int digits, int repeat, int increment);

 private:
  std::vector<STestRecord> m_records;
};

// A device mode's public part as an application passes it: the paper size (0.1 mm) and the
// copies, with the fields that say they are given; no private part.
std::vector<uint8_t> TestDevMode(int paperWidth, int paperLength, int copies);

}  // namespace qvtest
