// Fuzzes the escapes: arbitrary escape numbers with arbitrary input and output sizes through
// CDev::Escape on a base device with an open output buffer (printer writes are dropped). The
// input is byte-exact in its own heap block, so any read beyond the escape's input size, and any
// write beyond its output area, leak or crash is the finding.
//
// Input: repeated commands {u8 selector, u16 number, u16 input size, u8 output size, input}.
// The selector's low bit picks a known escape number (number modulo the list) or the raw number.
// The first byte also chooses the page rotation and whether the model has picture slots, so that
// the picture capture, store and recall are reached.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/Dev.h"
#include "driver/ModelDescriptor.h"
#include "driver/PrnProp.h"

namespace {

constexpr int kKnown[] = {8, 17, 19, 121, 131, 143, 150, 230, 8001, 8052, 8053, 8070, 8071, 8080, 8120, 8142};

class CFuzzDev : public CDev {
 public:
  CFuzzDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), MakeDevMode()) {
    PrintableSize = SIZE{800, 600};
    PrintableRect = RECT{0, 0, 800, 600};
  }
  static std::unique_ptr<BYTE[]> MakeDevMode() {
    return std::make_unique<BYTE[]>(static_cast<size_t>(GetModelDescriptor("XX")->nDevModeSize));
  }
  int WriteToPrinter(const BYTE*, int count) override { return count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFuzzDev dev;
  dev.nPageRotation = size > 0 ? data[0] % 4 : 0;
  if (size > 0 && (data[0] & 4)) dev.pModel->nPictureSlots = 2;
  if (!dev.OpenOutput(size > 0 && (data[0] & 8) ? TRUE : FALSE)) return 0;
  size_t at = 0;
  while (size - at >= 6) {
    const uint8_t selector = data[at];
    uint16_t number, inputSize;
    std::memcpy(&number, data + at + 1, 2);
    std::memcpy(&inputSize, data + at + 3, 2);
    const uint8_t outputSize = data[at + 5];
    at += 6;
    const size_t take = inputSize < size - at ? inputSize : size - at;
    const int escape = (selector & 1) ? kKnown[number % (sizeof(kKnown) / sizeof(kKnown[0]))]
                                      : static_cast<int16_t>(number);
    // Exact-size copies, so that the sanitizer sees every byte outside them.
    std::unique_ptr<BYTE[]> input = take > 0 ? std::make_unique<BYTE[]>(take) : nullptr;
    if (take > 0) std::memcpy(input.get(), data + at, take);
    std::unique_ptr<BYTE[]> output = outputSize > 0 ? std::make_unique<BYTE[]>(outputSize) : nullptr;
    at += take;
    dev.Escape(escape, static_cast<DWORD>(take), input.get(), outputSize, output.get());
  }
  dev.CloseOutput();
  return 0;
}
