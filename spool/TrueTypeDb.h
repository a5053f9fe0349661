// The built-in TrueType metrics: per typeface the text metrics at one design size and the
// advance widths of its characters, read from the module's "TXT" / "TrueTypeDB" INI resource,
// so that the engine's text-extent questions are answered where no screen fonts are at hand.
#pragma once

#include <memory>
#include <vector>

#include "platform/Win.h"

class CFastIniFile;
class CIniSection;

// One run of widths: the advance of character nFirst + i is Widths[i].
struct STrueTypeWidthEntry {
  WORD nFirst = 0;
  std::vector<WORD> Widths;
};

struct STrueTypeDbEntry {
  WCHAR szFaceName[32] = {};
  TEXTMETRICW Metrics = {};
  std::vector<STrueTypeWidthEntry> Runs;
  // The unscaled advance of a character: from its run, else the average width.
  int GetWidth(WORD ch) const;
};

// One entry scaled to one logical font. The entry belongs to the database, which outlives it.
class CTrueTypeDbFont : public CObject {
 public:
  CTrueTypeDbFont(const STrueTypeDbEntry* entry, const LOGFONTW* font);
  virtual void GetTextMetrics(TEXTMETRICW* out) const;
  // Nothing is written through a null size.
  virtual void GetTextExtent(LPCWSTR text, int count, SIZE* out) const;
  virtual int GetCharWidth(WORD ch) const;
  virtual void SetFont(const LOGFONTW* font);

 private:
  const STrueTypeDbEntry* m_pEntry;
  TEXTMETRICW m_Metrics = {};
  int m_nQuadrant = 0;
  double m_dScaleY = 1.0;
  double m_dScaleX = 1.0;
};

class CTrueTypeDb : public CObject {
 public:
  virtual BOOL IsLoaded() const { return m_bLoaded; }
  // Reads the resource of the module (null: this module); TRUE and loaded when every entry is
  // valid.
  virtual BOOL LoadFromResource(LPCWSTR type, LPCWSTR name, HINSTANCE module = nullptr);
  // One entry per section; TRUE only when every entry is valid. An entry is invalid without a
  // face name, without a "TM" line of exactly 20 whole numbers, with a width that is not a
  // whole number, or with metrics that cannot be scaled (a zero height, character height or
  // average width).
  virtual BOOL BuildEntries(const CFastIniFile& text);
  // A new font for the logical font (the caller owns it), or null without entries.
  virtual std::unique_ptr<CTrueTypeDbFont> CreateFont(const LOGFONTW* font) const;
  // The entry of the face (ignoring case), else the first; null without entries.
  virtual const STrueTypeDbEntry* FindEntry(const LOGFONTW* font) const;

  const std::vector<STrueTypeDbEntry>& GetEntries() const { return m_Entries; }

 private:
  int m_bLoaded = 0;
  std::vector<STrueTypeDbEntry> m_Entries;
};
