// Barcode output of the device: a barcode record (from the DRAWBARCODE escape or built from a
// barcode-font text) checked against the model's definitions, converted to dots, boxed, dropped
// when it does not fit and barcodes are clipped, turned into the printer's orientation and
// handed to the device's barcode output.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "abi/BarcodeData.h"
#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "spool/TextData.h"
#include "util/Orientation.h"

namespace {

constexpr int kAxisX = 1;
constexpr int kAxisY = 0;
constexpr LONG kMaxBarcodeExtent = 1 << 24;

int16_t ClampToInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
uint16_t ClampToWord(int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); }
// Module widths travel in one byte: a width beyond it is held at 255 rather than wrapped.
BYTE ClampToByte(int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }

// Sums of outside coordinates and device offsets, held to the 32-bit range.
int AddSat(int a, int b) { return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT_MIN / 2, INT_MAX / 2)); }

bool IsWhiteSpace(int ch) { return ch == ' ' || (ch >= 0x09 && ch <= 0x0D); }

// The name of a barcode of the type in a refusal.
CStringW BarcodeKindName(int type) {
  return CStringW(u"the barcode of type ") + CStringW::FromUtf8(std::to_string(type));
}

// The box of a barcode's bars grown by its human-readable line: ten narrow modules under the
// bars in the symbol's turn, and the digits EAN and UPC print before and after the bars along
// their run.
RECT WithHumanReadable(const RECT& bars, const SBarcodeRec& rec, int q) {
  if (!rec.bHumanReadable) return bars;
  const int narrow = rec.bNarrow;
  const barcodedata::SDigitsOutside outside = barcodedata::DigitsOutsideBars(rec.bType);
  // The run and the foot of the symbol in its turn, from a probe of two by two dots.
  RECT run, foot;
  MakeOrientedRect(run, POINT{0, 0}, SIZE{2, 1}, q);
  MakeOrientedRect(foot, POINT{0, 0}, SIZE{1, 2}, q);
  const auto direction = [](const RECT& r) {
    return POINT{r.right - r.left == 2 ? (r.left < 0 ? -1 : 1) : 0, r.bottom - r.top == 2 ? (r.top < 0 ? -1 : 1) : 0};
  };
  const POINT along = direction(run), down = direction(foot);
  RECT r = bars;
  const auto grow = [&r](POINT d, int by) {
    if (d.x < 0) r.left = AddSat(r.left, -by);
    if (d.x > 0) r.right = AddSat(r.right, by);
    if (d.y < 0) r.top = AddSat(r.top, -by);
    if (d.y > 0) r.bottom = AddSat(r.bottom, by);
  };
  grow(down, 10 * narrow);
  grow(POINT{-along.x, -along.y}, outside.nBefore * narrow);
  grow(along, outside.nAfter * narrow);
  return r;
}

}  // namespace

int CDev::EnsurePageStarted() { return bPageOpen || StartPage() ? 1 : 0; }

