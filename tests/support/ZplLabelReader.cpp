// The tests' reader of the printer language: commands as the command reference describes them.
#include "tests/support/ZplLabelReader.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace qvtest {

namespace {

std::vector<std::string> Split(const std::string& args) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = args.find(',', start);
    out.push_back(args.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string Arg(const std::vector<std::string>& a, size_t i) { return i < a.size() ? a[i] : std::string(); }

// A number parameter; `fallback` when it is left out.
long long Num(const std::vector<std::string>& a, size_t i, long long fallback) {
  const std::string s = Arg(a, i);
  if (s.empty()) return fallback;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  return end && end != s.c_str() ? v : fallback;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The serial's next value: the rightmost run of digits steps by `step` (and so many times),
// keeping its width, as ^SN and ^SF with a decimal mask do; leading zeros kept or made blanks.
std::string StepSerial(const std::string& start, long long step, long long times, bool zeros) {
  size_t end = start.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(start[end - 1]))) --end;
  if (end == 0) return start;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(start[begin - 1])) && end - begin < 12) --begin;
  const std::string digits = start.substr(begin, end - begin);
  long long modulo = 1;
  for (size_t i = 0; i < digits.size(); ++i) modulo *= 10;
  long long v = std::strtoll(digits.c_str(), nullptr, 10);
  v = ((v + step * times) % modulo + modulo) % modulo;
  std::string text = std::to_string(v);
  text = std::string(digits.size() - std::min(digits.size(), text.size()), zeros ? '0' : ' ') + text;
  return start.substr(0, begin) + text + start.substr(end);
}

// ^SF: the mask's decimal places ('D', 'd') step by the increment, right-aligned; '%' places
// are left as they are.
std::string StepMasked(const std::string& data, const std::string& mask, long long step, long long times) {
  std::string out = data;
  // The mask applies to the data's last mask-length characters.
  const size_t n = std::min(out.size(), mask.size());
  const size_t at = out.size() - n;
  long long carry = step * times;
  for (size_t i = n; i-- > 0 && carry != 0;) {
    const char m = mask[mask.size() - n + i];
    if (m != 'D' && m != 'd') continue;
    char& c = out[at + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    long long v = (c - '0') + carry;
    carry = v >= 0 ? v / 10 : -((9 - v) / 10);
    v -= carry * 10;
    c = static_cast<char>('0' + v);
  }
  return out;
}

const std::set<std::string> kPassedOver = {
    "MN", "MT", "MM", "PR", "SD", "JU", "JZ", "MD", "LR", "CC", "CT", "CD", "JS", "MF", "MP", "KN", "KP", "JM",
    "PF", "PM", "PP", "SZ", "TA", "CM", "JA", "ID", "HH", "HS", "HI", "HM", "WC", "JB", "JC", "JD", "JE", "JR",
    "MU", "NC", "NI", "RS", "SE", "SL", "SS", "ST", "SX", "WD", "EG", "JL", "JW", "ML", "PH", "PS", "JT"};

}  // namespace

// The code page of ^CI0 is Latin-1 for the characters a label uses.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

char Mod10CheckDigit(const std::string& digits) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[digits.size() - 1 - i] - '0';
    sum += i % 2 == 0 ? 3 * d : d;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string UpcEAsUpcA(const std::string& e) {
  if (e.size() < 7 || !AllDigits(e.substr(0, 7))) return e;
  const std::string d = e.substr(1, 6);
  const char last = d[5];
  std::string body;
  if (last <= '2') body = d.substr(0, 2) + last + "0000" + d.substr(2, 3);
  else if (last == '3') body = d.substr(0, 3) + "00000" + d.substr(3, 2);
  else if (last == '4') body = d.substr(0, 4) + "00000" + d.substr(4, 1);
  else body = d.substr(0, 5) + "0000" + last;
  return e.substr(0, 1) + body;
}

std::string BarcodeContent(const SZplField& f) {
  const std::string& d = f.data;
  auto digitsThenCheck = [&](size_t n) {
    std::string body = d.substr(0, std::min(n, d.size()));
    if (body.size() < n || !AllDigits(body)) return "(unprintable " + f.symbology + ": " + d + ")";
    return body + Mod10CheckDigit(body);
  };
  const std::string& s = f.symbology;
  if (s == "E") return digitsThenCheck(12);
  if (s == "8") return digitsThenCheck(7);
  if (s == "U") return digitsThenCheck(11);
  if (s == "9") {
    // Number system 0 or 1 and six digits; the printer adds the check digit of the UPC-A
    // number they stand for.
    const std::string body = d.substr(0, std::min<size_t>(7, d.size()));
    if (body.size() < 7 || !AllDigits(body)) return "(unprintable 9: " + d + ")";
    return body + Mod10CheckDigit(UpcEAsUpcA(body));
  }
  if (s == "2") {
    // ^B2o,h,f,g,e: e adds the check digit; an odd number of digits gets a leading zero.
    std::string body = d;
    if (Arg(f.parameters, 4) == "Y") body += Mod10CheckDigit(body);
    if (body.size() % 2 == 1) body = "0" + body;
    return body;
  }
  if (s == "C") {
    // Subset B as the field data gives it: '>' and the next character are an invocation code
    // (">:" starts subset B; "><", ">0" and ">=" are the code values 62, 30 and 94, which are
    // '^', '>' and '~' in subset B); the other codes (functions, subset changes) are shown by
    // name, as they are no characters of the data.
    std::string out;
    for (size_t k = 0; k < d.size(); ++k) {
      if (d[k] != '>' || k + 1 >= d.size()) {
        out += d[k];
        continue;
      }
      const char code = d[++k];
      if (code == '<') out += '^';
      else if (code == '0') out += '>';
      else if (code == '=') out += '~';
      else if (code == ':' && k == 1) continue;
      else out += std::string("<invocation >") + code + ">";
    }
    return out;
  }
  if (s == "Q") {
    // Field data "Ma,data": error correction letter, input mode, comma.
    const size_t comma = d.find(',');
    return comma != std::string::npos && comma <= 3 ? d.substr(comma + 1) : d;
  }
  return d;
}

