// The grid's cell handlers: drawing (text, check box, colour swatch, button), formatting (plain
// values and list entries), opening the editors, and the dialogs of the dialog buttons.
#include "grid/CtlGridHandlers.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "grid/CtlGridButtonEditors.h"
#include "grid/CtlGridComboListBox.h"
#include "grid/CtlGridCtl.h"
#include "grid/CtlGridEditDlg.h"
#include "util/MulString.h"

// Turns a cell's binding and arguments into something drawn or edited. The base Draw gets its text
// from the virtual Format, so the list handlers change only the text, while the check box, colour
// and button handlers replace the drawing. BeginEdit makes the editor, gives it copies of the
// binding and arguments, and hands it to the grid, which owns it from then on; the editor calls
// back into its handler to paint, to draw list entries and to run dialogs. The check box and
// button bitmaps are loaded at the first drawing and kept until their handler goes.
IMPLEMENT_DYNCREATE(CCtlGridDataHandler, CObject)
IMPLEMENT_DYNAMIC(CCtlGridEditHandler, CCtlGridDataHandler)
IMPLEMENT_DYNCREATE(CCtlGridCtlHandler, CCtlGridDataHandler)
IMPLEMENT_DYNCREATE(CCtlGridCheckBoxHandler, CCtlGridCtlHandler)
IMPLEMENT_DYNCREATE(CCtlGridEditBaseHandler, CCtlGridCtlHandler)
IMPLEMENT_DYNCREATE(CCtlGridEditComboHandler, CCtlGridEditBaseHandler)
IMPLEMENT_DYNCREATE(CCtlGridEditDlgHandler, CCtlGridEditBaseHandler)
IMPLEMENT_DYNCREATE(CCtlGridEditFileNameHandler, CCtlGridEditDlgHandler)
IMPLEMENT_DYNCREATE(CCtlGridStatBaseHandler, CCtlGridCtlHandler)
IMPLEMENT_DYNCREATE(CCtlGridStatComboHandler, CCtlGridStatBaseHandler)
IMPLEMENT_DYNCREATE(CCtlGridColorHandler, CCtlGridStatBaseHandler)
IMPLEMENT_DYNCREATE(CCtlGridStatDlgHandler, CCtlGridStatBaseHandler)
IMPLEMENT_DYNCREATE(CCtlGridButtonHandler, CCtlGridStatBaseHandler)

namespace {

int TextMarginLeft(const CCtlGrid* g) { return g ? g->nTextMarginLeft : 6; }
int TextMarginRight(const CCtlGrid* g) { return g ? g->nTextMarginRight : 6; }

// The entries of a string list of the library's resource module.
std::vector<CStringW> ListEntries(INT_PTR stringId) {
  std::vector<CStringW> out;
  if (stringId <= 0 || stringId > 0xFFFF) return out;
  CMulString list;
  if (!list.LoadString(static_cast<UINT>(stringId), AfxGetResourceHandle())) return out;
  for (int i = 0; i < list.GetCount(); ++i)
    out.emplace_back(list.GetAt(i), static_cast<int>(list.GetItemLength(i)));
  return out;
}

CStringW ResourceString(INT_PTR id) {
  CStringW s;
  if (id > 0 && id <= 0xFFFF) s.LoadString(static_cast<UINT>(id));
  return s;
}

}  // namespace

// A fifth wider than a caption button: with SM_CXSIZE at 36 this gives 43, as MulDiv rounds 43.2.
int CtlGridButtonWidth() { return MulDiv(GetSystemMetrics(SM_CXSIZE), 120, 100); }

// ---- Drawing helpers ----

