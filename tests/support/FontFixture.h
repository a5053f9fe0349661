// Hand-made font databases for tests: a device font record of a face and its main metrics.
#pragma once

#include "driver/FontDatabase.h"
#include "platform/Win.h"

namespace qvtest {

// Adds to `database` a fixed-pitch, untranslated font of a face, a cell height, an average width
// and an ascent in dots, of a kind; every other member is zero. The database owns it.
inline SFontDat* AddTestFont(CFontDatabase& database, LPCWSTR face, int height, int width, int ascent, int kind) {
  SFontDat* f = CFontDatabase::NewFont();
  lstrcpynW(f->lf.lfFaceName, face, LF_FACESIZE);
  f->lf.lfHeight = height;
  f->lf.lfWidth = width;
  f->lf.lfPitchAndFamily = 1;
  f->Ascent = ascent;
  f->Translation = -1;
  f->nKind = kind;
  database.Add(f);
  return f;
}

}  // namespace qvtest