namespace {

// The symbols of a ^BC field's data in mode N: subset B unless an invocation code starts or
// switches to another; in subset C two digits make one symbol; every invocation code is one.
int Code128Symbols(const std::string& d) {
  int symbols = 0;
  bool subsetC = false;
  for (size_t k = 0; k < d.size(); ++k) {
    if (d[k] == '>' && k + 1 < d.size()) {
      const char code = d[++k];
      if (code == ';' || code == '5') subsetC = true;
      else if (code == ':' || code == '9' || code == '6' || code == '7') subsetC = false;
      // A start code at the front is the start symbol itself.
      if (k == 1 && (code == ';' || code == ':' || code == '9')) continue;
      ++symbols;
      continue;
    }
    if (subsetC && k + 1 < d.size() && std::isdigit(static_cast<unsigned char>(d[k])) &&
        std::isdigit(static_cast<unsigned char>(d[k + 1])))
      ++k;
    ++symbols;
  }
  return symbols;
}

// Code 11's check characters (C, and K when `two`): weights 1 to 10 (C) and 1 to 9 (K) from the
// right, modulo 11, 10 being '-'.
std::string Code11Checks(const std::string& data, bool two) {
  auto value = [](char c) { return c == '-' ? 10 : c - '0'; };
  auto check = [&](const std::string& s, int maxWeight) {
    int sum = 0;
    for (size_t i = 0; i < s.size(); ++i) sum += value(s[s.size() - 1 - i]) * (static_cast<int>(i) % maxWeight + 1);
    const int v = sum % 11;
    return v == 10 ? '-' : static_cast<char>('0' + v);
  };
  std::string out(1, check(data, 10));
  if (two) out += check(data + out, 9);
  return out;
}

}  // namespace

