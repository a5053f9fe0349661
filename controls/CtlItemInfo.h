// The records of the owner-drawn lists and combos: the query record passed with every item
// query, the per-item record of record mode, and the shared pieces of their item protocol
// (cell texts split at tabs, the cell layout of image and text columns, record-mode messages).
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Win.h"

class CCtlImageList;
class CCtlVal;

// A table of ints copied into an owned one (none for n <= 0; FALSE then).
BOOL CtlCopyIntTable(int n, const int* table, int& count, int*& copy);

// Kept as an item's real item data by a list or combo in record mode; the subclass's class data
// follows the fixed part.
struct SCtlItemRec {
  int bEnabled;
  DWORD_PTR itemData;
};
static_assert(sizeof(SCtlItemRec) == 16 && offsetof(SCtlItemRec, itemData) == 8);

// Passed with every item query. Whoever builds one zero-fills what it does not set.
struct SCtlItemInfo {
  DRAWITEMSTRUCT dis;
  SCtlItemRec* pRec;
  int nColumn;
  WCHAR* pszText;
  int cchText;
};
static_assert(sizeof(SCtlItemInfo) == 96 && offsetof(SCtlItemInfo, pRec) == 64 && offsetof(SCtlItemInfo, nColumn) == 72 &&
              offsetof(SCtlItemInfo, pszText) == 80 && offsetof(SCtlItemInfo, cchText) == 88);

// A zero-filled record of the fixed part plus classBytes, enabled; null when classBytes is negative.
SCtlItemRec* CtlAllocItemRecord(int classBytes);
void CtlFreeItemRecord(SCtlItemRec* rec);

// The enabled flag of an item's record (TRUE without one); setting it answers the previous value
// (TRUE, nothing changed, without a record); the class data after the fixed part (null without).
BOOL CtlRecordIsEnabled(const SCtlItemRec* rec);
BOOL CtlSetRecordEnabled(SCtlItemRec* rec, BOOL enabled);
void* CtlRecordUserData(SCtlItemRec* rec);

// The item queries of the owner-drawn lists and combos, by what they ask.
enum class ECtlItemQuery {
  ColumnCount,
  ColumnWidth,
  ColumnWidthPercent,
  ItemEnabled,
  IsImageColumn,
  ColumnAlignment,
  ImageWidth,
  ImageHeight,
  ImageIndex,
  CellTextLength,
  CellText,
  FormatCellText,
  DrawRow,
  DrawCell,
  ItemRecordSize,
};
inline constexpr int kCtlItemQueryCount = 15;

// A control kind's query codes, one per query (0: the kind does not ask it).
struct SCtlItemQueryCodes {
  UINT codes[kCtlItemQueryCount];
  constexpr UINT operator[](ECtlItemQuery q) const { return codes[static_cast<int>(q)]; }
  // The query a code asks; false for 0 and for a code the kind does not have.
  constexpr bool Find(UINT code, ECtlItemQuery* q) const {
    for (int i = 0; code && i < kCtlItemQueryCount; ++i)
      if (codes[i] == code) {
        *q = static_cast<ECtlItemQuery>(i);
        return true;
      }
    return false;
  }
};
// The list and the combo number the first eleven queries alike; the combo asks FormatCellText
// as 12, which moves its last three one higher than the list's.
inline constexpr SCtlItemQueryCodes kCtlListQueryCodes{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 12, 13, 14}};
inline constexpr SCtlItemQueryCodes kCtlComboQueryCodes{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};

