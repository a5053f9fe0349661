// Fuzzes the cell texts of the owner-drawn lists and combos: an item text (UTF-16) split at its
// tabs into cells, and a cell format with its one string placeholder filled. The first byte
// picks the column (negative ones included); the item text also serves as the format. Any read
// past a text or crash is the finding.
#include <cstdint>
#include <cstring>
#include <string>

#include "controls/CtlItemInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int column = static_cast<int8_t>(data[0]);
  std::u16string text((size - 1) / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data + 1, text.size() * 2);
  CStringW piece;
  CtlCellPiece(text.c_str(), column, piece);
  WCHAR buffer[8];
  CtlCopyCellText(buffer, 8, piece);
  const CStringW formatted = CtlApplyStringFormat(text.c_str(), piece);
  CtlCopyCellText(buffer, 8, formatted);
  return 0;
}
