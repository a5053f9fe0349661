// The class framework's exceptions: run-time classes, error texts, the mapping from the
// platform's error codes to file-exception causes, and the raising functions.
#include "platform/framework/Exceptions.h"


IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Copies text into the caller's buffer, cut to fit with its NUL.
BOOL CopyMessage(const CStringW& text, LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError > 0) lstrcpynW(lpszError, text, static_cast<int>(nMaxError > 0x7FFFFFFF ? 0x7FFFFFFF : nMaxError));
  return TRUE;
}

// "%1" in a message stands for the file name, or for "an unnamed file" when there is none.
CStringW WithFileName(LPCWSTR pattern, const CStringW& fileName) {
  CStringW text(pattern);
  text.Replace(u"%1", fileName.IsEmpty() ? u"an unnamed file" : fileName.GetString());
  return text;
}

struct OsErrorCause {
  DWORD error;
  int cause;
};

// Platform error codes with the file-exception cause they stand for; anything else is generic.
constexpr OsErrorCause kOsErrorCauses[] = {
    {0, CFileException::none},                     // no error
    {2, CFileException::fileNotFound},             // file not found
    {3, CFileException::badPath},                  // path not found
    {4, CFileException::tooManyOpenFiles},         // too many open files
    {5, CFileException::accessDenied},             // access denied
    {6, CFileException::fileNotFound},             // invalid handle
    {11, CFileException::invalidFile},             // bad format
    {12, CFileException::accessDenied},            // invalid access
    {15, CFileException::badPath},                 // invalid drive
    {16, CFileException::removeCurrentDir},        // current directory
    {17, CFileException::badPath},                 // not the same device
    {18, CFileException::fileNotFound},            // no more files
    {19, CFileException::accessDenied},            // write protected
    {20, CFileException::hardIO},                  // bad unit
    {21, CFileException::hardIO},                  // not ready
    {22, CFileException::hardIO},                  // bad command
    {23, CFileException::hardIO},                  // data error (CRC)
    {24, CFileException::badSeek},                 // bad length
    {25, CFileException::badSeek},                 // seek error
    {26, CFileException::invalidFile},             // not a disk of this system
    {27, CFileException::badSeek},                 // sector not found
    {29, CFileException::accessDenied},            // write fault
    {30, CFileException::badSeek},                 // read fault
    {32, CFileException::sharingViolation},        // sharing violation
    {33, CFileException::lockViolation},           // lock violation
    {34, CFileException::badPath},                 // wrong disk
    {36, CFileException::tooManyOpenFiles},        // sharing buffer exceeded
    {38, CFileException::endOfFile},               // end of file
    {39, CFileException::diskFull},                // disk full
    {52, CFileException::badPath},                 // duplicate name
    {53, CFileException::badPath},                 // bad network path
    {54, CFileException::accessDenied},            // network busy
    {55, CFileException::badPath},                 // device does not exist
    {57, CFileException::hardIO},                  // adapter hardware error
    {58, CFileException::accessDenied},            // bad network response
    {59, CFileException::hardIO},                  // unexpected network error
    {60, CFileException::invalidFile},             // bad remote adapter
    {62, CFileException::directoryFull},           // no spool space
    {64, CFileException::accessDenied},            // network name deleted
    {65, CFileException::accessDenied},            // network access denied
    {66, CFileException::invalidFile},             // bad device type
    {67, CFileException::badPath},                 // bad network name
    {68, CFileException::tooManyOpenFiles},        // too many names
    {70, CFileException::badPath},                 // sharing paused
    {71, CFileException::accessDenied},            // request not accepted
    {80, CFileException::accessDenied},            // file exists
    {82, CFileException::accessDenied},            // cannot make
    {85, CFileException::badPath},                 // already assigned
    {86, CFileException::accessDenied},            // invalid password
    {88, CFileException::hardIO},                  // network write fault
    {107, CFileException::fileNotFound},           // disk change
    {108, CFileException::lockViolation},          // drive locked
    {111, CFileException::badPath},                // buffer overflow (name too long)
    {112, CFileException::diskFull},               // disk full
    {113, CFileException::tooManyOpenFiles},       // no more search handles
    {114, CFileException::invalidFile},            // invalid target handle
    {117, CFileException::hardIO},                 // invalid category
    {123, CFileException::badPath},                // invalid name
    {124, CFileException::badPath},                // invalid level
    {125, CFileException::badPath},                // no volume label
    {131, CFileException::badSeek},                // negative seek
    {132, CFileException::badSeek},                // seek on device
    {144, CFileException::badPath},                // directory not root
    {145, CFileException::removeCurrentDir},       // directory not empty
    {154, CFileException::badPath},                // label too long
    {161, CFileException::badPath},                // bad path name
    {167, CFileException::lockViolation},          // lock failed
    {170, CFileException::accessDenied},           // busy
    {182, CFileException::invalidFile},            // invalid ordinal
    {183, CFileException::accessDenied},           // already exists
    {191, CFileException::invalidFile},            // invalid executable signature
    {193, CFileException::invalidFile},            // bad executable format
    {206, CFileException::badPath},                // file name too long
    {208, CFileException::badPath},                // wildcard expansion too long
    {267, CFileException::badPath},                // not a directory
    {995, CFileException::hardIO},                 // operation aborted
    {996, CFileException::hardIO},                 // I/O incomplete
    {997, CFileException::hardIO},                 // I/O pending
    {999, CFileException::accessDenied},           // swap error
};

