// Fuzzes the check of the store's kept write-ahead log: any bytes as the journal a process finds
// on opening the store. A crash or a read out of bounds is the finding; an answer is either no
// damage or the offset of a frame (or 0, the header) inside the bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/store/WalCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t at = QvWalDroppedCommitsAt(std::string_view(reinterpret_cast<const char*>(data), size));
  if (at != kWalNoDamage && at != 0 && (at < kWalHeaderBytes || at >= size)) abort();
  return 0;
}
