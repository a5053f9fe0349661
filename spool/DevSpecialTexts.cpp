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
#include "driver/EventLog.h"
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

bool IsBlank(const CStringW& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (!std::iswspace(static_cast<wint_t>(text[i])) && text[i] != 0xA0) return false;
  return true;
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

int CDev::SpecialTextFailed(const CStringW& text, const CStringW& why, DWORD error) {
  // The first reason of a job is the one it fails with, and the one told.
  if (!dwJobError) {
    const CStringW event = CStringW(kSpecialTextEventPrefix) + QuotedItem(u"the text", text.Str()) + u" " + why +
                           u"; the job is not printed";
    LogDriverEvent(TRUE, u"%s", event.GetString());
  }
  FailJob(error);
  return 1;
}

LPCWSTR CDev::ReadCounterPrefix(const CStringW& text, int esc, int& increment, int& repeat, int& rest) {
  // esc "CNT" increment ";" repeat esc, the numbers read as %i reads them.
  if (text.Mid(1, 3) != CStringW(u"CNT")) return u"is no counter (esc \"CNT\" step \";\" labels per step esc digits)";
  int at = 4;
  if (!ScanCInt(text, at, increment) || at >= text.GetLength() || text[at] != u';' || !ScanCInt(text, ++at, repeat))
    return u"has a counter step or labels per step that does not read as a number";
  const int close = text.Find(static_cast<WCHAR>(esc), 1);
  if (close < 0) return u"lacks the escape character that ends its counter's numbers";
  rest = close + 1;
  // A counter of no digits, or of blanks only, would print nothing.
  if (IsBlank(text.Mid(rest))) return u"has no digits behind its counter's numbers, only blanks or nothing";
  return nullptr;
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
  int increment = 0, repeat = 0, restAt = 0;
  if (LPCWSTR why = ReadCounterPrefix(text, pPrnProp->TextEscapeChar, increment, repeat, restAt))
    return SpecialTextFailed(text, why);
  const CStringW rest = text.Mid(restAt);
  const std::vector<BYTE> field = CounterFieldBytes(rest.GetLength(), repeat, increment);
  SCounterField f;
  std::memcpy(&f, field.data(), sizeof(f));
  SetPendingCounter(&f);

  STextData derived;
  DeriveItem(derived, *item);
  SetTextGlyphs(&derived, rest.GetString(), rest.GetLength(), FirstGlyphPosition(item));
  if (!PrintTextItem(&derived)) return SpecialTextFailed(text, u"cannot be printed");
  return 1;
}

int CDev::OutputDateEscape(STextData* item, const CStringW& text) {
  CStringW name = text.Mid(6);
  name.Trim();
  const SPrnDateFont* entry = pPrnProp->DateFonts.FindByName(name.GetString());
  if (!entry) {
    // Printed without its date, the label would not be the one asked for.
    SpecialTextFailed(text, u"names the date font \"" + name + u"\", which the printer does not have",
                      QV_ERROR_UNKNOWN_DATE_FONT);
    return 0;
  }
  WCHAR format[kDateFormatMax + 1] = {};
  lstrcpynW(format, entry->szFormat, kDateFormatMax + 1);
  SelectDateFont(SPendingDateFont{CStringW(format), entry->nOffset, entry->nOffsetUnit});

  CPrinterDate date(this);
  CStringW formatted;
  if (!date.FormatDateFont(formatted, CTime::GetCurrentTime(), *entry)) {
    // Its offset moves the date beyond the calendar: the label would print without it.
    SpecialTextFailed(text, u"gives a date beyond the years 1970 to 3000", QV_ERROR_DATE_OUT_OF_RANGE);
    return 0;
  }
  if (CPrinterDate::FindUnprintableCharacter(formatted.GetString()) >= 0) {
    // A character the printer's fonts lack would print as another, or not at all.
    SpecialTextFailed(text, u"gives a date with a character outside Latin-1", QV_ERROR_DATE_UNPRINTABLE);
    return 0;
  }
  // A format of literal blanks gives a date that prints nothing.
  if (IsBlank(formatted))
    return SpecialTextFailed(text, u"gives a date of blanks only (the date font's format \"" + CStringW(format) + u"\")");
  STextData derived;
  DeriveItem(derived, *item);
  SetTextGlyphs(&derived, formatted.GetString(), formatted.GetLength(), FirstGlyphPosition(item));
  if (!PrintTextItem(&derived)) return SpecialTextFailed(text, u"cannot be printed");
  return 1;
}

int CDev::OutputFieldEscape(STextData* item) {
  const int esc = pPrnProp->TextEscapeChar;
  const int n = static_cast<int>(item->Glyphs.size());
  if (n < 2 || GlyphChar(item, 0) != esc) return 0;
  const CStringW escape = GlyphText(item);
  if (GlyphChar(item, 1) == esc) {
    // The page's fields file. One that is no plain file the job's owner can read cannot serve
    // a field: the instruction fails the job, where it would print nothing and leave the text
    // it may have been meant as ("@@home: ...") off the label.
    strTextEscapePath = escape.Mid(2);
    {
      CClientIdentityScope owner(*this);
      if (!IsPlainClientFile(strTextEscapePath.GetString(), FALSE))
        return SpecialTextFailed(escape, u"names a fields file that is no plain file this user can read");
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
  const CStringW field = u"names " + key + u" of the fields file";
  if (value.IsEmpty()) return SpecialTextFailed(escape, field + u", which the file lacks or leaves empty");
  CMulString items(value.GetString(), -1);
  if (items.GetCount() < 4 || items.GetAt(0)[0] != u'C')
    return SpecialTextFailed(escape, field + u", which is no counter field (|C|text|step|labels per step)");

  // Its increment and repeat count are read as the counter prefix's are: numbers that do not
  // read fail the job, where they would print the text as it stands.
  int increment = 0, repeat = 0;
  if (!ReadDecimal(items.GetAt(2), increment) || !ReadDecimal(items.GetAt(3), repeat))
    return SpecialTextFailed(escape, field + u", whose step or labels per step does not read as a number");
  // A field of no text, or of blanks only, would print nothing.
  const CStringW text = items.GetAt(1);
  if (IsBlank(text)) return SpecialTextFailed(escape, field + u", whose text is blanks only or nothing");
  const std::vector<BYTE> counter = CounterFieldBytes(0, repeat, increment);
  EscCounterField(counter.data(), static_cast<DWORD>(counter.size()));

  if (!BuildFontDatabase() || !pFontDatabase || item->nKind == kTextKindOwnFont)
    return SpecialTextFailed(escape, u"is in no printer font, which its field needs");
  const SFontDat* font = item->nFontIndex >= 0 ? pFontDatabase->FontAt(item->nFontIndex) : nullptr;
  if (!font) return SpecialTextFailed(escape, u"is in no printer font, which its field needs");
  TEXTMETRICW tm;
  GetDeviceFontMetrics(item, tm);
  LOGFONTW lf = font->lf;
  lf.lfHeight = tm.tmHeight;
  lf.lfWidth = tm.tmAveCharWidth;
  lf.lfEscapement = lf.lfOrientation = item->nQuadrant * 900;
  STextData fieldItem;
  if (!ChooseDeviceFont(&fieldItem, &lf)) return SpecialTextFailed(escape, u"is in no printer font, which its field needs");
  SetTextGlyphs(&fieldItem, text.GetString(), text.GetLength(), FirstGlyphPosition(item));
  if (!PrintTextItem(&fieldItem)) return SpecialTextFailed(escape, field + u", which cannot be printed");
  return 1;
}

int CDev::HandleCounterFontText(STextData* item) {
  if (!item || item->nKind != kTextKindCounterFont) return 0;
  // A counter of blanks only has no digits to step: the label would print without it.
  if (IsCounterFontText(item) && IsBlank(GlyphText(item))) {
    const SPrnCounterFont* font = pPrnProp->CounterFonts.GetAt(item->nCounterFont);
    const CStringW name = font ? PrnFieldText(font->szName) : CStringW();
    return SpecialTextFailed(GlyphText(item), u"in the counter font \"" + name + u"\" is blanks only: a counter of no digits");
  }
  SetCounterFromFont(item);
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
