// Reading and writing in-memory dialog templates.
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DialogItems.h"

#include "platform/base/ByteReader.h"

namespace {

// Turns the bytes of a dialog template into a QvDialogTemplateInfo and back. QvReadDialogTemplate
// takes one QvByteReader through header, names, optional font and items in their stored order, and
// a read that fails ends it through Fail with a reason. QvWriteDialogTemplate emits the classic
// layout only, low byte first, so help ids, font weight, italic and character set are not written.
// QvControlItem makes single items that a caller can put into the info before it is written.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// The first word decides the form: 0 is no name, 0xFFFF announces an ordinal in the next word, and
// anything else is already the first character of a text. So 0xFFFF 0x0080 gives ordinal 0x80.
bool ReadName(QvByteReader& r, QvTemplateName& name) {
  uint16_t first;
  if (!r.U16(first)) return false;
  name = QvTemplateName{};
  if (first == 0) return true;
  name.present = true;
  if (first == 0xFFFF) {
    name.ordinal = true;
    return r.U16(name.id);
  }
  name.text.push_back(static_cast<char16_t>(first));
  std::u16string rest;
  if (!r.Text16(rest)) return false;
  name.text += rest;
  return true;
}

void Put16(std::vector<BYTE>& out, uint32_t v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutText(std::vector<BYTE>& out, const std::u16string& s) {
  for (char16_t c : s) Put16(out, c);
  Put16(out, 0);
}
void PutName(std::vector<BYTE>& out, const QvTemplateName& n) {
  if (!n.present) {
    Put16(out, 0);
  } else if (n.ordinal) {
    Put16(out, 0xFFFF);
    Put16(out, n.id);
  } else {
    PutText(out, n.text);
  }
}

}  // namespace

std::u16string QvDialogItemClassName(WORD ordinal) {
  switch (ordinal) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return {};
  }
}

// out is reset first and filled as the reading goes on, so after false it holds a partial template
// that must not be used.
bool QvReadDialogTemplate(const void* data, size_t size, QvDialogTemplateInfo& out, std::string* error) {
  out = QvDialogTemplateInfo{};
  QvByteReader r(data, size);
  uint16_t w0 = 0, w1 = 0;
  if (size < 4) return Fail(error, "template shorter than its header");
  {
    // A second reader looks at the first two words, so r still stands at offset 0 and the classic
    // branch can read its style from there.
    QvByteReader peek(data, size);
    peek.U16(w0);
    peek.U16(w1);
  }
  out.extended = w0 == 1 && w1 == 0xFFFF;
  uint16_t count = 0;
  if (out.extended) {
    // Skip(4) passes the two marker words. The extended form stores the extended style before the
    // style, the classic form the other way round.
    if (!r.Skip(4) || !r.U32(out.helpId) || !r.U32(out.exStyle) || !r.U32(out.style) || !r.U16(count))
      return Fail(error, "extended header cut short");
  } else {
    if (!r.U32(out.style) || !r.U32(out.exStyle) || !r.U16(count)) return Fail(error, "header cut short");
  }
  if (!r.I16(out.x) || !r.I16(out.y) || !r.I16(out.cx) || !r.I16(out.cy)) return Fail(error, "header cut short");
  if (!ReadName(r, out.menu) || !ReadName(r, out.className) || !r.Text16(out.title))
    return Fail(error, "menu, class or title cut short");
  if (out.style & 0x0040 /* DS_SETFONT */) {
    out.hasFont = true;
    if (!r.U16(out.pointSize)) return Fail(error, "font cut short");
    if (out.extended && (!r.U16(out.weight) || !r.U8(out.italic) || !r.U8(out.charSet)))
      return Fail(error, "font cut short");
    if (!r.Text16(out.faceName)) return Fail(error, "font face cut short");
  }
  // Each item begins on a DWORD boundary; a template cannot hold more items than it has bytes for.
  if (count > r.Remaining() / 18) return Fail(error, "more items than the template holds");
  // The count has passed the check above, so the reservation is bounded by the data: with 100
  // bytes left, at most 5 items.
  out.items.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    QvDialogItem item;
    if (!r.Align(4)) return Fail(error, "item cut short");
    if (out.extended) {
      if (!r.U32(item.helpId) || !r.U32(item.exStyle) || !r.U32(item.style)) return Fail(error, "item cut short");
    } else {
      if (!r.U32(item.style) || !r.U32(item.exStyle)) return Fail(error, "item cut short");
    }
    if (!r.I16(item.x) || !r.I16(item.y) || !r.I16(item.cx) || !r.I16(item.cy)) return Fail(error, "item cut short");
    if (out.extended) {
      if (!r.U32(item.id)) return Fail(error, "item cut short");
    } else {
      uint16_t id;
      if (!r.U16(id)) return Fail(error, "item cut short");
      item.id = id;
    }
    if (!ReadName(r, item.className) || !ReadName(r, item.title)) return Fail(error, "item class or title cut short");
    if (!item.className.present) return Fail(error, "item without a class");
    uint16_t extra;
    if (!r.U16(extra)) return Fail(error, "item data cut short");
    if (extra) {
      // The control gets the block with its leading size word.
      if (extra > r.Remaining()) return Fail(error, "item data cut short");
      // extra counts only the bytes after the size word: 4 bytes of data make a 6-byte vector that
      // begins 04 00.
      item.creationData.resize(static_cast<size_t>(extra) + 2);
      item.creationData[0] = static_cast<BYTE>(extra);
      item.creationData[1] = static_cast<BYTE>(extra >> 8);
      r.Bytes(item.creationData.data() + 2, extra);
    }
    out.items.push_back(std::move(item));
  }
  // The bytes really read, which may be fewer than the size given.
  out.size = r.Position();
  return true;
}

