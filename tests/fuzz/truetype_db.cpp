// Fuzzes the built-in TrueType metrics text: the input is read as the resource's INI text and
// its entries built; a database that loads measures a text at a few sizes and turns. Any crash,
// division by zero or overflow is the finding.
#include <cstdint>
#include <string>

#include "spool/TrueTypeDb.h"
#include "util/FastIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CFastIniFile ini;
  if (!ParseIniFile(ini, file)) return 0;
  CTrueTypeDb db;
  if (!db.BuildEntries(ini)) return 0;
  for (int height : {0, -1, -2147483647 - 1, 2147483647, 37}) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfWidth = height > 0 ? height : 0;
    lf.lfEscapement = height;
    if (auto font = db.CreateFont(&lf)) {
      SIZE extent;
      font->GetTextExtent(u"Label 123 \u00e9", 11, &extent);
      TEXTMETRICW tm;
      font->GetTextMetrics(&tm);
    }
  }
  return 0;
}
