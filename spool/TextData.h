// One text item of a spooled job and its glyphs: what a TEXTOUT record becomes before the device
// lays it out and prints it.
#pragma once

#include <vector>

#include "abi/RecordStream.h"
#include "platform/Win.h"

struct SCounterData;

// One glyph of a text item.
struct SGlyphData {
  int nChar = 0;          // character code
  POINT Position = {};    // baseline position of the cell origin, in dots
  int nAdvance = 0;       // sixteenths of a dot
  RECT Box = {};          // cell box, in dots
  int bVisible = 0;       // wholly inside the printable area
  int bBreakAfter = 0;    // a run ends after this glyph
  int nWidth = 0;         // advance used for the layout, sixteenths of a dot
};

// One text item. A new item has every field 0 and empty arrays.
struct STextData {
  int nFontIndex = 0;  // device-font index; negative: none
  int nKind = 0;       // kTextKindCounterFont, kTextKindOwnFont (abi/RecordStream.h), or a database font
  int nCounterFont = 0;
  POINT Magnification = {};
  POINT Scale = {};      // 4096 = 1.0
  POINT ScaleBase = {};
  int nQuadrant = 0;
  int nAttribute = 0;
  int nJustification = 0;  // 1 or 2
  int nItalic = 0;
  int nBold = 0;
  RECT CellBox = {};
  int nTextColor = 0;
  int nBackColor = 0;
  int nHeight = 0;
  int nAveWidth = 0;
  int nAscent = 0;
  int nDescent = 0;
  std::vector<SGlyphData> Glyphs;
  CStringW strText;
  std::vector<RECT> Rects1;
  std::vector<RECT> Rects2;
  SCounterData* pCounterData = nullptr;  // not owned; none in a fresh item and in copies
  LOGFONTW LogFont = {};
  int bDirect = 0;
  // The number of a counter the driver prints, its fill before it: never an instruction, even
  // where its fill is the text escape character.
  int bCounterNumber = 0;

  // Every field, the arrays and the text of another item; the counter data stays with the
  // other item (a copy takes over no pending counter field).
  void CopyFrom(const STextData& other) {
    *this = other;
    pCounterData = nullptr;
  }
};
