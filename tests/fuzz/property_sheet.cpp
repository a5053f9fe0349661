// Fuzzes the property sheet with the page templates a driver hands it: any bytes as the template
// of one to three pages (in a block as large as the bound the sheet reads an in-memory template
// within), the sheet opened, every page shown, Apply and Cancel pressed. A template the sheet
// cannot read leaves the page without a window, never a crash or a read outside the block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Win.h"
#include "platform/ui/PropertySheet.h"

namespace {

std::vector<BYTE> g_block;
int g_pages = 1;

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
  for (int i = 0; i < g_pages; ++i) {
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof(psp);
    psp.dwFlags = PSP_DLGINDIRECT | (i == 1 ? PSP_USETITLE : 0);
    psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(g_block.data());
    psp.pszTitle = u"Page";
    psp.pfnDlgProc = PageProc;
    info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0);
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0x8000) return 0;
  g_pages = 1 + data[0] % 3;
  g_block.assign(0x10000, 0);
  std::memcpy(g_block.data(), data + 1, size - 1);
  QvPropertySheet sheet(&SheetFunction, 0, nullptr, u"Fuzz");
  if (sheet.Open()) {
    for (int i = 0; i < sheet.PageCount(); ++i) sheet.SelectPage(i);
    sheet.PressApply();
    sheet.PressCancel();
  }
  QvPumpMessages();
  return 0;
}
