// Text fields on a label: the field's rectangle, alignment, face and height as one TEXTFIELD
// escape, which the driver prints in the device font that best matches the face.
#include <cstring>

#include "modules/grx/LabelDescription.h"

namespace grx {

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Offsets of the 181-byte text-field record.
enum : size_t {
  kTfKind = 4, kTfStatic = 8, kTfField = 12, kTfAlignment = 28, kTfHeight = 32, kTfWeight = 48, kTfFace = 60,
  kTfBaseline = 96, kTfTextColor = 145, kTfBackColor = 149, kTfCell = 153, kTfTextOffset = 173, kTfTextLength = 177,
  kTfSize = 181,
};

}  // namespace

std::vector<uint8_t> CFieldItem::BuildRecord(const CPageGeometry& page, const SRenderOptions& o) const {
  const std::u16string face = FaceOf(m_p.font, o, m_where);
  const LONG left = page.XToDots(m_p.x), top = page.YToDots(m_p.y);
  const LONG right = page.XToDots(int64_t{m_p.x} + m_p.cx), bottom = page.YToDots(int64_t{m_p.y} + m_p.cy);
  const LONG height = page.YToDots(m_p.nTextHeight);
  RequireTextOnPage(page, o, face, {left, top, right, bottom});
  std::vector<uint8_t> b(kTfSize, 0);
  Put32(b, kTfKind, 0);
  Put32(b, kTfStatic, 0);  // variable content: an empty text still holds its place
  Put32(b, kTfField + 0, left);
  Put32(b, kTfField + 4, top);
  Put32(b, kTfField + 8, right);
  Put32(b, kTfField + 12, bottom);
  Put32(b, kTfAlignment, m_p.nAlignment);
  Put32(b, kTfHeight, height);
  Put32(b, kTfWeight, 400);
  for (size_t i = 0; i < face.size() && i < 31; ++i) b[kTfFace + i] = static_cast<uint8_t>(face[i] < 0x100 ? face[i] : '?');
  // Unaligned text stands on a baseline three quarters of its height below the field's top.
  Put32(b, kTfBaseline, height * 3 / 4);
  Put32(b, kTfTextColor, 0);
  Put32(b, kTfBackColor, 0xffffff);
  Put32(b, kTfCell + 0, left);
  Put32(b, kTfCell + 4, top);
  Put32(b, kTfCell + 8, right);
  Put32(b, kTfCell + 12, bottom);
  Put32(b, kTfTextOffset, static_cast<int32_t>(kTfSize));
  Put32(b, kTfTextLength, static_cast<int32_t>(m_p.strText.size()));
  b.insert(b.end(), m_p.strText.begin(), m_p.strText.end());
  return b;
}

// The text as the driver lays it out in the field (the device font of the face nearest its
// height, aligned in the rectangle) must lie on the label: a text longer than the label would be
// left out by the printer.
void CFieldItem::RequireTextOnPage(const CPageGeometry& page, const SRenderOptions& o, const std::u16string& face,
                                   const RECT& field) const {
  if (m_p.strText.empty()) return;
  std::u16string text;
  for (const char c : m_p.strText) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  const CTextItem probe(m_where, face, m_p.x, m_p.y, m_p.nTextHeight, 0, text);
  const RECT laid = probe.Place(page, o).Layout.Box;
  const LONG w = laid.right - laid.left, h = laid.bottom - laid.top;
  LONG x = laid.left, y = laid.top;
  switch (m_p.nAlignment & 3) {
    case 1: x = (field.left + field.right) / 2 - w / 2; break;
    case 2: x = field.right - w; break;
    default: break;
  }
  switch (m_p.nAlignment & 12) {
    case 4: y = (field.top + field.bottom) / 2 - h / 2; break;
    case 8: y = field.bottom - h; break;
    default: break;
  }
  RequireItemOnPage(m_where, "the field's text", RECT{x, y, x + w, y + h}, page);
}

void CFieldItem::WritePageRecords(CRecordWriter& writer, const CPageGeometry& page, const SRenderOptions& o) const {
  writer.Escape(kEscapeTextField, BuildRecord(page, o), POINT{0, 0});
}

}  // namespace grx