SZplExtent ZplBarcodeExtent(const SZplField& f) {
  SZplExtent e;
  if (f.kind != SZplField::Barcode) return e;
  const std::string& s = f.symbology;
  const std::vector<std::string>& a = f.parameters;
  const int m = std::max(f.moduleWidth, 1);
  // The wide module: the nearest whole dots to the ratio (a fixed-ratio symbol ignores it).
  const int w = std::max(static_cast<int>(std::lround(m * f.ratio)), m);
  const std::string d = f.data;
  const long n = static_cast<long>(d.size());
  // Parameter positions of the height, the human-readable line and its "above" flag.
  size_t hAt = 1, lineAt = 2, aboveAt = 3;
  long run = 0;
  int before = 0, after = 0;  // EAN and UPC digits outside the bars
  bool aboveByDefault = false;
  if (s == "C") {
    run = (11L * (Code128Symbols(d) + 2) + 13) * m;
  } else if (s == "3" || s == "L") {
    // Five bars and four spaces a character, three of them wide, a narrow gap between
    // characters, '*' before and after; LOGMARS always adds its modulo-43 check character.
    const long chars = n + 2 + (s == "L" || Arg(a, 1) == "Y" ? 1 : 0);
    run = chars * (3L * w + 6L * m) + (chars - 1) * m;
    if (s == "3") hAt = 2, lineAt = 3, aboveAt = 4;
    else lineAt = aboveAt = 99;  // the reference leaves LOGMARS's line to the printer
  } else if (s == "A") {
    // Nine modules a character: start, the data (shifted characters take two), two check
    // characters, stop, and the termination bar.
    long chars = 0;
    static const std::string native = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    for (char c : d) chars += native.find(c) == std::string::npos ? 2 : 1;
    run = (9L * (chars + 4) + 1) * m;
  } else if (s == "2") {
    // Pairs of digits, each digit two wide and three narrow elements; start four narrow,
    // stop wide, narrow, narrow. The check digit and a leading zero make the count even.
    const long digits = static_cast<long>(BarcodeContent(f).size());
    run = digits * (2L * w + 3L * m) + 4L * m + w + 2L * m;
  } else if (s == "I") {
    // Five bars a digit (two wide) with narrow spaces, start and stop of three bars.
    run = n * (2L * w + 8L * m) + 2L * (2L * w + 4L * m);
    e.runSlack = 2 * w + 8 * m;
  } else if (s == "M") {
    // Four bits a digit and each check digit, a bit a wide and a narrow element; start one
    // bit, stop three elements.
    const std::string c = Arg(a, 1);
    const long checks = c == "B" ? 1 : c == "C" || c == "D" ? 2 : 0;
    run = (w + m) * (4L * (n + checks) + 1) + 2L * m + w;
    hAt = 2, lineAt = 3, aboveAt = 4;
    e.runSlack = 4 * (w + m);
  } else if (s == "P") {
    // Four bits a hexadecimal digit, a start of four bits and an eight-bit check, then the
    // termination bar and the stop.
    run = (w + m) * (4L * n + 4 + 8) + w + m;
    hAt = 2, lineAt = 3, aboveAt = 4;
    e.runSlack = 10 * (w + m);
  } else if (s == "1") {
    // Three bars and two spaces a character, with the wide elements of its pattern; a narrow
    // gap between characters; start and stop; one check character, or two (C and K).
    static const int wide[] = {1, 2, 2, 2, 2, 2, 2, 2, 2, 1};
    const std::string all = d + Code11Checks(d, Arg(a, 1) != "Y");
    long chars = 2, wides = 4;
    for (char c : all) ++chars, wides += c == '-' ? 1 : std::isdigit(static_cast<unsigned char>(c)) ? wide[c - '0'] : 2;
    run = wides * w + (5 * chars - wides) * m + (chars - 1) * m;
    hAt = 2, lineAt = 3, aboveAt = 4;
    e.runSlack = 2 * w + 5 * m;
  } else if (s == "K") {
    // Four bars and three spaces a character: digits, '-' and '$' two of them wide, the others
    // (": / . +" and the start and stop letters) three; a narrow gap between characters.
    long chars = 2, wides = 6;
    for (char c : d) ++chars, wides += std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '$' ? 2 : 3;
    run = wides * w + (7 * chars - wides) * m + (chars - 1) * m;
    hAt = 2, lineAt = 3, aboveAt = 4;
  } else if (s == "E" || s == "U") {
    run = 95L * m;
    before = 5, after = s == "U" ? 5 : 0;
  } else if (s == "8") {
    run = 67L * m;
  } else if (s == "9") {
    run = 51L * m;
    before = after = 5;
  } else if (s == "S") {
    // The add-on: two digits 20 modules, five 47; its digits print above it.
    run = (BarcodeContent(f).size() <= 2 ? 20L : 47L) * m;
    aboveByDefault = true;
  } else if (s == "R") {
    // ^BRo,type,magnification,separator,height,segments, placed by its top left.
    const int type = static_cast<int>(std::strtol(Arg(a, 1).c_str(), nullptr, 10));
    const int mag = std::max(1, static_cast<int>(std::strtol(Arg(a, 2).c_str(), nullptr, 10)));
    const long height = std::strtol(Arg(a, 4).c_str(), nullptr, 10);
    static const int modules[] = {0, 96, 96, 50, 50, 74};
    if (type < 1 || type > 5 || height <= 0) return e;
    run = static_cast<long>(modules[type]) * mag;
    // The stacked symbols' rows are not the height given: only the first row's is known.
    const long tall = type == 3 || type == 4 ? 1 : height;
    e.known = true;
    const bool across = f.orientation == 'R' || f.orientation == 'B';
    e.left = f.x, e.top = f.y;
    e.right = static_cast<int>(f.x + (across ? tall : run));
    e.bottom = static_cast<int>(f.y + (across ? run : tall));
    return e;
  } else {
    return e;
  }
  const long height = std::strtol(Arg(a, hAt).c_str(), nullptr, 10);
  if (height <= 0 || run <= 0) return e;
  const bool line = Arg(a, lineAt) == "Y";
  const bool above = Arg(a, aboveAt) == "Y" || (aboveByDefault && Arg(a, aboveAt).empty());
  const int lineDots = line ? 9 : 0;
  if (!line) before = after = 0;
  // In the field's own frame: the run along +u from the origin, the bars up (-v) from it, the
  // line below (+v) or above them.
  const long u0 = -before, u1 = run + after;
  const long v0 = -height - (line && above ? lineDots : 0), v1 = line && !above ? lineDots : 0;
  // The field's turn maps its frame onto the label: N (u, v), R (-v, u), I (-u, -v), B (v, -u).
  long x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  switch (f.orientation) {
    case 'R': x0 = -v1, x1 = -v0, y0 = u0, y1 = u1; break;
    case 'I': x0 = -u1, x1 = -u0, y0 = -v1, y1 = -v0; break;
    case 'B': x0 = v0, x1 = v1, y0 = -u1, y1 = -u0; break;
    default: x0 = u0, x1 = u1, y0 = v0, y1 = v1; break;
  }
  // (Which dot of a turned field's origin is its first the reference leaves open: a dot either way.)
  e.known = true;
  e.left = static_cast<int>(f.x + x0), e.right = static_cast<int>(f.x + x1);
  e.top = static_cast<int>(f.y + y0), e.bottom = static_cast<int>(f.y + y1);
  return e;
}

