// CResFile: a module resource presented as a read-only memory file, so that the readers of
// files (the INI reader, the bitmap reader) read resources exactly as files on disk.
#pragma once

#include "platform/Win.h"

class CResFile : public CMemFile {
  DECLARE_DYNAMIC(CResFile)

 public:
  // An empty file that Open attaches to a resource later.
  CResFile();
  // Opens the resource; when it cannot be opened, raises CFileException (fileNotFound, no
  // operating-system error, no file name).
  CResFile(LPCWSTR type, LPCWSTR name, HMODULE module = nullptr);
  ~CResFile() override;

  // Finds, loads and locks the resource (of the framework's resource module when module is
  // null) and makes its bytes the file, which cannot grow; FALSE (file empty) when the
  // resource is missing or cannot be loaded.
  BOOL Open(LPCWSTR type, LPCWSTR name, HMODULE module = nullptr);
  // A resource file opens no file of the disk: FALSE (the cause, when asked, is badPath).
  BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
  // Lets go of the resource's memory without freeing it (it belongs to the module).
  void Close() override;
  void Abort() override { CResFile::Close(); }

  // The resource's bytes are read-only: writing or changing the length raises CFileException
  // (accessDenied).
  void Write(const void* lpBuf, UINT nCount) override;
  void SetLength(ULONGLONG dwNewLen) override;
};