// A control kind's query codes, system class, styles and messages: what the code the list and
// the combo share sends and tests.
struct SCtlItemKind {
  SCtlItemQueryCodes codes;
  LPCWSTR pszClass;         // the system class its windows are made of
  DWORD dwExStyle;          // the extended style they are made with
  UINT nCtlType;            // ODT_ of its owner-draw records
  const char* pszItemsKey;  // the key of its items in the picture's description
  DWORD dwHasStrings, dwSort, dwOwnerDrawFixed, dwOwnerDrawVariable;
  UINT nAdd, nInsert, nGetCount, nGetCurSel, nSetCurSel, nGetData, nSetData, nGetText, nGetTextLen,
      nFind, nSelect, nFindExact, nSetItemHeight;
};
inline constexpr SCtlItemKind kCtlListKind{kCtlListQueryCodes, u"LISTBOX", WS_EX_CLIENTEDGE, ODT_LISTBOX, "rows",
                                           LBS_HASSTRINGS, LBS_SORT, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE,
                                           LB_ADDSTRING, LB_INSERTSTRING, LB_GETCOUNT,
                                           LB_GETCURSEL, LB_SETCURSEL, LB_GETITEMDATA, LB_SETITEMDATA,
                                           LB_GETTEXT, LB_GETTEXTLEN, LB_FINDSTRING, LB_SELECTSTRING,
                                           LB_FINDSTRINGEXACT, LB_SETITEMHEIGHT};
inline constexpr SCtlItemKind kCtlComboKind{kCtlComboQueryCodes, u"COMBOBOX", 0, ODT_COMBOBOX, "items",
                                            CBS_HASSTRINGS, CBS_SORT, CBS_OWNERDRAWFIXED, CBS_OWNERDRAWVARIABLE,
                                            CB_ADDSTRING, CB_INSERTSTRING, CB_GETCOUNT,
                                            CB_GETCURSEL, CB_SETCURSEL, CB_GETITEMDATA, CB_SETITEMDATA,
                                            CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_FINDSTRING, CB_SELECTSTRING,
                                            CB_FINDSTRINGEXACT, CB_SETITEMHEIGHT};

// What the list and the combo share of their items: the column, image and item-source state,
// the one dispatch of their item queries and the answers that do not depend on the control kind,
// the item records, the drawing of rows and cells, the row height, and the binding to the
// selection. The control's window is reached through ItemWindow, its messages through the kind.
class CCtlItemColumns {
 public:
  CCtlItemColumns(BOOL records, const SCtlItemKind& kind) : bItemRecords(records), m_kind(kind) {}
  virtual ~CCtlItemColumns();  // deletes an owned image list, frees both tables
  CCtlItemColumns(const CCtlItemColumns&) = delete;
  CCtlItemColumns& operator=(const CCtlItemColumns&) = delete;

  int ColumnCount() const { return pColumnWidths && nColumnWidths > 0 ? nColumnWidths : 1; }
  int ColumnPercent(int column) const {
    return pColumnWidths && column >= 0 && column < nColumnWidths ? pColumnWidths[column] : 100;
  }
  int ColumnAlign(int column) const {
    return pColumnAligns && column >= 0 && column < nColumnAligns ? pColumnAligns[column] : 0;
  }
  // An image column: its image's width (a negative index counts as 0) plus 2, or 0 without a list.
  int ImageColumnWidth(int imageIndex) const;
  SIZE ImageSize(int imageIndex) const;
  // A record's enabled flag; 1 without records or without a record.
  int RecordEnabled(const SCtlItemRec* rec) const { return bItemRecords && rec ? rec->bEnabled : 1; }

  virtual CCtlImageList* GetImageList() { return pImageList; }
  // Keeps the list and whether it is owned, and measures the rows again when the window exists;
  // answers the previous list, which passes to the caller.
  virtual CCtlImageList* SetImageList(CCtlImageList* list, BOOL bOwn);
  // The enabled flag of the item's record (TRUE without one); setting it answers the previous.
  virtual BOOL IsItemEnabled(int item) { return CtlRecordIsEnabled(GetItemRecord(item)); }
  virtual BOOL EnableItem(int item, BOOL b) { return CtlSetRecordEnabled(GetItemRecord(item), b); }
  // The class data of the item's record; null without one.
  virtual void* GetItemUserData(int item) { return CtlRecordUserData(GetItemRecord(item)); }
  // Copies of the tables (none, FALSE, for n <= 0).
  virtual BOOL SetColumnWidths(int n, const int* table) {
    return CtlCopyIntTable(n, table, nColumnWidths, pColumnWidths);
  }
  virtual BOOL SetColumnAlignments(int n, const int* table) {
    return CtlCopyIntTable(n, table, nColumnAligns, pColumnAligns);
  }
  // The item's text split at tabs, the piece at column; empty without the has-strings style or
  // such a piece.
  virtual CStringW GetColumnText(int item, int column);
  // Record mode: the item's record, its raw item data past the translation; null otherwise.
  virtual SCtlItemRec* GetItemRecord(int item);
  // A record with room for the class data the ItemRecordSize query asks for, zeroed and enabled.
  virtual SCtlItemRec* NewItemRecord();
  virtual void DeleteItemRecord(SCtlItemRec* p) { CtlFreeItemRecord(p); }

