// The device's spool record reader: reassembles whole records from the stream however it is
// split, holds page starts and set-up escapes back until the next drawing record, replays them
// in stream order, and executes each record by calling the device operation for its command;
// a record outside its document or page fails the job, and the document's end waits for the
// stream's, so that nothing printed is followed by a record that fails.
#include <algorithm>
#include <cstring>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "abi/RecordStream.h"
#include "spool/EscapeRecords.h"
#include "spool/TextData.h"

namespace {

// The record handlers of the job life cycle and the page bitmap.
// A document whose start or end fails made no (or not all of its) printer output: the job's
// result says so.
int Failed(CDev& dev) {
  dev.bOutputFailed = 1;
  return 0;
}
int CallStartDoc(CDev& dev, const DEVMODEW* devMode, LPCWSTR name) {
  dev.bDocumentOpen = 1;
  return dev.StartDoc(devMode, name) ? 1 : Failed(dev);
}
int CallRestartDoc(CDev& dev, const DEVMODEW* devMode, LPCWSTR name) { return dev.RestartDoc(devMode, name) ? 1 : 0; }
int CallStartPage(CDev& dev) { return dev.StartPage() ? 1 : 0; }
int CallEndPage(CDev& dev) { return dev.EndPage() ? 1 : 0; }
int CallEndDoc(CDev& dev) {
  dev.bDocumentOpen = 0;
  return dev.EndDoc() ? 1 : Failed(dev);
}
int CallPutPageGraphics(CDev& dev, const SGraphicsRecordData& band) {
  return dev.PutPageGraphics(band.Rect, band.pRows) ? 1 : 0;
}

// Text items, escapes, polylines and logical-font records, checked by the decoders, go to the
// device's text output, escape dispatch and line and font operations.
int CallOutputText(CDev& dev, STextData& item) { return dev.OutputText(&item); }
int CallOutputGdiText(CDev& dev, STextData& item) { return dev.OutputGdiText(&item); }
int CallEscape(CDev& dev, const SEscapeRecordData& escape, BYTE* output, uint32_t outputSize) {
  return dev.Escape(static_cast<int>(escape.nEscape), escape.nInputSize, escape.pInput, outputSize, output);
}
int CallDrawPolyline(CDev& dev, const SPolylineData& line) { return dev.DrawPolyline(line); }
int CallSelectLogFont(CDev& dev, const LOGFONTW& record) {
  LOGFONTW font = {};
  dev.CopyLogFont(font, record);
  return dev.SelectLogFont(font);
}
int CallOutputLogFontText(CDev& dev, const SFontTextData& text) {
  LOGFONTW font = {};
  dev.CopyTextLogFont(font, text.LogFont);
  return dev.OutputLogFontText(font, text.Data.data(), static_cast<int>(text.Data.size()));
}

// What the page's graphics are, named when a page would print blank.
constexpr char16_t kPageGraphicsItem[] =
    u"the page's graphics (a picture, a fill, a slanted line or a text drawn as graphics), which have no black dot";

// The escapes that draw note what they draw; bytes passed through to the printer may print
// anything, so the page counts as inked.
void NoteEscapeDrawing(CDev& dev, uint32_t escape) {
  if (escape == ESCAPE_PASSTHROUGH) {
    dev.NotePageInk();
    return;
  }
  switch (escape) {
    case ESCAPE_DRAWLINE: dev.NotePageDrawing(u"a line or box of no length, which draws nothing"); break;
    case ESCAPE_DRAWBARCODE: dev.NotePageDrawing(u"a barcode, which prints nothing"); break;
    case ESCAPE_TEXTFIELD: dev.NotePageDrawing(u"a text field of blanks only"); break;
    case ESCAPE_BEGINPICTURE: dev.NotePageDrawing(u"a picture, which prints nothing"); break;
    default: break;  // the counters' set-up draws nothing itself: its text does
  }
}

uint32_t BlockLength(const std::unique_ptr<BYTE[]>& block) {
  uint32_t length;
  std::memcpy(&length, block.get() + offsetof(SDrvOutHdr, nLength), sizeof(length));
  return length;
}

uint32_t BlockCommand(const std::unique_ptr<BYTE[]>& block) {
  uint32_t command;
  std::memcpy(&command, block.get(), sizeof(command));
  return command;
}

}  // namespace

