// Fuzzes what `qvprint print` reads of a file before the driver does: the kind of file from its
// first bytes, and the walk over a record stream's headers as it is spooled. The walk is fed the
// input whole and again in pieces whose sizes the input's first byte chooses: both must spool the
// same bytes and stop alike, never more than they were given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/qvprint/PrintFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  (void)ClassifyPrintFile(std::vector<char>(bytes, bytes + size));
  CSpooledRecords whole, pieces;
  const size_t taken = whole.Take(bytes, size);
  if (taken > size) __builtin_trap();
  const size_t step = size ? data[0] % 13 + 1 : 1;
  size_t takenInPieces = 0;
  for (size_t at = 0; at < size && !pieces.Stopped(); at += step) {
    const size_t n = size - at < step ? size - at : step;
    const size_t t = pieces.Take(bytes + at, n);
    if (t > n) __builtin_trap();
    takenInPieces += t;
    if (t < n && !pieces.Stopped()) __builtin_trap();
  }
  if (takenInPieces != taken || pieces.Stopped() != whole.Stopped() || pieces.TooLong() != whole.TooLong())
    __builtin_trap();
  return 0;
}