  // The item queries: a code of the kind's numbering reaches its operation; any other answers 0.
  virtual LRESULT QueryItem(UINT code, SCtlItemInfo* info);
  // One query by what it asks, through QueryItem (0 when the kind does not ask it).
  LRESULT Query(ECtlItemQuery q, SCtlItemInfo* info) {
    const UINT code = m_kind.codes[q];
    return code ? QueryItem(code, info) : 0;
  }
  virtual int GetColumnCount(SCtlItemInfo* info);
  virtual int GetColumnWidth(SCtlItemInfo* info);
  virtual int GetColumnWidthPercent(SCtlItemInfo* info);
  virtual int QueryItemEnabled(SCtlItemInfo* info);
  virtual BOOL IsImageColumn(SCtlItemInfo* info);
  virtual int GetColumnAlignment(SCtlItemInfo* info);
  virtual int GetImageWidth(SCtlItemInfo* info);
  virtual int GetImageHeight(SCtlItemInfo* info);
  virtual int GetImageIndex(SCtlItemInfo* info);
  virtual void GetCellText(SCtlItemInfo* info);
  virtual int GetCellTextLength(SCtlItemInfo* info);
  // Asked only by a kind that has the query (the combo); nothing here.
  virtual void FormatCellText(SCtlItemInfo* info) {}
  // The row's cells left to right (none for an item below 0), the rest of the row filled with
  // RowColour, and the focus rectangle when the row has the focus.
  virtual void DrawRow(SCtlItemInfo* info);
  // The cell's image or text in CellColours.
  virtual void DrawCell(SCtlItemInfo* info);
  virtual int GetItemRecordSize(SCtlItemInfo* info);

  // Keeps where the items come from and fills them from it.
  void SetItemSource(int nDataMode, int nListID, const int* pItemData, int nItemDataCount = -1);
  // The height items are measured at: the font's, or image 0's when taller.
  int MeasureHeight();

  BOOL bItemRecords;
  int nDataMode = 0;
  int nListID = 0;
  const int* pItemData = nullptr;
  int nItemDataCount = -1;  // entries of pItemData; -1 when the caller did not say
  CCtlImageList* pImageList = nullptr;
  BOOL bOwnImageList = FALSE;
  int nColumnWidths = 0;
  int* pColumnWidths = nullptr;
  int nColumnAligns = 0;
  int* pColumnAligns = nullptr;

 protected:
  // The control's own window, which the kind's messages go to.
  virtual QvOwnerDrawControl* ItemWindow() = 0;
  // Fills the items from the kept item source.
  virtual void FillFromSource() = 0;
  // The system colour of the part of a row right of its cells, by the row's owner-draw state.
  virtual int RowColour(UINT state) = 0;
  // The text and background colours of a cell of the item, by its owner-draw state.
  virtual void CellColours(UINT state, int item, COLORREF& text, COLORREF& back) = 0;

  // The height the window's own MeasureItem gives a row measured at MeasureHeight: the
  // item-height updates and the floor of a requested height use it, so that a control that makes
  // its rows taller keeps them so when its font changes.
  int RowHeight();
  // Sets the item height to RowHeight when the style has both owner-draw-fixed and has-strings.
  void UpdateItemHeight();
  // The binding from and to the selection: the item data (data mode) or the text of the selected
  // item; -1 or an empty text without a selection. Loading selects the item whose data is the
  // value (none when no item has it), or by text.
  void StoreSelection(CCtlVal& v);
  void LoadSelection(const CCtlVal& v);