namespace {

// The few tables of a TrueType file a text's extent needs, read with bounds checks.
class CTrueTypeMetrics {
 public:
  explicit CTrueTypeMetrics(const std::string& file) : f_(file) {
    const long tables = U16(4);
    for (long k = 0; k < tables; ++k) {
      const long at = 12 + 16 * k;
      const std::string tag = at + 16 <= Size() ? f_.substr(static_cast<size_t>(at), 4) : std::string();
      offsets_[tag] = U32(at + 8);
    }
    const long head = Table("head"), hhea = Table("hhea");
    if (head < 0 || hhea < 0 || Table("hmtx") < 0 || Table("cmap") < 0 || Table("loca") < 0 || Table("glyf") < 0) return;
    unitsPerEm_ = U16(head + 18);
    longLoca_ = S16(head + 50) == 1;
    ascent_ = S16(hhea + 4), descent_ = -S16(hhea + 6);
    metrics_ = U16(hhea + 34);
    ok_ = unitsPerEm_ > 0 && metrics_ > 0 && ascent_ + descent_ > 0 && FindCmap();
  }
  bool Ok() const { return ok_; }
  long UnitsPerEm() const { return unitsPerEm_; }
  long Cell() const { return ascent_ + descent_; }
  long Ascent() const { return ascent_; }
  // The glyph of a code point (0: none).
  long Glyph(uint32_t c) const {
    if (c > 0xFFFF) return 0;
    const long segX2 = U16(cmap_ + 6);
    const long ends = cmap_ + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
    for (long s = 0; s < segX2 / 2; ++s) {
      if (U16(ends + 2 * s) < static_cast<long>(c)) continue;
      if (U16(starts + 2 * s) > static_cast<long>(c)) return 0;
      const long delta = U16(deltas + 2 * s), range = U16(ranges + 2 * s);
      if (range == 0) return (static_cast<long>(c) + delta) & 0xFFFF;
      const long g = U16(ranges + 2 * s + range + 2 * (static_cast<long>(c) - U16(starts + 2 * s)));
      return g == 0 ? 0 : (g + delta) & 0xFFFF;
    }
    return 0;
  }
  long Advance(long glyph) const { return U16(Table("hmtx") + 4 * std::min(glyph, metrics_ - 1)); }
  // The glyph's box (font units, y up); false for a glyph without outline (a blank).
  bool Box(long glyph, long& xMin, long& yMin, long& xMax, long& yMax) const {
    const long loca = Table("loca");
    const long at = longLoca_ ? U32(loca + 4 * glyph) : 2 * U16(loca + 2 * glyph);
    const long next = longLoca_ ? U32(loca + 4 * glyph + 4) : 2 * U16(loca + 2 * glyph + 2);
    if (next <= at) return false;
    const long g = Table("glyf") + at;
    xMin = S16(g + 2), yMin = S16(g + 4), xMax = S16(g + 6), yMax = S16(g + 8);
    return true;
  }

 private:
  long Size() const { return static_cast<long>(f_.size()); }
  long U8(long at) const { return at >= 0 && at < Size() ? static_cast<unsigned char>(f_[static_cast<size_t>(at)]) : 0; }
  long U16(long at) const { return U8(at) << 8 | U8(at + 1); }
  long S16(long at) const { return static_cast<int16_t>(static_cast<uint16_t>(U16(at))); }
  long U32(long at) const { return static_cast<long>(static_cast<uint32_t>(U16(at)) << 16 | static_cast<uint32_t>(U16(at + 2))); }
  long Table(const std::string& tag) const {
    const auto t = offsets_.find(tag);
    return t == offsets_.end() || t->second >= Size() ? -1 : t->second;
  }
  // The Unicode subtable of format 4 (Windows Unicode, or Unicode).
  bool FindCmap() {
    const long cmap = Table("cmap");
    for (long k = 0; k < U16(cmap + 2); ++k) {
      const long platform = U16(cmap + 4 + 8 * k), encoding = U16(cmap + 6 + 8 * k);
      const long at = cmap + U32(cmap + 8 + 8 * k);
      if (((platform == 3 && encoding == 1) || platform == 0) && U16(at) == 4) {
        cmap_ = at;
        return true;
      }
    }
    return false;
  }
  const std::string& f_;
  std::map<std::string, long> offsets_;
  long unitsPerEm_ = 0, ascent_ = 0, descent_ = 0, metrics_ = 0, cmap_ = 0;
  bool longLoca_ = false, ok_ = false;
};

std::vector<uint32_t> CodePoints(const std::string& utf8) {
  std::vector<uint32_t> out;
  for (size_t k = 0; k < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[k]);
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t v = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int j = 1; j < len && k + j < utf8.size(); ++j) v = v << 6 | (static_cast<unsigned char>(utf8[k + j]) & 0x3F);
    out.push_back(v);
    k += static_cast<size_t>(len);
  }
  return out;
}

// A box in a field's own frame (u along its run, v down) placed on the label by its turn.
SZplExtent Turned(const SZplField& f, double u0, double u1, double v0, double v1) {
  double x0 = u0, x1 = u1, y0 = v0, y1 = v1;
  switch (f.orientation) {
    case 'R': x0 = -v1, x1 = -v0, y0 = u0, y1 = u1; break;
    case 'I': x0 = -u1, x1 = -u0, y0 = -v1, y1 = -v0; break;
    case 'B': x0 = v0, x1 = v1, y0 = -u1, y1 = -u0; break;
    default: break;
  }
  SZplExtent e;
  e.known = true;
  e.left = static_cast<int>(std::floor(f.x + x0)), e.right = static_cast<int>(std::ceil(f.x + x1));
  e.top = static_cast<int>(std::floor(f.y + y0)), e.bottom = static_cast<int>(std::ceil(f.y + y1));
  return e;
}

}  // namespace

