// Fuzzes the font functions over an arbitrary font file: the file is added to the process, every
// family it brings is measured, its widths, extents and file data read, and the file removed.
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/gdi/Fonts.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

int CALLBACK CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM data) {
  reinterpret_cast<std::set<std::u16string>*>(data)->insert(lf->lfFaceName);
  return 1;
}

std::set<std::u16string> Families(HDC dc) {
  std::set<std::u16string> out;
  EnumFontFamiliesW(dc, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&out));
  return out;
}

void Measure(HDC dc, const std::u16string& family, LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lstrcpynW(lf.lfFaceName, family.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc, &tm)) {
    std::vector<int> widths(256);
    const UINT last = std::min<UINT>(tm.tmLastChar, static_cast<UINT>(tm.tmFirstChar) + 255);
    if (last >= tm.tmFirstChar) GetCharWidthW(dc, tm.tmFirstChar, last, widths.data());
    std::vector<ABC> abc(0x7F - 0x20);
    GetCharABCWidthsW(dc, 0x20, 0x7E, abc.data());
    SIZE size;
    GetTextExtentPoint32W(dc, u"Fuzz \xD83D\xDE00 text", 12, &size);
    WCHAR face[LF_FACESIZE];
    GetTextFaceW(dc, LF_FACESIZE, face);
    const DWORD total = GetFontData(dc, 0, 0, nullptr, 0);
    if (total != GDI_ERROR && total > 0) {
      BYTE block[256];
      GetFontData(dc, 0, total > sizeof(block) ? total - sizeof(block) : 0, block, sizeof(block));
    }
    const DWORD cmap = 'c' | ('m' << 8) | ('a' << 16) | (static_cast<DWORD>('p') << 24);
    BYTE piece[64];
    GetFontData(dc, cmap, 0, piece, sizeof(piece));
  }
  SelectObject(dc, old);
  DeleteObject(font);
}

std::set<std::u16string> installed;  // the families of the system, left out of the measuring
std::string path;                    // the font file the input becomes

}  // namespace

// Loads the font configuration once, before the runs whose allocations are checked. fontconfig
// keeps parts of its configuration behind offset-encoded pointers that the leak checker cannot
// follow while the configuration is alive, so that one load is left out of the checks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan_disable();
  HDC dc = GetDC(nullptr);
  installed = Families(dc);
  ReleaseDC(nullptr, dc);
  __lsan_enable();
  path = QvFuzzScratchDir() + "/font";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  const std::u16string wide(path.begin(), path.end());
  if (AddFontResourceExW(wide.c_str(), FR_PRIVATE, nullptr) > 0) {
    HDC dc = GetDC(nullptr);
    for (const auto& family : Families(dc)) {
      if (installed.count(family)) continue;
      for (LONG height : {-12, 37, 0, -3000}) Measure(dc, family, height);
    }
    ReleaseDC(nullptr, dc);
    RemoveFontResourceExW(wide.c_str(), FR_PRIVATE, nullptr);
  }
  return 0;
}
