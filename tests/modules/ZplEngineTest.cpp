// The ZPL engine module driven through its exported entry points with the records the driver
// passes: device modes, capabilities, fonts and symbologies, and the exact printer language of
// small jobs (label set-up, text, barcodes, graphic fields, boxes), contexts that write nothing,
// stale handles and scripted failures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "abi/EngineApi.h"
#include "modules/zpl/ZplControl.h"
#include "modules/zpl/ZplDevMode.h"
#include "modules/zpl/ZplSetupDialog.h"
#include "platform/base/LastError.h"
#include "platform/Win.h"
#include "platform/files/Paths.h"
#include "platform/modules/Modules.h"
#include "platform/modules/Version.h"
#include "tests/support/TestSupport.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The module, bound once.

struct SZplApi {
  void* lib = nullptr;
  PFN_D_CodeOutW CodeOutW;
  PFN_D_DevCapsW DevCapsW;
  PFN_D_Disable Disable;
  PFN_D_EnableDriverW EnableDriverW;
  PFN_D_EndDoc EndDoc;
  PFN_D_EndMultiplePage EndMultiplePage;
  PFN_D_EnumCodesW EnumCodesW;
  PFN_D_EnumFontsW EnumFontsW;
  PFN_D_EscapeW EscapeW;
  PFN_D_GetCodeMetricsW GetCodeMetricsW;
  PFN_D_GetDevModeW GetDevModeW;
  PFN_D_GetDrvCaps GetDrvCaps;
  PFN_D_GetHumanFontW GetHumanFontW;
  PFN_D_GetTextExtW GetTextExtW;
  PFN_D_GetTextMetricsW GetTextMetricsW;
  PFN_D_Output Output;
  PFN_D_PatBlt PatBlt;
  PFN_D_PrintDIB PrintDIB;
  PFN_D_ResetDriver ResetDriver;
  PFN_D_SelectCodeW SelectCodeW;
  PFN_D_SelectFontW SelectFontW;
  PFN_D_SELECTPEN SelectPen;
  PFN_D_SetCountry SetCountry;
  PFN_D_SetupDlgW SetupDlgW;
  PFN_D_SetVarInfo SetVarInfo;
  PFN_D_StartDocW StartDocW;
  PFN_D_StartMultiplePage StartMultiplePage;
  PFN_D_TextOutW TextOutW;
  PFN_D_SetPFAppEventMT SetPFAppEventMT;
  PFN_ForceWTD ForceWTD;
};

std::string ModulePath() { return qvtest::DriverDir() + "/ZPL.DLL"; }

template <class T>
void Bind(void* lib, const char* name, T& out) {
  out = reinterpret_cast<T>(dlsym(lib, name));
  if (!out) ADD_FAILURE() << "missing export " << name;
}

const SZplApi& Api() {
  static SZplApi api = [] {
    SZplApi a;
    a.lib = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!a.lib) {
      ADD_FAILURE() << "cannot load " << ModulePath() << ": " << dlerror();
      std::abort();
    }
    Bind(a.lib, "D_CodeOutW", a.CodeOutW);
    Bind(a.lib, "D_DevCapsW", a.DevCapsW);
    Bind(a.lib, "D_Disable", a.Disable);
    Bind(a.lib, "D_EnableDriverW", a.EnableDriverW);
    Bind(a.lib, "D_EndDoc", a.EndDoc);
    Bind(a.lib, "D_EndMultiplePage", a.EndMultiplePage);
    Bind(a.lib, "D_EnumCodesW", a.EnumCodesW);
    Bind(a.lib, "D_EnumFontsW", a.EnumFontsW);
    Bind(a.lib, "D_EscapeW", a.EscapeW);
    Bind(a.lib, "D_GetCodeMetricsW", a.GetCodeMetricsW);
    Bind(a.lib, "D_GetDevModeW", a.GetDevModeW);
    Bind(a.lib, "D_GetDrvCaps", a.GetDrvCaps);
    Bind(a.lib, "D_GetHumanFontW", a.GetHumanFontW);
    Bind(a.lib, "D_GetTextExtW", a.GetTextExtW);
    Bind(a.lib, "D_GetTextMetricsW", a.GetTextMetricsW);
    Bind(a.lib, "D_Output", a.Output);
    Bind(a.lib, "D_PatBlt", a.PatBlt);
    Bind(a.lib, "D_PrintDIB", a.PrintDIB);
    Bind(a.lib, "D_ResetDriver", a.ResetDriver);
    Bind(a.lib, "D_SelectCodeW", a.SelectCodeW);
    Bind(a.lib, "D_SelectFontW", a.SelectFontW);
    Bind(a.lib, "D_SELECTPEN", a.SelectPen);
    Bind(a.lib, "D_SetCountry", a.SetCountry);
    Bind(a.lib, "D_SetupDlgW", a.SetupDlgW);
    Bind(a.lib, "D_SetVarInfo", a.SetVarInfo);
    Bind(a.lib, "D_StartDocW", a.StartDocW);
    Bind(a.lib, "D_StartMultiplePage", a.StartMultiplePage);
    Bind(a.lib, "D_TextOutW", a.TextOutW);
    Bind(a.lib, "D_SetPFAppEventMT", a.SetPFAppEventMT);
    Bind(a.lib, "ForceWTD", a.ForceWTD);
    return a;
  }();
  return api;
}

// ---------------------------------------------------------------------------------------------
// Reference encoders, written independently of the engine's.

uint16_t ReferenceCrc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

std::string ReferenceBase64(const std::vector<uint8_t>& in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = in[i] << 16;
    if (i + 1 < in.size()) v |= in[i + 1] << 8;
    if (i + 2 < in.size()) v |= in[i + 2];
    out += a[(v >> 18) & 63];
    out += a[(v >> 12) & 63];
    out += i + 1 < in.size() ? a[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? a[v & 63] : '=';
  }
  return out;
}

// The system's zlib, loaded at run time, compresses the reference stream the same way (level 8).
std::vector<uint8_t> ReferenceDeflate(const std::vector<uint8_t>& raw) {
  using Compress2 = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long, int);
  using Bound = unsigned long (*)(unsigned long);
  static void* z = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!z) return {};
  auto compress2 = reinterpret_cast<Compress2>(dlsym(z, "compress2"));
  auto bound = reinterpret_cast<Bound>(dlsym(z, "compressBound"));
  unsigned long size = bound(raw.size());
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), raw.size(), 8) != 0) return {};
  out.resize(size);
  return out;
}

std::vector<uint8_t> ReferenceInflate(const std::vector<uint8_t>& packed, size_t rawSize) {
  using Uncompress = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
  static void* z = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!z) return {};
  auto uncompress = reinterpret_cast<Uncompress>(dlsym(z, "uncompress"));
  std::vector<uint8_t> out(rawSize);
  unsigned long size = rawSize;
  if (uncompress(out.data(), &size, packed.data(), packed.size()) != 0 || size != rawSize) return {};
  return out;
}

std::vector<uint8_t> Base64Decode(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (v < 0) break;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

// The command language's ASCII compression, decoded by its rules: G-Y count 1-19, g-z count
// 20-400 (added together), ',' zeros to the row's end, '!' ones to the row's end, ':' the row before.
std::vector<uint8_t> AsciiDecode(const std::string& data, int bytesPerRow) {
  const size_t hexPerRow = static_cast<size_t>(bytesPerRow) * 2;
  std::vector<std::string> rows;
  std::string cur, prev;
  int count = 0;
  auto finish = [&] {
    rows.push_back(cur);
    prev = cur;
    cur.clear();
  };
  for (char c : data) {
    if (c >= 'G' && c <= 'Y') {
      count += c - 'F';
    } else if (c >= 'g' && c <= 'z') {
      count += 20 * (c - 'f');
    } else if (c == ',' || c == '!') {
      cur.append(hexPerRow - cur.size(), c == ',' ? '0' : 'F');
      finish();
    } else if (c == ':') {
      cur = prev;
      finish();
    } else {
      cur.append(static_cast<size_t>(count ? count : 1), c);
      count = 0;
      if (cur.size() >= hexPerRow) finish();
    }
  }
  std::vector<uint8_t> out;
  for (const std::string& r : rows)
    for (size_t i = 0; i + 1 < r.size() && i / 2 < static_cast<size_t>(bytesPerRow); i += 2)
      out.push_back(static_cast<uint8_t>(std::stoi(r.substr(i, 2), nullptr, 16)));
  return out;
}

// A packed 1-bit bitmap as the driver builds it for D_PrintDIB: info header, black and white
// colour entries, rows bottom-up with 1 = white. `black(x, y)` gives the picture, y from the top.
std::vector<uint8_t> MakeDib(int w, int h, const std::function<bool(int, int)>& black) {
  const size_t stride = (static_cast<size_t>(w) + 31) / 32 * 4;
  std::vector<uint8_t> dib(48 + stride * static_cast<size_t>(h), 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&dib[at], &v, 4); };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  put32(8, static_cast<uint32_t>(h));
  dib[12] = 1;
  dib[14] = 1;
  dib[44] = dib[45] = dib[46] = 0xFF;  // colour 1 white
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &dib[48 + stride * static_cast<size_t>(h - 1 - y)];
    for (int x = 0; x < w; ++x)
      if (!black(x, y)) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
  }
  return dib;
}

// A picture 1600 dots wide of random dots, a third of them black, between two black edge
// columns that keep every field of it from being trimmed; and a small one, 20 dots wide.
std::function<bool(int, int)> NoisePicture(int rows, unsigned seed) {
  auto noise = std::make_shared<std::vector<uint8_t>>(size_t{1600} * static_cast<size_t>(rows));
  std::mt19937 rng(seed);
  for (uint8_t& n : *noise) n = rng() % 3 == 0;
  return [noise](int x, int y) { return x == 0 || x == 1599 || (*noise)[static_cast<size_t>(y) * 1600 + x] != 0; };
}