int CDev::BeginRecordStream() {
  RecordHeader = {};
  nHeaderBytes = 0;
  nRecordSkipped = 0;
  pRecordBody = std::make_unique<BYTE[]>(kInitialRecordCapacity);
  nRecordCapacity = static_cast<int>(kInitialRecordCapacity);
  pRecordWrite = pRecordBody.get();
  return 1;
}

int CDev::WriteRecordData(const BYTE* bytes, DWORD count, DWORD& consumed) {
  consumed = 0;
  if (count == 0) return 1;
  if (!bytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!pRecordBody) BeginRecordStream();
  int result = 1;
  if (nHeaderBytes < static_cast<int>(sizeof(SDrvOutHdr))) {
    // Header phase: only header bytes are taken in this call.
    const DWORD n = std::min<DWORD>(count, sizeof(SDrvOutHdr) - static_cast<DWORD>(nHeaderBytes));
    std::memcpy(reinterpret_cast<BYTE*>(&RecordHeader) + nHeaderBytes, bytes, n);
    nHeaderBytes += static_cast<int>(n);
    consumed = n;
    if (nHeaderBytes < static_cast<int>(sizeof(SDrvOutHdr))) return 1;
    const uint32_t length = RecordHeader.nLength;
    nRecordSkipped = 0;
    if (length < kMaxRecordLength && length > static_cast<uint32_t>(nRecordCapacity)) {
      // A longer body: the new buffer is made before the old one goes. Bodies announced as
      // very long grow with the bytes that actually arrive, so an announced length alone
      // cannot make the reader take memory; the buffer ends at exactly the length.
      constexpr uint32_t kUpFront = 64 * 1024;
      const uint32_t first = std::min(length, std::max(kUpFront, static_cast<uint32_t>(nRecordCapacity)));
      auto body = std::make_unique<BYTE[]>(first);
      pRecordBody = std::move(body);
      nRecordCapacity = static_cast<int>(first);
    }
    pRecordWrite = pRecordBody.get();
    if (length == 0) {
      result = DispatchRecord();
      nHeaderBytes = 0;
    }
    return result ? 1 : 0;
  }

  const uint32_t length = RecordHeader.nLength;
  if (length >= kMaxRecordLength) {
    // A refused length: the body is read past unstored, so the stream stays in step, and the
    // record counts as failed.
    const DWORD n = std::min<DWORD>(count, length - nRecordSkipped);
    nRecordSkipped += n;
    consumed = n;
    if (nRecordSkipped < length) return 1;
    nHeaderBytes = 0;
    nRecordSkipped = 0;
    pRecordWrite = pRecordBody.get();
    return DamagedRecord();
  }

  const uint32_t held = static_cast<uint32_t>(pRecordWrite - pRecordBody.get());
  const DWORD n = std::min<DWORD>(count, length - held);
  if (held + n > static_cast<uint32_t>(nRecordCapacity)) {
    const uint64_t doubled = uint64_t{static_cast<uint32_t>(nRecordCapacity)} * 2;
    const uint32_t grown = static_cast<uint32_t>(std::min<uint64_t>(length, std::max<uint64_t>(doubled, held + n)));
    auto body = std::make_unique<BYTE[]>(grown);
    std::memcpy(body.get(), pRecordBody.get(), held);
    pRecordBody = std::move(body);
    nRecordCapacity = static_cast<int>(grown);
    pRecordWrite = pRecordBody.get() + held;
  }
  std::memcpy(pRecordWrite, bytes, n);
  pRecordWrite += n;
  consumed = n;
  if (held + n < length) return 1;
  result = DispatchRecord();
  nHeaderBytes = 0;
  pRecordWrite = pRecordBody.get();
  return result ? 1 : 0;
}

