// CFile over the platform's file handles: opening by the framework's flags, reading, writing,
// seeking and the file-status query, with failures raised as CFileException.
#include "platform/framework/File.h"

#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/files/Files.h"

// Wraps one platform handle together with an ownership flag and the full path. Open resets all
// three and sets them again only once the platform call has succeeded, so a failed Open leaves the
// object closed. Reading, writing, seeking and length calls go straight to the handle, and turn
// the platform's last error into a thrown CFileException that carries the stored path. Close and
// Abort both return the object to the closed state, but only Close reports a failure.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// A zero FILETIME means the time is not kept and stays 0; converted as a date it would be 1601, or
// -11644473600 seconds. Fractions of a second are dropped.
LONGLONG UnixSeconds(const FILETIME& time) {
  if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return 0;
  int64_t seconds = 0;
  long nanoseconds = 0;
  QvFileTimeToUnix(time, &seconds, &nanoseconds);
  return seconds;
}

// The record is optional: without one, the caller of Open has only FALSE and the last error to go
// by.
void FillError(CFileException* pError, int cause, LONG osError, LPCWSTR name) {
  if (!pError) return;
  pError->m_cause = cause;
  pError->m_lOsError = osError;
  pError->m_strFileName = name;
}

// The full platform form of a path in a MAX_PATH buffer; FALSE with the last error set.
BOOL FullPath(LPCWSTR name, WCHAR (&out)[MAX_PATH]) {
  DWORD n = GetFullPathNameW(name, MAX_PATH, out, nullptr);
  if (n == 0) return FALSE;
  // On success the count excludes the NUL, so 259 is the longest path that fits. A larger count is
  // the size needed, which the platform does not treat as an error, so the last error is set here
  // for callers that read it.
  if (n >= MAX_PATH) {
    out[0] = 0;
    SetLastError(ERROR_BAD_PATHNAME);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// Delegating to CFile() first gives Open initialised members to inspect. The exception is thrown
// as a copy of the local record.
CFile::CFile(LPCWSTR lpszFileName, UINT nOpenFlags) : CFile() {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) throw e;
}

CFile::~CFile() {
  // Abort rather than Close, because Close can throw and an exception leaving a destructor ends
  // the program.
  if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // An open file is let go first, so that nothing leaks.
  if (m_hFile != INVALID_HANDLE_VALUE) {
    // A handle this object does not own is only forgotten here, not closed.
    if (m_bCloseOnDelete) Abort();
    m_hFile = INVALID_HANDLE_VALUE;
  }
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
  nOpenFlags &= ~static_cast<UINT>(typeBinary);

  // The null test must come before the length test. Names of 260 characters or more are refused,
  // and the record then gets -1 as its platform error although the last error is set.
  if (!lpszFileName || qv_wcsnlen(lpszFileName, MAX_PATH) >= MAX_PATH) {
    SetLastError(ERROR_BAD_PATHNAME);
    FillError(pError, CFileException::badPath, -1, lpszFileName);
    return FALSE;
  }
  WCHAR full[MAX_PATH];
  if (!FullPath(lpszFileName, full)) {
    LONG err = static_cast<LONG>(GetLastError());
    FillError(pError, CFileException::OsErrorToException(err), err, lpszFileName);
    return FALSE;
  }

  DWORD access = 0;
  // Access is a two-bit value, not separate flags: modeRead is 0 and cannot be tested as a bit,
  // and 3 is refused. For example 0x0022 gives modeReadWrite here and shareDenyWrite below.
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      FillError(pError, CFileException::genericException, ERROR_INVALID_PARAMETER, lpszFileName);
      return FALSE;
  }
  DWORD share = 0;
  // The share names say what others are denied, while the platform's flags say what they are
  // allowed, hence the apparent reversal. Values 0x50 to 0x70 are refused.
  switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      FillError(pError, CFileException::genericException, ERROR_INVALID_PARAMETER, lpszFileName);
      return FALSE;
  }
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, (nOpenFlags & modeNoInherit) == 0};
  DWORD disposition = OPEN_EXISTING;
  // modeNoTruncate matters only together with modeCreate: 0x3000 opens an existing file with its
  // contents or creates a new one, while 0x1000 alone empties an existing file.
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (nOpenFlags & osNoBuffer) flags |= FILE_FLAG_NO_BUFFERING;
  if (nOpenFlags & osWriteThrough) flags |= FILE_FLAG_WRITE_THROUGH;
  if (nOpenFlags & osRandomAccess) flags |= FILE_FLAG_RANDOM_ACCESS;
  if (nOpenFlags & osSequentialScan) flags |= FILE_FLAG_SEQUENTIAL_SCAN;

  HANDLE h = CreateFileW(lpszFileName, access, share, &sa, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // The code is saved before the record is filled, since later calls could change the last
    // error.
    LONG err = static_cast<LONG>(GetLastError());
    FillError(pError, CFileException::OsErrorToException(err), err, lpszFileName);
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  m_strFileName = full;
  return TRUE;
}

CStringW CFile::GetFileName() const {
  // Starting at -1 makes a name without separators come back whole. In "C:\data\a.txt" the last
  // separator is at 7, so the name starts at 8.
  int cut = -1;
  for (int i = 0; i < m_strFileName.GetLength(); ++i) {
    WCHAR ch = m_strFileName[i];
    if (ch == u'\\' || ch == u'/' || ch == u':') cut = i;
  }
  return m_strFileName.Mid(cut + 1);
}