 private:
  SCtlItemKind m_kind;
};

// The text of an item of a list or combo (empty when there is none).
CStringW CtlItemText(CWnd* control, UINT getLen, UINT getText, int item);
// The cell text of an item query: without the has-strings style empty; else the item's text (the
// window's text for an item below 0) split at tabs, the piece at the query's column.
CStringW CtlQueryCellText(CWnd* control, DWORD hasStrings, UINT getLen, UINT getText, const SCtlItemInfo* info);

// The piece of text at column (cells separated by tabs, empty pieces counted); FALSE, out
// empty, when column is negative or not below the number of pieces.
BOOL CtlCellPiece(const WCHAR* text, int column, CStringW& out);
// A cell-text buffer of an item query, empty; a query may replace it by a larger one, so it
// travels in the query record and is freed through it.
WCHAR* CtlNewTextBuffer(int capacity);
void CtlFreeTextBuffer(WCHAR* buffer);
// A format with one string placeholder filled: the first "%s" ("%S", "%ls") takes the value,
// "%%" stands for "%", anything else is kept as it stands. The format is applied by
// substitution, never by a formatting call that would trust its placeholders.
CStringW CtlApplyStringFormat(const WCHAR* format, const CStringW& value);
// Copies text into a buffer of capacity characters (NUL included), cut to fit.
void CtlCopyCellText(WCHAR* buffer, int capacity, const CStringW& text);

// x of a cell text by alignment: 0 left (+2 in column 0), 1 centred, 2 right (3 further left in
// the last column); any other alignment the left edge of the list, 0.
int CtlAlignedTextX(int align, const RECT& cell, int textWidth, int column, int columnCount);
// Pixels between a picture column and the left-aligned text of the column after it.
constexpr int kCtlTextAfterImage = 4;
// y of a text line vertically centred in the cell, never above its top.
int CtlCentredTextY(HDC dc, const RECT& cell);

// The height of the window's font on a screen context (never below 0), raised to image 0's
// height of the image list when that is taller.
int CtlMeasureItemHeight(HWND window, CCtlImageList* images);
// Deletes an image list the control owns.
void CtlDeleteImageList(CCtlImageList* images);
// Size of image index of the list (0 x 0 without a list or such an image).
SIZE CtlImageSize(CCtlImageList* images, int index);
// Draws image index transparently with its top-left corner at pt.
void CtlDrawImage(CCtlImageList* images, HDC dc, int index, POINT pt);
// Fills the rectangle with the context's background colour (opaque output of no text).
void CtlFillOpaque(HDC dc, const RECT& r);

// Draws the image or text of the cell info->dis.rcItem with the colours and brush already in
// the context: an image column is filled and its image centred; a text column gets its text
// aligned, vertically centred, opaque and clipped to the cell. The owner answers the queries.
template <class Owner>
void CtlDrawCellContent(Owner* owner, SCtlItemInfo* info, int columnCount) {
  HDC dc = info->dis.hDC;
  const RECT cell = info->dis.rcItem;
  if (owner->Query(ECtlItemQuery::IsImageColumn, info)) {
    CtlFillOpaque(dc, cell);
    const int index = static_cast<int>(owner->Query(ECtlItemQuery::ImageIndex, info));
    if (owner->GetImageList() && index >= 0) {
      const int w = static_cast<int>(owner->Query(ECtlItemQuery::ImageWidth, info));
      const int h = static_cast<int>(owner->Query(ECtlItemQuery::ImageHeight, info));
      POINT at{cell.left + (cell.right - cell.left - w) / 2, cell.top + (cell.bottom - cell.top - h) / 2};
      CtlDrawImage(owner->GetImageList(), dc, index, at);
    }
    return;
  }
  info->pszText = CtlNewTextBuffer(1024);
  info->cchText = 1024;
  const int align = static_cast<int>(owner->Query(ECtlItemQuery::ColumnAlignment, info));
  owner->Query(ECtlItemQuery::CellText, info);
  owner->Query(ECtlItemQuery::FormatCellText, info);
  const WCHAR* text = info->pszText;
  const int length = lstrlenW(text);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, length, &extent);
  int x = CtlAlignedTextX(align, cell, extent.cx, info->nColumn, columnCount);
  // A text beside a picture keeps off it, as the picture keeps off the row's left edge.
  if (align == 0 && info->nColumn > 0) {
    --info->nColumn;
    if (owner->Query(ECtlItemQuery::IsImageColumn, info)) x += kCtlTextAfterImage;
    ++info->nColumn;
  }
  ExtTextOutW(dc, x, CtlCentredTextY(dc, cell), ETO_CLIPPED | ETO_OPAQUE, &cell, text, static_cast<UINT>(length),
              nullptr);
  CtlFreeTextBuffer(info->pszText);
  info->pszText = nullptr;
  info->cchText = 0;
}