int CDev::DispatchRecord() {
  const uint32_t command = RecordHeader.nCommand;
  if (command == DRVOUT_STARTPAGE) {
    // A page start waits for what follows; everything queued before it runs now.
    QueueRecord();
    ReplayQueue(TRUE);
    return 1;
  }
  if (command == DRVOUT_ESCAPE) {
    uint32_t escape = 0;
    if (RecordHeader.nLength >= 4) std::memcpy(&escape, pRecordBody.get(), sizeof(escape));
    if (RecordHeader.nLength < 4 || !IsDrawingEscape(escape)) {
      QueueRecord();
      return 1;
    }
  }
  if (RecordQueue.empty()) return RunRecord();
  QueueRecord();
  ReplayQueue(FALSE);
  return 1;
}

void CDev::QueueRecord() {
  const uint32_t length = RecordHeader.nLength;
  auto block = std::make_unique<BYTE[]>(sizeof(SDrvOutHdr) + size_t{length});
  std::memcpy(block.get(), &RecordHeader, sizeof(SDrvOutHdr));
  if (length > 0) std::memcpy(block.get() + sizeof(SDrvOutHdr), pRecordBody.get(), length);
  const int at = GetQueuePosition();
  RecordQueue.insert(RecordQueue.begin() + at, std::move(block));
}

int CDev::GetQueuePosition() {
  const int end = static_cast<int>(RecordQueue.size());
  uint32_t escape = 0;
  if (RecordHeader.nCommand != DRVOUT_ESCAPE || RecordHeader.nLength < 4) return end;
  std::memcpy(&escape, pRecordBody.get(), sizeof(escape));
  if (escape != kEscapeSelectFormat) return end;
  for (int i = 0; i < end; ++i)
    if (BlockCommand(RecordQueue[i]) == DRVOUT_STARTPAGE) return i;
  return end;
}

int CDev::ReplayQueue(BOOL keepLast) {
  const size_t covered = keepLast && !RecordQueue.empty() ? RecordQueue.size() - 1 : RecordQueue.size();
  int result = 1;
  for (size_t i = 0; i < covered; ++i) {
    const auto& block = RecordQueue[i];
    const uint32_t length = BlockLength(block);
    std::memcpy(&RecordHeader, block.get(), sizeof(SDrvOutHdr));
    // Every queued body was copied from the body buffer, which only grows.
    if (length > 0) std::memcpy(pRecordBody.get(), block.get() + sizeof(SDrvOutHdr), length);
    if (!RunRecord()) {
      result = 0;
      break;
    }
  }
  FreeQueue(keepLast);
  return result;
}

void CDev::FreeQueue(BOOL keepLast) {
  if (RecordQueue.empty()) return;
  if (keepLast) {
    auto last = std::move(RecordQueue.back());
    RecordQueue.clear();
    RecordQueue.push_back(std::move(last));
  } else {
    RecordQueue.clear();
  }
}

int CDev::DamagedRecord() {
  FailJob(ERROR_INVALID_DATA);
  return 0;
}

int CDev::OutOfOrderRecord() {
  FailJob(QV_ERROR_RECORD_ORDER);
  return 0;
}