SZplTextExtent ZplDownloadedTextExtent(const SZplField& f, const SZplJob& job) {
  SZplTextExtent out;
  if (f.kind != SZplField::Text || f.font != '@' || f.fontHeight <= 0) return out;
  const auto file = job.fontFiles.find(f.fontName);
  if (file == job.fontFiles.end()) return out;
  const CTrueTypeMetrics face(file->second);
  if (!face.Ok()) return out;
  // The ink in font units: the glyphs' boxes along the pen, y up from the baseline.
  long pen = 0;
  bool any = false;
  long inkL = 0, inkR = 0, inkB = 0, inkT = 0;
  for (uint32_t c : CodePoints(f.data)) {
    const long g = face.Glyph(c);
    if (g == 0) return out;
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (face.Box(g, x0, y0, x1, y1)) {
      if (!any) inkL = pen + x0, inkR = pen + x1, inkB = y0, inkT = y1;
      inkL = std::min(inkL, pen + x0), inkR = std::max(inkR, pen + x1), inkB = std::min(inkB, y0), inkT = std::max(inkT, y1);
      any = true;
    }
    pen += face.Advance(g);
  }
  if (!any) return out;
  const int width = f.fontWidth > 0 ? f.fontWidth : f.fontHeight;
  auto at = [&](double per) {
    const double sx = per * width / f.fontHeight, sy = per;
    // ^FT: from the start of the baseline, turned with the field.
    if (f.baseline) return Turned(f, inkL * sx, inkR * sx, -inkT * sy, -inkB * sy);
    // ^FO: the turned cell's top left at the origin.
    SZplField o = f;
    o.x = o.y = 0;
    const double top = face.Ascent() * sy;
    const SZplExtent cell = Turned(o, 0, pen * sx, 0, face.Cell() * sy);
    SZplExtent ink = Turned(o, inkL * sx, inkR * sx, top - inkT * sy, top - inkB * sy);
    ink.left += f.x - cell.left, ink.right += f.x - cell.left, ink.top += f.y - cell.top, ink.bottom += f.y - cell.top;
    return ink;
  };
  const double cellScale = static_cast<double>(f.fontHeight) / static_cast<double>(face.Cell());
  const double emScale = static_cast<double>(f.fontHeight) / static_cast<double>(face.UnitsPerEm());
  out.known = true;
  out.least = at(std::min(cellScale, emScale));
  out.most = at(std::max(cellScale, emScale));
  return out;
}

std::string ZplObjectName(const std::string& name, const std::string& extension) {
  std::string out;
  for (char c : name) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (out.find(':') == std::string::npos) out = "R:" + out;
  if (out.find('.') == std::string::npos) out += "." + extension;
  return out;
}

SZplJob CZplLabelReader::Read(const std::string& bytes) {
  *this = CZplLabelReader(std::move(onPrinter_));
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const char c = bytes[i];
    if (c != '^' && c != '~') {
      if (!inFormat_ && c != '\r' && c != '\n' && c != ' ') job_.outsideFormats += c;
      ++i;
      continue;
    }
    // The command's name: two characters (^A takes one, its font follows).
    if (i + 1 >= n) break;
    std::string cmd(1, bytes[i + 1]);
    size_t at = i + 2;
    const bool tilde = c == '~';
    if (!(cmd == "A" && !tilde)) {
      if (at >= n) break;
      cmd += bytes[at++];
    }
    for (char& ch : cmd) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (tilde) cmd = "~" + cmd;
    if (!inFormat_ && cmd != "XA" && cmd.rfind("~", 0) != 0) job_.outsideFormats += std::string(1, c) + cmd;
    // Arguments run to the next command; a field's data to the next caret; a download's data
    // for as many bytes as it says when they are binary.
    size_t end = at;
    if (cmd == "FD" || cmd == "FV" || cmd == "FX" || cmd == "SN") {
      while (end < n && bytes[end] != '^' && bytes[end] != '~') ++end;
    } else if (cmd == "~DY" || cmd == "~DG" || cmd == "GF") {
      // Parameters up to the data, then the data.
      const int commas = cmd == "~DY" ? 5 : cmd == "~DG" ? 3 : 4;
      int seen = 0;
      while (end < n && seen < commas && bytes[end] != '^' && bytes[end] != '~') seen += bytes[end++] == ',';
      const std::vector<std::string> p = Split(bytes.substr(at, end - at));
      const bool binary = (cmd == "~DY" && Arg(p, 1) == "B") || (cmd == "GF" && Arg(p, 0) == "B");
      if (binary) {
        const long long count = Num(p, cmd == "GF" ? 1 : 3, 0);
        end = std::min(n, end + static_cast<size_t>(std::max(0LL, count)));
      } else {
        while (end < n && bytes[end] != '^' && bytes[end] != '~') ++end;
      }
    } else {
      while (end < n && bytes[end] != '^' && bytes[end] != '~') ++end;
    }
    std::string args = bytes.substr(at, end - at);
    if (cmd != "FD" && cmd != "FV" && cmd != "SN") {
      // Line ends between commands are not part of them.
      while (!args.empty() && (args.back() == '\n' || args.back() == '\r')) args.pop_back();
    }
    Command(cmd, args);
    i = end;
  }
  if (inFormat_) Fail("the job ends inside a format (no ^XZ)");
  return job_;
}

void CZplLabelReader::Fail(const std::string& what) { job_.errors.push_back(what); }

