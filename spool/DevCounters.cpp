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
// their wrap flag says; one that falls below the smallest int is below any limit). False when a
// rising counter that does not wrap would step past the largest value an int holds (`reached`
// gets that value): its next label has no number, and the counter has outgrown its places as
// one past its digits has.
bool StepValue(SCounterData& c, int64_t* reached = nullptr) {
  const int64_t next = int64_t{c.nValue} + c.nStep;
  const bool above = c.bWrap && c.nStep > 0 && next > c.nLimit;
  const bool below = c.nStep < 0 && next < c.nLimit;
  if (above || below) {
    c.nValue = c.nRestart;
    return true;
  }
  if (next > INT32_MAX) {
    if (reached) *reached = next;
    c.nValue = INT32_MAX;
    return false;
  }
  c.nValue = static_cast<int>(next);
  return true;
}

// One label printed: at labels per step (compared unsigned, so that 0 steps on every label)
// the value steps.
bool StepLabel(SCounterData& c, int64_t* reached = nullptr) {
  c.nLabelCount = AddSat(c.nLabelCount, 1);
  if (static_cast<uint32_t>(c.nLabelCount) < static_cast<uint32_t>(c.nPerStep)) return true;
  c.nLabelCount = 0;
  return StepValue(c, reached);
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
// zeros as blanks), no return to the restart value. With `after`, the counter must also step
// past the page's last label (a counter whose next value is kept in its file), and `after`
// gets the state that follows the page.
DWORD CheckPageLabels(const SCounterData& counter, int copies, int64_t& failedValue, SCounterData* after = nullptr) {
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
    if (!StepLabel(c, &failedValue) && (after || i + 1 < copies)) return QV_ERROR_COUNTER_OVERFLOW;
  }
  if (after) *after = c;
  return ERROR_SUCCESS;
}

// The state a page the printer copies starts from: it begins a step of its own (the printer
// cannot finish one that an earlier page began), and the labels left of that step are skipped.
// Answers the labels skipped, or -1 when the counter cannot step.
int BeginCopiedPage(SCounterData& c, int copies, int64_t& failedValue) {
  int skipped = 0;
  if (copies <= 1 || c.nPerStep <= 1) return 0;
  while (c.nLabelCount != 0) {
    if (!StepLabel(c, &failedValue)) return -1;
    ++skipped;
  }
  return skipped;
}

// The most labels a job takes of a counter at once beyond those of the page in hand (all the
// copies of a page printed a copy at a time): what a crash of the job, or another job on the
// counter, may skip.
constexpr int kMaxCounterBlock = 1024;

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

// Gives the reservation's numbers back from `from` on, while its file holds what the job
// stored (no other job has moved the counter since); whether it did.
bool GiveCounterBack(CDev& dev, SCounterReservation& r, const CCounterStore::SState& from) {
  const CCounterStore::SState ours{r.nStoredValue, r.nStoredLabels};
  bool given = false;
  CCounterStore(dev).Update(
      r.strFile, r.strKey,
      [&](const std::optional<CCounterStore::SState>& stored, std::optional<CCounterStore::SState>& store) -> DWORD {
        given = stored == ours;
        if (given) store = from;
        return ERROR_SUCCESS;
      },
      // Numbers given back and lost in a crash are skipped, never printed twice.
      QvDurability::Deferred);
  if (given) {
    r.nStoredValue = from.nValue;
    r.nStoredLabels = from.nLabels;
    r.nLeft = 0;
  }
  return given;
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
  bPageSerialField = 1;
  return 1;
}

int CDev::EscCounterField(const BYTE* input, DWORD size) {
  const auto field = DecodeCounterField(input, size);
  // Its last seven bytes are zero: another record read as a counter field (a line's, a
  // barcode's) would make the next object a serial and lose what the record drew.
  if (!field || std::any_of(std::begin(field->Reserved8), std::end(field->Reserved8), [](BYTE b) { return b != 0; }))
    return DamagedRecord();
  return SetPendingCounter(&*field);
}

