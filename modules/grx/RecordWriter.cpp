// Builds the records of the spool record stream byte by byte (little-endian, bounds-checked)
// and writes them to a vector or a file.
#include "modules/grx/RecordWriter.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "modules/grx/GrxError.h"

namespace grx {

namespace {

// Each builder writes a record's fixed struct into a CRecordBody, appends variable-length parts
// behind it on 4-byte boundaries and stores each part's offset in a slot of the struct.
// BuildRecord then puts the command and length header in front, except for page graphics, which
// writes its header itself. The writer's methods hand the finished bytes to Emit, which passes
// them to the one destination its constructor chose: a vector, a file or a callback. A builder
// that refuses its input throws before Emit runs, so none of that record reaches the stream. The
// order of document, page and drawing records is not checked here and is up to the caller.
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Callers pass the padded length without the record header. A body of exactly kMaxRecordBody bytes
// still passes.
void CheckBodySize(size_t size) {
  if (size > kMaxRecordBody) throw CGrxError("record body of " + std::to_string(size) + " bytes is too long");
}

// Counts are stored in 32 bits. Without the check the cast would drop the high bits, and 2^32 + 1
// items would be recorded as 1. The text in `what` ends the error message.
uint32_t CheckedCount(size_t count, const char* what) {
  if (count > std::numeric_limits<uint32_t>::max()) throw CGrxError(std::string("too many ") + what);
  return static_cast<uint32_t>(count);
}

// Byte image of an array of rectangles {left, top, right, bottom}.
std::vector<uint8_t> RectBytes(const std::vector<RECT>& rects) {
  // Sixteen bytes a rectangle, with no gaps: rectangle 2 starts at byte 32 and its bottom is at
  // 44.
  CRecordBody part(rects.size() * 16);
  for (size_t i = 0; i < rects.size(); ++i) {
    part.PutI32(i * 16 + 0, rects[i].left);
    part.PutI32(i * 16 + 4, rects[i].top);
    part.PutI32(i * 16 + 8, rects[i].right);
    part.PutI32(i * 16 + 12, rects[i].bottom);
  }
  return std::move(part).Bytes();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CRecordBody

void CRecordBody::Check(size_t offset, size_t width) const {
  // Compared in two steps because offset + width could wrap around and pass. In a 20-byte body a
  // 4-byte field fits at 16 (4 bytes left) but not at 18 (2 left). An empty field exactly at the
  // end is allowed.
  if (offset > m_bytes.size() || width > m_bytes.size() - offset)
    throw CGrxError("record field at " + std::to_string(offset) + " lies outside the body");
}

// Shifts put the low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void CRecordBody::PutU16(size_t offset, uint16_t value) {
  Check(offset, 2);
  m_bytes[offset] = static_cast<uint8_t>(value);
  m_bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void CRecordBody::PutU32(size_t offset, uint32_t value) {
  Check(offset, 4);
  for (int i = 0; i < 4; ++i) m_bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The range is checked even for an empty span, but memcpy is skipped then, since an empty span's
// pointer may be null and memcpy does not allow that.
void CRecordBody::PutBytes(size_t offset, std::span<const uint8_t> bytes) {
  Check(offset, bytes.size());
  if (!bytes.empty()) std::memcpy(m_bytes.data() + offset, bytes.data(), bytes.size());
}

// partOffset counts from the start of the body, not from the record header, and is what
// ReserveAligned or AppendAligned returned. The upper half of the slot is written as zero.
void CRecordBody::PutSlot(size_t offset, uint32_t partOffset) {
  PutU32(offset + offsetof(SSlot, nOffset), partOffset);
  PutU32(offset + offsetof(SSlot, nHigh), 0);
}

void CRecordBody::PutLogFont(size_t offset, const LOGFONTW& lf) {
  PutI32(offset + offsetof(LOGFONTW, lfHeight), lf.lfHeight);
  PutI32(offset + offsetof(LOGFONTW, lfWidth), lf.lfWidth);
  PutI32(offset + offsetof(LOGFONTW, lfEscapement), lf.lfEscapement);
  PutI32(offset + offsetof(LOGFONTW, lfOrientation), lf.lfOrientation);
  PutI32(offset + offsetof(LOGFONTW, lfWeight), lf.lfWeight);
  // These eight one-byte fields are written as one run from lfItalic on, so their order here must
  // stay that of the structure.
  const uint8_t flags[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                            lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
  PutBytes(offset + offsetof(LOGFONTW, lfItalic), flags);
  // The whole name array is copied, including the units after its terminator.
  for (size_t i = 0; i < LF_FACESIZE; ++i)
    PutU16(offset + offsetof(LOGFONTW, lfFaceName) + 2 * i, static_cast<uint16_t>(lf.lfFaceName[i]));
}

// Grows the body by a zero-filled part and returns where it starts. With 41 bytes present the part
// starts at 44, and the three bytes between are zero. It returns an offset rather than a pointer
// because a later growth may move the storage.
uint32_t CRecordBody::ReserveAligned(size_t size) {
  const size_t offset = Align4(m_bytes.size());
  // Subtracting from the limit, once offset is known to be within it, keeps a huge size from
  // wrapping the sum.
  if (offset > kMaxRecordBody || size > kMaxRecordBody - offset) throw CGrxError("record body is too long");
  m_bytes.resize(offset + size, 0);
  return static_cast<uint32_t>(offset);
}

// The bytes must not be a view into this same body: reserving the room may move its storage before
// they are copied.
uint32_t CRecordBody::AppendAligned(std::span<const uint8_t> bytes) {
  const uint32_t offset = ReserveAligned(bytes.size());
  PutBytes(offset, bytes);
  return offset;
}

// ---------------------------------------------------------------------------------------------
// Record builders

std::vector<uint8_t> CRecordWriter::BuildRecord(uint32_t command, std::span<const uint8_t> body) {
  // Bodies are padded with zeros to whole 4-byte units, so every header of the stream starts on
  // a 4-byte boundary.
  const size_t length = Align4(body.size());
  // The padded length is what is checked and stored: a 13-byte body is recorded as 16. The
  // header's own size is not counted.
  CheckBodySize(length);
  CRecordBody rec(sizeof(SDrvOutHdr) + length);
  rec.PutU32(offsetof(SDrvOutHdr, nCommand), command);
  rec.PutU32(offsetof(SDrvOutHdr, nLength), static_cast<uint32_t>(length));
  rec.PutBytes(sizeof(SDrvOutHdr), body);
  return std::move(rec).Bytes();
}

std::vector<uint8_t> CRecordWriter::BuildStartDoc(std::span<const uint8_t> devMode,
                                                  std::optional<std::u16string_view> name, uint32_t kind) {
  CRecordBody body(sizeof(SDocRecord));
  body.PutU32(offsetof(SDocRecord, nKind), kind);
  // The part is appended before PutSlot runs, as its offset is an argument. The growth does no
  // harm because the slot is addressed by offset too.
  if (!devMode.empty()) body.PutSlot(offsetof(SDocRecord, DevMode), body.AppendAligned(devMode));
  // No name and an empty name differ: without one the slot is not written, while an empty one gets
  // a part that holds only the terminator.
  if (name) {
    if (name->find(u'\0') != std::u16string_view::npos) throw CGrxError("document name holds a NUL character");
    // One unit more than the name is reserved and stays zero as its terminator: "AB" takes 6
    // bytes, 41 00 42 00 00 00.
    const uint32_t at = body.ReserveAligned((name->size() + 1) * 2);
    for (size_t i = 0; i < name->size(); ++i) body.PutU16(at + 2 * i, static_cast<uint16_t>((*name)[i]));
    body.PutSlot(offsetof(SDocRecord, Name), at);
  }
  return BuildRecord(DRVOUT_STARTDOC, body.Bytes());
}

// Counts the whole bytes that the columns from left up to, but not including, right touch, with
// byte edges at multiples of 8 from column 0 and not from left. Columns 5 to 17 give 24 / 8 - 0 =
// 3 bytes, columns 8 to 16 give 23 / 8 - 1 = 1. The sum is 64-bit so that a right edge near the
// top of LONG cannot overflow.
size_t CRecordWriter::GraphicsRowBytes(LONG left, LONG right) {
  if (left < 0 || right <= left) return 0;
  return static_cast<size_t>((static_cast<int64_t>(right) + 7) / 8 - left / 8);
}

std::vector<uint8_t> CRecordWriter::BuildPageGraphics(const RECT& rc, std::span<const uint8_t> rows) {
  // Only left has to be 0 or more; a negative top is accepted as long as bottom lies below it.
  if (rc.left < 0 || rc.right <= rc.left || rc.bottom <= rc.top)
    throw CGrxError("graphics band {" + std::to_string(rc.left) + ", " + std::to_string(rc.top) + ", " +
                    std::to_string(rc.right) + ", " + std::to_string(rc.bottom) + "} is empty or starts left of 0");
  // Widened before subtracting, since with a negative top the difference may not fit a LONG.
  const uint64_t rowCount = static_cast<uint64_t>(static_cast<int64_t>(rc.bottom) - rc.top);
  const uint64_t need = rowCount * GraphicsRowBytes(rc.left, rc.right);
  // The rows must match the rectangle exactly: 10 rows over columns 5 to 17 need 10 * 3 = 30
  // bytes.
  if (rows.size() != need)
    throw CGrxError("graphics band carries " + std::to_string(rows.size()) + " bytes of rows, " + std::to_string(need) +
                    " expected");
  // A band's rows are the largest record of a label: header, body and rows are written into the
  // record in place, not built as a body and copied.
  const size_t length = Align4(sizeof(SGraphicsRecord) + rows.size());
  CheckBodySize(length);
  // The header fields set here must stay the same as those BuildRecord writes, padded length
  // included.
  CRecordBody rec(sizeof(SDrvOutHdr) + length);
  rec.PutU32(offsetof(SDrvOutHdr, nCommand), DRVOUT_PAGEGRAPHICS);
  rec.PutU32(offsetof(SDrvOutHdr, nLength), static_cast<uint32_t>(length));
  // Field offsets are relative to the body, so each is shifted past the header that shares this
  // buffer.
  const size_t body = sizeof(SDrvOutHdr);
  rec.PutI32(body + offsetof(SGraphicsRecord, left), rc.left);
  rec.PutI32(body + offsetof(SGraphicsRecord, top), rc.top);
  rec.PutI32(body + offsetof(SGraphicsRecord, right), rc.right);
  rec.PutI32(body + offsetof(SGraphicsRecord, bottom), rc.bottom);
  rec.PutBytes(body + sizeof(SGraphicsRecord), rows);
  return std::move(rec).Bytes();
}

std::vector<uint8_t> CRecordWriter::BuildTextOut(const STextOutData& t) {
  // Only this kind requires a logical font; one given with another kind is written as well.
  if (t.nKind == kTextKindOwnFont && !t.LogFont) throw CGrxError("TrueType text (kind 6) needs its logical font");
  CRecordBody body(sizeof(STextRecord));
  body.PutI32(offsetof(STextRecord, nFontIndex), t.nFontIndex);
  body.PutI32(offsetof(STextRecord, nKind), t.nKind);
  body.PutI32(offsetof(STextRecord, nCounterFont), t.nCounterFont);
  body.PutI32(offsetof(STextRecord, Magnification), t.Magnification.x);
  body.PutI32(offsetof(STextRecord, Magnification) + 4, t.Magnification.y);
  body.PutI32(offsetof(STextRecord, Scale), t.Scale.x);
  body.PutI32(offsetof(STextRecord, Scale) + 4, t.Scale.y);
  body.PutI32(offsetof(STextRecord, ScaleBase), t.ScaleBase.x);
  body.PutI32(offsetof(STextRecord, ScaleBase) + 4, t.ScaleBase.y);
  body.PutI32(offsetof(STextRecord, nQuadrant), t.nQuadrant);
  body.PutU32(offsetof(STextRecord, nFlags), t.bJustifyMode1 ? 1u : 0u);
  body.PutI32(offsetof(STextRecord, nAttribute), t.nAttribute);
  // Twelve consecutive 32-bit fields starting at nItalic, so the order must match STextRecord. The
  // last, nDescent, lands at nItalic + 44.
  const int32_t item[12] = {t.nItalic,       t.nBold,          t.CellBox.left, t.CellBox.top,
                            t.CellBox.right, t.CellBox.bottom, t.nTextColor,   t.nBackColor,
                            t.nHeight,       t.nAveWidth,      t.nAscent,      t.nDescent};
  for (size_t i = 0; i < 12; ++i) body.PutI32(offsetof(STextRecord, nItalic) + 4 * i, item[i]);

  // The count is written even when it is zero, but the array and its slot only when there are
  // glyphs. Both rectangle lists follow the same rule.
  body.PutU32(offsetof(STextRecord, nGlyphs), CheckedCount(t.Glyphs.size(), "glyphs"));
  if (!t.Glyphs.empty()) {
    const uint32_t at = body.ReserveAligned(t.Glyphs.size() * sizeof(SGlyphRecord));
    for (size_t i = 0; i < t.Glyphs.size(); ++i) {
      const size_t g = at + i * sizeof(SGlyphRecord);
      body.PutI32(g + offsetof(SGlyphRecord, nChar), t.Glyphs[i].nChar);
      body.PutI32(g + offsetof(SGlyphRecord, x), t.Glyphs[i].x);
      body.PutI32(g + offsetof(SGlyphRecord, y), t.Glyphs[i].y);
      body.PutI32(g + offsetof(SGlyphRecord, nAdvance), t.Glyphs[i].nAdvance);
    }
    body.PutSlot(offsetof(STextRecord, Glyphs), at);
  }
  body.PutU32(offsetof(STextRecord, nRects1), CheckedCount(t.Rects1.size(), "rectangles"));
  if (!t.Rects1.empty()) body.PutSlot(offsetof(STextRecord, Rects1), body.AppendAligned(RectBytes(t.Rects1)));
  body.PutU32(offsetof(STextRecord, nRects2), CheckedCount(t.Rects2.size(), "rectangles"));
  if (!t.Rects2.empty()) body.PutSlot(offsetof(STextRecord, Rects2), body.AppendAligned(RectBytes(t.Rects2)));
  if (t.LogFont) {
    const uint32_t at = body.ReserveAligned(sizeof(LOGFONTW));
    body.PutLogFont(at, *t.LogFont);
    body.PutSlot(offsetof(STextRecord, LogFont), at);
  }
  return BuildRecord(DRVOUT_TEXTOUT, body.Bytes());
}

std::vector<uint8_t> CRecordWriter::BuildEscape(uint32_t escape, std::span<const uint8_t> input, POINT origin,
                                                uint32_t outputSize) {
  CRecordBody body(sizeof(SEscapeRecord));
  body.PutU32(offsetof(SEscapeRecord, nEscape), escape);
  // This is the input's size without padding. Appended parts and the record's end may add zero
  // bytes that do not belong to the input.
  body.PutU32(offsetof(SEscapeRecord, nInputSize), CheckedCount(input.size(), "input bytes"));
  body.PutI32(offsetof(SEscapeRecord, x), origin.x);
  body.PutI32(offsetof(SEscapeRecord, y), origin.y);
  if (!input.empty()) body.PutSlot(offsetof(SEscapeRecord, Input), body.AppendAligned(input));
  body.PutU32(offsetof(SEscapeRecord, nOutputSize), outputSize);
  return BuildRecord(DRVOUT_ESCAPE, body.Bytes());
}

std::vector<uint8_t> CRecordWriter::BuildPolyline(uint32_t width, std::span<const POINT> points) {
  CRecordBody body(sizeof(SPolylineRecord));
  body.PutU32(offsetof(SPolylineRecord, nWidth), width);
  body.PutU32(offsetof(SPolylineRecord, nCount), CheckedCount(points.size(), "points"));
  // The reader always converts the points slot, so it always names the array (empty or not).
  const uint32_t at = body.ReserveAligned(points.size() * 8);
  for (size_t i = 0; i < points.size(); ++i) {
    body.PutI32(at + 8 * i, points[i].x);
    body.PutI32(at + 8 * i + 4, points[i].y);
  }
  body.PutSlot(offsetof(SPolylineRecord, Points), at);
  return BuildRecord(DRVOUT_POLYLINE, body.Bytes());
}

std::vector<uint8_t> CRecordWriter::BuildSelectFont(const LOGFONTW& lf) {
  CRecordBody body(sizeof(LOGFONTW));
  body.PutLogFont(0, lf);
  return BuildRecord(DRVOUT_SELECTFONT, body.Bytes());
}

std::vector<uint8_t> CRecordWriter::BuildFontText(const LOGFONTW& lf, std::span<const uint8_t> data) {
  // The limit leaves room for the fixed part, so the total stays within a signed 32-bit value and
  // the cast of the count below is exact. BuildRecord still applies the limit on bodies.
  if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - sizeof(SFontTextRecord))
    throw CGrxError("font text of " + std::to_string(data.size()) + " bytes is too long");
  CRecordBody body(sizeof(SFontTextRecord) + data.size());
  body.PutLogFont(offsetof(SFontTextRecord, LogFont), lf);
  body.PutI32(offsetof(SFontTextRecord, nCount), static_cast<int32_t>(data.size()));
  // The text follows the fixed part directly, without a slot. nCount holds its unpadded size,
  // which tells it apart from the padding that BuildRecord adds.
  body.PutBytes(sizeof(SFontTextRecord), data);
  return BuildRecord(DRVOUT_FONTTEXT, body.Bytes());
}

// ---------------------------------------------------------------------------------------------
// CRecordWriter

CRecordWriter::CRecordWriter(std::vector<uint8_t>& out) : m_pOut(&out) {}

// Binary mode keeps line-end translation from altering record bytes. An existing file is emptied.
CRecordWriter::CRecordWriter(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")), m_path(path) {
  if (!m_file) throw CGrxError("cannot create " + path + ": " + std::strerror(errno));
}

// The sink gets a view of a buffer that is usually a temporary of the calling method, so it must
// use or copy the bytes before it returns.
CRecordWriter::CRecordWriter(std::function<void(std::span<const uint8_t>)> sink) : m_sink(std::move(sink)) {}

// A file's last buffered bytes may fail to be written only when it is closed. Call Close first to
// have that reported as CGrxError.
CRecordWriter::~CRecordWriter() = default;

void CRecordWriter::Emit(std::span<const uint8_t> bytes) {
  if (m_pOut) {
    m_pOut->insert(m_pOut->end(), bytes.begin(), bytes.end());
  } else if (m_sink) {
    if (!bytes.empty()) m_sink(bytes);
  } else {
    if (!m_file) throw CGrxError("record stream " + m_path + " is already closed");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size())
      throw CGrxError("cannot write " + m_path + ": " + std::strerror(errno));
  }
  // Reached only when the bytes were accepted; after a throw the count stays as it was, even if
  // part of them went into the file.
  m_nWritten += bytes.size();
}

// Does nothing for a vector or a sink, or when called again. After it, Emit refuses further bytes
// for the file.
void CRecordWriter::Close() {
  if (!m_file) return;
  // Ownership is given up first, so the file is not closed a second time if this throws.
  std::FILE* f = m_file.release();
  // Read before fclose, after which the stream may no longer be used. An earlier write error is
  // thus reported even if closing succeeds.
  const bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || failed) throw CGrxError("cannot write " + m_path + ": " + std::strerror(errno));
}

void CRecordWriter::StartDoc(std::span<const uint8_t> devMode, std::optional<std::u16string_view> name, uint32_t kind) {
  Emit(BuildStartDoc(devMode, name, kind));
}

// These three records have no body: they are a header with length 0.
void CRecordWriter::StartPage() { Emit(BuildRecord(DRVOUT_STARTPAGE, {})); }
void CRecordWriter::EndPage() { Emit(BuildRecord(DRVOUT_ENDPAGE, {})); }
void CRecordWriter::EndDoc() { Emit(BuildRecord(DRVOUT_ENDDOC, {})); }

void CRecordWriter::PageGraphics(const RECT& rc, std::span<const uint8_t> rows) { Emit(BuildPageGraphics(rc, rows)); }
void CRecordWriter::TextOut(const STextOutData& text) { Emit(BuildTextOut(text)); }
void CRecordWriter::Escape(uint32_t escape, std::span<const uint8_t> input, POINT origin, uint32_t outputSize) {
  Emit(BuildEscape(escape, input, origin, outputSize));
}
void CRecordWriter::Polyline(uint32_t width, std::span<const POINT> points) { Emit(BuildPolyline(width, points)); }
void CRecordWriter::SelectFont(const LOGFONTW& lf) { Emit(BuildSelectFont(lf)); }
void CRecordWriter::FontText(const LOGFONTW& lf, std::span<const uint8_t> data) { Emit(BuildFontText(lf, data)); }
// Passes on records that are already built, adding neither header nor padding. The caller must
// supply whole, padded records, or the headers that follow lose their 4-byte alignment.
void CRecordWriter::WriteRecords(std::span<const uint8_t> records) { Emit(records); }

}  // namespace grx
