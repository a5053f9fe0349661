// Any bytes as the stored value of every printer-object collection: loading must never read
// outside the value, what was loaded must store and load back to the same records, and a merge
// over it keeps both sides' records or changes nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/PrnObjects.h"
#include "driver/TailorCodes.h"

namespace {

template <class C>
void LoadStoreLoad(const uint8_t* data, size_t size) {
  C first;
  if (!first.FromBlob(data, size)) {
    if (first.GetSize() != 0) std::abort();  // a refused value adds nothing
    return;
  }
  const std::vector<BYTE> blob = first.ToBlob();
  C second;
  if (!second.FromBlob(blob.data(), blob.size()) || second.GetSize() != first.GetSize()) std::abort();
  if (second.ToBlob() != blob) std::abort();
  first.FindFreeId(0, 0x7FFFFFFF);
  first.FindIndexByName(u"A");
  // The value as another save left it, merged with changes made since an empty one was read:
  // either both sides' records are kept or nothing changes.
  C mine;
  if (first.GetSize() > 0) mine.AddRecord(first[0]);
  const C base;
  C merged = mine;
  if (merged.MergeOver(base, first)) {
    if (merged.GetSize() != first.GetSize() + mine.GetSize()) std::abort();
  } else if (merged.GetSize() != mine.GetSize()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadStoreLoad<CPrnMedia>(data, size);
  LoadStoreLoad<CPrnFontMaps>(data, size);
  LoadStoreLoad<CPrnSoftFonts>(data, size);
  LoadStoreLoad<CPrnFontCartridges>(data, size);
  LoadStoreLoad<CPrnBarcodeFonts>(data, size);
  LoadStoreLoad<CPrnCounterFonts>(data, size);
  LoadStoreLoad<CPrnDateFonts>(data, size);
  LoadStoreLoad<CPrnFormats>(data, size);
  LoadStoreLoad<CPrnPictures>(data, size);

  // The tailor codes: never from raw records, and their stream through the archive.
  CPrnTailorCodes codes;
  static const WCHAR kName[] = u"Cut";
  SPrnTailorCode code = {kName, 0, 1};
  codes.AddRecord(code);
  if (codes.FromBlob(data, size) || codes.GetSize() != 1) std::abort();
  std::vector<BYTE> bytes(data, data + size);
  try {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    codes.Serialize(ar);
  } catch (CException&) {
  }
  if (codes.GetSize() != 1 || codes.GetAt(0)->pszName != kName) std::abort();
  return 0;
}
