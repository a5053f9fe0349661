// Fuzzes the ELF header and section-table reader that finds a module file's ".qvrsrc" section,
// and the resource blob found there.
#include <cstdint>
#include <vector>

#include "platform/modules/ElfSections.h"
#include "platform/modules/ResourceBlob.h"
#include "platform/modules/ResourceFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvMemorySource src(data, size);
  uint16_t type = 0;
  QvCheckElfHeader(src, &type);
  QvElfSegmentsInFile(src);
  std::vector<uint8_t> section;
  DWORD err = 0;
  if (QvReadElfSection(src, qvres::kSectionName, section, &err)) {
    if (section.size() > size) __builtin_trap();
    QvResourceBlob blob;
    blob.Parse(std::move(section));
  }
  QvReadElfSection(src, ".shstrtab", section, &err);
  // A section the loader maps lies inside the file: its bytes can be used in place.
  QvElfSection found;
  if (QvFindElfSection(src, qvres::kSectionName, &found, &err) && QvElfSectionIsMapped(src, found)) {
    if (found.offset > size || found.size > size - found.offset) __builtin_trap();
    QvResourceBlob view;
    view.ParseView(data + found.offset, static_cast<size_t>(found.size));
  }
  return 0;
}
