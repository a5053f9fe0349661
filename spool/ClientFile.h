// Files that the printing application names in its jobs (counters files, text-escape fields
// files): they are read and written as the job's owner, never as the spooler, and only when
// they are plain files, so that a document cannot make the driver touch devices or folders.
#pragma once

#include "platform/Win.h"

class CDev;

// While alive, the calling thread acts as the job's owner even inside a printer-data bracket of
// the device (whose own identity comes back at the end).
class CClientIdentityScope {
 public:
  explicit CClientIdentityScope(CDev& dev);
  ~CClientIdentityScope();
  CClientIdentityScope(const CClientIdentityScope&) = delete;
  CClientIdentityScope& operator=(const CClientIdentityScope&) = delete;

 private:
  CDev& m_dev;
  bool m_switched = false;
};

// TRUE when the path names a regular file, or (mayCreate) a missing one in an existing folder.
// Device paths, folders, reserved device names and links to anything else are refused.
BOOL IsPlainClientFile(LPCWSTR path, BOOL mayCreate);

// A value of an application's INI file read as the job's owner with the profile functions; FALSE
// (out = the default) when the file is no plain file or cannot be read.
BOOL ReadClientProfileString(CDev& dev, const CStringW& path, LPCWSTR section, LPCWSTR key, LPCWSTR def,
                             CStringW& out, DWORD capacity);
// A value written as the job's owner; FALSE when the file is no plain file or the write failed.
BOOL WriteClientProfileString(CDev& dev, const CStringW& path, LPCWSTR section, LPCWSTR key, LPCWSTR value);
