// The ZPL engine's printer language checked by an independent reader: jobs with known 1-bit
// pictures and boxes go through the module's entry points, a headless renderer in Node.js
// (tests/e2e/zpl-render/render.js) turns the job's file into a grey picture, and that picture,
// thresholded, must equal the expected label dot for dot.
//
// Node.js and the renderer's packages (installed by `./run test` into <build>/node_modules, or
// the folder named by QV_NODE_MODULES) are required: without them the tests fail, unless
// QV_SKIP_NODE=1.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "abi/EngineApi.h"
#include "modules/zpl/ZplControl.h"
#include "modules/zpl/ZplDevMode.h"
#include "platform/files/Paths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZplRenderer.h"

extern char** environ;

namespace {

// ---------------------------------------------------------------------------------------------
// The module's entry points this check needs, bound once.

struct SZplJobApi {
  PFN_D_GetDevModeW GetDevModeW = nullptr;
  PFN_D_EnableDriverW EnableDriverW = nullptr;
  PFN_D_StartDocW StartDocW = nullptr;
  PFN_D_StartMultiplePage StartMultiplePage = nullptr;
  PFN_D_PrintDIB PrintDIB = nullptr;
  PFN_D_PatBlt PatBlt = nullptr;
  PFN_D_EndMultiplePage EndMultiplePage = nullptr;
  PFN_D_EndDoc EndDoc = nullptr;
  PFN_D_Disable Disable = nullptr;
  PFN_D_EscapeW EscapeW = nullptr;
  bool ok = false;
};

template <class T>
bool Bind(void* lib, const char* name, T& out) {
  out = reinterpret_cast<T>(dlsym(lib, name));
  return out != nullptr;
}

const SZplJobApi& Api() {
  static SZplJobApi api = [] {
    SZplJobApi a;
    void* lib = dlopen((qvtest::DriverDir() + "/ZPL.DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return a;
    a.ok = Bind(lib, "D_GetDevModeW", a.GetDevModeW) && Bind(lib, "D_EnableDriverW", a.EnableDriverW) &&
           Bind(lib, "D_StartDocW", a.StartDocW) && Bind(lib, "D_StartMultiplePage", a.StartMultiplePage) &&
           Bind(lib, "D_PrintDIB", a.PrintDIB) && Bind(lib, "D_PatBlt", a.PatBlt) &&
           Bind(lib, "D_EndMultiplePage", a.EndMultiplePage) && Bind(lib, "D_EndDoc", a.EndDoc) &&
           Bind(lib, "D_Disable", a.Disable) && Bind(lib, "D_EscapeW", a.EscapeW);
    return a;
  }();
  return api;
}

// ---------------------------------------------------------------------------------------------
// Pictures: black(x, y) with y from the top, and the packed bitmap the driver hands D_PrintDIB.

using Picture = std::function<bool(int, int)>;

// Info header, two colour entries and bottom-up rows padded to 32 bits. `whiteIsOne` puts white
// at colour 1 (as the driver does); otherwise colour 0 is white and 1 black.
std::vector<uint8_t> MakeDib(int w, int h, const Picture& black, bool whiteIsOne = true) {
  const size_t stride = (static_cast<size_t>(w) + 31) / 32 * 4;
  std::vector<uint8_t> dib(48 + stride * static_cast<size_t>(h), 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&dib[at], &v, 4); };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  put32(8, static_cast<uint32_t>(h));
  dib[12] = 1;  // planes
  dib[14] = 1;  // bits per pixel
  uint8_t* white = &dib[whiteIsOne ? 44 : 40];
  white[0] = white[1] = white[2] = 0xFF;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &dib[48 + stride * static_cast<size_t>(h - 1 - y)];
    for (int x = 0; x < w; ++x)
      if (black(x, y) != whiteIsOne) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
  }
  return dib;
}

// A 203 x 121 test card: a frame, a one-dot checkerboard, an 8-dot checkerboard, a disc, a
// diagonal, a full black row, white rows inside the picture and repeated rows.
bool TestCard(int x, int y) {
  constexpr int w = 203, h = 121;
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return true;
  if (y == 60) return true;                       // a row of ones
  if (y >= 61 && y < 64) return false;            // white rows
  if (x >= 4 && x < 60 && y >= 4 && y < 56) return (x + y) % 2 == 0;
  if (x >= 64 && x < 128 && y >= 4 && y < 56) return ((x - 64) / 8 + (y - 4) / 8) % 2 == 0;
  if (x >= 132 && y >= 4 && y < 56) {
    const int dx = x - 165, dy = y - 30;
    return dx * dx + dy * dy <= 22 * 22;
  }
  if (y >= 66 && y < 118) {
    if (x >= 4 && x < 100) return x - 4 == (y - 66) * 2 || x - 5 == (y - 66) * 2;  // a diagonal
    if (x >= 104 && x < 200) return (x / 3) % 2 == 0 && y % 13 != 0;               // stripes, gaps
  }
  return false;
}

// A wide, tall picture whose rows make more than one graphic field.
bool Weave(int x, int y) { return ((x / 5 + y / 3) % 2 == 0) != (x * 7 + y * 3) % 11 == 0; }
// A dithered photo, dark left of x = 230 (78 % of its dots black), light right of it (22 %): alone
// on its label, it goes as a box beneath the field reversed over it.
bool DarkPhoto(int x, int y) {
  uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 2246822519u;
  v ^= v >> 15;
  v *= 2654435761u;
  return (v >> 16) % 100 < (x < 230 ? 78u : 22u);
}

// ---------------------------------------------------------------------------------------------
// The expected label: what each drawing call leaves, in order.

struct SLabel {
  int width = 0, height = 0;
  std::vector<uint8_t> black;  // 1 = black dot