bool CDev::IsRecordInPlace() const {
  uint32_t first = 0;
  if (RecordHeader.nLength >= 4) std::memcpy(&first, pRecordBody.get(), sizeof(first));
  switch (RecordHeader.nCommand) {
    case DRVOUT_STARTDOC:
      // A second document start would drop the first document's pages; a device-mode change
      // needs a document to change, and comes between its pages: inside a page it would change
      // the page under what the page already holds.
      return first == 0 ? !bDocumentOpen && !bDocumentEnded : bDocumentOpen && !bPageOpen;
    case DRVOUT_STARTPAGE:
      return bDocumentOpen && !bPageOpen;
    case DRVOUT_ENDPAGE:
      return bDocumentOpen && bPageOpen;
    case DRVOUT_ENDDOC:
      // A page still open at the end would print without what its end adds (graphics, counters).
      return bDocumentOpen && !bPageOpen;
    case DRVOUT_ESCAPE:
      // Set-up escapes belong to the document; the escapes that place objects, to a page.
      if (RecordHeader.nLength >= 4 && !IsDrawingEscape(first) && first != ESCAPE_ENDPICTURE) return bDocumentOpen != 0;
      return bDocumentOpen && bPageOpen;
    default:
      return bDocumentOpen && bPageOpen;
  }
}

int CDev::FinishRecordStream() {
  if (!bDocumentEnded || bDocumentEndRun) return 1;
  bDocumentEndRun = 1;
  // A page start or an escape held after the document's end belongs to no document.
  if (!RecordQueue.empty()) {
    FreeQueue(FALSE);
    return OutOfOrderRecord();
  }
  if (dwJobError) return 0;
  return CallEndDoc(*this);
}

void CDev::KeepPageRecord() {
  if (bReplayingPage) return;
  const uint32_t command = RecordHeader.nCommand;
  if (command == DRVOUT_STARTPAGE) {
    PageRecords.clear();
    nPageRecordBytes = 0;
    bPageRecordsLost = 0;
  } else if (!bPageOpen || command == DRVOUT_ENDPAGE) {
    return;
  }
  if (command == DRVOUT_STARTDOC) {
    bPageRecordsLost = 1;
    return;
  }
  // Set-up records are kept whatever the copies; a drawing only while the page has copies.
  uint32_t first = 0;
  if (RecordHeader.nLength >= 4) std::memcpy(&first, pRecordBody.get(), sizeof(first));
  const bool setUp = command == DRVOUT_STARTPAGE || (command == DRVOUT_ESCAPE && !IsDrawingEscape(first));
  const size_t size = sizeof(SDrvOutHdr) + size_t{RecordHeader.nLength};
  const bool copies = static_cast<int16_t>(DevModePublic(pDevMode.get())->dmCopies) > 1;
  if (bPageRecordsLost || (!setUp && !copies) || nPageRecordBytes + size > kMaxPageRecordBytes) {
    bPageRecordsLost = 1;
    PageRecords.clear();
    return;
  }
  auto block = std::make_unique<BYTE[]>(size);
  std::memcpy(block.get(), &RecordHeader, sizeof(SDrvOutHdr));
  if (RecordHeader.nLength > 0) std::memcpy(block.get() + sizeof(SDrvOutHdr), pRecordBody.get(), RecordHeader.nLength);
  PageRecords.push_back(std::move(block));
  nPageRecordBytes += size;
}

int CDev::EndPageACopy(int copies) {
  DEVMODEW* dm = DevModePublic(pDevMode.get());
  const auto restore = [&](int result) {
    bReplayingPage = 0;
    nPageCopy = 0;
    nPageCopies = 0;
    dm->dmCopies = static_cast<short>(copies);
    return DeviceCopiesChanged() && result ? 1 : 0;
  };
  // Each page prints one label: the printer is told one copy before the first ends.
  dm->dmCopies = 1;
  if (!DeviceCopiesChanged()) return restore(0);
  const std::vector<std::unique_ptr<BYTE[]>> records = std::move(PageRecords);
  PageRecords.clear();
  const SDrvOutHdr header = RecordHeader;
  bReplayingPage = 1;
  nPageCopies = copies;
  int result = EndPage();
  for (int copy = 1; result && copy < copies && !dwJobError; ++copy) {
    nPageCopy = copy;
    for (const auto& block : records) {
      std::memcpy(&RecordHeader, block.get(), sizeof(SDrvOutHdr));
      // Every kept body was copied from the body buffer, which only grows.
      if (RecordHeader.nLength > 0) std::memcpy(pRecordBody.get(), block.get() + sizeof(SDrvOutHdr), RecordHeader.nLength);
      if (!RunRecord()) {
        result = 0;
        break;
      }
    }
    if (result) result = EndPage();
  }
  RecordHeader = header;
  return restore(result);
}

