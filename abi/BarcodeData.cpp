// The barcode types' data rules.
#include "abi/BarcodeData.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace barcodedata {

namespace {

bool InRange(int v, int low, int high) { return v >= low && v <= high; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == '+' || c == '-'; }
bool IsCodabarStartStop(char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); }

// The EAN/UPC family (20-33) and ITF-14 (18, 49) end their number in a modulo-10 check digit.
bool HasCheckDigit(int t) { return InRange(t, 20, 31) || t == 18 || t == 49; }

// The UPC-A number (11 digits, no check digit) that a UPC-E number (7 digits) stands for.
std::string ExpandUpcE(std::string_view e) {
  const std::string_view d = e.substr(1, 6);
  const std::string ns(1, e[0]);
  switch (d[5]) {
    case '0': case '1': case '2': return ns + std::string(d.substr(0, 2)) + d[5] + "0000" + std::string(d.substr(2, 3));
    case '3': return ns + std::string(d.substr(0, 3)) + "00000" + std::string(d.substr(3, 2));
    case '4': return ns + std::string(d.substr(0, 4)) + "00000" + d[4];
    default: return ns + std::string(d.substr(0, 5)) + "0000" + d[5];
  }
}

std::string Count(size_t n) { return std::to_string(std::min<size_t>(n, 1u << 30)); }

}  // namespace

bool IsDigitsOnly(int t) {
  return InRange(t, 1, 3) || InRange(t, 19, 33) || t == 42 || InRange(t, 46, 50) || InRange(t, 64, 71);
}

bool IsCapitalsOnly(int t) { return t == 4; }

bool IsTwoDimensional(int t) { return InRange(t, 43, 45) || InRange(t, 53, 60) || t == 62; }

bool IsFramed(int t) { return t == 8 || t == 9 || t == 10 || t == 36 || t == 39 || t == 47 || t == 63; }

std::string_view UnframedData(int t, std::string_view d) {
  return IsFramed(t) && d.size() >= 2 ? d.substr(1, d.size() - 2) : d;
}

int FixedLength(int t) {
  struct SLength {
    int type;
    int length;
  };
  static constexpr SLength kLengths[] = {
      {18, 13}, {20, 7},  {21, 9},  {22, 12}, {23, 12}, {24, 14}, {25, 17}, {26, 11}, {27, 13},
      {28, 16}, {29, 7},  {30, 9},  {31, 12}, {32, 5},  {33, 2},  {49, 13}, {50, 5},
  };
  for (const SLength& l : kLengths)
    if (l.type == t) return l.length;
  return -1;
}

bool TakesCheckCharacter(int t) { return FixedLength(t) > 0 && t != 32 && t != 33; }

int AddOnDigits(int t) {
  switch (t) {
    case 21: case 24: case 27: case 30: return 2;
    case 22: case 25: case 28: case 31: return 5;
    default: return 0;
  }
}

int EanCheckDigit(std::string_view digits) {
  int sum = 0;
  // Weights 3, 1, 3, ... from the rightmost digit.
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[digits.size() - 1 - i] - '0';
    sum += (i % 2 == 0) ? 3 * d : d;
  }
  return (10 - sum % 10) % 10;
}

int CheckDigit(int t, std::string_view digits) {
  if (!HasCheckDigit(t)) return -1;
  if (InRange(t, 29, 31) && digits.size() == 7) return EanCheckDigit(ExpandUpcE(digits));
  return EanCheckDigit(digits);
}

SAddOnParts SplitAddOn(int t, std::string_view data) {
  SAddOnParts parts;
  parts.main = data;
  const size_t d = static_cast<size_t>(AddOnDigits(t));
  if (d == 0 || data.size() <= d) return parts;
  parts.addOn = data.substr(data.size() - d);
  parts.main = data.substr(0, data.size() - d);
  if (IsSeparator(parts.main.back())) {
    parts.main.remove_suffix(1);
    parts.bSeparator = true;
  }
  return parts;
}

