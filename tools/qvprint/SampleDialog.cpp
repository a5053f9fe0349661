// The picture of the sample dialog that the demo leaves for people to look at.
#include "tools/qvprint/SampleDialog.h"

namespace qvsample {

BOOL RenderSampleDialog(const std::string& pngPath) {
  const std::vector<BYTE> bytes = SampleDialogTemplate();
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, nullptr, 0);
  if (!dialog) return FALSE;
  FillSampleDialog(dialog);
  ShowWindow(dialog, SW_SHOW);
  const BOOL ok = QvRenderWindow(dialog, pngPath.c_str());
  const DWORD error = GetLastError();
  DestroyWindow(dialog);
  SetLastError(error);
  return ok;
}

}  // namespace qvsample