int CDev::OutputBarcode(const BYTE* record, DWORD size) {
  if (!record || size < static_cast<DWORD>(kBarcodeRecSize)) return DamagedRecord();
  // The skip flag: 1 is an application's record that is not printed (kept: it is legal), 0 one
  // that prints; any other value is a damaged record whose barcode would be lost.
  if (record[0] == 1) return 1;
  if (record[0] != 0) return DamagedRecord();
  if (!EnsurePageStarted()) {
    ClearPendingFieldData();
    return 0;
  }
  if (!IsBarcodePrinted(record, size)) return 1;
  const int type = record[1];
  if (type == 51 || type == 52) return OutputBarcodeTextBlock(record, size);

  SBarcodeJob job;
  if (ParseBarcodeRecord(record, size, job) != EBarcodeRecordError::None) {
    ClearPendingFieldData();
    return DamagedRecord();
  }
  SBarcodeRec& rec = job.Rec;
  SBarcodeExtra& extra = job.Extra;

  // Positions are kept in full width here; the record's 16-bit fields get the clamped values.
  int x = rec.nX, y = rec.nY;
  int q = RotationQuadrant(rec.nRotation);
  if (rec.nUnitFlags & 1) {
    const bool horizontal = (q & 1) == 0;
    const int along = horizontal ? kAxisX : kAxisY, across = horizontal ? kAxisY : kAxisX;
    x = AddSat(MmToDots(rec.nX, kAxisX), EscapeOrigin.x);
    y = AddSat(MmToDots(rec.nY, kAxisY), EscapeOrigin.y);
    rec.nHeight = ClampToWord(MmToDots(rec.nHeight, across));
    const int narrow = rec.bNarrow | (rec.bNarrowHigh << 8), wide = rec.bWide | (rec.bWideHigh << 8);
    rec.bNarrow = ClampToByte((MmToDots(narrow, along) + 5) / 10);
    rec.bWide = ClampToByte((MmToDots(wide, along) + 5) / 10);
    rec.bNarrowHigh = rec.bWideHigh = 0;
    rec.nUnitFlags &= ~1;
    if (extra.bHas42) {
      SetBlockInt(extra.Block42, kBlock42Along, MmToDots(GetBlockInt(extra.Block42, kBlock42Along), along));
      SetBlockInt(extra.Block42, kBlock42Across, MmToDots(GetBlockInt(extra.Block42, kBlock42Across), across));
    }
    if (extra.bHas56) {
      BYTE* b = extra.Block56;
      const int64_t module = (static_cast<int64_t>(MmToDots(GetBlockInt(b, kBlock56Module), kAxisX)) + 5) / 10;
      SetBlockInt(b, kBlock56Module, static_cast<int32_t>(module));
      SetBlockInt(b, kBlock56LengthY, MmToDots(GetBlockInt(b, kBlock56LengthY), kAxisY));
      SetBlockInt(b, kBlock56Width, MmToDots(GetBlockInt(b, kBlock56Width), kAxisX));
      SetBlockInt(b, kBlock56Height, MmToDots(GetBlockInt(b, kBlock56Height), kAxisY));
    }
  } else {
    rec.bNarrowHigh = rec.bWideHigh = 0;
  }
  rec.nX = ClampToInt16(x);
  rec.nY = ClampToInt16(y);
  if (bCounterFieldPending) {
    rec.nCounterDigits = static_cast<uint16_t>(PendingCounterField.nDigits);
    rec.nCounterRepeat = static_cast<uint16_t>(PendingCounterField.nRepeat);
    rec.nCounterIncrement = PendingCounterField.nIncrement;
    bCounterFieldPending = 0;
  }

  int result = 0;
  SBarcodeRec definition;
  GetBarcodeDefinition(rec.bType, definition);
  // Every barcode passes the data rules of its type, however it came (a barcode item, a text in
  // a barcode font, an application's record): data that does not suit it, or a type the printer
  // does not print, fails the job rather than print a label without it or another barcode.
  const std::string wrong = barcodedata::CheckData(rec.bType, barcodedata::UnframedData(rec.bType, RecordData(job)));
  if (!wrong.empty()) {
    FailJob(QV_ERROR_BARCODE_DATA);
  } else if (!IsBarcodePrintable(rec, definition)) {
    FailJob(QV_ERROR_BARCODE_TYPE);
  } else {
    const int w = GetBarcodeWidth(rec.bType, job, &extra);
    SIZE extent{w, rec.nHeight};
    if (extra.bHas56) extent = SIZE{GetBlockInt(extra.Block56, kBlock56Width), GetBlockInt(extra.Block56, kBlock56Height)};
    // No page is this large; the bound keeps the box arithmetic within range.
    extent.cx = std::clamp<LONG>(extent.cx, 0, kMaxBarcodeExtent);
    extent.cy = std::clamp<LONG>(extent.cy, 0, kMaxBarcodeExtent);
    POINT position{x, y};
    RECT box;
    MakeOrientedRect(box, position, extent, q);
    position.x = AddSat(position.x, PageOrigin.x);
    position.y = AddSat(position.y, PageOrigin.y);
    box.left = AddSat(box.left, PageOrigin.x);
    box.right = AddSat(box.right, PageOrigin.x);
    box.top = AddSat(box.top, PageOrigin.y);
    box.bottom = AddSat(box.bottom, PageOrigin.y);
    // What prints: the bars with the human-readable line the printer draws under them, and the
    // EAN/UPC digits before and after them.
    const RECT printed = extra.bHas56 ? box : WithHumanReadable(box, rec, q);
    std::u16string shown;
    for (const char c : barcodedata::UnframedData(rec.bType, RecordData(job))) shown += static_cast<unsigned char>(c);
    if (ClipBarcodes() && !RequireOnPrintableArea(printed, QuotedItem(BarcodeKindName(rec.bType).GetString(), shown))) {
      // It does not lie on the label whole (the print offsets may have moved it off): the
      // printer would leave it out, so the label is not printed without it.
    } else {
      OrientPointInFrame(position, nPageRotation, PrintableSize);
      OrientRectInFrame(box, nPageRotation, PrintableSize);
      q = ((q + nPageRotation) % 4 + 4) % 4;
      result = DeviceBarcode(job, definition, &extra, position, &box, q);
      if (!result) FailJob(ERROR_GEN_FAILURE);  // the printer's engine did not take it
      else NotePageInk();
    }
  }
  ClearPendingFieldData();
  return result;
}

