// Text conversion and field-data escaping of the ZPL engine.
#include "modules/zpl/ZplText.h"

#include "platform/text/Utf.h"

namespace {

// Builds UTF-8 from UTF-16 and wraps it as ZPL field data, where a first pass looks for bytes that
// need escaping, so that plain text goes out without the ^FH prefix.
bool NeedsEscape(unsigned char c) { return c == '^' || c == '~' || c == '_' || c < 0x20 || c == 0x7F; }

}  // namespace

std::string CZplText::ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) QvAppendUtf8(out, QvNextUtf16(text, i));
  return out;
}

std::string CZplText::FieldData(std::string_view utf8) {
  bool escape = false;
  for (unsigned char c : utf8) escape |= NeedsEscape(c);
  if (!escape) return "^FD" + std::string(utf8);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "^FH^FD";
  for (unsigned char c : utf8) {
    // UTF-8 bytes from 0x80 up pass unchanged; a tilde becomes _7E.
    if (NeedsEscape(c)) {
      out += '_';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
