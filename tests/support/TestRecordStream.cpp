// The tests' own writer of the spool record stream, from the layout of its records and of the
// escapes' inputs: offsets are written out here as the layout gives them.
#include "tests/support/TestRecordStream.h"

#include <cstring>

namespace qvtest {

namespace {

// Builds the bytes of a spool stream record by record. A record method fills a CTestBytes body at
// fixed offsets, puts variable parts behind the fixed part, and where the layout has an offset
// slot writes there the place that Append answers. The bodies gather in m_records in the order of
// the calls, and neither that order nor the values are checked, so a test can make a stream that
// breaks the layout. Headers and padding are added only in Bytes(). The static input functions
// build separate buffers, which a caller hands to Escape.
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Fixed parts of the record bodies and of the escapes' inputs.
constexpr size_t kDocFixed = 92, kDocDevModeSlot = 72, kDocNameSlot = 84;
// These body sizes are multiples of 4, so the first part given to Append lands right behind the
// fixed part: a text's glyphs start at 140.
constexpr size_t kTextFixed = 140, kEscapeFixed = 28, kPolylineFixed = 20, kGraphicsFixed = 20;
// Inputs are packed: data that follows one starts at its fixed size without alignment, a field's
// text at 181.
constexpr size_t kLineInput = 17, kPictureInput = 204, kTextFieldFixed = 181, kCounterInput = 97;
constexpr size_t kBarcodeFixed = 61, kCounterFieldInput = 15;

}  // namespace

// Only ever lengthens, filling with zeros, so fields may be written in any order and those never
// written read as 0.
void CTestBytes::Grow(size_t end) {
  if (m_bytes.size() < end) m_bytes.resize(end, 0);
}

CTestBytes& CTestBytes::U8(size_t at, uint8_t v) {
  Grow(at + 1);
  m_bytes[at] = v;
  return *this;
}

// Shifting puts the low byte first whatever the byte order of the host.
CTestBytes& CTestBytes::U16(size_t at, uint16_t v) {
  Grow(at + 2);
  m_bytes[at] = static_cast<uint8_t>(v);
  m_bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  return *this;
}

// I32 comes through here too, so a negative value is stored as its two's complement: -2 becomes fe
// ff ff ff.
CTestBytes& CTestBytes::U32(size_t at, uint32_t v) {
  Grow(at + 4);
  for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  return *this;
}

// Writes the whole field, clearing what was there, and keeps its last byte 0: a field of 32 takes
// at most 31 characters, and the rest are cut off.
CTestBytes& CTestBytes::Text(size_t at, const std::string& ansi, size_t field) {
  Grow(at + field);
  for (size_t i = 0; i < field; ++i) m_bytes[at + i] = i < ansi.size() && i + 1 < field ? static_cast<uint8_t>(ansi[i]) : 0;
  return *this;
}

// The gap before the part is zero-filled: at a size of 97 the part starts at 100. The part must
// not be this object's own buffer, which the resize changes.
uint32_t CTestBytes::Append(const std::vector<uint8_t>& part) {
  const size_t at = Align4(m_bytes.size());
  m_bytes.resize(at + part.size(), 0);
  if (!part.empty()) std::memcpy(m_bytes.data() + at, part.data(), part.size());
  return static_cast<uint32_t>(at);
}

// The device mode goes in before the name, so with one of 220 bytes the parts start at 92 and 312.
void CTestRecordStream::StartDoc(uint32_t kind, const std::vector<uint8_t>& devMode,
                                 const std::optional<std::u16string>& name) {
  CTestBytes b(kDocFixed);
  b.U32(0, kind);
  if (!devMode.empty()) b.U32(kDocDevModeSlot, b.Append(devMode));
  // No name leaves the slot 0, while an empty name still gets an offset, to a lone two-byte NUL.
  if (name) {
    std::vector<uint8_t> wide;
    for (char16_t c : *name) wide.insert(wide.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
    wide.insert(wide.end(), {0, 0});
    b.U32(kDocNameSlot, b.Append(wide));
  }
  Add(kRecStartDoc, std::move(b.Bytes()));
}

void CTestRecordStream::BlackBand(int left, int top, int right, int bottom) {
  CTestBytes b(kGraphicsFixed);
  b.I32(0, left).I32(4, top).I32(8, right).I32(12, bottom);
  // Rows cover whole bytes, from the one holding left to the one holding right - 1: for 10 to 30
  // that is 37 / 8 - 10 / 8 = 4 - 1 = 3 bytes. The bottom must not lie above the top, as the row
  // count turns unsigned below.
  const size_t stride = static_cast<size_t>((right + 7) / 8 - left / 8);
  b.Bytes().resize(kGraphicsFixed + stride * static_cast<size_t>(bottom - top), 0);  // 0 is black
  Add(kRecGraphics, std::move(b.Bytes()));
}

void CTestRecordStream::DeviceText(int font, int x, int y, const std::string& text, int advance, int height,
                                   int ascent) {
  CTestBytes b(kTextFixed);
  b.I32(0, font).I32(4, 0).I32(8, 0);
  b.I32(12, 1).I32(16, 1);        // magnification
  b.I32(20, 4096).I32(24, 4096);  // scale 1.0
  b.I32(28, 4096).I32(32, 4096);  // scale base
  b.I32(36, 0).U32(40, 1).I32(44, 0);
  const int width = advance * static_cast<int>(text.size());
  // y is the baseline, so the box starts an ascent above it: y 100, ascent 24 and height 30 give
  // 76 to 106.
  b.I32(56, x).I32(60, y - ascent).I32(64, x + width).I32(68, y - ascent + height);  // cell box
  b.I32(72, 0).I32(76, 0xffffff).I32(80, height).I32(84, advance).I32(88, ascent).I32(92, height - ascent);
  b.U32(96, static_cast<uint32_t>(text.size()));
  CTestBytes glyphs;
  // A glyph takes 16 bytes: code, x, y and advance. The code goes through unsigned char so that
  // bytes from 0x80 up do not turn negative.
  for (size_t i = 0; i < text.size(); ++i)
    glyphs.I32(i * 16, static_cast<unsigned char>(text[i]))
        .I32(i * 16 + 4, x + advance * static_cast<int>(i))
        .I32(i * 16 + 8, y)
        .I32(i * 16 + 12, advance);
  if (!text.empty()) b.U32(100, b.Append(glyphs.Bytes()));
  Add(kRecTextOut, std::move(b.Bytes()));
}

// The input's length is stored without padding. An empty input leaves its offset 0, and outputSize
// is only a number in the body, with no bytes behind it.
void CTestRecordStream::Escape(uint32_t escape, const std::vector<uint8_t>& input, int x, int y, uint32_t outputSize) {
  CTestBytes b(kEscapeFixed);
  b.U32(0, escape).U32(4, static_cast<uint32_t>(input.size())).I32(8, x).I32(12, y).U32(24, outputSize);
  if (!input.empty()) b.U32(16, b.Append(input));
  Add(kRecEscape, std::move(b.Bytes()));
}

void CTestRecordStream::Polyline(uint32_t width, const std::vector<std::pair<int, int>>& points) {
  CTestBytes b(kPolylineFixed);
  b.U32(0, width).U32(8, static_cast<uint32_t>(points.size()));
  CTestBytes p;
  for (size_t i = 0; i < points.size(); ++i) p.I32(i * 8, points[i].first).I32(i * 8 + 4, points[i].second);
  // Without points the slot still holds 20, the end of the fixed part, and not 0 as the empty
  // parts of other records do.
  b.U32(12, points.empty() ? static_cast<uint32_t>(kPolylineFixed) : b.Append(p.Bytes()));
  Add(kRecPolyline, std::move(b.Bytes()));
}

std::string CTestRecordStream::Bytes() const {
  std::string out;
  for (const STestRecord& r : m_records) {
    // The header gives the padded length: a body of 5 bytes is announced as 8 and followed by
    // three NULs. The stored body stays as it was, so the stream can be written again after a
    // change through Records().
    const size_t length = Align4(r.body.size());
    CTestBytes h(8);
    h.U32(0, r.command).U32(4, static_cast<uint32_t>(length));
    out.append(h.Bytes().begin(), h.Bytes().end());
    out.append(r.body.begin(), r.body.end());
    out.append(length - r.body.size(), '\0');
  }
  return out;
}

std::vector<uint8_t> CTestRecordStream::Int32Input(int32_t value) { return CTestBytes().I32(0, value).Bytes(); }

std::vector<uint8_t> CTestRecordStream::PassThroughInput(const std::string& bytes) {
  CTestBytes b;
  // The count has 16 bits, so it matches the bytes behind it only up to 65535 of them.
  b.U16(0, static_cast<uint16_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) b.U8(2 + i, static_cast<uint8_t>(bytes[i]));
  return b.Bytes();
}

std::vector<uint8_t> CTestRecordStream::LineInput(int x1, int y1, int x2, int y2, int kind, int width) {
  CTestBytes b(kLineInput);
  b.U16(0, static_cast<uint16_t>(x1)).U16(2, static_cast<uint16_t>(y1)).U16(4, static_cast<uint16_t>(x2));
  // The width starts at the odd offset 9, straight after the one-byte kind.
  b.U16(6, static_cast<uint16_t>(y2)).U8(8, static_cast<uint8_t>(kind)).U16(9, static_cast<uint16_t>(width));
  return b.Bytes();
}

std::vector<uint8_t> CTestRecordStream::PictureInput(const std::string& name, int x, int y, int width, int height) {
  CTestBytes b(kPictureInput);
  b.Text(4, name, 32).Text(36, name + ".png", 144);
  b.I32(180, x).I32(184, y).I32(188, width).I32(192, height).I32(196, 0);
  return b.Bytes();
}

std::vector<uint8_t> CTestRecordStream::FormatInput(int mode, int number) {
  return CTestBytes(4).U16(0, static_cast<uint16_t>(mode)).U16(2, static_cast<uint16_t>(number)).Bytes();
}

std::vector<uint8_t> CTestRecordStream::TextFieldInput(const std::string& text, const std::string& face, int height,
                                                       int left, int top, int right, int bottom, int kind) {
  CTestBytes b(kTextFieldFixed);
  b.I32(4, kind).I32(8, 1);  // a static text: printed as it is
  b.I32(12, left).I32(16, top).I32(20, right).I32(24, bottom).I32(28, 0);
  b.I32(32, height).I32(36, 0).I32(40, 0).I32(44, 0).I32(48, 400);
  b.Text(60, face, 32);
  // Multiplied before dividing, to keep the integer arithmetic from giving 0: a height of 40 puts
  // the baseline at 32.
  b.I32(96, height * 4 / 5);  // the baseline below the field's top
  b.I32(145, 0).I32(149, 0xffffff);
  b.I32(153, left).I32(157, top).I32(161, right).I32(165, bottom);
  // The text has no NUL behind it; its end is known only from this length.
  b.U32(173, static_cast<uint32_t>(kTextFieldFixed)).I32(177, static_cast<int32_t>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) b.U8(kTextFieldFixed + i, static_cast<uint8_t>(text[i]));
  return b.Bytes();
}

std::vector<uint8_t> CTestRecordStream::CounterInput(const std::string& face, int charHeight, int x, int y, int digits,
                                                     char fill, int start, int step, int perStep, const std::string& file,
                                                     const std::string& key, bool wrap, int limit) {
  CTestBytes b(kCounterInput);
  // The key follows the file name and its NUL: a name of 5 characters puts it at 97 + 5 + 1 = 103.
  const size_t keyAt = kCounterInput + file.size() + 1;
  // The file name alone decides the type; a key without a file still makes type 1.
  b.U16(0, file.empty() ? 1 : 2).U16(2, static_cast<uint16_t>(kCounterInput)).U16(6, static_cast<uint16_t>(keyAt));
  b.Text(14, face, 32);
  b.I32(46, 0).I32(50, charHeight).I32(54, x).I32(58, y).I32(62, 0);
  b.I32(74, digits).U8(78, static_cast<uint8_t>(fill)).I32(79, start).I32(83, step).I32(87, perStep);
  b.U16(91, wrap ? 1 : 0).I32(93, limit);
  // The file's name and the key's, each ended by a NUL (none: a plain counter).
  b.Text(kCounterInput, file, file.size() + 1).Text(keyAt, key, key.size() + 1);
  return b.Bytes();
}

std::vector<uint8_t> CTestRecordStream::BarcodeInput(int type, int x, int y, int height, int narrow, int wide,
                                                     const std::string& data, bool humanReadable) {
  CTestBytes b(kBarcodeFixed);
  b.U8(0, 0).U8(1, static_cast<uint8_t>(type));
  b.U16(2, static_cast<uint16_t>(x)).U16(4, static_cast<uint16_t>(y)).U16(6, 0).U16(8, static_cast<uint16_t>(height));
  b.U8(12, 1).U8(13, static_cast<uint8_t>(narrow)).U8(15, static_cast<uint8_t>(wide));
  // The data's length stands here, apart from the data itself, which starts at 61 and has no NUL.
  b.U8(22, humanReadable ? 1 : 0).U16(37, static_cast<uint16_t>(data.size()));
  for (size_t i = 0; i < data.size(); ++i) b.U8(kBarcodeFixed + i, static_cast<uint8_t>(data[i]));
  return b.Bytes();
}

std::vector<uint8_t> CTestRecordStream::CounterFieldInput(int digits, int repeat, int increment) {
  CTestBytes b(kCounterFieldInput);
  b.U16(0, static_cast<uint16_t>(digits)).U16(2, static_cast<uint16_t>(repeat)).I32(4, increment);
  return b.Bytes();
}

std::vector<uint8_t> TestDevMode(int paperWidth, int paperLength, int copies) {
  constexpr size_t kPublic = 220;
  CTestBytes b(kPublic);
  b.U16(64, 0x0401).U16(68, static_cast<uint16_t>(kPublic)).U16(70, 0);
  // The bits add up to 0x10c. They must agree with the values set below, since a reader takes a
  // DEVMODE field as given only when its bit is set.
  b.U32(72, 0x4 | 0x8 | 0x100);  // paper length, paper width, copies
  b.U16(80, static_cast<uint16_t>(paperLength)).U16(82, static_cast<uint16_t>(paperWidth));
  b.U16(84, 100).U16(86, static_cast<uint16_t>(copies));
  return b.Bytes();
}

}  // namespace qvtest