std::vector<BYTE> QvWriteDialogTemplate(const QvDialogTemplateInfo& info) {
  std::vector<BYTE> out;
  DWORD style = info.style;
  // The font block below depends on this bit, not on the name: a style that already has it gets a
  // point size and an empty face, as the reader expects.
  if (!info.faceName.empty()) style |= 0x0040;
  Put32(out, style);
  Put32(out, info.exStyle);
  Put16(out, static_cast<uint32_t>(info.items.size()));
  for (short v : {info.x, info.y, info.cx, info.cy}) Put16(out, static_cast<uint16_t>(v));
  PutName(out, info.menu);
  PutName(out, info.className);
  PutText(out, info.title);
  if (style & 0x0040) {
    Put16(out, info.pointSize);
    PutText(out, info.faceName);
  }
  // Padding goes before each item, matching the reader's Align(4): a header that ends at 26 gets
  // two zero bytes and the item starts at 28.
  for (const QvDialogItem& item : info.items) {
    while (out.size() % 4) out.push_back(0);
    Put32(out, item.style);
    Put32(out, item.exStyle);
    for (short v : {item.x, item.y, item.cx, item.cy}) Put16(out, static_cast<uint16_t>(v));
    Put16(out, item.id & 0xFFFF);
    PutName(out, item.className);
    PutName(out, item.title);
    // The stored size word is left out and counted anew, so 6 bytes of creationData write a size
    // of 4 and the last 4 bytes.
    const size_t extra = item.creationData.size() > 2 ? item.creationData.size() - 2 : 0;
    Put16(out, static_cast<uint32_t>(extra));
    if (extra) out.insert(out.end(), item.creationData.begin() + 2, item.creationData.end());
  }
  return out;
}

// A nonzero ordinal wins and className is then ignored. An empty title is written as a single zero
// word, so it reads back as not present.
QvDialogItem QvControlItem(WORD classOrdinal, std::u16string_view title, DWORD style, short x, short y, short cx,
                           short cy, DWORD id, std::u16string_view className) {
  QvDialogItem item;
  item.className.present = true;
  if (classOrdinal) {
    item.className.ordinal = true;
    item.className.id = classOrdinal;
  } else {
    item.className.text = className;
  }
  item.title.present = true;
  item.title.text = title;
  item.style = style;
  item.x = x, item.y = y, item.cx = cx, item.cy = cy;
  item.id = id;
  return item;
}
