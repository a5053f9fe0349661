// qvprint caps and defaults: what an application sees of a printer through its driver module's
// exports, the capability answers and the driver-default device mode, one value per line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/DrvPrivateDevMode.h"
#include "platform/spooler/DriverInterface.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// The printer's driver module loaded as a printing application loads it, with its exports.
class CDriverExports {
 public:
  explicit CDriverExports(const std::string& printerName) : m_printer(Wide(printerName), PRINTER_READ) {
    const CStringW path = DriverModulePath(m_printer.Get());
    m_module = LoadLibraryW(path);
    if (!m_module)
      throw CQvprintError(kExitModule, "cannot load the driver module " + Utf8(path) + ": " + ErrorText(GetLastError()));
    caps = reinterpret_cast<PFN_DrvDeviceCapabilities>(GetProcAddress(m_module, "DrvDeviceCapabilities"));
    convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(m_module, "DrvConvertDevMode"));
    if (!caps || !convert) {
      FreeLibrary(m_module);
      throw CQvprintError(kExitModule, "the driver module " + Utf8(path) + " lacks its entry points");
    }
  }
  ~CDriverExports() { FreeLibrary(m_module); }
  CDriverExports(const CDriverExports&) = delete;
  CDriverExports& operator=(const CDriverExports&) = delete;
  HANDLE Printer() const { return m_printer.Get(); }

  PFN_DrvDeviceCapabilities caps = nullptr;
  PFN_DrvConvertDevMode convert = nullptr;

 private:
  CQvprintPrinter m_printer;
  HMODULE m_module = nullptr;
};

struct SCapCode {
  const char* name;
  WORD code;
};
const SCapCode kCodes[] = {
    {"papers", 2},      {"papersize", 3},   {"papernames", 16}, {"minextent", 4},  {"maxextent", 5},
    {"copies", 18},     {"collate", 22},    {"orientation", 17}, {"version", 10},   {"driver", 11},
    {"size", 8},        {"extra", 9},       {"fields", 1},      {"bins", 6},       {"duplex", 7},
    {"truetype", 15},
};

std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", v);
  return text;
}

std::string Tenths(LONG v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%ld.%ld mm", static_cast<long>(v / 10), static_cast<long>(std::labs(v % 10)));
  return text;
}

void PrintCap(CDriverExports& d, const CStringW& name, const SCapCode& c) {
  LPWSTR device = const_cast<LPWSTR>(name.GetString());
  const DWORD answer = d.caps(d.Printer(), device, c.code, nullptr, nullptr);
  if (answer == 0xFFFFFFFFu) {
    std::printf("%s: not supported\n", c.name);
    return;
  }
  const DWORD count = answer;
  switch (c.code) {
    case 2: {
      std::vector<WORD> papers(count);
      d.caps(d.Printer(), device, c.code, papers.data(), nullptr);
      for (DWORD i = 0; i < count; ++i) std::printf("paper %u: %u\n", i + 1, papers[i]);
      return;
    }
    case 3: {
      std::vector<POINT> sizes(count);
      d.caps(d.Printer(), device, c.code, sizes.data(), nullptr);
      for (DWORD i = 0; i < count; ++i)
        std::printf("paper size %u: %s x %s\n", i + 1, Tenths(sizes[i].x).c_str(), Tenths(sizes[i].y).c_str());
      return;
    }
    case 16: {
      std::vector<WCHAR> names(static_cast<size_t>(count) * 64);
      d.caps(d.Printer(), device, c.code, names.data(), nullptr);
      for (DWORD i = 0; i < count; ++i) {
        std::u16string slot(names.data() + 64 * i, 64);
        slot.resize(slot.find(u'\0') == std::u16string::npos ? 64 : slot.find(u'\0'));
        std::printf("paper name %u: %s\n", i + 1, Utf8(slot).c_str());
      }
      return;
    }
    case 4:
    case 5:
      std::printf("%s: %s x %s\n", c.name, Tenths(LOWORD(answer)).c_str(), Tenths(HIWORD(answer)).c_str());
      return;
    case 10:
    case 11:
    case 1:
      std::printf("%s: %s\n", c.name, Hex(answer).c_str());
      return;
    default:
      std::printf("%s: %ld\n", c.name, static_cast<long>(static_cast<LONG>(answer)));
  }
}

}  // namespace

int CmdCaps(const SQvprintArgs& args) {
  CDriverExports d(args.words.at(0));
  const CStringW name = Wide(args.words.at(0));
  if (args.words.size() > 1) {
    for (const SCapCode& c : kCodes)
      if (args.words[1] == c.name) {
        PrintCap(d, name, c);
        return kExitOk;
      }
    throw CQvprintError(kExitUsage, "unknown capability '" + args.words[1] + "'");
  }
  for (const SCapCode& c : kCodes) PrintCap(d, name, c);
  return kExitOk;
}

int CmdDefaults(const SQvprintArgs& args) {
  CDriverExports d(args.words.at(0));
  CStringW printer = Wide(args.words.at(0));
  LPWSTR name = const_cast<LPWSTR>(printer.GetString());
  LONG needed = 0;
  d.convert(name, nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
  if (needed < static_cast<LONG>(kDriverDevModeSize))
    throw CQvprintError(kExitFailed, "the driver gives no default device mode: " + ErrorText(GetLastError()));
  std::vector<BYTE> dm(static_cast<size_t>(needed));
  if (!d.convert(name, nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &needed, CDM_DRIVER_DEFAULT))
    throw CQvprintError(kExitFailed, "the driver gives no default device mode: " + ErrorText(GetLastError()));
  const DEVMODEW& pub = *DevModePublic(dm.data());
  const SDrvPrivateDevMode& priv = *DevModePrivate(dm.data());
  std::printf("device name: %s\n", Utf8(std::u16string(pub.dmDeviceName)).c_str());
  std::printf("size: %u + %u\n", pub.dmSize, pub.dmDriverExtra);
  std::printf("fields: %s\n", Hex(pub.dmFields).c_str());
  std::printf("orientation: %s\n", pub.dmOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait");
  std::printf("paper: %d\n", pub.dmPaperSize);
  std::printf("paper width: %s\n", Tenths(pub.dmPaperWidth).c_str());
  std::printf("paper length: %s\n", Tenths(pub.dmPaperLength).c_str());
  std::printf("copies: %d\n", pub.dmCopies);
  std::printf("print quality: %d\n", pub.dmPrintQuality);
  std::printf("truetype option: %d\n", pub.dmTTOption);
  std::printf("dither type: %u\n", pub.dmDitherType);
  std::printf("halftone pattern: %d\n", static_cast<int>(priv.nHalftonePattern));
  std::printf("brightness: %d\n", static_cast<int>(priv.nBrightness));
  std::printf("label gap: %d (0.01 mm)\n", static_cast<int>(priv.nLabelGap));
  std::printf("print offset: %d, %d (0.01 mm)\n", static_cast<int>(priv.nPrintOffsetX),
              static_cast<int>(priv.nPrintOffsetY));
  std::printf("stored-format mode: %d\n", static_cast<int>(priv.nFormatMode));
  return kExitOk;
}
