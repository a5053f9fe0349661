// Reading a label description from JSON (strictly: every key known, every value in range) and
// rendering it band by band into the record stream.
#include "modules/grx/LabelDescription.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "abi/Halftone.h"
#include "modules/grx/GrxError.h"
#include "modules/grx/ImageFile.h"
#include "platform/spooler/DevMode.h"

namespace grx {

using nlohmann::json;

namespace {

constexpr double kMaxLengthMm = 3000.0;
constexpr size_t kMaxNameLength = 1023;
constexpr int kMinDpi = 25;
constexpr int kMaxDpi = 2400;
constexpr int kMaxBandHeight = 4096;

const char* TypeName(const json& v) {
  if (v.is_boolean()) return "a boolean";
  if (v.is_number()) return "a number";
  if (v.is_string()) return "a string";
  if (v.is_array()) return "an array";
  if (v.is_object()) return "an object";
  return "null";
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// The members of one JSON object, read by name; each name may be read once, and Finish refuses
// the names nobody read.
class CObjectReader {
 public:
  CObjectReader(const json& obj, std::string where) : m_obj(obj), m_where(std::move(where)) {
    if (!obj.is_object()) Fail("must be an object, not " + std::string(TypeName(obj)));
  }

  // The place is empty for the top level.
  [[noreturn]] void Fail(const std::string& what) const {
    throw CGrxError("label description: " + (m_where.empty() ? "" : m_where + ": ") + what);
  }
  [[noreturn]] void FailKey(const std::string& key, const std::string& what) const { Fail(Quote(key) + " " + what); }

  const json* Find(const std::string& key) {
    m_used.insert(key);
    auto it = m_obj.find(key);
    return it == m_obj.end() ? nullptr : &*it;
  }

  const json& Need(const std::string& key) {
    const json* v = Find(key);
    if (!v) FailKey(key, "is missing");
    return *v;
  }

  // A length in millimetres within [min, max] (min excluded when open), as whole units of
  // 1 / scale mm.
  std::optional<int32_t> Length(const std::string& key, bool required, double min, bool openMin, int scale) {
    const json* v = required ? &Need(key) : Find(key);
    if (!v) return std::nullopt;
    const std::string range = (openMin ? "above " : "from ") + Num(min) + " to " + Num(kMaxLengthMm) + " mm";
    if (!v->is_number()) FailKey(key, "must be a number " + range + ", not " + TypeName(*v));
    const double d = v->get<double>();
    if (!std::isfinite(d) || d < min || (openMin && d <= min) || d > kMaxLengthMm)
      FailKey(key, "must be a number " + range);
    const int32_t units = static_cast<int32_t>(std::llround(d * scale));
    if (openMin && units <= 0) FailKey(key, "rounds to nothing at 1/" + std::to_string(scale) + " mm");
    return units;
  }

  std::optional<int64_t> Integer(const std::string& key, int64_t min, int64_t max) {
    const json* v = Find(key);
    if (!v) return std::nullopt;
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (!v->is_number_integer()) FailKey(key, "must be " + range + ", not " + TypeName(*v));
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(max)) FailKey(key, "must be " + range);
    const int64_t n = v->get<int64_t>();
    if (n < min || n > max) FailKey(key, "must be " + range);
    return n;
  }

  std::optional<std::string> String(const std::string& key) {
    const json* v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) FailKey(key, "must be a string, not " + std::string(TypeName(*v)));
    return v->get<std::string>();
  }

  // One of a fixed set of words; the index of the word, or fallback when the key is absent.
  size_t Choice(const std::string& key, std::initializer_list<const char*> words, size_t fallback) {
    const std::optional<std::string> s = String(key);
    if (!s) return fallback;
    size_t i = 0;
    std::string list;
    for (const char* w : words) {
      if (*s == w) return i;
      list += (i ? " or " : "") + Quote(w);
      ++i;
    }
    FailKey(key, "must be " + list);
  }

  std::optional<bool> Bool(const std::string& key) {
    const json* v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) FailKey(key, "must be true or false, not " + std::string(TypeName(*v)));
    return v->get<bool>();
  }

  // A plain number within [min, max].
  std::optional<double> Number(const std::string& key, double min, double max) {
    const json* v = Find(key);
    if (!v) return std::nullopt;
    const std::string range = "a number from " + Num(min) + " to " + Num(max);
    if (!v->is_number()) FailKey(key, "must be " + range + ", not " + TypeName(*v));
    const double d = v->get<double>();
    if (!std::isfinite(d) || d < min || d > max) FailKey(key, "must be " + range);
    return d;
  }

  // A quarter-turn rotation in degrees (0, 90, 180 or 270) as a quadrant 0-3.
  int Rotation(const std::string& key) {
    const json* v = Find(key);
    if (!v) return 0;
    if (v->is_number_integer()) {
      const int64_t n = v->is_number_unsigned() && v->get<uint64_t>() > 1000 ? -1 : v->get<int64_t>();
      if (n == 0 || n == 90 || n == 180 || n == 270) return static_cast<int>(n / 90);
    }
    FailKey(key, "must be 0, 90, 180 or 270");
  }

  void Finish() const {
    for (auto it = m_obj.begin(); it != m_obj.end(); ++it)
      if (!m_used.count(it.key())) Fail("unknown key " + Quote(it.key()));
  }

  const std::string& Where() const { return m_where; }

 private:
  static std::string Num(double d) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", d);
    return buf;
  }

  const json& m_obj;
  std::string m_where;
  std::set<std::string> m_used;
};

// UTF-8 text of a key as UTF-16; invalid UTF-8 is refused.
std::u16string Utf8ToUtf16(CObjectReader& r, const std::string& key, const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) r.FailKey(key, "is not valid UTF-8");
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::unique_ptr<CLabelItem> ParseFill(CObjectReader& r, const ImageLoader&) {
  const int32_t x = *r.Length("x_mm", true, 0, false, 100);
  const int32_t y = *r.Length("y_mm", true, 0, false, 100);
  const int32_t cx = *r.Length("width_mm", true, 0, true, 100);
  const int32_t cy = *r.Length("height_mm", true, 0, true, 100);
  const bool black = r.Choice("color", {"black", "white"}, 0) == 0;
  return std::make_unique<CFillItem>(r.Where(), x, y, cx, cy, black);
}