void CCtlGridDataHandler::FillRectFrame(HDC hdc, RECT outer, RECT inner) {
  // Four strips that do not overlap: the top and bottom ones span the full width, the side ones
  // only the height of the inner rectangle, which stays untouched and so does not flicker when
  // drawn next. The colour is the device context's background colour, set by the caller.
  CtlGridFillOpaque(hdc, RECT{outer.left, outer.top, outer.right, inner.top});
  CtlGridFillOpaque(hdc, RECT{outer.left, inner.top, inner.left, inner.bottom});
  CtlGridFillOpaque(hdc, RECT{inner.right, inner.top, outer.right, inner.bottom});
  CtlGridFillOpaque(hdc, RECT{outer.left, inner.bottom, outer.right, outer.bottom});
}

void CCtlGridDataHandler::DrawStripImage(HDC hdc, RECT box, HBITMAP strip, int nImages, int iImage, POINT pos) {
  BITMAP bm{};
  if (!strip || nImages <= 0 || !GetObjectW(strip, sizeof bm, &bm)) bm = BITMAP{};
  // A strip 39 wide with 3 images gives 13 each, so image 2 is copied from x = 26. Without a
  // usable bitmap the size is 0 and FillRectFrame covers the whole box.
  const int w = nImages > 0 ? bm.bmWidth / nImages : 0, h = bm.bmHeight;
  const POINT at = pos.x < 0 ? POINT{(box.left + box.right - w) / 2, (box.top + box.bottom - h) / 2} : pos;
  const RECT image{at.x, at.y, at.x + w, at.y + h};
  FillRectFrame(hdc, box, image);
  if (w <= 0 || h <= 0) return;
  HDC screen = ::GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, strip);
  BitBlt(hdc, at.x, at.y, w, h, mem, iImage * w, 0, SRCCOPY);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
}

HBITMAP CCtlGridDataHandler::LoadLibraryBitmap(LPCWSTR name) { return LoadBitmapW(AfxGetResourceHandle(), name); }

// ---- Base ----

void CCtlGridDataHandler::Format(CCtlVal val, CStringW* pText, const SCtlGridHandlerArgs&) {
  if (!pText) return;
  pText->Empty();
  if (val.IsEmptyVariant()) return;
  val.GetText(*pText);
}

void CCtlGridDataHandler::Draw(CCtlGrid* pGrid, CCtlVal val, HDC hdc, RECT* pRect, const COLORREF* pColors,
                               int nAlign, BOOL bFocusCell, BOOL, const SCtlGridHandlerArgs& args) {
  CStringW text;
  Format(val, &text, args);
  SIZE ext{};
  GetTextExtentPoint32W(hdc, text.GetString(), text.GetLength(), &ext);
  // The colour array holds background and text in pairs: 0 and 1 for an ordinary cell, 4 and 5 for
  // the focus cell.
  const COLORREF oldText = SetTextColor(hdc, pColors[bFocusCell ? 5 : 1]);
  const COLORREF oldBack = SetBkColor(hdc, pColors[bFocusCell ? 4 : 0]);
  int x = pRect->left + TextMarginLeft(pGrid);
  // A centred text wider than its cell starts at the margin: clipped at both ends, neither
  // would be readable.
  if (nAlign == 2) x = std::max<int>((pRect->left + pRect->right - ext.cx) / 2, x);
  if (nAlign == 3) x = pRect->right - TextMarginRight(pGrid) - ext.cx;
  const int y = (pRect->top + pRect->bottom - ext.cy) / 2;
  ExtTextOutW(hdc, x, y, ETO_CLIPPED | ETO_OPAQUE, pRect, text.GetString(), static_cast<UINT>(text.GetLength()),
              nullptr);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBack);
}

// ---- Type 1 ----

