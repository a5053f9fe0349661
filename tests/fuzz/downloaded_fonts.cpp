// Fuzzes the downloaded-font list's bytes: any crash, read past the input or oversized list is
// the finding; a list that parsed whole must encode back to bytes that parse to the same names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "driver/DownloadedFonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDownloadedFontList list;
  const BOOL whole = ParseDownloadedFonts(std::span<const BYTE>(data, size), list);
  if (list.size() > size / 4) std::abort();
  for (const SPrnDownloadedFont& f : list)
    if (f.szName[99] != 0) std::abort();
  if (whole) {
    CDownloadedFontList again;
    if (!ParseDownloadedFonts(EncodeDownloadedFonts(list), again) || again.size() != list.size()) std::abort();
    for (size_t i = 0; i < list.size(); ++i)
      if (std::memcmp(list[i].szName, again[i].szName, sizeof(list[i].szName)) != 0) std::abort();
  }
  return 0;
}