bool SmallPicture(int x, int y) { return x == 0 || x == 19 || (y + x) % 4 == 0; }

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  size_t a = text.find(from);
  if (a == std::string::npos) return std::string();
  a += from.size();
  size_t b = text.find(to, a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

LOGFONTW Font(const char16_t* face, int height, int width = 0, int escapement = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  for (size_t i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

SEngineCodeInfo Code(WORD letter, int narrow, int ratio, int height, int quadrant = 0, bool human = true,
                     bool check = false) {
  SEngineCodeInfo c{};
  c.wLetter = letter;
  c.bSelect = 1;
  c.nHeight = height;
  c.nNarrow = c.nNarrow2 = c.nNarrow3 = narrow;
  c.bRatio = static_cast<BYTE>(ratio);
  c.nRotation = quadrant * 900;
  c.bHumanReadable = human;
  c.bCheck = check;
  c.bOne40 = 1;
  return c;
}

// The counter the driver hands the engine for its next object: its start, step and labels a step.
void SetCounter(HENGINECTX h, const char* start, const char* increment, const char* repeat) {
  auto var = std::make_unique<SEngineVarInfo>();
  std::memset(var.get(), 0, sizeof(*var));
  var->wKind = ENGINE_VAR_COUNTER;
  var->nLength = static_cast<int>(std::strlen(start));
  var->bCounter = 1;
  std::strcpy(var->szName, "V0");
  std::strcpy(var->szData, start);
  std::strcpy(var->szIncrement, increment);
  std::strcpy(var->szRepeat, repeat);
  Api().SetVarInfo(h, ENGINE_VAR_COUNTER, nullptr, var.get());
}

const std::string kHeader203 = "^XA\n^CI28^PW812^LL1218^LH0,0^MNY^MTD^MMT^PR4~SD15\n";
const std::string kTrailer = "^PQ1,0,1,Y\n^XZ\n";

// ---------------------------------------------------------------------------------------------
// Fixture: a temporary folder for output files, no scripted failures.

class ZplEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QVZPL_FAIL");
    Api().EscapeW(0, ZPL_ESC_SETFAILURES, 0, nullptr, nullptr);
  }
  void TearDown() override {
    unsetenv("QVZPL_FAIL");
    Api().EscapeW(0, ZPL_ESC_SETFAILURES, 0, nullptr, nullptr);
  }

  std::u16string Platform(const std::string& linuxPath) { return QvPathFromLinux(linuxPath).Str(); }

  SZplDevMode Defaults(const char16_t* model = u"TL203", LPCWSTR profile = nullptr) {
    SZplDevMode dm;
    std::memset(&dm, 0xCD, sizeof(dm));
    EXPECT_EQ(Api().GetDevModeW(nullptr, &dm.pub, model, u"LPT1", profile), static_cast<int>(sizeof(dm)));
    return dm;
  }

  // One job of one label into a file; draw() runs inside the page. Answers the file's bytes.
  // With `path`, the job goes into that file (or pipe), which is not read back.
  std::string Job(const std::function<void(HENGINECTX)>& draw, SZplDevMode* dm = nullptr,
                  const char16_t* model = u"TL203", const std::string& outputPath = std::string()) {
    SZplDevMode defaults = Defaults(model);
    const std::string path = outputPath.empty() ? dir.File("job.zpl") : outputPath;
    const std::u16string out = Platform(path);
    SEngineDeviceInfo info{};
    HENGINECTX h = Api().EnableDriverW(dm ? &dm->pub : &defaults.pub, &info, model, out.c_str(), nullptr);
    EXPECT_NE(h, 0u);
    DOCINFOW doc{40, u"doc", out.c_str(), nullptr, 0};
    EXPECT_EQ(Api().StartDocW(h, &doc), 1);
    EXPECT_EQ(Api().StartMultiplePage(h), 1);
    draw(h);
    EXPECT_EQ(Api().EndMultiplePage(h), 1);
    EXPECT_EQ(Api().EndDoc(h), 1);
    Api().Disable(h);
    return outputPath.empty() ? qvtest::ReadFile(path) : std::string();
  }

  std::string OneLabel(const std::string& body) { return kHeader203 + body + kTrailer; }

  qvtest::TempDir dir;
};

// ---------------------------------------------------------------------------------------------

TEST_F(ZplEngine, ExportsTheEntryPointsThroughTheModuleLoader) {
  const std::u16string path = Platform(ModulePath());
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  for (const char* name : kEngineEntryPointNames) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  EXPECT_NE(GetProcAddress(module, kEngineForceWTDName), nullptr);
  EXPECT_EQ(GetProcAddress(module, "QvDllMain"), nullptr);
  FreeLibrary(module);

  // The version resource: 1.0.0.1.
  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  void* value = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &len));
  const auto* ffi = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(ffi->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(ffi->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(ffi->dwProductVersionLS, 0x00000001u);
}

TEST_F(ZplEngine, DeviceModeHasPublicAndPrivatePartsWithTheModelDefaults) {
  EXPECT_EQ(Api().GetDevModeW(nullptr, nullptr, nullptr, nullptr, nullptr), 412);
  SZplDevMode dm = Defaults(u"TL300");
  EXPECT_EQ(dm.pub.dmSize, sizeof(SEngineDevMode));
  EXPECT_GE(dm.pub.dmDriverExtra, ENGINE_PRIV_MIN_SIZE);
  EXPECT_LE(dm.pub.dmSize + dm.pub.dmDriverExtra, 4096);
  EXPECT_STREQ(reinterpret_cast<const char*>(dm.pub.dmDeviceName), "TL300");
  EXPECT_EQ(dm.pub.dmPaperWidth, 1016);
  EXPECT_EQ(dm.pub.dmPaperLength, 1524);
  EXPECT_EQ(dm.pub.dmYResolution, 300);
  EXPECT_EQ(dm.priv.dwSignature, ZPL_DM_SIGNATURE);
  EXPECT_EQ(dm.priv.nDarkness, 15);
  EXPECT_EQ(dm.priv.nPrintSpeed, 4);
  EXPECT_EQ(dm.priv.nPaperSupport, ENGINE_PAPER_LABELGAP);
  EXPECT_EQ(dm.priv.nPrintMethod, ZPL_METHOD_DIRECT);
  EXPECT_EQ(dm.priv.nLabelCopies, 1);
  EXPECT_EQ(dm.priv.nPaperWidth, 1016);
  EXPECT_EQ(dm.priv.nPaperLength2, 1524);
}

TEST_F(ZplEngine, DeviceModeDefaultsComeFromTheProfile) {
  const std::string ini = dir.File("user.ini");
  qvtest::WriteFile(ini,
                    "; defaults\r\n[zpl]\r\nDarkness = 22\r\nPrintMethod=ThermalTransfer\r\nPrintSpeed=99\r\n"
                    "[ZPL TL300]\r\nPrintSpeed=5\r\nCompression=ascii\r\nPrintMode=Cutter\r\n[Other]\r\nDarkness=3\r\n");
  const std::u16string path = Platform(ini);
  SZplDevMode a = Defaults(u"TL203", path.c_str());
  SZplDevMode b = Defaults(u"TL300", path.c_str());
  EXPECT_EQ(a.priv.nDarkness, 22);
  EXPECT_EQ(a.priv.nPrintMethod, ZPL_METHOD_TRANSFER);
  EXPECT_EQ(a.priv.nPrintSpeed, 4);  // 99 is no speed: the default stays
  EXPECT_EQ(a.priv.nGraphicsCompression, ZPL_GF_Z64);
  EXPECT_EQ(b.priv.nDarkness, 22);
  EXPECT_EQ(b.priv.nPrintSpeed, 5);
  EXPECT_EQ(b.priv.nGraphicsCompression, ZPL_GF_ASCII);
  EXPECT_EQ(b.priv.nPrintMode, ZPL_MODE_CUTTER);
  // A missing profile leaves the model's defaults.
  const std::u16string missing = Platform(dir.File("none.ini"));
  EXPECT_EQ(Defaults(u"TL203", missing.c_str()).priv.nDarkness, 15);
}

TEST_F(ZplEngine, ContextsAnswerResolutionPaperLimitsAndPaperSupport) {
  struct Row {
    const char16_t* model;
    int dpi, maxWidth;
  } rows[] = {{u"TL203", 203, 1041}, {u"tl300", 300, 1056}, {u"unknown", 203, 1041}};
  for (const Row& r : rows) {
    SEngineDeviceInfo info{};
    HENGINECTX h = Api().EnableDriverW(nullptr, &info, r.model, u"LPT1", nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(info.nDpiX, r.dpi);
    EXPECT_EQ(info.nDpiY, r.dpi);
    int v[2] = {-1, -1};
    EXPECT_GE(Api().DevCapsW(h, r.model, u"LPT1", ENGINE_DC_MAXEXTENT, v, nullptr), 0);
    EXPECT_EQ(v[0], r.maxWidth);
    EXPECT_EQ(v[1], 9910);
    EXPECT_GE(Api().DevCapsW(h, r.model, u"LPT1", ENGINE_DC_MINEXTENT, v, nullptr), 0);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(Api().DevCapsW(h, r.model, u"LPT1", ENGINE_DC_PAPERSUPPORT, nullptr, nullptr), 3);
    int codes[3] = {};
    EXPECT_EQ(Api().DevCapsW(h, r.model, u"LPT1", ENGINE_DC_PAPERSUPPORT, codes, nullptr), 3);
    EXPECT_EQ(codes[0], ENGINE_PAPER_LABELGAP);
    EXPECT_EQ(codes[1], ENGINE_PAPER_CONTINUOUS);
    EXPECT_EQ(codes[2], ENGINE_PAPER_LABELMARK);
    Api().Disable(h);
  }
  // Every context its own handle.
  HENGINECTX a = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  HENGINECTX b = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  Api().Disable(a);
  Api().Disable(b);
}

TEST_F(ZplEngine, CapabilityWordsAndTextEscapesAnswerWithoutAContext) {
  EXPECT_EQ(Api().GetDrvCaps(0, ENGINE_CAPS_DATES, 0), 0xFFFF);
  EXPECT_EQ(Api().GetDrvCaps(0, ENGINE_CAPS_DATES, 1) & 1, 1);
  EXPECT_EQ(Api().GetDrvCaps(0, ENGINE_CAPS_DATES, 3), 0x1E);
  EXPECT_EQ(Api().GetDrvCaps(0, ENGINE_CAPS_FONTS, 2), 0);
  char text[ENGINE_TEXT_ESCAPE_SIZE];
  std::memset(text, 'x', sizeof(text));
  EXPECT_EQ(Api().EscapeW(0, ENGINE_ESC_QUERYENGINETEXT, 0, nullptr, text), 1);
  EXPECT_NE(std::string(text).find("ZPL"), std::string::npos);
  std::memset(text, 'x', sizeof(text));
  EXPECT_EQ(Api().EscapeW(0, ENGINE_ESC_QUERYDATELANGUAGES, 0, nullptr, text), 1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(Api().EscapeW(0, ENGINE_ESC_QUERYVARIABLEFIELDS, 0, nullptr, nullptr), 0);
  // Escapes that need a context refuse handle 0.
  SEnginePrinterNames names{};
  names.cbSize = sizeof(names);
  EXPECT_LT(Api().EscapeW(0, ENGINE_ESC_SETPRINTERINFO, sizeof(names), &names, nullptr), 0);
}

TEST_F(ZplEngine, FontsAreEnumeratedWithMetricsMagnificationsAndExtents) {
  struct Seen {
    std::u16string face;
    int type;
    TEXTMETRICW tm;
  };
  std::vector<Seen> seen;
  PFN_EngineEnumFont collect = [](const ENUMLOGFONTEXW* f, const TEXTMETRICW* tm, int type, void* ctx) -> int {
    static_cast<std::vector<Seen>*>(ctx)->push_back({f->elfLogFont.lfFaceName, type, *tm});
    return 1;
  };
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Api().EnumFontsW(h, nullptr, collect, &seen), 8);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0].face, u"ZPL A");
  EXPECT_EQ(seen[0].type & RASTER_FONTTYPE, RASTER_FONTTYPE);
  EXPECT_EQ(seen[0].tm.tmHeight, 9);
  EXPECT_EQ(seen[0].tm.tmPitchAndFamily & 1, 1);  // fixed pitch
  EXPECT_EQ(seen[0].tm.tmCharSet, 0);
  EXPECT_EQ(seen[7].face, u"ZPL 0");
  EXPECT_EQ(seen[7].type & RASTER_FONTTYPE, 0);
  EXPECT_EQ(seen[7].tm.tmHeight, 1000);
  EXPECT_EQ(seen[7].tm.tmPitchAndFamily & 1, 0);  // proportional

  // The per-face pass gives one size; a callback answering 0 stops the enumeration.
  seen.clear();
  EXPECT_EQ(Api().EnumFontsW(h, u"zpl d", collect, &seen), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].tm.tmHeight, 18);
  int calls = 0;
  PFN_EngineEnumFont stop = [](const ENUMLOGFONTEXW*, const TEXTMETRICW*, int, void* ctx) -> int {
    ++*static_cast<int*>(ctx);
    return 0;
  };
  Api().EnumFontsW(h, nullptr, stop, &calls);
  EXPECT_EQ(calls, 1);

  // Bitmap fonts magnify 1 to 10 times; their extent is the cell advance per character.
  LOGFONTW a = Font(u"ZPL A", 9, 6);
  EXPECT_EQ(Api().SelectFontW(h, &a), 1);
  EXPECT_EQ(Api().GetDrvCaps(h, ENGINE_CAPS_FONTS, 2), static_cast<int>(0xFFF6FFFFu));
  EXPECT_EQ(Api().GetDrvCaps(h, ENGINE_CAPS_FONTS, 3), static_cast<int>(0xFFF6FFFFu));
  EXPECT_EQ(Api().GetTextExtW(h, u"abcd", 4), (9 << 16) | 24);
  // The scalable font at its nominal height answers its advances per 1000.
  LOGFONTW zero = Font(u"ZPL 0", 1000, 440);
  EXPECT_EQ(Api().SelectFontW(h, &zero), 1);
  EXPECT_EQ(Api().GetDrvCaps(h, ENGINE_CAPS_FONTS, 2), 0);
  EXPECT_EQ(Api().GetTextExtW(h, u"A", 1), (1000 << 16) | 556);
  EXPECT_EQ(Api().GetTextExtW(h, u"i", 1) & 0xFFFF, 278);
  // Half the height, half the advance.
  LOGFONTW half = Font(u"ZPL 0", 500, 220);
  Api().SelectFontW(h, &half);
  EXPECT_EQ(Api().GetTextExtW(h, u"AA", 2) & 0xFFFF, 556);
  Api().Disable(h);
}

