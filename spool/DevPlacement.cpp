// The one placement check of every item a job prints (texts, barcodes with their human-readable
// lines, lines and boxes, slanted lines, the page's graphics): the printable area is the label
// within the print head and the printable length, narrowed to the printer's print width and
// moved by its label shift and top; an item that would not lie on it whole fails the job, and
// the event log names the item, its box and the edge that limits it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/EventLog.h"
#include "util/Orientation.h"

namespace {

// A side's cut, in the orientation of the page: the side (0 left, 1 top, 2 right, 3 bottom) that
// a limit of the device's frame narrows.
int PageSideOf(const RECT& full, const RECT& limited) {
  if (limited.left > full.left) return 0;
  if (limited.top > full.top) return 1;
  if (limited.right < full.right) return 2;
  if (limited.bottom < full.bottom) return 3;
  return -1;
}

// A box's side, within what the mm text shows.
LONG SpanOf(LONG from, LONG to) { return static_cast<LONG>(std::clamp<int64_t>(int64_t{to} - from, -(1 << 24), 1 << 24)); }

}  // namespace

void CDev::LimitPrintableArea(int width, int length, int shiftLeft, int shiftDown) {
  const SIZE page = PrintableSize;
  const SIZE device = (nPageRotation & 1) ? SIZE{page.cy, page.cx} : page;
  const RECT full{0, 0, page.cx, page.cy};
  // Each limit on its own, in the printer's frame, then turned back into the page's, so that the
  // side it narrows is known.
  struct SLimit {
    RECT rect;
    EPrintableEdge kind;
    int value;
  };
  const LONG far = 1 << 28;
  const SLimit limits[] = {
      {{std::max(0, shiftLeft), -far, far, far}, kEdgeLabelShift, shiftLeft},
      {{-far, -far, std::min<LONG>(device.cx, static_cast<LONG>(width) + shiftLeft), far},
       width < device.cx ? kEdgePrintWidth : kEdgeLabelShift, width < device.cx ? width : shiftLeft},
      {{-far, std::max(0, -shiftDown), far, far}, kEdgeLabelTop, shiftDown},
      {{-far, -far, far, std::min<LONG>(device.cy, static_cast<LONG>(length) - shiftDown)},
       shiftDown != 0 ? kEdgeLabelTop : kEdgeLabel, shiftDown},
  };
  for (const SLimit& l : limits) {
    RECT r = l.rect;
    RECT cut = PrintableRect;
    bool empty = ClipRect(r, RECT{0, 0, device.cx, device.cy}) == CLIPRECT_EMPTY;
    if (!empty) {
      OrientRectInFrame(r, -nPageRotation, PrintableSize);
      const int clipped = ClipRect(cut, r);
      if (clipped == CLIPRECT_INSIDE) continue;
      empty = clipped == CLIPRECT_EMPTY;
    }
    if (empty) {
      // A limit that leaves nothing of the label narrows every side: it names them all.
      for (SPrintableEdge& e : PrintableEdges) e = SPrintableEdge{l.kind, l.value};
      PrintableRect = RECT{full.left, full.top, full.left, full.top};
      return;
    }
    const int side = PageSideOf(PrintableRect, cut);
    if (side >= 0) PrintableEdges[side] = SPrintableEdge{l.kind, l.value};
    PrintableRect = cut;
  }
}

CStringW CDev::QuotedItem(LPCWSTR kind, std::u16string_view text) {
  constexpr size_t kShown = 40;
  std::u16string shown(text.substr(0, kShown));
  for (char16_t& c : shown)
    if (c < 0x20) c = u'?';
  if (text.size() > kShown) shown += u"...";
  return CStringW(kind) + u" \"" + CStringW(std::u16string_view(shown)) + u"\"";
}

BOOL CDev::RequireOnPrintableArea(const RECT& box, const CStringW& item) {
  if (box.left >= PrintableRect.left && box.top >= PrintableRect.top && box.right <= PrintableRect.right &&
      box.bottom <= PrintableRect.bottom && box.left <= box.right && box.top <= box.bottom)
    return TRUE;
  RefuseOffPrintableArea(box, item);
  return FALSE;
}

void CDev::RefuseOffPrintableArea(const RECT& box, const CStringW& item) {
  auto mm = [this](LONG dots, int axis) {
    const int tenths = DotsToTenthMm(static_cast<int>(std::clamp<LONG>(dots, -(1 << 24), 1 << 24)), axis);
    char text[32];
    std::snprintf(text, sizeof(text), "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths) / 10, std::abs(tenths) % 10);
    return std::string(text);
  };
  auto tenthsMm = [](int hundredths) {
    char text[32];
    const int tenths = std::abs(hundredths / 10);
    std::snprintf(text, sizeof(text), "%s%d.%d", hundredths <= -10 ? "-" : "", tenths / 10, tenths % 10);
    return std::string(text);
  };
  // The sides it reaches past, each with what limits it there.
  const bool past[4] = {box.left < PrintableRect.left, box.top < PrintableRect.top, box.right > PrintableRect.right,
                        box.bottom > PrintableRect.bottom};
  static const char* const kSides[4] = {"left side", "top", "right side", "foot"};
  std::string edges;
  bool moved = false;
  const int64_t dx = PageOrigin.x, dy = PageOrigin.y;
  const bool unmovedPast[4] = {box.left - dx < PrintableRect.left, box.top - dy < PrintableRect.top,
                               box.right - dx > PrintableRect.right, box.bottom - dy > PrintableRect.bottom};
  for (int side = 0; side < 4; ++side) {
    if (!past[side]) continue;
    if (!unmovedPast[side]) moved = true;
    const SPrintableEdge& e = PrintableEdges[side];
    std::string edge;
    switch (e.nKind) {
      case kEdgeHeadWidth: edge = "the print head's width (" + tenthsMm(e.nValue) + " mm)"; break;
      case kEdgePrintableLength:
        edge = "the printable length (CustMaxPrintableCy, " + tenthsMm(e.nValue) + " mm)";
        break;
      case kEdgePrintWidth: edge = "the print width (" + std::to_string(e.nValue) + " dots)"; break;
      case kEdgeLabelShift: edge = "the label shift (" + std::to_string(e.nValue) + " dots)"; break;
      case kEdgeLabelTop: edge = "the label top (" + std::to_string(e.nValue) + " dot rows)"; break;
      default: edge = std::string("the label's ") + kSides[side]; break;
    }
    edges += (edges.empty() ? "" : " and ") + edge;
  }
  const std::string size = mm(PrintableRect.right - PrintableRect.left, 1) + " x " +
                           mm(PrintableRect.bottom - PrintableRect.top, 0) + " mm";
  std::string text = " (page " + std::to_string(nPageCount) + ": " + mm(SpanOf(box.left, box.right), 1) + " x " +
                     mm(SpanOf(box.top, box.bottom), 0) + " mm at " + mm(box.left, 1) + ", " + mm(box.top, 0) +
                     " mm) does not lie within the " + size + " the printer prints of the label: it reaches past " + edges;
  if (moved)
    text += ", where the print offsets (" + tenthsMm(PrintOffsetMm.x) + ", " + tenthsMm(PrintOffsetMm.y) + " mm) move it";
  text += "; the job is not printed";
  const CStringW wide = CStringW(kOffLabelEventPrefix) + item + CStringW::FromUtf8(text);
  LogDriverEvent(TRUE, u"%s", wide.GetString());
  FailJob(QV_ERROR_OFF_LABEL);
}