// One cell of a row as a picture's description gives it: its text, or its image index.
struct SCtlDescribedCell {
  bool bImage = false;
  int nImage = -1;
  CStringW text;
};
// The JSON content of a list or combo: {"<key>": [[cell, ...], ...], "selection": n}, a text
// cell as a string and an image cell as {"image": n}.
std::string CtlItemsJson(const std::vector<std::vector<SCtlDescribedCell>>& rows, int selection, const char* key);

// Every item of a list or combo of the kind with the cells its item queries give (the texts it
// draws), for the layer's picture description (QV_WM_DESCRIBECONTENT). Owner: Query,
// GetItemRecord, SendMessage.
// A control that is not owner-drawn (neither owner-draw style) shows its item texts, split at tabs.
template <class Owner>
std::string CtlDescribeItems(Owner* self, const SCtlItemKind& k) {
  std::vector<std::vector<SCtlDescribedCell>> rows;
  const int count = static_cast<int>(self->SendMessage(k.nGetCount, 0, 0));
  const bool drawn = (self->GetStyle() & (k.dwOwnerDrawFixed | k.dwOwnerDrawVariable)) != 0;
  for (int i = 0; !drawn && i < count; ++i) {
    const CStringW text = CtlItemText(self, k.nGetTextLen, k.nGetText, i);
    std::vector<SCtlDescribedCell> cells;
    for (int c = 0;; ++c) {
      SCtlDescribedCell cell;
      if (!CtlCellPiece(text, c, cell.text)) break;
      cells.push_back(cell);
    }
    rows.push_back(std::move(cells));
  }
  for (int i = 0; drawn && i < count; ++i) {
    SCtlItemInfo info{};
    info.dis.itemID = static_cast<UINT>(i);
    info.dis.itemData = static_cast<ULONG_PTR>(self->SendMessage(k.nGetData, static_cast<WPARAM>(i), 0));
    info.pRec = self->GetItemRecord(i);
    const int columns = static_cast<int>(self->Query(ECtlItemQuery::ColumnCount, &info));
    std::vector<SCtlDescribedCell> cells;
    for (int c = 0; c < columns; ++c) {
      info.nColumn = c;
      SCtlDescribedCell cell;
      if (self->Query(ECtlItemQuery::IsImageColumn, &info)) {
        cell.bImage = true;
        cell.nImage = static_cast<int>(self->Query(ECtlItemQuery::ImageIndex, &info));
      } else {
        info.pszText = CtlNewTextBuffer(1024);
        info.cchText = 1024;
        self->Query(ECtlItemQuery::CellText, &info);
        self->Query(ECtlItemQuery::FormatCellText, &info);
        cell.text = info.pszText;
        CtlFreeTextBuffer(info.pszText);
        info.pszText = nullptr;
        info.cchText = 0;
      }
      cells.push_back(cell);
    }
    rows.push_back(std::move(cells));
  }
  return CtlItemsJson(rows, static_cast<int>(self->SendMessage(k.nGetCurSel, 0, 0)), k.pszItemsKey);
}

