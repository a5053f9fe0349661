// The bounds-checked reader of one spool record body and the decoders of the record kinds.
#include "abi/RecordStream.h"

#include <algorithm>

std::optional<uint32_t> CRecordReader::U32(size_t offset) const {
  if (!Has(offset, 4)) return std::nullopt;
  const BYTE* p = m_body.data() + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::optional<uint16_t> CRecordReader::U16(size_t offset) const {
  if (!Has(offset, 2)) return std::nullopt;
  const BYTE* p = m_body.data() + offset;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::optional<std::span<const BYTE>> CRecordReader::Part(uint64_t partOffset, uint64_t count,
                                                         uint64_t elementSize) const {
  // Counts are 32-bit and element sizes small, so the product cannot wrap in 64 bits.
  if (count > 0xFFFFFFFFull || elementSize > 0xFFFFull) return std::nullopt;
  const uint64_t bytes = count * elementSize;
  if (partOffset > m_body.size() || bytes > m_body.size() - partOffset) return std::nullopt;
  return m_body.subspan(static_cast<size_t>(partOffset), static_cast<size_t>(bytes));
}

std::optional<CStringW> CRecordReader::WideText(uint32_t partOffset) const {
  std::u16string text;
  for (size_t at = partOffset;; at += 2) {
    auto c = U16(at);
    if (!c) return std::nullopt;
    if (*c == 0) break;
    text.push_back(static_cast<char16_t>(*c));
  }
  return CStringW(text);
}

std::optional<LOGFONTW> CRecordReader::LogFont(size_t offset) const {
  if (!Has(offset, kLogFontSize)) return std::nullopt;
  LOGFONTW lf = {};
  lf.lfHeight = *I32(offset + 0);
  lf.lfWidth = *I32(offset + 4);
  lf.lfEscapement = *I32(offset + 8);
  lf.lfOrientation = *I32(offset + 12);
  lf.lfWeight = *I32(offset + 16);
  const BYTE* b = m_body.data() + offset + 20;
  lf.lfItalic = b[0];
  lf.lfUnderline = b[1];
  lf.lfStrikeOut = b[2];
  lf.lfCharSet = b[3];
  lf.lfOutPrecision = b[4];
  lf.lfClipPrecision = b[5];
  lf.lfQuality = b[6];
  lf.lfPitchAndFamily = b[7];
  for (size_t i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(*U16(offset + 28 + 2 * i));
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return lf;
}

namespace {

// A part of a body lies behind the record's fixed fields, never over them: an offset into them
// (0, most often) is a damaged slot, not a part.
bool IsPartOffset(uint64_t offset, size_t fixedSize) { return offset >= fixedSize; }

}  // namespace

POINT SPolylineData::GetPoint(uint32_t index) const {
  CRecordReader r(Points);
  return POINT{r.I32(size_t{index} * 8).value_or(0), r.I32(size_t{index} * 8 + 4).value_or(0)};
}

std::optional<SDocRecordData> DecodeDocRecord(std::span<const BYTE> body) {
  CRecordReader r(body);
  if (r.Size() < sizeof(SDocRecord)) return std::nullopt;
  SDocRecordData d;
  d.nKind = *r.U32(offsetof(SDocRecord, nKind));
  const uint32_t devModeAt = *r.Slot(offsetof(SDocRecord, DevMode)), nameAt = *r.Slot(offsetof(SDocRecord, Name));
  if ((devModeAt && !IsPartOffset(devModeAt, sizeof(SDocRecord))) || (nameAt && !IsPartOffset(nameAt, sizeof(SDocRecord))))
    return std::nullopt;
  if (const uint32_t at = devModeAt) {
    // The device mode's own sizes say how long it is; all of it must lie in the body.
    auto size = r.U16(size_t{at} + offsetof(DEVMODEW, dmSize));
    auto extra = r.U16(size_t{at} + offsetof(DEVMODEW, dmDriverExtra));
    if (!size || !extra || *size < offsetof(DEVMODEW, dmFields)) return std::nullopt;
    auto part = r.Part(at, size_t{*size} + *extra, 1);
    if (!part) return std::nullopt;
    d.nDevModeBytes = part->size();
    const size_t alloc = std::max(part->size(), sizeof(DEVMODEW));
    d.DevMode = std::make_unique<BYTE[]>(alloc);  // zero-filled beyond the copied bytes
    std::memcpy(d.DevMode.get(), part->data(), part->size());
  }
  if (const uint32_t at = nameAt) {
    auto name = r.WideText(at);
    if (!name) return std::nullopt;
    d.bHasName = true;
    d.strName = *name;
  }
  return d;
}

std::optional<SGraphicsRecordData> DecodeGraphicsRecord(std::span<const BYTE> body) {
  CRecordReader r(body);
  if (r.Size() < sizeof(SGraphicsRecord)) return std::nullopt;
  SGraphicsRecordData g;
  g.Rect.left = *r.I32(0);
  g.Rect.top = *r.I32(4);
  g.Rect.right = *r.I32(8);
  g.Rect.bottom = *r.I32(12);
  // The row stride the writer used (integer division as written); a band of no width or of
  // negative height has no rows to read.
  const int64_t stride = (int64_t{g.Rect.right} + 7) / 8 - int64_t{g.Rect.left} / 8;
  const int64_t rows = int64_t{g.Rect.bottom} - g.Rect.top;
  if (stride <= 0 || rows < 0 || g.Rect.right <= g.Rect.left) return std::nullopt;
  auto part = r.Part(sizeof(SGraphicsRecord), static_cast<uint64_t>(rows), static_cast<uint64_t>(stride));
  if (!part) return std::nullopt;
  // The rows end the body, which is padded to 4 bytes: a body longer than that is no band (it
  // holds more than its rectangle says, as another record taken for a band does).
  if (r.Size() - sizeof(SGraphicsRecord) - part->size() >= 4) return std::nullopt;
  g.pRows = part->data();
  g.nRowBytes = static_cast<size_t>(stride);
  g.nRows = static_cast<size_t>(rows);
  return g;
}

std::optional<STextRecordBody> DecodeTextRecord(std::span<const BYTE> body) {
  CRecordReader r(body);
  if (r.Size() < sizeof(STextRecord)) return std::nullopt;
  STextRecordBody t;
  STextRecord& h = t.Header;
  h.nFontIndex = *r.I32(0);
  h.nKind = *r.I32(4);
  h.nCounterFont = *r.I32(8);
  for (int i = 0; i < 2; ++i) {
    h.Magnification[i] = *r.I32(12 + 4 * i);
    h.Scale[i] = *r.I32(20 + 4 * i);
    h.ScaleBase[i] = *r.I32(28 + 4 * i);
  }
  h.nQuadrant = *r.I32(36);
  h.nFlags = *r.U32(40);
  h.nAttribute = *r.I32(44);
  h.nItalic = *r.I32(48);
  h.nBold = *r.I32(52);
  for (int i = 0; i < 4; ++i) h.CellBox[i] = *r.I32(56 + 4 * i);
  h.nTextColor = *r.I32(72);
  h.nBackColor = *r.I32(76);
  h.nHeight = *r.I32(80);
  h.nAveWidth = *r.I32(84);
  h.nAscent = *r.I32(88);
  h.nDescent = *r.I32(92);
  h.nGlyphs = *r.U32(96);
  h.Glyphs = {*r.U32(100), *r.U32(104)};
  h.nRects1 = *r.U32(108);
  h.Rects1 = {*r.U32(112), *r.U32(116)};
  h.nRects2 = *r.U32(120);
  h.Rects2 = {*r.U32(124), *r.U32(128)};
  h.LogFont = {*r.U32(132), *r.U32(136)};
  // Arrays with a count above 0 must lie in the body; the font only for kind 6.
  auto array = [&](uint32_t count, const SRecordSlot& slot, size_t element, std::span<const BYTE>& out) {
    if (count == 0) return true;
    if (!IsPartOffset(slot.nOffset, sizeof(STextRecord))) return false;
    auto part = r.Part(slot.nOffset, count, element);
    if (!part) return false;
    out = *part;
    return true;
  };
  if (!array(h.nGlyphs, h.Glyphs, sizeof(SGlyphRecord), t.Glyphs) ||
      !array(h.nRects1, h.Rects1, kRecordRectSize, t.Rects1) || !array(h.nRects2, h.Rects2, kRecordRectSize, t.Rects2))
    return std::nullopt;
  if (h.nKind == 6) {
    auto part = r.Part(h.LogFont.nOffset, 1, kLogFontSize);
    if (!part || !IsPartOffset(h.LogFont.nOffset, sizeof(STextRecord))) return std::nullopt;
    t.LogFont = *part;
  }
  return t;
}

std::optional<SEscapeRecordData> DecodeEscapeRecord(std::span<const BYTE> body) {
  CRecordReader r(body);
  if (r.Size() < sizeof(SEscapeRecord)) return std::nullopt;
  SEscapeRecordData e;
  e.nEscape = *r.U32(0);
  e.nInputSize = *r.U32(4);
  e.Origin = POINT{*r.I32(8), *r.I32(12)};
  e.nOutputSize = *r.U32(24);
  if (e.nInputSize > 0) {
    const uint32_t at = *r.Slot(16);
    auto part = r.Part(at, e.nInputSize, 1);
    if (!part || !IsPartOffset(at, sizeof(SEscapeRecord))) return std::nullopt;
    e.pInput = part->data();
  }
  return e;
}

std::optional<SPolylineData> DecodePolylineRecord(std::span<const BYTE> body) {
  CRecordReader r(body);
  if (r.Size() < sizeof(SPolylineRecord)) return std::nullopt;
  SPolylineData p;
  p.nWidth = *r.U32(0);
  p.nCount = *r.U32(8);
  const uint32_t at = *r.Slot(12);
  auto part = r.Part(at, p.nCount, 8);
  if (!part || !IsPartOffset(at, sizeof(SPolylineRecord))) return std::nullopt;
  // The points end the body: a whole point behind the counted ones means a count that lost
  // points of the line (a body padded to 4 bytes holds less than a point more).
  if (r.Size() - (size_t{at} + part->size()) >= 8) return std::nullopt;
  p.Points = *part;
  return p;
}

std::optional<LOGFONTW> DecodeSelectFontRecord(std::span<const BYTE> body) { return CRecordReader(body).LogFont(0); }

std::optional<SFontTextData> DecodeFontTextRecord(std::span<const BYTE> body) {
  CRecordReader r(body);
  auto lf = r.LogFont(0);
  auto count = r.I32(offsetof(SFontRecord, nCount));
  if (!lf || !count || *count < 0) return std::nullopt;
  auto part = r.Part(kFontTextData, static_cast<uint32_t>(*count), 1);
  if (!part) return std::nullopt;
  return SFontTextData{*lf, *part};
}

bool IsDrawingEscape(uint32_t escape) {
  switch (escape) {
    case 121:
    case 131:
    case 143:
    case 8001:
    case 8052:
    case 8080:
      return true;
    default:
      return false;
  }
}