std::unique_ptr<CLabelItem> ParseImage(CObjectReader& r, const ImageLoader& loadImage) {
  const std::optional<std::string> file = r.String("file");
  if (!file) r.FailKey("file", "is missing");
  if (file->empty()) r.FailKey("file", "is empty");
  const int32_t x = *r.Length("x_mm", true, 0, false, 100);
  const int32_t y = *r.Length("y_mm", true, 0, false, 100);
  const std::optional<int32_t> cx = r.Length("width_mm", false, 0, true, 100);
  const std::optional<int32_t> cy = r.Length("height_mm", false, 0, true, 100);
  const EImageRender render =
      std::array<EImageRender, 3>{EImageRender::Threshold, EImageRender::Dither, EImageRender::Halftone}[static_cast<size_t>(
          r.Choice("render", {"threshold", "dither", "halftone"}, 0))];
  const std::optional<int64_t> threshold = r.Integer("threshold", 0, 255);
  if (threshold && render != EImageRender::Threshold)
    r.FailKey("threshold", "applies to \"render\": \"threshold\" only");
  CGrayImage image;
  try {
    image = CGrayImage::Decode(loadImage(*file));
  } catch (const CGrxError& e) {
    r.Fail(*file + ": " + e.what());
  }
  return std::make_unique<CImageItem>(r.Where(), std::move(image), x, y, cx, cy, render,
                                      static_cast<int>(threshold.value_or(128)));
}

constexpr size_t kMaxItemText = 1000;

std::u16string ItemText(CObjectReader& r, const std::string& key, const std::string& text) {
  const std::u16string wide = Utf8ToUtf16(r, key, text);
  if (wide.empty()) r.FailKey(key, "is empty");
  if (wide.size() > kMaxItemText) r.FailKey(key, "is longer than " + std::to_string(kMaxItemText) + " characters");
  return wide;
}

CTextItem::FontRef ParseFontRef(CObjectReader& r) {
  const json& font = r.Need("font");
  CTextItem::FontRef ref;
  if (font.is_number_integer()) {
    if (font.is_number_unsigned() ? font.get<uint64_t>() > 9999 : (font.get<int64_t>() < 0 || font.get<int64_t>() > 9999))
      r.FailKey("font", "must be a font index from 0 to 9999 or a face name");
    ref = static_cast<int>(font.get<int64_t>());
  } else if (font.is_string()) {
    const std::u16string face = Utf8ToUtf16(r, "font", font.get<std::string>());
    if (face.empty() || face.size() >= 32) r.FailKey("font", "must be a face name of 1 to 31 characters");
    ref = face;
  } else {
    r.FailKey("font", "must be a font index or a face name, not " + std::string(TypeName(font)));
  }
  return ref;
}

std::unique_ptr<CLabelItem> ParseText(CObjectReader& r, const ImageLoader&) {
  CTextItem::FontRef ref = ParseFontRef(r);
  const int32_t x = *r.Length("x_mm", true, 0, false, 100);
  const int32_t y = *r.Length("y_mm", true, 0, false, 100);
  const int32_t height = *r.Length("height_mm", true, 0, true, 100);
  const int quadrant = r.Rotation("rotation");
  const std::optional<std::string> text = r.String("text");
  if (!text) r.FailKey("text", "is missing");
  std::u16string wide = ItemText(r, "text", *text);
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c < 0x20 || c > 0xFF) {
      // A character outside the basic plane is named whole, not as half of its surrogate pair.
      unsigned code32 = c;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
        code32 = 0x10000 + ((static_cast<unsigned>(c) - 0xD800) << 10) + (static_cast<unsigned>(wide[i + 1]) - 0xDC00);
      char code[16];
      std::snprintf(code, sizeof(code), "U+%04X", code32);
      r.FailKey("text", std::string("holds the character ") + code + ", which device fonts do not print (U+0020 to U+00FF)");
    }
  }
  return std::make_unique<CTextItem>(r.Where(), std::move(ref), x, y, height, quadrant, std::move(wide));
}