// Saves a context's text colour, background colour and brush, and puts them back (deleting the
// brush it selected) when it goes.
class CCtlCellColours {
 public:
  CCtlCellColours(HDC dc, COLORREF text, COLORREF back);
  ~CCtlCellColours();
  CCtlCellColours(const CCtlCellColours&) = delete;
  CCtlCellColours& operator=(const CCtlCellColours&) = delete;

 private:
  HDC m_dc;
  COLORREF m_oldText;
  COLORREF m_oldBack;
  HBRUSH m_brush;
  HGDIOBJ m_oldBrush;
};

// Record mode: each item's real data is an SCtlItemRec that holds the caller's item data, and
// these messages of the kind hide the records from the caller. TRUE when the message was taken (*pResult
// set); FALSE leaves it to the system control. Owner: DefWindowProc, GetStyle, NewItemRecord,
// DeleteItemRecord.
template <class Owner>
BOOL CtlRecordMessage(Owner* self, const SCtlItemKind& m, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const DWORD style = self->GetStyle();
  const bool strings = (style & m.dwHasStrings) != 0;
  auto raw = [&](WPARAM index) { return self->DefWindowProc(m.nGetData, index, 0); };
  auto search = [&]() -> LRESULT {
    const LRESULT count = self->DefWindowProc(m.nGetCount, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT r = raw(static_cast<WPARAM>(i));
      const auto* rec = r == -1 ? nullptr : reinterpret_cast<const SCtlItemRec*>(r);
      if ((rec ? static_cast<LPARAM>(rec->itemData) : 0) == lParam) return i;
    }
    return -1;
  };
  if (msg == m.nAdd || msg == m.nInsert) {
    if (strings) return FALSE;
    SCtlItemRec* rec = self->NewItemRecord();
    if (!rec) {
      *pResult = -1;
      return TRUE;
    }
    rec->itemData = static_cast<DWORD_PTR>(lParam);
    *pResult = self->DefWindowProc(msg, wParam, reinterpret_cast<LPARAM>(rec));
    if (*pResult < 0) self->DeleteItemRecord(rec);
    return TRUE;
  }
  if (msg == m.nGetData) {
    const LRESULT r = raw(wParam);
    *pResult = r == -1 ? -1 : r ? static_cast<LRESULT>(reinterpret_cast<SCtlItemRec*>(r)->itemData) : 0;
    return TRUE;
  }
  if (msg == m.nSetData) {
    const LRESULT r = raw(wParam);
    if (r == -1) {
      *pResult = -1;
      return TRUE;
    }
    auto* rec = reinterpret_cast<SCtlItemRec*>(r);
    const bool made = rec == nullptr;
    if (made) rec = self->NewItemRecord();
    if (!rec) {
      *pResult = -1;
      return TRUE;
    }
    rec->itemData = static_cast<DWORD_PTR>(lParam);
    *pResult = self->DefWindowProc(m.nSetData, wParam, reinterpret_cast<LPARAM>(rec));
    if (*pResult == -1 && made) self->DeleteItemRecord(rec);
    return TRUE;
  }
  if (msg == m.nGetText) {
    if (strings) return FALSE;
    // Without strings the system hands out the item data, which is the record: the caller gets
    // its own item data in its place. The answer is the system's.
    const LRESULT r = raw(wParam);
    *pResult = self->DefWindowProc(msg, wParam, lParam);
    if (r != -1 && lParam && *pResult != -1) {
      const DWORD_PTR data = r ? reinterpret_cast<SCtlItemRec*>(r)->itemData : 0;
      std::memcpy(reinterpret_cast<void*>(lParam), &data, sizeof data);
    }
    return TRUE;
  }
  if (msg == m.nFind || msg == m.nSelect) {
    if (strings) return FALSE;
    *pResult = search();
    if (msg == m.nSelect && *pResult != -1) self->DefWindowProc(m.nSetCurSel, static_cast<WPARAM>(*pResult), 0);
    return TRUE;
  }
  if (msg == m.nFindExact) {
    if (strings || (style & m.dwSort)) return FALSE;
    *pResult = search();
    return TRUE;
  }
  return FALSE;
}

