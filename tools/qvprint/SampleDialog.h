// The sample dialog of the drawing tests, the benchmarks and the demo: one of each control class
// the layer has, built from an in-memory template in "MS Shell Dlg" 8 points, 252 x 217 dialog
// units.
#pragma once

#include <string>
#include <vector>

#include "platform/Win.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/DialogTemplate.h"

namespace qvsample {

inline std::vector<BYTE> SampleDialogTemplate() {
  QvDialogTemplateInfo t;
  t.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.cx = 252;
  t.cy = 217;
  t.title = u"Sample dialog";
  t.hasFont = true;
  t.pointSize = 8;
  t.faceName = u"MS Shell Dlg";
  auto add = [&](WORD cls, const char16_t* text, DWORD style, short x, short y, short cx, short cy, DWORD id) {
    t.items.push_back(QvControlItem(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, id));
  };
  constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;
  add(kButton, u"Print method", BS_GROUPBOX, 7, 7, 238, 58, 100);
  add(kButton, u"&Thermal transfer", DWORD{BS_AUTORADIOBUTTON} | WS_GROUP | WS_TABSTOP, 14, 20, 110, 10, 101);
  add(kButton, u"&Direct thermal", BS_AUTORADIOBUTTON, 14, 34, 110, 10, 102);
  add(kButton, u"&Cut after each label", DWORD{BS_AUTOCHECKBOX} | WS_TABSTOP, 130, 20, 108, 10, 103);
  add(kStatic, u"Darkness and speed are set in Printer Setup on the document sheet; these settings apply to new jobs.",
      SS_LEFT, 7, 74, 238, 24, 104);
  add(kStatic, u"Label &name:", SS_LEFT, 100, 104, 45, 8, 120);
  add(kEdit, u"Shipping label", DWORD{ES_AUTOHSCROLL} | WS_BORDER | WS_TABSTOP, 148, 102, 97, 12, 121);
  add(kButton, u"&Advanced...", DWORD{BS_PUSHBUTTON} | WS_TABSTOP, 7, 196, 60, 14, 105);
  add(kButton, u"OK", DWORD{BS_DEFPUSHBUTTON} | WS_TABSTOP, 131, 196, 50, 14, IDOK);
  add(kButton, u"Cancel", DWORD{BS_PUSHBUTTON} | WS_TABSTOP, 195, 196, 50, 14, IDCANCEL);
  add(0x83, u"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 118, 80, 52, 130);
  add(0x85, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 174, 80, 70, 131);
  // The common controls, by class name, in the right-hand part of the free band.
  auto addNamed = [&](const char16_t* cls, DWORD style, short x, short y, short cx, short cy, DWORD id) {
    t.items.push_back(QvControlItem(0, u"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, id, cls));
  };
  addNamed(u"msctls_trackbar32", DWORD{TBS_AUTOTICKS} | WS_TABSTOP, 185, 118, 60, 18, 140);
  addNamed(u"msctls_progress32", 0, 185, 138, 60, 8, 141);
  addNamed(u"ScrollBar", SBS_HORZ, 185, 149, 60, 9, 142);
  addNamed(u"msctls_updown32", 0, 233, 161, 12, 14, 143);
  addNamed(u"SysTreeView32", DWORD{TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS} | WS_BORDER | WS_TABSTOP,
           92, 120, 88, 70, 144);
  return QvWriteDialogTemplate(t);
}

// What the common controls of the sample dialog show, which a template cannot hold: positions
// and the items of the tree.
inline void FillSampleCommonControls(HWND dialog) {
  SendDlgItemMessageW(dialog, 140, TBM_SETTICFREQ, 10, 0);
  SendDlgItemMessageW(dialog, 140, TBM_SETPOS, TRUE, 40);
  SendDlgItemMessageW(dialog, 141, PBM_SETPOS, 60, 0);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 20, 30, 0};
  SetScrollInfo(GetDlgItem(dialog, 142), SB_CTL, &si, TRUE);
  HWND tree = GetDlgItem(dialog, 144);
  auto insert = [&](HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT;
    is.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  };
  HTREEITEM fonts = insert(TVI_ROOT, u"Fonts");
  insert(fonts, u"Soft fonts");
  HTREEITEM barcodes = insert(fonts, u"Barcode fonts");
  insert(TVI_ROOT, u"Formats");
  insert(TVI_ROOT, u"Pictures");
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(fonts));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(barcodes));
}

// Items for the lists of the sample dialog, which a template cannot hold.
inline void FillSampleDialog(HWND dialog) {
  for (const char16_t* item : {u"Continuous", u"Labels with gaps", u"Labels with marks", u"Tickets"})
    SendDlgItemMessageW(dialog, 130, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendDlgItemMessageW(dialog, 130, LB_SETCURSEL, 1, 0);
  for (const char16_t* item : {u"Thermal transfer", u"Direct thermal"})
    SendDlgItemMessageW(dialog, 131, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendDlgItemMessageW(dialog, 131, CB_SETCURSEL, 0, 0);
  FillSampleCommonControls(dialog);
}

// Makes the sample dialog, fills it, shows it and writes its picture and tree as pngPath and the
// path with ".json" (QvRenderWindow); the dialog is destroyed again. FALSE when the dialog cannot
// be made or a file cannot be written (the last error says why).
BOOL RenderSampleDialog(const std::string& pngPath);

}  // namespace qvsample
