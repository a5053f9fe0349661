// The printer-object lists and the media-type combo.
#include "ui/CtlObjectLists.h"

#include <algorithm>
#include <memory>

#include "controls/CtlImageList.h"
#include "controls/CtlVal.h"
#include "driver/Dev.h"
#include "resources/ResourceIds.h"
#include "spool/PrinterDate.h"
#include "util/MulString.h"
#include "util/ShownText.h"

namespace {

// The caller receives a raw owning pointer; each use in this file passes it to SetImageList with
// TRUE.
CCtlImageList* MakeStrip(UINT id, int images) {
  auto list = std::make_unique<CCtlImageList>();
  list->CreateStrip(id, images);
  return list.release();
}

// The arguments pass through a C variable argument list, so strings go in as GetString() pointers,
// not as CStringW objects.
CStringW Printf(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  CStringW text;
  text.FormatV(format, args);
  va_end(args);
  return text;
}

// A length in 0.01 mm or 0.001 mm (decimals) in the current length unit.
CStringW LengthText(int value, int decimals) {
  // CCtlVal is given the address of a DWORD, so it gets a local copy that lives until the text has
  // been made.
  DWORD copy = static_cast<DWORD>(value);
  CStringW text;
  CCtlVal(&copy, decimals, CTL_UNIT_LENGTH).GetText(text);
  return text;
}

// A stored name, face or path as one cell of a row: a tab or a line feed it holds (an older
// store, a record another program wrote) would split it over the next columns and push every
// column after it along; such characters show as escapes, and the text stays whole in its cell.
template <size_t N>
CStringW CellOf(const WCHAR (&field)[N]) {
  return ShownText(PrnFieldText(field));
}

}  // namespace

// ---- Shared pieces ----

int CtlObjectListRecordIndex(CListBox* list, int row) {
  // A negative row is turned away before the message is sent. This also covers the LB_ERR (-1)
  // that LB_GETCURSEL answers when nothing is selected, which CtlObjectListSelectedIndex passes
  // straight in.
  if (!list || !list->m_hWnd || row < 0) return -1;
  const LRESULT data = list->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  return data == LB_ERR ? -1 : static_cast<int>(data);
}

int CtlObjectListSelectedIndex(CListBox* list) {
  if (!list || !list->m_hWnd) return -1;
  return CtlObjectListRecordIndex(list, static_cast<int>(list->SendMessage(LB_GETCURSEL, 0, 0)));
}

// The order of the tests matters: a record with both bits set (flags 6) gets image 1, not 2.
int CtlObjectStateImage(int flags) {
  if (flags & 2) return 1;
  if (flags & 4) return 2;
  return 0;
}

IMPLEMENT_DYNAMIC(CCtlObjectRowsList, CCtlListBox)

void CCtlObjectRowsList::SetUpColumns(std::initializer_list<int> widths, std::initializer_list<int> aligns,
                                      UINT imageStrip, int images) {
  SetColumnWidths(static_cast<int>(widths.size()), widths.begin());
  // An empty list leaves the alignments as they are; CCtlPictList relies on this by passing {}.
  if (aligns.size()) SetColumnAlignments(static_cast<int>(aligns.size()), aligns.begin());
  if (imageStrip) SetImageList(MakeStrip(imageStrip, images), TRUE);
}

