// Fuzzes the engine's device mode as it comes back from an engine: the size the engine answers
// and the bytes of its defaults go through the acceptance check, the model description, the
// default device mode, the exchange in both directions and validation. Every engine buffer is
// exactly as large as the bridge promises the engine (4096 bytes), so a write or read beyond
// it is caught; afterwards the driver's device mode must keep its own sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/DrvPrivateDevMode.h"
#include "engine/DevLM11.h"
#include "engine/DevVX.h"
#include "engine/LumoraDummytDriverEngine.h"
#include "platform/eventlog/EventLog.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

// The reports the device writes (a resolution the engine does not give) go to a system root of
// the fuzzer's own, not to the user's, and not to the system log.
std::string g_root;

// An engine whose device mode is the fuzzer's.
class CFuzzEngine : public CLumoraDummytDriverEngine {
 public:
  CFuzzEngine() : CLumoraDummytDriverEngine(u"C:\\fuzz\\qvPDLM11.DLL") {}
  int size = 0;
  std::vector<uint8_t> bytes;
  SHORT dpi = 0;

  int GetDevModeW(void*, SEngineDevMode* devMode, LPCWSTR, LPCWSTR, LPCWSTR) override {
    // The engine writes at most the 4096 bytes it was promised.
    if (devMode && !bytes.empty()) std::memcpy(devMode, bytes.data(), bytes.size());
    return size;
  }
  HENGINECTX EnableDriverW(SEngineDevMode*, SEngineDeviceInfo* info, LPCWSTR, LPCWSTR, void*) override {
    if (info) info->nDpiX = info->nDpiY = dpi;
    return 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = QvFuzzScratchDir();
  QvSetSystemRoot(g_root);
  QvSetEventLogMirror([](int, const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  CFuzzEngine engine;
  std::memcpy(&engine.size, data, 4);
  engine.dpi = static_cast<SHORT>(data[4] | (data[5] << 8));
  const uint8_t options = data[6];
  const size_t n = std::min<size_t>(size - 7, kMaxEngineDevModeSize);
  engine.bytes.assign(data + 7, data + 7 + n);

  // The acceptance check on exactly the bytes the engine gave.
  CStringW why;
  const BOOL accepted = IsEngineDevModeAcceptable(engine.size, engine.bytes.data(), engine.bytes.size(), &why);
  Check(accepted || !why.IsEmpty());

  CDevLM11XX dev("XX");
  dev.pEngine = &engine;
  dev.strFamily = u"FUZZ";
  dev.strModel = u"M";
  if (options & 1) dev.pConfig->LoadXmlText(u"<M><LmDevice><CopyCountMode>NbLabelInJob</CopyCountMode></LmDevice></M>");
  dev.LoadModelDescription(1);
  Check(dev.nEngineDevModeSize >= 0 && dev.nEngineDevModeSize <= kMaxEngineDevModeSize);
  Check(dev.pModel->nDevModeSize <= CDevLM11XX::kDevModeBufferSize);
  Check(dev.Resolution.nDotsX > 0 && dev.Resolution.nDotsY > 0);
  dev.BuildDefaultDevMode();
  dev.ValidateDevMode();
  if (options & 2) dev.nEngineDevModeSize = engine.size;  // an answer out of bounds, as it came

  std::vector<BYTE> out(kMaxEngineDevModeSize, 0);
  dev.DevModeToEngineDevMode(dev.pDevMode, out.data());
  const int copied = dev.EngineDevModeToDevMode(out.data(), dev.pDevMode);
  Check(copied >= 0 && copied <= kMaxEngineDevModeSize);
  dev.CopyDevMode(DevModePublic(dev.pDevMode));
  dev.ValidateDevMode();
  const DEVMODEW& dm = *DevModePublic(dev.pDevMode);
  Check(dm.dmSize == kPublicDevModeSize);
  Check(dm.dmSize + dm.dmDriverExtra <= CDevLM11XX::kDevModeBufferSize);
  dev.pEngine = nullptr;
  return 0;
}
