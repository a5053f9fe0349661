// Printer device contexts: the document events around the driver's device-mode block and the
// spooler job of each document.
#include "platform/spooler/PrinterDC.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Paint.h"
#include "platform/gdi/Surface.h"
#include "platform/spooler/DriverCalls.h"
#include "platform/spooler/Spooler.h"

namespace {

std::mutex g_graphicsLock;
QvPrinterGraphics g_graphics;

QvPrinterGraphics Graphics() {
  std::lock_guard<std::mutex> g(g_graphicsLock);
  return g_graphics;
}

// The largest side of a drawn page, in pixels (a 1 m label at 600 dpi).
constexpr int kMaxPageSide = 24000;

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
  // What the graphics module gets: the drawn pages, and whether anyone wrote records.
  std::vector<QvPrinterPage> pages;
  bool drawnPage = false;
  uint64_t recordBytes = 0;

  // A white page to draw on, of the size the graphics module gives for the block.
  void StartDrawnPage(const QvPrinterGraphics& graphics) {
    page = graphics.page ? graphics.page(blockCopy) : QvPrinterPage{};
    if (page.width <= 0 || page.height <= 0 || page.width > kMaxPageSide || page.height > kMaxPageSide) return;
    std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
    surface = std::make_shared<QvSurface>(page.width, page.height, false, RGB(255, 255, 255));
    drawnPage = true;
  }
  // The drawn page in grey, kept for the graphics module; the context draws on nothing again.
  void EndDrawnPage() {
    if (!drawnPage) return;
    std::lock_guard<std::recursive_mutex> g(QvGdiMutex());
    page.width = surface->Width();
    page.height = surface->Height();
    page.gray.resize(static_cast<size_t>(page.width) * static_cast<size_t>(page.height));
    for (int y = 0; y < page.height; ++y) {
      const uint32_t* row = surface->Row(y);
      uint8_t* out = page.gray.data() + static_cast<size_t>(y) * static_cast<size_t>(page.width);
      for (int x = 0; x < page.width; ++x) {
        const uint32_t p = row[x];
        out[x] = static_cast<uint8_t>((((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000);
      }
    }
    pages.push_back(std::move(page));
    page = QvPrinterPage{};
    surface = std::make_shared<QvSurface>(1, 1, false, RGB(255, 255, 255));
    drawnPage = false;
  }
  QvPrinterPage page;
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
  // Without a device mode of the caller's, the driver builds the block from the printer's own.
  dc->appDevMode = WholeDevMode(pdm);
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
  dc->pages.clear();
  dc->recordBytes = 0;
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
  if (const QvPrinterGraphics graphics = Graphics(); graphics.write) dc->StartDrawnPage(graphics);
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
  dc->EndDrawnPage();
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
  // Pages drawn with the drawing calls become the job's records through the graphics module.
  if (const QvPrinterGraphics graphics = Graphics(); graphics.write && !dc->pages.empty() && dc->recordBytes == 0) {
    const std::vector<QvPrinterPage> pages = std::move(dc->pages);
    dc->pages.clear();
    SetLastError(ERROR_SUCCESS);
    if (!graphics.write(hdc, dc->blockCopy, pages)) {
      const DWORD error = GetLastError();
      AbortDoc(hdc);
      SetLastError(error ? error : ERROR_GEN_FAILURE);
      return SP_ERROR;
    }
  }
  dc->pages.clear();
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

namespace {

// Ends the open document without printing it: `end` ends its job on the printer handle.
template <class TEnd>
int EndDocUnprinted(HDC hdc, TEnd end) {
  auto dc = Lookup(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->docOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  dc->docOpen = dc->pageOpen = false;
  dc->Event(DOCUMENTEVENT_ABORTDOC, 0, nullptr);
  return end(dc->printer) ? 1 : SP_ERROR;
}

}  // namespace

int AbortDoc(HDC hdc) {
  return EndDocUnprinted(hdc, [](HANDLE printer) { return AbortPrinter(printer); });
}

int QvFailDoc(HDC hdc, DWORD error) {
  return EndDocUnprinted(hdc, [error](HANDLE printer) { return QvFailDocPrinter(printer, error); });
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
    dc->recordBytes += written;
  }
  return TRUE;
}

void QvSetPrinterGraphics(QvPrinterGraphics graphics) {
  std::lock_guard<std::mutex> g(g_graphicsLock);
  g_graphics = std::move(graphics);
}