CStringW CFile::GetFileTitle() const {
  CStringW name = GetFileName();
  // Only the last extension goes: "a.tar.gz" gives "a.tar".
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

CStringW CFile::GetFilePath() const { return m_strFileName; }

// Changes only the stored text, which error messages and GetStatus use; the open handle and the
// file on disk are untouched.
void CFile::SetFilePath(LPCWSTR lpszNewName) { m_strFileName = lpszNewName; }

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (nFrom != begin && nFrom != current && nFrom != end) AfxThrowInvalidArgException();
  LARGE_INTEGER distance;
  distance.QuadPart = lOff;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  // nFrom can be passed on unchanged because begin, current and end have the same values as the
  // platform's FILE_BEGIN, FILE_CURRENT and FILE_END.
  if (!SetFilePointerEx(m_hFile, distance, &position, nFrom))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  // A move of zero from the current position reports the position without changing it.
  if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!GetFileSizeEx(m_hFile, &size)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
  // Larger values would turn negative in the cast to LONGLONG. The end is set at the file pointer,
  // so the Seek must come first, and the position is left at the new end.
  if (dwNewLen > 0x7FFFFFFFFFFFFFFFull) AfxThrowInvalidArgException();
  Seek(static_cast<LONGLONG>(dwNewLen), begin);
  if (!SetEndOfFile(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

// Returns fewer bytes than asked near the end of a file and 0 at the end, without raising. A zero
// count returns before the buffer check, so a null buffer is accepted then.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (!lpBuf) AfxThrowInvalidArgException();
  DWORD read = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (!lpBuf) AfxThrowInvalidArgException();
  DWORD written = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  // A short write means the medium is full.
  if (written != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::Flush() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  if (!FlushFileBuffers(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close() {
  // The name is copied because the member is emptied before the exception is raised. Resetting
  // first leaves the object closed even when CloseHandle fails, so a second Close does nothing.
  CStringW name = m_strFileName;
  BOOL failed = FALSE;
  DWORD err = 0;
  if (m_hFile != INVALID_HANDLE_VALUE) {
    failed = !CloseHandle(m_hFile);
    if (failed) err = GetLastError();
  }
  m_hFile = INVALID_HANDLE_VALUE;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
  if (failed) CFileException::ThrowOsError(static_cast<LONG>(err), name);
}

void CFile::Abort() {
  if (m_hFile != INVALID_HANDLE_VALUE) {
    // Keeps the last error across the close, so cleaning up after a failure does not hide its
    // cause.
    DWORD saved = GetLastError();
    CloseHandle(m_hFile);
    SetLastError(saved);
    m_hFile = INVALID_HANDLE_VALUE;
  }
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  rStatus = CFileStatus();
  FILETIME created{}, accessed{}, written{};
  if (!GetFileTime(m_hFile, &created, &accessed, &written)) return FALSE;
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!GetFileSizeEx(m_hFile, &size)) return FALSE;
  rStatus.m_size = static_cast<ULONGLONG>(size.QuadPart);
  rStatus.m_ctime = UnixSeconds(created);
  rStatus.m_atime = UnixSeconds(accessed);
  rStatus.m_mtime = UnixSeconds(written);
  if (!m_strFileName.IsEmpty()) {
    DWORD attributes = GetFileAttributesW(m_strFileName);
    // Size and times come from the handle but attributes from the path; if that lookup fails they
    // stay 0 and the result is still TRUE. The cast keeps the low eight bits: 0x820 becomes 0x20,
    // archive.
    if (attributes != INVALID_FILE_ATTRIBUTES) rStatus.m_attribute = static_cast<BYTE>(attributes & ~FILE_ATTRIBUTE_NORMAL);
    lstrcpynW(rStatus.m_szFullName, m_strFileName, MAX_PATH);
  }
  return TRUE;
}

BOOL CFile::GetStatus(LPCWSTR lpszFileName, CFileStatus& rStatus) {
  rStatus = CFileStatus();
  if (!lpszFileName || !*lpszFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // The query names one file: a wildcard would stand for whichever file matches first.
  if (qv_wcschr(lpszFileName, u'*') || qv_wcschr(lpszFileName, u'?')) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // The full name is stored before the file is looked up, so it remains in the record when the
  // file turns out not to exist.
  if (!FullPath(lpszFileName, rStatus.m_szFullName)) {
    rStatus.m_szFullName[0] = 0;
    return FALSE;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(lpszFileName, GetFileExInfoStandard, &data)) return FALSE;
  rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
  // The high half is widened before the shift, which a 32-bit value could not hold: high 1 and low
  // 5 give 4294967301.
  rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  rStatus.m_ctime = UnixSeconds(data.ftCreationTime);
  rStatus.m_atime = UnixSeconds(data.ftLastAccessTime);
  rStatus.m_mtime = UnixSeconds(data.ftLastWriteTime);
  return TRUE;
}

void CFile::Remove(LPCWSTR lpszFileName) {
  if (!DeleteFileW(lpszFileName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}

void CFile::Rename(LPCWSTR lpszOldName, LPCWSTR lpszNewName) {
  // The exception names the old file even when the new name is at fault. An existing target fails
  // with code 183, which maps to accessDenied.
  if (!MoveFileW(lpszOldName, lpszNewName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}
