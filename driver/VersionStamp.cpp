// The two version-stamp records of this build and their comparison.
#include "driver/VersionStamp.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds two fixed records at compile time that differ only in their identifier, and compares two
// such records by everything after it. MakeStamp starts from a zeroed record, so the unused tails
// of the text fields and the reserved bytes are equal in both.
constexpr SVersionStamp MakeStamp(const char (&id)[37]) {
  SVersionStamp s{};
  for (int i = 0; i < 36; ++i) s.szId[i] = id[i];
  s.dwVersion = kVersionStampVersion;
  s.dwSize = sizeof(SVersionStamp);
  const char16_t platform[] = u"WINNT";
  for (size_t i = 0; i < 5; ++i) s.szPlatform[i] = platform[i];
  s.szMaker[0] = u'Q';
  s.szMaker[1] = u'V';
  const char16_t variant[] = u"Release";
  for (size_t i = 0; i < 7; ++i) s.szVariant[i] = variant[i];
  return s;
}

// Each record has its own identifier; the rest is the build's.
constexpr SVersionStamp kCommonStamp = MakeStamp("6f1c2a9e-3b47-4d8a-9e05-c1d2b3a4f5e6");
constexpr SVersionStamp kApplicationStamp = MakeStamp("a83e5d10-7c2b-4f69-8d41-0e9f7b6c5a43");

}  // namespace

const SVersionStamp& GetCommonVersionStamp() { return kCommonStamp; }
const SVersionStamp& GetApplicationVersionStamp() { return kApplicationStamp; }

BOOL VersionStampsMatch(const SVersionStamp& common, const SVersionStamp& app) {
  const uint32_t size = std::min(common.dwSize, app.dwSize);
  // Both bounds must hold before the subtraction below: a size under 40 would wrap around as an
  // unsigned number and make memcmp run far past the records.
  if (common.dwSize < kVersionStampIdBytes || app.dwSize < kVersionStampIdBytes) return FALSE;
  if (common.dwSize > sizeof(SVersionStamp) || app.dwSize > sizeof(SVersionStamp)) return FALSE;
  const auto* a = reinterpret_cast<const BYTE*>(&common) + kVersionStampIdBytes;
  const auto* b = reinterpret_cast<const BYTE*>(&app) + kVersionStampIdBytes;
  // For two full records this compares 496 - 40 = 456 bytes, version and size fields included.
  return std::memcmp(a, b, size - kVersionStampIdBytes) == 0 ? TRUE : FALSE;
}
