// Straight lines and boxes of the DRAWLINE escape and the POLYLINE record: the line's kind from
// its end points, its area from the width, the check that it lies on the label whole, the turn
// into the printer's orientation and the device's line output, or the page bitmap for a slanted
// line the printer cannot draw. Also the line capabilities, and the
// text-block barcode, whose line entries become single barcodes and texts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "abi/JobErrors.h"
#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "spool/EscapeRecords.h"
#include "abi/RecordStream.h"
#include "spool/TextData.h"
#include "util/Orientation.h"

namespace {

// The area of a line between ordered end points (left <= right, top <= bottom).
RECT LineArea(int kind, int left, int top, int right, int bottom, int width, int half, int diagonalMode) {
  switch (kind) {
    case LINE_HORIZONTAL:
      return RECT{left, top - half, right + 1, top - half + width};
    case LINE_VERTICAL:
      return RECT{left - half, top, left - half + width, bottom + 1};
    case LINE_DIAGONAL:
      switch (diagonalMode) {
        case 0:
          return RECT{left, top, right + 1, bottom + 1};
        case 1:
          return RECT{left - half, top, right - half + width, bottom + 1};
        case 2:
          return RECT{left, top - half, right + 1, bottom - half + width};
        default:
          return RECT{left, top, right, bottom};
      }
    default:  // box
      return RECT{left - half, top - half, right - half + width, bottom - half + width};
  }
}

void Put16(BYTE* at, int value) {
  const uint16_t v = static_cast<uint16_t>(value);
  std::memcpy(at, &v, sizeof(v));
}

// Offsets of the text block of a text-block barcode, counted from the record's start.
constexpr size_t kBlockNarrow = 65;      // byte: narrow module; i32: the same, doubled for the wide one
constexpr size_t kBlockRotation = 77;    // u16
constexpr size_t kBlockHeight = 85;      // u16
constexpr size_t kBlockPrintText = 101;  // i32: not 0 = the entries' texts are printed too
constexpr size_t kBlockLogFont = 105;    // five i32, eight bytes, a 32-byte ANSI face name
constexpr size_t kBlockEntryCount = 165;
constexpr size_t kBlockEntries = 169;
constexpr size_t kEntrySize = 44;
// Entry fields.
constexpr size_t kEntryX = 4, kEntryY = 8, kEntryDataLength = 12, kEntryData = 16;
constexpr size_t kEntryTextX = 24, kEntryTextY = 28, kEntryTextLength = 32, kEntryText = 36;
constexpr int kTextBlockLineType = 37;

// The part an entry's slot names (an offset from the end of the 61-byte record) of length bytes.
std::optional<std::span<const BYTE>> EntryPart(const CRecordReader& r, size_t slot, int32_t length) {
  const auto low = r.U32(slot), high = r.U32(slot + 4);
  if (!low || !high || *high != 0 || length < 0) return std::nullopt;
  return r.Part(uint64_t{kBarcodeRecSize} + *low, static_cast<uint64_t>(length), 1);
}

}  // namespace

int CDev::GetLineCaps(BYTE caps[4][15]) {
  for (int k = 0; k < 4; ++k) {
    std::memset(caps[k], 0, 15);
    if (pModel->bLineKinds[k]) {
      caps[k][0] = 2;
      caps[k][1] = 1;
      Put16(caps[k] + 2, pModel->nMinLineWidth);
      Put16(caps[k] + 4, pModel->nMaxLineWidth);
      Put16(caps[k] + 6, pModel->nLineWidthStep);
      caps[k][8] = static_cast<BYTE>(pModel->nMaxLineWidth & 0xFF);
    } else {
      caps[k][0] = 1;
    }
  }
  caps[2][0] = 1;
  return 1;
}

