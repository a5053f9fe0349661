// The barcode types' data rules.
#include "abi/BarcodeData.h"

#include <algorithm>

namespace barcodedata {

namespace {

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

bool IsDigitsOnly(int t) {
  return InRange(t, 1, 3) || InRange(t, 19, 33) || t == 42 || InRange(t, 46, 50) || InRange(t, 64, 71);
}

bool IsCapitalsOnly(int t) { return t == 4; }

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

int EanCheckDigit(std::string_view digits) {
  int sum = 0;
  // Weights 3, 1, 3, ... from the rightmost digit.
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[digits.size() - 1 - i] - '0';
    sum += (i % 2 == 0) ? 3 * d : d;
  }
  return (10 - sum % 10) % 10;
}

std::string CheckData(int t, std::string_view data) {
  if (IsDigitsOnly(t) && !std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "takes digits only";
  if (IsCapitalsOnly(t) && std::any_of(data.begin(), data.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return "takes no small letters";
  const int fixed = FixedLength(t);
  if (fixed <= 0) return {};
  const int n = static_cast<int>(std::min<size_t>(data.size(), 1u << 30));
  const bool check = TakesCheckCharacter(t);
  if (n != fixed && !(check && n == fixed + 1)) {
    std::string what = "takes " + std::to_string(fixed) + " digits";
    if (check) what += " (or " + std::to_string(fixed + 1) + " with the check digit)";
    return what + ", not " + std::to_string(n);
  }
  // EAN-8, EAN-13 and UPC-A given with their check digit: it must be the right one.
  if (n == fixed + 1 && (t == 20 || t == 23 || t == 26) && EanCheckDigit(data.substr(0, fixed)) != data.back() - '0')
    return "takes the check digit " + std::to_string(EanCheckDigit(data.substr(0, fixed))) + ": the check digit of " +
           std::string(data) + " is wrong";
  return {};
}

}  // namespace barcodedata