int CDev::RunRecord() {
  KeepPageRecord();
  if (ExecuteRecord()) return 1;
  // The document and page records answer for their own failures (their output, the port).
  const uint32_t command = RecordHeader.nCommand;
  const bool lifeCycle = command == DRVOUT_STARTDOC || command == DRVOUT_STARTPAGE || command == DRVOUT_ENDPAGE ||
                         command == DRVOUT_ENDDOC;
  if (!lifeCycle && !dwJobError && !bWriteFailed && !bOutputFailed) FailJob(ERROR_INVALID_DATA);
  return 0;
}

int CDev::ExecuteRecord() {
  const std::span<const BYTE> body(pRecordBody.get(), RecordHeader.nLength);
  // Nothing runs after the document's end, and nothing outside its document or page: such a
  // stream prints nothing, never a label without the items it put out of place.
  if (bDocumentEnded || !IsRecordInPlace()) return OutOfOrderRecord();
  switch (RecordHeader.nCommand) {
    case DRVOUT_STARTDOC: {
      auto doc = DecodeDocRecord(body);
      if (!doc) return DamagedRecord();
      return doc->nKind == 0 ? CallStartDoc(*this, doc->GetDevMode(), doc->GetName())
                             : CallRestartDoc(*this, doc->GetDevMode(), doc->GetName());
    }
    case DRVOUT_STARTPAGE:
      return CallStartPage(*this);
    case DRVOUT_ENDPAGE:
      return CallEndPage(*this);
    case DRVOUT_ENDDOC:
      // The document ends with the stream (FinishRecordStream), once nothing follows it.
      bDocumentOpen = 0;
      bDocumentEnded = 1;
      return 1;
    case DRVOUT_PAGEGRAPHICS: {
      auto band = DecodeGraphicsRecord(body);
      if (!band) return DamagedRecord();
      NotePageDrawing(kPageGraphicsItem);
      return CallPutPageGraphics(*this, *band);
    }
    case DRVOUT_TEXTOUT: {
      auto text = DecodeTextRecord(body);
      if (!text) return DamagedRecord();
      STextData item;
      if (!LoadTextData(item, *text)) return DamagedRecord();
      NotePageTextDrawing(item);
      if (item.nFontIndex < 0 && item.nKind != kTextKindOwnFont) return CallOutputGdiText(*this, item);
      return CallOutputText(*this, item);
    }
    case DRVOUT_ESCAPE: {
      auto escape = DecodeEscapeRecord(body);
      if (!escape) return DamagedRecord();
      EscapeOrigin = escape->Origin;
      NoteEscapeDrawing(*this, escape->nEscape);
      const uint32_t outputSize = std::min(escape->nOutputSize, kMaxEscapeOutput);
      std::unique_ptr<BYTE[]> output;
      if (outputSize > 0) output = std::make_unique<BYTE[]>(outputSize);
      int result = 0;
      bEscapeDeclined = 0;
      try {
        result = CallEscape(*this, *escape, output.get(), outputSize);
      } catch (...) {
        EscapeOrigin = {};
        throw;
      }
      EscapeOrigin = {};
      // The support query's 0 is its answer, and so is the 0 of an escape the printer declines
      // by design (no picture slots: the picture is drawn as it is); the set-up escapes (copy
      // count, cutter, stored format, suppression, null escape) answer 1 whatever the printer
      // has. Any other escape that did not do what it carries (an unknown number, damaged or
      // missing input, an object that cannot print) fails the job.
      const bool answered = escape->nEscape == ESCAPE_QUERYESCSUPPORT || bEscapeDeclined;
      bEscapeDeclined = 0;
      return answered || result ? 1 : 0;
    }
    case DRVOUT_POLYLINE: {
      auto line = DecodePolylineRecord(body);
      if (!line) return DamagedRecord();
      NotePageDrawing(kPageGraphicsItem);
      return CallDrawPolyline(*this, *line) ? 1 : 0;
    }
    case DRVOUT_SELECTFONT: {
      auto lf = DecodeSelectFontRecord(body);
      if (!lf) return DamagedRecord();
      return CallSelectLogFont(*this, *lf);
    }
    case DRVOUT_FONTTEXT: {
      auto text = DecodeFontTextRecord(body);
      if (!text) return DamagedRecord();
      NotePageDrawing(kPageGraphicsItem);
      return CallOutputLogFontText(*this, *text);
    }
    default:
      return DamagedRecord();
  }
}

