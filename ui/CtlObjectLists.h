// The owner-drawn lists of the printer-object collections (soft fonts, cartridges, font mapping,
// barcode, counter and date fonts, pictures, formats, media) and the media-type combo: each fixes
// its columns, widths, alignments and images, and the lists filled from a collection build their
// tab-separated rows themselves.
//
// A row filled from a collection carries the index of its record in that collection as item
// data, never the record's address: the caller's collection may grow or shrink before the list
// is filled again, and an index is checked against the collection before it is used.
#pragma once

#include <initializer_list>
#include <vector>

#include "controls/CtlComboBox.h"
#include "controls/CtlListBox.h"
#include "driver/PrnObjects.h"

class CDev;

// The record index a row of a filled list carries; -1 for no row or a row of no record.
int CtlObjectListRecordIndex(CListBox* list, int row);
// The record index of the selected row; -1 without a selection.
int CtlObjectListSelectedIndex(CListBox* list);

// The image of a stored-object row by its flags: pending (2) the plus sign, else marked for
// deletion (4) the red cross, else the printer.
int CtlObjectStateImage(int flags);

// The base of the lists filled from a collection: rows replaced as a whole, each row's record
// index as item data and its flags kept for its picture.
class CCtlObjectRowsList : public CCtlListBox {
  DECLARE_DYNAMIC(CCtlObjectRowsList)

 public:
  CCtlObjectRowsList() : CCtlListBox(FALSE) {}
  // Redraw off, every item removed, row i added with item data i (rows[i] and flags[i] belong to
  // record i), redraw on and the whole list invalidated.
  void FillRows(const std::vector<CStringW>& rows, const std::vector<int>& flags);
  // The flags of the record a row shows (0 for none).
  int GetRowFlags(int row);

 protected:
  // Gives the list its columns, widths and alignments; with imageStrip > 0, its image list.
  void SetUpColumns(std::initializer_list<int> widths, std::initializer_list<int> aligns, UINT imageStrip = 0,
                    int images = 0);
  std::vector<int> m_flags;  // by record index, from the last fill
};

class CCtlSoftFontsList : public CCtlObjectRowsList {
  DECLARE_DYNAMIC(CCtlSoftFontsList)

 public:
  CCtlSoftFontsList();
  void Fill(const CPrnSoftFonts& fonts);
  int GetColumnCount(SCtlItemInfo* info) override;
  int GetColumnWidthPercent(SCtlItemInfo* info) override;
  int GetColumnAlignment(SCtlItemInfo* info) override;
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;

  BOOL bIdLayout = FALSE;  // whole TrueType fonts: id and size in place of point size and style
};

// A cartridge row as the cartridge dialog keeps it: the row's own record, owned by the dialog.
class CCtlCartridgeList : public CCtlListBox {
  DECLARE_DYNAMIC(CCtlCartridgeList)

 public:
  CCtlCartridgeList();
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
  int GetColumnWidth(SCtlItemInfo* info) override;
  // Column 0 of a row moves its cartridge to the next free slot.
  void OnItemClick(UINT flags, POINT pt, int item, int column) override;
  SPrnFontCartridge* GetRow(int item);

  int nSlots = 0;
  BOOL bSlotsFromOne = 0;
};

// The next slot of a cartridge row after a click, for rows that hold the slots of `taken`
// (slot per row; the clicked row is `row`): see CCtlCartridgeList::OnItemClick. Answers the new
// slot of the row and the row that loses slot 0 (-1 for none).
int CtlNextCartridgeSlot(const std::vector<int>& slots, int row, int nSlots, int* pLoser);

// The font-mapping dialog's row: a mapping and whether its printer font is one the device has.
struct SCtlFontMapRow {
  SPrnFontMap map;
  int bFontFound;
};

class CCtlFontMapList : public CCtlListBox {
  DECLARE_DYNAMIC(CCtlFontMapList)

 public:
  CCtlFontMapList();
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
  void GetCellText(SCtlItemInfo* info) override;
  int GetCellTextLength(SCtlItemInfo* info) override;
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  SCtlFontMapRow* GetRow(int item);

 private:
  CStringW CellText(const SCtlItemInfo* info);
};

class CCtlBarcodeFontsList : public CCtlObjectRowsList {
  DECLARE_DYNAMIC(CCtlBarcodeFontsList)

 public:
  CCtlBarcodeFontsList();
  void Fill(const CPrnBarcodeFonts& fonts);
  CDev* pDev = nullptr;
};

class CCtlCounterFontsList : public CCtlObjectRowsList {
  DECLARE_DYNAMIC(CCtlCounterFontsList)

 public:
  CCtlCounterFontsList();
  void Fill(const CPrnCounterFonts& fonts);
  CDev* pDev = nullptr;
};

class CCtlDateFontsList : public CCtlObjectRowsList {
  DECLARE_DYNAMIC(CCtlDateFontsList)

 public:
  CCtlDateFontsList();
  void Fill(const CPrnDateFonts& fonts, CDev* device);
  // The same with the list's own device.
  void Fill(const CPrnDateFonts& fonts) { Fill(fonts, pDev); }
  CDev* pDev = nullptr;
};

class CCtlPictList : public CCtlObjectRowsList {
  DECLARE_DYNAMIC(CCtlPictList)

 public:
  CCtlPictList();
  void Fill(const CPrnPictures& pictures);
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
};

class CCtlFormatList : public CCtlObjectRowsList {
  DECLARE_DYNAMIC(CCtlFormatList)

 public:
  explicit CCtlFormatList(CDev* device);
  void Fill(const CPrnFormats& formats);
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
  CDev* pDev;
};

// The media list: a sorted list without strings whose rows carry indexes into the media
// collection the dialog gives it (pMedia); a row whose index the collection does not hold shows
// and sorts as empty.
class CCtlMediaListBox : public CCtlListBox {
  DECLARE_DYNAMIC(CCtlMediaListBox)

 public:
  CCtlMediaListBox();
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
  int GetColumnAlignment(SCtlItemInfo* info) override;
  void GetCellText(SCtlItemInfo* info) override;
  int GetCellTextLength(SCtlItemInfo* info) override;
  BOOL IsItemEnabled(int index) override;
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  const SPrnMedium* GetMedium(ULONG_PTR itemData) const;

  const CPrnMedia* pMedia = nullptr;  // the dialog's collection; it outlives the list's rows

 private:
  CStringW CellText(const SCtlItemInfo* info);
};

// The medium an item's data names: an index into the collection, null when it holds none.
const SPrnMedium* CtlMediumAt(const CPrnMedia* media, ULONG_PTR itemData);
// The picture of a medium in the media-type strip: its type's (1 to 4), plus 4 for a
// direct-thermal medium; -1 for another type.
int CtlMediumImage(const SPrnMedium& medium);
// A length held in 0.01 mm as the controls show it: the number in the current length unit, with
// the unit's name after a blank.
CStringW CtlLengthText(int hundredthsMm);

// Orders two media: user media first, then direct-thermal media first, then by quality name
// ignoring case; -1, 0 or 1.
int CtlCompareMedia(const SPrnMedium& a, const SPrnMedium& b);

class CCtlMediaTypeComboBox : public CCtlComboBox {
  DECLARE_DYNCREATE(CCtlMediaTypeComboBox)

 public:
  CCtlMediaTypeComboBox();
  BOOL IsImageColumn(SCtlItemInfo* info) override;
  int GetImageIndex(SCtlItemInfo* info) override;
};
