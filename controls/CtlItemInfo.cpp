// The shared pieces of the owner-drawn lists' and combos' item protocol.
#include "controls/CtlItemInfo.h"

#include "controls/CtlVal.h"
#include "util/MulString.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <cstdint>
#include <cstdlib>

#include "controls/CtlImageList.h"

// Answers what a list box or combo box asks about its items, in terms of a kind record that
// supplies message numbers and styles. A question travels from Query through the kind's code table
// to the virtual QueryItem, whose switch calls a virtual operation, so a subclass can step in at
// either level. Drawing runs from DrawRow through a per-column loop to DrawCell, with the current
// rectangle and column carried in the shared SCtlItemInfo. Items come from the source kept by
// SetItemSource, and nDataMode decides whether the selection is bound by item data or by text.
SCtlItemRec* CtlAllocItemRecord(int classBytes) {
  if (classBytes < 0) return nullptr;
  // One zeroed block holds both parts, so class data starts as zero bytes without any constructor
  // having run. With the 16-byte fixed part, 24 class bytes make a 40-byte block, which has to be
  // released with free.
  auto* rec = static_cast<SCtlItemRec*>(std::calloc(1, sizeof(SCtlItemRec) + static_cast<size_t>(classBytes)));
  if (rec) rec->bEnabled = 1;
  return rec;
}

// Null is accepted, which matters when a deleted item never received a record and its raw data is
// 0.
void CtlFreeItemRecord(SCtlItemRec* rec) { std::free(rec); }

WCHAR* CtlNewTextBuffer(int capacity) {
  // At least one element is allocated, so the terminator below has room even for a capacity of 0
  // or less.
  auto* buffer = new WCHAR[static_cast<size_t>(std::max(capacity, 1))];
  buffer[0] = 0;
  return buffer;
}

// Callers free whatever pointer the query record holds at the end, so a query that swaps in a
// larger buffer must have allocated it with new WCHAR[].
void CtlFreeTextBuffer(WCHAR* buffer) { delete[] buffer; }

// For "a\t\tc", column 1 gives TRUE with an empty piece, column 2 gives "c" and column 3 gives
// FALSE. CtlDescribeItems depends on that difference to end its loop at the last piece rather than
// at an empty one.
BOOL CtlCellPiece(const WCHAR* text, int column, CStringW& out) {
  out.Empty();
  if (column < 0 || !text) return FALSE;
  const WCHAR* start = text;
  for (int i = 0; i < column; ++i) {
    while (*start && *start != u'\t') ++start;
    if (!*start) return FALSE;
    ++start;
  }
  const WCHAR* end = start;
  while (*end && *end != u'\t') ++end;
  out = CStringW(start, static_cast<int>(end - start));
  return TRUE;
}

void CtlCopyCellText(WCHAR* buffer, int capacity, const CStringW& text) {
  if (!buffer || capacity <= 0) return;
  // One place is kept for the terminator: a capacity of 4 cuts "abcdef" to "abc".
  const int n = std::min(text.GetLength(), capacity - 1);
  std::copy_n(text.GetString(), n, buffer);
  buffer[n] = 0;
}

// In a cell from 10 to 110, a text 30 wide starts at 12 when left-aligned in column 0, at 45
// centred, and at 80 right-aligned, or 77 in the last column. A centred or right-aligned text
// wider than the cell starts left of it, so the caller has to clip.
int CtlAlignedTextX(int align, const RECT& cell, int textWidth, int column, int columnCount) {
  switch (align) {
    case 0: return cell.left + (column == 0 ? 2 : 0);
    case 1: return (cell.left + cell.right - textWidth) / 2;
    case 2: return cell.right - textWidth - (column + 1 == columnCount ? 3 : 0);
    default: return 0;
  }
}

int CtlCentredTextY(HDC dc, const RECT& cell) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // A 16-high font in a cell from 20 to 40 starts at 22. A 26-high font would start at 17, and the
  // floor of 0 holds it at 20.
  return cell.top + std::max(0, static_cast<int>((cell.bottom - cell.top - tm.tmHeight) / 2));
}

