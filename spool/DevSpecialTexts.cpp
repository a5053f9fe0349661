// Special texts: a text that begins with the escape character is an instruction (a counter field
// for the digits behind it, the date in a date font's format, the page's fields file, a numbered
// field of that file); a text in a counter font hands the printer a counter. Because the graphics
// module may cut one such text into several records, pieces on one baseline with equal
// attributes are held and joined before the device decides.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwctype>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "spool/ClientFile.h"
#include "spool/PrinterDate.h"
#include "spool/TextData.h"
#include "util/MulString.h"
#include "util/Orientation.h"

namespace {

// Escape texts inside escape texts are carried out this deep; deeper ones print as text.
constexpr int kMaxEscapeDepth = 4;
// A fields-file value is read into at most 1023 characters.
constexpr DWORD kFieldValueChars = 1024;
constexpr LPCWSTR kFieldsSection = u"TextEscapeFields";

int KeywordLength(LPCWSTR keyword) { return static_cast<int>(std::char_traits<char16_t>::length(keyword)); }

// The keyword tests over any character source: count characters, at(i) the i-th.
template <class At>
bool MatchKeyword(int count, At at, int esc, LPCWSTR keyword, BOOL closing) {
  const int k = KeywordLength(keyword);
  if (count < k + 1 + (closing ? 1 : 0)) return false;
  if (at(0) != esc) return false;
  for (int i = 0; i < k; ++i)
    if (at(i + 1) != keyword[i]) return false;
  return !closing || at(k + 1) == esc;
}

template <class At>
bool MatchKeywordPrefix(int count, At at, int esc, LPCWSTR keyword, BOOL closing) {
  if (count < 1 || at(0) != esc) return false;
  const int k = KeywordLength(keyword);
  for (int i = 0; i < k; ++i) {
    if (i + 1 == count) return true;  // ends while the keyword still matches
    if (at(i + 1) != keyword[i]) return false;
  }
  if (count == k + 1 || !closing) return true;
  return at(k + 1) == esc;
}

int GlyphChar(const STextData* item, int i) {
  return i >= 0 && static_cast<size_t>(i) < item->Glyphs.size() ? item->Glyphs[static_cast<size_t>(i)].nChar & 0xFFFF
                                                                  : 0;
}

CStringW GlyphText(const STextData* item) {
  CStringW text;
  for (const SGlyphData& g : item->Glyphs) text.AppendChar(static_cast<WCHAR>(g.nChar & 0xFFFF));
  return text;
}

// A C-style integer as %i reads it (sign, then 0x hex, 0 octal or decimal); false without one or
// beyond the int range. `at` moves past it.
bool ScanCInt(const CStringW& text, int& at, int& out) {
  const int n = text.GetLength();
  while (at < n && std::iswspace(text[at])) ++at;
  bool negative = false;
  if (at < n && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int base = 10;
  if (at + 1 < n && text[at] == u'0' && (text[at + 1] == u'x' || text[at + 1] == u'X')) {
    base = 16;
    at += 2;
  } else if (at < n && text[at] == u'0') {
    base = 8;
  }
  auto digit = [&](WCHAR c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0' < base ? c - u'0' : -1;
    if (base == 16 && c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  if (at >= n || digit(text[at]) < 0) return false;
  int64_t v = 0;
  for (; at < n && digit(text[at]) >= 0; ++at) {
    v = v * base + digit(text[at]);
    if (v > int64_t{INT_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// A decimal number as the C runtime's _wtoi reads it, saturated to the int range.
int DecimalValue(LPCWSTR text) {
  int i = 0;
  while (text[i] && std::iswspace(text[i])) ++i;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') negative = text[i++] == u'-';
  int64_t v = 0;
  for (; text[i] >= u'0' && text[i] <= u'9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - u'0'), int64_t{INT_MAX} + 1);
  return SaturateInt(negative ? -v : v);
}

// A field's number as the fields file must give it: decimal digits (a sign before them, blanks
// around them) and nothing else; false for anything else, which the job cannot carry out.
bool ReadDecimal(LPCWSTR text, int& out) {
  int i = 0;
  while (text[i] && std::iswspace(text[i])) ++i;
  if (text[i] == u'+' || text[i] == u'-') ++i;
  const int digits = i;
  while (text[i] >= u'0' && text[i] <= u'9') ++i;
  if (i == digits) return false;
  while (text[i] && std::iswspace(text[i])) ++i;
  if (text[i]) return false;
  out = DecimalValue(text);
  return true;
}

int16_t ClampToInt16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

std::vector<BYTE> CounterFieldBytes(int digits, int repeat, int increment) {
  SCounterField f = {};
  f.nDigits = ClampToInt16(digits);
  f.nRepeat = ClampToInt16(repeat);
  f.nIncrement = increment;
  std::vector<BYTE> bytes(sizeof(f));
  std::memcpy(bytes.data(), &f, sizeof(f));
  return bytes;
}

// A new item with the attributes of another (no glyphs, no text, counter font 0).
void DeriveItem(STextData& derived, const STextData& item) {
  derived.CopyFrom(item);
  derived.Glyphs.clear();
  derived.strText.Empty();
  derived.nCounterFont = 0;
  derived.bDirect = 0;
}

// Face names equal up to their terminating NUL or the whole field.
bool SameFace(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < LF_FACESIZE; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

POINT FirstGlyphPosition(const STextData* item) { return item->Glyphs.empty() ? POINT{} : item->Glyphs[0].Position; }

// Keeps the escape-text depth for one call.
struct SEscapeDepth {
  explicit SEscapeDepth(int& counter) : depth(counter) { ++depth; }
  ~SEscapeDepth() { --depth; }
  int& depth;
};

}  // namespace

int CDev::SpecialTextFailed() {
  FailJob(QV_ERROR_SPECIAL_TEXT);
  return 1;
}

int CDev::OutputEscapeText(STextData* item) {
  if (!item || item->bCounterNumber || item->Glyphs.size() < 2 || GlyphChar(item, 0) != pPrnProp->TextEscapeChar) return 0;
  if (nEscapeTextDepth >= kMaxEscapeDepth) return 0;
  SEscapeDepth depth(nEscapeTextDepth);
  const CStringW text = GlyphText(item);
  if (IsCounterEscape(item)) {
    OutputCounterEscape(item, text);
    return 1;
  }
  if (IsDateEscape(item)) {
    OutputDateEscape(item, text);
    return 1;
  }
  return OutputFieldEscape(item);
}

int CDev::OutputCounterEscape(STextData* item, const CStringW& text) {
  // esc "CNT" increment ";" repeat esc rest. One that cannot be read fails the job: the label
  // would print without its counter.
  if (text.Mid(1, 3) != CStringW(u"CNT")) return SpecialTextFailed();
  int at = 4, increment = 0, repeat = 0;
  if (!ScanCInt(text, at, increment) || at >= text.GetLength() || text[at] != u';') return SpecialTextFailed();
  ++at;
  if (!ScanCInt(text, at, repeat)) return SpecialTextFailed();
  const int close = text.Find(static_cast<WCHAR>(pPrnProp->TextEscapeChar), 1);
  if (close < 0) return SpecialTextFailed();
  const CStringW rest = text.Mid(close + 1);
  // A counter of no digits, or of blanks only, would print nothing.
  CStringW shown = rest;
  shown.Trim();
  if (shown.IsEmpty()) return SpecialTextFailed();
  const std::vector<BYTE> field = CounterFieldBytes(rest.GetLength(), repeat, increment);
  SCounterField f;
  std::memcpy(&f, field.data(), sizeof(f));
  SetPendingCounter(&f);

  STextData derived;
  DeriveItem(derived, *item);
  SetTextGlyphs(&derived, rest.GetString(), rest.GetLength(), FirstGlyphPosition(item));
  if (!PrintTextItem(&derived)) return SpecialTextFailed();
  return 1;
}

int CDev::OutputDateEscape(STextData* item, const CStringW& text) {
  CStringW name = text.Mid(6);
  name.Trim();
  const SPrnDateFont* entry = pPrnProp->DateFonts.FindByName(name.GetString());
  if (!entry) {
    // Printed without its date, the label would not be the one asked for.
    FailJob(QV_ERROR_UNKNOWN_DATE_FONT);
    return 0;
  }
  WCHAR format[kDateFormatMax + 1] = {};
  lstrcpynW(format, entry->szFormat, kDateFormatMax + 1);
  SelectDateFont(SPendingDateFont{CStringW(format), entry->nOffset, entry->nOffsetUnit});

  CPrinterDate date(this);
  CStringW formatted;
  if (!date.FormatDateFont(formatted, CTime::GetCurrentTime(), *entry)) {
    // Its offset moves the date beyond the calendar: the label would print without it.
    FailJob(QV_ERROR_DATE_OUT_OF_RANGE);
    return 0;
  }
  if (CPrinterDate::FindUnprintableCharacter(formatted.GetString()) >= 0) {
    // A character the printer's fonts lack would print as another, or not at all.
    FailJob(QV_ERROR_DATE_UNPRINTABLE);
    return 0;
  }
  STextData derived;
  DeriveItem(derived, *item);
  SetTextGlyphs(&derived, formatted.GetString(), formatted.GetLength(), FirstGlyphPosition(item));
  if (!PrintTextItem(&derived)) return SpecialTextFailed();
  return 1;
}

int CDev::OutputFieldEscape(STextData* item) {
  const int esc = pPrnProp->TextEscapeChar;
  const int n = static_cast<int>(item->Glyphs.size());
  if (n < 2 || GlyphChar(item, 0) != esc) return 0;
  if (GlyphChar(item, 1) == esc) {
    // The page's fields file. One that is no plain file the job's owner can read cannot serve
    // a field: the instruction fails the job, where it would print nothing and leave the text
    // it may have been meant as ("@@home: ...") off the label.
    strTextEscapePath = GlyphText(item).Mid(2);
    {
      CClientIdentityScope owner(*this);
      if (!IsPlainClientFile(strTextEscapePath.GetString(), FALSE)) return SpecialTextFailed();
    }
    return 1;
  }
  if (strTextEscapePath.IsEmpty()) return 0;
  uint64_t number = 0;
  for (int i = 1; i < n; ++i) {
    const int c = GlyphChar(item, i);
    if (c < u'0' || c > u'9') break;
    number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(c - u'0'), UINT32_MAX);
  }
  CStringW key;
  key.Format(u"Field%u", static_cast<unsigned>(number));
  CStringW value;
  // A file that is missing, unreadable or no plain file, a field it lacks, and a field that is
  // no counter field of its four items fail the job: the label would print without the field.
  ReadClientProfileString(*this, strTextEscapePath, kFieldsSection, key.GetString(), u"", value, kFieldValueChars);
  if (value.IsEmpty()) return SpecialTextFailed();
  CMulString items(value.GetString(), -1);
  if (items.GetCount() < 4 || items.GetAt(0)[0] != u'C') return SpecialTextFailed();

  // Its increment and repeat count are read as the counter prefix's are: numbers that do not
  // read fail the job, where they would print the text as it stands.
  int increment = 0, repeat = 0;
  if (!ReadDecimal(items.GetAt(2), increment) || !ReadDecimal(items.GetAt(3), repeat)) return SpecialTextFailed();
  const std::vector<BYTE> field = CounterFieldBytes(0, repeat, increment);
  EscCounterField(field.data(), static_cast<DWORD>(field.size()));

  if (!BuildFontDatabase() || !pFontDatabase || item->nKind == kTextKindOwnFont) return SpecialTextFailed();
  const SFontDat* font = item->nFontIndex >= 0 ? pFontDatabase->FontAt(item->nFontIndex) : nullptr;
  if (!font) return SpecialTextFailed();
  TEXTMETRICW tm;
  GetDeviceFontMetrics(item, tm);
  LOGFONTW lf = font->lf;
  lf.lfHeight = tm.tmHeight;
  lf.lfWidth = tm.tmAveCharWidth;
  lf.lfEscapement = lf.lfOrientation = item->nQuadrant * 900;
  STextData fieldItem;
  if (!ChooseDeviceFont(&fieldItem, &lf)) return SpecialTextFailed();
  const CStringW text = items.GetAt(1);
  SetTextGlyphs(&fieldItem, text.GetString(), text.GetLength(), FirstGlyphPosition(item));
  if (!PrintTextItem(&fieldItem)) return SpecialTextFailed();
  return 1;
}

int CDev::HandleCounterFontText(STextData* item) {
  if (item && item->nKind == kTextKindCounterFont) SetCounterFromFont(item);
  return 0;
}

int CDev::SetCounterFromFont(STextData* item) {
  const int index = item->nCounterFont;
  if (index < 0 || index >= static_cast<int>(pPrnProp->CounterFonts.GetSize())) return 0;
  const SPrnCounterFont* font = pPrnProp->CounterFonts.GetAt(index);
  if (!font) return 0;
  const std::vector<BYTE> field = CounterFieldBytes(0, font->nRepeat, font->nIncrement);
  EscCounterField(field.data(), static_cast<DWORD>(field.size()));
  return 0;
}

int CDev::MergeTextItem(STextData* target, const STextData* item) {
  if (!target || !item) return 0;
  target->Glyphs.insert(target->Glyphs.end(), item->Glyphs.begin(), item->Glyphs.end());
  target->strText += item->strText;
  return 1;
}

int CDev::CollectTextItem(STextData* item) {
  if (!item) {
    FlushPendingText();
    return 0;
  }
  if (!ConcatenateSpecialTexts() || item->bDirect) return 0;
  if (PendingTexts.empty()) return StartPendingText(item);
  if (AppendPendingText(item)) return 1;
  FlushPendingText();
  return StartPendingText(item);
}

int CDev::FlushPendingText() {
  if (PendingTexts.empty()) return 1;
  const bool special = IsPendingSpecialText() != 0;
  // The held items leave the list before they print, so that nothing printed now joins them.
  std::vector<std::unique_ptr<STextData>> held;
  held.swap(PendingTexts);
  int result = 1;
  if (special) {
    STextData* first = held.front().get();
    for (size_t i = 1; i < held.size(); ++i) MergeTextItem(first, held[i].get());
    TrimTrailingBlanks(first);
    first->bDirect = 1;
    result = OutputText(first);
  } else {
    for (auto& item : held) {
      item->bDirect = 1;
      if (!OutputText(item.get())) result = 0;  // the others still print
    }
  }
  while (!held.empty()) held.pop_back();
  return result;
}

int CDev::StartPendingText(const STextData* item) {
  if (!CanStartPendingText(item)) return 0;
  auto copy = std::make_unique<STextData>();
  copy->CopyFrom(*item);
  PendingTexts.push_back(std::move(copy));
  return 1;
}

int CDev::AppendPendingText(const STextData* item) {
  if (PendingTexts.empty()) return 0;
  const STextData* last = PendingTexts.back().get();
  if (!HasSameTextAttributes(last, item) || !IsOnSameBaseline(last, item)) return 0;
  auto copy = std::make_unique<STextData>();
  copy->CopyFrom(*item);
  PendingTexts.push_back(std::move(copy));
  return 1;
}

int CDev::IsSpecialText(const STextData* item) {
  return IsBarcodeFontText(item) || IsCounterFontText(item) || IsTextEscape(item) ? 1 : 0;
}

int CDev::IsCounterFontText(const STextData* item) {
  return item && item->nKind == kTextKindCounterFont && item->nCounterFont >= 0 &&
                 item->nCounterFont < static_cast<int>(pPrnProp->CounterFonts.GetSize())
             ? 1
             : 0;
}

int CDev::StartsWithEscapeChar(const STextData* item) {
  return item && !item->Glyphs.empty() && GlyphChar(item, 0) == pPrnProp->TextEscapeChar ? 1 : 0;
}

int CDev::IsTextEscape(const STextData* item) { return IsCounterEscape(item) || IsDateEscape(item) ? 1 : 0; }

int CDev::IsCounterEscape(const STextData* item) {
  return pModel->bCounterFonts && MatchEscapeKeyword(item, u"CNT", FALSE) ? 1 : 0;
}

int CDev::IsDateEscape(const STextData* item) {
  return pModel->bDateFonts && MatchEscapeKeyword(item, u"DATE", TRUE) ? 1 : 0;
}

int CDev::IsPartialTextEscape(const STextData* item) {
  return IsPartialCounterEscape(item) || IsPartialDateEscape(item) ? 1 : 0;
}

int CDev::IsPartialCounterEscape(const STextData* item) {
  return pModel->bCounterFonts && MatchEscapeKeywordPrefix(item, u"CNT", FALSE) ? 1 : 0;
}

int CDev::IsPartialDateEscape(const STextData* item) {
  return pModel->bDateFonts && MatchEscapeKeywordPrefix(item, u"DATE", TRUE) ? 1 : 0;
}

int CDev::CanStartPendingText(const STextData* item) {
  return IsBarcodeFontText(item) || IsCounterFontText(item) || IsPartialTextEscape(item) ? 1 : 0;
}

int CDev::MatchEscapeKeyword(const STextData* item, LPCWSTR keyword, BOOL closing) {
  if (!item || !keyword) return 0;
  return MatchKeyword(static_cast<int>(item->Glyphs.size()), [&](int i) { return GlyphChar(item, i); },
                      pPrnProp->TextEscapeChar, keyword, closing);
}

int CDev::MatchEscapeKeywordPrefix(const STextData* item, LPCWSTR keyword, BOOL closing) {
  if (!item || !keyword) return 0;
  return MatchKeywordPrefix(static_cast<int>(item->Glyphs.size()), [&](int i) { return GlyphChar(item, i); },
                            pPrnProp->TextEscapeChar, keyword, closing);
}

int CDev::IsPendingSpecialText() {
  return IsPendingBarcodeFontText() || IsPendingCounterFontText() || IsPendingTextEscape(0) ? 1 : 0;
}

int CDev::IsPendingBarcodeFontText() { return !PendingTexts.empty() && IsBarcodeFontText(PendingTexts[0].get()); }

int CDev::IsPendingCounterFontText() { return !PendingTexts.empty() && IsCounterFontText(PendingTexts[0].get()); }

int CDev::IsPendingTextEscape(int n) { return IsPendingCounterEscape(n) || IsPendingDateEscape(n) ? 1 : 0; }

int CDev::IsPendingCounterEscape(int n) {
  return pModel->bCounterFonts && MatchPendingEscapeKeyword(n, u"CNT", FALSE) ? 1 : 0;
}

int CDev::IsPendingDateEscape(int n) {
  return pModel->bDateFonts && MatchPendingEscapeKeyword(n, u"DATE", TRUE) ? 1 : 0;
}

int CDev::MatchPendingEscapeKeyword(int n, LPCWSTR keyword, BOOL closing) {
  if (!keyword || n < 0 || static_cast<size_t>(n) >= PendingTexts.size()) return 0;
  int64_t count = 0;
  for (size_t i = static_cast<size_t>(n); i < PendingTexts.size(); ++i) count += static_cast<int64_t>(PendingTexts[i]->Glyphs.size());
  return MatchKeyword(static_cast<int>(std::min<int64_t>(count, INT_MAX)), [&](int i) { return GetPendingChar(n, i); },
                      pPrnProp->TextEscapeChar, keyword, closing);
}

int CDev::GetPendingChar(int n, int i) {
  if (n < 0 || i < 0) return 0;
  for (size_t k = static_cast<size_t>(n); k < PendingTexts.size(); ++k) {
    const STextData* item = PendingTexts[k].get();
    const int size = static_cast<int>(item->Glyphs.size());
    if (i < size) return GlyphChar(item, i);
    i -= size;
  }
  return 0;
}

int CDev::HasSameTextAttributes(const STextData* a, const STextData* b) {
  if (!a || !b) return 0;
  const bool same = a->nFontIndex == b->nFontIndex && a->nKind == b->nKind && a->nCounterFont == b->nCounterFont &&
                    a->Magnification.x == b->Magnification.x && a->Magnification.y == b->Magnification.y &&
                    a->Scale.x == b->Scale.x && a->Scale.y == b->Scale.y && a->ScaleBase.x == b->ScaleBase.x &&
                    a->ScaleBase.y == b->ScaleBase.y && a->nQuadrant == b->nQuadrant &&
                    a->nAttribute == b->nAttribute && a->nItalic == b->nItalic && a->nBold == b->nBold &&
                    a->nTextColor == b->nTextColor && a->nBackColor == b->nBackColor && a->nHeight == b->nHeight &&
                    a->nAveWidth == b->nAveWidth && a->nAscent == b->nAscent && a->nDescent == b->nDescent;
  if (!same) return 0;
  const LOGFONTW& x = a->LogFont;
  const LOGFONTW& y = b->LogFont;
  return x.lfHeight == y.lfHeight && x.lfWidth == y.lfWidth && x.lfEscapement == y.lfEscapement &&
                 x.lfOrientation == y.lfOrientation && x.lfWeight == y.lfWeight && x.lfItalic == y.lfItalic &&
                 x.lfUnderline == y.lfUnderline && x.lfStrikeOut == y.lfStrikeOut && x.lfCharSet == y.lfCharSet &&
                 x.lfOutPrecision == y.lfOutPrecision && x.lfClipPrecision == y.lfClipPrecision &&
                 x.lfQuality == y.lfQuality && x.lfPitchAndFamily == y.lfPitchAndFamily &&
                 SameFace(x.lfFaceName, y.lfFaceName)
             ? 1
             : 0;
}

int CDev::IsOnSameBaseline(const STextData* a, const STextData* b) {
  if (!a || !b || a->Glyphs.empty() || b->Glyphs.empty()) return 0;
  POINT pa = a->Glyphs[0].Position, pb = b->Glyphs[0].Position;
  OrientPoint(pa, -a->nQuadrant);
  OrientPoint(pb, -a->nQuadrant);
  return pa.y == pb.y ? 1 : 0;
}

int CDev::TrimTrailingBlanks(STextData* item) {
  if (!item) return 0;
  while (!item->Glyphs.empty() && std::iswspace(static_cast<wint_t>(item->Glyphs.back().nChar & 0xFFFF)))
    item->Glyphs.pop_back();
  const int glyphs = static_cast<int>(item->Glyphs.size());
  if (item->strText.GetLength() > glyphs) item->strText.Truncate(glyphs);
  return glyphs > 0 ? 1 : 0;
}
