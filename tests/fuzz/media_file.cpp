// Any bytes as a media file: the quality sections give only well-formed media (positive sizes,
// a known type, terminated texts, display names unique ignoring case), whatever the text; and
// any bytes as a stored default media file append only whole records.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/Media.h"
#include "util/FastIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CPrnMedia media;
  {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    CTextScanner scanner(&ar);
    CFastIniFile ini;
    try {
      ini.Parse(scanner);
    } catch (CInvalidArgException&) {
    }
    media.LoadPmd(ini, u"Media Quality", 0);
  }
  for (int i = 0; i < media.GetSize(); ++i) {
    const SPrnMedium& m = *media.GetAt(i);
    if (m.nWidth <= 0 || m.nLength <= 0 || m.nGap < 0 || m.Type < 1 || m.Type > 4 || m.bUserDefined != 0) abort();
    if (m.szDisplayName[31] != 0 || m.Quality[31] != 0 || m.HeatList[15] != 0 || m.HeatNewSupplies[15] != 0) abort();
    for (int j = 0; j < i; ++j)
      if (QvCompareNoCase(m.szDisplayName, media.GetAt(j)->szDisplayName) == 0) abort();
  }
  NumberMedia(media);

  // The same bytes as a stored collection.
  CPrnMedia stored;
  stored.FromBlob(bytes.data(), bytes.size());
  if (size >= 16 && stored.GetSize() > 0 && static_cast<size_t>(stored.GetSize()) > (size - 16)) abort();
  return 0;
}
