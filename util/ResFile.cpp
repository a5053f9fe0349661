// CResFile: a read-only memory file over the bytes of a module resource.
#include "util/ResFile.h"

IMPLEMENT_DYNAMIC(CResFile, CMemFile)

CResFile::CResFile() : CMemFile(1024) {}

CResFile::CResFile(LPCWSTR type, LPCWSTR name, HMODULE module) : CMemFile(1024) {
  if (!Open(type, name, module)) AfxThrowFileException(CFileException::fileNotFound, -1, nullptr);
}

CResFile::~CResFile() { CResFile::Close(); }

BOOL CResFile::Open(LPCWSTR type, LPCWSTR name, HMODULE module) {
  CResFile::Close();
  if (!module) module = AfxGetResourceHandle();
  HRSRC resource = FindResourceW(module, name, type);
  if (!resource) return FALSE;
  HGLOBAL data = LoadResource(module, resource);
  if (!data) return FALSE;
  void* bytes = LockResource(data);
  if (!bytes) return FALSE;
  // Growth 0: the file is exactly the resource. Writes are refused below, so the module's
  // read-only bytes are never written.
  Attach(static_cast<BYTE*>(bytes), SizeofResource(module, resource), 0);
  return TRUE;
}

BOOL CResFile::Open(LPCWSTR lpszFileName, UINT, CFileException* pError) {
  if (pError) *pError = CFileException(CFileException::badPath, -1, lpszFileName);
  return FALSE;
}

void CResFile::Close() {
  Detach();
  m_nGrowBytes = 0;
}

void CResFile::Write(const void*, UINT) { AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName); }

void CResFile::SetLength(ULONGLONG) { AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName); }
