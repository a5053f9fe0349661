// Device capabilities: the quick stage with its pre-handler and answer caches, the export's body,
// and the core device's own answers from its settings, media database and model descriptor.
#include "driver/DevCapabilities.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "driver/Dev.h"
#include "driver/DevType.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "driver/PrinterApi.h"
#include "driver/PrinterDataAccess.h"

namespace {

std::atomic<PFN_DevCapsPreHandler> g_preHandler{nullptr};

// The cached answers of one model. Each is 0 while none is kept, else bit 32 set and the answer
// in the low 32 bits; the first answer stored wins, also when two threads store at once.
struct SModelCaps {
  std::u16string model;
  std::atomic<uint64_t> slots[4] = {};
};

// The caches are kept per model (the printer's driver, one per model file), so that printers of
// different models served by this module never answer with each other's copies or fields.
std::mutex g_capsLock;
std::deque<SModelCaps> g_capsCaches;  // addresses stay while entries are added

std::u16string ModelKey(HANDLE printer) {
  if (!printer) return std::u16string();
  const CPrinterApi& api = GetPrinterApi(1);
  DWORD needed = 0;
  api.GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return std::u16string();
  std::vector<BYTE> buffer(needed);
  if (!api.GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return std::u16string();
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  return info->pName ? std::u16string(info->pName) : std::u16string();
}

std::atomic<uint64_t>* CacheOf(HANDLE printer, int slot) {
  const std::u16string model = ModelKey(printer);
  std::lock_guard<std::mutex> lock(g_capsLock);
  for (SModelCaps& c : g_capsCaches)
    if (c.model == model) return &c.slots[slot];
  g_capsCaches.emplace_back();
  g_capsCaches.back().model = model;
  return &g_capsCaches.back().slots[slot];
}

constexpr uint64_t kCachedFlag = uint64_t{1} << 32;

// The cache slot of a cacheable code; -1 for the others.
int CacheSlot(WORD code) {
  switch (code) {
    case DC_FIELDS:
      return 0;
    case DC_EXTRA:
      return 1;
    case DC_COPIES:
      return 2;
    case DC_COLLATE:
      return 3;
    default:
      return -1;
  }
}

// Writers into the caller's buffer, which need not be aligned.
void PutWord(void* output, int index, WORD value) {
  std::memcpy(static_cast<BYTE*>(output) + static_cast<size_t>(index) * sizeof(WORD), &value, sizeof(value));
}

void PutPoint(void* output, int index, LONG x, LONG y) {
  const LONG pair[2] = {x, y};
  std::memcpy(static_cast<BYTE*>(output) + static_cast<size_t>(index) * sizeof(pair), pair, sizeof(pair));
}

void PutName(void* output, int index, LPCWSTR text) {
  WCHAR slot[kPaperNameSlot];
  WritePaperNameSlot(slot, text);
  std::memcpy(static_cast<BYTE*>(output) + static_cast<size_t>(index) * sizeof(slot), slot, sizeof(slot));
}

int PackExtent(int width, int length) {
  const uint32_t low = static_cast<uint16_t>(width);
  const uint32_t high = static_cast<uint16_t>(length);
  return static_cast<int>((high << 16) | low);
}

}  // namespace

void WritePaperNameSlot(WCHAR* slot, LPCWSTR text) {
  std::memset(slot, 0, sizeof(WCHAR) * kPaperNameSlot);
  if (!text) return;
  for (int i = 0; i < kPaperNameSlot - 1 && text[i]; ++i) slot[i] = text[i];
}

void SetDevCapsPreHandler(PFN_DevCapsPreHandler handler) { g_preHandler.store(handler); }

int InstallPaperDevCapsPreHandler() {
  SetDevCapsPreHandler(&PaperDevCapsPreHandler);
  return 1;
}

int PaperDevCapsPreHandler(HANDLE, LPCWSTR, WORD code, void* output, const DEVMODEW*, BOOL* handled, BOOL* ask) {
  switch (code) {
    case DC_PAPERS:
      if (output) {
        PutWord(output, 0, 256);
        PutWord(output, 1, 200);
      }
      *handled = TRUE;
      return 2;
    case DC_PAPERNAMES:
      if (output) {
        PutName(output, 0, u"Custom size");
        PutName(output, 1, u"Driver custom size");
      }
      *handled = TRUE;
      return 2;
    case DC_PAPERSIZE:
      *ask = TRUE;
      return -1;
    default:
      return -1;
  }
}

int QueryDevCapsQuick(HANDLE printer, LPCWSTR deviceName, WORD code, void* output, const DEVMODEW* devMode,
                      BOOL* handled, BOOL* ask) {
  *handled = FALSE;
  *ask = FALSE;
  int answer = -1;
  if (PFN_DevCapsPreHandler pre = g_preHandler.load()) {
    answer = pre(printer, deviceName, code, output, devMode, handled, ask);
    if (*handled) return answer;
  }
  switch (code) {
    case DC_FIELDS:
    case DC_EXTRA:
    case DC_COPIES:
    case DC_COLLATE: {
      const uint64_t cached = CacheOf(printer, CacheSlot(code))->load();
      if (cached & kCachedFlag) {
        *handled = TRUE;
        return static_cast<int>(static_cast<uint32_t>(cached));
      }
      *ask = TRUE;
      return -1;
    }
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
    case DC_SIZE:
    case DC_PAPERNAMES:
      *ask = TRUE;
      return -1;
    case DC_BINS:
    case DC_DUPLEX:
    case DC_BINNAMES:
      *handled = TRUE;
      return 0;
    case DC_VERSION:
      *handled = TRUE;
      return 0x401;
    case DC_DRIVER:
      *handled = TRUE;
      return 0x300;
    case DC_ENUMRESOLUTIONS:
    case DC_FILEDEPENDENCIES:
    case DC_TRUETYPE:
      *handled = TRUE;
      return -1;
    case DC_ORIENTATION:
      *handled = TRUE;
      return 270;
    default:
      // A pre-handler may have asked for the device without answering.
      return answer;
  }
}

void CacheDevCapsResult(HANDLE printer, LPCWSTR, WORD code, void*, const DEVMODEW*, int answer) {
  const int slot = CacheSlot(code);
  if (slot < 0 || answer == -1) return;
  uint64_t empty = 0;
  CacheOf(printer, slot)->compare_exchange_strong(empty, kCachedFlag | static_cast<uint32_t>(answer));
}

void ResetDevCapsCache() {
  std::lock_guard<std::mutex> lock(g_capsLock);
  g_capsCaches.clear();
}

DWORD DeviceCapabilitiesEntry(HANDLE printer, LPCWSTR deviceName, WORD code, void* output, const DEVMODEW* devMode) {
  int answer = -1;
  try {
    BOOL handled = FALSE, ask = FALSE;
    answer = QueryDevCapsQuick(printer, deviceName, code, output, devMode, &handled, &ask);
    if (ask) {
      answer = -1;
      std::unique_ptr<CDev> dev = GetDevType(printer, 1).CreateDevice();
      // A device that does not open has neither its settings nor its model: it is not asked,
      // so that no answer made of defaults reaches the process-wide caches.
      if (dev && dev->Open(printer, 1, 0)) answer = dev->DeviceCapabilities(code, output, devMode);
    }
    CacheDevCapsResult(printer, deviceName, code, output, devMode, answer);
    return static_cast<DWORD>(answer);
  } catch (...) {
    try {
      LogDriverEvent(TRUE, kEventExceptionFormat, "DrvDeviceCapabilites");
    } catch (...) {
    }
    return static_cast<DWORD>(answer);
  }
}

int CDev::DeviceCapabilities(int capability, void* output, const DEVMODEW* devMode) {
  {
    CPrinterDataAccess access(*this, FALSE);
    LoadDeviceState(*this, devMode);
  }
  SetupPageGeometry();

  const DEVMODEW* current = DevModePublic(pDevMode.get());
  const CPrnMedia& media = pPrnProp->Media;
  const int count = media.GetSize();
  const SModelDescriptor& m = *pModel;
  switch (capability) {
    case DC_FIELDS:
      return static_cast<int>(current->dmFields);
    case DC_PAPERS:
      if (count > 0) {
        if (output)
          for (int i = 0; i < count; ++i) PutWord(output, i, static_cast<WORD>(256 + i));
        return count;
      }
      if (output) PutWord(output, 0, static_cast<WORD>(m.nCustomPaperIndex));
      return 1;
    case DC_PAPERSIZE:
      if (count > 0) {
        if (output)
          for (int i = 0; i < count; ++i) PutPoint(output, i, media[i].nWidth / 10, media[i].nLength / 10);
        return count;
      }
      if (output) PutPoint(output, 0, current->dmPaperWidth, current->dmPaperLength);
      return 1;
    case DC_MINEXTENT:
      return PackExtent(m.nMinPaperWidth / 10, m.nMinPaperLength / 10);
    case DC_MAXEXTENT:
      return PackExtent(m.nMaxPaperWidth / 10, m.nMaxPaperLength / 10);
    case DC_SIZE:
      return current->dmSize;
    case DC_EXTRA:
      return current->dmDriverExtra;
    case DC_PAPERNAMES:
      if (count > 0) {
        if (output)
          for (int i = 0; i < count; ++i) {
            // The record's name field may lack its terminator: it is read within its size.
            WCHAR name[kPaperNameSlot] = {};
            const SPrnMedium& medium = media[i];
            constexpr int field = static_cast<int>(sizeof(medium.szDisplayName) / sizeof(WCHAR));
            for (int k = 0; k < field && k < kPaperNameSlot - 1 && medium.szDisplayName[k]; ++k)
              name[k] = medium.szDisplayName[k];
            PutName(output, i, name);
          }
        return count;
      }
      if (output) PutName(output, 0, m.pszCustomPaperName ? m.pszCustomPaperName : u"");
      return 1;
    case DC_COPIES:
      return m.nMaxCopies;
    default:
      return -1;
  }
}
