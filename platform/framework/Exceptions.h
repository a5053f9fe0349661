// The class framework's exceptions: the common base with its error message, the memory, file,
// archive, argument, not-supported and user exceptions, and the functions that raise them.
//
// Exceptions are thrown BY VALUE and caught by reference:
//
//     try { ... } catch (CFileException& e) { ... e.m_cause ... }
//     catch (CException& e) { ... }
//
// There are no heap-allocated exception objects to free; Delete() is kept so that code written
// in the framework's style still compiles, and does nothing. Every CException is also a
// std::exception (what() gives the class name), so generic handlers see them too.
// An allocation failure (std::bad_alloc) inside framework code is raised as CMemoryException.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/framework/Object.h"
#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

class CException : public CObject, public std::exception {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  explicit CException(BOOL /*bAutoDelete*/) {}
  CException(const CException&) = default;
  CException& operator=(const CException&) = default;
  ~CException() override = default;

  // Kept for the framework's shape: thrown by value, there is nothing to free.
  void Delete() {}

  // Fills the buffer with a text describing the error (cut to nMaxError characters with the NUL);
  // FALSE when the exception has no text. The help context, when asked for, is 0.
  virtual BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;

  const char* what() const noexcept override;
};

// Memory, argument, not-supported and user exceptions carry no data.
class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  CSimpleException() = default;
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

 protected:
  virtual LPCWSTR MessageText() const { return nullptr; }
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 protected:
  LPCWSTR MessageText() const override;
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 protected:
  LPCWSTR MessageText() const override;
};

class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 protected:
  LPCWSTR MessageText() const override;
};

// Raised to end a user operation silently (the user has already been told).
class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCWSTR lpszArchiveName = nullptr);

  // The cause that matches an error code of the platform (GetLastError); genericException
  // for codes without a closer cause.
  static int OsErrorToException(LONG lOsError);
  [[noreturn]] static void ThrowOsError(LONG lOsError, LPCWSTR lpszFileName = nullptr);

  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;  // -1 when there is none
  CStringW m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

  explicit CArchiveException(int cause = none, LPCWSTR lpszArchiveName = nullptr);

  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

  int m_cause;
  CStringW m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCWSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR lpszArchiveName = nullptr);

// Runs f and turns an allocation failure of the standard library (bad_alloc, or a length_error
// for a size beyond what a container can hold) into the framework's CMemoryException.
template <class F>
decltype(auto) QvGuardAllocation(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  } catch (const std::length_error&) {
    AfxThrowMemoryException();
  }
}
