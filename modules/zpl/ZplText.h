// Text for the command language: UTF-8 from the driver's UTF-16, field data with the hexadecimal
// escapes the command language needs for its own command characters, and small formatting helpers.
#pragma once

#include <string>
#include <string_view>

class CZplText {
 public:
  // UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
  static std::string ToUtf8(std::u16string_view text);
  // "^FD<data>" for UTF-8 data; data holding a caret, a tilde, an underscore or a control
  // character becomes "^FH^FD<data>" with those bytes written as _XX.
  static std::string FieldData(std::string_view utf8);
  // The field data plus "^FS".
  static std::string Field(std::string_view utf8) { return FieldData(utf8) + "^FS"; }
  // Decimal text of an int.
  static std::string Num(long long value) { return std::to_string(value); }
  // "a,b" of two ints.
  static std::string Pair(long long a, long long b) { return Num(a) + "," + Num(b); }
};