int CDev::IsBarcodeFontText(const STextData* item) {
  if (!item || !BuildFontDatabase() || !pFontDatabase) return 0;
  if (item->nKind == kTextKindOwnFont) return 0;
  const SFontDat* font = pFontDatabase->FontAt(item->nFontIndex);
  if (!font || font->nKind != kFontKindBarcode) return 0;
  for (const SGlyphData& g : item->Glyphs)
    if (!IsWhiteSpace(g.nChar)) return 1;
  return 0;
}

int CDev::OutputBarcodeFontText(STextData* item) {
  CStringW shown;
  if (item)
    for (const SGlyphData& g : item->Glyphs) shown.AppendChar(static_cast<WCHAR>(g.nChar & 0xFFFF));
  if (!IsBarcodeFontText(item)) {
    // A text in a barcode font of blanks only is a barcode of no data: the label would print
    // without it.
    const SFontDat* font = item && item->nKind != kTextKindOwnFont && BuildFontDatabase() && pFontDatabase
                               ? pFontDatabase->FontAt(item->nFontIndex)
                               : nullptr;
    if (!font || font->nKind != kFontKindBarcode) return 0;
    return SpecialTextFailed(shown, u"in the barcode font \"" + CStringW(font->lf.lfFaceName) +
                                        u"\" is blanks only: a barcode of no data");
  }
  const SFontDat* font = pFontDatabase->FontAt(item->nFontIndex);
  CPrnBarcodeFonts& fonts = pPrnProp->BarcodeFonts;
  if (font->nSourceIndex < 0 || font->nSourceIndex >= fonts.GetSize()) return 1;  // its entry is gone
  const SPrnBarcodeFont entry = fonts[font->nSourceIndex];

  std::vector<int> text;
  text.reserve(item->Glyphs.size());
  for (const SGlyphData& g : item->Glyphs) text.push_back(g.nChar);

  SBarcodeRec rec = {};
  // The symbol's top-left corner: the ascent above the first glyph's baseline, scaled and turned.
  POINT offset{0, -font->Ascent};
  offset.x = MulDiv(offset.x, item->Scale.x, item->ScaleBase.x);
  offset.y = MulDiv(offset.y, item->Scale.y, item->ScaleBase.y);
  OrientPoint(offset, item->nQuadrant);
  rec.nX = ClampToInt16(AddSat(item->Glyphs[0].Position.x, offset.x));
  rec.nY = ClampToInt16(AddSat(item->Glyphs[0].Position.y, offset.y));
  const int textHeight = MulDiv(font->lf.lfHeight - font->InternalLeading, item->Scale.y, item->ScaleBase.y);
  rec.nHeight = ClampToWord(MulDiv(textHeight, entry.nHeight, 100));
  rec.bType = static_cast<BYTE>(entry.nType);
  rec.nRotation = static_cast<uint16_t>(((item->nQuadrant % 4 + 4) % 4) * 900);
  rec.bBuilt = 1;
  const int narrow = ClampToByte(MmToDots(entry.nNarrow / 10, kAxisY));
  rec.bNarrow = static_cast<BYTE>(narrow);
  rec.bWide = ClampToByte(IsFixedRatioBarcode(entry.nType) ? 2 * narrow : MulDiv(narrow, entry.nRatio, 1000));
  rec.bHumanReadable = entry.bHumanReadable != 0 ? 1 : 0;

  // A counter prefix: esc "CNT" increment ";" repeat esc, in front of the digits to count. One
  // that cannot be read fails the job, as in a text: printed as data, the barcode would carry
  // the instruction in place of its serial.
  const int esc = pPrnProp->TextEscapeChar;
  if (text.size() >= 4 && text[0] == esc && text[1] == 'C' && text[2] == 'N' && text[3] == 'T') {
    int increment = 0, repeat = 0, rest = 0;
    if (LPCWSTR why = ReadCounterPrefix(shown, esc, increment, repeat, rest)) return SpecialTextFailed(shown, why);
    text.erase(text.begin(), text.begin() + rest);
    rec.nCounterDigits = ClampToWord(static_cast<int>(text.size()));
    rec.nCounterRepeat = static_cast<uint16_t>(repeat);
    rec.nCounterIncrement = increment;
  }
  // The data passes the checks a barcode of the type passes: a text that does not suit it
  // would print another barcode, or none.
  std::string data;
  for (const int c : text) data += static_cast<char>(c >= 0 && c <= 0xFF ? c : 0);
  if (std::any_of(text.begin(), text.end(), [](int c) { return c <= 0 || c > 0xFF; }) ||
      !barcodedata::CheckData(entry.nType, data).empty()) {
    FailJob(QV_ERROR_BARCODE_DATA);
    return 1;
  }
  // These types lose their first and last character again on the way to the engine.
  if (barcodedata::IsFramed(entry.nType)) {
    text.insert(text.begin(), '0');
    text.push_back('0');
  }
  const size_t count = std::min<size_t>(text.size(), 65535);
  rec.nDataLength = static_cast<uint16_t>(count);

  const bool twoDimensional = IsTwoDimensionalBarcode(entry.nType) != 0;
  std::vector<BYTE> buffer(static_cast<size_t>(kBarcodeRecSize) + count + (twoDimensional ? 56 : 0), 0);
  for (size_t i = 0; i < count; ++i) buffer[kBarcodeRecSize + i] = static_cast<BYTE>(text[i]);
  if (twoDimensional) {
    BYTE* block = buffer.data() + kBarcodeRecSize + count;
    SetBlockInt(block, kBlock56OwnLength, 56);
    SetBlockInt(block, kBlock56Width, 1);
    SetBlockInt(block, kBlock56Height, 1);
    if (entry.nType == 54) {
      SetBlockInt(block, kBlock56Param16, entry.aParam[1]);
      SetBlockInt(block, kBlock56Param20, entry.aParam[2]);
    } else if (entry.nType == 62) {
      SetBlockInt(block, kBlock56Param20, entry.aParam[0]);
      for (int i = 0; i < 5; ++i) SetBlockInt(block, kBlock56Params36 + 4 * static_cast<size_t>(i), entry.aParam[1 + i]);
    }
    rec.wBlockFlags |= kBarcodeBlock56;
  }
  std::memcpy(buffer.data(), &rec, sizeof(rec));

  struct SFlagScope {
    int& flag;
    int saved;
    explicit SFlagScope(int& f) : flag(f), saved(f) { flag = 1; }
    ~SFlagScope() { flag = saved; }
  } scope(bBarcodeFontText);
  OutputBarcode(buffer.data(), static_cast<DWORD>(buffer.size()));  // a barcode-font text reports 1 either way
  return 1;
}

int CDev::DeviceBarcode(const SBarcodeJob&, const SBarcodeRec&, const SBarcodeExtra*, POINT, RECT*, int) { return 1; }