int CtlMeasureItemHeight(HWND window, CCtlImageList* images) {
  int height = 0;
  if (HDC dc = GetDC(nullptr)) {
    // A control that was given no font answers 0; the font already in the screen context is then
    // the one measured.
    auto font = reinterpret_cast<HGDIOBJ>(window ? SendMessageW(window, WM_GETFONT, 0, 0) : 0);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) height = std::max(0, static_cast<int>(tm.tmHeight));
    // The borrowed context must get its former font back before it is released.
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  if (images) height = std::max(height, static_cast<int>(CtlImageSize(images, 0).cy));
  return height;
}

void CtlDeleteImageList(CCtlImageList* images) {
  // The full class definition is needed here so that its destructor runs; the header only declares
  // the name.
  delete images;
}

SIZE CtlImageSize(CCtlImageList* images, int index) {
  SIZE size{0, 0};
  IMAGEINFO info{};
  if (images && images->GetSafeHandle() && index >= 0 && index < images->GetImageCount() &&
      images->GetImageInfo(index, &info)) {
    // The rectangle gives the image's place inside the list's bitmap, so its size is a difference:
    // from 16 to 32 is 16 wide. A failed lookup leaves 0 x 0.
    size.cx = info.rcImage.right - info.rcImage.left;
    size.cy = info.rcImage.bottom - info.rcImage.top;
  }
  return size;
}

void CtlDrawImage(CCtlImageList* images, HDC dc, int index, POINT pt) {
  if (images && images->GetSafeHandle()) images->DrawImage(dc, index, pt);
}

// The colour is the context's current background colour, so the caller must set it first, as
// CCtlCellColours and CtlFillSysColour do.
void CtlFillOpaque(HDC dc, const RECT& r) { ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE, &r, u"", 0, nullptr); }

// Members are initialised in the order the class declares them, and m_brush must stay ahead of
// m_oldBrush because the brush has to exist before it is selected.
CCtlCellColours::CCtlCellColours(HDC dc, COLORREF text, COLORREF back)
    : m_dc(dc), m_oldText(SetTextColor(dc, text)), m_oldBack(SetBkColor(dc, back)), m_brush(CreateSolidBrush(back)),
      m_oldBrush(SelectObject(dc, m_brush)) {}

CCtlCellColours::~CCtlCellColours() {
  // The old brush goes back first, since a brush still selected into a context must not be
  // deleted.
  if (m_oldBrush) SelectObject(m_dc, m_oldBrush);
  DeleteObject(m_brush);
  SetTextColor(m_dc, m_oldText);
  SetBkColor(m_dc, m_oldBack);
}

void CtlFillSysColour(HDC dc, const RECT& r, int colour) {
  // DrawRow passes an empty rectangle when the cells already reach the row's right edge.
  if (r.right <= r.left || r.bottom <= r.top) return;
  const COLORREF old = SetBkColor(dc, GetSysColor(colour));
  CtlFillOpaque(dc, r);
  SetBkColor(dc, old);
}

BOOL CtlCopyIntTable(int n, const int* table, int& count, int*& copy) {
  // The old table goes before the arguments are tested, so a call with n of 0 clears it, and the
  // column getters return to their defaults of one column, 100 percent and left alignment. The
  // copy must be null or come from new[], and the source must not be that same array.
  delete[] copy;
  copy = nullptr;
  count = 0;
  if (n <= 0 || !table) return FALSE;
  copy = new int[static_cast<size_t>(n)];
  std::copy_n(table, n, copy);
  count = n;
  return TRUE;
}

