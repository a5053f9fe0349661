// Temporary bodies until the font database is built.
#include "driver/FontDatabase.h"

#include <cstdlib>

CFontDatabase::~CFontDatabase() {}
void* CFontDatabase::NewBlock(size_t) { return nullptr; }
void CFontDatabase::AddBlock(void*) {}
SFontDat* CFontDatabase::NewFont() { return nullptr; }
void CFontDatabase::DeleteFont(SFontDat*) {}
SFontDat* CFontDatabase::FontAt(int) const { return nullptr; }
