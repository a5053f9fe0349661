// Any bytes as a resident-font description: translation tables and font sections read into a
// font database never write outside their tables, every font's translation names a glyph set
// of the database or none, every glyph set's runs stay within 16-bit characters and its size
// adds up, and translating and measuring any character of any font stays in bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/Dev.h"
#include "driver/FontDatabase.h"
#include "driver/ModelDescriptor.h"
#include "util/FastIniFile.h"

namespace {

std::unique_ptr<CDev> MakeDevice() {
  auto model = GetModelDescriptor("XX");
  const size_t size = static_cast<size_t>(model->nDevModeSize);
  return std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(size));
}

void CheckGlyphSet(const _FD_GLYPHSET* set) {
  const WCRUN* runs = GlyphSetRuns(set);
  size_t size = 16;
  DWORD supported = 0;
  for (DWORD r = 0; r < set->cRuns; ++r) {
    size += 16 + (runs[r].phg ? 4u * runs[r].cGlyphs : 0u);
    supported += runs[r].cGlyphs;
    if (static_cast<DWORD>(runs[r].wcLow) + runs[r].cGlyphs > 0x10000) abort();
  }
  if (size != set->cjThis || supported != set->cGlyphsSupported) abort();
}

std::unique_ptr<CDev> dev;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dev = MakeDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CFastIniFile ini;
  {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    CTextScanner scanner(&ar);
    try {
      ini.Parse(scanner);
    } catch (CInvalidArgException&) {
    }
  }
  dev->pFontDatabase = std::make_unique<CFontDatabase>();
  CFontDatabase& db = *dev->pFontDatabase;
  if (dev->LoadTranslationTables(&db, ini)) {
    for (int n = 0; n < 64 && dev->LoadFontSection(ini, u"Resident Font", n, &db, kFontKindResident, 0); ++n) {
    }
  }
  for (INT_PTR g = 0; g < db.GlyphSets.GetSize(); ++g) CheckGlyphSet(db.GlyphSets.GetAt(g));
  for (INT_PTR i = 0; i < db.GetSize(); ++i) {
    const SFontDat& font = *db.GetAt(i);
    if (font.Translation < -1 || font.Translation >= db.GlyphSets.GetSize()) abort();
    if (font.lf.lfFaceName[31] || font.UniqueName[63] || font.LmConvHeight[31]) abort();
    if (font.pWidths && font.nWidths != 256) abort();
    for (int ch : {0, 32, 65, 255, 256, 0x20AC, 0xFFFF}) {
      dev->TranslateChar(static_cast<WORD>(ch), font);
      dev->GetCharAdvance(ch, font, static_cast<int>(i), CSize(4096, 4096), CSize(1, 1));
    }
    SFontDat copy = font;
    dev->ScaleFontToSize(copy, CSize(static_cast<LONG>(size), -static_cast<LONG>(size)));
  }
  dev->FreeFontDatabase();
  return 0;
}
