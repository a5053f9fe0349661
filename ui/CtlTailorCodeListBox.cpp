// The tailor-code list.
#include "ui/CtlTailorCodeListBox.h"

#include <memory>

#include "controls/CtlImageList.h"
#include "driver/TailorCodes.h"
#include "resources/ResourceIds.h"
#include "util/MulString.h"

// Answers the list-box base's questions about columns, cell text and check images straight from
// the tailor-code collection, keeping no copy of its own. A row's item data goes through GetCode,
// which takes it as an index and yields the record or null. A click in the last column flips that
// record's flag and invalidates the row, so the repaint asks GetImageIndex again and shows the new
// state.
IMPLEMENT_DYNAMIC(CCtlTailorCodeListBox, CCtlListBox)

namespace {

constexpr int kCheckColumn = 3;

}  // namespace

CCtlTailorCodeListBox::CCtlTailorCodeListBox(CPrnTailorCodes* codes) : CCtlListBox(FALSE), pCodes(codes) {
  auto images = std::make_unique<CCtlImageList>();
  images->CreateStrip(IDB_TAILOR_CODE_CHECKS, 2);
  SetImageList(images.release(), TRUE);
}

int CCtlTailorCodeListBox::GetColumnCount(SCtlItemInfo*) { return 4; }

// The widths add up to 100: three text columns of 30 and the check column of 10.
int CCtlTailorCodeListBox::GetColumnWidthPercent(SCtlItemInfo* info) {
  if (info->nColumn >= 0 && info->nColumn <= 2) return 30;
  return info->nColumn == kCheckColumn ? 10 : 0;
}

int CCtlTailorCodeListBox::GetColumnAlignment(SCtlItemInfo* info) { return info->nColumn == kCheckColumn ? 1 : 0; }

BOOL CCtlTailorCodeListBox::IsImageColumn(SCtlItemInfo* info) { return info->nColumn == kCheckColumn; }

SPrnTailorCode* CCtlTailorCodeListBox::GetCode(ULONG_PTR itemData) {
  // The index is unsigned, so a negative value stored as item data becomes huge and fails this
  // same upper bound.
  if (!pCodes || itemData >= static_cast<ULONG_PTR>(pCodes->GetSize())) return nullptr;
  return pCodes->GetAt(static_cast<int>(itemData));
}

int CCtlTailorCodeListBox::GetImageIndex(SCtlItemInfo* info) {
  // Windows draws an empty list box with itemID -1; the signed cast catches that, and the cell
  // gets image 0.
  const SPrnTailorCode* code = static_cast<int>(info->dis.itemID) >= 0 ? GetCode(info->dis.itemData) : nullptr;
  return code && code->bEnabled ? 1 : 0;
}

CStringW CCtlTailorCodeListBox::CellText(const SCtlItemInfo* info) {
  const SPrnTailorCode* code = static_cast<int>(info->dis.itemID) >= 0 ? GetCode(info->dis.itemData) : nullptr;
  if (!code || info->nColumn < 0 || info->nColumn > 2 || code->nTextId <= 0) return CStringW();
  CMulString parts;
  // A string list with fewer parts than text columns leaves the remaining cells empty.
  if (!parts.LoadString(static_cast<UINT>(code->nTextId), nullptr) || info->nColumn >= parts.GetCount()) return CStringW();
  return CStringW(parts.GetAt(info->nColumn));
}

void CCtlTailorCodeListBox::GetCellText(SCtlItemInfo* info) {
  if (info->pszText && info->cchText > 0) CtlCopyCellText(info->pszText, info->cchText, CellText(info));
}

// One more than the text, for the terminating null.
int CCtlTailorCodeListBox::GetCellTextLength(SCtlItemInfo* info) { return CellText(info).GetLength() + 1; }

void CCtlTailorCodeListBox::OnItemClick(UINT, POINT, int item, int column) {
  if (item < 0 || column != kCheckColumn) return;
  const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  SPrnTailorCode* code = data == LB_ERR ? nullptr : GetCode(static_cast<ULONG_PTR>(data));
  if (!code) return;
  code->bEnabled = code->bEnabled == 0 ? 1 : 0;
  RECT r{};
  SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  InvalidateRect(m_hWnd, &r, TRUE);
}
