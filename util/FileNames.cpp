// CFileNames: listing the matches of a wildcard path.
#include "util/FileNames.h"

#include "platform/files/Files.h"

IMPLEMENT_DYNAMIC(CFileNames, CObject)

namespace {

// Closes a search when it goes out of scope.
class FindScope {
 public:
  FindScope(LPCWSTR pattern, WIN32_FIND_DATAW* data) : h_(FindFirstFileW(pattern, data)) {}
  ~FindScope() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  FindScope(const FindScope&) = delete;
  FindScope& operator=(const FindScope&) = delete;
  bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }
  bool Next(WIN32_FIND_DATAW* data) { return FindNextFileW(h_, data) != FALSE; }

 private:
  HANDLE h_;
};

bool IsDots(const WCHAR* name) { return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)); }

bool Accepts(DWORD attributes, DWORD mask) {
  return mask == 0 ? (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 : (attributes & mask) != 0;
}

// Deeper than this no search goes (paths stop far earlier at the platform's length limit).
constexpr int kMaxDepth = 128;

}  // namespace

void CFileNames::Find(LPCWSTR pattern, DWORD attributeMask, BOOL recurse) {
  RemoveAll();
  AddFiles(pattern, attributeMask, recurse);
}

void CFileNames::AddFiles(LPCWSTR pattern, DWORD attributeMask, BOOL recurse) {
  if (!pattern) return;
  AddFilesAt(CFileName(pattern), attributeMask, recurse, 0);
}

void CFileNames::AddFilesAt(const CFileName& pattern, DWORD attributeMask, BOOL recurse, int depth) {
  const CStringW base = pattern.GetDriveDir();
  const CStringW wildcard = pattern.GetFileName();
  WIN32_FIND_DATAW data;
  FindScope find(pattern, &data);
  if (!find.Ok()) return;
  do {
    if (IsDots(data.cFileName)) continue;
    const CStringW path = base + data.cFileName;
    if (Accepts(data.dwFileAttributes, attributeMask)) Add(CFileName(path));
    // Only the sub-folders that the wildcard matches are searched, each with the same wildcard.
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (recurse && folder && !link && depth < kMaxDepth)
      AddFilesAt(CFileName(path + u"\\" + wildcard), attributeMask, recurse, depth + 1);
  } while (find.Next(&data));
}