int CCtlGridEditHandler::BeginEdit(CCtlGrid* pGrid, CCtlVal* pVal, const COLORREF*, LOGFONTW* pFont, RECT* pRect,
                                   int nAlign, const SCtlGridHandlerArgs& args) {
  auto made = std::make_unique<CCtlGridEdit>();
  CCtlGridEdit* edit = made.get();
  edit->val = *pVal;
  edit->pGrid = pGrid;
  edit->pHandler = this;
  edit->args = args;
  edit->hFont = CreateFontIndirectW(pFont);
  // Taken before the edit can store anything, since Esc writes this value back.
  edit->saved.Take(*pVal);
  RECT r = *pRect;
  r.left += 6;
  r.right -= 6;
  // Centres the text line: in a cell from 100 to 120 with a text height of 14 the edit starts at
  // 103, its bottom staying at 120.
  r.top = (r.top + r.bottom - CtlGridTextHeight(edit->hFont)) / 2;
  const DWORD align = nAlign == 2 ? ES_CENTER : nAlign == 3 ? ES_RIGHT : ES_LEFT;
  // Until the window exists the unique pointer owns the edit, so a failure here frees it together
  // with its font.
  if (!edit->CreateEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, r.left, r.top,
                      r.right - r.left, r.bottom - r.top, pGrid->m_hWnd, reinterpret_cast<HMENU>(1)))
    return 0;
  pGrid->SetEditor(made.release());
  // EM_LIMITTEXT limits only what the user enters; it does not shorten text that the program sets.
  if (nMaxLength > 0) edit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nMaxLength));
  edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(edit->hFont), TRUE);
  edit->LoadOwnValue();
  edit->SendMessage(EM_SETSEL, 0, -1);
  edit->SetFocus();
  return 0;
}

void CCtlGridEditHandler::EndEdit(CWnd* pEditor) {
  auto* edit = dynamic_cast<CCtlGridEdit*>(pEditor);
  if (edit && edit->pGrid) edit->pGrid->OnEditorClosed(edit);
}

// ---- Control handlers ----

int CCtlGridCtlHandler::BeginEdit(CCtlGrid* pGrid, CCtlVal* pVal, const COLORREF* pColors, LOGFONTW* pFont,
                                  RECT* pRect, int nAlign, const SCtlGridHandlerArgs& args) {
  // A missing class record, or one whose objects are not of this editor type, gives null and the
  // cell is simply not edited.
  auto made = CtlGridMakeFromClass<CCtlGridCtl>(pEditorClass);
  CCtlGridCtl* editor = made.get();
  if (!editor) return 0;
  editor->val = *pVal;
  std::copy(pColors, pColors + 8, editor->colors);
  editor->nAlign = nAlign;
  editor->pGrid = pGrid;
  editor->pHandler = this;
  editor->args = EditorArgs(args);
  editor->hFont = CreateFontIndirectW(pFont);
  editor->saved.Take(*pVal);
  RECT r = *pRect;
  if (!editor->Create(&r, pGrid, 1)) return 0;
  // The window must exist by now, as a handler may fill the editor's list here, and the value is
  // loaded only afterwards so that it can find its entry.
  InitControl(editor);
  pGrid->SetEditor(made.release());
  editor->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(editor->hFont), TRUE);
  editor->LoadValue(editor->val);
  editor->SetFocus();
  return 0;
}

void CCtlGridCtlHandler::EndEdit(CWnd* pEditor) {
  if (auto* editor = dynamic_cast<CCtlGridCtl*>(pEditor)) editor->EndEdit();
}