// A text of the counters file's name or key: printable ANSI, 1 to 259 characters.
std::string AnsiName(CObjectReader& r, const std::string& key) {
  const std::optional<std::string> text = r.String(key);
  if (!text) r.FailKey(key, "is missing");
  if (text->empty() || text->size() > 259) r.FailKey(key, "must be 1 to 259 characters");
  for (char c : *text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      r.FailKey(key, "must be printable ASCII (space to ~)");
  return *text;
}

std::unique_ptr<CLabelItem> ParseCounter(CObjectReader& r, const ImageLoader&) {
  CCounterItem::SParams p;
  p.font = ParseFontRef(r);
  p.x = *r.Length("x_mm", true, 0, false, 100);
  p.y = *r.Length("y_mm", true, 0, false, 100);
  p.nHeight = *r.Length("height_mm", true, 0, true, 100);
  p.nQuadrant = r.Rotation("rotation");
  p.nStart = static_cast<int>(r.Integer("start", 0, 999999999).value_or(1));
  p.nStep = static_cast<int>(r.Integer("step", -999999, 999999).value_or(1));
  p.nPerStep = static_cast<int>(r.Integer("labels_per_step", 1, 9999).value_or(1));
  p.nDigits = static_cast<int>(r.Integer("digits", 1, 9).value_or(1));
  if (const std::optional<std::string> fill = r.String("fill")) {
    if (fill->size() != 1 || (*fill)[0] < 0x20 || (*fill)[0] > 0x7E) r.FailKey("fill", "must be one printable ASCII character");
    p.chFill = static_cast<char16_t>((*fill)[0]);
  }
  p.bDriver = r.Choice("stepped_by", {"printer", "driver"}, 0) == 1;
  if (p.bDriver) {
    p.strFile = AnsiName(r, "file");
    p.strKey = AnsiName(r, "key");
    p.bWrap = r.Bool("wrap").value_or(false);
    // Without a limit a rising counter never wraps and a falling one never returns.
    p.nLimit = static_cast<int>(r.Integer("limit", -999999999, 999999999).value_or(p.nStep < 0 ? INT32_MIN : INT32_MAX));
  }
  return std::make_unique<CCounterItem>(r.Where(), std::move(p));
}

std::unique_ptr<CLabelItem> ParseDate(CObjectReader& r, const ImageLoader&) {
  CTextItem::FontRef ref = ParseFontRef(r);
  const int32_t x = *r.Length("x_mm", true, 0, false, 100);
  const int32_t y = *r.Length("y_mm", true, 0, false, 100);
  const int32_t height = *r.Length("height_mm", true, 0, true, 100);
  const int quadrant = r.Rotation("rotation");
  const std::optional<std::string> name = r.String("date_font");
  if (!name) r.FailKey("date_font", "is missing");
  const std::u16string wide = Utf8ToUtf16(r, "date_font", *name);
  if (wide.empty() || wide.size() >= 32) r.FailKey("date_font", "must be a date-font name of 1 to 31 characters");
  for (char16_t c : wide)
    if (c < 0x20 || c > 0xFF) r.FailKey("date_font", "holds a character device fonts do not print");
  // The driver's date escape: the escape character, "DATE", the escape character, the name.
  return std::make_unique<CTextItem>(r.Where(), std::move(ref), x, y, height, quadrant, u"@DATE@" + wide);
}

std::unique_ptr<CLabelItem> ParseField(CObjectReader& r, const ImageLoader&) {
  CFieldItem::SParams p;
  p.font = ParseFontRef(r);
  p.x = *r.Length("x_mm", true, 0, false, 100);
  p.y = *r.Length("y_mm", true, 0, false, 100);
  p.cx = *r.Length("width_mm", true, 0, true, 100);
  p.cy = *r.Length("height_mm", true, 0, true, 100);
  p.nTextHeight = *r.Length("text_height_mm", true, 0, true, 100);
  if (const std::optional<std::string> align = r.String("align")) {
    if (*align == "center") p.nAlignment |= 1;
    else if (*align == "right") p.nAlignment |= 2;
    else if (*align != "left") r.FailKey("align", "must be left, center or right");
  }
  if (const std::optional<std::string> valign = r.String("valign")) {
    if (*valign == "middle") p.nAlignment |= 4;
    else if (*valign == "bottom") p.nAlignment |= 8;
    else if (*valign != "top") r.FailKey("valign", "must be top, middle or bottom");
  }
  const std::optional<std::string> text = r.String("text");
  if (!text) r.FailKey("text", "is missing");
  const std::u16string wide = ItemText(r, "text", *text);
  if (wide.size() > 4096) r.FailKey("text", "is longer than 4096 characters");
  for (char16_t c : wide) {
    if (c < 0x20 || c > 0xFF) r.FailKey("text", "holds a character device fonts do not print (U+0020 to U+00FF)");
    p.strText.push_back(static_cast<char>(c));
  }
  return std::make_unique<CFieldItem>(r.Where(), std::move(p));
}

std::unique_ptr<CLabelItem> ParseBarcode(CObjectReader& r, const ImageLoader&) {
  CBarcodeItem::SParams p;
  const json& type = r.Need("type");
  if (type.is_number_integer()) {
    const bool inRange = type.is_number_unsigned() ? type.get<uint64_t>() <= 73
                                                   : type.get<int64_t>() >= 1 && type.get<int64_t>() <= 73;
    if (!inRange || type.get<int64_t>() < 1) r.FailKey("type", "must be a barcode type from 1 to 73 or its name");
    p.type = static_cast<int>(type.get<int64_t>());
  } else if (type.is_string()) {
    const std::u16string name = Utf8ToUtf16(r, "type", type.get<std::string>());
    if (name.empty() || name.size() >= 32) r.FailKey("type", "must be a type name of 1 to 31 characters");
    p.type = name;
  } else {
    r.FailKey("type", "must be a barcode type number or name, not " + std::string(TypeName(type)));
  }
  const std::optional<std::string> data = r.String("data");
  if (!data) r.FailKey("data", "is missing");
  if (data->empty()) r.FailKey("data", "is empty");
  if (data->size() > kMaxItemText) r.FailKey("data", "is longer than " + std::to_string(kMaxItemText) + " characters");
  for (char c : *data)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      r.FailKey("data", "must be printable ASCII (space to ~)");
  p.strData = *data;
  p.x = *r.Length("x_mm", true, 0, false, 100);
  p.y = *r.Length("y_mm", true, 0, false, 100);
  p.nHeight = *r.Length("height_mm", true, 0, true, 100);
  p.nNarrow = *r.Length("narrow_mm", true, 0, true, 1000);
  if (p.nNarrow > 65535) r.FailKey("narrow_mm", "must be at most 65.535 mm");
  p.nWide = r.Length("wide_mm", false, 0, true, 1000);
  p.ratio = r.Number("ratio", 2.0, 3.0);
  if (p.nWide && p.ratio) r.Fail("give \"ratio\" or \"wide_mm\", not both");
  if (p.nWide && *p.nWide <= p.nNarrow) r.FailKey("wide_mm", "must be wider than \"narrow_mm\"");
  p.bHumanReadable = r.Bool("human_readable").value_or(true);
  p.nQuadrant = r.Rotation("rotation");
  return std::make_unique<CBarcodeItem>(r.Where(), std::move(p));
}

std::unique_ptr<CLabelItem> ParseLine(CObjectReader& r, const ImageLoader&) {
  const int32_t x1 = *r.Length("x1_mm", true, 0, false, 100);
  const int32_t y1 = *r.Length("y1_mm", true, 0, false, 100);
  const int32_t x2 = *r.Length("x2_mm", true, 0, false, 100);
  const int32_t y2 = *r.Length("y2_mm", true, 0, false, 100);
  const int32_t width = *r.Length("width_mm", true, 0, true, 100);
  if (x1 == x2 && y1 == y2) r.Fail("the two end points are the same point");
  return std::make_unique<CLineItem>(r.Where(), false, x1, y1, x2, y2, width);
}

std::unique_ptr<CLabelItem> ParseBox(CObjectReader& r, const ImageLoader&) {
  const int32_t x = *r.Length("x_mm", true, 0, false, 100);
  const int32_t y = *r.Length("y_mm", true, 0, false, 100);
  const int32_t cx = *r.Length("width_mm", true, 0, true, 100);
  const int32_t cy = *r.Length("height_mm", true, 0, true, 100);
  const int32_t line = *r.Length("line_width_mm", true, 0, true, 100);
  if (line > cx || line > cy) r.FailKey("line_width_mm", "is wider than the box");
  return std::make_unique<CLineItem>(r.Where(), true, x, y, x + cx, y + cy, line);
}

// The item kinds, by the name of their "kind".
using ItemParser = std::unique_ptr<CLabelItem> (*)(CObjectReader&, const ImageLoader&);
const std::map<std::string, ItemParser>& ItemParsers() {
  static const std::map<std::string, ItemParser> parsers = {
      {"barcode", ParseBarcode},
      {"box", ParseBox},
      {"counter", ParseCounter},
      {"date", ParseDate},
      {"field", ParseField},
      {"fill", ParseFill},
      {"image", ParseImage},
      {"line", ParseLine},
      {"text", ParseText},
  };
  return parsers;
}

// The largest picture file a label takes: an uncompressed 24-bit picture of a 4 x 6 inch label
// at 600 dpi is about 26 MB, so 64 MiB holds any picture a label printer can print, while a
// device or a file that never ends cannot fill the memory.
constexpr size_t kMaxImageFileBytes = size_t{64} << 20;
// A description is text of a few kilobytes; 16 MiB is far beyond any label's.
constexpr size_t kMaxDescriptionBytes = size_t{16} << 20;
// The most items a label holds, and the most picture bytes all its pictures together read: a
// label of more could not be held by the process, nor by a printer's memory.
constexpr size_t kMaxItems = 1000;
constexpr size_t kMaxLabelImageBytes = size_t{256} << 20;

std::u16string Utf8ToUtf16(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) throw CGrxError("label description: \"document\" is not valid UTF-8");
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Ordered dither thresholds (8 x 8 Bayer matrix).
const uint8_t kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                               {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                               {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                               {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// Each byte with its bits in the opposite order.
constexpr std::array<uint8_t, 256> kReversedBits = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned r = 0;
    for (int k = 0; k < 8; ++k) r |= ((v >> k) & 1u) << (7 - k);
    table[v] = static_cast<uint8_t>(r);
  }
  return table;
}();

// `count` bytes of ink from 8 * count grey values: a dot is ink where its grey lies below the
// threshold of its column modulo 8; the first dot goes to the high bit. Sixteen dots are
// compared at once where the processor can.
void ThresholdBytes(const uint8_t* gray, size_t count, const uint8_t (&threshold)[8], uint8_t* ink) {
  size_t i = 0;
#if defined(__SSE2__)
  int64_t pattern = 0;
  std::memcpy(&pattern, threshold, sizeof(pattern));
  const __m128i t = _mm_set1_epi64x(pattern);
  for (; i + 2 <= count; i += 2) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + 8 * i));
    // No ink where the grey is the larger of the two: max(g, t) == g.
    const unsigned ink16 = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(g, t), g)));
    ink[i] = kReversedBits[ink16 & 0xFF];
    ink[i + 1] = kReversedBits[(ink16 >> 8) & 0xFF];
  }