void CtlSelectByText(CWnd* control, UINT findExact, UINT setCurSel, UINT selectString, const WCHAR* text) {
  // The system's own search selects the first item that begins with the text: an item named
  // exactly so, further down, would lose to a longer name before it.
  const LRESULT exact = control->SendMessage(findExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  // Index 0 is a valid hit; a failed search answers a negative number.
  if (exact >= 0) {
    control->SendMessage(setCurSel, static_cast<WPARAM>(exact), 0);
    return;
  }
  control->SendMessage(selectString, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
}

LRESULT CtlFindItemByValue(CWnd* control, UINT getCount, UINT getData, const CCtlVal& v) {
  DWORD value = 0;
  v.GetUInt(&value);
  // The value 0xFFFFFFFF becomes -1 and so matches a table entry of -1, which was widened the same
  // way when stored. Widened without the signed step it would be 4294967295 and match no such
  // entry.
  const auto wanted = static_cast<LRESULT>(static_cast<int32_t>(value));
  const LRESULT count = control->SendMessage(getCount, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (control->SendMessage(getData, static_cast<WPARAM>(i), 0) == wanted) return i;
  return -1;
}

void CtlFillFromStringList(CWnd* control, UINT reset, UINT add, UINT setData, int listId, const int* table,
                           int tableCount) {
  control->SendMessage(WM_SETREDRAW, FALSE, 0);
  // The reset comes before the test of listId, so an id of 0 or less leaves the control empty.
  control->SendMessage(reset, 0, 0);
  if (listId > 0) {
    CMulString parts;
    parts.LoadString(static_cast<UINT>(listId), nullptr);
    int n = parts.GetCount();
    // With a negative tableCount the length is unknown, and the table must then have an entry for
    // each string in the list.
    if (table && tableCount >= 0) n = std::min(n, tableCount);
    for (int i = 0; i < n; ++i) {
      const LRESULT at = control->SendMessage(add, 0, reinterpret_cast<LPARAM>(parts.GetAt(i)));
      if (at < 0) continue;
      // The data goes to the position the control reported, not to i. In a sorted control filled
      // with "b" then "a", "a" lands at position 0 but keeps the data that belongs to i = 1.
      control->SendMessage(setData, static_cast<WPARAM>(at), table ? static_cast<LPARAM>(table[i]) : static_cast<LPARAM>(i));
    }
  }
  control->SendMessage(WM_SETREDRAW, TRUE, 0);
  // Nothing was painted while redraw was off, so the whole control is marked for painting.
  control->Invalidate(TRUE);
}

// "%d %s%%" with the value "5" gives "%d 5%", and "%s %s" with "A" gives "A %s", because used lets
// the value in once.
CStringW CtlApplyStringFormat(const WCHAR* format, const CStringW& value) {
  CStringW out;
  if (!format) return out;
  bool used = false;
  for (const WCHAR* p = format; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    // Looking ahead stays inside the string: p[1] is at worst the terminator, and p[2] is read
    // only after p[1] proved to be a letter.
    if (p[1] == u'%') {
      out += u'%';
      ++p;
    } else if (!used && (p[1] == u's' || p[1] == u'S')) {
      out += value;
      used = true;
      ++p;
    } else if (!used && p[1] == u'l' && p[2] == u's') {
      out += value;
      used = true;
      p += 2;
    } else {
      out += *p;
    }
  }
  return out;
}

CCtlItemColumns::~CCtlItemColumns() {
  // A list that is not owned stays with its owner. The item-data table is not freed either,
  // because pItemData merely points at the caller's array.
  if (bOwnImageList) CtlDeleteImageList(pImageList);
  delete[] pColumnWidths;
  delete[] pColumnAligns;
}

int CCtlItemColumns::ImageColumnWidth(int imageIndex) const {
  // A row without a picture has index -1 and still gets the width of image 0, so its later columns
  // line up with the other rows: a 16-wide image gives 18 for both.
  return pImageList ? CtlImageSize(pImageList, std::max(0, imageIndex)).cx + 2 : 0;
}

SIZE CCtlItemColumns::ImageSize(int imageIndex) const {
  return pImageList ? CtlImageSize(pImageList, imageIndex) : SIZE{0, 0};
}

// ---- Images, columns and records ----

CCtlImageList* CCtlItemColumns::SetImageList(CCtlImageList* list, BOOL bOwn) {
  CCtlImageList* previous = pImageList;
  pImageList = list;
  bOwnImageList = bOwn;
  // Before the window exists there is nothing to measure; the control's OnCreate sets the height
  // later.
  if (ItemWindow()->m_hWnd) UpdateItemHeight();
  return previous;
}

CStringW CCtlItemColumns::GetColumnText(int item, int column) {
  CStringW piece;
  QvOwnerDrawControl* w = ItemWindow();
  // Without the has-strings style the get-text message yields item data instead of characters, so
  // the style is tested first.
  if (w->GetStyle() & m_kind.dwHasStrings)
    CtlCellPiece(CtlItemText(w, m_kind.nGetTextLen, m_kind.nGetText, item), column, piece);
  return piece;
}

SCtlItemRec* CCtlItemColumns::GetItemRecord(int item) {
  QvOwnerDrawControl* w = ItemWindow();
  if (!bItemRecords || !w->m_hWnd) return nullptr;
  // DefWindowProc goes past the control's own message map. SendMessage would return the caller's
  // item data, which record mode puts in place of the record pointer.
  const LRESULT raw = w->DefWindowProc(m_kind.nGetData, static_cast<WPARAM>(item), 0);
  return raw == -1 ? nullptr : reinterpret_cast<SCtlItemRec*>(raw);
}

SCtlItemRec* CCtlItemColumns::NewItemRecord() {
  SCtlItemInfo info{};
  // The query record is all zeros here, so a size override cannot depend on a particular item. A
  // negative size yields null, which makes adding an item fail with -1.
  return CtlAllocItemRecord(static_cast<int>(Query(ECtlItemQuery::ItemRecordSize, &info)));
}

// ---- Item source, heights and the selection ----

void CCtlItemColumns::SetItemSource(int mode, int listId, const int* table, int tableCount) {
  nDataMode = mode;
  nListID = listId;
  // The pointer is kept without a copy, so the array must stay valid for as long as the items may
  // be filled from it again.
  pItemData = table;
  nItemDataCount = table ? tableCount : -1;
  // Filling comes last because FillFromSource works from the four fields set above.
  FillFromSource();
}

int CCtlItemColumns::MeasureHeight() { return CtlMeasureItemHeight(ItemWindow()->m_hWnd, pImageList); }

int CCtlItemColumns::RowHeight() {
  QvOwnerDrawControl* w = ItemWindow();
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = m_kind.nCtlType;
  mis.CtlID = static_cast<UINT>(w->GetDlgCtrlID());
  mis.itemHeight = static_cast<UINT>(MeasureHeight());
  // The structure arrives holding the standard height, so an override of MeasureItem can enlarge
  // that or replace it.
  w->MeasureItem(&mis);
  return static_cast<int>(mis.itemHeight);
}

void CCtlItemColumns::UpdateItemHeight() {
  QvOwnerDrawControl* w = ItemWindow();
  const DWORD both = m_kind.dwOwnerDrawFixed | m_kind.dwHasStrings;
  // Both style bits are required. The message goes through the control's own handler, which
  // applies the same RowHeight as its floor.
  if ((w->GetStyle() & both) == both) w->SendMessage(m_kind.nSetItemHeight, 0, RowHeight());
}

void CCtlItemColumns::StoreSelection(CCtlVal& v) {
  QvOwnerDrawControl* w = ItemWindow();
  const LRESULT sel = w->SendMessage(m_kind.nGetCurSel, 0, 0);
  // Nothing selected: the control was opened on a value it does not list (a date unit, a
  // printer font or a barcode type this device does not offer), and the user chose none of its
  // entries. The value stays as it was.
  if (sel < 0) return;
  if (nDataMode) {
    // The data as the caller stored it: an int table entry is sign-extended into the item.
    v.SetInteger(static_cast<LONGLONG>(w->SendMessage(m_kind.nGetData, static_cast<WPARAM>(sel), 0)));
  } else {
    // The whole item text is stored, tabs included, not just its first column.
    v.SetText(CtlItemText(w, m_kind.nGetTextLen, m_kind.nGetText, static_cast<int>(sel)));
  }
}

void CCtlItemColumns::LoadSelection(const CCtlVal& v) {
  QvOwnerDrawControl* w = ItemWindow();
  if (!nDataMode) {
    CStringW text;
    v.GetText(text);
    // In text mode a value without a match leaves the selection alone, whereas data mode below
    // clears it.
    CtlSelectByText(w, m_kind.nFindExact, m_kind.nSetCurSel, m_kind.nSelect, text);
    return;
  }
  const LRESULT found = CtlFindItemByValue(w, m_kind.nGetCount, m_kind.nGetData, v);
  // A found item that is already selected is not selected again. With found at -1 the message is
  // sent regardless, which removes the selection and also empties a combo's edit field.
  if (found < 0 || w->SendMessage(m_kind.nGetCurSel, 0, 0) != found)
    w->SendMessage(m_kind.nSetCurSel, static_cast<WPARAM>(found), 0);
}

// ---- Drawing ----

void CCtlItemColumns::DrawRow(SCtlItemInfo* info) {
  const int n = static_cast<int>(Query(ECtlItemQuery::ColumnCount, info));
  const RECT row = info->dis.rcItem;
  // An itemID of 0xFFFFFFFF, sent for an empty control with the focus, becomes -1: no cells are
  // drawn and the fill below covers the entire row.
  const int x = static_cast<int>(info->dis.itemID) >= 0 ? CtlDrawRowCells(this, info, n) : row.left;
  const UINT state = info->dis.itemState;
  CtlFillSysColour(info->dis.hDC, RECT{x, row.top, row.right, row.bottom}, RowColour(state));
  // The focus rectangle is drawn last, or the cells and the fill would paint over it.
  if (state & ODS_FOCUS) DrawFocusRect(info->dis.hDC, &row);
}

void CCtlItemColumns::DrawCell(SCtlItemInfo* info) {
  COLORREF text = 0;
  COLORREF back = 0;
  CellColours(info->dis.itemState, static_cast<int>(info->dis.itemID), text, back);
  // The object lives until the method returns, so the context gets its former colours back only
  // after the content is drawn.
  CCtlCellColours colours(info->dis.hDC, text, back);
  CtlDrawCellContent(this, info, static_cast<int>(Query(ECtlItemQuery::ColumnCount, info)));
}

// ---- The item queries ----

LRESULT CCtlItemColumns::QueryItem(UINT code, SCtlItemInfo* info) {
  ECtlItemQuery q{};
  // The same number can mean different things by kind: 12 is DrawRow for a list but FormatCellText
  // for a combo. The code is therefore turned back into a query before the switch.
  if (!m_kind.codes.Find(code, &q)) return 0;
  switch (q) {
    case ECtlItemQuery::ColumnCount: return GetColumnCount(info);
    case ECtlItemQuery::ColumnWidth: return GetColumnWidth(info);
    case ECtlItemQuery::ColumnWidthPercent: return GetColumnWidthPercent(info);
    case ECtlItemQuery::ItemEnabled: return QueryItemEnabled(info);
    case ECtlItemQuery::IsImageColumn: return IsImageColumn(info);
    case ECtlItemQuery::ColumnAlignment: return GetColumnAlignment(info);
    case ECtlItemQuery::ImageWidth: return GetImageWidth(info);
    case ECtlItemQuery::ImageHeight: return GetImageHeight(info);
    case ECtlItemQuery::ImageIndex: return GetImageIndex(info);
    case ECtlItemQuery::CellTextLength: return GetCellTextLength(info);
    case ECtlItemQuery::CellText: GetCellText(info); return 0;
    case ECtlItemQuery::FormatCellText: FormatCellText(info); return 0;
    case ECtlItemQuery::DrawRow: DrawRow(info); return 0;
    case ECtlItemQuery::DrawCell: DrawCell(info); return 0;
    case ECtlItemQuery::ItemRecordSize: return GetItemRecordSize(info);
  }
  return 0;
}

int CCtlItemColumns::GetColumnCount(SCtlItemInfo*) { return ColumnCount(); }

int CCtlItemColumns::GetColumnWidth(SCtlItemInfo* info) {
  if (Query(ECtlItemQuery::IsImageColumn, info))
    return ImageColumnWidth(static_cast<int>(Query(ECtlItemQuery::ImageIndex, info)));
  const RECT& r = info->dis.rcItem;
  // The item rectangle must be the full row at this point, which CtlDrawRowCells ensures before
  // asking. MulDiv rounds to nearest: 33 percent of 205 is 68.
  return MulDiv(r.right - r.left, static_cast<int>(Query(ECtlItemQuery::ColumnWidthPercent, info)), 100);
}

int CCtlItemColumns::GetColumnWidthPercent(SCtlItemInfo* info) { return ColumnPercent(info->nColumn); }

int CCtlItemColumns::QueryItemEnabled(SCtlItemInfo* info) { return RecordEnabled(info->pRec); }

// A subclass with picture columns has to override GetImageIndex as well, since its default of -1
// makes the cell drawing skip the image.
BOOL CCtlItemColumns::IsImageColumn(SCtlItemInfo*) { return FALSE; }

int CCtlItemColumns::GetColumnAlignment(SCtlItemInfo* info) { return ColumnAlign(info->nColumn); }

int CCtlItemColumns::GetImageWidth(SCtlItemInfo* info) {
  return ImageSize(static_cast<int>(Query(ECtlItemQuery::ImageIndex, info))).cx;
}

int CCtlItemColumns::GetImageHeight(SCtlItemInfo* info) {
  return ImageSize(static_cast<int>(Query(ECtlItemQuery::ImageIndex, info))).cy;
}

int CCtlItemColumns::GetImageIndex(SCtlItemInfo*) { return -1; }

void CCtlItemColumns::GetCellText(SCtlItemInfo* info) {
  if (!info->pszText || info->cchText <= 0) return;
  // The text is cut to the buffer, so 1024 places hold at most 1023 characters, while
  // GetCellTextLength answers the uncut length.
  CtlCopyCellText(info->pszText, info->cchText,
                  CtlQueryCellText(ItemWindow(), m_kind.dwHasStrings, m_kind.nGetTextLen, m_kind.nGetText, info));
}

int CCtlItemColumns::GetCellTextLength(SCtlItemInfo* info) {
  return CtlQueryCellText(ItemWindow(), m_kind.dwHasStrings, m_kind.nGetTextLen, m_kind.nGetText, info).GetLength();
}

int CCtlItemColumns::GetItemRecordSize(SCtlItemInfo*) { return 0; }

BOOL CtlRecordIsEnabled(const SCtlItemRec* rec) { return rec ? rec->bEnabled != 0 : TRUE; }

BOOL CtlSetRecordEnabled(SCtlItemRec* rec, BOOL enabled) {
  if (!rec) return TRUE;
  const BOOL previous = rec->bEnabled;
  // Only the record changes; no repaint is requested here.
  rec->bEnabled = enabled;
  return previous;
}

// The step is counted in bytes, 16 past the record's start. With a class size of 0 that address is
// already the end of the block and must not be written to.
void* CtlRecordUserData(SCtlItemRec* rec) { return rec ? reinterpret_cast<BYTE*>(rec) + sizeof(SCtlItemRec) : nullptr; }

CStringW CtlItemText(CWnd* control, UINT getLen, UINT getText, int item) {
  CStringW text;
  const LRESULT len = control->SendMessage(getLen, static_cast<WPARAM>(item), 0);
  if (len < 0) return text;
  // The reported length leaves out the terminator, hence the extra place; ReleaseBuffer then finds
  // the end of the text by that terminator.
  control->SendMessage(getText, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(len) + 1)));
  text.ReleaseBuffer();
  return text;
}

CStringW CtlQueryCellText(CWnd* control, DWORD hasStrings, UINT getLen, UINT getText, const SCtlItemInfo* info) {
  CStringW piece;
  if (!(control->GetStyle() & hasStrings)) return piece;
  CStringW text;
  // The id is unsigned in the structure, so "no item" shows up as a negative number only after the
  // cast.
  const int item = static_cast<int>(info->dis.itemID);
  if (item < 0)
    control->GetWindowText(text);
  else
    text = CtlItemText(control, getLen, getText, item);
  CtlCellPiece(text, info->nColumn, piece);
  return piece;
}

std::string CtlItemsJson(const std::vector<std::vector<SCtlDescribedCell>>& rows, int selection, const char* key) {
  // Starting as an explicit array makes an empty control yield [] instead of null.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& row : rows) {
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (const SCtlDescribedCell& cell : row) {
      if (cell.bImage)
        cells.push_back({{"image", cell.nImage}});
      else
        cells.push_back(cell.text.ToUtf8());
    }
    items.push_back(std::move(cells));
  }
  nlohmann::ordered_json j;
  // The ordered type keeps keys as inserted, so the items precede the selection, as in
  // {"rows":[["a",{"image":2}]],"selection":0}.
  j[key] = std::move(items);
  j["selection"] = selection;
  return j.dump();
}
