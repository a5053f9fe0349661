// Fuzzes the toolbar-resource reader: any bytes read as version, image size, count and command
// ids. What is accepted holds exactly the ids the count names, all inside the block.
#include <cstdint>
#include <vector>

#include "platform/Win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SIZE image{};
  std::vector<UINT> ids;
  if (!QvReadToolBarResource(data, size, &image, &ids)) return 0;
  if (size < 8 + 2 * ids.size() || image.cx <= 0 || image.cy <= 0) __builtin_trap();
  return 0;
}
