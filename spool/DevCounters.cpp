// Counters of a job: the DEFINECOUNTER list printed at each page end and stepped by the copies
// (persistent counters continue from their counters file, which moves past a page's labels
// before the page prints, and takes them back when the job printed nothing; a page the printer
// copies prints the counter as the printer's serial field), the SETCOUNTERFIELD field that the
// next text or barcode hands to the printer as its own counter, and the counter-font check.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/EventLog.h"
#include "spool/CounterStore.h"
#include "spool/TextData.h"
#include "util/Orientation.h"

namespace {

constexpr int kAxisX = 1;
constexpr int kAxisY = 0;

int AddSat(int a, int b) { return SaturateInt(int64_t{a} + b); }

// The value steps, and returns to the restart value past the limit (falling counters whatever
// their wrap flag says).
void StepValue(SCounterData& c) {
  c.nValue = AddSat(c.nValue, c.nStep);
  const bool above = c.bWrap && c.nStep > 0 && c.nValue > c.nLimit;
  const bool below = c.nStep < 0 && c.nValue < c.nLimit;
  if (above || below) c.nValue = c.nRestart;
}

// One label printed: at labels per step (compared unsigned, so that 0 steps on every label)
// the value steps.
void StepLabel(SCounterData& c) {
  c.nLabelCount = AddSat(c.nLabelCount, 1);
  if (static_cast<uint32_t>(c.nLabelCount) < static_cast<uint32_t>(c.nPerStep)) return;
  c.nLabelCount = 0;
  StepValue(c);
}

// The counter's value in its places; false when it needs more of them than it has, where
// cutting it would print a number that was printed before.
bool CounterText(const SCounterData& c, CStringW& text) {
  text.Format(u"%i", c.nValue);
  const int digits = std::clamp(c.nDigits, 0, kMaxCounterDigits);
  if (digits == 0 || text.GetLength() == digits) return true;
  if (text.GetLength() > digits) return false;
  const int pad = digits - text.GetLength();
  text = CStringW(c.chFill, pad) + text;
  // With a zero fill the sign goes in front: -5 in four places is -005.
  if (text[pad] == u'-' && c.chFill == u'0') {
    text.SetAt(pad, u'0');
    text.SetAt(0, u'-');
  }
  return true;
}

// Whether the page's labels can print the counter from its present state: every value fits
// its places, and on a page the printer copies (a serial field it steps) the values are the
// ones the printer counts: never below 0, zeros or blanks as fill (the printer shows leading
// zeros as blanks), no return to the restart value.
DWORD CheckPageLabels(const SCounterData& counter, int copies, int& failedValue) {
  SCounterData c = counter;
  const int perStep = std::max(c.nPerStep, 1);
  CStringW first;
  for (int i = 0; i < copies; ++i) {
    CStringW text;
    failedValue = c.nValue;
    if (!CounterText(c, text)) return QV_ERROR_COUNTER_OVERFLOW;
    if (copies > 1) {
      if (i == 0) first = text;
      const int64_t counted = int64_t{counter.nValue} + int64_t{counter.nStep} * (i / perStep);
      CStringW bare;
      bare.Format(u"%i", c.nValue);
      const bool otherFill = bare.GetLength() < text.GetLength() && c.chFill != u'0' && c.chFill != u' ';
      if (c.nValue != counted || c.nValue < 0 || otherFill || text.GetLength() != first.GetLength())
        return QV_ERROR_COUNTER_COPIES;
    }
    StepLabel(c);
  }
  return ERROR_SUCCESS;
}

// What the job took of the counter's file and key (names that differ in case are one counter).
std::vector<SCounterReservation>::iterator FindReservation(std::vector<SCounterReservation>& taken, const SCounterData& c) {
  return std::find_if(taken.begin(), taken.end(), [&](const SCounterReservation& r) {
    return r.strFile.CompareNoCase(c.strFile.GetString()) == 0 && r.strKey.CompareNoCase(c.strKey.GetString()) == 0;
  });
}

// The counter in the driver's messages: its key and file, or its place on the page.
CStringW CounterName(const SCounterData& c) {
  CStringW name;
  if (c.nType == COUNTER_PERSISTENT)
    name.Format(u"'%s' of the counters file '%s'", c.strKey.GetString(), c.strFile.GetString());
  else
    name.Format(u"number %i of the page", c.nNumber);
  return name;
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
  // Models that print one repeat count per page refuse a field with another one, and the job
  // fails: the printer would step both counters after the same number of labels.
  if ((pModel->dwFlags & 0x10) && PendingCounterField.nRepeat != 0 && field->nRepeat != PendingCounterField.nRepeat) {
    FailJob(QV_ERROR_COUNTER_REPEAT);
    return 0;
  }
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
  // number again: the job fails before its page is printed. The file is read and moved once
  // the page's labels are known (PrintCounter); a job checks it at its first page.
  if (c.nType == COUNTER_PERSISTENT && FindReservation(CounterReservations, c) == CounterReservations.end()) {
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
  // A counter prints as itself: a counter field or date font left pending is not its own.
  ClearPendingFieldData();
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
  CStringW itemName(u"The counter ");
  itemName += CounterName(*counter);
  if (!MapItemFace(lf, itemName.GetString()) || !ChooseDeviceFont(&item, &lf)) return 0;
  // A fill the font cannot print is refused rather than sent as an unknown character.
  const SFontDat* font = pFontDatabase ? pFontDatabase->FontAt(item.nFontIndex) : nullptr;
  if (font && font->LastChar > font->FirstChar && counter->nDigits > 0 &&
      (counter->chFill < font->FirstChar || counter->chFill > font->LastChar))
    return 0;

  // A page the printer copies steps the counter in the printer, one value a step, as the
  // driver would have stepped it; on a model that steps all serials of a label alike, only
  // after as many labels as the page's other serials.
  const int copies = std::max<int>(static_cast<int16_t>(DevModePublic(pDevMode.get())->dmCopies), 1);
  if (copies > 1 && (pModel->dwFlags & 0x10) && PendingCounterField.nRepeat != 0 &&
      PendingCounterField.nRepeat != std::clamp(counter->nPerStep, 1, 32767)) {
    FailJob(QV_ERROR_COUNTER_REPEAT);
    return 0;
  }
  // The page's labels are taken (from the counters file) before any of them prints.
  if (!ReserveCounter(counter, copies)) return 0;
  CStringW text;
  if (!FormatCounter(counter, text)) return 0;
  SCounterData serial;
  if (copies > 1) {
    serial.nDigits = text.GetLength();
    serial.nStep = counter->nStep;
    serial.nPerStep = std::max(counter->nPerStep, 1);
    item.pCounterData = &serial;
  }

  TEXTMETRICW tm;
  GetDeviceFontMetrics(&item, tm);
  POINT offset = {0, tm.tmAscent};
  OrientPoint(offset, item.nQuadrant);
  const POINT start = {AddSat(counter->x, offset.x), AddSat(counter->y, offset.y)};
  SetTextGlyphs(&item, text.GetString(), text.GetLength(), start);
  PrintTextItem(&item);
  return 1;
}

int CDev::ReserveCounter(SCounterData* counter, int copies) {
  if (!counter) return 0;
  copies = std::max(copies, 1);
  int failedValue = 0;
  // The state the page starts from: a page the printer copies begins a step of its own (the
  // printer cannot finish one that an earlier page began); the labels left of it are skipped.
  auto begin = [&](SCounterData& c) {
    if (copies > 1 && c.nLabelCount != 0 && c.nPerStep > 1) {
      c.nLabelCount = 0;
      StepValue(c);
    }
    return CheckPageLabels(c, copies, failedValue);
  };
  DWORD error = ERROR_SUCCESS;
  if (counter->nType != COUNTER_PERSISTENT) {
    error = begin(*counter);
  } else {
    // The file moves by the page's labels before the page prints: a job that stops after this
    // may skip numbers, never print one twice; a job beside it takes the numbers after these.
    error = CCounterStore(*this).Update(
        counter->strFile, counter->strKey,
        [&](const std::optional<CCounterStore::SState>& stored, std::optional<CCounterStore::SState>& store) -> DWORD {
          SCounterData c = *counter;
          if (stored) {
            c.nValue = stored->nValue;
            c.nLabelCount = stored->nLabels;
          }
          const CCounterStore::SState held{c.nValue, c.nLabelCount};
          if (const DWORD refused = begin(c)) return refused;
          counter->nValue = c.nValue;
          counter->nLabelCount = c.nLabelCount;
          for (int i = 0; i < copies; ++i) StepLabel(c);
          store = CCounterStore::SState{c.nValue, c.nLabelCount};
          // The job's first numbers of the counter say what it held before the job.
          auto taken = FindReservation(CounterReservations, *counter);
          if (taken == CounterReservations.end())
            taken = CounterReservations.insert(CounterReservations.end(),
                                               {counter->strFile, counter->strKey, held.nValue, held.nLabels, 0, 0});
          taken->nStoredValue = c.nValue;
          taken->nStoredLabels = c.nLabelCount;
          return ERROR_SUCCESS;
        });
  }
  if (error == QV_ERROR_COUNTER_OVERFLOW)
    LogDriverEvent(TRUE, u"The counter %s reaches %i, which does not fit its %i places: the job is not printed",
                   CounterName(*counter).GetString(), failedValue, counter->nDigits);
  if (error == QV_ERROR_COUNTER_COPIES)
    LogDriverEvent(TRUE,
                   u"The counter %s cannot be stepped by the printer over %i copies from %i (a value below 0, a fill "
                   u"other than 0 or blanks, or a return to its restart value): the job is not printed",
                   CounterName(*counter).GetString(), copies, failedValue);
  if (error == QV_ERROR_COUNTER_VALUE)
    LogDriverEvent(TRUE, u"The counter %s holds a value that is no number: the job is not printed and the file is kept",
                   CounterName(*counter).GetString());
  if (error) {
    FailJob(error);
    return 0;
  }
  return 1;
}

void CDev::ReleaseCounters() {
  for (const SCounterReservation& r : CounterReservations) {
    // The numbers go back only while no other job has moved the counter since.
    const CCounterStore::SState ours{r.nStoredValue, r.nStoredLabels};
    CCounterStore(*this).Update(
        r.strFile, r.strKey,
        [&](const std::optional<CCounterStore::SState>& stored, std::optional<CCounterStore::SState>& store) -> DWORD {
          if (stored == ours) store = CCounterStore::SState{r.nHeldValue, r.nHeldLabels};
          return ERROR_SUCCESS;
        });
  }
  CounterReservations.clear();
}

int CDev::FormatCounter(SCounterData* counter, CStringW& text) {
  return counter && CounterText(*counter, text) ? 1 : 0;
}

int CDev::StepCounters(int copies) {
  for (auto& c : Counters)
    if (!StepCounter(c.get(), copies)) return 0;
  return 1;
}

int CDev::StepCounter(SCounterData* counter, int copies) {
  if (!counter) return 0;
  // A counter's file already holds the state after the page (ReserveCounter).
  for (int i = 0; i < copies; ++i) StepLabel(*counter);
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
