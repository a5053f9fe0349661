// The font database's ownership of font records and memory blocks.
#include "driver/FontDatabase.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Keeps the font records and the memory they point to, and answers width and glyph-code questions
// from them. Records are allocated and freed one by one, while width tables and magnification
// lists belong to OwnedBlocks, so freeing a record leaves them intact for other records. The
// destructor therefore releases records and blocks separately.
CFontDatabase::~CFontDatabase() {
  for (INT_PTR i = 0; i < GetSize(); ++i) DeleteFont(GetAt(i));
  RemoveAll();
  GlyphSets.RemoveAll();
  // Records may share blocks; every block is in this list once, so each is freed once.
  for (INT_PTR i = 0; i < OwnedBlocks.GetSize(); ++i) std::free(OwnedBlocks.GetAt(i));
  OwnedBlocks.RemoveAll();
}

void* CFontDatabase::NewBlock(size_t size) {
  void* block = std::calloc(1, size ? size : 1);
  if (!block) AfxThrowMemoryException();
  try {
    // If the list cannot grow, the block has no owner yet, so it is freed here before the
    // exception goes on.
    QvGuardAllocation([&] { return OwnedBlocks.Add(block); });
  } catch (...) {
    std::free(block);
    throw;
  }
  return block;
}

void CFontDatabase::AddBlock(void* block) {
  if (!block) return;
  // A block listed twice would be freed twice by the destructor.
  for (INT_PTR i = 0; i < OwnedBlocks.GetSize(); ++i)
    if (OwnedBlocks.GetAt(i) == block) return;
  QvGuardAllocation([&] { return OwnedBlocks.Add(block); });
}

SFontDat* CFontDatabase::NewFont() {
  void* font = std::calloc(1, sizeof(SFontDat));
  // A zero-filled record has Translation 0, which names the first glyph set; a font without one
  // needs -1.
  if (!font) AfxThrowMemoryException();
  return static_cast<SFontDat*>(font);
}

void CFontDatabase::DeleteFont(SFontDat* font) { std::free(font); }

SFontDat* CFontDatabase::CopyFont(const SFontDat& font) {
  SFontDat* copy = NewFont();
  std::memcpy(copy, &font, sizeof(SFontDat));
  return copy;
}

SFontDat* CFontDatabase::FontAt(int index) const {
  // FontAt and GlyphSetAt accept any index, including the -1 that stands for no translation.
  if (index < 0 || index >= GetSize()) return nullptr;
  return GetAt(index);
}

const _FD_GLYPHSET* CFontDatabase::GlyphSetAt(int index) const {
  if (index < 0 || index >= GlyphSets.GetSize()) return nullptr;
  return GlyphSets.GetAt(index);
}

namespace {

LONG Saturate(__int128 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(v);
}

// (value x 16 x scale + 2048) >> 12 with an arithmetic shift.
LONG ScaleSixteenths(int64_t value, LONG scale) {
  // Adding 2048, half of 4096, rounds to nearest: value 1 at scale 128 gives (2048 + 2048) >> 12 =
  // 1. The wide type keeps the product from overflowing before Saturate clamps it.
  const __int128 p = static_cast<__int128>(value) * 16 * scale + 2048;
  return Saturate(p >> 12);
}

}  // namespace

CSize ComputeCharAdvance(int ch, const SFontDat& font, CSize scale) {
  CSize out(ScaleSixteenths(font.lf.lfWidth, scale.cx), ScaleSixteenths(font.lf.lfHeight, scale.cy));
  if ((font.lf.lfPitchAndFamily & 2) && font.pWidths && font.nWidths > 0) {
    // With a first character of 32 and 96 widths, character 65 reads entry 33; character 200 gives
    // 168, outside the table, and takes the space's entry 0. If the table lacks the space too, the
    // average width stays.
    const int64_t i = static_cast<int64_t>(ch) - font.nFirstWidthChar;
    const int64_t space = 32 - static_cast<int64_t>(font.nFirstWidthChar);
    if (i >= 0 && i < font.nWidths)
      out.cx = ScaleSixteenths(font.pWidths[i], scale.cx);
    else if (space >= 0 && space < font.nWidths)
      out.cx = ScaleSixteenths(font.pWidths[space], scale.cx);
  }
  return out;
}

DWORD TranslateThroughGlyphSet(WORD ch, const _FD_GLYPHSET* glyphSet) {
  if (!glyphSet) return ch;
  const WCRUN* runs = GlyphSetRuns(glyphSet);
  for (DWORD r = 0; r < glyphSet->cRuns; ++r) {
    const WCRUN& run = runs[r];
    // The end is computed as a DWORD, so a run reaching 0xFFFF ends at 0x10000 instead of wrapping
    // to 0.
    if (ch >= run.wcLow && ch < static_cast<DWORD>(run.wcLow) + run.cGlyphs)
      return run.phg ? run.phg[ch - run.wcLow] : ch;
  }
  return 32;
}