void CCtlObjectRowsList::FillRows(const std::vector<CStringW>& rows, const std::vector<int>& flags) {
  m_flags = flags;
  // Padding with 0 or cutting to the number of rows keeps one entry per record, whatever length
  // the caller's vector has.
  m_flags.resize(rows.size(), 0);
  // Without a window only the flags are kept. The rows are not stored, so the list has to be
  // filled again once the window exists.
  if (!m_hWnd) return;
  SendMessage(WM_SETREDRAW, FALSE, 0);
  SendMessage(LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    const LRESULT at = SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].GetString()));
    // The item data is the record index i, not the position the list answered, so the link to the
    // record holds even where the two differ. A negative answer means the row was not added, and
    // it gets no data.
    if (at >= 0) SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  SendMessage(WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

int CCtlObjectRowsList::GetRowFlags(int row) {
  // Goes from the row to its item data and from there to m_flags, so the flags follow the record
  // and not the row's position. The range check turns a missing row or an index outside the last
  // fill into 0.
  const int index = CtlObjectListRecordIndex(this, row);
  return index >= 0 && index < static_cast<int>(m_flags.size()) ? m_flags[static_cast<size_t>(index)] : 0;
}

// ---- Soft fonts ----

IMPLEMENT_DYNAMIC(CCtlSoftFontsList, CCtlObjectRowsList)

CCtlSoftFontsList::CCtlSoftFontsList() { SetImageList(MakeStrip(IDB_OBJECT_STATES, 3), TRUE); }

// Builds one tab-separated text per font. The leading tab leaves column 0 empty for the state
// picture. The number of cells depends on bIdLayout, which GetColumnCount and the width and
// alignment methods read at each call, so after changing it the list must be filled again.
void CCtlSoftFontsList::Fill(const CPrnSoftFonts& fonts) {
  CMulString styles(IDS_FONT_STYLES, nullptr);
  std::vector<CStringW> rows;
  std::vector<int> flags;
  for (int i = 0; i < fonts.GetSize(); ++i) {
    const SPrnSoftFont& f = fonts[i];
    const CStringW face = CellOf(f.lf.lfFaceName);
    if (bIdLayout) {
      rows.push_back(Printf(u"\t%s\t(%d)\t%d\t bytes", face.GetString(), f.nId, f.nDataSize));
    } else {
      // Bold counts 1 and italic 2, giving an index from 0 to 3 into the style names: weight 700
      // with italic is 3. An index past the end of the loaded names shows a blank style.
      const int style = (f.lf.lfWeight >= 700 ? 1 : 0) + (f.lf.lfItalic ? 2 : 0);
      const LPCWSTR styleName = style < styles.GetCount() ? styles.GetAt(style) : u"";
      // The height is negated and divided by ten: an lfHeight of -120 shows as 12.0.
      rows.push_back(Printf(u"\t%s\t%.1f\t Pt\t%s\t%d\t bytes", face.GetString(), -f.lf.lfHeight / 10.0, styleName,
                            f.nDataSize));
    }
    flags.push_back(f.nFlags);
  }
  FillRows(rows, flags);
}

int CCtlSoftFontsList::GetColumnCount(SCtlItemInfo*) { return bIdLayout ? 5 : 7; }

int CCtlSoftFontsList::GetColumnWidthPercent(SCtlItemInfo* info) {
  static const int kWidths[] = {5, 30, 10, 5, 15, 15, 15};
  static const int kIdWidths[] = {5, 45, 15, 20, 15};
  const int c = info->nColumn;
  if (bIdLayout) return c >= 0 && c < 5 ? kIdWidths[c] : 0;
  return c >= 0 && c < 7 ? kWidths[c] : 0;
}

int CCtlSoftFontsList::GetColumnAlignment(SCtlItemInfo* info) {
  const int c = info->nColumn;
  // Alignment 2 goes to the number columns: the size (3) in the id layout, and the point size (2)
  // and size (5) in the other. Changing the cell order in Fill means changing these indexes too.
  if (bIdLayout) return c == 3 ? 2 : 0;
  return c == 2 || c == 5 ? 2 : 0;
}

BOOL CCtlSoftFontsList::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CCtlSoftFontsList::GetImageIndex(SCtlItemInfo* info) {
  return CtlObjectStateImage(GetRowFlags(static_cast<int>(info->dis.itemID)));
}

// ---- Cartridges ----

IMPLEMENT_DYNAMIC(CCtlCartridgeList, CCtlListBox)

CCtlCartridgeList::CCtlCartridgeList() : CCtlListBox(FALSE) {
  static const int kWidths[] = {0, 100};
  SetColumnWidths(2, kWidths);
  SetImageList(MakeStrip(IDB_CARTRIDGE_SLOTS, 8), TRUE);
}

// Here the item data is the address of the dialog's own record, not an index as in the collection
// lists. The record must therefore stay in place while its row exists. The answer is null for a
// negative item, a failed message or a missing window.
SPrnFontCartridge* CCtlCartridgeList::GetRow(int item) {
  if (!m_hWnd || item < 0) return nullptr;
  const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<SPrnFontCartridge*>(data);
}

BOOL CCtlCartridgeList::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CCtlCartridgeList::GetImageIndex(SCtlItemInfo* info) {
  const auto* row = reinterpret_cast<const SPrnFontCartridge*>(info->dis.itemData);
  // The strip holds three sets, each starting with the picture for no slot: two pictures from 0
  // for fewer than two slots, three from 2, and three from 5 when slots count from one.
  const int first = nSlots < 2 ? 0 : bSlotsFromOne ? 5 : 2;
  const int slot = row ? row->nSlot : -1;
  // The strip has pictures for two slots at most: a slot beyond them shows the set's last.
  return first + std::clamp(slot, -1, nSlots < 2 ? 0 : 1) + 1;
}

int CCtlCartridgeList::GetColumnWidth(SCtlItemInfo* info) {
  // The text column takes the width of the whole item rectangle; the picture column keeps the base
  // class's width.
  if (info->nColumn == 1) return info->dis.rcItem.right - info->dis.rcItem.left;
  return CCtlListBox::GetColumnWidth(info);
}

// Walks the cycle -1, 0, ..., nSlots - 1, where -1 means no slot, from the row's present slot
// until it meets a free one. The row must be a valid index into slots and nSlots at least 1, which
// OnItemClick checks before calling.
int CtlNextCartridgeSlot(const std::vector<int>& slots, int row, int nSlots, int* pLoser) {
  *pLoser = -1;
  const int s = slots[static_cast<size_t>(row)];
  // Maps each slot to the row that holds it, -1 when free. The clicked row is left out, so its own
  // slot does not block it; if two rows hold one slot, the later row is kept.
  std::vector<int> holder(static_cast<size_t>(nSlots), -1);
  for (size_t i = 0; i < slots.size(); ++i)
    if (static_cast<int>(i) != row && slots[i] >= 0 && slots[i] < nSlots) holder[static_cast<size_t>(slots[i])] = static_cast<int>(i);
  int next = s;
  // The cycle has nSlots + 1 positions, so this bound allows a full turn. With two slots, 0 steps
  // to 1, 1 to -1, and -1 to 0.
  for (int step = 0; step <= nSlots + 1; ++step) {
    next = ((((next + 2) % (nSlots + 1)) + nSlots + 1) % (nSlots + 1)) - 1;
    if (next == -1 || next == s || holder[static_cast<size_t>(next)] < 0) break;
  }
  // From a valid slot the walk meets -1 before it can return, so a full turn means the row had no
  // slot and all are held. It then takes slot 0 from its holder. With two slots both held, a click
  // on a row at -1 passes 0 and 1, returns to -1 and answers 0.
  if (next == s) {
    *pLoser = holder[0];
    return 0;
  }
  return next;
}

void CCtlCartridgeList::OnItemClick(UINT, POINT, int item, int column) {
  if (nSlots <= 0 || item < 0 || column != 0) return;
  const int count = static_cast<int>(SendMessage(LB_GETCOUNT, 0, 0));
  // Starts at -1, so a row without a record holds no slot in the search.
  std::vector<int> slots(static_cast<size_t>(std::max(count, 0)), -1);
  for (int i = 0; i < count; ++i)
    if (const SPrnFontCartridge* row = GetRow(i)) slots[static_cast<size_t>(i)] = row->nSlot;
  SPrnFontCartridge* clicked = GetRow(item);
  if (!clicked) return;
  int loser = -1;
  clicked->nSlot = CtlNextCartridgeSlot(slots, item, nSlots, &loser);
  // When nobody loses a slot, loser is -1 and GetRow answers null. Otherwise the loser is cleared
  // here, so slot 0 does not stay with two rows.
  if (SPrnFontCartridge* lost = GetRow(loser)) lost->nSlot = -1;
  // The whole list is repainted because a second row's picture may have changed as well.
  Invalidate();
}

// ---- Font mapping ----

IMPLEMENT_DYNAMIC(CCtlFontMapList, CCtlListBox)

CCtlFontMapList::CCtlFontMapList() : CCtlListBox(FALSE) {
  static const int kWidths[] = {47, 6, 47};
  SetColumnWidths(3, kWidths);
  SetImageList(MakeStrip(IDB_FONT_MAP_STATES, 2), TRUE);
}

// As in the cartridge list, the item data is the address of the row's record, so the record must
// outlive the row.
SCtlFontMapRow* CCtlFontMapList::GetRow(int item) {
  if (!m_hWnd || item < 0) return nullptr;
  const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<SCtlFontMapRow*>(data);
}

BOOL CCtlFontMapList::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 1; }

