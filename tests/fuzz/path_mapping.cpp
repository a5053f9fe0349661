// Fuzzes the path layer's text handling: completion and normalisation of platform paths, the
// mapping to Linux (lookups only, in an empty system root) and the wildcard matcher.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

bool HasDotSegment(const std::u16string& s) {
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find(u'\\', i);
    if (j == std::u16string::npos) j = s.size();
    std::u16string seg = s.substr(i, j - i);
    if (seg == u"." || seg == u"..") return true;
    i = j + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QvSetSystemRoot(QvFuzzScratchDir());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool forCreate = data[0] & 1;
  std::u16string text((size - 1) / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data + 1, text.size() * 2);
  size_t cut = text.find(u'\0');
  std::u16string path = text.substr(0, cut);
  std::u16string name = cut == std::u16string::npos ? std::u16string() : text.substr(cut + 1);
  name = name.substr(0, name.find(u'\0'));

  CStringW full;
  DWORD err = 0;
  if (QvFullPlatformPath(path.c_str(), full, &err)) {
    const std::u16string& f = full.Str();
    Check(f.size() >= 3);
    Check((f[1] == u':' && f[2] == u'\\') || (f[0] == u'\\' && f[1] == u'\\'));
    // Long-form paths ("\\?\") keep their text as written; the others are normal and stable.
    if (path.size() < 4 || path.compare(0, 4, u"\\\\?\\") != 0) {
      Check(!HasDotSegment(f.substr(2)));
      CStringW again;
      Check(QvFullPlatformPath(full, again, &err));
      Check(again == full);
    }
  } else {
    Check(err != 0);
  }
  std::string linuxPath = QvPathToLinux(path.c_str(), forCreate, &err);
  if (linuxPath.empty()) Check(err != 0);
  else Check(linuxPath[0] == '/');

  (void)QvMatchFileMask(path, name);
  Check(QvMatchFileMask(u"*", name));
  if (!name.empty()) Check(QvMatchFileMask(name, name));
  return 0;
}
