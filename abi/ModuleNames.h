// Where the modules that work beside the driver module lie: in its folder, under its own file
// name with the third and fourth characters replaced ("R_" the resource module with every
// user-interface text). The driver and the programs that print through it find them alike.
#pragma once

#include "platform/text/String.h"

// The resource module beside the module at that path (empty when the file name is shorter than
// four characters).
inline CStringW QvResourceModulePath(const CStringW& modulePath) {
  const int nameStart = modulePath.ReverseFind(u'\\') + 1;
  if (modulePath.GetLength() - nameStart < 4) return CStringW();
  CStringW path(modulePath);
  path.SetAt(nameStart + 2, u'R');
  path.SetAt(nameStart + 3, u'_');
  return path;
}
