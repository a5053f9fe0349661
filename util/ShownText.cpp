// Stored texts shown on one line of one column.
#include "util/ShownText.h"

#include <cstdio>

// Copies the text one UTF-16 unit at a time, replacing controls and direction marks by visible
// escapes: 0x1B becomes \x1b. A backslash is copied unchanged, so the result cannot be reliably
// turned back.
CStringW ShownText(const CStringW& text) {
  std::u16string out;
  out.reserve(static_cast<size_t>(text.GetLength()));
  for (const char16_t c : text.Str()) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
                         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (c == u'\r') out += u"\\r";
    else if (c == u'\n') out += u"\\n";
    else if (c == u'\t') out += u"\\t";
    else if (!control) out += c;
    else {
      char escape[8];
      std::snprintf(escape, sizeof escape, c <= 0xFF ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
      for (const char* e = escape; *e; ++e) out += static_cast<char16_t>(*e);
    }
  }
  return CStringW(std::u16string_view(out));
}
