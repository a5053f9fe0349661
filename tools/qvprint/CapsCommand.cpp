// qvprint caps and defaults: what an application sees of a printer through its driver module's
// exports, the capability answers and the driver-default device mode, one value per line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler/DriverInterface.h"
#include "tools/qvprint/Printer.h"
#include "tools/qvprint/Qvprint.h"

namespace {

// The printer's driver module loaded as a printing application loads it, with its exports.
class CDriverExports {
 public:
  // The printer member is built before the body, because DriverModulePath needs its handle. If the
  // body throws, this class's destructor does not run, though the already built member is still
  // destroyed.
  explicit CDriverExports(const std::string& printerName) : m_printer(Wide(printerName), PRINTER_READ) {
    const CStringW path = DriverModulePath(m_printer.Get());
    m_module = LoadLibraryW(path);
    if (!m_module)
      throw CQvprintError(kExitModule, "cannot load the driver module " + Utf8(path) + ": " + ErrorText(GetLastError()));
    caps = reinterpret_cast<PFN_DrvDeviceCapabilities>(GetProcAddress(m_module, "DrvDeviceCapabilities"));
    convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(m_module, "DrvConvertDevMode"));
    describe = reinterpret_cast<PFN_DescribeDevMode>(GetProcAddress(m_module, "QvDrvDescribeDevMode"));
    // All three exports are required, so the commands can call them without testing for null. The
    // module is released by hand here because a constructor that throws never reaches the
    // destructor.
    if (!caps || !convert || !describe) {
      FreeLibrary(m_module);
      throw CQvprintError(kExitModule, "the driver module " + Utf8(path) + " lacks its entry points");
    }
  }
  // The body runs before the members are destroyed, so the module is unloaded first and the
  // printer member goes afterwards. The function pointers must not be used past this point.
  ~CDriverExports() { FreeLibrary(m_module); }
  // A copy would hold the same module handle and free it a second time.
  CDriverExports(const CDriverExports&) = delete;
  CDriverExports& operator=(const CDriverExports&) = delete;
  HANDLE Printer() const { return m_printer.Get(); }

  PFN_DrvDeviceCapabilities caps = nullptr;
  PFN_DrvConvertDevMode convert = nullptr;
  using PFN_DescribeDevMode = BOOL (*)(LPWSTR, const DEVMODEW*, LPSTR, DWORD, LPDWORD);
  // Called twice by CmdDefaults: with no buffer to learn the size of the text, then with a buffer
  // of that size.
  PFN_DescribeDevMode describe = nullptr;

 private:
  CQvprintPrinter m_printer;
  HMODULE m_module = nullptr;
};

// The name is the word CmdCaps matches against the user's argument; the code goes to the driver
// and also picks the case in PrintCap.
struct SCapCode {
  const char* name;
  WORD code;
};
// The order here is the order of the output when no capability is named. A new entry whose answer
// is neither a plain number nor already handled needs its own case in PrintCap.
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

// Splits a length in tenths of a millimetre without floating point: 2970 gives 297 and 0, printed
// as "297.0 mm".
std::string Tenths(LONG v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%ld.%ld mm", static_cast<long>(v / 10), static_cast<long>(std::labs(v % 10)));
  return text;
}

// A code with its name beside it: "3 (pattern)".
std::string Named(long code, const char* name) { return std::to_string(code) + (name ? std::string(" (") + name + ")" : ""); }

// The names of the set bits of a mask, after it: "0x5 (orientation, paper length)".
template <size_t N>
std::string Bits(DWORD mask, const std::pair<DWORD, const char*> (&names)[N]) {
  // Names follow the order of the table, not of the bits. A set bit that the table lacks still
  // shows in the hexadecimal number, and a mask with no named bits is printed without brackets.
  std::string out;
  for (const auto& [bit, name] : names)
    if (mask & bit) out += (out.empty() ? "" : ", ") + std::string(name);
  return Hex(mask) + (out.empty() ? "" : " (" + out + ")");
}

const std::pair<DWORD, const char*> kFieldNames[] = {
    {DM_ORIENTATION, "orientation"},   {DM_PAPERSIZE, "paper"},         {DM_PAPERLENGTH, "paper length"},
    {DM_PAPERWIDTH, "paper width"},    {DM_SCALE, "scale"},             {DM_COPIES, "copies"},
    {DM_DEFAULTSOURCE, "paper source"}, {DM_PRINTQUALITY, "print quality"}, {DM_COLOR, "colour"},
    {DM_DUPLEX, "duplex"},             {DM_YRESOLUTION, "y resolution"}, {DM_TTOPTION, "truetype option"},
    {DM_COLLATE, "collate"},           {DM_FORMNAME, "form name"},      {DM_MEDIATYPE, "media type"},
    {DM_DITHERTYPE, "dither type"}};
