// Hooks of the engine-bound device around the core device: the help files at printer
// installation, the separator page's framing texts, and the two device-capability answers the
// engine-bound layer gives itself.
#include "engine/DevVXHooks.h"

#include <cstring>
#include <string>

#include "abi/GdiDevMode.h"
#include "platform/base/Math.h"
#include "driver/App.h"
#include "driver/DevCapabilities.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "engine/DevVX.h"
#include "resources/ResourceIds.h"
#include "util/FileName.h"

namespace {

void CopyOverwriting(const CStringW& from, const CStringW& to) {
  // A help file the driver does not ship is not copied, and nothing is reported.
  CopyFileW(from, to, FALSE);
}

void AppendText(CDstBuffer& out, const CStringW& text) {
  if (text.IsEmpty()) return;
  const std::string bytes = text.ToAnsi();
  if (!bytes.empty()) out.Append(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

void CopyHelpFiles(const CStringW& moduleFolder, const CStringW& family, const CStringW& language) {
  // Without a module folder the names would be relative to whatever the current folder is.
  if (moduleFolder.IsEmpty()) return;
  const CStringW help = moduleFolder + u"Help\\";
  CreateDirectoryW(help, nullptr);
  const CStringW familyHelp = family + language + u".CHM";
  CopyOverwriting(moduleFolder + familyHelp, help + familyHelp);
  const CStringW driverHelp = CStringW(u"PHELP") + language + u".CHM";
  CopyOverwriting(moduleFolder + driverHelp, help + driverHelp);
}

int SendFramedSeparatorPage(CDstBuffer* out, const CStringW& prefix, const CStringW& postfix,
                            const std::function<int()>& sendPage) {
  if (out) AppendText(*out, prefix);
  const int result = sendPage() ? 1 : 0;
  if (out) AppendText(*out, postfix);
  return result;
}

BOOL CDevVX::OnPrinterInitialize() {
  if (!CDev::OnPrinterInitialize()) return FALSE;
  CStringW language;
  language.LoadString(IDS_HELP_LANGUAGE);  // empty when the resource module lacks it
  CopyHelpFiles(GetModulePath().GetDriveDir(), strFamily, language);
  return TRUE;
}

int CDevVX::SendSeparatorPage() {
  const CStringW& path = pPrnProp->SeparatorPage;
  if (path.IsEmpty()) return 1;
  // A page that cannot be sent whole sends no frame either.
  std::string page;
  if (const DWORD error = ReadSeparatorPage(page)) {
    ReportSeparatorPageRefused(path, error);
    return 1;
  }
  return SendFramedSeparatorPage(CDev::pOutBuffer.get(), pModel->szSeparatorPrefix, pModel->szSeparatorPostfix,
                                 [this] { return CDev::SendSeparatorPage(); });
}

int CDevVX::DeviceCapabilities(int capability, void* output, const DEVMODEW* devMode) {
  // The core answer to DC_PAPERSIZE writes one entry per medium, more than the two entries this
  // device answers the count with: it is asked without the output.
  const int answer = CDev::DeviceCapabilities(capability, capability == DC_PAPERSIZE ? nullptr : output, devMode);
  switch (capability) {
    case DC_PAPERSIZE:
      if (output) {
        const DEVMODEW* current = DevModePublic(pDevMode);
        const LONG sizes[4] = {current->dmPaperWidth, current->dmPaperLength, current->dmPaperWidth,
                               current->dmPaperLength};
        std::memcpy(output, sizes, sizeof(sizes));
      }
      return 2;
    case DC_COLLATE:
      return pModel->bCanCollate;
    default:
      return answer;
  }
}

int DeviceFontWidthCallback(WORD, WORD character, const BYTE* entry, int, uint64_t scale, void*, int* out) {
  if (!entry || !out) return 0;
  auto i16 = [&](size_t at) {
    int16_t v;
    std::memcpy(&v, entry + at, sizeof(v));
    return static_cast<int64_t>(v);
  };
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, entry + at, sizeof(v));
    return v;
  };
  const int64_t sx = static_cast<int32_t>(scale & 0xFFFFFFFFu), sy = static_cast<int32_t>(scale >> 32);
  auto scaled = [](int64_t value, int64_t s) { return SaturateInt((value * s + 2048) >> 12); };
  out[0] = scaled(i16(gdidm::kDfAveCharWidth) * 16, sx);
  out[1] = scaled((i16(gdidm::kDfWinAscender) + i16(gdidm::kDfWinDescender)) * 16, sy);
  const BYTE pitch = entry[gdidm::kDfWinPitchAndFamily];
  const int first = i32(gdidm::kDfFirstWidthChar);
  const int count = i32(gdidm::kDfWidthCount);
  const BYTE* widths = nullptr;
  std::memcpy(&widths, entry + gdidm::kDfWidthsOffset, sizeof(widths));
  if ((pitch & 2) && widths && count > 0) {
    int index = character - first;
    if (index < 0 || index >= count) index = entry[gdidm::kDfDefaultChar] - first;
    if (index >= 0 && index < count) {
      uint16_t width;
      std::memcpy(&width, widths + 2 * static_cast<size_t>(index), sizeof(width));
      out[0] = scaled(int64_t{width} * 16, sx);
    }
  }
  return 0;
}

BOOL CDevVX::WriteWidthCallback(BYTE* header, BYTE* dest, size_t& size) {
  size = gdidm::kCallbackSlotSize;
  if (dest && header) {
    const gdidm::PFN_GlyphWidthCallback callback = &DeviceFontWidthCallback;
    PutLe64(header + gdidm::kHdrWidthCallback, reinterpret_cast<uint64_t>(callback));
  }
  return TRUE;
}