TEST_F(ZplEngine, SymbologiesAreEnumeratedByLetterWithNamesAndTheRssModuleOnRequest) {
  struct Seen {
    std::vector<WORD> letters;
    std::vector<std::u16string> names;
    int count = 0;
  };
  PFN_EngineEnumCode collect = [](const SEngineCodeInfo* c, int index, int count, void* ctx) -> int {
    Seen* s = static_cast<Seen*>(ctx);
    s->letters.push_back(c->wLetter);
    s->names.push_back(c->szName);
    s->count = count;
    EXPECT_EQ(index + 1, static_cast<int>(s->letters.size()));
    return 1;
  };
  auto has = [](const Seen& s, WORD l) { return std::find(s.letters.begin(), s.letters.end(), l) != s.letters.end(); };
  Api().ForceWTD(ENGINE_LOAD_ALWAYS);
  Seen plain;
  EXPECT_EQ(Api().EnumCodesW(0, u"", collect, &plain), plain.count);
  EXPECT_TRUE(has(plain, 'C'));
  EXPECT_TRUE(has(plain, 'E'));
  EXPECT_TRUE(has(plain, 'z'));
  EXPECT_FALSE(has(plain, '|'));
  EXPECT_FALSE(has(plain, '7'));
  const size_t c = static_cast<size_t>(std::find(plain.letters.begin(), plain.letters.end(), 'C') - plain.letters.begin());
  EXPECT_EQ(plain.names[c], u"Code 128");

  Api().ForceWTD(ENGINE_LOAD_ALWAYS | ENGINE_LOAD_BARCODE_RSS);
  Seen rss;
  Api().EnumCodesW(0, u"", collect, &rss);
  EXPECT_TRUE(has(rss, '|'));
  EXPECT_EQ(rss.letters.size(), plain.letters.size() + 1);
  Seen filtered;
  EXPECT_EQ(Api().EnumCodesW(0, u"E8", collect, &filtered), 2);
  Api().ForceWTD(ENGINE_LOAD_ALWAYS);
}

TEST_F(ZplEngine, CodeMetricsTellWhatIsDrawn) {
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  struct Row {
    SEngineCodeInfo code;
    int narrow, ratio, check, human;
  } rows[] = {
      {Code('3', 14, 35, 100, 0, true, true), 10, 30, 1, 1},  // variable ratio, clamped
      {Code('3', 2, 25, 100, 0, false, false), 2, 25, 0, 0},
      {Code('C', 0, 25, 100, 0, true, false), 1, 20, 1, 1},   // fixed ratio, check always
      {Code('L', 3, 22, 100, 0, false, false), 3, 22, 1, 1},  // interpretation line always
      {Code('z', 4, 30, 100, 0, true, true), 4, 20, 0, 0},    // two-dimensional
  };
  for (const Row& r : rows) {
    SEngineCodeMetrics m;
    std::memset(&m, 0xEE, sizeof(m));
    ASSERT_EQ(Api().SelectCodeW(h, &r.code), 1);
    ASSERT_EQ(Api().GetCodeMetricsW(h, &m), 1);
    EXPECT_EQ(m.nNarrow, r.narrow) << char(r.code.wLetter);
    EXPECT_EQ(m.bRatio, r.ratio) << char(r.code.wLetter);
    EXPECT_EQ(m.bCheck, r.check) << char(r.code.wLetter);
    EXPECT_EQ(m.bHumanReadable, r.human) << char(r.code.wLetter);
  }
  SEngineCodeInfo unknown = Code('7', 2, 20, 100);
  EXPECT_LT(Api().SelectCodeW(h, &unknown), 0);
  SEngineCodeMetrics m{};
  EXPECT_LT(Api().GetCodeMetricsW(h, &m), 0);
  Api().Disable(h);
}

TEST_F(ZplEngine, LabelSetUpFollowsTheDeviceMode) {
  struct Row {
    const char* what;
    std::function<void(SZplDevMode&)> change;
    std::string header;
  } rows[] = {
      {"defaults", [](SZplDevMode&) {}, kHeader203},
      {"continuous, thermal transfer, printer darkness, peel-off, 2 ips",
       [](SZplDevMode& d) {
         d.priv.nPaperSupport = ENGINE_PAPER_CONTINUOUS;
         d.priv.nPrintMethod = ZPL_METHOD_TRANSFER;
         d.priv.nDarkness = -1;
         d.priv.nPrintMode = ZPL_MODE_PEELOFF;
         d.priv.nPrintSpeed = 2;
       },
       "^XA\n^CI28^PW812^LL1218^LH0,0^MNN^MTT^MMP^PR2\n"},
      {"mark, printer settings, shifts",
       [](SZplDevMode& d) {
         d.priv.nPaperSupport = ENGINE_PAPER_LABELMARK;
         d.priv.nPrintMethod = ZPL_METHOD_PRINTER;
         d.priv.nPrintMode = ZPL_MODE_PRINTER;
         d.priv.nPrintSpeed = 0;
         d.priv.nDarkness = 7;
         d.priv.nLabelTop = -12;
         d.priv.nLabelShift = 30;
       },
       "^XA\n^CI28^PW812^LL1218^LH0,0^MNM~SD07^LT-12^LS30\n"},
      {"paper 50 x 30 mm, print width 300 dots",
       [](SZplDevMode& d) {
         d.pub.dmPaperWidth = 500;
         d.pub.dmPaperLength = 300;
         d.priv.nPrintWidth = 300;
       },
       "^XA\n^CI28^PW300^LL240^LH0,0^MNY^MTD^MMT^PR4~SD15\n"},
      {"out-of-range values take the defaults, paper is clamped",
       [](SZplDevMode& d) {
         d.pub.dmPaperWidth = 3000;
         d.priv.nDarkness = 31;
         d.priv.nPrintSpeed = 9;
         d.priv.nPaperSupport = 4;
         d.priv.nPrintMethod = 7;
         d.priv.nPrintWidth = 5000;
       },
       "^XA\n^CI28^PW832^LL1218^LH0,0^MNY^MTD^MMT^PR4~SD15\n"},
  };
  for (const Row& r : rows) {
    SZplDevMode dm = Defaults();
    r.change(dm);
    EXPECT_EQ(Job([](HENGINECTX) {}, &dm), r.header + kTrailer) << r.what;
  }
  SZplDevMode dm = Defaults(u"TL300");
  EXPECT_EQ(Job([](HENGINECTX) {}, &dm, u"TL300"),
            "^XA\n^CI28^PW1200^LL1800^LH0,0^MNY^MTD^MMT^PR4~SD15\n" + kTrailer);
}

// The settings escape tells what the context's labels carry, in a buffer that holds it whole.
TEST_F(ZplEngine, TheSettingsEscapeTellsWhatTheLabelHeaderCarries) {
  SZplDevMode dm = Defaults();
  dm.priv.nPaperSupport = ENGINE_PAPER_CONTINUOUS;
  dm.priv.nPrintMethod = ZPL_METHOD_TRANSFER;
  dm.priv.nDarkness = -1;
  dm.priv.nPrintMode = ZPL_MODE_PEELOFF;
  dm.priv.nPrintSpeed = 2;
  dm.priv.nLabelTop = -12;
  std::string told;
  int needed = 0;
  std::string small;
  const std::string out = Job(
      [&](HENGINECTX h) {
        int capacity = 0;
        needed = Api().EscapeW(h, ENGINE_ESC_QUERYSETTINGS, sizeof(capacity), &capacity, nullptr);
        ASSERT_GT(needed, 1);
        std::vector<char> buffer(static_cast<size_t>(needed), 'x');
        capacity = needed - 1;  // one byte short: nothing is written
        EXPECT_EQ(Api().EscapeW(h, ENGINE_ESC_QUERYSETTINGS, sizeof(capacity), &capacity, buffer.data()), needed);
        small.assign(buffer.begin(), buffer.end());
        capacity = needed;
        EXPECT_EQ(Api().EscapeW(h, ENGINE_ESC_QUERYSETTINGS, sizeof(capacity), &capacity, buffer.data()), needed);
        told.assign(buffer.data());
      },
      &dm);
  EXPECT_EQ(small, std::string(static_cast<size_t>(needed), 'x'));
  EXPECT_EQ(told.size() + 1, static_cast<size_t>(needed));
  EXPECT_NE(out.find("^MNN^MTT^MMP^PR2^LT-12"), std::string::npos) << out;
  for (const char* line : {"media handling: 2 (Continuous)\n", "print method: 2 (Thermal transfer)\n",
                           "print mode: 2 (Peel off)\n", "darkness: -1 (Printer's setting)\n",
                           "print speed: 2 (2 in/s)\n", "label top: -12 (dot rows)\n", "label shift: 0 (dots)\n"})
    EXPECT_NE(told.find(line), std::string::npos) << line << told;
  EXPECT_LT(Api().EscapeW(0, ENGINE_ESC_QUERYSETTINGS, 0, nullptr, nullptr), 0);  // it needs a context
}

TEST_F(ZplEngine, ForeignOrShortDeviceModesGiveTheDriverValuesAndDefaults) {
  // A private part of another engine: the values the driver writes count, the rest is default.
  std::vector<uint8_t> foreign(148 + 224, 0);
  SEngineDevMode pub{};
  pub.dmSize = 148;
  pub.dmDriverExtra = 224;
  pub.dmPaperWidth = 600;
  pub.dmPaperLength = 400;
  std::memcpy(foreign.data(), &pub, 148);
  const int labelCopies = 3, support = ENGINE_PAPER_CONTINUOUS, darkness = 2;
  std::memcpy(&foreign[148 + ENGINE_PRIV_LABEL_COPIES], &labelCopies, 4);
  std::memcpy(&foreign[148 + ENGINE_PRIV_PAPER_SUPPORT], &support, 4);
  std::memcpy(&foreign[148 + 24], &darkness, 4);  // not this engine's: ignored
  std::string out = Job([](HENGINECTX) {}, reinterpret_cast<SZplDevMode*>(foreign.data()));
  EXPECT_EQ(out, "^XA\n^CI28^PW480^LL320^LH0,0^MNN^MTD^MMT^PR4~SD15\n^PQ3,0,1,Y\n^XZ\n");

  // A record that claims more than the engine's size is read only that far; one too short to
  // be a device mode gives the defaults.
  SZplDevMode dm = Defaults();
  dm.pub.dmDriverExtra = 60000;
  EXPECT_EQ(Job([](HENGINECTX) {}, &dm), OneLabel(""));
  SZplDevMode tiny = Defaults();
  tiny.pub.dmSize = 20;
  tiny.pub.dmPaperWidth = 500;
  EXPECT_EQ(Job([](HENGINECTX) {}, &tiny), OneLabel(""));
}