const std::pair<DWORD, const char*> kTrueTypeNames[] = {
    {1, "as graphics"}, {2, "downloaded"}, {4, "in device fonts"}, {8, "downloaded as outlines"}};

// Null for an unknown type makes Named print the bare number.
const char* DitherName(DWORD type) {
  switch (type) {
    case DMDITHER_NONE: return "none: one threshold";
    case DMDITHER_COARSE: return "coarse";
    case DMDITHER_FINE: return "pattern: a threshold pattern";
    case 4: return "line art";
    case DMDITHER_ERRORDIFFUSION: return "diffusion: error diffusion";
    default: return nullptr;
  }
}

const char* TrueTypeOptionName(int option) {
  switch (option) {
    case DMTT_BITMAP: return "TrueType prints as graphics";
    case DMTT_DOWNLOAD: return "TrueType is downloaded";
    case DMTT_SUBDEV: return "TrueType prints in device fonts";
    case DMTT_DOWNLOAD_OUTLINE: return "TrueType is downloaded as outlines";
    default: return nullptr;
  }
}

std::string QualityText(int quality) {
  switch (quality) {
    case DMRES_DRAFT: return Named(quality, "draft");
    case DMRES_LOW: return Named(quality, "low");
    case DMRES_MEDIUM: return Named(quality, "medium");
    case DMRES_HIGH: return Named(quality, "high");
    // The DMRES constants are negative, so a positive value is a real resolution: 600 becomes "600
    // dpi". Zero and negative values without a name are printed as they are.
    default: return quality > 0 ? std::to_string(quality) + " dpi" : std::to_string(quality);
  }
}

// The name of a paper code among the driver's papers (DC_PAPERS and DC_PAPERNAMES, in one order).
std::string PaperName(CDriverExports& d, const CStringW& name, WORD paper) {
  LPWSTR device = const_cast<LPWSTR>(name.GetString());
  // With no output buffer the driver only answers how many papers it has.
  const DWORD count = d.caps(d.Printer(), device, 2, nullptr, nullptr);
  // 0xFFFFFFFF is the driver's -1 for failure seen as a DWORD, so it must be caught before the
  // count sizes a buffer. A count above 4096 is treated as no list at all.
  if (count == 0 || count == 0xFFFFFFFFu || count > 4096) return paper == DMPAPER_USER ? "custom size" : std::string();
  std::vector<WORD> papers(count);
  std::vector<WCHAR> names(static_cast<size_t>(count) * 64);
  d.caps(d.Printer(), device, 2, papers.data(), nullptr);
  // Papers and names are matched by index, which holds only if both lists have the same length;
  // otherwise the paper stays unnamed.
  if (d.caps(d.Printer(), device, 16, names.data(), nullptr) != count) return {};
  for (DWORD i = 0; i < count; ++i)
    if (papers[i] == paper) {
      // Each name has a fixed slot of 64 characters, so the third one (i = 2) starts at character
      // 128. A name that fills its slot has no terminator, which is why the whole slot is taken
      // first and then cut at the first null, if there is one.
      std::u16string slot(names.data() + 64 * i, 64);
      slot.resize(slot.find(u'\0') == std::u16string::npos ? 64 : slot.find(u'\0'));
      return Utf8(slot);
    }
  return paper == DMPAPER_USER ? "custom size" : std::string();
}

