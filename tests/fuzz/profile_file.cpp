// Any bytes as a tailor-code profile file: loading refuses what is not a profile and never reads
// outside the file; a profile that loads keeps the device's codes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/TailorCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WCHAR kCut[] = u"Cut";
  static const WCHAR kFeed[] = u"Feed";
  CPrnTailorCodes codes;
  SPrnTailorCode a = {kCut, 0, 1}, b = {kFeed, 0, 0};
  codes.AddRecord(a);
  codes.AddRecord(b);
  std::vector<BYTE> bytes(data, data + size);
  char id[6] = {};
  try {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    codes.SerializeFile(ar, id);
    MatchModelId("LM11XX", id);
  } catch (CException&) {
  }
  if (codes.GetSize() != 2 || codes.GetAt(0)->pszName != kCut || codes.GetAt(1)->pszName != kFeed) std::abort();
  for (int i = 0; i < 2; ++i)
    if (codes.GetAt(i)->bEnabled != 0 && codes.GetAt(i)->bEnabled != 1) std::abort();
  return 0;
}
