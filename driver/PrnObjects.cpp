// The run-time class records of the printer-object collections, and what names a soft font in
// a merge.
#include "driver/PrnObjects.h"

#include <cstddef>
#include <cstring>
#include <string>

// Registers each collection class with CPrnObjectArray as its run-time base, and supplies the
// hooks a merge uses to match soft fonts, renumber them and compare media.
IMPLEMENT_DYNAMIC(CPrnMedia, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnFontMaps, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnSoftFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnFontCartridges, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnBarcodeFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnCounterFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnDateFonts, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnFormats, CPrnObjectArray)
IMPLEMENT_DYNAMIC(CPrnPictures, CPrnObjectArray)

std::u16string CPrnSoftFonts::RecordKey(const BYTE* record) const {
  // The record is raw bytes with no promised alignment, so it is copied into a real struct before
  // its fields are read.
  SPrnSoftFont font;
  std::memcpy(&font, record, sizeof font);
  // Height -12, weight 700 and italic 255 give "/-12/700/1"; any nonzero italic byte counts as 1.
  const std::string size = "/" + std::to_string(font.lf.lfHeight) + "/" + std::to_string(font.lf.lfWeight) + "/" +
                           std::to_string(font.lf.lfItalic ? 1 : 0);
  return CPrnObjectArray::RecordKey(record) + std::u16string(size.begin(), size.end());
}

void CPrnMedia::MergeForm(BYTE* record) const { std::memset(record + offsetof(SPrnMedium, nId), 0, sizeof(int32_t)); }

BOOL CPrnSoftFonts::MayTakeNewId(const BYTE* record) const {
  SPrnSoftFont font;
  std::memcpy(&font, record, sizeof font);
  // Only this bit decides: flags 2 (pending) give TRUE, flags 3 give FALSE.
  return (font.nFlags & SOFTFONT_ON_PRINTER) == 0;
}
