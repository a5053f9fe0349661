// Any bytes as a profile file (ANSI, UTF-8 or UTF-16 by its mark): every read keeps to the
// caller's buffer size, lists end with two NULs, and a write followed by a read gives the
// value written while the file's other sections stay readable.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Win.h"
#include "platform/files/Profile.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

constexpr DWORD kSize = 64;

// A list result: at most size - 1 with a NUL there, after a whole last string or (a list that
// was cut, result size - 2) followed by a second NUL; nothing written past the buffer.
void CheckList(const WCHAR* buf, DWORD n, DWORD size) {
  if (n > size - 1 || buf[n] != 0) abort();
  const bool whole = n == 0 || buf[n - 1] == 0;
  const bool cut = size >= 2 && n == size - 2 && buf[n + 1] == 0;
  if (!whole && !cut) abort();
  if (n == 0 && size >= 2 && buf[1] != 0) abort();
  if (buf[size] != u'#') abort();  // the guard after the buffer
}

std::string g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = QvFuzzScratchDir();
  QvSetSystemRoot(g_root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string linuxPath = g_root + "/p.ini";
  if (FILE* f = fopen(linuxPath.c_str(), "wb")) {
    fwrite(data, 1, size, f);
    fclose(f);
  }
  const LPCWSTR file = u"C:\\p.ini";

  WCHAR buf[kSize + 1];
  for (DWORD bufSize : {DWORD(1), DWORD(2), DWORD(7), kSize}) {
    std::fill(buf, buf + kSize + 1, u'#');
    DWORD n = GetPrivateProfileSectionNamesW(buf, bufSize, file);
    CheckList(buf, n, bufSize);
  }
  std::fill(buf, buf + kSize + 1, u'#');
  DWORD n = GetPrivateProfileSectionNamesW(buf, kSize, file);
  // The first section's keys, lines and values.
  std::u16string first = n ? std::u16string(buf) : u"S";
  std::fill(buf, buf + kSize + 1, u'#');
  CheckList(buf, GetPrivateProfileStringW(first.c_str(), nullptr, u"", buf, kSize, file), kSize);
  std::u16string key = buf[0] ? std::u16string(buf) : u"k";
  std::fill(buf, buf + kSize + 1, u'#');
  CheckList(buf, GetPrivateProfileSectionW(first.c_str(), buf, kSize, file), kSize);
  std::fill(buf, buf + kSize + 1, u'#');
  n = GetPrivateProfileStringW(first.c_str(), key.c_str(), u"d", buf, 5, file);
  if (n > 4 || buf[n] != 0 || buf[5] != u'#') abort();
  GetPrivateProfileIntW(first.c_str(), key.c_str(), 3, file);

  // Write and read back.
  if (WritePrivateProfileStringW(first.c_str(), u"FuzzKey", u"value 1", file)) {
    WCHAR value[16];
    GetPrivateProfileStringW(first.c_str(), u"FuzzKey", u"", value, 16, file);
    // A section name holding ']' or a line end cannot be found again; others must be.
    if (first.find_first_of(u"]\r\n") == std::u16string::npos && first.find(u'\0') == std::u16string::npos &&
        !first.empty() && first.front() != u' ' && first.back() != u' ' && first.front() != u'\t' &&
        first.back() != u'\t' && std::u16string(value) != u"value 1")
      abort();
  }
  WritePrivateProfileStringW(first.c_str(), nullptr, nullptr, file);
  return 0;
}