#endif
  for (; i < count; ++i) {
    const uint8_t* g = gray + 8 * i;
    unsigned byte = 0;
    for (int k = 0; k < 8; ++k) byte |= unsigned{g[k] < threshold[k]} << (7 - k);
    ink[i] = static_cast<uint8_t>(byte);
  }
}

void PutU16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
  b.at(off) = static_cast<uint8_t>(v);
  b.at(off + 1) = static_cast<uint8_t>(v >> 8);
}
uint16_t GetU16(const std::vector<uint8_t>& b, size_t off) {
  return static_cast<uint16_t>(b.at(off) | (b.at(off + 1) << 8));
}
void PutU32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(off + i) = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(off + i);
  return v;
}

void CheckOptions(const SRenderOptions& o) {
  if (o.nDpiX < kMinDpi || o.nDpiX > kMaxDpi || o.nDpiY < kMinDpi || o.nDpiY > kMaxDpi)
    throw CGrxError("resolution " + std::to_string(o.nDpiX) + " x " + std::to_string(o.nDpiY) + " dpi is out of range");
  if (o.nBandHeight < 1 || o.nBandHeight > kMaxBandHeight)
    throw CGrxError("band height " + std::to_string(o.nBandHeight) + " is out of range");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry and items

LONG CPageGeometry::ToDots(int64_t v, int dpi) {
  const int64_t dots = (std::llabs(v) * dpi + 1270) / 2540;
  return static_cast<LONG>(v < 0 ? -dots : dots);
}

RECT CFillItem::GetDotRect(const CPageGeometry& page) const {
  return {page.XToDots(m_x), page.YToDots(m_y), page.XToDots(int64_t{m_x} + m_cx), page.YToDots(int64_t{m_y} + m_cy)};
}

void CFillItem::DrawBand(CBandRaster& band, const CPageGeometry& page) const { band.FillRect(GetDotRect(page), m_bBlack); }

// A fill or a picture is asked for whole: the bands would hold only what lies on the label.
void CFillItem::CheckPlacement(const CPageGeometry& page, const SRenderOptions&) const {
  RequireItemOnPage(m_where, "the fill", GetDotRect(page), page);
}

void CImageItem::CheckPlacement(const CPageGeometry& page, const SRenderOptions&) const {
  RequireItemOnPage(m_where, "the picture", GetDotRect(page), page);
}

RECT CImageItem::GetDotRect(const CPageGeometry& page) const {
  const LONG left = page.XToDots(m_x), top = page.YToDots(m_y);
  const int64_t iw = m_image.GetWidth(), ih = m_image.GetHeight();
  int64_t w, h;
  if (m_cx && m_cy) {
    w = page.XToDots(int64_t{m_x} + *m_cx) - left;
    h = page.YToDots(int64_t{m_y} + *m_cy) - top;
  } else if (m_cx) {
    w = page.XToDots(int64_t{m_x} + *m_cx) - left;
    h = (w * ih + iw / 2) / iw;
  } else if (m_cy) {
    h = page.YToDots(int64_t{m_y} + *m_cy) - top;
    w = (h * iw + ih / 2) / ih;
  } else {
    w = iw;
    h = ih;
  }
  // Positions and sizes are bounded (3000 mm at 2400 dpi, or a 16384-pixel side), so the
  // corners stay well inside LONG.
  return {left, top, static_cast<LONG>(left + w), static_cast<LONG>(top + h)};
}

bool CImageItem::IsBlackAt(uint8_t gray, int x, int y) const {
  if (m_render == EImageRender::Threshold) return gray < m_nThreshold;
  return gray < kBayer8[y & 7][x & 7] * 4 + 2;
}

void CImageItem::Prepare(const CPageGeometry& page, const SRenderOptions& options) const {
  m_halftoned.clear();
  m_halftonedRect = {};
  if (m_render != EImageRender::Halftone || !options.Halftone) return;
  const SHalftone& ht = *options.Halftone;
  const RECT rc = GetDotRect(page);
  const int64_t w = int64_t{rc.right} - rc.left, h = int64_t{rc.bottom} - rc.top;
  if (w <= 0 || h <= 0) return;
  const RECT vis = {std::max<LONG>(rc.left, 0), std::max<LONG>(rc.top, 0), std::min<LONG>(rc.right, page.GetWidth()),
                    std::min<LONG>(rc.bottom, page.GetHeight())};
  if (vis.left >= vis.right || vis.top >= vis.bottom) return;
  const int vw = vis.right - vis.left, vh = vis.bottom - vis.top;
  // The tone curves, averaged as the three channels of a grey pixel.
  uint8_t tone[256];
  for (int g = 0; g < 256; ++g) tone[g] = static_cast<uint8_t>((ht.Curves[0][g] + ht.Curves[1][g] + ht.Curves[2][g]) / 3);
  std::vector<uint8_t> grey(static_cast<size_t>(vw) * static_cast<size_t>(vh));
  m_halftoned.assign(grey.size(), 2);
  std::vector<int> column(static_cast<size_t>(vw));
  for (int x = 0; x < vw; ++x)
    column[static_cast<size_t>(x)] = static_cast<int>(((vis.left + x - rc.left) * 2 + 1) * int64_t{m_image.GetWidth()} / (2 * w));
  for (int y = 0; y < vh; ++y) {
    const int sy = static_cast<int>(((vis.top + y - rc.top) * 2 + 1) * int64_t{m_image.GetHeight()} / (2 * h));
    const uint8_t* gray = m_image.GetGrayRow(sy);
    const uint8_t* alpha = m_image.GetAlphaRow(sy);
    for (int x = 0; x < vw; ++x) {
      const int sx = column[static_cast<size_t>(x)];
      const unsigned a = alpha ? alpha[sx] : 255;
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(vw) + static_cast<size_t>(x);
      if (a < 128) m_halftoned[i] = 0;
      const unsigned g = a == 255 ? gray[sx] : (gray[sx] * a + 255 * (255 - a) + 127) / 255;
      grey[i] = tone[g];
    }
  }
  auto at = [&](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(vw) + static_cast<size_t>(x); };
  auto greyAt = [&](int x, int y) { return static_cast<int>(grey[at(x, y)]); };
  auto white = [&](int x, int y) {
    if (m_halftoned[at(x, y)]) m_halftoned[at(x, y)] = 1;
  };
  if (ht.nMethod == 2) {
    halftone::ErrorDiffusion(vw, vh, greyAt, white);
  } else {
    halftone::Ordered(vw, vh, ht.Matrix, ht.nMatrixSize, greyAt, white);
  }
  m_halftonedRect = vis;
}

void CImageItem::DrawBand(CBandRaster& band, const CPageGeometry& page) const {
  if (!m_halftoned.empty()) {
    const RECT& vis = m_halftonedRect;
    const int vw = vis.right - vis.left;
    const int x0 = std::max<LONG>(vis.left, 0), x1 = std::min<LONG>(vis.right, band.GetWidth());
    const int y0 = std::max<LONG>(vis.top, band.GetTop()), y1 = std::min<LONG>(vis.bottom, band.GetBottom());
    if (x0 >= x1 || y0 >= y1) return;
    const int firstByte = x0 / 8;
    const size_t rowBytes = static_cast<size_t>((x1 - 1) / 8 - firstByte + 1);
    std::vector<uint8_t> ink(rowBytes), mask(rowBytes);
    for (int y = y0; y < y1; ++y) {
      std::fill(ink.begin(), ink.end(), 0);
      std::fill(mask.begin(), mask.end(), 0);
      const uint8_t* row = m_halftoned.data() + static_cast<size_t>(y - vis.top) * static_cast<size_t>(vw);
      for (int x = x0; x < x1; ++x) {
        const uint8_t d = row[x - vis.left];
        if (!d) continue;
        const size_t i = static_cast<size_t>(x / 8 - firstByte);
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
        mask[i] |= bit;
        if (d == 2) ink[i] |= bit;
      }
      band.BlendRow(y, firstByte, ink, mask);
    }
    return;
  }
  const RECT rc = GetDotRect(page);
  const int64_t w = int64_t{rc.right} - rc.left, h = int64_t{rc.bottom} - rc.top;
  if (w <= 0 || h <= 0) return;
  const int x0 = std::max<LONG>(rc.left, 0), x1 = std::min<LONG>(rc.right, band.GetWidth());
  const int y0 = std::max<LONG>(rc.top, band.GetTop()), y1 = std::min<LONG>(rc.bottom, band.GetBottom());
  if (x0 >= x1 || y0 >= y1) return;
  // Nearest source pixel of each dot's centre.
  std::vector<int> column(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x)
    column[x - x0] = static_cast<int>(((x - rc.left) * 2 + 1) * int64_t{m_image.GetWidth()} / (2 * w));
  // Each row is worked out into ink and mask bytes, then laid into the band at once.
  const int firstByte = x0 / 8;
  const size_t rowBytes = static_cast<size_t>((x1 - 1) / 8 - firstByte + 1);
  std::vector<uint8_t> ink(rowBytes), mask(rowBytes);
  if (m_image.IsOpaque()) {
    // Every dot of the rectangle is drawn: one mask for all rows. A picture at one pixel a dot
    // is read straight along its rows.
    for (int x = x0; x < x1; ++x) mask[static_cast<size_t>(x / 8 - firstByte)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    const bool unscaled = w == m_image.GetWidth();
    const int left = rc.left;
    if (m_image.HasBitRows()) {
      // A 1-bit picture: its black pixels are black under any threshold but 0 and any dither.
      const bool black = m_render != EImageRender::Threshold || m_nThreshold > 0;
      const size_t stride = (static_cast<size_t>(m_image.GetWidth()) + 7) / 8;
      for (int y = y0; y < y1; ++y) {
        const int sy = static_cast<int>(((y - rc.top) * 2 + 1) * int64_t{m_image.GetHeight()} / (2 * h));
        const uint8_t* bits = m_image.GetBitRow(sy);
        if (!black) {
          std::fill(ink.begin(), ink.end(), 0);
        } else if (unscaled) {
          // Dot x is pixel x - left: each byte of dots is the pixels' bits moved by left's
          // remainder, inverted (the bits outside the picture are masked off).
          // Byte i's first pixel is 8 * (q0 + i) + r: every byte takes the same shift r.
          auto at = [&](int64_t i) -> unsigned { return i >= 0 && static_cast<size_t>(i) < stride ? bits[i] : 0xFF; };
          const int64_t first0 = int64_t{firstByte} * 8 - left;
          const int64_t r = (first0 % 8 + 8) % 8, q0 = (first0 - r) / 8;
          auto inkByte = [&](size_t i) {
            const int64_t q = q0 + static_cast<int64_t>(i);
            const unsigned v = r == 0 ? at(q) : ((at(q) << r) | (at(q + 1) >> (8 - r))) & 0xFF;
            ink[i] = static_cast<uint8_t>(~v);
          };
          // The bytes whose pixels (and the next byte's, when shifted) lie inside the row are
          // read straight; the others through `at`, white outside the picture.
          const int64_t innerFrom = std::clamp<int64_t>(-q0, 0, static_cast<int64_t>(rowBytes));
          const int64_t innerTo =
              std::clamp<int64_t>(static_cast<int64_t>(stride) - (r ? 1 : 0) - q0, innerFrom, static_cast<int64_t>(rowBytes));
          for (int64_t i = 0; i < innerFrom; ++i) inkByte(static_cast<size_t>(i));
          if (r == 0)
            for (int64_t i = innerFrom; i < innerTo; ++i) ink[static_cast<size_t>(i)] = static_cast<uint8_t>(~bits[q0 + i]);
          else
            for (int64_t i = innerFrom; i < innerTo; ++i)
              ink[static_cast<size_t>(i)] = static_cast<uint8_t>(~((bits[q0 + i] << r) | (bits[q0 + i + 1] >> (8 - r))));
          for (int64_t i = innerTo; i < static_cast<int64_t>(rowBytes); ++i) inkByte(static_cast<size_t>(i));
        } else {
          std::fill(ink.begin(), ink.end(), 0);
          for (int x = x0; x < x1; ++x) {
            const int sx = column[x - x0];
            const unsigned dot = ((bits[sx >> 3] >> (7 - (sx & 7))) & 1) ^ 1;
            ink[static_cast<size_t>((x >> 3) - firstByte)] |= static_cast<uint8_t>(dot << (7 - (x & 7)));
          }
        }
        band.BlendRow(y, firstByte, ink, mask);
      }
      return;
    }
    // Grey pictures: each row's thresholds by the dot's column within the 8-dot pattern.
    for (int y = y0; y < y1; ++y) {
      const int sy = static_cast<int>(((y - rc.top) * 2 + 1) * int64_t{m_image.GetHeight()} / (2 * h));
      const uint8_t* gray = m_image.GetGrayRow(sy);
      uint8_t threshold[8];
      for (int k = 0; k < 8; ++k)
        threshold[k] = m_render == EImageRender::Threshold ? static_cast<uint8_t>(m_nThreshold)
                                                           : static_cast<uint8_t>(kBayer8[y & 7][k] * 4 + 2);
      std::fill(ink.begin(), ink.end(), 0);
      int x = x0;
      auto dot = [&](int at, uint8_t value) {
        ink[static_cast<size_t>((at >> 3) - firstByte)] |= static_cast<uint8_t>(unsigned{value < threshold[at & 7]} << (7 - (at & 7)));
      };
      if (unscaled) {
        // Whole bytes of eight dots at once, the edges dot by dot.
        for (; x < x1 && (x & 7); ++x) dot(x, gray[x - left]);
        const size_t whole = static_cast<size_t>((x1 - x) / 8);
        ThresholdBytes(gray + (x - left), whole, threshold, ink.data() + ((x >> 3) - firstByte));
        x += static_cast<int>(whole) * 8;
        for (; x < x1; ++x) dot(x, gray[x - left]);
      } else {
        for (; x < x1; ++x) dot(x, gray[column[x - x0]]);
      }
      band.BlendRow(y, firstByte, ink, mask);
    }
    return;
  }
  for (int y = y0; y < y1; ++y) {
    const int sy = static_cast<int>(((y - rc.top) * 2 + 1) * int64_t{m_image.GetHeight()} / (2 * h));
    const uint8_t* gray = m_image.GetGrayRow(sy);
    const uint8_t* alpha = m_image.GetAlphaRow(sy);
    std::fill(ink.begin(), ink.end(), 0);
    std::fill(mask.begin(), mask.end(), 0);
    for (int x = x0; x < x1; ++x) {
      const int sx = column[x - x0];
      const unsigned a = alpha ? alpha[sx] : 255;
      if (a < 128) continue;
      const unsigned g = a == 255 ? gray[sx] : (gray[sx] * a + 255 * (255 - a) + 127) / 255;
      const size_t i = static_cast<size_t>(x / 8 - firstByte);
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      mask[i] |= bit;
      if (IsBlackAt(static_cast<uint8_t>(g), x, y)) ink[i] |= bit;
    }
    band.BlendRow(y, firstByte, ink, mask);
  }
}

// ---------------------------------------------------------------------------------------------
// CLabelDescription

namespace {

// Why a file is no label description, in the user's words: a picture or printer language given
// by mistake is named, and the parser's text never shows the file's raw bytes.
std::string NotJsonText(std::string_view text, const json::exception& e) {
  struct SKind {
    std::string_view start;
    const char* name;
  };
  static const SKind kKinds[] = {{"\x89PNG", "a PNG picture"}, {"BM", "a BMP picture"}, {"\xFF\xD8\xFF", "a JPEG picture"},
                                 {"GIF8", "a GIF picture"},    {"%PDF", "a PDF document"}, {"^XA", "printer language (ZPL)"}};
  for (const SKind& k : kKinds)
    if (text.substr(0, k.start.size()) == k.start)
      return std::string("the file is ") + k.name +
             ", not a label description (a JSON object; a picture prints as an \"image\" item of one)";
  std::string what = e.what();
  // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ...; last read: '...'"
  if (const size_t read = what.find("; last read:"); read != std::string::npos) what.erase(read);
  if (const size_t tag = what.find("] "); what.rfind("[json.", 0) == 0 && tag != std::string::npos) what.erase(0, tag + 2);
  std::string shown;
  for (const char c : what) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", u);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return "label description is not valid JSON: " + shown;
}

}  // namespace

CLabelDescription CLabelDescription::Parse(std::string_view text, const ImageLoader& loadImage) {
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    throw CGrxError(NotJsonText(text, e));
  }
  CLabelDescription label;
  CObjectReader r(doc, "");
  if (const std::optional<std::string> name = r.String("document")) {
    std::u16string wide = Utf8ToUtf16(*name);
    if (wide.find(u'\0') != std::u16string::npos) r.FailKey("document", "must not contain a NUL character");
    if (wide.size() > kMaxNameLength)
      r.FailKey("document", "is longer than " + std::to_string(kMaxNameLength) + " characters");
    label.m_name = std::move(wide);
  }
  // What the description leaves out is the printer's (TakeDefaults); the size has both sides or
  // neither.
  const std::optional<int32_t> width = r.Length("width_mm", false, 1, false, 10);
  const std::optional<int32_t> length = r.Length("height_mm", false, 1, false, 10);
  if (width.has_value() != length.has_value())
    r.FailKey(width ? "height_mm" : "width_mm", width ? "is needed with width_mm" : "is needed with height_mm");
  label.m_bSize = width.has_value();
  label.m_nPaperWidth = width.value_or(0);
  label.m_nPaperLength = length.value_or(0);
  label.m_bOrientation = doc.is_object() && doc.contains("orientation");
  label.m_orientation =
      r.Choice("orientation", {"portrait", "landscape"}, 0) == 0 ? EOrientation::Portrait : EOrientation::Landscape;
  const std::optional<int64_t> copies = r.Integer("copies", 1, kMaxCopies);
  label.m_bCopies = copies.has_value();
  label.m_nCopies = static_cast<int>(copies.value_or(1));
  if (const json* items = r.Find("items")) {
    if (!items->is_array()) r.FailKey("items", "must be an array, not " + std::string(TypeName(*items)));
    if (items->size() > kMaxItems)
      r.FailKey("items", "holds " + std::to_string(items->size()) + " items; a label takes at most " +
                             std::to_string(kMaxItems));
    for (size_t i = 0; i < items->size(); ++i) {
      CObjectReader ir((*items)[i], "items[" + std::to_string(i) + "]");
      const json& kind = ir.Need("kind");
      if (!kind.is_string()) ir.FailKey("kind", "must be a string, not " + std::string(TypeName(kind)));
      const auto it = ItemParsers().find(kind.get<std::string>());
      if (it == ItemParsers().end()) {
        std::string known;
        for (const auto& [name, parser] : ItemParsers()) known += (known.empty() ? "" : ", ") + name;
        ir.Fail("unknown item kind " + Quote(kind.get<std::string>()) + " (known: " + known + ")");
      }
      CObjectReader item((*items)[i], ir.Where() + " (" + it->first + ")");
      item.Find("kind");
      label.m_items.push_back(it->second(item, loadImage));
      item.Finish();
    }
  }
  r.Finish();
  return label;
}

CLabelDescription CLabelDescription::Parse(std::string_view text, const std::string& baseDir) {
  size_t total = 0;
  return Parse(text, [&baseDir, &total](const std::string& file) {
    const std::string path = !file.empty() && file[0] == '/' ? file : baseDir + "/" + file;
    CImageFile image = CImageFile::Open(path, "image", kMaxImageFileBytes);
    total += image.Size();
    if (total > kMaxLabelImageBytes)
      throw CGrxError("the label's pictures come to more than " + std::to_string(kMaxLabelImageBytes >> 20) +
                      " MiB (" + std::to_string(total) + " bytes by " + path + ")");
    return image;
  });
}

CLabelDescription CLabelDescription::LoadFile(const std::string& path) {
  const std::vector<uint8_t> bytes = CImageFile::Open(path, "label description", kMaxDescriptionBytes).ReadAll();
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), dir);
}

