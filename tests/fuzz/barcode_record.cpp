// Fuzzes barcode records from outside: arbitrary bytes read as a record with its data and
// blocks, then handed whole to the device's barcode output (every type available, metric
// conversion, boxing, clipping and turning), where the first byte chooses the page rotation and
// whether barcodes are clipped. Any read outside the bytes, overflow or crash is the finding.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/Dev.h"

namespace {

class CFuzzDev : public CDev {
 public:
  CFuzzDev() : CDev(GetModelDescriptor("XX"), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(8192)) {
    std::memset(available_, 0, sizeof(available_));
    available_[0] = 2;
    for (auto& p : defs_) p = reinterpret_cast<const SBarcodeRec*>(available_);
    pModel->nBarcodeDefs = 74;
    pModel->pBarcodeDefs = defs_;
    bPageOpen = 1;
    PrintableSize = SIZE{832, 1218};
    PrintableRect = RECT{0, 0, 832, 1218};
  }
  int DeviceBarcode(const SBarcodeJob& job, const SBarcodeRec&, const SBarcodeExtra*, POINT, RECT*, int) override {
    // Touch every data byte the output claims to hold.
    unsigned sum = 0;
    for (int i = 0; i < job.nData; ++i) sum += job.pData[i];
    return static_cast<int>(sum & 1);
  }
  int ClipBarcodes() override { return clip; }
  int clip = 1;

 private:
  BYTE available_[61];
  const SBarcodeRec* defs_[74];
};

std::unique_ptr<CFuzzDev> g_dev;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dev = std::make_unique<CFuzzDev>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFuzzDev* dev = g_dev.get();
  if (size < 1) return 0;
  dev->nPageRotation = data[0] & 3;
  dev->clip = (data[0] >> 2) & 1;
  dev->EscapeOrigin = POINT{static_cast<LONG>(data[0] >> 3), 0};
  // An exact copy, so that a read past the record's bytes is seen.
  std::vector<BYTE> record(data + 1, data + size);
  SBarcodeJob job;
  ParseBarcodeRecord(record.data(), record.size(), job);
  dev->OutputBarcode(record.data(), static_cast<DWORD>(record.size()));
  return 0;
}
