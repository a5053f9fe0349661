// CFileName: parts, part replacement, directory components, existence and the folder queries.
#include "util/FileName.h"

#include <sys/stat.h>

#include <vector>

#include "platform/files/Files.h"
#include "platform/files/Paths.h"

namespace {

// The parts of a text by the part rule.
void SplitText(const std::u16string& s, int& drive, int& dir, int& name, int& ext) {
  // For "C:\dir\file.txt" the colon is at 1 and the last backslash at 6, which gives drive 2,
  // directory 5 ("\dir\"), name 4 and extension 4 (".txt"). The four lengths add up to the text's
  // length, a sum GetParts relies on.
  const int len = static_cast<int>(s.size());
  const size_t colonPos = s.find(u':');
  const size_t slashPos = s.rfind(u'\\');
  const int colon = colonPos == std::u16string::npos ? -1 : static_cast<int>(colonPos);
  const int lastSlash = slashPos == std::u16string::npos ? -1 : static_cast<int>(slashPos);
  // A colon counts as the end of a drive only when no backslash comes before it.
  drive = (colon >= 0 && (lastSlash < 0 || colon < lastSlash)) ? colon + 1 : 0;
  dir = lastSlash >= drive ? lastSlash + 1 - drive : 0;
  const int nameStart = drive + dir;
  const size_t dotPos = s.rfind(u'.');
  const int dot = dotPos == std::u16string::npos ? -1 : static_cast<int>(dotPos);
  // A dot inside the directory part starts no extension: "a.b\c" has the name "c" and none. A file
  // name that begins with its only dot is all extension.
  if (dot >= nameStart) {
    name = dot - nameStart;
    ext = len - dot;
  } else {
    name = len - nameStart;
    ext = 0;
  }
}

// This succeeds for folders as well as files.
bool StatusOk(const CStringW& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The components of a directory part, each with its trailing '\' (the last one may lack it
// only when the text was changed behind fixed lengths).
std::vector<CStringW> Components(const CStringW& dir) {
  // "\a\b\" splits into "\", "a\" and "b\", so joining the pieces gives the directory back
  // unchanged.
  std::vector<CStringW> out;
  int start = 0;
  const int len = dir.GetLength();
  while (start < len) {
    int slash = dir.Find(u'\\', start);
    int end = slash < 0 ? len : slash + 1;
    out.push_back(dir.Mid(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace

CFileName::CFileName(const CFileName& other) : CStringW(other) {
  if (other.m_bPartsValid) {
    m_nDriveLen = other.m_nDriveLen;
    m_nDirLen = other.m_nDirLen;
    m_nNameLen = other.m_nNameLen;
    m_nExtLen = other.m_nExtLen;
    m_bPartsValid = 1;
  }
}

CFileName& CFileName::operator=(const CFileName& other) {
  if (this == &other) return *this;
  CStringW::operator=(other);
  m_bPartsValid = other.m_bPartsValid ? 1 : 0;
  m_nDriveLen = m_bPartsValid ? other.m_nDriveLen : 0;
  m_nDirLen = m_bPartsValid ? other.m_nDirLen : 0;
  m_nNameLen = m_bPartsValid ? other.m_nNameLen : 0;
  m_nExtLen = m_bPartsValid ? other.m_nExtLen : 0;
  return *this;
}

// Every assignment of plain text comes through here. Clearing the flag makes GetParts split the
// new text afresh instead of cutting it at the old lengths.
void CFileName::Assign(const CStringW& text) {
  CStringW::operator=(text);
  m_bPartsValid = 0;
}

CFileName& CFileName::operator=(const CStringW& text) {
  Assign(text);
  return *this;
}
CFileName& CFileName::operator=(LPCWSTR text) {
  Assign(CStringW(text));
  return *this;
}
CFileName& CFileName::operator=(LPCSTR ansi) {
  Assign(CStringW(ansi));
  return *this;
}
CFileName& CFileName::operator=(WCHAR ch) {
  Assign(CStringW(ch));
  return *this;
}

// The result of a split is not stored in the object; only FixParts does that. The lengths are
// added in 64 bits so that the comparison with the text's length cannot overflow.
CFileName::Parts CFileName::GetParts() const {
  Parts p{};
  // Held lengths count only while they still describe the text (the string's own operations
  // can change it behind them).
  if (m_bPartsValid && m_nDriveLen >= 0 && m_nDirLen >= 0 && m_nNameLen >= 0 && m_nExtLen >= 0 &&
      static_cast<long long>(m_nDriveLen) + m_nDirLen + m_nNameLen + m_nExtLen == GetLength()) {
    p = {m_nDriveLen, m_nDirLen, m_nNameLen, m_nExtLen};
  } else {
    SplitText(Str(), p.drive, p.dir, p.name, p.ext);
  }
  return p;
}

CStringW CFileName::GetDrive() const { return Left(GetParts().drive); }

CStringW CFileName::GetDir(BOOL dropTrailingSeparator) const {
  Parts p = GetParts();
  int n = p.dir;
  // A directory that is just "\" is kept, since without it the root would turn into no directory
  // at all.
  if (dropTrailingSeparator && n > 1) --n;
  return Mid(p.drive, n);
}

CStringW CFileName::GetName() const {
  Parts p = GetParts();
  return Mid(p.drive + p.dir, p.name);
}

CStringW CFileName::GetExt() const {
  Parts p = GetParts();
  return Mid(p.drive + p.dir + p.name, p.ext);
}

CStringW CFileName::GetDriveDir() const {
  Parts p = GetParts();
  return Left(p.drive + p.dir);
}

CStringW CFileName::GetFileName() const {
  Parts p = GetParts();
  return Mid(p.drive + p.dir, p.name + p.ext);
}

// The setters build the whole new text from the old parts before assigning it. The given piece
// goes in as it stands, so it must bring its own colon, trailing backslash or dot: SetExt with
// "txt" on "a.ini" gives "atxt".
void CFileName::SetDrive(LPCWSTR drive) { Assign(CStringW(drive) + GetDir() + GetName() + GetExt()); }
void CFileName::SetDir(LPCWSTR dir) { Assign(GetDrive() + CStringW(dir) + GetName() + GetExt()); }
void CFileName::SetName(LPCWSTR name) { Assign(GetDriveDir() + CStringW(name) + GetExt()); }
void CFileName::SetExt(LPCWSTR ext) { Assign(GetDriveDir() + GetName() + CStringW(ext)); }
void CFileName::SetFileName(LPCWSTR fileName) { Assign(GetDriveDir() + CStringW(fileName)); }

BOOL CFileName::HasDrive() const { return GetParts().drive != 0; }
BOOL CFileName::HasDir() const { return GetParts().dir != 0; }
BOOL CFileName::HasName() const { return GetParts().name != 0; }
BOOL CFileName::HasExt() const { return GetParts().ext != 0; }

BOOL CFileName::IsDirOnly() const {
  Parts p = GetParts();
  return p.dir != 0 && p.name == 0 && p.ext == 0;
}

BOOL CFileName::IsDriveOnly() const {
  Parts p = GetParts();
  return p.drive != 0 && p.dir == 0 && p.name == 0 && p.ext == 0;
}

BOOL CFileName::HasNameAndExt() const {
  Parts p = GetParts();
  return p.name != 0 && p.ext != 0;
}

CStringW CFileName::GetDirComponent(int index) const {
  if (index < 0) return CStringW();
  CStringW dir = GetDir();
  // Component k starts after the k-th backslash, each search going on from the one before.
  int start = 0;
  for (int k = 0; k < index; ++k) {
    int slash = dir.Find(u'\\', start);
    if (slash < 0) return CStringW();
    start = slash + 1;
  }
  // The search has passed the last backslash, so the index lies beyond the last component.
  if (start >= dir.GetLength()) return CStringW();
  int slash = dir.Find(u'\\', start);
  int end = slash < 0 ? dir.GetLength() : slash + 1;
  return dir.Mid(start, end - start);
}

// The new text replaces a component together with its backslash and so needs one of its own; an
// empty text removes the component. Without a directory only index 0 has an effect, and an index
// past the end changes nothing.
void CFileName::SetDirComponent(LPCWSTR text, int index) {
  if (index < 0) return;
  CStringW dir = GetDir();
  if (dir.IsEmpty()) {
    if (index == 0) Assign(GetDrive() + CStringW(text) + GetName() + GetExt());
    return;
  }
  std::vector<CStringW> comps = Components(dir);
  if (static_cast<size_t>(index) >= comps.size()) return;
  comps[static_cast<size_t>(index)] = CStringW(text);
  CStringW rebuilt = GetDrive();
  for (const auto& c : comps) rebuilt += c;
  Assign(rebuilt + GetName() + GetExt());
}

// The lengths are held until the next text assignment, or until the sum no longer matches the
// text.
CFileName& CFileName::FixParts() {
  SplitText(Str(), m_nDriveLen, m_nDirLen, m_nNameLen, m_nExtLen);
  m_bPartsValid = 1;
  return *this;
}

// A drive alone, a directory alone and a name with extension are each looked up in their own way.
// Other forms, such as a name without an extension, give FALSE without a look at the disk.
BOOL CFileName::Exists() const {
  if (IsDriveOnly()) {
    // A drive alone stands for that drive's current directory: the process's current
    // directory when it is on that drive, else the drive's root.
    CFileName cur = GetCurrentDir();
    CStringW drive = GetDrive();
    if (cur.IsEmpty()) return FALSE;
    if (cur.GetDrive().CompareNoCase(drive) == 0) return StatusOk(cur);
    return StatusOk(drive + u"\\");
  }
  if (IsDirOnly()) {
    if (GetParts().dir == 1) return TRUE;
    return StatusOk(GetDrive() + GetDir(TRUE));
  }
  if (HasNameAndExt()) return StatusOk(*this);
  return FALSE;
}

namespace {

// ERROR_SUCCESS when the path names a regular file that opens with the access; else why not.
DWORD RegularFileError(LPCWSTR path, DWORD access) {
  QvFileStatus status;
  if (!QvStat(path, &status)) {
    const DWORD error = GetLastError();
    // A failure that left no error code must not come back as 0, which callers take for success.
    return error ? error : ERROR_FILE_NOT_FOUND;
  }
  if (status.isDirectory) return ERROR_DIRECTORY;
  // This comes before the open because opening a pipe can block and opening a device can have
  // effects of its own.
  if (!S_ISREG(status.mode)) return ERROR_CANT_ACCESS_FILE;
  // OPEN_EXISTING neither creates nor empties the file, so the test for write access leaves its
  // contents alone.
  HANDLE file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error ? error : ERROR_ACCESS_DENIED;
  }
  // The file may have been replaced between the two looks.
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  return disk ? ERROR_SUCCESS : ERROR_CANT_ACCESS_FILE;
}

}  // namespace

BOOL CFileName::IsReadableFile() const { return ReadableFileError() == ERROR_SUCCESS; }

DWORD CFileName::ReadableFileError() const { return RegularFileError(*this, GENERIC_READ); }

DWORD CFileName::WritableFileError() const {
  const DWORD error = RegularFileError(*this, GENERIC_WRITE);
  // A missing file passes because writing can create it; a missing folder, reported with a
  // different code, does not.
  return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

// The data goes to a new file that takes the old one's place only after write, flush and close
// have succeeded, so a failure before the move leaves the old contents intact. On FALSE the reason
// is in the last error.
BOOL CFileName::WriteReplacing(const void* bytes, size_t size) const {
  if (const DWORD error = WritableFileError()) {
    SetLastError(error);
    return FALSE;
  }
  CStringW full;
  DWORD error = 0;
  // WriteFile takes a 32-bit count, so larger sizes are refused here. A path ending in a backslash
  // names a folder.
  if (size > 0xFFFFFFFFu || !QvFullPlatformPath(*this, full, &error) || full.IsEmpty() || full.Right(1) == u"\\") {
    SetLastError(error ? error : ERROR_INVALID_NAME);
    return FALSE;
  }
  // A name of its own beside the file, made new (never one that is there, nor a link to follow),
  // that no search for the file's own pattern finds.
  HANDLE file = INVALID_HANDLE_VALUE;
  CStringW temp;
  for (int n = 0; n < 100 && file == INVALID_HANDLE_VALUE; ++n) {
    temp.Format(u"%s.%d.new", full.GetString(), n);
    file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name already in use is worth another number ("x.ini.0.new", then "x.ini.1.new");
    // other errors would just repeat.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  // A short write can succeed without setting an error. Clearing the old code first lets that case
  // reach the fallback below as ERROR_WRITE_FAULT.
  SetLastError(ERROR_SUCCESS);
  BOOL ok = size == 0 || (WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size);
  if (ok && !FlushFileBuffers(file)) ok = FALSE;
  error = ok ? ERROR_SUCCESS : GetLastError();
  // The handle was opened without sharing, so it has to be closed before the move. A failed close
  // counts as a failed write, but an earlier error keeps its code.
  if (!CloseHandle(file) && ok) {
    ok = FALSE;
    error = GetLastError();
  }
  if (ok && !MoveFileExW(temp, full, MOVEFILE_REPLACE_EXISTING)) {
    ok = FALSE;
    error = GetLastError();
  }
  if (!ok) {
    // The code was saved beforehand because deleting the file can overwrite the last error.
    DeleteFileW(temp);
    SetLastError(error ? error : ERROR_WRITE_FAULT);
  }
  return ok;
}

CFileName CFileName::GetCurrentDir() {
  WCHAR buf[1024];
  DWORD n = GetCurrentDirectoryW(1024, buf);
  // For a buffer that is too small the system returns the size it needs, so a result of 1024 or
  // more means buf holds no usable path.
  if (n == 0 || n >= 1024) return CFileName();
  CFileName out(buf);
  // A root such as "C:\" already ends in a backslash and must not get a second.
  if (out.IsEmpty() || out[out.GetLength() - 1] != u'\\') out += u'\\';
  return out;
}

CFileName CFileName::GetWindowsDir() {
  WCHAR buf[1024];
  UINT n = GetWindowsDirectoryW(buf, 1024);
  if (n == 0 || n >= 1024) return CFileName();
  CFileName out(buf);
  out += u'\\';
  return out;
}

CFileName CFileName::GetSystemDir() {
  WCHAR buf[1024];
  UINT n = GetSystemDirectoryW(buf, 1024);
  if (n == 0 || n >= 1024) return CFileName();
  CFileName out(buf);
  out += u'\\';
  return out;
}

CFileName CFileName::GetTempPath() {
  WCHAR buf[1024];
  DWORD n = GetTempPathW(1024, buf);
  if (n == 0 || n >= 1024) return CFileName();
  // The system returns this path with its trailing backslash, so none is added here.
  return CFileName(buf);
}

// When unique is 0 the system picks a free number and creates the empty file; any other value only
// forms the name. The number used is handed back in unique, 0 on failure.
CFileName CFileName::GetTempFileName(LPCWSTR folder, LPCWSTR prefix, int& unique) {
  WCHAR buf[1024];
  buf[0] = 0;
  UINT r = GetTempFileNameW(folder, prefix, static_cast<UINT>(unique), buf);
  if (r == 0) {
    unique = 0;
    return CFileName();
  }
  unique = static_cast<int>(r);
  return CFileName(buf);
}

CFileName CFileName::GetTempFileName(LPCWSTR prefix) {
  CFileName folder = GetTempPath();
  // Zero asks for a fresh number, so on success the file already exists and is the caller's to
  // remove.
  int unique = 0;
  if (folder.IsEmpty()) return CFileName();
  return GetTempFileName(folder, prefix, unique);
}