BOOL CCtlGridCtlHandler::FormatListEntry(const CCtlVal& val, CStringW* pText, const SCtlGridHandlerArgs& args,
                                         BOOL bReadOnly) const {
  // A list text needs a list class, a set v[1] and a string list id in v[2]; in any other case the
  // caller falls back on the plain text.
  if (!ListClass() || val.IsEmptyVariant() || val.IsTextVariant() || args.v[1] == 0 || args.v[2] == 0) return FALSE;
  const std::vector<CStringW> entries = ListEntries(args.v[2]);
  if (entries.empty()) return FALSE;
  DWORD v = 0;
  val.GetUInt(&v);
  // The table maps values to entries: with {10, 20, 30} the value 20 becomes index 1 and shows the
  // second entry.
  if (const auto* table = reinterpret_cast<const SCtlGridItemTable*>(args.v[3]); table && table->pItems) {
    for (int i = 0; i < table->nCount; ++i)
      if (static_cast<DWORD>(table->pItems[i]) == v) {
        v = static_cast<DWORD>(i);
        break;
      }
  }
  if (v >= entries.size()) {
    // Out of range, an editable cell falls back on its own number, which need not be in the list,
    // while a read-only cell shows the last entry: value 9 with 4 entries shows entry 3, counted
    // from 0.
    if (!bReadOnly) return FALSE;
    v = static_cast<DWORD>(entries.size() - 1);
  }
  *pText = entries[v];
  return TRUE;
}

CCtlGridCheckBoxHandler::CCtlGridCheckBoxHandler() { pEditorClass = RUNTIME_CLASS(CCtlGridCheckBox); }
CCtlGridCheckBoxHandler::~CCtlGridCheckBoxHandler() {
  if (bmpCheck) DeleteObject(bmpCheck);
}

void CCtlGridCheckBoxHandler::Draw(CCtlGrid* pGrid, CCtlVal val, HDC hdc, RECT* pRect, const COLORREF* pColors,
                                   int nAlign, BOOL bFocusCell, BOOL bHasFocus, const SCtlGridHandlerArgs& args) {
  if (!bmpCheck) bmpCheck = LoadLibraryBitmap(u"IDB_QVLIB1_CHECKBOX");
  if (val.IsTextVariant()) {
    CCtlGridDataHandler::Draw(pGrid, val, hdc, pRect, pColors, nAlign, bFocusCell, bHasFocus, args);
    return;
  }
  int state = 2;
  // Image 2 marks an empty value; any number other than 0 counts as ticked.
  if (!val.IsEmptyVariant()) {
    DWORD v = 0;
    val.GetUInt(&v);
    state = v != 0 ? 1 : 0;
  }
  BITMAP bm{};
  if (!bmpCheck || !GetObjectW(bmpCheck, sizeof bm, &bm)) bm = BITMAP{};
  const int w = bm.bmWidth / kImages, h = bm.bmHeight;
  RECT box{pRect->left + TextMarginLeft(pGrid), (pRect->top + pRect->bottom - h) / 2, 0, 0};
  if (nAlign == 2) box.left = (pRect->left + pRect->right - w) / 2;
  if (nAlign == 3) box.left = pRect->right - w - TextMarginRight(pGrid);
  box.right = box.left + w;
  box.bottom = box.top + h;
  const COLORREF oldBack = GetBkColor(hdc);
  SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
  DrawStripImage(hdc, box, bmpCheck, kImages, state, POINT{box.left, box.top});
  // The box grows by a pixel on each side for each edge, so the sunken border lies outside the
  // image: 13 pixels become 17. The background is then filled around this larger box.
  InflateRect(&box, 1, 1);
  DrawEdge(hdc, &box, BDR_SUNKENINNER, BF_RECT);
  InflateRect(&box, 1, 1);
  DrawEdge(hdc, &box, BDR_SUNKENOUTER, BF_RECT);
  SetBkColor(hdc, pColors[bFocusCell ? 4 : 0]);
  FillRectFrame(hdc, *pRect, box);
  SetBkColor(hdc, oldBack);
}

// ---- Edit-based and read-only bases ----

CCtlGridEditBaseHandler::CCtlGridEditBaseHandler() {
  pEditorClass = RUNTIME_CLASS(CCtlGridEditBase);
  pEditClass = RUNTIME_CLASS(CCtlGridComboEdit);
}

void CCtlGridEditBaseHandler::Format(CCtlVal val, CStringW* pText, const SCtlGridHandlerArgs& args) {
  if (!FormatListEntry(val, pText, args, FALSE)) CCtlGridDataHandler::Format(val, pText, args);
}

