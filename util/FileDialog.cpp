// The driver's open-file dialog and the program-file test.
#include "util/FileDialog.h"

#include <sys/stat.h>

#include "platform/files/Files.h"
#include "platform/ui/CommonDialogs.h"

BOOL BrowseOpenFile(HWND owner, UINT filterId, UINT titleId, LPCWSTR defaultExt, DWORD flags, CStringW& path) {
  WCHAR file[MAX_PATH] = {};
  if (path.GetLength() < MAX_PATH)
    for (int i = 0; i < path.GetLength(); ++i) file[i] = path[i];
  CStringW filter, title;
  filter.LoadString(filterId);
  for (int i = 0; i < filter.GetLength(); ++i)
    if (filter[i] == u'|') filter.SetAt(i, 0);
  if (titleId) title.LoadString(titleId);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.GetString();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = titleId ? title.GetString() : nullptr;
  ofn.lpstrDefExt = defaultExt;
  ofn.Flags = flags | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return FALSE;
  path = file;
  return TRUE;
}

BOOL IsRunnableProgramFile(LPCWSTR path) {
  QvFileStatus status;
  if (!path || !*path || !QvStat(path, &status) || status.isDirectory) return FALSE;
  return S_ISREG(status.mode) && (status.mode & (S_IXUSR | S_IXGRP | S_IXOTH)) ? TRUE : FALSE;
}