void CLabelDescription::TakeDefaults(int paperWidth, int paperLength, EOrientation orientation, int copies) {
  if (!m_bSize && paperWidth > 0 && paperLength > 0) {
    m_nPaperWidth = paperWidth;
    m_nPaperLength = paperLength;
    m_bSize = true;
  }
  if (!m_bOrientation) {
    m_orientation = orientation;
    m_bOrientation = true;
  }
  if (!m_bCopies && copies > 0) {
    m_nCopies = copies > kMaxCopies ? kMaxCopies : copies;
    m_bCopies = true;
  }
}

void CLabelDescription::Turn() {
  std::swap(m_nPaperWidth, m_nPaperLength);
  m_orientation = m_orientation == EOrientation::Portrait ? EOrientation::Landscape : EOrientation::Portrait;
}

CPageGeometry CLabelDescription::GetPageGeometry(const SRenderOptions& o) const {
  CheckOptions(o);
  if (!m_bSize) throw CGrxError("the label has no size: give width_mm and height_mm, or take the printer's");
  // As the driver sizes the page: the paper width on the x axis, its length on the y axis, the
  // two swapped for landscape.
  int width = CPageGeometry::ToDots(int64_t{m_nPaperWidth} * 10, o.nDpiX);
  int height = CPageGeometry::ToDots(int64_t{m_nPaperLength} * 10, o.nDpiY);
  if (m_orientation == EOrientation::Landscape) std::swap(width, height);
  return CPageGeometry(width, height, o.nDpiX, o.nDpiY);
}

