// Whether a page prints anything: every record that carries something to draw is noted with the
// item it draws, every item that reaches the printer as ink (a text run that is not blank, a
// barcode, a line or box, a recalled picture or text field, the page's graphics with a black
// dot, bytes the job passes through) marks the page inked; a page whose drawings all came to
// nothing fails the job, naming them and why, where the label would print blank.
#include <algorithm>
#include <string>

#include "abi/JobErrors.h"
#include "driver/Dev.h"
#include "driver/EventLog.h"
#include "spool/TextData.h"
#include "util/Orientation.h"

namespace {

// The page's items named in the refusal: the first few of them.
constexpr size_t kNamedItems = 6;

}  // namespace

void CDev::ResetPageInk() {
  nPageDrawings = 0;
  nPageInk = 0;
  PageDrawnItems.clear();
  bPageItemsUnlisted = 0;
}

void CDev::NotePageDrawing(const CStringW& item) {
  ++nPageDrawings;
  if (std::find(PageDrawnItems.begin(), PageDrawnItems.end(), item) != PageDrawnItems.end()) return;
  if (PageDrawnItems.size() < kNamedItems)
    PageDrawnItems.push_back(item);
  else
    bPageItemsUnlisted = 1;
}

void CDev::NotePageTextDrawing(const STextData& item) {
  std::u16string text;
  for (const SGlyphData& g : item.Glyphs) text += static_cast<char16_t>(g.nChar & 0xFFFF);
  const bool blank = std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == 0xA0; });
  const char16_t esc = static_cast<char16_t>(pPrnProp->TextEscapeChar);
  CStringW why;
  if (blank)
    why = u" is blanks only";
  else if (text.size() >= 2 && text[0] == esc && text[1] == esc)
    why = u" names the page's fields file, which prints nothing itself";
  else
    why = u" prints nothing";
  NotePageDrawing(QuotedItem(u"the text", text) + why);
}

BOOL CDev::PageBitmapHasInk() {
  if (PageBitmap.IsEmpty()) return FALSE;
  RECT area{0, 0, PrintableSize.cx, PrintableSize.cy};
  if (ClipRect(area, RECT{0, 0, PageBitmap.GetWidth(), PageBitmap.GetHeight()}) == CLIPRECT_EMPTY) return FALSE;
  return TrimToInk(PageBitmap.GetBits(), PageBitmap.GetWidthBytes(), area) ? TRUE : FALSE;
}

BOOL CDev::RequirePageInk() {
  // A page that asked for nothing to be drawn is the application's own (a feed); a page of a
  // stored format's repeat prints only its variable part by design.
  if (nPageDrawings == 0 || nPageInk > 0 || !IsPageGraphicsPrinted()) return TRUE;
  if (PageBitmapHasInk()) return TRUE;
  std::u16string items;
  for (const CStringW& item : PageDrawnItems) items += (items.empty() ? u"" : u"; ") + item.Str();
  if (bPageItemsUnlisted) items += u"; and more";
  const CStringW text = CStringW(kBlankLabelEventPrefix) + CStringW::FromUtf8("page " + std::to_string(nPageCount)) +
                        u" puts no ink on the label: " + CStringW(std::u16string_view(items)) +
                        u"; the job is not printed";
  LogDriverEvent(TRUE, u"%s", text.GetString());
  FailJob(QV_ERROR_BLANK_LABEL);
  return FALSE;
}