void PrintCap(CDriverExports& d, const CStringW& name, const SCapCode& c) {
  LPWSTR device = const_cast<LPWSTR>(name.GetString());
  // The meaning of the answer depends on the code: for the list codes it is the number of entries
  // to make room for, for the others it is the value itself.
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
      // Each code is looked up through PaperName, which asks the driver for both lists again. An
      // empty name becomes null, so that Named leaves out the brackets.
      for (DWORD i = 0; i < count; ++i) {
        const std::string paper = PaperName(d, name, papers[i]);
        std::printf("paper %u: %s\n", i + 1, Named(papers[i], paper.empty() ? nullptr : paper.c_str()).c_str());
      }
      return;
    }
    case 3: {
      // The driver writes one POINT per paper, with the width in x and the length in y, in tenths
      // of a millimetre.
      std::vector<POINT> sizes(count);
      d.caps(d.Printer(), device, c.code, sizes.data(), nullptr);
      for (DWORD i = 0; i < count; ++i)
        std::printf("paper size %u: %s x %s\n", i + 1, Tenths(sizes[i].x).c_str(), Tenths(sizes[i].y).c_str());
      return;
    }
    case 16: {
      // The same 64-character slots as in PaperName, here printed by position without the paper
      // codes.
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
      // Both sides are packed into one DWORD, width in the low word and length in the high word:
      // 0x0B9A0834 gives 2100 and 2970, printed as "210.0 mm x 297.0 mm".
      std::printf("%s: %s x %s\n", c.name, Tenths(LOWORD(answer)).c_str(), Tenths(HIWORD(answer)).c_str());
      return;
    case 1:
      std::printf("%s: %s\n", c.name, Bits(answer, kFieldNames).c_str());
      return;
    case 15:
      std::printf("%s: %s\n", c.name, Bits(answer, kTrueTypeNames).c_str());
      return;
    case 17:
      // The answer is the angle from portrait to landscape. An angle other than 0, 90 or 270 is
      // printed without an explanation.
      std::printf("%s: %s\n", c.name,
                  Named(static_cast<LONG>(answer), answer == 0   ? "no landscape"
                                                   : answer == 90 ? "landscape is portrait turned 90 degrees"
                                                   : answer == 270 ? "landscape is portrait turned 270 degrees"
                                                                   : nullptr)
                      .c_str());
      return;
    case 10:
    case 11:
      std::printf("%s: %s\n", c.name, Hex(answer).c_str());
      return;
    default:
      // Printed as signed. For bins this is only the number of bins, since no buffer was passed to
      // receive them.
      std::printf("%s: %ld\n", c.name, static_cast<long>(static_cast<LONG>(answer)));
  }
}

}  // namespace

int CmdCaps(const SQvprintArgs& args) {
  // The driver is loaded before the capability word is checked, so trouble with the printer or its
  // module is reported ahead of an unknown capability.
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
  // The first call passes no output buffer and only fills in the size, which covers the public
  // structure and the driver's private data behind it.
  d.convert(name, nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
  // The size is signed, so this also catches a negative one before it is converted to size_t.
  // Anything smaller than DEVMODEW could not be read through the public fields below.
  if (needed < static_cast<LONG>(sizeof(DEVMODEW)))
    throw CQvprintError(kExitFailed, "the driver gives no default device mode: " + ErrorText(GetLastError()));
  std::vector<BYTE> dm(static_cast<size_t>(needed));
  auto* devMode = reinterpret_cast<DEVMODEW*>(dm.data());
  if (!d.convert(name, nullptr, devMode, &needed, CDM_DRIVER_DEFAULT))
    throw CQvprintError(kExitFailed, "the driver gives no default device mode: " + ErrorText(GetLastError()));
  const DEVMODEW& pub = *devMode;
  std::printf("device name: %s\n", Utf8(std::u16string(pub.dmDeviceName)).c_str());
  // The public part and the driver's private part, in bytes.
  std::printf("size: %u + %u\n", pub.dmSize, pub.dmDriverExtra);
  std::printf("fields: %s\n", Bits(pub.dmFields, kFieldNames).c_str());
  std::printf("orientation: %s\n", Named(pub.dmOrientation, pub.dmOrientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait").c_str());
  // A medium chosen from the media database is named by its form; its paper number may be the
  // custom size's (the first medium's is 256).
  const std::string form = Utf8(std::u16string(pub.dmFormName));
  // The form name wins. Only without one is the paper number looked up in the driver's list.
  const std::string paper = form.empty() ? PaperName(d, printer, static_cast<WORD>(pub.dmPaperSize)) : form;
  std::printf("paper: %s\n", Named(pub.dmPaperSize, paper.empty() ? nullptr : paper.c_str()).c_str());
  std::printf("paper width: %s\n", Tenths(pub.dmPaperWidth).c_str());
  std::printf("paper length: %s\n", Tenths(pub.dmPaperLength).c_str());
  std::printf("copies: %d\n", pub.dmCopies);
  std::printf("print quality: %s\n", QualityText(pub.dmPrintQuality).c_str());
  std::printf("truetype option: %s\n", Named(pub.dmTTOption, TrueTypeOptionName(pub.dmTTOption)).c_str());
  std::printf("dither type: %s\n", Named(static_cast<long>(pub.dmDitherType), DitherName(pub.dmDitherType)).c_str());
  // The rest as the driver and its engine make a job of this device mode: the driver's own
  // values, then the media handling and the label header's settings.
  DWORD size = 0;
  // The result is not checked here: a failed call that leaves the size at 0 is caught by the test
  // below.
  d.describe(name, devMode, nullptr, 0, &size);
  std::string text(size, '\0');
  if (size == 0 || !d.describe(name, devMode, text.data(), size, &size))
    throw CQvprintError(kExitFailed, "the driver does not describe its device mode: " + ErrorText(GetLastError()));
  // Drops the terminator and anything after it from the buffer, so that the string ends where the
  // text does.
  text.resize(std::strlen(text.c_str()));
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}