  SLabel(int w, int h) : width(w), height(h), black(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
  void Set(int x, int y, bool b) {
    if (x >= 0 && y >= 0 && x < width && y < height) black[static_cast<size_t>(y) * width + x] = b;
  }
  // A picture drawn with SRCCOPY or NOTSRCCOPY: its white dots leave the label as it was.
  void Draw(int px, int py, int w, int h, const Picture& pic, bool inverted) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (pic(x, y) != inverted) Set(px + x, py + y, true);
  }
  void Fill(int px, int py, int w, int h, bool b) {
    for (int y = py; y < py + h; ++y)
      for (int x = px; x < px + w; ++x) Set(x, y, b);
  }
};

// ---------------------------------------------------------------------------------------------
// The renderer, run with posix_spawn.

using qvtest::FindOnPath;

using qvtest::NodeModules;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

using qvtest::SRenderResult;

// The label of width x height dots rendered by the independent renderer.
SRenderResult Render(const std::string& node, const std::string& in, const std::string& out, int dpmm, int width,
                     int height) {
  return qvtest::RenderZpl(node, in, out, dpmm, qvtest::DotsAsInches(width, dpmm), qvtest::DotsAsInches(height, dpmm));
}

struct SGrey {
  int width = 0, height = 0;
  std::vector<uint8_t> dots;
};

// A binary PGM with maxval 255, as render.js writes it. False for anything else.
bool ReadPgm(const std::string& bytes, SGrey& out) {
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) ++at;
  };
  auto number = [&](int& v) {
    skipSpace();
    const size_t start = at;
    long long n = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && n < 1000000) n = n * 10 + (bytes[at++] - '0');
    v = static_cast<int>(n);
    return at > start && n < 1000000;
  };
  if (bytes.compare(0, 2, "P5") != 0) return false;
  at = 2;
  int maxval = 0;
  if (!number(out.width) || !number(out.height) || !number(maxval) || maxval != 255) return false;
  if (at >= bytes.size()) return false;
  ++at;  // the one whitespace before the raster
  const size_t size = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  if (bytes.size() - at != size) return false;
  out.dots.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return true;
}

using qvtest::SpellOutRowFills;

// ---------------------------------------------------------------------------------------------

struct SCase {
  const char* what;
  const char16_t* model;
  int compression;
  int dpmm;
  int labelWidth, labelHeight;  // dots of the job's ^PW and ^LL
  std::function<void(HENGINECTX, SLabel&)> draw;
};

class ZplRenderCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* skip = std::getenv("QV_SKIP_NODE");
    if (skip && std::strcmp(skip, "1") == 0) GTEST_SKIP() << "QV_SKIP_NODE=1: the renderer check is skipped";
    node_ = FindOnPath("node");
    ASSERT_FALSE(node_.empty()) << "node (Node.js) is not on PATH; `./run test` installs it (or set QV_SKIP_NODE=1)";
    ASSERT_TRUE(Exists(NodeModules() + "/zpl-renderer-js/package.json") && Exists(NodeModules() + "/pngjs/package.json"))
        << "the renderer's npm packages are missing in " << NodeModules()
        << "; `./run test` installs them from tests/e2e/zpl-render (or set QV_NODE_MODULES, or QV_SKIP_NODE=1)";
    ASSERT_TRUE(Api().ok) << "cannot load " << qvtest::DriverDir() << "/ZPL.DLL or its entry points";
    Api().EscapeW(0, ZPL_ESC_SETFAILURES, 0, nullptr, nullptr);
  }

  // Prints one job of one label, renders it and compares every dot with the expected label.
  void Check(const SCase& c) {
    SCOPED_TRACE(c.what);
    SZplDevMode dm;
    ASSERT_EQ(Api().GetDevModeW(nullptr, &dm.pub, c.model, u"LPT1", nullptr), static_cast<int>(sizeof(dm)));
    dm.priv.nGraphicsCompression = c.compression;
    const std::string zpl = dir_.File("job.zpl");
    const std::u16string out = QvPathFromLinux(zpl).Str();
    SEngineDeviceInfo info{};
    HENGINECTX h = Api().EnableDriverW(&dm.pub, &info, c.model, out.c_str(), nullptr);
    ASSERT_NE(h, 0u);
    DOCINFOW doc{40, u"render check", out.c_str(), nullptr, 0};
    ASSERT_EQ(Api().StartDocW(h, &doc), 1);
    ASSERT_EQ(Api().StartMultiplePage(h), 1);
    SLabel expected(c.labelWidth, c.labelHeight);
    c.draw(h, expected);
    EXPECT_EQ(Api().EndMultiplePage(h), 1);
    EXPECT_EQ(Api().EndDoc(h), 1);
    Api().Disable(h);
    const std::string job = qvtest::ReadFile(zpl);
    ASSERT_NE(job.find("^PW" + std::to_string(c.labelWidth) + "^LL" + std::to_string(c.labelHeight)), std::string::npos)
        << job.substr(0, 200);

    SGrey picture;
    ASSERT_NO_FATAL_FAILURE(RenderText(SpellOutRowFills(job), c.dpmm, c.labelWidth, c.labelHeight, picture));

    long differing = 0;
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    std::string first;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const bool seen = picture.dots[static_cast<size_t>(y) * picture.width + x] < 128;
        const bool want = expected.black[static_cast<size_t>(y) * expected.width + x] != 0;
        if (seen == want) continue;
        if (++differing <= 8) first += " (" + std::to_string(x) + "," + std::to_string(y) + (want ? " black)" : " white)");
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
      }
    EXPECT_EQ(differing, 0) << "dots that differ from the expected label, within (" << left << "," << top << ")-("
                            << right << "," << bottom << "); first ones, with the expected colour:" << first;
  }

  // Renders the text of a job with render.js into `picture`.
  // The picture is the label, width x height dots.
  void RenderText(const std::string& zpl, int dpmm, int width, int height, SGrey& picture) {
    const std::string in = dir_.File("render.zpl"), out = dir_.File("render.pgm");
    qvtest::WriteFile(in, zpl);
    const SRenderResult r = Render(node_, in, out, dpmm, width, height);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(ReadPgm(qvtest::ReadFile(out), picture)) << "render.js wrote no readable picture";
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
  }

  std::string node_;
  qvtest::TempDir dir_;
};

// One picture printed with D_PrintDIB at (x, y); answers what the call answered.
int PrintPicture(HENGINECTX h, SLabel& label, int x, int y, int w, int hgt, const Picture& pic,
                 DWORD rop = SRCCOPY, bool whiteIsOne = true) {
  const std::vector<uint8_t> dib = MakeDib(w, hgt, pic, whiteIsOne);
  POINT at{x, y};
  SIZE size{w, hgt};
  label.Draw(x, y, w, hgt, pic, rop == NOTSRCCOPY);
  return Api().PrintDIB(h, &at, &size, dib.data(), static_cast<int>(rop));
}

TEST_F(ZplRenderCheck, PicturesAreRenderedDotForDotWhereTheyWerePrinted) {
  const SCase cases[] = {
      {"test card, Z64, at an odd position", u"TL203", ZPL_GF_Z64, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) { EXPECT_EQ(PrintPicture(h, l, 37, 53, 203, 121, TestCard), 1); }},
      {"test card, ASCII compression", u"TL203", ZPL_GF_ASCII, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) { EXPECT_EQ(PrintPicture(h, l, 37, 53, 203, 121, TestCard), 1); }},
      {"test card at 300 dpi", u"TL300", ZPL_GF_Z64, 12, 1200, 1800,
       [](HENGINECTX h, SLabel& l) { EXPECT_EQ(PrintPicture(h, l, 301, 1415, 203, 121, TestCard), 1); }},
      {"white at colour 0, and an inverted copy", u"TL203", ZPL_GF_ASCII, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) {
         EXPECT_EQ(PrintPicture(h, l, 500, 20, 203, 121, TestCard, SRCCOPY, false), 1);
         EXPECT_EQ(PrintPicture(h, l, 500, 400, 203, 121, TestCard, NOTSRCCOPY), 1);
       }},
      {"pictures partly off the label's top left and bottom", u"TL203", ZPL_GF_Z64, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) {
         EXPECT_EQ(PrintPicture(h, l, -19, -7, 203, 121, TestCard), 1);
         EXPECT_EQ(PrintPicture(h, l, 300, 1160, 203, 121, TestCard), 1);
       }},
      {"rows that end in black dots, partly off the label's left", u"TL203", ZPL_GF_ASCII, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) {
         EXPECT_EQ(PrintPicture(h, l, 200, 700, 72, 60, [](int x, int y) { return x >= y || x % 9 == 0; }), 1);
         EXPECT_EQ(PrintPicture(h, l, -19, 900, 203, 121, TestCard), 1);
       }},
      {"a tall picture split into several fields", u"TL203", ZPL_GF_ASCII, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) { EXPECT_EQ(PrintPicture(h, l, 5, 40, 800, 1100, Weave), 1); }},
      {"the same with Z64", u"TL203", ZPL_GF_Z64, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) { EXPECT_EQ(PrintPicture(h, l, 5, 40, 800, 1100, Weave), 1); }},
      {"a dark photo alone on its label (a box beneath the field reversed)", u"TL203", ZPL_GF_Z64, 8, 812, 1218,
       [](HENGINECTX h, SLabel& l) { EXPECT_EQ(PrintPicture(h, l, 37, 53, 400, 160, DarkPhoto), 1); }},
  };
  for (const SCase& c : cases) Check(c);
}

