// The built-in TrueType metrics: the INI resource read into entries, and an entry scaled to a
// logical font to measure texts.
#include "spool/TrueTypeDb.h"

#include <algorithm>
#include <optional>

#include "driver/App.h"
#include "driver/Dev.h"
#include "util/FastIniFile.h"
#include "util/MulString.h"

namespace {

// Turns INI sections into typeface entries, then answers width and extent questions by multiplying
// an entry's design-size numbers by two scale factors. LoadFromResource parses the resource and
// passes it to BuildEntries, which runs ReadEntry on each section. SetFont computes the factors
// and divides without checks, so it needs an entry that ReadEntry accepted. CreateFont gives the
// new font a pointer into m_Entries, so the entries must not be rebuilt while such a font is in
// use.
constexpr int kWidthKeys = 50;

// A whole decimal number: blanks around an optional sign and digits, nothing else, within the
// 32-bit range.
std::optional<int> WholeNumber(LPCWSTR text) {
  if (!text) return std::nullopt;
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return std::nullopt;
  int64_t value = 0;
  while (*p >= u'0' && *p <= u'9') {
    value = value * 10 + (*p++ - u'0');
    // Checked after each digit, so a long digit string cannot overflow the 64-bit value.
    // 2147483648 itself passes here because it is valid after a minus sign; without one, the check
    // after the sign is applied refuses it.
    if (value > 2147483648LL) return std::nullopt;
  }
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p != 0) return std::nullopt;
  value = negative ? -value : value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<std::vector<int>> NumberList(const CStringW& text) {
  const CMulString items(text.GetString(), u',');
  std::vector<int> out;
  for (int i = 0; i < items.GetCount(); ++i) {
    const auto n = WholeNumber(items.GetAt(i));
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

bool ReadEntry(const CIniSection& section, STrueTypeDbEntry& e) {
  const CStringW& name = section.GetName();
  // 31 characters and the terminator fill szFaceName; a longer name is refused, not cut short.
  if (name.GetLength() == 0 || name.GetLength() > 31) return false;
  lstrcpynW(e.szFaceName, name.GetString(), 32);

  CStringW tm;
  if (!section.GetString(u"TM", tm) || tm.GetLength() == 0) return false;
  const auto v = NumberList(tm);
  if (!v || v->size() != 20) return false;
  TEXTMETRICW& m = e.Metrics;
  m.tmHeight = (*v)[0];
  m.tmAscent = (*v)[1];
  m.tmDescent = (*v)[2];
  m.tmInternalLeading = (*v)[3];
  m.tmExternalLeading = (*v)[4];
  m.tmAveCharWidth = (*v)[5];
  m.tmMaxCharWidth = (*v)[6];
  m.tmWeight = (*v)[7];
  m.tmOverhang = (*v)[8];
  m.tmDigitizedAspectX = (*v)[9];
  m.tmDigitizedAspectY = (*v)[10];
  // The four character codes keep their low byte only: 8364 (0x20AC) would become 172 (0xAC).
  m.tmFirstChar = static_cast<WCHAR>((*v)[11] & 0xFF);
  m.tmLastChar = static_cast<WCHAR>((*v)[12] & 0xFF);
  m.tmDefaultChar = static_cast<WCHAR>((*v)[13] & 0xFF);
  m.tmBreakChar = static_cast<WCHAR>((*v)[14] & 0xFF);
  m.tmItalic = static_cast<BYTE>((*v)[15]);
  m.tmUnderlined = static_cast<BYTE>((*v)[16]);
  m.tmStruckOut = static_cast<BYTE>((*v)[17]);
  m.tmPitchAndFamily = static_cast<BYTE>((*v)[18]);
  m.tmCharSet = static_cast<BYTE>((*v)[19]);
  // Metrics that cannot be scaled would divide by zero; an ascent outside the height is no font.
  if (m.tmHeight <= 0 || m.tmAveCharWidth <= 0 || int64_t{m.tmHeight} - m.tmInternalLeading <= 0 || m.tmAscent < 0 ||
      m.tmAscent > m.tmHeight)
    return false;

  // Despite its Windows name, TMPF_FIXED_PITCH, a set low bit means variable pitch. Without it the
  // width lines are not read and GetWidth returns the average width.
  if (m.tmPitchAndFamily & 1) {
    for (int n = 0; n < kWidthKeys; ++n) {
      CStringW line;
      // A missing line is skipped and does not end the loop, so gaps are allowed.
      if (!section.GetString(u"Width", line, n)) continue;
      const CMulString items(line.GetString(), u',');
      if (items.GetCount() < 2) continue;
      const auto first = WholeNumber(items.GetAt(0));
      if (!first) return false;
      STrueTypeWidthEntry run;
      run.nFirst = static_cast<WORD>(*first);
      for (int i = 1; i < items.GetCount(); ++i) {
        const auto w = WholeNumber(items.GetAt(i));
        if (!w) return false;
        run.Widths.push_back(static_cast<WORD>(*w));
      }
      e.Runs.push_back(std::move(run));
    }
  }
  return true;
}

// (int)(v + 0.5), held to the 32-bit range.
int Round(double v) { return static_cast<int>(std::clamp(v + 0.5, -2147483648.0, 2147483647.0)); }

}  // namespace

int STrueTypeDbEntry::GetWidth(WORD ch) const {
  // A run with nFirst 32 and three widths covers characters 32 to 34. Where runs overlap, the one
  // read first wins.
  if (Metrics.tmPitchAndFamily & 1)
    for (const STrueTypeWidthEntry& r : Runs)
      if (ch >= r.nFirst && ch - r.nFirst < static_cast<int>(r.Widths.size())) return r.Widths[ch - r.nFirst];
  return Metrics.tmAveCharWidth;
}

CTrueTypeDbFont::CTrueTypeDbFont(const STrueTypeDbEntry* entry, const LOGFONTW* font) : m_pEntry(entry) { SetFont(font); }

void CTrueTypeDbFont::SetFont(const LOGFONTW* font) {
  if (!m_pEntry || !font) return;
  const TEXTMETRICW& e = m_pEntry->Metrics;
  const int64_t H = e.tmHeight, IL = e.tmInternalLeading, A = e.tmAveCharWidth;
  // A positive height is the cell height, and a negative one is the character height, without
  // internal leading. With H 2000 and IL 400, -80 becomes 80 * 2000 / 1600 = 100, a scale of 0.05.
  // In 64 bits neither the negation nor the product overflows.
  int64_t h = font->lfHeight;
  if (h == 0) h = H;
  else if (h < 0) h = (-h * H) / (H - IL);
  m_dScaleY = static_cast<double>(h) / H;
  const int64_t w = font->lfWidth > 0 ? font->lfWidth : A;
  m_dScaleX = static_cast<double>(w) / A;
  // Escapement is in tenths of a degree, so 900 gives 1 and 2700 gives 3.
  m_nQuadrant = font->lfEscapement / 900;
  // Copied whole first, so that fields with no scaling below, such as weight and character set,
  // carry over.
  m_Metrics = e;
  m_Metrics.tmHeight = Round(e.tmHeight * m_dScaleY);
  m_Metrics.tmAscent = Round(e.tmAscent * m_dScaleY);
  m_Metrics.tmInternalLeading = Round(e.tmInternalLeading * m_dScaleY);
  m_Metrics.tmExternalLeading = Round(e.tmExternalLeading * m_dScaleY);
  // Taken as a difference so that ascent and descent still add up to the height. Height 10 and
  // ascent 5 at scale 0.5 give 5 and 3, hence descent 2; rounding a descent of 5 by itself would
  // give 3.
  m_Metrics.tmDescent = m_Metrics.tmHeight - m_Metrics.tmAscent;
  m_Metrics.tmAveCharWidth = Round(e.tmAveCharWidth * m_dScaleX);
  m_Metrics.tmMaxCharWidth = Round(e.tmMaxCharWidth * m_dScaleX);
  m_Metrics.tmOverhang = Round(e.tmOverhang * m_dScaleX);
}

void CTrueTypeDbFont::GetTextMetrics(TEXTMETRICW* out) const {
  if (out) *out = m_Metrics;
}

int CTrueTypeDbFont::GetCharWidth(WORD ch) const { return m_pEntry ? Round(m_pEntry->GetWidth(ch) * m_dScaleX) : 0; }

void CTrueTypeDbFont::GetTextExtent(LPCWSTR text, int count, SIZE* out) const {
  if (!out) return;
  int64_t sum = 0;
  // Adds widths already rounded per character, so the extent equals the sum of the GetCharWidth
  // results. A null text measures 0 wide but keeps the font height.
  for (int i = 0; text && i < count; ++i) sum += GetCharWidth(text[i]);
  const LONG total = static_cast<LONG>(std::min<int64_t>(sum, 2147483647));
  // Odd quadrants run vertically and swap the two sides. Comparing with 0 also covers negative
  // escapements, where -1 % 2 is -1.
  if (m_nQuadrant % 2 == 0)
    *out = SIZE{total, m_Metrics.tmHeight};
  else
    *out = SIZE{m_Metrics.tmHeight, total};
}

BOOL CTrueTypeDb::LoadFromResource(LPCWSTR type, LPCWSTR name, HINSTANCE module) {
  CFastIniFile ini;
  if (!ParseIniResource(ini, type, name, module ? module : GetModuleInstance())) return FALSE;
  if (!BuildEntries(ini)) return FALSE;
  // Set only after both steps succeed, so LoadTrueTypeDb tries again after a failed load.
  m_bLoaded = 1;
  return TRUE;
}

BOOL CTrueTypeDb::BuildEntries(const CFastIniFile& text) {
  m_Entries.assign(static_cast<size_t>(text.GetSize()), STrueTypeDbEntry{});
  bool valid = true;
  // ReadEntry stands left of && so that the remaining sections are still read after an invalid
  // one.
  for (INT_PTR i = 0; i < text.GetSize(); ++i) valid = ReadEntry(*text.GetAt(i), m_Entries[static_cast<size_t>(i)]) && valid;
  return valid ? TRUE : FALSE;
}

std::unique_ptr<CTrueTypeDbFont> CTrueTypeDb::CreateFont(const LOGFONTW* font) const {
  const STrueTypeDbEntry* entry = FindEntry(font);
  if (!entry) return nullptr;
  return std::make_unique<CTrueTypeDbFont>(entry, font);
}

const STrueTypeDbEntry* CTrueTypeDb::FindEntry(const LOGFONTW* font) const {
  if (m_Entries.empty()) return nullptr;
  if (font)
    for (const STrueTypeDbEntry& e : m_Entries)
      if (QvCompareNoCaseN(e.szFaceName, font->lfFaceName, LF_FACESIZE) == 0) return &e;
  return &m_Entries.front();
}

BOOL CDev::LoadTrueTypeDb() {
  if (TrueTypeDb.IsLoaded()) return TRUE;
  return TrueTypeDb.LoadFromResource(u"TXT", u"TrueTypeDB");
}