void CZplLabelReader::Command(const std::string& cmd, const std::string& args) {
  const std::vector<std::string> a = Split(args);
  // The printer's settings stay as the last command of each kind left them, format to format.
  static const std::set<std::string> kSettings = {"MN", "MT", "MM", "PR", "~SD", "MD", "PO"};
  if (kSettings.count(cmd)) state_.settings[cmd] = args;
  if (cmd == "XA") {
    if (inFormat_) Fail("^XA inside a format");
    inFormat_ = true;
    fields_.clear();
    serials_.clear();
    quantity_ = 1;
    replicates_ = 0;
    storing_ = false;
    recallName_.clear();
    state_.homeX = state_.homeY = 0;
    return;
  }
  if (cmd.rfind("~", 0) == 0) {
    if (cmd == "~DY" || cmd == "~DG") {
      // ~DYd:o,f,x,t,w,data names the object without its extension, which x gives; ~DGd:o.x,t,w,data
      // is a graphic (.GRF unless named otherwise).
      std::string object = ZplObjectName(Arg(a, 0), "GRF");
      if (cmd == "~DY") {
        static const std::map<std::string, std::string> kExtensions = {
            {"B", "FNT"}, {"E", "TTE"}, {"G", "GRF"}, {"P", "PNG"}, {"T", "TTF"}, {"X", "PCX"}};
        const auto ext = kExtensions.find(Arg(a, 2));
        if (ext == kExtensions.end()) {
          Fail("~DY" + Arg(a, 0) + " of an extension the reader does not know: \"" + Arg(a, 2) + "\"");
          return;
        }
        object = ZplObjectName(Arg(a, 0).substr(0, Arg(a, 0).find('.')), ext->second);
      }
      job_.downloads.push_back(object);
      downloaded_.insert(object);
      // A TrueType file's bytes, kept for the extents of the texts printed in it.
      if (cmd == "~DY" && Arg(a, 2) == "T") {
        size_t from = std::string::npos;
        for (int k = 0; k < 5; ++k)
          if ((from = args.find(',', from == std::string::npos ? 0 : from + 1)) == std::string::npos) break;
        std::string file;
        if (from != std::string::npos) {
          const std::string data = args.substr(from + 1);
          if (Arg(a, 1) == "B") {
            file = data;
          } else {
            auto hex = [](char h) { return std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::toupper(h) - 'A' + 10) & 15; };
            file.resize(data.size() / 2);
            for (size_t k = 0; k < file.size(); ++k) file[k] = static_cast<char>(hex(data[2 * k]) << 4 | hex(data[2 * k + 1]));
          }
        }
        job_.fontFiles[object] = file;
      }
    } else if (cmd != "~SD" && cmd != "~JA" && cmd != "~TA" && cmd != "~JC" && cmd != "~JS") {
      Fail("unknown command " + cmd);
    }
    return;
  }
  if (!inFormat_) {
    Fail("^" + cmd + " outside a format");
    return;
  }
  if (cmd == "XZ") {
    if (inField_) EndField();
    EndFormat();
    return;
  }
  if (cmd == "FO" || cmd == "FT") {
    if (inField_) EndField();
    field_ = SZplField();
    inField_ = true;
    hasData_ = false;
    serialStart_.clear();
    serialMask_.clear();
    serialStep_ = 0;
    field_.x = static_cast<int>(Num(a, 0, 0)) + state_.homeX - state_.shift;
    field_.y = static_cast<int>(Num(a, 1, 0)) + state_.homeY + state_.top;
    field_.baseline = cmd == "FT";
    field_.orientation = state_.fieldOrientation;
    field_.font = state_.defaultFont;
    field_.fontHeight = state_.defaultFontHeight;
    field_.fontWidth = state_.defaultFontWidth;
    field_.moduleWidth = state_.moduleWidth;
    field_.ratio = state_.ratio;
    state_.hexIndicator = 0;
    return;
  }
  // Commands of a field need one; a field without ^FO takes 0,0.
  auto ensureField = [&] {
    if (inField_) return;
    Command("FO", "0,0");
  };
  if (cmd == "A") {
    ensureField();
    if (args.empty()) return;
    field_.font = args[0];
    std::vector<std::string> p = Split(args.substr(1));
    if (field_.font == '@') {
      field_.orientation = Arg(p, 0).empty() ? field_.orientation : Arg(p, 0)[0];
      field_.fontHeight = static_cast<int>(Num(p, 1, field_.fontHeight));
      field_.fontWidth = static_cast<int>(Num(p, 2, field_.fontHeight));
      field_.fontName = ZplObjectName(Arg(p, 3), "FNT");
      if (!downloaded_.count(field_.fontName) && !onPrinter_.count(field_.fontName))
        Fail("^A@ names " + field_.fontName + ", which the job has not downloaded before it and the printer does not hold");
    } else {
      field_.orientation = Arg(p, 0).empty() ? field_.orientation : Arg(p, 0)[0];
      field_.fontHeight = static_cast<int>(Num(p, 1, field_.fontHeight));
      field_.fontWidth = static_cast<int>(Num(p, 2, field_.fontHeight));
    }
    return;
  }
  if (cmd == "FD" || cmd == "FV") {
    ensureField();
    std::string data = args;
    if (state_.hexIndicator) {
      std::string out;
      for (size_t k = 0; k < data.size(); ++k) {
        if (data[k] == state_.hexIndicator && k + 2 < data.size() + 0 && HexValue(data[k + 1]) >= 0 &&
            HexValue(data[k + 2]) >= 0) {
          out += static_cast<char>(HexValue(data[k + 1]) * 16 + HexValue(data[k + 2]));
          k += 2;
        } else {
          out += data[k];
        }
      }
      data = out;
    }
    field_.data = state_.utf8 ? data : Latin1ToUtf8(data);
    hasData_ = true;
    return;
  }
  if (cmd == "FH") {
    ensureField();
    state_.hexIndicator = args.empty() ? '_' : args[0];
    return;
  }
  if (cmd == "FS") {
    if (inField_) EndField();
    return;
  }
  if (cmd == "FN") {
    ensureField();
    field_.fieldNumber = static_cast<int>(Num(a, 0, 0));
    return;
  }
  if (cmd == "FR") {
    ensureField();
    field_.reverse = true;
    return;
  }
  if (cmd == "FX" || cmd == "FB" || cmd == "FP" || cmd == "TB") return;  // comments; block layout keeps the text
  if (cmd == "FW") {
    if (!args.empty()) state_.fieldOrientation = args[0];
    return;
  }
  if (cmd == "CF") {
    if (!Arg(a, 0).empty()) state_.defaultFont = Arg(a, 0)[0];
    state_.defaultFontHeight = static_cast<int>(Num(a, 1, state_.defaultFontHeight));
    state_.defaultFontWidth = static_cast<int>(Num(a, 2, state_.defaultFontHeight));
    return;
  }
  if (cmd == "CI") {
    state_.utf8 = Num(a, 0, 0) == 28;
    return;
  }
  if (cmd == "BY") {
    state_.moduleWidth = static_cast<int>(Num(a, 0, state_.moduleWidth));
    if (!Arg(a, 1).empty()) state_.ratio = std::strtod(Arg(a, 1).c_str(), nullptr);
    if (inField_) {
      field_.moduleWidth = state_.moduleWidth;
      field_.ratio = state_.ratio;
    }
    return;
  }
  if (cmd.size() == 2 && cmd[0] == 'B') {
    static const std::set<char> kBarcodes = {'1', '2', '3', '7', '8', '9', 'A', 'C', 'E', 'I', 'K',
                                             'L', 'M', 'P', 'Q', 'R', 'S', 'U', 'X'};
    if (!kBarcodes.count(cmd[1])) {
      Fail("unknown barcode command ^" + cmd);
      return;
    }
    ensureField();
    field_.kind = SZplField::Barcode;
    field_.symbology = cmd.substr(1);
    field_.parameters = a;
    if (!Arg(a, 0).empty() && cmd != "BR") field_.orientation = Arg(a, 0)[0];
    if (cmd == "BR" && !Arg(a, 0).empty()) field_.orientation = Arg(a, 0)[0];
    return;
  }
  if (cmd == "GB") {
    ensureField();
    field_.kind = SZplField::Box;
    field_.thickness = static_cast<int>(Num(a, 2, 1));
    field_.width = std::max(static_cast<int>(Num(a, 0, 1)), field_.thickness);
    field_.height = std::max(static_cast<int>(Num(a, 1, 1)), field_.thickness);
    hasData_ = true;
    return;
  }
  if (cmd == "GD") {
    ensureField();
    field_.kind = SZplField::Diagonal;
    field_.width = static_cast<int>(Num(a, 0, 3));
    field_.height = static_cast<int>(Num(a, 1, 3));
    field_.thickness = static_cast<int>(Num(a, 2, 1));
    hasData_ = true;
    return;
  }
  if (cmd == "GF") {
    ensureField();
    field_.kind = SZplField::Graphic;
    const long long total = Num(a, 2, 0), row = Num(a, 3, 0);
    if (row <= 0 || total < 0) Fail("^GF without its row size");
    field_.width = static_cast<int>(row * 8);
    field_.height = row > 0 ? static_cast<int>(total / row) : 0;
    hasData_ = true;
    return;
  }
  if (cmd == "XG") {
    ensureField();
    field_.kind = SZplField::Recall;
    field_.data = Arg(a, 0);
    hasData_ = true;
    return;
  }
  if (cmd == "SN") {
    ensureField();
    field_.serial = true;
    serialStart_ = Arg(a, 0);
    serialStep_ = Num(a, 1, 1);
    serialZeros_ = Arg(a, 2) != "N";
    field_.data = serialStart_;
    hasData_ = true;
    return;
  }
  if (cmd == "SF") {
    ensureField();
    field_.serial = true;
    serialMask_ = Arg(a, 0);
    const std::string inc = Arg(a, 1);
    serialStep_ = inc.empty() ? 1 : std::strtoll(inc.c_str(), nullptr, 10);
    return;
  }
  if (cmd == "PQ") {
    quantity_ = std::max(1LL, Num(a, 0, 1));
    replicates_ = std::max(0LL, Num(a, 2, 0));
    return;
  }
  if (cmd == "LH") {
    state_.homeX = static_cast<int>(Num(a, 0, 0));
    state_.homeY = static_cast<int>(Num(a, 1, 0));
    return;
  }
  // The commands that set one number of the state: label shift, label top, print width, length.
  static const std::pair<const char*, int SState::*> kOneNumber[] = {
      {"LS", &SState::shift}, {"LT", &SState::top}, {"PW", &SState::width}, {"LL", &SState::length}};
  for (const auto& [name, member] : kOneNumber)
    if (cmd == name) {
      state_.*member = static_cast<int>(Num(a, 0, 0));
      return;
    }
  if (cmd == "PO") {
    if (Arg(a, 0) == "I") Fail("^POI (the label printed upside down) is not read");
    return;
  }
  if (cmd == "DF") {
    storing_ = true;
    storeName_ = Arg(a, 0);
    return;
  }
  if (cmd == "XF") {
    recallName_ = Arg(a, 0);
    if (!stored_.count(recallName_)) Fail("^XF" + recallName_ + " recalls a format never stored");
    return;
  }
  if (kPassedOver.count(cmd)) return;
  Fail("unknown command ^" + cmd);
}

