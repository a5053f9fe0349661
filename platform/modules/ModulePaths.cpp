// Path mapping for the module loader, through the file layer's mapping (platform/files/Paths.h).
#include "platform/modules/ModulePaths.h"

#include "platform/files/Paths.h"

std::string QvModulePathToLinux(LPCWSTR path, DWORD* err) {
  *err = ERROR_SUCCESS;
  std::string mapped = QvPathToLinux(path, false, err);
  if (mapped.empty() && *err == ERROR_SUCCESS) *err = ERROR_PATH_NOT_FOUND;
  return mapped;
}

CStringW QvModulePathFromLinux(const std::string& linuxPath) { return QvPathFromLinux(linuxPath); }

bool QvModuleSystemDir(CStringW& dir) {
  DWORD err = 0;
  dir = QvStandardFolder(QvFolder::System, &err);
  return !dir.IsEmpty();
}
