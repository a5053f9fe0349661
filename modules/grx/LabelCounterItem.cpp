// Counters on a label: a serial field the printer counts on (the counter-field escape before
// the start value's text), or a counter the driver counts and keeps in a counters file (the
// counter-definition escape on every page).
#include <algorithm>
#include <cstring>

#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"

namespace grx {

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offsets of the 97-byte counter definition and the 15-byte counter field.
enum : size_t {
  kCdType = 0, kCdFileOffset = 2, kCdKeyOffset = 6, kCdFace = 14, kCdCharWidth = 46, kCdCharHeight = 50, kCdX = 54,
  kCdY = 58, kCdRotation = 62, kCdValue70 = 70, kCdDigits = 74, kCdFill = 78, kCdStart = 79, kCdStep = 83,
  kCdPerStep = 87, kCdWrap = 91, kCdLimit = 93, kCdSize = 97,
  kCfDigits = 0, kCfRepeat = 2, kCfIncrement = 4, kCfSize = 15,
};

// The length in 0.01 mm that the page converts back to `dots`.
int32_t Hundredths(LONG dots, int dpi, LONG (CPageGeometry::*toDots)(int64_t) const, const CPageGeometry& page) {
  int32_t h = static_cast<int32_t>((int64_t{dots} * 2540 + (dots < 0 ? -dpi / 2 : dpi / 2)) / std::max(dpi, 1));
  for (int i = 0; i < 16 && (page.*toDots)(h) != dots; ++i) h += (page.*toDots)(h) < dots ? 1 : -1;
  return h;
}

}  // namespace

std::u16string CCounterItem::ValueText(int64_t value) const {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  if (static_cast<int>(text.size()) < m_p.nDigits) text.insert(0, static_cast<size_t>(m_p.nDigits) - text.size(), m_p.chFill);
  return text;
}

bool CCounterItem::PrinterShowsFill() const {
  if (m_p.chFill == u'0') return true;
  if (m_p.chFill != u' ') return false;
  return m_p.nStep > 0 || StartText().front() == u' ';
}

void CCounterItem::CheckSerials(int copies) const {
  if (m_p.bDriver || copies < 1) return;
  // The values rise or fall step by step: the first and the last bound them.
  const int64_t last = int64_t{m_p.nStart} + int64_t{m_p.nStep} * ((copies - 1) / m_p.nPerStep);
  int64_t room = 1;
  for (int i = 0; i < m_p.nDigits; ++i) room *= 10;
  if (last < 0)
    throw CGrxError(m_where + ": the serial falls below 0 (" + std::to_string(last) + ") in " + std::to_string(copies) +
                    " copies");
  if (last >= room)
    throw CGrxError(m_where + ": the serial reaches " + std::to_string(last) + " in " + std::to_string(copies) +
                    " copies, which does not fit its " + std::to_string(m_p.nDigits) + " digits");
}

std::u16string FaceOf(const CTextItem::FontRef& font, const SRenderOptions& o, const std::string& where) {
  if (const int* index = std::get_if<int>(&font)) {
    if (*index < 0 || *index >= static_cast<int>(o.DeviceFonts.size()))
      throw CGrxError("label description: " + where + ": font " + std::to_string(*index) + " does not exist");
    return o.DeviceFonts[static_cast<size_t>(*index)].strFace;
  }
  // The driver prints the item in a device font of the face: without one it would print in
  // whatever font comes first.
  const std::u16string& face = std::get<std::u16string>(font);
  if (!std::any_of(o.DeviceFonts.begin(), o.DeviceFonts.end(), [&](const SDeviceFont& f) { return SameFaceName(f.strFace, face); })) {
    std::string narrow;
    for (const char16_t c : face) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    throw CGrxError("label description: " + where + ": the printer has no device font \"" + narrow +
                    "\" (a field or a counter the driver steps prints in the printer's own fonts)");
  }
  return face;
}

POINT CCounterItem::TextCorner(const CPageGeometry& page, const SRenderOptions& o) const {
  const POINT topLeft = {page.XToDots(m_p.x), page.YToDots(m_p.y)};
  const int q = m_p.nQuadrant & 3;
  if (q == 0) return topLeft;
  // The description's corner is the top-left corner of the turned text's box, as for a text;
  // the driver starts a counter from the corner its text has before the turn. The start
  // value laid out as that text finds the one from the other.
  const CTextItem text(m_where, m_p.font, m_p.x, m_p.y, m_p.nHeight, m_p.nQuadrant, ValueText(m_p.nStart));
  const RECT b = text.Place(page, o).Layout.Box;
  if (q == 1) return {b.left, b.bottom - 1};
  if (q == 2) return {b.right - 1, b.bottom - 1};
  return {b.right - 1, b.top};
}