int CDev::EndRecordStream() {
  pRecordBody.reset();
  pRecordWrite = nullptr;
  nRecordCapacity = 0;
  nHeaderBytes = 0;
  nRecordSkipped = 0;
  return 1;
}

int CDev::LoadTextData(STextData& item, const STextRecordBody& body) {
  const STextRecord& h = body.Header;
  item.nFontIndex = h.nFontIndex;
  item.nKind = h.nKind;
  item.nCounterFont = h.nCounterFont;
  item.Magnification = {h.Magnification[0], h.Magnification[1]};
  item.Scale = {h.Scale[0], h.Scale[1]};
  item.ScaleBase = {h.ScaleBase[0], h.ScaleBase[1]};
  item.nQuadrant = h.nQuadrant;
  item.nAttribute = h.nAttribute;
  item.nJustification = (h.nFlags & 1) ? 1 : 2;
  item.nItalic = h.nItalic;
  item.nBold = h.nBold;
  item.CellBox = {h.CellBox[0], h.CellBox[1], h.CellBox[2], h.CellBox[3]};
  item.nTextColor = h.nTextColor;
  item.nBackColor = h.nBackColor;
  item.nHeight = h.nHeight;
  item.nAveWidth = h.nAveWidth;
  item.nAscent = h.nAscent;
  item.nDescent = h.nDescent;
  item.pCounterData = nullptr;

  // The arrays are as long as their counts say (the decoder checked them against the body).
  CRecordReader glyphs(body.Glyphs);
  item.Glyphs.assign(body.Glyphs.size() / sizeof(SGlyphRecord), SGlyphData{});
  for (size_t i = 0; i < item.Glyphs.size(); ++i) {
    SGlyphData& g = item.Glyphs[i];
    const size_t at = i * sizeof(SGlyphRecord);
    g.nChar = *glyphs.I32(at);
    g.Position = {*glyphs.I32(at + 4), *glyphs.I32(at + 8)};
    g.nAdvance = *glyphs.I32(at + 12);
  }
  auto rects = [](std::span<const BYTE> part, std::vector<RECT>& out) {
    CRecordReader r(part);
    out.assign(part.size() / kRecordRectSize, RECT{});
    for (size_t i = 0; i < out.size(); ++i) {
      const size_t at = i * kRecordRectSize;
      out[i] = {*r.I32(at), *r.I32(at + 4), *r.I32(at + 8), *r.I32(at + 12)};
    }
  };
  rects(body.Rects1, item.Rects1);
  rects(body.Rects2, item.Rects2);
  item.LogFont = {};
  if (item.nKind == kTextKindOwnFont)
    if (auto lf = CRecordReader(body.LogFont).LogFont(0)) item.LogFont = *lf;
  item.bDirect = 0;
  // A turn other than a quarter, or a database font at a scale of nothing, cannot be laid out.
  if (h.nQuadrant < 0 || h.nQuadrant > 3) return 0;
  if (item.nKind != kTextKindOwnFont &&
      (item.Scale.x <= 0 || item.Scale.y <= 0 || item.ScaleBase.x <= 0 || item.ScaleBase.y <= 0))
    return 0;
  return 1;
}