TEST_F(ZplEngine, TextIsPlacedByItsBaselineInEveryRotation) {
  struct Row {
    LOGFONTW font;
    POINT at;
    const char16_t* text;
    std::string field;
  } rows[] = {
      {Font(u"ZPL D", 36, 24), {10, 20}, u"Hello", "^FT10,48^ADN,36,20^FDHello^FS\n"},
      {Font(u"ZPL D", 18, 0, 900), {100, 200}, u"Up", "^FT114,200^ADB,18,10^FDUp^FS\n"},
      {Font(u"ZPL D", 18, 0, 1800), {100, 200}, u"Down", "^FT100,186^ADI,18,10^FDDown^FS\n"},
      {Font(u"ZPL D", 18, 0, 2700), {100, 200}, u"Side", "^FT86,200^ADR,18,10^FDSide^FS\n"},
      {Font(u"ZPL 0", 40), {5, 5}, u"a^b_c~", "^FT5,36^A0N,40,40^FH^FDa_5Eb_5Fc_7E^FS\n"},
      {Font(u"ZPL 0", 40, 11), {0, 0}, u"\u00e9\u20ac", "^FT0,31^A0N,40,25^FD\xC3\xA9\xE2\x82\xAC^FS\n"},
      {Font(u"Arial", 20), {0, 0}, u"x", "^FT0,15^A0N,20,20^FDx^FS\n"},  // an unknown face: font 0
      {Font(u"ZPL G", 600, 480), {0, 0}, u"x", "^FT0,480^AGN,600,400^FDx^FS\n"},  // magnified ten times at most
  };
  for (const Row& r : rows) {
    const std::string out = Job([&](HENGINECTX h) {
      Api().SelectFontW(h, &r.font);
      POINT at = r.at;
      EXPECT_EQ(Api().TextOutW(h, &at, r.text, static_cast<int>(std::char_traits<char16_t>::length(r.text)), 0, 0,
                               0xFFFFFF),
                1);
    });
    EXPECT_EQ(out, OneLabel(r.field)) << r.field;
  }
  // White text is printed reversed; an empty run prints nothing.
  const std::string out = Job([](HENGINECTX h) {
    LOGFONTW f = Font(u"ZPL A", 9);
    Api().SelectFontW(h, &f);
    POINT at{0, 0};
    Api().TextOutW(h, &at, u"W", 1, 0xFFFFFF, 1, 0);
    EXPECT_EQ(Api().TextOutW(h, &at, u"", 0, 0, 0, 0), 0);
  });
  EXPECT_EQ(out, OneLabel("^FT0,7^AAN,9,5^FR^FDW^FS\n"));
}

// A face the printer has no font of, installed here, is sent into the printer's memory before the
// first label that uses it, once per job, and printed from there by name (each face and turn its
// own object); a face installed nowhere prints in the scalable font as before.
TEST_F(ZplEngine, AnInstalledFaceIsSentOncePerJobAndPrintedFromThePrintersMemory) {
  const LOGFONTW sans = Font(u"DejaVu Sans", 40), serif = Font(u"DejaVu Serif", 20, 0, 900),
                 missing = Font(u"No Such Face", 20);
  auto text = [](HENGINECTX h, const LOGFONTW& f, const char16_t* s, int answer) {
    EXPECT_EQ(Api().SelectFontW(h, &f), answer) << f.lfHeight;
    POINT at{10, 20};
    EXPECT_EQ(Api().TextOutW(h, &at, s, static_cast<int>(std::char_traits<char16_t>::length(s)), 0, 0, 0xFFFFFF), 1);
  };
  const std::string out = Job([&](HENGINECTX h) {
    text(h, sans, u"Sans", 1);
    text(h, serif, u"Serif", 1);
    text(h, sans, u"Again", 1);
    text(h, missing, u"None", 0);
    // A second label of the job: its face is in the printer already.
    EXPECT_EQ(Api().EndMultiplePage(h), 1);
    EXPECT_EQ(Api().StartMultiplePage(h), 1);
    text(h, sans, u"Next", 1);
  });
  // Each download: "~DYE:<name>,A,T,<bytes>,," and the file's bytes as hex digits, a TrueType file.
  std::vector<std::string> objects;
  for (size_t at = out.find("~DY"); at != std::string::npos; at = out.find("~DY", at + 1)) {
    const size_t comma = out.find(",A,T,", at);
    ASSERT_NE(comma, std::string::npos);
    objects.push_back(out.substr(at + 3, comma - at - 3) + ".TTF");
    const size_t bytes = std::stoul(out.substr(comma + 5));
    const size_t data = out.find(",,", comma) + 2;
    const size_t end = out.find('\n', data);
    EXPECT_EQ(end - data, 2 * bytes);
    EXPECT_TRUE(out.compare(data, 8, "00010000") == 0) << out.substr(data, 8);
    EXPECT_LT(end, out.find("^XA")) << "the face goes before the label";
  }
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_NE(objects[0], objects[1]);
  EXPECT_EQ(objects[0].rfind("E:DEJA", 0), 0u) << objects[0];
  EXPECT_NE(out.find("^A@N,40,40," + objects[0] + "^FDSans^FS"), std::string::npos) << out.substr(out.find("^XA"));
  EXPECT_NE(out.find("^A@B,20,20," + objects[1] + "^FDSerif^FS"), std::string::npos);
  EXPECT_NE(out.find("^A@N,40,40," + objects[0] + "^FDAgain^FS"), std::string::npos);
  EXPECT_NE(out.find("^A0N,20,20^FDNone^FS"), std::string::npos);
  EXPECT_NE(out.find("^A@N,40,40," + objects[0] + "^FDNext^FS", out.rfind("^XA")), std::string::npos);
  // The next job sends it again: the printer may have lost it since.
  const std::string again = Job([&](HENGINECTX h) { text(h, sans, u"Sans", 1); });
  EXPECT_EQ(again.rfind("~DY" + objects[0].substr(0, objects[0].size() - 4) + ",A,T,", 0), 0u) << again.substr(0, 40);
}

// A downloaded face is measured with its own advances, not with the scalable font's: in a face of
// one advance a narrow and a wide letter take the same room, and the width of ^A stretches it.
TEST_F(ZplEngine, ADownloadedFaceIsMeasuredWithItsOwnAdvances) {
  Job([&](HENGINECTX h) {
    auto width = [&](const LOGFONTW& f, const char16_t* text) {
      Api().SelectFontW(h, &f);
      return Api().GetTextExtW(h, text, static_cast<int>(std::char_traits<char16_t>::length(text))) & 0xFFFF;
    };
    const LOGFONTW zero = Font(u"ZPL 0", 100), mono = Font(u"DejaVu Sans Mono", 100),
                   doubled = Font(u"DejaVu Sans Mono", 100, 88);  // ^A width 200: twice the height
    const int narrow = width(mono, u"iiii"), wide = width(mono, u"MMMM");
    EXPECT_EQ(narrow, wide);
    EXPECT_GT(narrow, 3 * width(zero, u"iiii") / 2) << "measured with the scalable font's advances";
    EXPECT_NEAR(width(doubled, u"iiii"), 2 * narrow, 1);
    // The metrics are the face's too, and agree with its extents.
    ASSERT_EQ(Api().SelectFontW(h, &mono), 1);
    TEXTMETRICW tm{};
    ASSERT_EQ(Api().GetTextMetricsW(h, &tm), 1);
    EXPECT_NEAR(4 * tm.tmAveCharWidth, narrow, 4);
    EXPECT_EQ(Api().GetTextExtW(h, u"x", 1) >> 16, tm.tmHeight);
    EXPECT_NEAR(tm.tmHeight, 100, 1);
    LOGFONTW zeroTm = zero;
    Api().SelectFontW(h, &zeroTm);
    TEXTMETRICW tm0{};
    ASSERT_EQ(Api().GetTextMetricsW(h, &tm0), 1);
    EXPECT_NE(tm0.tmAveCharWidth, tm.tmAveCharWidth);
  });
}

// At the end of a job the driver hands over the faces the printer is known to hold; the engine
// counts, then names, the faces the job sent beyond them.
TEST_F(ZplEngine, TheFacesAJobSentAreReportedUnlessThePrinterIsKnownToHoldThem) {
  // The driver's list block: the flag, the count, then each name in a field of 100 characters.
  auto list = [](const std::vector<std::u16string>& names, size_t size = 0) {
    std::vector<BYTE> block(size ? size : EngineFontListSize(static_cast<int>(names.size())), 0);
    const SEngineFontListHeader header{1, static_cast<int>(names.size())};
    std::memcpy(block.data(), &header, std::min(sizeof(header), block.size()));
    for (size_t i = 0; i < names.size(); ++i)
      std::memcpy(block.data() + 8 + 200 * i, names[i].data(), std::min<size_t>(names[i].size(), 100) * 2);
    return block;
  };
  auto reported = [](HENGINECTX h, const std::vector<BYTE>& block) {
    std::vector<std::u16string> names;
    const int n = Api().EscapeW(h, ENGINE_ESC_SYNCDOWNLOADEDFONTS, static_cast<int>(block.size()), block.data(), nullptr);
    if (n <= 0) return std::make_pair(n, names);
    std::vector<BYTE> answer(EngineFontAnswerSize(n), 0xEE);
    EXPECT_EQ(Api().EscapeW(h, ENGINE_ESC_SYNCDOWNLOADEDFONTS, static_cast<int>(block.size()), block.data(),
                            answer.data()),
              1);
    int32_t count = 0;
    std::memcpy(&count, answer.data(), 4);
    EXPECT_EQ(count, n);
    for (int i = 0; i < count; ++i) {
      char16_t field[100];
      std::memcpy(field, answer.data() + 4 + 200 * i, sizeof field);
      EXPECT_EQ(field[99], 0);
      names.emplace_back(field);
    }
    return std::make_pair(n, names);
  };
  LOGFONTW serifBold = Font(u"DejaVu Serif", 20);
  serifBold.lfWeight = FW_BOLD;
  Job([&](HENGINECTX h) {
    // Nothing sent yet: nothing to report.
    EXPECT_EQ(reported(h, list({})).first, 0);
    for (const LOGFONTW& f : {Font(u"DejaVu Sans", 40), serifBold, Font(u"DejaVu Sans", 20), Font(u"No Such Face", 20)}) {
      Api().SelectFontW(h, &f);
      POINT at{10, 20};
      EXPECT_EQ(Api().TextOutW(h, &at, u"x", 1, 0, 0, 0xFFFFFF), 1);
    }
    using Names = std::vector<std::u16string>;
    EXPECT_EQ(reported(h, list({})).second, (Names{u"DejaVu Sans", u"DejaVu Serif Bold"}));
    EXPECT_EQ(reported(h, list({u"Arial", u"dejavu sans"})).second, Names{u"DejaVu Serif Bold"});
    EXPECT_EQ(reported(h, list({u"DejaVu Serif Bold", u"DejaVu Sans"})).first, 0);
    // A name that fills its field without an end is read within it.
    EXPECT_EQ(reported(h, list({std::u16string(100, u'A')})).first, 2);
    // A block shorter than its header or its count says is refused, and read no further.
    EXPECT_EQ(reported(h, list({}, 7)).first, -1);
    EXPECT_EQ(reported(h, list({u"A", u"B"}, EngineFontListSize(2) - 201)).first, -1);
    // The answer never holds more names than the first call counted.
    std::vector<BYTE> one = list({u"DejaVu Sans"});
    ASSERT_EQ(Api().EscapeW(h, ENGINE_ESC_SYNCDOWNLOADEDFONTS, static_cast<int>(one.size()), one.data(), nullptr), 1);
    std::vector<BYTE> answer(EngineFontAnswerSize(1) + 200, 0xEE);
    const std::vector<BYTE> none = list({});
    EXPECT_EQ(Api().EscapeW(h, ENGINE_ESC_SYNCDOWNLOADEDFONTS, static_cast<int>(none.size()), none.data(), answer.data()), 1);
    EXPECT_EQ(answer[4 + 200], 0xEE);
  });
}