int32_t CCounterItem::CharHeight(const CPageGeometry& page, const SRenderOptions& o) const {
  // The driver magnifies a bitmap font by the whole factor nearest the height asked (half
  // way: the larger), where a text takes the magnification of the printer's list that the label
  // chooses (half way: the smaller). Asked for the height its text has, the driver prints the
  // counter in that size, and so where its text would.
  const CTextItem text(m_where, m_p.font, m_p.x, m_p.y, m_p.nHeight, m_p.nQuadrant, ValueText(m_p.nStart));
  const CTextItem::SPlaced placed = text.Place(page, o);
  const SDeviceFont& font = o.DeviceFonts.at(static_cast<size_t>(placed.nFontIndex));
  if (font.nXFormCaps != kXFormMagnRot90) return m_p.nHeight;
  return Hundredths(ScaledHeight(font, placed.Scale), page.GetDpiY(), &CPageGeometry::YToDots, page);
}

std::vector<uint8_t> CCounterItem::BuildDefinition(const SRenderOptions& o, const CPageGeometry& page) const {
  const std::u16string face = FaceOf(m_p.font, o, m_where);
  const POINT corner = TextCorner(page, o);
  std::vector<uint8_t> b(kCdSize, 0);
  Put16(b, kCdType, 2);  // persistent: the value lives in the counters file
  Put16(b, kCdFileOffset, static_cast<uint16_t>(kCdSize));
  Put16(b, kCdKeyOffset, static_cast<uint16_t>(kCdSize + m_p.strFile.size() + 1));
  for (size_t i = 0; i < face.size() && i < 31; ++i) b[kCdFace + i] = static_cast<uint8_t>(face[i] < 0x100 ? face[i] : '?');
  Put32(b, kCdCharWidth, 0);
  Put32(b, kCdCharHeight, CharHeight(page, o));
  const bool moved = corner.x != page.XToDots(m_p.x) || corner.y != page.YToDots(m_p.y);
  Put32(b, kCdX, moved ? Hundredths(corner.x, page.GetDpiX(), &CPageGeometry::XToDots, page) : m_p.x);
  Put32(b, kCdY, moved ? Hundredths(corner.y, page.GetDpiY(), &CPageGeometry::YToDots, page) : m_p.y);
  Put32(b, kCdRotation, m_p.nQuadrant * 900);
  Put32(b, kCdValue70, 0xffffff);
  Put32(b, kCdDigits, m_p.nDigits);
  b[kCdFill] = static_cast<uint8_t>(m_p.chFill);
  Put32(b, kCdStart, m_p.nStart);
  Put32(b, kCdStep, m_p.nStep);
  Put32(b, kCdPerStep, m_p.nPerStep);
  Put16(b, kCdWrap, m_p.bWrap ? 1 : 0);
  Put32(b, kCdLimit, m_p.nLimit);
  b.insert(b.end(), m_p.strFile.begin(), m_p.strFile.end());
  b.push_back(0);
  b.insert(b.end(), m_p.strKey.begin(), m_p.strKey.end());
  b.push_back(0);
  return b;
}

void WriteCounterField(CRecordWriter& writer, size_t digits, int repeat, int increment) {
  std::vector<uint8_t> field(kCfSize, 0);
  Put16(field, kCfDigits, static_cast<uint16_t>(digits));
  Put16(field, kCfRepeat, static_cast<uint16_t>(repeat));
  Put32(field, kCfIncrement, increment);
  writer.Escape(kEscapeSetCounterField, field, POINT{0, 0});
}

void CCounterItem::WriteSerial(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& o, int64_t value,
                               int perStep) const {
  const std::u16string text = ValueText(value);
  WriteCounterField(writer, text.size(), perStep, m_p.nStep);
  CTextItem(m_where, m_p.font, m_p.x, m_p.y, m_p.nHeight, m_p.nQuadrant, text).WritePageRecords(writer, page, o);
}

void CCounterItem::WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& o) const {
  if (m_p.bDriver) {
    writer.Escape(kEscapeDefineCounter, BuildDefinition(o, page), POINT{0, 0});
    return;
  }
  WriteSerial(writer, page, o, m_p.nStart, m_p.nPerStep);
}

void CCounterItem::WriteCopyRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& o,
                                    int copy) const {
  if (m_p.bDriver) {
    WritePageRecords(writer, page, o);
    return;
  }
  // The page prints one label: its value is the one the printer would have counted to, and
  // the field steps after that one label, whatever other serials of the label ask.
  WriteSerial(writer, page, o, int64_t{m_p.nStart} + int64_t{m_p.nStep} * (copy / m_p.nPerStep), 1);
}

}  // namespace grx