int CDev::DrawLine(const SLineRecord& record) {
  if (!bPageOpen && !StartPage()) return 0;
  if (!IsLinePrinted(record)) return 1;
  int x1 = record.x1, y1 = record.y1, x2 = record.x2, y2 = record.y2;
  const int recordKind = record.bKind;
  if (recordKind == 0 || recordKind > LINE_BOX) return 0;
  if (x1 == x2 && y1 == y2) {
    // A line from a point to itself is a point of the pen, which draws nothing (a legal line of
    // no length); a box of no size is no box, and its record carried one that would be lost.
    return recordKind == LINE_BOX ? DamagedRecord() : 1;
  }
  int kind = x1 == x2 ? LINE_VERTICAL : y1 == y2 ? LINE_HORIZONTAL : LINE_DIAGONAL;
  if (recordKind == LINE_BOX) kind = LINE_BOX;

  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int direction = y1 <= y2 ? 1 : 0;
  int width = record.nWidth;
  if (width > pModel->nMaxLineWidth) width = pModel->nMaxLineWidth;
  if (width < pModel->nMinLineWidth) width = pModel->nMinLineWidth;
  if (!pModel->bLineKinds[kind - 1]) {
    // The printer draws level and upright lines only: a slanted one prints as graphics.
    if (kind == LINE_DIAGONAL) return DrawLineIntoBitmap(x1, y1, x2, y2, width);
    return 0;
  }
  const int half = width / 2;
  const int modelMode = kind == LINE_DIAGONAL ? pModel->nLineKind3Mode : 0;
  int deviceMode = modelMode;
  if ((nPageRotation & 1) && (deviceMode == 1 || deviceMode == 2)) deviceMode = 3 - deviceMode;

  RECT a = LineArea(kind, x1, std::min(y1, y2), x2, std::max(y1, y2), width, half, modelMode);
  a.left += PageOrigin.x;
  a.right += PageOrigin.x;
  a.top += PageOrigin.y;
  a.bottom += PageOrigin.y;
  // It does not lie on the label whole (the print offsets may have moved it off): the label is
  // not printed with the line or box cut.
  if (!RequireOnPrintableArea(a, kind == LINE_BOX ? u"the box" : u"the line")) return 0;
  return OutputLine(a.left, a.top, a.right, a.bottom, kind, direction, width, half, deviceMode, record.nValue) ? 1 : 0;
}

int CDev::DrawLineIntoBitmap(int x1, int y1, int x2, int y2, int width) {
  if (PageBitmap.IsEmpty()) return 0;
  // The stroke: every dot within half the width of the segment.
  const double r = std::max(width, 1) / 2.0;
  const double limit = r * r + 1e-9;
  const int left = static_cast<int>(std::ceil(std::min(x1, x2) - r)), right = static_cast<int>(std::floor(std::max(x1, x2) + r));
  const int top = static_cast<int>(std::ceil(std::min(y1, y2) - r)), bottom = static_cast<int>(std::floor(std::max(y1, y2) + r));
  // Part of it would lie off the printable area where the print offsets move it: it is not
  // printed cut. The page bitmap holds the page itself.
  const RECT stroke{left, top, right + 1, bottom + 1};
  if (!RequireOnPrintableArea(RECT{stroke.left + PageOrigin.x, stroke.top + PageOrigin.y, stroke.right + PageOrigin.x,
                                   stroke.bottom + PageOrigin.y},
                              u"the slanted line"))
    return 0;
  const int w = std::min(PageBitmap.GetWidth(), static_cast<int>(PrintableSize.cx));
  const int h = std::min(PageBitmap.GetHeight(), static_cast<int>(PrintableSize.cy));
  if (left < 0 || top < 0 || right >= w || bottom >= h) {
    RefuseOffPrintableArea(stroke, u"the slanted line");
    return 0;
  }
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  const double length2 = dx * dx + dy * dy;
  for (int y = top; y <= bottom; ++y) {
    BYTE* row = PageBitmap.GetRow(y);
    for (int x = left; x <= right; ++x) {
      const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / length2, 0.0, 1.0);
      const double ex = x - (x1 + t * dx), ey = y - (y1 + t * dy);
      if (ex * ex + ey * ey <= limit) row[x >> 3] &= static_cast<BYTE>(~(0x80 >> (x & 7)));  // 0 = black
    }
  }
  return 1;
}

int CDev::OutputLine(int left, int top, int right, int bottom, int kind, int direction, int width, int half,
                     int diagonalMode, int value) {
  RECT rect = {left, top, right, bottom};
  if (kind != LINE_DIAGONAL && ClipRect(rect, PrintableRect) == CLIPRECT_EMPTY) return 1;
  OrientRectInFrame(rect, nPageRotation, PrintableSize);
  if (nPageRotation & 1) {
    if (kind == LINE_HORIZONTAL)
      kind = LINE_VERTICAL;
    else if (kind == LINE_VERTICAL)
      kind = LINE_HORIZONTAL;
    else if (kind == LINE_DIAGONAL)
      direction = direction ? 0 : 1;
  }
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (kind == LINE_HORIZONTAL || (kind == LINE_DIAGONAL && diagonalMode == 1))
    width = std::min(width, h);
  else if (kind == LINE_VERTICAL || (kind == LINE_DIAGONAL && diagonalMode == 2))
    width = std::min(width, w);
  else if (kind == LINE_BOX)
    width = std::min(width, std::min(w, h));
  if (!DeviceLine(rect, kind, width, half, direction, value)) return 0;
  NotePageInk();
  return 1;
}

