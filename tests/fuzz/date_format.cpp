// Fuzzes the date-format language: a time, an offset amount and unit from the first 13 bytes,
// then the format text as UTF-16. Any read outside the format, overflow of the offset arithmetic
// or crash is the finding.
#include <cstdint>
#include <cstring>
#include <string>

#include "spool/PrinterDate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static QvVirtualClock clock;
  QvSetClock(&clock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  int64_t seconds;
  int32_t amount;
  std::memcpy(&seconds, data, 8);
  std::memcpy(&amount, data + 8, 4);
  const int unit = static_cast<int8_t>(data[12]) % 9;
  std::u16string format((size - 13) / 2, u'\0');
  if (!format.empty()) std::memcpy(format.data(), data + 13, format.size() * 2);
  // Sometimes a time inside the range, sometimes anything.
  const CTime time(seconds & 1 ? (seconds >> 1) % CTime::kMaxTime : seconds);
  CPrinterDate date(nullptr);
  CStringW out;
  date.Format(out, time, format.c_str(), amount, unit);
  date.GetOffsetUnitName(out, unit);
  return 0;
}