void CZplLabelReader::EndField() {
  inField_ = false;
  if (field_.serial) {
    std::string start = serialStart_.empty() ? field_.data : serialStart_;
    serials_.push_back({fields_.size(), start, serialStep_, serialZeros_, serialMask_});
  }
  if (field_.kind == SZplField::Text && !hasData_ && field_.fieldNumber < 0) return;  // nothing printed
  fields_.push_back(field_);
}

void CZplLabelReader::EndFormat() {
  inFormat_ = false;
  const int format = formatIndex_++;
  if (storing_) {
    stored_[storeName_] = {fields_, serials_};
    return;
  }
  std::vector<SZplField> fields = fields_;
  std::vector<SSerial> serials = serials_;
  if (!recallName_.empty()) {
    auto it = stored_.find(recallName_);
    if (it == stored_.end()) return;
    // The stored fields, their ^FN data from this format; this format's own fields after them.
    std::vector<SZplField> merged = it->second.fields;
    std::vector<SSerial> mergedSerials = it->second.serials;
    for (SZplField& f : merged) {
      if (f.fieldNumber < 0) continue;
      for (const SZplField& given : fields)
        if (given.fieldNumber == f.fieldNumber) f.data = given.data;
    }
    for (const SSerial& s : serials) {
      const int number = fields[s.field].fieldNumber;
      for (size_t k = 0; k < merged.size(); ++k)
        if (number >= 0 && merged[k].fieldNumber == number) mergedSerials.push_back({k, s.start, s.step, s.zeros, s.mask});
    }
    for (const SZplField& f : fields)
      if (f.fieldNumber < 0) merged.push_back(f);
    fields = std::move(merged);
    serials = std::move(mergedSerials);
  }
  // A field number left without data prints nothing.
  fields.erase(std::remove_if(fields.begin(), fields.end(),
                              [](const SZplField& f) { return f.fieldNumber >= 0 && f.data.empty() && f.kind <= SZplField::Barcode; }),
               fields.end());
  const long long perSerial = std::max(1LL, replicates_);
  const long long count = std::min<long long>(quantity_, 100000);
  for (long long k = 0; k < count; ++k) {
    SZplLabel label;
    label.width = state_.width;
    label.length = state_.length;
    label.top = state_.top;
    label.shift = state_.shift;
    label.quantity = quantity_;
    label.settings = state_.settings;
    label.format = format;
    label.fields = fields;
    for (const SSerial& s : serials) {
      if (s.field >= label.fields.size()) continue;
      SZplField& f = label.fields[s.field];
      const long long times = k / perSerial;
      f.data = s.mask.empty() ? StepSerial(s.start, s.step, times, s.zeros) : StepMasked(s.start, s.mask, s.step, times);
    }
    job_.labels.push_back(std::move(label));
  }
}

