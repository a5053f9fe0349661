// The driver's file dialogs and the program-file test.
#include "util/FileDialog.h"

#include <sys/stat.h>

#include <vector>

#include "platform/files/Files.h"
#include "platform/ui/CommonDialogs.h"

// Shows the system's open or save dialog and tests whether a file can be run. The dialog works on
// a local buffer that starts with the caller's path, and the path is replaced only after the user
// confirms. Resource strings supply the filter and title.
BOOL DrvChooseFile(CWnd* owner, BOOL save, UINT filterId, LPCWSTR defExt, DWORD flags, CStringW& path, UINT title) {
  std::vector<WCHAR> file(MAX_PATH, 0);
  if (path.GetLength() < MAX_PATH)
    for (int i = 0; i < path.GetLength(); ++i) file[static_cast<size_t>(i)] = path[i];
  CStringW filter, caption;
  if (filterId) {
    filter.LoadString(filterId);
    // The dialog expects NUL-separated pairs closed by an empty string, so the resource text must
    // end with '|', as in "Text|*.txt|".
    for (int i = 0; i < filter.GetLength(); ++i)
      if (filter[i] == u'|') filter.SetAt(i, 0);
  }
  if (title) caption.LoadString(title);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  ofn.lpstrFilter = filter.IsEmpty() ? nullptr : filter.GetString();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = caption.IsEmpty() ? nullptr : caption.GetString();
  ofn.lpstrDefExt = defExt;
  ofn.Flags = flags | OFN_EXPLORER;
  if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) return FALSE;
  path = file.data();
  return TRUE;
}

BOOL IsRunnableProgramFile(LPCWSTR path) {
  QvFileStatus status;
  if (!path || !*path || !QvStat(path, &status) || status.isDirectory) return FALSE;
  // One execute bit is enough, whether for owner, group or others.
  return S_ISREG(status.mode) && (status.mode & (S_IXUSR | S_IXGRP | S_IXOTH)) ? TRUE : FALSE;
}
