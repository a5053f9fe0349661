// Counters of a job: the DEFINECOUNTER list printed at each page end and stepped by the copies
// (persistent counters continue from their counters file), the SETCOUNTERFIELD field that the
// next text or barcode hands to the printer as its own counter, and the counter-font check.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "driver/Dev.h"
#include "spool/CounterStore.h"
#include "spool/TextData.h"
#include "util/Orientation.h"

namespace {

constexpr int kAxisX = 1;
constexpr int kAxisY = 0;
// The counters file's values are read into 64 characters.
constexpr DWORD kCounterValueChars = 64;

int AddSat(int a, int b) { return SaturateInt(int64_t{a} + b); }

// The decimal number a text begins with (leading blanks and a sign allowed); nothing when the
// text does not begin with one or the number does not fit an int.
bool ParseLeadingInt(const CStringW& text, int& out) {
  int i = 0;
  const int n = text.GetLength();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i >= n || text[i] < u'0' || text[i] > u'9') return false;
  int64_t v = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

void CDev::ClearPendingFieldData() {
  bCounterFieldPending = 0;
  bDateFontPending = 0;
}

int CDev::GetCounterCaps(BYTE* record) {
  if (!record) return 0;
  std::memset(record, 0, 22);
  const uint16_t flags = static_cast<uint16_t>(pModel->dwFlags & 0xFFFF);
  const uint16_t repeat = static_cast<uint16_t>(pModel->nMaxCounterRepeat & 0xFFFF);
  const uint16_t capacity = static_cast<uint16_t>(pModel->nCounterCapacity & 0xFFFF);
  std::memcpy(record + 0, &flags, 2);
  record[2] = static_cast<BYTE>(pModel->nCounterParam & 0xFF);
  std::memcpy(record + 3, &pModel->nMaxCounterDecrement, 4);
  std::memcpy(record + 7, &pModel->nMaxCounterIncrement, 4);
  std::memcpy(record + 11, &repeat, 2);
  std::memcpy(record + 13, &capacity, 2);
  return 1;
}

int CDev::SetPendingCounter(const SCounterField* field) {
  if (!field) return 0;
  // Models that print one repeat count per page refuse a field with another one.
  if ((pModel->dwFlags & 0x10) && PendingCounterField.nRepeat != 0 && field->nRepeat != PendingCounterField.nRepeat)
    return 0;
  PendingCounterField = *field;
  bCounterFieldPending = 1;
  return 1;
}

int CDev::EscCounterField(const BYTE* input, DWORD size) {
  const auto field = DecodeCounterField(input, size);
  if (!field) return DamagedRecord();
  return SetPendingCounter(&*field);
}

int CDev::EscDefineCounter(const BYTE* input, DWORD size) {
  const auto definition = DecodeCounterDefRecord(input, size);
  if (!definition) return DamagedRecord();
  return DefineCounter(*definition);
}

int CDev::DefineCounter(const SCounterDefData& definition) {
  if (!EnsurePageStarted()) return 0;
  const SCounterDefRecord& r = definition.Rec;
  auto counter = std::make_unique<SCounterData>();
  SCounterData& c = *counter;
  c.nType = r.nType;
  c.strFile = AnsiToWide(definition.strFileName.c_str(), static_cast<int>(definition.strFileName.size()));
  c.strKey = AnsiToWide(definition.strKeyName.c_str(), static_cast<int>(definition.strKeyName.size()));
  // A counter that could not go on from its file, or not be stored there, would print the same
  // number again: the job fails before its page is printed.
  if (c.nType == COUNTER_PERSISTENT) {
    if (const DWORD error = CCounterStore(*this).Check(c.strFile, c.strKey)) {
      FailJob(error);
      return 0;
    }
  }
  c.nValue10 = r.nValue10;
  const std::string face = AnsiFieldText(r.szFaceName, sizeof(r.szFaceName));
  const CStringW wideFace = AnsiToWide(face.c_str(), static_cast<int>(face.size()));
  lstrcpynW(c.szFaceName, wideFace.GetString(), LF_FACESIZE);
  c.nCharWidth = MmToDots(r.nCharWidth, kAxisX);
  c.nCharHeight = MmToDots(r.nCharHeight, kAxisY);
  c.x = AddSat(MmToDots(r.x, kAxisX), EscapeOrigin.x);
  c.y = AddSat(MmToDots(r.y, kAxisY), EscapeOrigin.y);
  c.nRotation = r.nRotation;
  c.nValue66 = r.nValue66;
  c.nValue70 = r.nValue70;
  // More places than any label holds are cut; none or fewer mean the number as it is.
  c.nDigits = std::clamp(static_cast<int>(r.nDigits), 0, kMaxCounterDigits);
  c.chFill = static_cast<WCHAR>(static_cast<int16_t>(static_cast<signed char>(r.chFill)));
  c.nValue = r.nStart;
  c.nStep = r.nStep;
  c.nPerStep = r.nPerStep;
  c.bWrap = r.bWrap;
  c.nLimit = r.nLimit;
  c.nRestart = r.nStart;
  Counters.push_back(std::move(counter));
  return 1;
}

int CDev::NumberCounters() {
  int number = 0;
  for (auto& c : Counters)
    if (!c->bDeferred) c->nNumber = ++number;
  return 1;
}

int CDev::PrintCounters() {
  for (auto& c : Counters) {
    if (c->bDeferred) continue;
    if (!PrintCounter(c.get())) return 0;
  }
  return 1;
}

int CDev::PrintDeferredCounters() {
  for (auto& c : Counters) {
    if (!c->bDeferred) continue;
    if (!PrintCounter(c.get())) return 0;
  }
  return 1;
}

int CDev::RefreshCounters() { return 1; }

int CDev::PrintCounter(SCounterData* counter) {
  if (!counter) return 0;
  // The counter keeps its own labels per step; a page's first counter field takes its repeat
  // count, so that models with one repeat count per page refuse a different one.
  if (PendingCounterField.nRepeat == 0) PendingCounterField.nRepeat = static_cast<int16_t>(std::clamp(counter->nPerStep, 0, 32767));

  LOGFONTW lf = {};
  lf.lfHeight = counter->nCharHeight;
  lf.lfWidth = counter->nCharWidth;
  lf.lfEscapement = counter->nRotation;
  lf.lfOrientation = counter->nRotation;
  lstrcpynW(lf.lfFaceName, counter->szFaceName, LF_FACESIZE);
  STextData item;
  if (!ChooseDeviceFont(&item, &lf)) return 0;

  CStringW text;
  if (!FormatCounter(counter, text)) return 0;
  // A fill the font cannot print is refused rather than sent as an unknown character.
  const SFontDat* font = pFontDatabase ? pFontDatabase->FontAt(item.nFontIndex) : nullptr;
  if (font && font->LastChar > font->FirstChar && counter->nDigits > 0 &&
      (counter->chFill < font->FirstChar || counter->chFill > font->LastChar))
    return 0;

  TEXTMETRICW tm;
  GetDeviceFontMetrics(&item, tm);
  POINT offset = {0, tm.tmAscent};
  OrientPoint(offset, item.nQuadrant);
  const POINT start = {AddSat(counter->x, offset.x), AddSat(counter->y, offset.y)};
  SetTextGlyphs(&item, text.GetString(), text.GetLength(), start);
  PrintTextItem(&item);
  return 1;
}

int CDev::FormatCounter(SCounterData* counter, CStringW& text) {
  if (counter->nType == COUNTER_PERSISTENT) {
    CStringW stored;
    bool found = false;
    if (const DWORD error = CCounterStore(*this).Read(counter->strFile, counter->strKey, stored, found)) {
      FailJob(error);
      return 0;
    }
    if (!found) stored = text;
    stored.Truncate(std::min<int>(stored.GetLength(), kCounterValueChars - 1));
    int value = 0;
    if (ParseLeadingInt(stored, value)) counter->nValue = value;
  }
  text.Format(u"%i", counter->nValue);
  const int digits = std::clamp(counter->nDigits, 0, kMaxCounterDigits);
  if (digits == 0) return 1;
  if (text.GetLength() < digits) {
    const int pad = digits - text.GetLength();
    text = CStringW(counter->chFill, pad) + text;
    // With a zero fill the sign goes in front: -5 in four places is -005.
    if (text[pad] == u'-' && counter->chFill == u'0') {
      text.SetAt(pad, u'0');
      text.SetAt(0, u'-');
    }
  } else {
    text.Truncate(digits);
  }
  return 1;
}

int CDev::StepCounters(int copies) {
  for (auto& c : Counters)
    if (!StepCounter(c.get(), copies)) return 0;
  return 1;
}

int CDev::StepCounter(SCounterData* counter, int copies) {
  if (!counter) return 0;
  const int before = counter->nValue;
  for (int i = 0; i < copies; ++i) {
    counter->nLabelCount = AddSat(counter->nLabelCount, 1);
    if (static_cast<uint32_t>(counter->nLabelCount) < static_cast<uint32_t>(counter->nPerStep)) continue;
    counter->nLabelCount = 0;
    counter->nValue = AddSat(counter->nValue, counter->nStep);
    const bool above = counter->bWrap && counter->nStep > 0 && counter->nValue > counter->nLimit;
    const bool below = counter->nStep < 0 && counter->nValue < counter->nLimit;
    if (above || below) counter->nValue = counter->nRestart;
  }
  if (counter->nType == COUNTER_PERSISTENT && counter->nValue != before) {
    CStringW value;
    value.Format(u"%i", counter->nValue);
    // A value that cannot be stored fails the job: the next one would repeat this number.
    if (const DWORD error = CCounterStore(*this).Write(counter->strFile, counter->strKey, value)) {
      FailJob(error);
      return 0;
    }
  }
  return 1;
}

void CDev::FreeCounters() { Counters.clear(); }

int CDev::SelectDateFont(const SPendingDateFont& selection) {
  PendingDateFont = selection;
  bDateFontPending = 1;
  return 1;
}

int CDev::ValidateCounterFont(SPrnCounterFont& entry) {
  int changed = 0;
  const int64_t low = -int64_t{pModel->nMaxCounterDecrement};
  const int64_t high = pModel->nMaxCounterIncrement;
  const int64_t increment = std::clamp<int64_t>(entry.nIncrement, std::min(low, high), high);
  if (increment != entry.nIncrement) {
    entry.nIncrement = static_cast<int32_t>(increment);
    changed = 1;
  }
  if (entry.nRepeat == 0) {
    entry.nRepeat = 1;
    changed = 1;
  } else if (static_cast<uint32_t>(entry.nRepeat) > static_cast<uint32_t>(pModel->nMaxCounterRepeat)) {
    entry.nRepeat = pModel->nMaxCounterRepeat;
    changed = 1;
  }
  return changed;
}