TEST_F(ZplRenderCheck, BoxesDrawOverAndBesidePictures) {
  auto box = [](HENGINECTX h, SLabel& l, int x, int y, int w, int hgt, DWORD rop) {
    POINT at{x, y};
    SIZE size{w, hgt};
    l.Fill(x, y, w, hgt, rop != WHITENESS);
    EXPECT_EQ(Api().PatBlt(h, &at, &size, static_cast<int>(rop)), 1);
  };
  Check({"black bars and a white box punched into a picture", u"TL203", ZPL_GF_Z64, 8, 812, 1218,
         [&](HENGINECTX h, SLabel& l) {
           EXPECT_EQ(PrintPicture(h, l, 100, 100, 203, 121, TestCard), 1);
           box(h, l, 100, 240, 203, 5, BLACKNESS);
           box(h, l, 320, 100, 3, 121, BLACKNESS);
           box(h, l, 130, 120, 40, 30, WHITENESS);
           box(h, l, 700, 1000, 60, 45, BLACKNESS);  // square filled boxes: see below
         }});
}

// Where the renderer reads the language unlike a printer. Each expectation states the renderer's
// reading; when one fails, the renderer has changed and the workaround it names can go.
TEST_F(ZplRenderCheck, RendererStillDiffersFromPrintersOnRowFillsAndSquareBoxes) {
  SGrey picture;
  auto row = [&](int y, int x0, int x1) {
    std::string dots;
    for (int x = x0; x < x1; ++x) dots += picture.dots[static_cast<size_t>(y) * picture.width + x] < 128 ? '#' : '.';
    return dots;
  };
  // Rows of 2 bytes at (8, 8): "F!" and the same spelled out. A printer prints both as 16 black
  // dots; the renderer prints the first as F111 (dots 0-3, 7, 11, 15).
  ASSERT_NO_FATAL_FAILURE(RenderText("^XA^PW812^LL1218^LH0,0^FO8,8^GFA,4,4,2,F!FFFF^FS^XZ\n", 8, 812, 1218, picture));
  EXPECT_EQ(row(9, 8, 24), "################");
  EXPECT_EQ(row(8, 8, 24), "####...#...#...#")
      << "the renderer now reads '!' as printers do: SpellOutRowFills is no longer needed";
  EXPECT_EQ(SpellOutRowFills("^GFA,4,4,2,F!FFFF^FS ^GFA,6,6,3,,H0!:^FS ^GFA,2,2,1,:Z64:!^FS"),
            "^GFA,4,4,2,FFFFFFFF^FS ^GFA,6,6,3,,H0FFFF:^FS ^GFA,2,2,1,:Z64:!^FS");

  // A filled square, ^GB60,60,60 at (20, 20), is 60 x 60 dots on a printer (and 60 x 59 here);
  // the renderer draws it 61 x 61, so the box check above uses oblong boxes only.
  ASSERT_NO_FATAL_FAILURE(RenderText("^XA^PW812^LL1218^LH0,0^FO20,20^GB60,60,60,B,0^FS^FO20,100^GB60,59,59,B,0^FS^XZ\n",
                                     8, 812, 1218, picture));
  EXPECT_EQ(row(20, 19, 82), "." + std::string(61, '#') + ".")
      << "the renderer now draws square filled boxes as printers do: add one to BoxesDrawOverAndBesidePictures";
  EXPECT_EQ(row(80, 19, 82), "." + std::string(61, '#') + ".");
  EXPECT_EQ(row(81, 19, 82), std::string(63, '.'));
  EXPECT_EQ(row(100, 19, 82), "." + std::string(60, '#') + "..");
  EXPECT_EQ(row(158, 19, 82), "." + std::string(60, '#') + "..");
  EXPECT_EQ(row(159, 19, 82), std::string(63, '.'));
}

}  // namespace