int CCtlFontMapList::GetImageIndex(SCtlItemInfo* info) {
  const auto* row = reinterpret_cast<const SCtlFontMapRow*>(info->dis.itemData);
  // Image 1 marks a mapping that names a printer font the device lacks. A mapping with no printer
  // font gets image 0, whatever bFontFound says.
  return row && row->map.szPrinterFont[0] && !row->bFontFound ? 1 : 0;
}

CStringW CCtlFontMapList::CellText(const SCtlItemInfo* info) {
  const auto* row = reinterpret_cast<const SCtlFontMapRow*>(info->dis.itemData);
  // An owner-drawn list can ask for item -1, for example when it is empty, and then the item data
  // names no record.
  if (!row || static_cast<int>(info->dis.itemID) < 0) return CStringW();
  if (info->nColumn == 0) return CellOf(row->map.szWinFace);
  if (info->nColumn == 2) return CellOf(row->map.szPrinterFont);
  return CStringW();
}

void CCtlFontMapList::GetCellText(SCtlItemInfo* info) {
  if (info->pszText && info->cchText > 0) CtlCopyCellText(info->pszText, info->cchText, CellText(info));
}

// Measures the same CellText that GetCellText copies, so length and text agree.
int CCtlFontMapList::GetCellTextLength(SCtlItemInfo* info) { return CellText(info).GetLength(); }

