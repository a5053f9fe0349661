// CFileNames: the list of the paths that match a wildcard path, found with the platform's
// file search, optionally through sub-folders.
#pragma once

#include "platform/framework/Collections.h"
#include "platform/framework/Object.h"
#include "util/FileName.h"

class CFileNames : public CArray<CFileName, const CFileName&> {
  DECLARE_DYNAMIC(CFileNames)

 public:
  CFileNames() = default;

  // Empties the list, then adds every match of the wildcard path (AddFiles).
  void Find(LPCWSTR pattern, DWORD attributeMask, BOOL recurse);

  // Adds the matches of the wildcard path as the pattern's drive and directory followed by the
  // entry's name, in the order of the search, never "." or "..". Mask 0 adds every entry that is
  // not a directory; another mask adds the entries whose attributes share a bit with it. With
  // recurse, each sub-folder that the wildcard matches is searched with the same wildcard right
  // after its place in the order; folder links are not followed, so that a link loop ends.
  void AddFiles(LPCWSTR pattern, DWORD attributeMask, BOOL recurse);

 private:
  void AddFilesAt(const CFileName& pattern, DWORD attributeMask, BOOL recurse, int depth);
};