LPCWSTR FileCauseText(int cause) {
  switch (cause) {
    case CFileException::none: return u"No error occurred.";
    case CFileException::fileNotFound: return u"%1 was not found.";
    case CFileException::badPath: return u"%1 contains an invalid path.";
    case CFileException::tooManyOpenFiles: return u"%1 could not be opened because there are too many open files.";
    case CFileException::accessDenied: return u"Access to %1 was denied.";
    case CFileException::invalidFile: return u"An invalid file handle was used with %1.";
    case CFileException::removeCurrentDir: return u"%1 could not be removed because it is the current folder.";
    case CFileException::directoryFull: return u"%1 could not be created because the folder is full.";
    case CFileException::badSeek: return u"Seeking in %1 failed.";
    case CFileException::hardIO: return u"A hardware error occurred while accessing %1.";
    case CFileException::sharingViolation: return u"A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation: return u"A locking violation occurred while accessing %1.";
    case CFileException::diskFull: return u"The disk is full while accessing %1.";
    case CFileException::endOfFile: return u"An attempt was made to access %1 past its end.";
    default: return u"An unexpected error occurred while accessing %1.";
  }
}

LPCWSTR ArchiveCauseText(int cause) {
  switch (cause) {
    case CArchiveException::none: return u"No error occurred.";
    case CArchiveException::readOnly: return u"Tried to write to %1, which is open for reading.";
    case CArchiveException::endOfFile: return u"Unexpected end of %1 while reading.";
    case CArchiveException::writeOnly: return u"Tried to read from %1, which is open for writing.";
    case CArchiveException::badIndex: return u"%1 has a bad format.";
    case CArchiveException::badClass: return u"%1 contains an unexpected object.";
    case CArchiveException::badSchema: return u"%1 contains an incorrect version of an object.";
    default: return u"An unexpected error occurred while reading or writing %1.";
  }
}

}  // namespace

BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError > 0) lpszError[0] = 0;
  return FALSE;
}

const char* CException::what() const noexcept { return GetRuntimeClass()->m_lpszClassName; }

BOOL CSimpleException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  LPCWSTR text = MessageText();
  if (!text) return CException::GetErrorMessage(lpszError, nMaxError, pnHelpContext);
  return CopyMessage(CStringW(text), lpszError, nMaxError, pnHelpContext);
}

LPCWSTR CMemoryException::MessageText() const { return u"Out of memory."; }
LPCWSTR CNotSupportedException::MessageText() const { return u"The operation is not supported."; }
LPCWSTR CInvalidArgException::MessageText() const { return u"An invalid argument was encountered."; }

CFileException::CFileException(int cause, LONG lOsError, LPCWSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

int CFileException::OsErrorToException(LONG lOsError) {
  for (const OsErrorCause& entry : kOsErrorCauses)
    if (entry.error == static_cast<DWORD>(lOsError)) return entry.cause;
  return genericException;
}

void CFileException::ThrowOsError(LONG lOsError, LPCWSTR lpszFileName) {
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
  // A failure without an error code still must not pass for success.
  AfxThrowFileException(genericException, lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyMessage(WithFileName(FileCauseText(m_cause), m_strFileName), lpszError, nMaxError, pnHelpContext);
}

CArchiveException::CArchiveException(int cause, LPCWSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName) {}

BOOL CArchiveException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyMessage(WithFileName(ArchiveCauseText(m_cause), m_strFileName), lpszError, nMaxError, pnHelpContext);
}

void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowNotSupportedException() { throw CNotSupportedException(); }
void AfxThrowInvalidArgException() { throw CInvalidArgException(); }
void AfxThrowUserException() { throw CUserException(); }
void AfxThrowFileException(int cause, LONG lOsError, LPCWSTR lpszFileName) {
  throw CFileException(cause, lOsError, lpszFileName);
}
void AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName) { throw CArchiveException(cause, lpszArchiveName); }