TEST_F(ZplEngine, BarcodesAreDrawnWithTheirSymbologyAndModules) {
  struct Row {
    SEngineCodeInfo code;
    POINT at;
    const char16_t* data;
    std::string fields;
  } rows[] = {
      {Code('C', 2, 25, 100), {50, 60}, u"12345", "^BY2,3.0,100\n^FT50,160^BCN,100,Y,N,N,N^FD12345^FS\n"},
      {Code('3', 3, 25, 80, 0, false, true), {0, 10}, u"AB-1", "^BY3,2.5,80\n^FT0,90^B3N,Y,80,N,N^FDAB-1^FS\n"},
      {Code('3', 2, 40, 80, 1), {100, 300}, u"X", "^BY2,3.0,80\n^FT180,300^B3B,N,80,Y,N^FDX^FS\n"},
      {Code('E', 2, 20, 50, 3), {300, 100}, u"400638133393", "^BY2,3.0,50\n^FT250,100^BER,50,Y,N^FD400638133393^FS\n"},
      {Code('2', 2, 30, 50, 2, false, true), {300, 300}, u"1234", "^BY2,3.0,50\n^FT300,250^B2I,50,N,N,Y^FD1234^FS\n"},
      {Code('K', 2, 25, 40), {0, 0}, u"@B123@C", "^BY2,2.5,40\n^FT0,40^BKN,N,40,Y,N,B,C^FD123^FS\n"},
      {Code('g', 2, 20, 100), {10, 10}, u"40063813339312",
       "^BY2,3.0,100\n^FT10,110^BEN,100,Y,N^FD400638133393^FS\n^FT218,110^BSN,85,Y^FD12^FS\n"},
      {Code('z', 4, 20, 100), {20, 30}, u"https://x", "^BY4,3.0,100\n^FO20,30^BQN,2,4^FDMA,https://x^FS\n"},
      {Code('{', 2, 20, 60), {0, 0}, u"pdf", "^BY2,3.0,60\n^FO0,0^B7N,6,0,,,N^FDpdf^FS\n"},
      {Code('C', 2, 20, 30), {0, 0}, u"A^B", "^BY2,3.0,30\n^FT0,30^BCN,30,Y,N,N,N^FH^FDA_5EB^FS\n"},
      // '>' and the next character are an invocation code of Code 128: '>' itself is ">0".
      {Code('C', 2, 20, 30), {0, 0}, u"AB>:C>", "^BY2,3.0,30\n^FT0,30^BCN,30,Y,N,N,N^FDAB>0:C>0^FS\n"},
  };
  for (const Row& r : rows) {
    const std::string out = Job([&](HENGINECTX h) {
      ASSERT_EQ(Api().SelectCodeW(h, &r.code), 1);
      POINT at = r.at;
      EXPECT_EQ(Api().CodeOutW(h, &at, r.data, static_cast<int>(std::char_traits<char16_t>::length(r.data)), 0, 1,
                               0xFFFFFF),
                1);
    });
    EXPECT_EQ(out, OneLabel(r.fields)) << r.fields;
  }
  // The RSS sub-types map to the command language's kinds.
  const std::string out = Job([](HENGINECTX h) {
    SEngineCodeInfo c = Code('|', 2, 20, 40);
    c.nSubType = 7;
    Api().SelectCodeW(h, &c);
    POINT at{1, 2};
    Api().CodeOutW(h, &at, u"0123", 4, 0, 1, 0);
  });
  EXPECT_EQ(out, OneLabel("^BY2,3.0,40\n^FO1,2^BRN,6,2,1,40,4^FD0123^FS\n"));
}

TEST_F(ZplEngine, HumanReadableFontScalesWithTheModule) {
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  SEngineCodeInfo c = Code('E', 3, 20, 100);
  Api().SelectCodeW(h, &c);
  LOGFONTW lf{};
  lf.lfOutPrecision = OUT_DEVICE_PRECIS;
  ASSERT_EQ(Api().GetHumanFontW(h, &lf, u""), 1);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"ZPL A");
  EXPECT_EQ(lf.lfHeight, 27);
  EXPECT_EQ(lf.lfOutPrecision, OUT_DEVICE_PRECIS);
  Api().SelectFontW(h, &lf);
  EXPECT_EQ(Api().GetTextExtW(h, u"4", 1) & 0xFFFF, 18);
  Api().Disable(h);
}

TEST_F(ZplEngine, CrcIsTheCcittChecksumOfTheBase64Text) {
  // Known answer of the reference checksum (poly 0x1021, initial 0).
  EXPECT_EQ(ReferenceCrc16("123456789"), 0x31C3);
  EXPECT_EQ(ReferenceCrc16(""), 0);
}