std::string ZplForInkCanvas(const std::string& format, int margin) {
  const SZplJob job = CZplLabelReader().Read(format);
  const int shift = job.labels.empty() ? 0 : job.labels.front().shift, top = job.labels.empty() ? 0 : job.labels.front().top;
  auto home = [&](int x, int y) { return "^LH" + std::to_string(x + margin - shift) + "," + std::to_string(y + margin + top); };
  std::string out;
  // A barcode placed by ^FT stands on its bars' foot (its human-readable line below it); the
  // renderer stands it on the line's foot, so an upright one is placed by its top (^FO) instead.
  size_t ftAt = std::string::npos;
  int ftX = 0, ftY = 0, barHeight = 10;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if ((c != '^' && c != '~') || i + 2 >= format.size()) {
      out += c;
      ++i;
      continue;
    }
    std::string cmd = format.substr(i + 1, 2);
    for (char& ch : cmd) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    size_t end = i + 3;
    while (end < format.size() && format[end] != '^' && format[end] != '~') ++end;
    const std::vector<std::string> a = Split(format.substr(i + 3, end - i - 3));
    if (c == '^' && cmd == "XA") {
      out += "^XA" + home(0, 0);
    } else if (c == '^' && cmd == "LH") {
      out += home(static_cast<int>(Num(a, 0, 0)), static_cast<int>(Num(a, 1, 0)));
    } else if (c == '^' && cmd == "SN") {
      out += "^FD" + Arg(a, 0);
    } else if (c == '^' && (cmd == "PW" || cmd == "LL" || cmd == "LS" || cmd == "LT" || cmd == "SF")) {
      // left out
    } else {
      if (c == '^' && cmd[0] == 'B' && cmd != "BY" && cmd != "BR" && ftAt != std::string::npos) {
        // The bar height is the command's second parameter, its third after a check-digit flag.
        static const std::set<std::string> kThird = {"B1", "B3", "BK", "BM", "BP"};
        const long long h = Num(a, kThird.count(cmd) ? 2 : 1, barHeight);
        if (Arg(a, 0).empty() || Arg(a, 0) == "N")
          out.replace(ftAt, out.size() - ftAt, "^FO" + std::to_string(ftX) + "," + std::to_string(ftY - h));
      }
      if (c == '^' && cmd == "BY") barHeight = static_cast<int>(Num(a, 2, barHeight));
      ftAt = std::string::npos;
      if (c == '^' && cmd == "FT") ftAt = out.size(), ftX = static_cast<int>(Num(a, 0, 0)), ftY = static_cast<int>(Num(a, 1, 0));
      out += format.substr(i, end - i);
    }
    i = end;
  }
  return out;
}

}  // namespace qvtest
