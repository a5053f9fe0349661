// The graphics stand-in behind qvprint's printer contexts for what a program draws with the
// drawing calls (the driver's test print): a drawn page is a label of the page's size, upright,
// whose picture is the page, made 1-bit by a threshold and written as the job's records.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "abi/GdiDevMode.h"
#include "modules/grx/BlockOptions.h"
#include "modules/grx/GrxError.h"
#include "modules/grx/LabelDescription.h"
#include "platform/spooler/PrinterDC.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// The page a context of that block draws on, in dots, as the driver describes it (GDIINFO: the
// page as drawn, landscape already turned); no page when the block gives none.
QvPrinterPage PageOfBlock(const std::vector<BYTE>& block) {
  QvPrinterPage page;
  const CGdiDevModeReader reader(block);
  if (!reader.Valid()) return page;
  page.width = reader.HeaderI32(gdidm::kGdiInfoOffset + gdidm::kGiPhysSizeX).value_or(0);
  page.height = reader.HeaderI32(gdidm::kGdiInfoOffset + gdidm::kGiPhysSizeY).value_or(0);
  return page;
}

// A label of the drawn page's size at the block's resolution, with nothing on it yet.
grx::CLabelDescription BlankLabel(const QvPrinterPage& page, const grx::SRenderOptions& options) {
  char json[160];
  std::snprintf(json, sizeof(json), R"({"width_mm": %.2f, "height_mm": %.2f, "items": []})",
                page.width * 25.4 / options.nDpiX, page.height * 25.4 / options.nDpiY);
  return grx::CLabelDescription::Parse(json, std::string());
}

BOOL WriteDrawnPages(HDC dc, const std::vector<BYTE>& block, const std::vector<QvPrinterPage>& pages) {
  // The record stream holds one label a document: a document of several pages is refused, not
  // cut short.
  if (pages.size() != 1) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const QvPrinterPage& page = pages.front();
  bool written = true;
  DWORD writeError = 0;
  try {
    const grx::SRenderOptions options = grx::RenderOptionsFromBlock(block, nullptr);
    grx::CLabelDescription label = BlankLabel(page, options);
    grx::CGrayImage picture(page.width, page.height);
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        picture.SetPixel(x, y, page.gray[static_cast<size_t>(y) * static_cast<size_t>(page.width) + static_cast<size_t>(x)]);
    // One picture pixel a dot, from the page's corner.
    label.AddItem(std::make_unique<grx::CImageItem>("the drawn page", std::move(picture), 0, 0, std::nullopt, std::nullopt,
                                                    grx::EImageRender::Threshold, 128));
    grx::CRecordWriter writer([&](std::span<const uint8_t> bytes) {
      if (written && !QvWritePrinterDC(dc, bytes.data(), static_cast<DWORD>(bytes.size()))) {
        written = false;
        writeError = GetLastError();
      }
    });
    label.Render(writer, options);
  } catch (const grx::CGrxError& e) {
    std::fprintf(stderr, "qvprint: the drawn page cannot be printed: %s\n", e.what());
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!written) SetLastError(writeError);
  return written ? TRUE : FALSE;
}

}  // namespace

void InstallDrawnPages() { QvSetPrinterGraphics({PageOfBlock, WriteDrawnPages}); }