int CDev::CheckPageSerials(int copies) {
  for (const SPageSerial& s : PageSerials) {
    // The printer steps the text's rightmost number in its places, the blanks before it among
    // them (a number filled with blanks grows into them).
    const CStringW& t = s.strText;
    int end = t.GetLength();
    while (end > 0 && !(t[end - 1] >= u'0' && t[end - 1] <= u'9')) --end;
    int begin = end;
    while (begin > 0 && t[begin - 1] >= u'0' && t[begin - 1] <= u'9') --begin;
    int64_t value = 0;
    for (int i = begin; i < end && i < begin + 18; ++i) value = value * 10 + (t[i] - u'0');
    int places = std::min(end - begin, 18);
    for (int i = begin; i > 0 && t[i - 1] == u' ' && places < 18; --i) ++places;
    int64_t room = 1;
    for (int i = 0; i < places; ++i) room *= 10;
    const int64_t last = value + int64_t{s.nStep} * ((copies - 1) / std::max(s.nPerStep, 1));
    if (end > 0 && last >= 0 && last < room) continue;
    if (end == 0)
      LogDriverEvent(TRUE, u"The counter field of the text '%s' has no number the printer could step over %i copies: the job is not printed",
                     t.GetString(), copies);
    else
      LogDriverEvent(TRUE,
                     u"The counter field of the text '%s' reaches %lld over %i copies, which does not fit its %i places: the job is not printed",
                     t.GetString(), static_cast<long long>(last), copies, places);
    FailJob(QV_ERROR_COUNTER_OVERFLOW);
    return 0;
  }
  return 1;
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
  // A fill byte of 0 is the record's default, "0": what an application that zeroes its record
  // and sets no fill means.
  c.chFill = r.chFill == 0 ? u'0' : static_cast<WCHAR>(static_cast<int16_t>(static_cast<signed char>(r.chFill)));
  c.nValue = r.nStart;
  c.nStep = r.nStep;
  c.nPerStep = r.nPerStep;
  c.bWrap = r.bWrap;
  c.nLimit = r.nLimit;
  c.nRestart = r.nStart;
  // A page a copy's further copies print a plain counter's values of those labels (a persistent
  // one goes on from its file).
  if (c.nType != COUNTER_PERSISTENT)
    for (int i = 0; i < nPageCopy; ++i) StepLabel(c);
  Counters.push_back(std::move(counter));
  return 1;
}