std::vector<uint8_t> CLabelDescription::BuildDevMode(const SRenderOptions& o) const {
  return BuildDevMode(o, GetDeviceCopies(o));
}

std::vector<uint8_t> CLabelDescription::BuildDevMode(const SRenderOptions& o, int copies) const {
  std::vector<uint8_t> dm = o.DevMode;
  if (dm.empty()) {
    dm.assign(sizeof(DEVMODEW), 0);
    if (o.strDeviceName.size() >= CCHDEVICENAME) throw CGrxError("device name is longer than 31 characters");
    for (size_t i = 0; i < o.strDeviceName.size(); ++i)
      PutU16(dm, offsetof(DEVMODEW, dmDeviceName) + 2 * i, static_cast<uint16_t>(o.strDeviceName[i]));
    PutU16(dm, offsetof(DEVMODEW, dmSpecVersion), DM_SPECVERSION);
    PutU16(dm, offsetof(DEVMODEW, dmSize), sizeof(DEVMODEW));
  } else {
    // The caller's device mode must hold the fields written below and be as long as it says.
    if (dm.size() < offsetof(DEVMODEW, dmFields) + 4)
      throw CGrxError("device mode of " + std::to_string(dm.size()) + " bytes is too short");
    const size_t publicSize = GetU16(dm, offsetof(DEVMODEW, dmSize));
    const size_t extra = GetU16(dm, offsetof(DEVMODEW, dmDriverExtra));
    if (publicSize < offsetof(DEVMODEW, dmDefaultSource) || publicSize + extra != dm.size())
      throw CGrxError("device mode sizes (" + std::to_string(publicSize) + " + " + std::to_string(extra) +
                      ") do not match its " + std::to_string(dm.size()) + " bytes");
  }
  PutU32(dm, offsetof(DEVMODEW, dmFields),
         GetU32(dm, offsetof(DEVMODEW, dmFields)) | DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH |
             DM_COPIES);
  PutU16(dm, offsetof(DEVMODEW, dmOrientation),
         m_orientation == EOrientation::Portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
  PutU16(dm, offsetof(DEVMODEW, dmPaperSize), DMPAPER_USER);
  PutU16(dm, offsetof(DEVMODEW, dmPaperLength), static_cast<uint16_t>(m_nPaperLength));
  PutU16(dm, offsetof(DEVMODEW, dmPaperWidth), static_cast<uint16_t>(m_nPaperWidth));
  PutU16(dm, offsetof(DEVMODEW, dmCopies), static_cast<uint16_t>(copies));
  return dm;
}

int CLabelDescription::GetDeviceCopies(const SRenderOptions& o) const {
  if (m_nCopies <= 1 || o.nMaxDeviceCopies < m_nCopies) return 1;
  // The printer steps every serial of one page after the same number of labels: serials that
  // step otherwise make a page a copy. The driver prints a page a copy of its own counters, but
  // not one that also holds a serial the printer steps.
  int perStep = 0;
  bool driverCopies = false, printerSerials = false;
  for (const auto& item : m_items) {
    if (item->DriverVariesPerCopy()) {
      driverCopies = true;
      continue;
    }
    if (item->VariesPerCopy()) return 1;
    printerSerials = printerSerials || item->CopyRecordsDiffer(o);
    const int p = item->SerialLabelsPerStep(o);
    if (p > 0 && perStep > 0 && p != perStep) return 1;
    if (p > 0) perStep = p;
  }
  return driverCopies && printerSerials ? 1 : m_nCopies;
}

void CLabelDescription::DrawBands(const SRenderOptions& o, const std::function<void(const CBandRaster&)>& onBand) const {
  const CPageGeometry page = GetPageGeometry(o);
  for (const auto& item : m_items) item->Prepare(page, o);
  CBandRaster band(page.GetWidth(), 0, std::min(o.nBandHeight, page.GetHeight()));
  for (int top = 0; top < page.GetHeight(); top += o.nBandHeight) {
    band.Reset(top, std::min(o.nBandHeight, page.GetHeight() - top));
    for (const auto& item : m_items) item->DrawBand(band, page);
    onBand(band);
  }
}

void CLabelDescription::Render(CRecordWriter& writer, const SRenderOptions& o) const {
  const CPageGeometry page = GetPageGeometry(o);
  int deviceCopies = GetDeviceCopies(o);
  for (const auto& item : m_items) item->CheckSerials(m_nCopies);
  for (const auto& item : m_items) item->CheckPlacement(page, o);

  // A band's record holds the runs of its ink, not its bounding box: a frame's two edges make
  // two narrow records, not one of the page's width.
  bool inked = false;
  auto writeBands = [&](CRecordWriter& pw) {
    DrawBands(o, [&pw, &inked](const CBandRaster& band) {
      for (const RECT& ink : band.GetInkRuns(CRecordWriter::kGraphicsRecordOverhead)) {
        pw.PageGraphics(ink, band.GetRows(ink));
        inked = true;
      }
    });
  };
  // A label none of whose items writes a record or draws a black dot would print blank: the
  // items drawn into the bands are named (the driver names those it prints that print nothing).
  auto requireInk = [&](bool itemRecords) {
    if (!o.bRefuseBlank || m_items.empty() || inked || itemRecords) return;
    std::string items;
    for (const auto& item : m_items) items += (items.empty() ? "" : ", ") + item->DescribeBlank();
    throw CGrxError("label description: the label would print blank: none of its items puts a black dot on it: " + items);
  };

  // A page whose copies the driver prints one at a time is drawn first: it is one page of its
  // copies only when the driver can keep all of its records to run them again.
  std::vector<uint8_t> bands;
  bool drawn = false;
  const bool driverCopies = deviceCopies > 1 && std::any_of(m_items.begin(), m_items.end(), [](const auto& item) {
                              return item->DriverVariesPerCopy();
                            });
  if (driverCopies) {
    CRecordWriter bw(bands);
    writeBands(bw);
    drawn = true;
    std::vector<uint8_t> items;
    CRecordWriter iw(items);
    for (const auto& item : m_items) item->WritePageRecords(iw, page, o);
    if (bands.size() + items.size() + 2 * CRecordWriter::kGraphicsRecordOverhead > kMaxReplayedPageBytes) deviceCopies = 1;
  }

  // The driver makes the copies, and the page goes to the writer band by band, never held
  // whole (but for a page the driver prints a copy at a time); a page the device cannot copy is
  // drawn once and repeated for every copy, with the records of the items that differ from copy
  // to copy written for each.
  writer.StartDoc(BuildDevMode(o, deviceCopies), m_name ? std::optional<std::u16string_view>(*m_name) : std::nullopt);
  const int pages = m_nCopies / deviceCopies;
  if (pages == 1) {
    writer.StartPage();
    if (drawn)
      writer.WriteRecords(bands);
    else
      writeBands(writer);
    // A label of one copy prints its serials' first values: how many labels each waits for
    // before it steps says nothing, and serials that differ in it are no reason to refuse it.
    const uint64_t before = writer.GetBytesWritten();
    for (const auto& item : m_items) {
      if (m_nCopies == 1 && item->CopyRecordsDiffer(o))
        item->WriteCopyRecords(writer, page, o, 0);
      else
        item->WritePageRecords(writer, page, o);
    }
    requireInk(writer.GetBytesWritten() != before);
    writer.EndPage();
  } else {
    if (!drawn) {
      CRecordWriter bw(bands);
      writeBands(bw);
    }
    std::vector<std::vector<uint8_t>> same(m_items.size());
    bool itemRecords = false;
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i]->CopyRecordsDiffer(o)) {
        itemRecords = true;
        continue;
      }
      CRecordWriter iw(same[i]);
      m_items[i]->WritePageRecords(iw, page, o);
      itemRecords = itemRecords || !same[i].empty();
    }
    requireInk(itemRecords);
    for (int copy = 0; copy < pages; ++copy) {
      writer.StartPage();
      writer.WriteRecords(bands);
      for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->CopyRecordsDiffer(o))
          m_items[i]->WriteCopyRecords(writer, page, o, copy);
        else
          writer.WriteRecords(same[i]);
      }
      writer.EndPage();
    }
  }
  writer.EndDoc();
}

std::vector<uint8_t> CLabelDescription::Render(const SRenderOptions& o) const {
  std::vector<uint8_t> out;
  CRecordWriter writer(out);
  Render(writer, o);
  return out;
}

}  // namespace grx
