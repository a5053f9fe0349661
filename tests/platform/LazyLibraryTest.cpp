// Libraries opened on first use: the loader's answers for a missing library or function, the
// font and picture libraries mapped only once a font is looked for or a picture written, and the
// font and picture functions failing cleanly when those libraries are unusable.
#include "platform/modules/LazyLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/files/Paths.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/PngFunctions.h"
#include "platform/spooler/Spooler.h"
#include "platform/store/Store.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"

namespace {

// The paths of the shared objects mapped into this process whose file name starts with `name`.
std::vector<std::string> MappedPaths(const std::string& name) {
  std::vector<std::string> out;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos || line.compare(slash + 1, name.size(), name) != 0) continue;
    const std::string path = line.substr(line.find('/'));
    if (out.empty() || out.back() != path) out.push_back(path);
  }
  return out;
}

struct SWatched {
  const char* file;
  bool font;  // loaded for fonts (else for pictures)
};
const SWatched kWatched[] = {
    {"libfreetype.so.6", true}, {"libfontconfig.so.1", true}, {"libexpat.so.1", true}, {"libpng16.so.16", false}};

void ExpectMapped(bool fonts, bool pictures, const char* when) {
  for (const SWatched& w : kWatched)
    EXPECT_EQ(!MappedPaths(w.file).empty(), w.font ? fonts : pictures) << w.file << " " << when;
}

// In a process of its own, which has made no font call and written no picture yet.
TEST(LazyLibraryTest, FontAndPictureLibrariesAreMappedOnlyOnceUsed) {
  if (qvtest::RanInFreshProcess()) return;
  qvtest::TempDir root;
  QvSetSystemRoot(root.Path());
  QvStore::Instance().Close();
  // The spooler and its store, and drawing without text.
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"No Such Printer"), &printer, nullptr));
  EXPECT_TRUE(QvEnumPrinterNames().empty());
  HDC dc = QvCreateSurfaceDC(16, 16);
  ASSERT_NE(dc, nullptr);
  RECT r{2, 2, 12, 12};
  EXPECT_NE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  ExpectMapped(false, false, "before any font call");

  EXPECT_TRUE(QvWriteDCPng(dc, root.File("dc.png").c_str()));
  ExpectMapped(false, true, "after writing a picture");

  // (FreeType links libpng itself, so the picture goes first.)
  TEXTMETRICW tm{};
  EXPECT_TRUE(GetTextMetricsW(dc, &tm));
  ExpectMapped(true, true, "after a font call");
  DeleteDC(dc);
  QvStore::Instance().Close();
}

struct SLibc {
  decltype(&::strlen) strlen = nullptr;
  int (*missing)() = nullptr;
};

TEST(LazyLibraryTest, AMissingLibraryOrFunctionGivesNoTable) {
  using Filler = QvLazyTable<SLibc>::Filler;
  const Filler strlenOnly = [](QvLazyLibrary& library, SLibc& t) { return library.Bind(t.strlen, "strlen"); };
  const Filler withMissing = [](QvLazyLibrary& library, SLibc& t) {
    return library.Bind(t.strlen, "strlen") && library.Bind(t.missing, "qv_no_such_function");
  };
  struct {
    const char* soname;
    Filler fill;
    bool opens, complete;
  } cases[] = {
      {"libqv-no-such-library.so.9", strlenOnly, false, false},
      {"libc.so.6", withMissing, true, false},
      {"libc.so.6", strlenOnly, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    QvLazyLibrary library(c.soname);
    EXPECT_EQ(library.Handle() != nullptr, c.opens);
    EXPECT_EQ(library.Handle(), library.Handle());
    EXPECT_EQ(library.Symbol("qv_no_such_function"), nullptr);
    QvLazyTable<SLibc> table(c.soname, c.fill);
    const SLibc* t = table.Get();
    EXPECT_EQ(t != nullptr, c.complete);
    EXPECT_EQ(table.Get(), t);
    if (t) EXPECT_EQ(t->strlen("label"), 5u);
  }
}

// Run again as a program of its own whose LD_LIBRARY_PATH puts shared objects of the libraries'
// file names, with none of their functions, before the real ones: no face is ever found, as on a
// machine without fonts, and pictures are not written; nothing crashes.
TEST(LazyLibraryTest, WithUnusableLibrariesNoFaceIsFoundAndNoPictureWritten) {
  if (qvtest::RanInFreshProcess({"LD_LIBRARY_PATH=" QV_BINARY_DIR "/stand-in-libs"}, {"LD_LIBRARY_PATH="})) return;
  qvtest::TempDir root;
  QvSetSystemRoot(root.Path());
  HDC dc = QvCreateSurfaceDC(16, 16);
  ASSERT_NE(dc, nullptr);
  TEXTMETRICW tm{};
  SetLastError(0);
  EXPECT_FALSE(GetTextMetricsW(dc, &tm));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  SIZE size{};
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"ab", 2, &size));
  EXPECT_EQ(AddFontResourceExW(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", FR_PRIVATE, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The stand-in, not the real library, is what was opened.
  const std::vector<std::string> freetype = MappedPaths("libfreetype.so.6");
  ASSERT_EQ(freetype.size(), 1u);
  EXPECT_NE(freetype[0].find("/stand-in-libs/"), std::string::npos) << freetype[0];

  EXPECT_EQ(QvPngLibrary(), nullptr);
  const std::string png = root.File("dc.png");
  SetLastError(0);
  EXPECT_FALSE(QvWriteDCPng(dc, png.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  std::string error;
  EXPECT_FALSE(QvWriteSurfacePng(QvSurface(4, 4, false, RGB(255, 255, 255)), png.c_str(), &error));
  EXPECT_NE(error.find("libpng16.so.16"), std::string::npos) << error;
  EXPECT_FALSE(std::ifstream(png).good());
  DeleteDC(dc);
}

}  // namespace