// The owner-draw records of record mode: a copy in which each item data is the caller's.
inline ULONG_PTR CtlCallerData(ULONG_PTR raw) {
  return raw ? reinterpret_cast<const SCtlItemRec*>(raw)->itemData : 0;
}

// The reflected owner-draw messages of a list or combo, handled by its DrawItem, MeasureItem,
// CompareItem and DeleteItem; in record mode each gets a copy whose item data are the caller's,
// and a deleted item's record is freed after DeleteItem. FALSE for any other message.
template <class Owner>
BOOL CtlOwnerDrawNotify(Owner* self, BOOL records, UINT message, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = TRUE;
  switch (message) {
    case WM_DRAWITEM: {
      DRAWITEMSTRUCT dis = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (records) dis.itemData = CtlCallerData(dis.itemData);
      self->DrawItem(&dis);
      break;
    }
    case WM_MEASUREITEM: {
      auto* original = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      MEASUREITEMSTRUCT mis = *original;
      if (records) mis.itemData = CtlCallerData(mis.itemData);
      self->MeasureItem(&mis);
      original->itemWidth = mis.itemWidth;
      original->itemHeight = mis.itemHeight;
      break;
    }
    case WM_COMPAREITEM: {
      COMPAREITEMSTRUCT cis = *reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
      if (records) {
        cis.itemData1 = CtlCallerData(cis.itemData1);
        cis.itemData2 = CtlCallerData(cis.itemData2);
      }
      result = self->CompareItem(&cis);
      break;
    }
    case WM_DELETEITEM: {
      auto* original = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
      DELETEITEMSTRUCT dis = *original;
      if (records) dis.itemData = CtlCallerData(dis.itemData);
      self->DeleteItem(&dis);
      if (records) self->DeleteItemRecord(reinterpret_cast<SCtlItemRec*>(original->itemData));
      break;
    }
    default: return FALSE;
  }
  if (pResult) *pResult = result;
  return TRUE;
}

// The cells of one row, left to right: each column's width is asked with the whole row as the
// item rectangle, the cell is clipped at the row's right edge, the first empty cell ends the
// row, and each cell is drawn with the cell as the item rectangle. Answers the right edge of the
// last cell drawn; the item rectangle is the row again afterwards.
template <class Owner>
int CtlDrawRowCells(Owner* self, SCtlItemInfo* info, int columnCount) {
  const RECT row = info->dis.rcItem;
  int x = row.left;
  for (int i = 0; i < columnCount; ++i) {
    info->nColumn = i;
    info->dis.rcItem = row;
    const int w = static_cast<int>(self->Query(ECtlItemQuery::ColumnWidth, info));
    const RECT cell{x, row.top, std::min(x + w, static_cast<int>(row.right)), row.bottom};
    if (cell.right <= cell.left) break;
    info->dis.rcItem = cell;
    self->Query(ECtlItemQuery::DrawCell, info);
    x = cell.right;
  }
  info->dis.rcItem = row;
  return x;
}

// Fills the rectangle, when not empty, with one system colour.
void CtlFillSysColour(HDC dc, const RECT& r, int colour);

// The shared parts of the two item sources.
// Selects by text in a list or combo: an item whose whole text equals it first, else the first
// that begins with it (letter case ignored either way); the selection stays when none does.
void CtlSelectByText(CWnd* control, UINT findExact, UINT setCurSel, UINT selectString, const WCHAR* text);
// The first item whose item data equals the bound value, read as 32 bits and widened the way
// the item data of an int table are (sign-extended); -1 when none does.
LRESULT CtlFindItemByValue(CWnd* control, UINT getCount, UINT getData, const CCtlVal& v);
// Replaces the items by the string list's (each with its table entry, or its position, as data;
// entries beyond tableCount, when that is not negative, are left out).
void CtlFillFromStringList(CWnd* control, UINT reset, UINT add, UINT setData, int listId, const int* table,
                           int tableCount);