int CDev::NeedsPageACopy() {
  if (bPageRecordsLost || bPageSerialField) return 0;
  // The counters the printer cannot step over copies, as a label description's are decided;
  // and a value below 0, which an application's counter may start from (the printer counts
  // from 0 up).
  return std::any_of(Counters.begin(), Counters.end(), [](const std::unique_ptr<SCounterData>& c) {
    return c->bWrap || c->nStep < 0 || (c->chFill != u'0' && c->chFill != u' ') || c->nPerStep > 1 || c->nValue < 0;
  });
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
  item.bCounterNumber = 1;
  CStringW itemName(u"The counter ");
  itemName += CounterName(*counter);
  if (!MapItemFace(lf, itemName.GetString())) return 0;
  if (!ChooseDeviceFont(&item, &lf)) {
    LogDriverEvent(TRUE, u"The counter %s cannot print: the printer has no device font of the face '%s': the job is not printed",
                   CounterName(*counter).GetString(), counter->szFaceName);
    FailJob(QV_ERROR_COUNTER_UNPRINTABLE);
    return 0;
  }
  // A fill the font cannot print (a control character, a character outside the font) is
  // refused rather than sent as an unknown character, and the job fails naming the counter.
  const SFontDat* font = pFontDatabase ? pFontDatabase->FontAt(item.nFontIndex) : nullptr;
  const WCHAR fill = counter->chFill;
  const bool outside = font && font->LastChar > font->FirstChar && (fill < font->FirstChar || fill > font->LastChar);
  if (counter->nDigits > 0 && (fill < 0x20 || fill == 0x7F || outside)) {
    LogDriverEvent(TRUE, u"The counter %s cannot print: its fill character %i is none its font prints: the job is not printed",
                   CounterName(*counter).GetString(), static_cast<int>(static_cast<int16_t>(fill)));
    FailJob(QV_ERROR_COUNTER_UNPRINTABLE);
    return 0;
  }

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
  int64_t failedValue = 0;
  DWORD error = ERROR_SUCCESS;
  // A counter placed again on the page (the same file and key: a ticket and its stub) prints
  // the value its first place took, stepped as that place steps: one counter, one number a
  // label, and the file moves by the page's labels once.
  const auto samePage = std::find_if(Counters.begin(), Counters.end(), [&](const std::unique_ptr<SCounterData>& other) {
    return other.get() != counter && other->bReserved && other->nType == COUNTER_PERSISTENT &&
           other->strFile.CompareNoCase(counter->strFile.GetString()) == 0 &&
           other->strKey.CompareNoCase(counter->strKey.GetString()) == 0;
  });
  if (counter->nType != COUNTER_PERSISTENT) {
    error = CheckPageLabels(*counter, copies, failedValue);
  } else if (samePage != Counters.end()) {
    const SCounterData& first = **samePage;
    counter->nValue = first.nValue;
    counter->nLabelCount = first.nLabelCount;
    counter->nStep = first.nStep;
    counter->nPerStep = first.nPerStep;
    counter->bWrap = first.bWrap;
    counter->nLimit = first.nLimit;
    counter->nRestart = first.nRestart;
    error = CheckPageLabels(*counter, copies, failedValue);
  } else {
    // The job takes its labels from the file in blocks, before they print: a block of the
    // page's labels first (of every copy of a page printed a copy at a time), and then, while
    // the file holds what the job stored, twice the last one (at most kMaxCounterBlock beyond
    // the page's), so that a long job moves the file a few times and gives back what it did not
    // print at its end (SyncCounters). Every other job sees a move at once and takes numbers
    // after the block. Each move's content is on the disk before the file takes its place, and
    // the folder's names before anything of the job goes to the printer (SyncCounters), once a
    // job: a crash before may lose a move, but none of its numbers had printed.
    auto taken = FindReservation(CounterReservations, *counter);
    SCounterData c = *counter;
    bool fromBlock = false;
    if (taken != CounterReservations.end()) {
      c.nValue = taken->nNextValue;
      c.nLabelCount = taken->nNextLabels;
      SCounterData probe = c;
      const int skipped = BeginCopiedPage(probe, copies, failedValue);
      fromBlock = skipped >= 0 && skipped + copies <= taken->nLeft;
    }
    if (fromBlock) {
      const int skipped = BeginCopiedPage(c, copies, failedValue);
      SCounterData after;
      error = CheckPageLabels(c, copies, failedValue, &after);
      if (!error) {
        taken->nLeft -= skipped + copies;
        taken->nNextValue = after.nValue;
        taken->nNextLabels = after.nLabelCount;
        counter->nValue = c.nValue;
        counter->nLabelCount = c.nLabelCount;
      }
    } else {
      error = CCounterStore(*this).Update(
          counter->strFile, counter->strKey,
          [&](const std::optional<CCounterStore::SState>& stored, std::optional<CCounterStore::SState>& store) -> DWORD {
            SCounterData from = *counter;
            if (stored) {
              from.nValue = stored->nValue;
              from.nLabelCount = stored->nLabels;
            }
            const CCounterStore::SState held{from.nValue, from.nLabelCount};
            const bool ours = taken != CounterReservations.end() &&
                              stored == CCounterStore::SState{taken->nStoredValue, taken->nStoredLabels};
            // The file still holds the job's block: the block goes on from its unused labels.
            // Another job moved it: those are skipped, and the job goes on from the file.
            if (ours) {
              from.nValue = taken->nNextValue;
              from.nLabelCount = taken->nNextLabels;
            }
            SCounterData at = from;
            const int skipped = BeginCopiedPage(at, copies, failedValue);
            if (skipped < 0) return QV_ERROR_COUNTER_OVERFLOW;
            SCounterData after;
            if (const DWORD refused = CheckPageLabels(at, copies, failedValue, &after)) return refused;
            // The labels beyond the page's, while their values print in the counter's places:
            // the further copies of a page printed a copy at a time, all at once (the job's
            // numbers are taken, and reach the disk, once), or else twice the last block.
            const int previous = taken != CounterReservations.end() ? taken->nBlock : 0;
            const int copiesLeft = nPageCopies > 0 ? std::max(nPageCopies - nPageCopy - copies, 0) : 0;
            const int extra = std::max(copiesLeft, std::min(previous * 2, kMaxCounterBlock));
            SCounterData end = after;
            int left = 0;
            for (CStringW text; left < extra && CounterText(end, text); ++left) {
              SCounterData stepped = end;
              if (!StepLabel(stepped)) break;
              end = stepped;
            }
            store = CCounterStore::SState{end.nValue, end.nLabelCount};
            counter->nValue = at.nValue;
            counter->nLabelCount = at.nLabelCount;
            // The job's first numbers of the counter say what it held before the job.
            if (taken == CounterReservations.end()) {
              taken = CounterReservations.insert(CounterReservations.end(), SCounterReservation{});
              taken->strFile = counter->strFile;
              taken->strKey = counter->strKey;
              taken->nHeldValue = held.nValue;
              taken->nHeldLabels = held.nLabels;
            }
            taken->nStoredValue = end.nValue;
            taken->nStoredLabels = end.nLabelCount;
            taken->nNextValue = after.nValue;
            taken->nNextLabels = after.nLabelCount;
            taken->nLeft = left;
            taken->nBlock = skipped + copies + left;
            return ERROR_SUCCESS;
          },
          QvDurability::Deferred);
    }
  }
  if (error == QV_ERROR_COUNTER_OVERFLOW && (failedValue > INT32_MAX || failedValue < INT32_MIN))
    LogDriverEvent(TRUE, u"The counter %s reaches %lld, past the largest number a counter holds: the job is not printed",
                   CounterName(*counter).GetString(), static_cast<long long>(failedValue));
  else if (error == QV_ERROR_COUNTER_OVERFLOW)
    LogDriverEvent(TRUE, u"The counter %s reaches %lld, which does not fit its %i places: the job is not printed",
                   CounterName(*counter).GetString(), static_cast<long long>(failedValue), counter->nDigits);
  if (error == QV_ERROR_COUNTER_COPIES)
    LogDriverEvent(TRUE,
                   u"The counter %s cannot be stepped by the printer over %i copies from %lld (a value below 0, a fill "
                   u"other than 0 or blanks, or a return to its restart value): the job is not printed",
                   CounterName(*counter).GetString(), copies, static_cast<long long>(failedValue));
  if (error == QV_ERROR_COUNTER_VALUE)
    LogDriverEvent(TRUE, u"The counter %s holds a value that is no number: the job is not printed and the file is kept",
                   CounterName(*counter).GetString());
  if (error) {
    FailJob(error);
    return 0;
  }
  counter->bReserved = 1;
  return 1;
}

int CDev::SyncCounters() {
  if (CounterReservations.empty()) return 1;
  // The labels of the last blocks the job did not print go back first.
  for (SCounterReservation& r : CounterReservations)
    if (r.nLeft > 0) GiveCounterBack(*this, r, {r.nNextValue, r.nNextLabels});
  // Every counters file of the job is in the owner's one folder.
  if (const DWORD error = CCounterStore(*this).SyncNames()) {
    LogDriverEvent(TRUE, u"The counters file '%s' could not be brought to the disk: the job is not printed",
                   CounterReservations.front().strFile.GetString());
    FailJob(error);
    return 0;
  }
  return 1;
}

void CDev::ReleaseCounters() {
  for (SCounterReservation& r : CounterReservations) GiveCounterBack(*this, r, {r.nHeldValue, r.nHeldLabels});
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
  // A plain counter's value after the page's last label is never printed.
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