// Sorts by the Windows face name, ignoring case, and reduces the result to -1, 0 or 1. A missing
// record compares equal to any other.
int CCtlFontMapList::CompareItem(LPCOMPAREITEMSTRUCT cis) {
  const auto* a = reinterpret_cast<const SCtlFontMapRow*>(cis->itemData1);
  const auto* b = reinterpret_cast<const SCtlFontMapRow*>(cis->itemData2);
  if (!a || !b) return 0;
  const int r = PrnFieldText(a->map.szWinFace).CompareNoCase(PrnFieldText(b->map.szWinFace));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// ---- Barcode, counter and date fonts ----

IMPLEMENT_DYNAMIC(CCtlBarcodeFontsList, CCtlObjectRowsList)

CCtlBarcodeFontsList::CCtlBarcodeFontsList() { SetUpColumns({40, 30, 15, 15}, {0, 0, 2, 2}); }

void CCtlBarcodeFontsList::Fill(const CPrnBarcodeFonts& fonts) {
  std::vector<CStringW> rows;
  for (int i = 0; i < fonts.GetSize(); ++i) {
    const SPrnBarcodeFont& f = fonts[i];
    // A fresh name for each row: a type the device cannot name shows no name, not the last one.
    CStringW typeName;
    if (pDev) pDev->GetBarcodeTypeName(f.nType, typeName);
    CStringW ratio;
    // The ratio is stored in thousandths, so 2500 shows as 2.5. The cell stays blank for
    // fixed-ratio and two-dimensional types, and without a device.
    if (pDev && !pDev->IsFixedRatioBarcode(f.nType) && !pDev->IsTwoDimensionalBarcode(f.nType))
      ratio = Printf(u"%.1f", f.nRatio / 1000.0);
    rows.push_back(CellOf(f.szName) + u"\t" + typeName + u"\t" + LengthText(f.nNarrow, 3) + u"\t" + ratio);
  }
  FillRows(rows, std::vector<int>(rows.size(), 0));
}

IMPLEMENT_DYNAMIC(CCtlCounterFontsList, CCtlObjectRowsList)

CCtlCounterFontsList::CCtlCounterFontsList() { SetUpColumns({30, 30, 15, 10, 15}, {0, 0, 2, 1, 2}); }

void CCtlCounterFontsList::Fill(const CPrnCounterFonts& fonts) {
  std::vector<CStringW> rows;
  for (int i = 0; i < fonts.GetSize(); ++i) {
    const SPrnCounterFont& f = fonts[i];
    // Fills five cells, with the slash in a column of its own: increment 1 and repeat 3 end the
    // row with +1, / and 3.
    rows.push_back(CellOf(f.szName) + u"\t" + CellOf(f.szDeviceFont) +
                   Printf(u"\t%+d\t/\t%d", f.nIncrement, f.nRepeat));
  }
  FillRows(rows, std::vector<int>(rows.size(), 0));
}

IMPLEMENT_DYNAMIC(CCtlDateFontsList, CCtlObjectRowsList)

CCtlDateFontsList::CCtlDateFontsList() { SetUpColumns({40, 30, 15, 15}, {0, 0, 2, 2}); }

void CCtlDateFontsList::Fill(const CPrnDateFonts& fonts, CDev* device) {
  CPrinterDate date(device);
  // Taken once before the loop, so all samples show the same moment.
  const CTime now = CTime::GetCurrentTime();
  std::vector<CStringW> rows;
  for (int i = 0; i < fonts.GetSize(); ++i) {
    const SPrnDateFont& f = fonts[i];
    CStringW sample;
    date.FormatDateFont(sample, now, f);
    CStringW row = CellOf(f.szName) + u"\t" + sample + u"\t";
    // An offset needs both a value and a unit. Otherwise the lone tab still leaves two empty
    // cells, so each row keeps its four columns.
    if (f.nOffset && f.nOffsetUnit) {
      CStringW unit;
      date.GetOffsetUnitName(unit, f.nOffsetUnit);
      row += Printf(u"%+d\t", f.nOffset) + unit;
    } else {
      row += u"\t";
    }
    rows.push_back(row);
  }
  FillRows(rows, std::vector<int>(rows.size(), 0));
}

// ---- Pictures and formats ----

IMPLEMENT_DYNAMIC(CCtlPictList, CCtlObjectRowsList)

CCtlPictList::CCtlPictList() { SetUpColumns({5, 40, 10, 45}, {}, IDB_OBJECT_STATES, 3); }

void CCtlPictList::Fill(const CPrnPictures& pictures) {
  std::vector<CStringW> rows;
  std::vector<int> flags;
  for (int i = 0; i < pictures.GetSize(); ++i) {
    const SPrnPicture& p = pictures[i];
    // The leading tab keeps column 0 free for the state picture; the name, the id in brackets and
    // the path follow.
    rows.push_back(Printf(u"\t%s\t(%d)\t%s", CellOf(p.szName).GetString(), p.nId, CellOf(p.szPath).GetString()));
    flags.push_back(p.nFlags);
  }
  FillRows(rows, flags);
}

BOOL CCtlPictList::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CCtlPictList::GetImageIndex(SCtlItemInfo* info) {
  return CtlObjectStateImage(GetRowFlags(static_cast<int>(info->dis.itemID)));
}

IMPLEMENT_DYNAMIC(CCtlFormatList, CCtlObjectRowsList)

CCtlFormatList::CCtlFormatList(CDev* device) : pDev(device) {
  SetUpColumns({5, 45, 15, 20, 15}, {0, 0, 0, 2, 0}, IDB_OBJECT_STATES, 3);
}

void CCtlFormatList::Fill(const CPrnFormats& formats) {
  std::vector<CStringW> rows;
  std::vector<int> flags;
  for (int i = 0; i < formats.GetSize(); ++i) {
    const SPrnFormat& f = formats[i];
    const CStringW name = CellOf(f.szName);
    CStringW id;
    // The device formats the id when there is one; without it the plain decimal number is shown.
    if (pDev)
      pDev->FormatObjectId(0, f.nId, id);
    else
      id.Format(u"%d", f.nId);
    rows.push_back(Printf(u"\t%s\t(%s)\t%d\t bytes", name.GetString(), id.GetString(), f.nSize));
    flags.push_back(f.nFlags);
  }
  FillRows(rows, flags);
}

BOOL CCtlFormatList::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CCtlFormatList::GetImageIndex(SCtlItemInfo* info) {
  // Only bit 4 counts here, unlike in CtlObjectStateImage: flags 2 gives image 0, and flags 6
  // gives 2 where a picture row would show 1.
  return GetRowFlags(static_cast<int>(info->dis.itemID)) & 4 ? 2 : 0;
}

// ---- Media ----

IMPLEMENT_DYNAMIC(CCtlMediaListBox, CCtlListBox)

CCtlMediaListBox::CCtlMediaListBox() : CCtlListBox(FALSE) {
  static const int kWidths[] = {5, 40, 20, 10, 20, 5};
  SetColumnWidths(6, kWidths);
  SetImageList(MakeStrip(IDB_MEDIA_TYPES, 8), TRUE);
}

const SPrnMedium* CtlMediumAt(const CPrnMedia* media, ULONG_PTR itemData) {
  // The comparison is unsigned, so a -1 stored as item data becomes a huge value and is refused
  // like any other index past the end.
  if (!media || itemData >= static_cast<ULONG_PTR>(media->GetSize())) return nullptr;
  return media->GetAt(static_cast<int>(itemData));
}

int CtlMediumImage(const SPrnMedium& medium) {
  if (medium.Type < 1 || medium.Type > 4) return -1;
  // Type 3 gives picture 2, or 6 when the medium is direct thermal.
  return medium.Type - 1 + (medium.bDirectThermal ? 4 : 0);
}

CStringW CtlLengthText(int hundredthsMm) { return LengthText(hundredthsMm, 2); }

const SPrnMedium* CCtlMediaListBox::GetMedium(ULONG_PTR itemData) const { return CtlMediumAt(pMedia, itemData); }

BOOL CCtlMediaListBox::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CCtlMediaListBox::GetImageIndex(SCtlItemInfo* info) {
  const SPrnMedium* m = GetMedium(info->dis.itemData);
  return m ? CtlMediumImage(*m) : -1;
}

int CCtlMediaListBox::GetColumnAlignment(SCtlItemInfo* info) {
  return info->nColumn >= 2 && info->nColumn <= 4 ? 2 : 0;
}

CStringW CCtlMediaListBox::CellText(const SCtlItemInfo* info) {
  // Item -1 stands for no row and yields empty text, even if its item data happens to be a valid
  // index such as 0.
  const SPrnMedium* m = static_cast<int>(info->dis.itemID) >= 0 ? GetMedium(info->dis.itemData) : nullptr;
  if (!m) return CStringW();
  switch (info->nColumn) {
    case 1: return CellOf(m->Quality);
    case 2: return LengthText(m->nWidth, 2);
    // A fixed sign between the two lengths, so the row reads as width * length.
    case 3: return u"*";
    case 4: return LengthText(m->nLength, 2);
    default: return CStringW();
  }
}

void CCtlMediaListBox::GetCellText(SCtlItemInfo* info) {
  if (info->pszText && info->cchText > 0) CtlCopyCellText(info->pszText, info->cchText, CellText(info));
}

int CCtlMediaListBox::GetCellTextLength(SCtlItemInfo* info) { return info->nColumn >= 1 && info->nColumn <= 5 ? 32 : 0; }

BOOL CCtlMediaListBox::IsItemEnabled(int index) {
  if (!m_hWnd || index < 0) return TRUE;
  const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  const SPrnMedium* m = data == LB_ERR ? nullptr : GetMedium(static_cast<ULONG_PTR>(data));
  // Only user-defined media count as enabled. A row that cannot be resolved to a medium counts as
  // enabled too.
  return m ? m->bUserDefined != 0 : TRUE;
}

// Each key decides only when the ones before it tie: a user medium precedes a direct-thermal one
// that is not user-defined, and names matter only within the same group.
int CtlCompareMedia(const SPrnMedium& a, const SPrnMedium& b) {
  const bool userA = a.bUserDefined != 0, userB = b.bUserDefined != 0;
  if (userA != userB) return userA ? -1 : 1;
  const bool dtA = a.bDirectThermal != 0, dtB = b.bDirectThermal != 0;
  if (dtA != dtB) return dtA ? -1 : 1;
  const int r = PrnFieldText(a.Quality).CompareNoCase(PrnFieldText(b.Quality));
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// The indexes are looked up in pMedia during sorting, so pMedia must be set before rows are added;
// without it all rows compare equal and no order results.
int CCtlMediaListBox::CompareItem(LPCOMPAREITEMSTRUCT cis) {
  const SPrnMedium* a = GetMedium(cis->itemData1);
  const SPrnMedium* b = GetMedium(cis->itemData2);
  if (!a || !b) return 0;
  return CtlCompareMedia(*a, *b);
}

IMPLEMENT_DYNCREATE(CCtlMediaTypeComboBox, CCtlComboBox)

CCtlMediaTypeComboBox::CCtlMediaTypeComboBox() : CCtlComboBox(FALSE) {
  static const int kWidths[] = {0, 100};
  SetColumnWidths(2, kWidths);
  SetImageList(MakeStrip(IDB_MEDIA_TYPES, 8), TRUE);
}

BOOL CCtlMediaTypeComboBox::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == 0; }

int CCtlMediaTypeComboBox::GetImageIndex(SCtlItemInfo* info) {
  // The item data is the media type itself, not an index into a collection. Types 1 to 4 use
  // pictures 0 to 3, so the direct-thermal pictures from 4 on are not shown here.
  const int type = static_cast<int>(info->dis.itemData);
  return type >= 1 && type <= 4 ? type - 1 : -1;
}