std::string CheckData(int t, std::string_view data) {
  if (data.empty()) return "takes at least one character, not none";
  if (data.find('\0') != std::string_view::npos) return "takes no NUL character (it would cut the data)";
  // Linear symbols encode printable ASCII; the two-dimensional ones take any byte.
  if (!IsTwoDimensional(t) &&
      std::any_of(data.begin(), data.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u > 0x7E;
      }))
    return "takes printable ASCII only (space to ~)";
  // Code 11 and Codabar take a few signs beside their digits, and Codabar its start and stop.
  if (t == 42) {
    if (!std::all_of(data.begin(), data.end(), [](char c) { return IsDigit(c) || c == '-'; }))
      return "takes digits and '-' only";
    return {};
  }
  if (t == 46) {
    const CodabarParts codabar = SplitCodabar(data);
    if (codabar.body.empty() || !std::all_of(codabar.body.begin(), codabar.body.end(), IsCodabarCharacter))
      return "takes digits and - $ : / . + only, with one of A, B, C and D as its first and its last character "
             "(the start and stop characters) where they are given";
    return {};
  }
  const SAddOnParts parts = SplitAddOn(t, data);
  const std::string digits = std::string(parts.main) + std::string(parts.addOn);
  if (IsDigitsOnly(t) && !std::all_of(digits.begin(), digits.end(), IsDigit)) return "takes digits only";
  // LOGMARS is Code 39 by another name: its letters are capitals too.
  if ((IsCapitalsOnly(t) || t == 34) && std::any_of(data.begin(), data.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return "takes no small letters";
  const int fixed = FixedLength(t);
  if (fixed <= 0) return {};
  const size_t n = digits.size();
  const bool check = TakesCheckCharacter(t);
  if (n != static_cast<size_t>(fixed) && !(check && n == static_cast<size_t>(fixed) + 1)) {
    std::string what = "takes " + std::to_string(fixed) + " digits";
    if (check) what += " (or " + std::to_string(fixed + 1) + " with the check digit)";
    if (AddOnDigits(t) > 0) what += ", the last " + std::to_string(AddOnDigits(t)) + " the add-on";
    return what + ", not " + Count(n);
  }
  // A check digit given must be the right one: the printer would print its own.
  if (n == static_cast<size_t>(fixed) + 1 && HasCheckDigit(t)) {
    const std::string_view number = parts.main.substr(0, parts.main.size() - 1);
    const int right = CheckDigit(t, number);
    if (right != parts.main.back() - '0')
      return "takes the check digit " + std::to_string(right) + ": the check digit of " + std::string(data) + " is wrong";
  }
  return {};
}

bool IsCodabarCharacter(char c) { return IsDigit(c) || std::string_view("-$:/.+").find(c) != std::string_view::npos; }

CodabarParts SplitCodabar(std::string_view data) {
  CodabarParts parts;
  parts.body = data;
  if (data.size() >= 2 && IsCodabarStartStop(data.front()) && IsCodabarStartStop(data.back())) {
    parts.start = static_cast<char>(data.front() & ~0x20);
    parts.stop = static_cast<char>(data.back() & ~0x20);
    parts.body = data.substr(1, data.size() - 2);
  }
  return parts;
}

std::string PrinterData(int t, std::string_view data) {
  if (!InRange(t, 20, 31)) return std::string(data);
  const SAddOnParts parts = SplitAddOn(t, data);
  std::string_view main = parts.main;
  const size_t base = static_cast<size_t>(FixedLength(t) - AddOnDigits(t));
  if (main.size() == base + 1) main.remove_suffix(1);
  return std::string(main) + std::string(parts.addOn);
}

namespace {

// Code 11: the wide elements of each character's five (digits, then '-', then the start/stop
// character) and its value for the check characters.
int Code11Wide(int value) {
  static constexpr int kWide[12] = {1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 2};
  return kWide[std::clamp(value, 0, 11)];
}

int Code11Value(char c) { return c == '-' ? 10 : IsDigit(c) ? c - '0' : 0; }

// The check character of Code 11 over the values, weights 1 to `cycle` from the right.
int Code11Check(const std::vector<int>& values, int cycle) {
  int sum = 0;
  for (size_t i = 0; i < values.size(); ++i) sum += (static_cast<int>(i % static_cast<size_t>(cycle)) + 1) * values[values.size() - 1 - i];
  return sum % 11;
}

}  // namespace

int SymbolWidth(int t, int n, int w, std::string_view data) {
  if (n <= 0) return -1;
  const int64_t k = static_cast<int64_t>(data.size());
  int64_t width = -1;
  switch (t) {
    case 9: case 11: case 36: case 38: case 47: case 48:
      // Code 128 in one code set: start, the characters, the check character, 11 modules each,
      // and the stop pattern of 13.
      width = n * (11 * k + 35);
      break;
    case 4:
      // Code 39: the characters between the start and stop characters (three wide elements of
      // nine each), a narrow gap between characters.
      width = (k + 2) * (6 * n + 3 * w) + (k + 1) * n;
      break;
    case 34:
      // LOGMARS: Code 39 with its modulo-43 check character always printed.
      width = (k + 3) * (6 * n + 3 * w) + (k + 2) * n;
      break;
    case 19:
      // MSI without a check digit: a start bar, four bars a digit, the stop pattern.
      width = (w + n) + k * 4 * (w + n) + (2 * n + w);
      break;
    case 46: {
      // Codabar: digits, '-' and '$' of two wide elements of seven, the other signs and the
      // start and stop characters of three, a narrow gap between characters. Start and stop
      // characters the data gives take the place of the printer's own.
      const std::string_view body = SplitCodabar(data).body;
      int64_t sum = 2 * (4 * n + 3 * w);
      for (const char c : body) sum += IsDigit(c) || c == '-' || c == '$' ? 5 * n + 2 * w : 4 * n + 3 * w;
      width = sum + (static_cast<int64_t>(body.size()) + 1) * n;
      break;
    }
    case 42: {
      // Code 11 with its two check characters (C and K), between start and stop characters.
      std::vector<int> values;
      for (const char c : data) values.push_back(Code11Value(c));
      values.push_back(Code11Check(values, 10));
      values.push_back(Code11Check(values, 9));
      int64_t sum = 2 * (3 * n + 2 * w);  // start and stop
      for (const int v : values) sum += (5 - Code11Wide(v)) * n + Code11Wide(v) * w;
      width = sum + (static_cast<int64_t>(values.size()) + 1) * n;
      break;
    }
    case 35:
      // Plessey: four bits a hexadecimal digit, each a wide and a narrow element, after a start
      // of four bits and before its eight-bit check, the termination bar and the stop (taken at
      // four bits: the larger, as the printer's own may be).
      width = (w + n) * (4 * k + 16) + n;
      break;
    case 67: case 69: width = 96 * n; break;  // GS1 DataBar omnidirectional and truncated
    case 70: width = 74 * n; break;             // limited
    case 68: case 71: width = 50 * n; break;    // the stacked ones, two rows of half a symbol
    default: break;
  }
  return width < 0 ? -1 : static_cast<int>(std::min<int64_t>(width, 1 << 30));
}

SDigitsOutside DigitsOutsideBars(int t) {
  // A digit in the printer's interpretation font is nine modules wide, with a module of space.
  constexpr int kDigit = 10;
  if (InRange(t, 23, 25)) return {kDigit, 0};
  if (t == 26 || t == 29) return {kDigit, kDigit};
  if (InRange(t, 27, 28) || InRange(t, 30, 31)) return {kDigit, 0};
  return {};
}

}  // namespace barcodedata
