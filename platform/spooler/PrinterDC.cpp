// Printer device contexts: the document events around the driver's device-mode block and the
// spooler job of each document.
#include "platform/spooler/PrinterDC.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Paint.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/Spooler.h"

namespace {

std::vector<BYTE> WholeDevMode(const DEVMODEW* dm) {
  if (!dm || dm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

// A printer context: the printer, its driver module and what the driver gave it.
class QvPrinterDC : public QvDeviceContext {
 public:
  QvPrinterDC() : QvDeviceContext(1, 1, RGB(255, 255, 255)) { type = OBJ_DC; }
  ~QvPrinterDC() override {
    if (docOpen) {
      Event(DOCUMENTEVENT_ABORTDOC, 0, nullptr);
      AbortPrinter(printer);
    }
    if (event) Event(DOCUMENTEVENT_DELETEDC, 0, nullptr);
    module.reset();
    if (printer) ClosePrinter(printer);
  }

  int Event(int code, ULONG inSize, PVOID in, ULONG outSize = 0, PVOID out = nullptr) {
    return event(printer, self, code, inSize, in, outSize, out);
  }

  // The driver builds a block for a device mode (the pre-event); null when it refuses.
  DEVMODEW* BuildBlock(int pre, ULONG inSize, PVOID in) {
    DEVMODEW* block = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (Event(pre, inSize, in, sizeof(block), &block) != DOCUMENTEVENT_SUCCESS || !block) {
      if (!GetLastError()) SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return block;
  }
  // The context keeps a copy of the block, as the graphics module does, and the driver frees
  // its own (the post-event). False when the block is unusable.
  bool KeepBlock(int post, DEVMODEW* block) {
    std::vector<BYTE> copy = WholeDevMode(block);
    Event(post, sizeof(block), &block);
    if (copy.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    blockCopy = std::move(copy);
    return true;
  }

  HANDLE printer = nullptr;
  HDC self = nullptr;
  std::unique_ptr<QvDriverModule> module;
  PFN_DrvDocumentEvent event = nullptr;
  std::u16string driverName, deviceName;
  std::vector<BYTE> appDevMode;
  std::vector<BYTE> blockCopy;
  bool docOpen = false;
  bool pageOpen = false;
};

std::shared_ptr<QvPrinterDC> Lookup(HDC hdc) {
  auto dc = std::dynamic_pointer_cast<QvPrinterDC>(QvLookupGdiObject(reinterpret_cast<HGDIOBJ>(hdc)));
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

}  // namespace

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  if (!pwszDevice || !*pwszDevice) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_shared<QvPrinterDC>();
  dc->deviceName = pwszDevice;
  dc->driverName = pwszDriver ? pwszDriver : u"WINSPOOL";
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(dc->deviceName.data(), &dc->printer, &defaults)) {
    dc->printer = nullptr;
    return nullptr;
  }
  dc->module = std::make_unique<QvDriverModule>(dc->printer);
  if (!dc->module->Loaded()) return nullptr;
  dc->event = dc->module->Proc<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  if (!dc->event) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Without a device mode of the caller's the context takes the printer's.
  dc->appDevMode = WholeDevMode(pdm);
  if (dc->appDevMode.empty()) {
    const LONG size = DocumentPropertiesW(nullptr, dc->printer, dc->deviceName.data(), nullptr, nullptr, 0);
    if (size > 0) {
      std::vector<BYTE> dm(static_cast<size_t>(size));
      if (DocumentPropertiesW(nullptr, dc->printer, dc->deviceName.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                              DM_COPY) == 1)
        dc->appDevMode = std::move(dm);
    }
  }
  DOCEVENT_CREATEDCPRE pre = {dc->driverName.data(), dc->deviceName.data(),
                              dc->appDevMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(dc->appDevMode.data()),
                              FALSE};
  // The context's handle exists only after the pre-event, as on the platform.
  DEVMODEW* block = dc->BuildBlock(DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre);
  if (!block) return nullptr;
  HDC hdc = reinterpret_cast<HDC>(QvMakeGdiHandle(dc));
  dc->self = hdc;
  if (!dc->KeepBlock(DOCUMENTEVENT_CREATEDCPOST, block)) {
    const DWORD error = GetLastError();
    DeleteDC(hdc);
    SetLastError(error);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return hdc;
}

HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  auto dc = Lookup(hdc);
  if (!dc) return nullptr;
  std::vector<BYTE> devMode = WholeDevMode(lpdm);
  if (devMode.empty() || dc->pageOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DEVMODEW* input = reinterpret_cast<DEVMODEW*>(devMode.data());
  DEVMODEW* block = dc->BuildBlock(DOCUMENTEVENT_RESETDCPRE, sizeof(input), &input);
  if (!block || !dc->KeepBlock(DOCUMENTEVENT_RESETDCPOST, block)) return nullptr;
  dc->appDevMode = std::move(devMode);
  return hdc;
}

int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  auto dc = Lookup(hdc);
  if (!dc) return SP_ERROR;
  if (dc->docOpen || !lpdi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const DOCINFOW* info = lpdi;
  if (dc->Event(DOCUMENTEVENT_STARTDOC, sizeof(info), &info) == DOCUMENTEVENT_FAILURE) {
    if (!GetLastError()) SetLastError(ERROR_PRINT_CANCELLED);
    return SP_ERROR;
  }
  std::u16string name = lpdi->lpszDocName ? lpdi->lpszDocName : u"";
  std::u16string output = lpdi->lpszOutput ? lpdi->lpszOutput : u"";
  WCHAR datatype[] = u"NT EMF 1.008";
  DOC_INFO_1W doc = {name.data(), output.empty() ? nullptr : output.data(), datatype};
  DWORD job = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!job) return SP_ERROR;
  dc->docOpen = true;
  dc->Event(DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job);
  return static_cast<int>(job);
}

int StartPage(HDC hdc) {
  auto dc = Lookup(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->docOpen || dc->pageOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (dc->Event(DOCUMENTEVENT_STARTPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE || !StartPagePrinter(dc->printer))
    return SP_ERROR;
  dc->pageOpen = true;
  return 1;
}

int EndPage(HDC hdc) {
  auto dc = Lookup(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->pageOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  dc->pageOpen = false;
  if (dc->Event(DOCUMENTEVENT_ENDPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE || !EndPagePrinter(dc->printer))
    return SP_ERROR;
  return 1;
}

int EndDoc(HDC hdc) {
  auto dc = Lookup(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->docOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (dc->pageOpen) EndPage(hdc);
  if (dc->Event(DOCUMENTEVENT_ENDDOC, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
    const DWORD error = GetLastError();
    AbortDoc(hdc);
    SetLastError(error ? error : ERROR_PRINT_CANCELLED);
    return SP_ERROR;
  }
  dc->docOpen = false;
  // The end of the document hands the job to the driver's spooler side.
  const BOOL ended = EndDocPrinter(dc->printer);
  const DWORD error = GetLastError();
  dc->Event(DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
  if (!ended) {
    SetLastError(error);
    return SP_ERROR;
  }
  return 1;
}

int AbortDoc(HDC hdc) {
  auto dc = Lookup(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->docOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  dc->docOpen = dc->pageOpen = false;
  dc->Event(DOCUMENTEVENT_ABORTDOC, 0, nullptr);
  return AbortPrinter(dc->printer) ? 1 : SP_ERROR;
}

BOOL QvGetPrinterDCDevMode(HDC hdc, std::vector<BYTE>& block) {
  auto dc = Lookup(hdc);
  if (!dc) return FALSE;
  block = dc->blockCopy;
  return TRUE;
}

BOOL QvGetPrinterDCAppDevMode(HDC hdc, std::vector<BYTE>& devMode) {
  auto dc = Lookup(hdc);
  if (!dc) return FALSE;
  devMode = dc->appDevMode;
  return TRUE;
}

BOOL QvWritePrinterDC(HDC hdc, const void* bytes, DWORD size) {
  auto dc = Lookup(hdc);
  if (!dc) return FALSE;
  if (!dc->docOpen || (!bytes && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* p = static_cast<const BYTE*>(bytes);
  DWORD at = 0;
  while (at < size) {
    DWORD written = 0;
    if (!WritePrinter(dc->printer, const_cast<BYTE*>(p + at), size - at, &written) || written == 0) return FALSE;
    at += written;
  }
  return TRUE;
}