TEST_F(ZplEngine, BitmapsBecomeZ64GraphicFields) {
  // 64 x 32 dots of noise, black edge columns so that nothing is trimmed: its hexadecimal text
  // would be the longer.
  const auto noise = NoisePicture(32, 13);
  auto black = [&](int x, int y) { return x == 63 || noise(x, y); };
  const std::vector<uint8_t> dib = MakeDib(64, 32, black);
  const std::string out = Job([&](HENGINECTX h) {
    POINT at{40, 50};
    SIZE size{64, 32};
    EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
  });
  std::vector<uint8_t> raw(256, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (black(x, y)) raw[static_cast<size_t>(y * 8 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  // The field decodes to the rows, in no more bytes than zlib's level 8 writes.
  const std::string b64 = Between(out, ":Z64:", ":");
  const std::vector<uint8_t> packed = Base64Decode(b64);
  EXPECT_EQ(ReferenceInflate(packed, raw.size()), raw);
  const std::vector<uint8_t> level8 = ReferenceDeflate(raw);
  ASSERT_FALSE(level8.empty());
  EXPECT_LE(packed.size(), level8.size());
  EXPECT_EQ(ReferenceBase64(packed), b64);
  char crc[5];
  std::snprintf(crc, sizeof(crc), "%04X", ReferenceCrc16(b64));
  EXPECT_EQ(out, OneLabel("^FO40,50^GFA,256,256,8,:Z64:" + b64 + ":" + crc + "^FS\n"));
}

TEST_F(ZplEngine, Z64FieldsAreSentAsHexadecimalTextWhereThatIsShorter) {
  // Asked for Z64, a field goes as the shorter of its two texts: line art of whole rows of white
  // and ink as hexadecimal text (a character a row), a tall line and noise as Z64. Either decodes
  // to the field's rows.
  const auto noise = NoisePicture(40, 17);
  const struct {
    const char* what;
    int w, h;
    std::function<bool(int, int)> black;
    bool hex;
  } kCases[] = {
      {"a bar and a rule", 400, 30, [](int x, int y) { return y < 8 || y == 29 || x == 0; }, true},
      {"a 20 x 3 dot picture", 20, 3, [](int x, int y) { return (y == 1 && x >= 4 && x < 16) || (x == 0 && y == 0) || (x == 19 && y == 2); }, true},
      {"a line 3 dots wide, 300 tall", 3, 300, [](int, int) { return true; }, false},
      {"noise", 64, 40, [&](int x, int y) { return x == 63 || noise(x, y); }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> dib = MakeDib(c.w, c.h, c.black);
    const std::string out = Job([&](HENGINECTX h) {
      POINT at{0, 0};
      SIZE size{c.w, c.h};
      EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
    });
    const int bpr = (c.w + 7) / 8;
    std::vector<uint8_t> raw(static_cast<size_t>(bpr * c.h), 0);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (c.black(x, y)) raw[static_cast<size_t>(y * bpr + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    const std::string n = std::to_string(raw.size());
    const std::string data = Between(out, "^GFA," + n + "," + n + "," + std::to_string(bpr) + ",", "^FS");
    ASSERT_FALSE(data.empty()) << out;
    // The other text, by the tests' own encoders: Z64 of zlib's level 8 stream, or the
    // hexadecimal text the field would have had with ASCII asked for.
    if (c.hex) {
      EXPECT_EQ(data.find(":Z64:"), std::string::npos);
      EXPECT_EQ(AsciiDecode(data, bpr), raw);
      const std::string z64 = ":Z64:" + ReferenceBase64(ReferenceDeflate(raw)) + ":0000";
      EXPECT_LT(data.size(), z64.size());
    } else {
      ASSERT_EQ(data.rfind(":Z64:", 0), 0u);
      EXPECT_EQ(ReferenceInflate(Base64Decode(data.substr(5)), raw.size()), raw);
      SZplDevMode dm = Defaults();
      dm.priv.nGraphicsCompression = ZPL_GF_ASCII;
      const std::string hexJob = Job(
          [&](HENGINECTX h) {
            POINT at{0, 0};
            SIZE size{c.w, c.h};
            EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
          },
          &dm);
      const std::string hex = Between(hexJob, "^GFA," + n + "," + n + "," + std::to_string(bpr) + ",", "^FS");
      EXPECT_EQ(AsciiDecode(hex, bpr), raw);
      EXPECT_LE(data.size(), hex.size());
    }
  }
}

TEST_F(ZplEngine, APhotoAloneOnItsLabelGoesReversedOverABoxOnItsDarkestPart) {
  // A dithered photo whose left part is dark: alone on its label it goes as a filled box over
  // that part and the field reversed over it (^FR), in fewer bytes than the plain field; the box
  // and the field's rows reversed within it give the photo's dots. After other ink, which the
  // reversal would turn, and for a light photo, it goes plain.
  std::mt19937 rng(58);
  std::vector<uint8_t> dots(size_t{400} * 160);
  for (size_t i = 0; i < dots.size(); ++i) dots[i] = rng() % 100 < (i % 400 < 230 ? 78u : 22u);
  auto dark = [&](int x, int y) { return dots[static_cast<size_t>(y) * 400 + x] != 0; };
  auto light = [&](int x, int y) { return x == 0 || x == 399 || (x >= 230 && dark(x, y)); };
  const struct {
    const char* what;
    std::function<bool(int, int)> black;
    bool lineFirst, box;
  } kCases[] = {
      {"a dark photo after a line", dark, true, false},
      {"the same alone: shorter than after the line", dark, false, true},
      {"a light photo alone", light, false, false},
  };
  size_t plainSize = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> dib = MakeDib(400, 160, c.black);
    const std::string out = Job([&](HENGINECTX h) {
      if (c.lineFirst) {
        POINT at{0, 200};
        SIZE bar{50, 2};
        EXPECT_EQ(Api().PatBlt(h, &at, &bar, static_cast<int>(BLACKNESS)), 1);
      }
      POINT at{16, 24};
      SIZE size{400, 160};
      EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
    });
    std::vector<uint8_t> raw(size_t{50} * 160, 0);
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 400; ++x)
        if (c.black(x, y)) raw[static_cast<size_t>(y * 50 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    ASSERT_EQ(out.rfind(kHeader203, 0), 0u);
    const std::string body = out.substr(kHeader203.size(), out.size() - kHeader203.size() - kTrailer.size());
    const size_t gf = body.find("^GFA,");
    ASSERT_NE(gf, std::string::npos) << body;
    const size_t field = body.rfind("^FO", gf);
    const std::string before = body.substr(0, field), text = body.substr(field);
    EXPECT_EQ(text.rfind(c.box ? "^FO16,24^FR^GFA,8000,8000,50,:Z64:" : "^FO16,24^GFA,8000,8000,50,:Z64:", 0), 0u)
        << text.substr(0, 60);
    std::vector<uint8_t> rows = ReferenceInflate(Base64Decode(Between(text, ":Z64:", ":")), raw.size());
    if (c.box) {
      // A filled oblong box inside the field, on whole bytes of it, over most of its dark part.
      int bx = 0, by = 0, bw = 0, bh = 0, bt = 0, end = 0;
      ASSERT_EQ(std::sscanf(before.c_str(), "^FO%d,%d^GB%d,%d,%d^FS\n%n", &bx, &by, &bw, &bh, &bt, &end), 5) << before;
      EXPECT_EQ(static_cast<size_t>(end), before.size()) << before;
      EXPECT_EQ(bt, std::min(bw, bh));
      EXPECT_NE(bw, bh);
      ASSERT_TRUE(bx >= 16 && by >= 24 && bx + bw <= 416 && by + bh <= 184 && (bx - 16) % 8 == 0) << before;
      EXPECT_GT(bw * bh, 230 * 160 * 3 / 4);
      for (int y = by - 24; y < by - 24 + bh; ++y)
        for (int x = bx - 16; x < bx - 16 + bw; ++x)
          rows[static_cast<size_t>(y * 50 + x / 8)] ^= static_cast<uint8_t>(0x80 >> (x % 8));
      EXPECT_LT(body.size(), plainSize);
    } else {
      EXPECT_EQ(before, c.lineFirst ? "^FO0,200^GB50,2,2,B,0^FS\n" : "");
      if (c.lineFirst) plainSize = text.size();
    }
    EXPECT_EQ(rows, raw);
  }
}

TEST_F(ZplEngine, Z64FieldsOfOneJobEachDecodeToTheirRows) {
  // The context's deflate stream serves field after field: a small picture, a tall one that
  // becomes two fields (327 and 273 rows of 200 bytes), and a small one again. Black edge
  // columns keep every field from being trimmed.
  const auto tall = NoisePicture(600, 11);
  const auto small = NoisePicture(20, 12);
  struct SPicture {
    int w, h;
    std::function<bool(int, int)> black;
  };
  // Small noise with a black right edge: its fields are Z64 (as hexadecimal text they would be
  // the longer).
  auto edged = [small](int x, int y) { return x == 159 || small(x, y); };
  const SPicture pictures[] = {{160, 12, edged}, {1600, 600, tall}, {160, 20, edged}};
  const std::string out = Job([&](HENGINECTX h) {
    for (const SPicture& p : pictures) {
      const std::vector<uint8_t> dib = MakeDib(p.w, p.h, p.black);
      POINT at{0, 0};
      SIZE size{p.w, p.h};
      EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
    }
  });
  // The rows each field should hold: {picture, first row, rows}.
  const int fields[][3] = {{0, 0, 12}, {1, 0, 327}, {1, 327, 273}, {2, 0, 20}};
  size_t at = 0;
  for (const auto& f : fields) {
    const SPicture& p = pictures[f[0]];
    const int bpr = (p.w + 7) / 8;
    std::vector<uint8_t> raw(static_cast<size_t>(bpr * f[2]), 0);
    for (int y = 0; y < f[2]; ++y)
      for (int x = 0; x < p.w; ++x)
        if (p.black(x, f[1] + y)) raw[static_cast<size_t>(y * bpr + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    const std::string head = "^GFA," + std::to_string(raw.size()) + "," + std::to_string(raw.size()) + "," +
                             std::to_string(bpr) + ",:Z64:";
    at = out.find(head, at);
    ASSERT_NE(at, std::string::npos) << head;
    at += head.size();
    const std::string b64 = out.substr(at, out.find(':', at) - at);
    EXPECT_EQ(ReferenceInflate(Base64Decode(b64), raw.size()), raw) << head;
  }
}

TEST_F(ZplEngine, GraphicFieldsAreTheSameOnOneThreadOrSeveral) {
  // A picture of six large fields and a small one between two small pictures, so that the
  // context's own stream serves fields before, among and after those the threads take; in both
  // compressions the label is the same with 1, 2 and 4 threads.
  const auto tall = NoisePicture(2100, 5);
  const auto small = SmallPicture;
  const std::vector<uint8_t> dibs[] = {MakeDib(20, 3, small), MakeDib(1600, 2100, tall), MakeDib(20, 5, small)};
  const SIZE sizes[] = {{20, 3}, {1600, 2100}, {20, 5}};
  for (int compression : {ZPL_GF_Z64, ZPL_GF_ASCII}) {
    SZplDevMode dm = Defaults();
    dm.priv.nGraphicsCompression = compression;
    std::string first;
    for (const char* threads : {"1", "2", "4"}) {
      SCOPED_TRACE(std::to_string(compression) + ", " + threads + " threads");
      setenv("QV_ZPL_THREADS", threads, 1);
      const std::string out = Job(
          [&](HENGINECTX h) {
            for (size_t i = 0; i < 3; ++i) {
              POINT at{0, 0};
              SIZE size = sizes[i];
              EXPECT_EQ(Api().PrintDIB(h, &at, &size, dibs[i].data(), static_cast<int>(SRCCOPY)), 1);
            }
          },
          &dm);
      unsetenv("QV_ZPL_THREADS");
      size_t fields = 0;
      for (size_t at = out.find("^GFA,"); at != std::string::npos; at = out.find("^GFA,", at + 1)) ++fields;
      EXPECT_EQ(fields, 9u);
      if (first.empty()) first = out;
      EXPECT_TRUE(out == first);
    }
  }
}

// A label of a large picture is written to the file as it is built, not held whole to its end;
// what the file then holds is what a pipe, which takes the label at its end, receives: the face a
// text after the picture needs still goes before the label, in both labels of the job.
TEST_F(ZplEngine, ALargeLabelIsWrittenAsItIsBuiltAndPrintsAsTheHeldOne) {
  const std::vector<uint8_t> dib = MakeDib(1600, 2100, NoisePicture(2100, 7));
  const LOGFONTW sans = Font(u"DejaVu Sans", 40), serif = Font(u"DejaVu Serif", 30);
  const std::string file = dir.File("streamed.zpl");
  auto draw = [&](bool streamed) {
    return [&, streamed](HENGINECTX h) {
      for (const LOGFONTW* face : {&sans, &serif}) {
        POINT at{0, 0};
        SIZE size{1600, 2100};
        EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
        if (streamed) EXPECT_GT(std::filesystem::file_size(file), 100000u) << "the picture's fields are written";
        EXPECT_EQ(Api().SelectFontW(h, face), 1);
        POINT text{10, 20};
        EXPECT_EQ(Api().TextOutW(h, &text, u"After", 5, 0, 0, 0xFFFFFF), 1);
        if (face == &sans) {
          EXPECT_EQ(Api().EndMultiplePage(h), 1);
          EXPECT_EQ(Api().StartMultiplePage(h), 1);
        }
      }
    };
  };
  Job(draw(true), nullptr, u"TL203", file);
  const std::string streamed = qvtest::ReadFile(file);

  const std::string fifo = dir.File("held.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string held;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    held.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  Job(draw(false), nullptr, u"TL203", fifo);
  reader.join();

  ASSERT_NE(held.find("~DY"), std::string::npos);
  EXPECT_LT(held.find("~DY"), held.find("^XA")) << "one face before each label";
  EXPECT_LT(held.find("~DY", held.find("^XZ")), held.rfind("^XA"));
  EXPECT_TRUE(streamed == held) << streamed.size() << " bytes written as built, " << held.size() << " held";
}

// A job given up in the middle of a large label keeps the labels ended before it, and no piece of
// the one given up.
TEST_F(ZplEngine, AJobGivenUpInALargeLabelKeepsOnlyTheEndedLabels) {
  const std::vector<uint8_t> dib = MakeDib(1600, 2100, NoisePicture(2100, 3));
  const std::string path = dir.File("given-up.zpl");
  const std::u16string out = Platform(path);
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", out.c_str(), nullptr);
  ASSERT_NE(h, 0u);
  DOCINFOW doc{40, u"doc", out.c_str(), nullptr, 0};
  ASSERT_EQ(Api().StartDocW(h, &doc), 1);
  ASSERT_EQ(Api().StartMultiplePage(h), 1);
  ASSERT_EQ(Api().EndMultiplePage(h), 1);
  const std::string first = qvtest::ReadFile(path);
  ASSERT_EQ(Api().StartMultiplePage(h), 1);
  POINT at{0, 0};
  SIZE size{1600, 2100};
  ASSERT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
  ASSERT_GT(qvtest::ReadFile(path).size(), first.size() + 100000);
  Api().Disable(h);
  EXPECT_TRUE(qvtest::ReadFile(path) == first) << qvtest::ReadFile(path).size() << " bytes, " << first.size() << " ended";
}

TEST_F(ZplEngine, BitmapsBecomeAsciiCompressedGraphicFields) {
  SZplDevMode dm = Defaults();
  dm.priv.nGraphicsCompression = ZPL_GF_ASCII;
  // 32 x 4: rows FFFF0000, FFFF0000, 00000000 (inside the picture), F0F00FFF.
  auto black = [](int x, int y) {
    if (y < 2) return x < 16;
    if (y == 2) return false;
    return (x < 4) || (x >= 8 && x < 12) || x >= 20;
  };
  const std::vector<uint8_t> dib = MakeDib(32, 4, black);
  const std::string out = Job(
      [&](HENGINECTX h) {
        POINT at{8, 16};
        SIZE size{32, 4};
        EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
      },
      &dm);
  EXPECT_EQ(out, OneLabel("^FO8,16^GFA,16,16,4,JF,:,F0FH0!^FS\n"));

  // A random picture with black corners (nothing to trim) decodes back exactly.
  std::mt19937 rng(7);
  const int w = 301, hgt = 40;
  std::vector<std::vector<bool>> pic(hgt, std::vector<bool>(w));
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x) pic[y][x] = (y % 7 == 3) ? (x % 3 == 0) : (y % 5 == 0) ? false : (rng() % 9 == 0);
  pic[0][0] = pic[hgt - 1][w - 1] = true;
  for (int y = 10; y < 14; ++y) pic[y] = pic[9];  // repeated rows
  const std::vector<uint8_t> big = MakeDib(w, hgt, [&](int x, int y) { return static_cast<bool>(pic[y][x]); });
  const std::string out2 = Job(
      [&](HENGINECTX h) {
        POINT at{0, 0};
        SIZE size{w, hgt};
        EXPECT_EQ(Api().PrintDIB(h, &at, &size, big.data(), static_cast<int>(SRCCOPY)), 1);
      },
      &dm);
  const int bpr = (w + 7) / 8;
  const std::string data = Between(out2, "^GFA," + std::to_string(bpr * hgt) + "," + std::to_string(bpr * hgt) + "," +
                                             std::to_string(bpr) + ",",
                                   "^FS");
  const std::vector<uint8_t> rows = AsciiDecode(data, bpr);
  ASSERT_EQ(rows.size(), static_cast<size_t>(bpr * hgt));
  for (int y = 0; y < hgt; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(((rows[static_cast<size_t>(y * bpr + x / 8)] >> (7 - x % 8)) & 1) != 0, pic[y][x]) << x << "," << y;
}

TEST_F(ZplEngine, BitmapsAreTrimmedCroppedAndChecked) {
  SZplDevMode dm = Defaults();
  dm.priv.nGraphicsCompression = ZPL_GF_ASCII;
  // One black 8 x 1 run at (13, 5) inside a 64 x 16 white band at (-10, 100).
  const std::vector<uint8_t> dib = MakeDib(64, 16, [](int x, int y) { return y == 5 && x >= 13 && x < 21; });
  const std::vector<uint8_t> white = MakeDib(64, 16, [](int, int) { return false; });
  std::vector<uint8_t> fourBit = dib;
  fourBit[14] = 4;
  const std::string out = Job(
      [&](HENGINECTX h) {
        POINT at{-10, 100};
        SIZE size{64, 16};
        EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
        EXPECT_EQ(Api().PrintDIB(h, &at, &size, white.data(), static_cast<int>(SRCCOPY)), 0);
        // Only what lies on the label is printed: 5 of the 8 dots.
        POINT left{-16, 0};
        EXPECT_EQ(Api().PrintDIB(h, &left, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
        SIZE wrong{63, 16};
        EXPECT_LT(Api().PrintDIB(h, &at, &wrong, dib.data(), static_cast<int>(SRCCOPY)), 0);
        EXPECT_LT(Api().PrintDIB(h, &at, &size, fourBit.data(), static_cast<int>(SRCCOPY)), 0);
        EXPECT_LT(Api().PrintDIB(h, &at, &size, dib.data(), 0x00660046), 0);  // SRCINVERT
        EXPECT_LT(Api().PrintDIB(h, &at, &size, nullptr, static_cast<int>(SRCCOPY)), 0);
        // A bitmap whose rows (its biSizeImage) stop short of its height is refused, never read
        // past its end.
        std::vector<uint8_t> cut(dib.begin(), dib.begin() + 48 + 8 * 2);
        const uint32_t twoRows = 16;
        std::memcpy(&cut[20], &twoRows, 4);
        EXPECT_LT(Api().PrintDIB(h, &at, &size, cut.data(), static_cast<int>(SRCCOPY)), 0);
      },
      &dm);
  EXPECT_EQ(out, OneLabel("^FO3,105^GFA,1,1,1,!^FS\n^FO0,5^GFA,1,1,1,F8^FS\n"));
}

TEST_F(ZplEngine, TallBitmapsAreSplitIntoFieldsOf64KiB) {
  SZplDevMode dm = Defaults();
  dm.priv.nGraphicsCompression = ZPL_GF_ASCII;
  // 832 x 1000 dots (104 bytes a row) with a dot at each end of every row: 630 rows fill a
  // field of at most 65,536 bytes, the other 370 rows make a second one.
  const std::vector<uint8_t> dib = MakeDib(832, 1000, [](int x, int) { return x == 0 || x == 831; });
  const std::string out = Job(
      [&](HENGINECTX h) {
        POINT at{0, 0};
        SIZE size{832, 1000};
        EXPECT_EQ(Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(SRCCOPY)), 1);
      },
      &dm);
  EXPECT_EQ(out, OneLabel("^FO0,0^GFA,65520,65520,104,8pL01" + std::string(629, ':') + "^FS\n" +
                          "^FO0,630^GFA,38480,38480,104,8pL01" + std::string(369, ':') + "^FS\n"));
}

TEST_F(ZplEngine, BoxesAndLinesBecomeGraphicBoxes) {
  const std::string out = Job([](HENGINECTX h) {
    POINT at{10, 20};
    SIZE bar{100, 3};
    EXPECT_EQ(Api().PatBlt(h, &at, &bar, static_cast<int>(BLACKNESS)), 1);
    SIZE high{2, 50};
    EXPECT_EQ(Api().PatBlt(h, &at, &high, static_cast<int>(WHITENESS)), 1);
    SIZE none{0, 50};
    EXPECT_EQ(Api().PatBlt(h, &at, &none, static_cast<int>(BLACKNESS)), 0);
    EXPECT_LT(Api().PatBlt(h, &at, &bar, 0x00660046), 0);
    // The driver shrinks a box outline of pen width 3 by 1 on the left and top and by 2 on the
    // right and bottom: the box (10, 20)-(110, 70) comes back.
    SEnginePen pen{0, 3, 3, 0};
    Api().SelectPen(h, &pen);
    POINT corners[2] = {{11, 21}, {108, 68}};
    EXPECT_EQ(Api().Output(h, ENGINE_OS_RECTANGLE, 2, corners, 1), 1);
    SEnginePen thin{0, 1, 1, 0};
    Api().SelectPen(h, &thin);
    POINT line[3] = {{0, 0}, {40, 0}, {80, 30}};
    EXPECT_EQ(Api().Output(h, ENGINE_OS_POLYLINE, 3, line, 1), 1);
  });
  EXPECT_EQ(out, OneLabel("^FO10,20^GB100,3,3,B,0^FS\n"
                          "^FO10,20^GB2,50,2,W,0^FS\n"
                          "^FO10,20^GB100,50,3,B,0^FS\n"
                          "^FO0,0^GB41,1,1,B,0^FS\n"
                          "^FO40,0^GD40,30,1,B,L^FS\n"));
}

TEST_F(ZplEngine, CountersBecomeSerialFieldsAndCopiesTheQuantity) {
  SZplDevMode dm = Defaults();
  dm.priv.nLabelCopies = 5;
  const std::string out = Job(
      [](HENGINECTX h) {
        SetCounter(h, "0042", "-2", "3");
        LOGFONTW f = Font(u"ZPL A", 9);
        Api().SelectFontW(h, &f);
        POINT at{0, 0};
        Api().TextOutW(h, &at, u"0042", 4, 0, 0, 0);
        // The variable holds for one object only.
        Api().TextOutW(h, &at, u"7", 1, 0, 0, 0);
      },
      &dm);
  EXPECT_EQ(out, kHeader203 + "^FT0,7^AAN,9,5^SN0042,-2,Y^FS\n^FT0,7^AAN,9,5^FD7^FS\n^PQ5,0,3,Y\n^XZ\n");
}

// The printer steps a serial's rightmost digits within their width: blanks that fill a number
// go as zeros it shows as blanks, so that the number grows into them; zeros of the number and
// blanks before other text stay as they are.
TEST_F(ZplEngine, BlanksThatFillACounterGoAsZerosShownAsBlanks) {
  const struct {
    const char* start;
    std::string serial;
  } rows[] = {
      {"  8", "^SN008,1,N^FS"}, {"  0", "^SN000,1,N^FS"}, {"Lot  98", "^SNLot0098,1,N^FS"},
      {" 08", "^SN 08,1,Y^FS"}, {"0042", "^SN0042,1,Y^FS"},
  };
  for (const auto& r : rows) {
    const std::string out = Job([&](HENGINECTX h) {
      SetCounter(h, r.start, "1", "1");
      LOGFONTW f = Font(u"ZPL A", 9);
      Api().SelectFontW(h, &f);
      POINT at{0, 0};
      Api().TextOutW(h, &at, u"x", 1, 0, 0, 0);
    });
    EXPECT_NE(out.find("^AAN,9,5" + r.serial + "\n"), std::string::npos) << r.start << ": " << out;
  }
}

// A counter before a barcode makes a serial barcode the printer steps; a symbology whose field
// cannot be a serial one (an add-on symbol, two fields) refuses the barcode rather than print
// the start value on every label.
TEST_F(ZplEngine, ACounterBeforeABarcodeMakesASerialBarcode) {
  auto counter = [](HENGINECTX h) { SetCounter(h, "12345", "1", "2"); };
  const std::string out = Job([&](HENGINECTX h) {
    counter(h);
    const SEngineCodeInfo code = Code('C', 2, 25, 100);
    ASSERT_EQ(Api().SelectCodeW(h, &code), 1);
    POINT at{50, 60};
    EXPECT_EQ(Api().CodeOutW(h, &at, u"12345", 5, 0, 1, 0xFFFFFF), 1);
    // The variable holds for one object only.
    EXPECT_EQ(Api().CodeOutW(h, &at, u"777", 3, 0, 1, 0xFFFFFF), 1);
    counter(h);
    const SEngineCodeInfo addOn = Code('g', 2, 20, 100);
    ASSERT_EQ(Api().SelectCodeW(h, &addOn), 1);
    EXPECT_EQ(Api().CodeOutW(h, &at, u"40063813339312", 14, 0, 1, 0xFFFFFF), -1);
  });
  EXPECT_NE(out.find("^FT50,160^BCN,100,Y,N,N,N^SN12345,1,Y^FS\n"), std::string::npos) << out;
  EXPECT_NE(out.find("^BCN,100,Y,N,N,N^FD777^FS\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("^BS"), std::string::npos) << out;
  EXPECT_NE(out.find("^PQ1,0,2,Y"), std::string::npos) << out;
}

TEST_F(ZplEngine, JobCopiesRepeatTheJobWhenCollatedAndEachLabelOtherwise) {
  SZplDevMode dm = Defaults();
  dm.priv.nJobCopies = 3;
  dm.pub.dmCollate = 1;
  const std::string label = OneLabel("");
  EXPECT_EQ(Job([](HENGINECTX) {}, &dm), label + label + label);
  dm.pub.dmCollate = 0;
  EXPECT_EQ(Job([](HENGINECTX) {}, &dm), kHeader203 + "^PQ3,0,1,Y\n^XZ\n");
}

TEST_F(ZplEngine, ResetDriverChangesTheFollowingLabels) {
  SZplDevMode dm = Defaults();
  const std::string path = dir.File("reset.zpl");
  const std::u16string out = Platform(path);
  HENGINECTX h = Api().EnableDriverW(&dm.pub, nullptr, u"TL203", out.c_str(), nullptr);
  DOCINFOW doc{40, u"doc", out.c_str(), nullptr, 0};
  ASSERT_EQ(Api().StartDocW(h, &doc), 1);
  Api().StartMultiplePage(h);
  Api().EndMultiplePage(h);
  dm.priv.nDarkness = 30;
  SEngineDeviceInfo info{};
  EXPECT_EQ(Api().ResetDriver(h, &dm.pub, &info), 1);
  EXPECT_EQ(info.nDpiX, 203);
  Api().StartMultiplePage(h);
  Api().EndMultiplePage(h);
  EXPECT_EQ(Api().EndDoc(h), 1);
  Api().Disable(h);
  std::string second = kHeader203;
  second.replace(second.find("~SD15"), 5, "~SD30");
  EXPECT_EQ(qvtest::ReadFile(path), OneLabel("") + second + kTrailer);
}

TEST_F(ZplEngine, ContextsOnLpt1WriteNothing) {
  // The platform's current directory and the process's own are a fresh folder: a port name must
  // not become a file there.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  const CStringW layerBefore = QvCurrentDirectory();
  QvSetCurrentDirectory(Platform(dir.Path()).c_str());
  for (const char16_t* port : {u"LPT1", u"lpt1:", u"COM2", u"NUL", u""}) {
    HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", port, nullptr);
    ASSERT_NE(h, 0u);
    DOCINFOW doc{40, u"doc", port, nullptr, 0};
    EXPECT_EQ(Api().StartDocW(h, &doc), 1);
    EXPECT_EQ(Api().StartMultiplePage(h), 1);
    LOGFONTW f = Font(u"ZPL A", 9);
    Api().SelectFontW(h, &f);
    POINT at{1, 1};
    EXPECT_EQ(Api().TextOutW(h, &at, u"x", 1, 0, 0, 0), 1);
    EXPECT_EQ(Api().EndMultiplePage(h), 1);
    EXPECT_EQ(Api().EndDoc(h), 1);
    Api().Disable(h);
  }
  QvSetCurrentDirectory(layerBefore);
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(ZplEngine, StaleAndUnknownHandlesNeverCrash) {
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  ASSERT_NE(h, 0u);
  Api().Disable(h);
  for (HENGINECTX bad : {h, static_cast<HENGINECTX>(0x12345678), ~static_cast<HENGINECTX>(0)}) {
    POINT at{0, 0};
    SIZE size{1, 1};
    LOGFONTW f = Font(u"ZPL A", 9);
    SEngineCodeInfo c = Code('C', 2, 20, 10);
    SEngineCodeMetrics m{};
    TEXTMETRICW tm{};
    SEnginePen pen{};
    DOCINFOW doc{40, u"d", nullptr, nullptr, 0};
    EXPECT_LT(Api().StartDocW(bad, &doc), 0);
    EXPECT_LT(Api().StartMultiplePage(bad), 0);
    EXPECT_LT(Api().EndMultiplePage(bad), 0);
    EXPECT_LT(Api().EndDoc(bad), 0);
    EXPECT_LT(Api().SelectFontW(bad, &f), 0);
    EXPECT_LT(Api().TextOutW(bad, &at, u"x", 1, 0, 0, 0), 0);
    EXPECT_EQ(Api().GetTextExtW(bad, u"x", 1), 0);
    EXPECT_LT(Api().GetTextMetricsW(bad, &tm), 0);
    EXPECT_LT(Api().SelectCodeW(bad, &c), 0);
    EXPECT_LT(Api().CodeOutW(bad, &at, u"1", 1, 0, 1, 0), 0);
    EXPECT_LT(Api().GetCodeMetricsW(bad, &m), 0);
    EXPECT_LT(Api().GetHumanFontW(bad, &f, u""), 0);
    EXPECT_LT(Api().SelectPen(bad, &pen), 0);
    EXPECT_LT(Api().PatBlt(bad, &at, &size, static_cast<int>(BLACKNESS)), 0);
    EXPECT_LT(Api().Output(bad, ENGINE_OS_RECTANGLE, 1, &at, 1), 0);
    EXPECT_LT(Api().PrintDIB(bad, &at, &size, nullptr, static_cast<int>(SRCCOPY)), 0);
    EXPECT_LT(Api().ResetDriver(bad, nullptr, nullptr), 0);
    EXPECT_LT(Api().SetCountry(bad, 0, 0, nullptr), 0);
    EXPECT_LT(Api().EscapeW(bad, ENGINE_ESC_SETJOBMODE, 4, &size, nullptr), 0);
    EXPECT_EQ(Api().GetDrvCaps(bad, ENGINE_CAPS_DATES, 0), 0);
    EXPECT_LT(Api().EnumFontsW(bad, nullptr, [](const ENUMLOGFONTEXW*, const TEXTMETRICW*, int, void*) { return 1; },
                               nullptr),
              0);
    Api().SetVarInfo(bad, 0, nullptr, nullptr);
    Api().SetPFAppEventMT(bad, nullptr, nullptr);
    Api().Disable(bad);
  }
}

TEST_F(ZplEngine, JobCallsOutOfOrderFailWithoutOutput) {
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  POINT at{0, 0};
  EXPECT_LT(Api().StartMultiplePage(h), 0);  // no document
  EXPECT_LT(Api().TextOutW(h, &at, u"x", 1, 0, 0, 0), 0);
  DOCINFOW doc{40, u"d", nullptr, nullptr, 0};
  EXPECT_EQ(Api().StartDocW(h, &doc), 1);
  EXPECT_LT(Api().StartDocW(h, &doc), 0);
  EXPECT_LT(Api().EndMultiplePage(h), 0);  // no page
  SEngineCodeInfo c = Code('C', 2, 20, 10);
  Api().StartMultiplePage(h);
  EXPECT_LT(Api().CodeOutW(h, &at, u"1", 1, 0, 1, 0), 0);  // no symbology selected
  Api().SelectCodeW(h, &c);
  EXPECT_EQ(Api().CodeOutW(h, &at, u"1", 1, 0, 1, 0), 1);
  EXPECT_EQ(Api().EndDoc(h), 1);  // ends the open page too
  EXPECT_LT(Api().EndDoc(h), 0);
  Api().Disable(h);
}

TEST_F(ZplEngine, ScriptedFailuresDriveTheFailurePaths) {
  // From the environment, with a count.
  setenv("QVZPL_FAIL", "D_StartDocW:1,EndDoc", 1);
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  ASSERT_NE(h, 0u);
  DOCINFOW doc{40, u"d", nullptr, nullptr, 0};
  EXPECT_LT(Api().StartDocW(h, &doc), 0);
  EXPECT_EQ(Api().StartDocW(h, &doc), 1);
  EXPECT_LT(Api().EndDoc(h), 0);
  EXPECT_LT(Api().EndDoc(h), 0);
  unsetenv("QVZPL_FAIL");
  EXPECT_EQ(Api().EndDoc(h), 1);
  Api().Disable(h);

  // From the control escape, with handle 0; each entry point's failure value.
  const std::string script = "enabledriverw:1, D_GetDrvCaps:1; D_GetDevModeW:1, D_SetupDlgW";
  EXPECT_EQ(Api().EscapeW(0, ZPL_ESC_SETFAILURES, static_cast<int>(script.size()), script.data(), nullptr), 1);
  EXPECT_EQ(Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr), 0u);
  EXPECT_EQ(Api().GetDrvCaps(0, ENGINE_CAPS_DATES, 0), 0);
  EXPECT_EQ(Api().GetDrvCaps(0, ENGINE_CAPS_DATES, 0), 0xFFFF);
  EXPECT_LT(Api().GetDevModeW(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  SZplDevMode dm = Defaults();
  EXPECT_LT(Api().SetupDlgW(0, nullptr, nullptr, &dm.pub, u"TL203", u"LPT1"), 0);
  EXPECT_LT(Api().SetupDlgW(0, nullptr, nullptr, &dm.pub, u"TL203", u"LPT1"), 0);
  const HENGINECTX later = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"LPT1", nullptr);
  EXPECT_NE(later, 0u);
  Api().Disable(later);
  Api().EscapeW(0, ZPL_ESC_SETFAILURES, 0, nullptr, nullptr);
  // No longer refused: the dialog, answered by nobody, is cancelled.
  EXPECT_EQ(Api().SetupDlgW(0, nullptr, nullptr, &dm.pub, u"TL203", u"LPT1"), 0);
}

int g_events = 0;
std::string g_lastText1, g_lastText2;
int g_lastA = 0, g_lastB = 0;
HENGINECTX g_lastHandle = 0;
int AppEvent(LPCSTR t1, LPCSTR t2, int a, int b, HENGINECTX h) {
  ++g_events;
  g_lastText1 = t1 ? t1 : "";
  g_lastText2 = t2 ? t2 : "";
  g_lastA = a;
  g_lastB = b;
  g_lastHandle = h;
  return b == 66822 ? 6 : 1;
}

TEST_F(ZplEngine, ApplicationEventsReachTheRegisteredCallback) {
  const std::u16string missing = Platform(dir.File("no/such/folder/out.zpl"));
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", missing.c_str(), nullptr);
  ASSERT_NE(h, 0u);
  SZplAppEventRequest request{};
  request.b = 66822;
  std::strcpy(request.szText1, "one");
  std::strcpy(request.szText2, "two");
  EXPECT_EQ(Api().EscapeW(h, ZPL_ESC_RAISEAPPEVENT, sizeof(request), &request, nullptr), 0);  // none registered
  Api().SetPFAppEventMT(h, AppEvent, nullptr);
  g_events = 0;
  EXPECT_EQ(Api().EscapeW(h, ZPL_ESC_RAISEAPPEVENT, sizeof(request), &request, nullptr), 6);
  EXPECT_EQ(g_lastText1, "one");
  EXPECT_EQ(g_lastText2, "two");
  EXPECT_EQ(g_lastHandle, h);
  EXPECT_LT(Api().EscapeW(h, ZPL_ESC_RAISEAPPEVENT, 8, &request, nullptr), 0);
  // An output file that cannot be made fails the document and tells the application.
  DOCINFOW doc{40, u"d", missing.c_str(), nullptr, 0};
  EXPECT_LT(Api().StartDocW(h, &doc), 0);
  EXPECT_EQ(g_events, 2);
  EXPECT_NE(g_lastText2.find("cannot be opened"), std::string::npos);
  Api().Disable(h);
}

TEST_F(ZplEngine, WriteErrorsAreReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  HENGINECTX h = Api().EnableDriverW(nullptr, nullptr, u"TL203", u"Z:\\dev\\full", nullptr);
  DOCINFOW doc{40, u"d", nullptr, nullptr, 0};
  ASSERT_EQ(Api().StartDocW(h, &doc), 1);
  Api().StartMultiplePage(h);
  EXPECT_LT(Api().EndMultiplePage(h), 0);
  EXPECT_LT(Api().EndDoc(h), 0);
  Api().Disable(h);
}

// The setup dialog shows what the device mode holds, checked (a darkness of 99 as the default
// 15); a number out of its range is refused with the range and the dialog stays open; OK writes
// what the dialog then shows, Cancel leaves the device mode as it was.
TEST_F(ZplEngine, SetupDialogEditsWhatTheDeviceModeHolds) {
  auto select = [](HWND d, int id, const char16_t* text) {
    const LRESULT at = SendDlgItemMessageW(d, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text));
    ASSERT_GE(at, 0) << id;
    SendDlgItemMessageW(d, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  };
  auto shown = [](HWND d, int id) {
    WCHAR text[64] = {};
    const LRESULT at = SendDlgItemMessageW(d, id, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendDlgItemMessageW(d, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return CStringW(text).ToUtf8();
  };
  SZplDevMode dm = Defaults();
  dm.priv.nDarkness = 99;
  dm.priv.nPrintSpeed = 6;
  dm.priv.nJobCopies = 3;
  std::string title, darkness, speed;
  size_t boxes = 0;
  bool stayed = false;
  QvClearMessageBoxLog();
  QvScriptIdle([&] {
    HWND d = GetActiveWindow();
    WCHAR caption[64] = {};
    GetWindowTextW(d, caption, 64);
    title = CStringW(caption).ToUtf8();
    darkness = shown(d, IDC_ZPL_DARKNESS);
    speed = shown(d, IDC_ZPL_SPEED);
    select(d, IDC_ZPL_DARKNESS, u"25");
    select(d, IDC_ZPL_SPEED, u"Printer's setting");
    select(d, IDC_ZPL_MODE, u"Cutter");
    SetDlgItemTextW(d, IDC_ZPL_LABEL_SHIFT, u"-12");
    SetDlgItemTextW(d, IDC_ZPL_LABEL_TOP, u"121");
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    boxes = QvMessageBoxLog().size();
    stayed = IsWindow(d) && IsWindowVisible(d);
    SetDlgItemTextW(d, IDC_ZPL_LABEL_TOP, u" -120 ");
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(Api().SetupDlgW(0, nullptr, nullptr, &dm.pub, u"TL203", u"LPT1"), 1);
  EXPECT_EQ(title, "Printer Setup: TL203");
  EXPECT_EQ(darkness, "15");
  EXPECT_EQ(speed, "6 in/s");
  ASSERT_EQ(boxes, 1u);
  EXPECT_EQ(QvMessageBoxLog()[0].text, u"Enter a whole number from -120 to 120.");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dm.priv.nDarkness, 25);
  EXPECT_EQ(dm.priv.nPrintSpeed, 0);
  EXPECT_EQ(dm.priv.nPrintMode, ZPL_MODE_CUTTER);
  EXPECT_EQ(dm.priv.nLabelTop, -120);
  EXPECT_EQ(dm.priv.nLabelShift, -12);
  EXPECT_EQ(dm.priv.nJobCopies, 3);  // what the dialog does not show stays
  EXPECT_EQ(dm.priv.dwSignature, ZPL_DM_SIGNATURE);

  const SZplDevMode before = dm;
  QvScriptIdle([&] {
    HWND d = GetActiveWindow();
    select(d, IDC_ZPL_DARKNESS, u"3");
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(Api().SetupDlgW(0, nullptr, nullptr, &dm.pub, u"TL203", u"LPT1"), 0);
  EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
  // A record too short to be this engine's is refused before any dialog.
  dm.pub.dmDriverExtra = 16;
  EXPECT_LT(Api().SetupDlgW(0, nullptr, nullptr, &dm.pub, u"TL203", u"LPT1"), 0);
}

}  // namespace