CCtlGridEditComboHandler::CCtlGridEditComboHandler() { pListClass = RUNTIME_CLASS(CCtlGridEditComboListBox); }
CCtlGridEditDlgHandler::CCtlGridEditDlgHandler() { bDialogButton = 1; }

void CCtlGridEditDlgHandler::OnDialog(CCtlGridCtl* pEditor) {
  // The dialog's result is not needed: it stores each keystroke itself and undoes them on cancel.
  CCtlGridEditDlg dlg(pEditor);
  dlg.DoModal();
}

void CCtlGridEditFileNameHandler::OnDialog(CCtlGridCtl* pEditor) {
  // The arguments choose the dialog: v[1] non-zero saves instead of opening, v[2] points to the
  // default extension, v[3] gives the flags, v[4] and v[5] are string ids of filter and title.
  const SCtlGridHandlerArgs& s = pEditor->args;
  // The filter's parts are separated by '|' in the string, by 0 in the dialog's record.
  CStringW filter = s.v[4] ? ResourceString(s.v[4]) : CStringW();
  std::vector<WCHAR> filterBuf;
  if (!filter.IsEmpty()) {
    for (int i = 0; i < filter.GetLength(); ++i) filterBuf.push_back(filter[i] == u'|' ? 0 : filter[i]);
    // One zero ends the last part, the second ends the list: "Text|*.txt" becomes Text, 0, *.txt,
    // 0, 0.
    filterBuf.push_back(0);
    filterBuf.push_back(0);
  }
  const CStringW title = s.v[5] ? ResourceString(s.v[5]) : CStringW();
  CStringW initial;
  pEditor->val.GetText(initial);
  std::vector<WCHAR> file(1024, 0);
  // At most 1023 characters are copied, which leaves the last of the 1024 at 0 as the terminator.
  for (int i = 0; i < initial.GetLength() && i < 1023; ++i) file[static_cast<size_t>(i)] = initial[i];
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = pEditor->m_hWnd;
  ofn.lpstrFilter = filterBuf.empty() ? nullptr : filterBuf.data();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.IsEmpty() ? nullptr : title.GetString();
  ofn.Flags = static_cast<DWORD>(s.v[3]) | OFN_EXPLORER;
  ofn.lpstrDefExt = reinterpret_cast<LPCWSTR>(s.v[2]);
  const BOOL ok = s.v[1] ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (ok) pEditor->val.SetText(file.data());
}

CCtlGridStatBaseHandler::CCtlGridStatBaseHandler() { pEditorClass = RUNTIME_CLASS(CCtlGridStatBase); }

void CCtlGridStatBaseHandler::Format(CCtlVal val, CStringW* pText, const SCtlGridHandlerArgs& args) {
  if (!FormatListEntry(val, pText, args, TRUE)) CCtlGridDataHandler::Format(val, pText, args);
}

CCtlGridStatComboHandler::CCtlGridStatComboHandler() { pListClass = RUNTIME_CLASS(CCtlGridStatComboListBox); }
CCtlGridStatDlgHandler::CCtlGridStatDlgHandler() { bDialogButton = 1; }

void CCtlGridStatDlgHandler::OnDialog(CCtlGridCtl* pEditor) {
  CCtlGridEditDlg dlg(pEditor);
  dlg.DoModal();
  pEditor->Invalidate(TRUE);
}

// ---- Colour ----

const COLORREF CCtlGridColorHandler::kColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                                    0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                                    0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

CCtlGridColorHandler::CCtlGridColorHandler() {
  pListClass = RUNTIME_CLASS(CCtlGridStatComboListBox);
  bDialogButton = 1;
}

SCtlGridHandlerArgs CCtlGridColorHandler::EditorArgs(const SCtlGridHandlerArgs& args) const {
  // The editor gets v[0] and a fixed 1 in v[1]; the cell's other arguments are not passed on.
  SCtlGridHandlerArgs s;
  s.v[0] = args.v[0];
  s.v[1] = 1;
  return s;
}

