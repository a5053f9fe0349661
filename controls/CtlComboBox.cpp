// The bound combo box.
#include "controls/CtlComboBox.h"

#include "util/WindowHelpers.h"

// Keeps a variable in step with a combo box, where the window style decides what is exchanged: the
// selection of a drop-down list or the text of an editable combo. A list stores as soon as the
// selection changes; an editable combo stores when it loses the focus, and on each edit too if
// bImmediate is set. Each of these stores is followed by a change notice.
IMPLEMENT_DYNAMIC(CCtlComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CCtlComboBox, CCtlItemControl<CComboBox>)
  ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelChange)
  ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, OnKillFocusNotify)
  ON_CONTROL_REFLECT_EX(CBN_EDITCHANGE, OnEditChange)
END_MESSAGE_MAP()

CCtlComboBox::CCtlComboBox(BOOL bRecords) : CCtlItemControl(bRecords) {}

// ---- Value and items ----

void CCtlComboBox::FillItems() {
  CtlFillFromStringList(this, CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, nListID, pItemData, nItemDataCount);
}

void CCtlComboBox::StoreValue(CCtlVal v) {
  if (!v.IsBound()) return;
  if (IsDropDownList()) {
    StoreSelection(v);
    return;
  }
  CStringW text;
  GetWindowText(text);
  v.SetText(text);
}

void CCtlComboBox::LoadValue(CCtlVal v) {
  if (!v.IsBound()) return;
  if (IsDropDownList()) {
    LoadSelection(v);
  } else {
    CStringW text;
    v.GetText(text);
    CStringW shown;
    GetWindowText(shown);
    if (shown != text) SetWindowText(text);
  }
  Invalidate(TRUE);
}

void CCtlComboBox::Exchange(CDataExchange* pDX, int nID, const CCtlVal& v, int mode, int listId, const int* table) {
  val = v;
  Exchange(pDX, nID, mode, listId, table);
}

// The first call, without a window, attaches and fills the combo but loads no value; later calls
// store or load. An editable combo is stored before Validate runs, so Validate finds the new value
// in the variable.
void CCtlComboBox::Exchange(CDataExchange* pDX, int nID, int mode, int listId, const int* table) {
  nDataMode = mode;
  nListID = listId;
  pItemData = table;
  nItemDataCount = -1;
  if (!m_hWnd) {
    CtlAttachDlgItem(pDX, nID, this);
    FillItems();
  } else if (pDX && pDX->m_bSaveAndValidate) {
    StoreOwnValue();
    if (!IsDropDownList()) Validate(pDX);
  } else {
    LoadOwnValue();
  }
}

// ---- The item query only the combo asks ----

void CCtlComboBox::FormatCellText(SCtlItemInfo* info) {
  // A leading 0x0001 marks the rest of the text as a format for the item data, which is shown with
  // the decimals and units of the combo's own binding.
  if (!info->pszText || info->pszText[0] != 0x0001) return;
  DWORD number = static_cast<DWORD>(info->dis.itemData);
  CCtlVal temp(&number, val.nDecimals, val.nUnitKind, val.pConv);
  CStringW valueText;
  temp.GetText(valueText);
  const CStringW result = CtlApplyStringFormat(info->pszText + 1, valueText);
  // The old buffer may go only now, as the result was built from it. The terminator counts: 10
  // characters need a cchText of 11.
  if (result.GetLength() + 1 > info->cchText) {
    CtlFreeTextBuffer(info->pszText);
    info->cchText = result.GetLength() + 1;
    info->pszText = CtlNewTextBuffer(info->cchText);
  }
  CtlCopyCellText(info->pszText, info->cchText, result);
}

// ---- Drawing ----

int CCtlComboBox::RowColour(UINT state) { return (state & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW; }

void CCtlComboBox::CellColours(UINT state, int item, COLORREF& text, COLORREF& back) {
  const bool selected = (state & ODS_SELECTED) != 0;
  const bool disabled = !IsWindowEnabled() || !IsItemEnabled(item);
  back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  text = disabled ? RGB(128, 128, 128) : GetSysColor(COLOR_WINDOWTEXT);
  // Selection wins over the disabled grey; the next line keeps text visible where both colours
  // coincide.
  if (selected) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (text == back) text = RGB(192, 192, 192);
}

// ---- Messages ----

BOOL CCtlComboBox::OnSelChange() {
  // An editable combo is left out because its edit part still holds the old text when
  // CBN_SELCHANGE arrives.
  if (IsDropDownList()) {
    StoreOwnValue();
    CtlPostDataChanged(this, CTL_CHANGE_EDIT);
  }
  return FALSE;
}

BOOL CCtlComboBox::OnKillFocusNotify() {
  if (!IsDropDownList()) {
    StoreOwnValue();
    CtlPostDataChanged(this, CTL_CHANGE_COMBO_TEXT);
  }
  return FALSE;
}

BOOL CCtlComboBox::OnEditChange() {
  if (bImmediate && !IsDropDownList()) {
    StoreOwnValue();
    CtlPostDataChanged(this, CTL_CHANGE_COMBO_TEXT);
  }
  return FALSE;
}