int CDev::DrawPolyline(const SPolylineData& record) {
  const uint32_t width = record.nWidth == 0 ? 1 : record.nWidth;
  // Only the points that lie in the record are read. Fewer than two points draw nothing and
  // succeed: a polyline of a single point (or none) is legal; one whose count lost points it
  // carries was refused by the record's decoder.
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(record.nCount, record.Points.size() / 8));
  int result = 1;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const POINT a = record.GetPoint(i), b = record.GetPoint(i + 1);
    SLineRecord line = {};
    line.x1 = static_cast<int16_t>(a.x);
    line.y1 = static_cast<int16_t>(a.y);
    line.x2 = static_cast<int16_t>(b.x);
    line.y2 = static_cast<int16_t>(b.y);
    // Kind 3 stands for any line: each segment takes the kind its end points give.
    line.bKind = LINE_DIAGONAL;
    line.nWidth = static_cast<uint16_t>(width);
    // Every segment is drawn; a segment that cannot be fails the line.
    if (!DrawLine(line)) result = 0;
  }
  return result;
}

int CDev::OutputBarcodeTextBlock(const BYTE* record, DWORD size) {
  if (!record || size < kBlockEntries) return 0;
  const CRecordReader r(std::span<const BYTE>(record, size));
  if (!(r.U16(offsetof(SBarcodeRec, wBlockFlags)).value_or(0) & kBarcodeTextBlock)) return 0;
  const int32_t count = r.I32(kBlockEntryCount).value_or(0);
  if (count < 0) return 0;

  const BYTE narrow = record[kBlockNarrow];
  const int32_t narrowValue = r.I32(kBlockNarrow).value_or(0);
  const uint16_t rotation = r.U16(kBlockRotation).value_or(0);
  const uint16_t height = r.U16(kBlockHeight).value_or(0);
  const bool printText = r.I32(kBlockPrintText).value_or(0) != 0;
  LOGFONTW font = {};
  if (printText) {
    LOGFONTA a = {};
    ReadLogFontA(r, kBlockLogFont, a);
    LogFontAToW(a, font);
  }

  int result = 1;
  for (int32_t i = 0; i < count; ++i) {
    const size_t entry = kBlockEntries + static_cast<size_t>(i) * kEntrySize;
    // Entries beyond the record are not there: the block is cut short.
    if (!r.Has(entry, kEntrySize)) return 0;
    const int32_t length = r.I32(entry + kEntryDataLength).value_or(-1);
    const auto data = EntryPart(r, entry + kEntryData, length);
    if (!data || length > 0xFFFF - 1) {
      result = 0;
      continue;
    }
    // One barcode of the line: type 37 with the block's rotation, height and modules.
    std::vector<BYTE> line(kBarcodeRecSize + static_cast<size_t>(length) + 16, 0);
    line[offsetof(SBarcodeRec, bType)] = kTextBlockLineType;
    Put16(&line[offsetof(SBarcodeRec, nX)], r.I32(entry + kEntryX).value_or(0));
    Put16(&line[offsetof(SBarcodeRec, nY)], r.I32(entry + kEntryY).value_or(0));
    Put16(&line[offsetof(SBarcodeRec, nRotation)], rotation);
    Put16(&line[offsetof(SBarcodeRec, nHeight)], height);
    line[offsetof(SBarcodeRec, bBuilt)] = 1;
    line[offsetof(SBarcodeRec, bNarrow)] = narrow;
    line[offsetof(SBarcodeRec, bWide)] = static_cast<BYTE>(2u * static_cast<uint32_t>(narrowValue));
    // The data length counts the characters only; the two zero bytes after them end the data.
    Put16(&line[offsetof(SBarcodeRec, nDataLength)], length);
    if (length > 0) std::memcpy(&line[kBarcodeRecSize], data->data(), static_cast<size_t>(length));
    if (!OutputBarcode(line.data(), static_cast<DWORD>(line.size()))) result = 0;

    if (!printText) continue;
    const int32_t textLength = r.I32(entry + kEntryTextLength).value_or(-1);
    const auto text = EntryPart(r, entry + kEntryText, textLength);
    if (!text) {
      result = 0;
      continue;
    }
    const CStringW wide = AnsiToWide(reinterpret_cast<const char*>(text->data()), textLength);
    if (wide.IsEmpty()) continue;  // nothing to print
    STextData item;
    if (!ChooseDeviceFont(&item, &font)) {
      result = 0;
      continue;
    }
    const POINT at = {r.I32(entry + kEntryTextX).value_or(0), r.I32(entry + kEntryTextY).value_or(0)};
    if (!SetTextGlyphs(&item, wide.GetString(), wide.GetLength(), at) || !PrintTextItem(&item)) result = 0;
  }
  return result;
}

int CDev::DeviceLine(RECT&, int, int, int, int, int) { return 1; }