void CCtlGridColorHandler::Draw(CCtlGrid* pGrid, CCtlVal val, HDC hdc, RECT* pRect, const COLORREF* pColors,
                                int nAlign, BOOL bFocusCell, BOOL bHasFocus, const SCtlGridHandlerArgs& args) {
  if (val.IsEmptyVariant() || val.IsTextVariant()) {
    CCtlGridDataHandler::Draw(pGrid, val, hdc, pRect, pColors, nAlign, bFocusCell, bHasFocus, args);
    return;
  }
  DWORD v = 0;
  val.GetUInt(&v);
  const COLORREF c = v;
  // A COLORREF keeps red in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
  const int red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  const CStringW text = ShownText(val, args);
  const COLORREF oldBack = GetBkColor(hdc), oldText = GetTextColor(hdc);
  SetBkColor(hdc, pColors[bFocusCell ? 4 : 0]);
  // The cell becomes a 3-pixel margin, a 1-pixel black frame and the swatch, so a cell 20 high
  // leaves 12 for the colour. The caller's rectangle is shrunk along the way, so pass a copy if it
  // is needed afterwards.
  RECT inner = *pRect;
  InflateRect(&inner, -3, -3);
  FillRectFrame(hdc, *pRect, inner);
  *pRect = inner;
  SetBkColor(hdc, RGB(0, 0, 0));
  InflateRect(&inner, -1, -1);
  FillRectFrame(hdc, *pRect, inner);
  *pRect = inner;
  // The text is white on dark colours, judged by the mean of the three parts: pure blue gives 85
  // and white text, yellow gives 170 and black.
  SetTextColor(hdc, (red + green + blue) / 3 < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SetBkColor(hdc, c);
  SIZE ext{};
  GetTextExtentPoint32W(hdc, text.GetString(), text.GetLength(), &ext);
  ExtTextOutW(hdc, (inner.left + inner.right - ext.cx) / 2, (inner.top + inner.bottom - ext.cy) / 2,
              ETO_CLIPPED | ETO_OPAQUE, &inner, text.GetString(), static_cast<UINT>(text.GetLength()), nullptr);
  SetBkColor(hdc, oldBack);
  SetTextColor(hdc, oldText);
}

CStringW CCtlGridColorHandler::ShownText(CCtlVal val, const SCtlGridHandlerArgs& args) {
  if (val.IsEmptyVariant() || val.IsTextVariant()) return CCtlGridDataHandler::ShownText(val, args);
  DWORD c = 0;
  val.GetUInt(&c);
  CStringW text;
  // One of the 16 listed colours shows as a bare swatch; any other is spelled out, so 0x00A5FF
  // reads 255-165-0.
  if (std::find(std::begin(kColors), std::end(kColors), c) == std::end(kColors))
    text.Format(u"%i-%i-%i", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
  return text;
}

void CCtlGridColorHandler::InitControl(CCtlGridCtl* pEditor) {
  auto* stat = dynamic_cast<CCtlGridStatBase*>(pEditor);
  if (!stat || !stat->pList) return;
  for (COLORREF c : kColors) {
    // The entries carry no text: the colour is the item data, which LoadValue looks up and
    // DrawListItem paints.
    const int i = stat->pList->AddString(u"");
    stat->pList->SetItemData(i, c);
  }
  stat->pList->nVisibleRows = 16;
  stat->pList->LoadValue(stat->pList->val);
}

BOOL CCtlGridColorHandler::DrawListItem(CCtlGridCtl* pEditor, DRAWITEMSTRUCT* pItem) {
  ULONGLONG data = pItem->itemData;
  CCtlVal val;
  val.nType = CTL_VT_UINT64;
  val.pData = &data;
  COLORREF clr[8];
  std::copy(pEditor->colors, pEditor->colors + 8, clr);
  // Draw uses 0 and 4 for the margin around the swatch, so in the list these become the window
  // colour and, for the selected entry, the button face.
  clr[0] = GetSysColor(COLOR_WINDOW);
  clr[4] = GetSysColor(COLOR_BTNFACE);
  RECT r = pItem->rcItem;
  Draw(pEditor->pGrid, val, pItem->hDC, &r, clr, pEditor->nAlign, (pItem->itemState & ODS_SELECTED) != 0,
       (pItem->itemState & ODS_FOCUS) != 0, pEditor->args);
  return TRUE;
}

void CCtlGridColorHandler::OnDialog(CCtlGridCtl* pEditor) {
  DWORD c = 0;
  pEditor->val.GetUInt(&c);
  // Static, so the custom colours the user mixes remain for the next call, whichever cell opens
  // it; the dialog writes into this array.
  static COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = pEditor->m_hWnd;
  cc.rgbResult = c;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (!ChooseColorW(&cc)) return;
  pEditor->val.SetInteger(cc.rgbResult);
  pEditor->Invalidate(TRUE);
  pEditor->OnValueChanged();
}

// ---- Button ----

CCtlGridButtonHandler::CCtlGridButtonHandler() { pEditorClass = RUNTIME_CLASS(CCtlGridButton); }
CCtlGridButtonHandler::~CCtlGridButtonHandler() {
  if (bmpButton) DeleteObject(bmpButton);
}

void CCtlGridButtonHandler::Draw(CCtlGrid*, CCtlVal, HDC hdc, RECT* pRect, const COLORREF* pColors, int nAlign,
                                 BOOL bFocusCell, BOOL, const SCtlGridHandlerArgs&) {
  const int w = CtlGridButtonWidth();
  const COLORREF oldBack = SetBkColor(hdc, pColors[bFocusCell ? 4 : 0]);
  // The strip takes the full cell height and sits at the left unless the alignment is 2 for
  // centred or 3 for right.
  RECT strip{pRect->left, pRect->top, pRect->left + w, pRect->bottom};
  if (nAlign == 2) strip.left = (pRect->left + pRect->right - w) / 2;
  if (nAlign == 3) strip.left = pRect->right - w;
  strip.right = strip.left + w;
  FillRectFrame(hdc, *pRect, strip);
  if (!bmpButton) bmpButton = LoadLibraryBitmap(u"IDB_QVLIB1_DIALOGBTN");
  DrawStripImage(hdc, strip, bmpButton, 1, 0, POINT{-1, -1});
  SetBkColor(hdc, oldBack);
}

// ---- The built-in set ----

CCtlGridDataHandler* CtlGridBuiltinHandler(INT_PTR spec0) {
  // Made on the first call, each once, and destroyed when the process ends (the graphics
  // layer's objects outlive every static user, so the bitmaps they hold can still be freed).
  static const std::array<std::unique_ptr<CCtlGridDataHandler>, 9> handlers = {
      std::make_unique<CCtlGridEditHandler>(),     std::make_unique<CCtlGridCheckBoxHandler>(),
      std::make_unique<CCtlGridStatComboHandler>(), std::make_unique<CCtlGridColorHandler>(),
      std::make_unique<CCtlGridStatDlgHandler>(),  std::make_unique<CCtlGridButtonHandler>(),
      std::make_unique<CCtlGridEditComboHandler>(), std::make_unique<CCtlGridEditDlgHandler>(),
      std::make_unique<CCtlGridEditFileNameHandler>()};
  // The array's order is the type number less one: 1 is the plain edit, 6 the lone button and 9
  // the file name editor, so a new handler must keep its place. Any other number gives null.
  // Callers share these objects and must not delete them.
  return spec0 >= 1 && spec0 <= 9 ? handlers[static_cast<size_t>(spec0 - 1)].get() : nullptr;
}
