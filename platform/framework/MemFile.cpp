// CMemFile: a file held in memory, growing in steps or fixed over a caller's buffer.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/framework/File.h"

// Keeps the file's bytes in one memory block and serves reading, writing and seeking as offset
// arithmetic on it. Write and SetLength go to GrowFile when they need more than m_nBufferSize, and
// a growth step of zero makes the buffer fixed. m_bAutoDelete records who owns the block: Attach
// marks it as the caller's, while growth and Detach mark later memory as the file's own. The
// methods here keep m_nFileSize within m_nBufferSize, but the position may lie beyond the file's
// end.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr), m_bAutoDelete(TRUE) {}

// The delegated constructor runs first because Attach frees any present buffer and so needs the
// pointer set to null beforehand.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(0) {
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
  // The qualified name fixes the call to this class's Close, as derived parts are already gone at
  // this point.
  if (m_lpBuffer) CMemFile::Close();
}

BYTE* CMemFile::Alloc(SIZE_T nBytes) { return static_cast<BYTE*>(std::malloc(nBytes)); }
BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes) { return static_cast<BYTE*>(std::realloc(lpMem, nBytes)); }
void CMemFile::Free(BYTE* lpMem) { std::free(lpMem); }

void CMemFile::FreeMemory() {
  // A caller's buffer is only forgotten, never freed.
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  // Null with size zero is allowed: the file then simply has no memory yet.
  if (!lpBuffer && nBufferSize != 0) AfxThrowInvalidArgException();
  FreeMemory();
  m_nGrowBytes = nGrowBytes;
  m_nPosition = 0;
  m_nBufferSize = nBufferSize;
  // A fixed buffer is the whole file; a growing one starts empty.
  m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
  m_lpBuffer = lpBuffer;
  m_bAutoDelete = FALSE;
  m_bReadOnly = FALSE;
}

void CMemFile::QvAttachReadOnly(const BYTE* lpBuffer, UINT nBufferSize) {
  // The memory is only ever read: writes are refused before they reach it.
  Attach(const_cast<BYTE*>(lpBuffer), nBufferSize, 0);
  // Must follow Attach, which clears the flag.
  m_bReadOnly = TRUE;
}

// Hands the block to the caller, who must release it from now on. The length is reset as well, so
// ask GetLength beforehand. The growth step stays, so the file can be written again.
BYTE* CMemFile::Detach() {
  BYTE* lpBuffer = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nFileSize = 0;
  m_nBufferSize = 0;
  m_nPosition = 0;
  // Memory made after this belongs to the file again.
  m_bAutoDelete = TRUE;
  m_bReadOnly = FALSE;
  return lpBuffer;
}

void CMemFile::GrowFile(SIZE_T dwNewLen) {
  if (dwNewLen <= m_nBufferSize) return;
  // The zero test also protects the division below.
  if (m_nGrowBytes == 0 || dwNewLen > kMaxSize) AfxThrowMemoryException();
  // Whole growth steps beyond the present size, never past the limit.
  SIZE_T steps = (dwNewLen - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
  // With an empty buffer, a step of 1024 and 1500 bytes needed, (1500 + 1023) / 1024 gives 2
  // steps, so 2048 bytes.
  SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
  newSize = std::min<SIZE_T>(std::max(newSize, dwNewLen), kMaxSize);
  BYTE* lpNew = nullptr;
  if (!m_lpBuffer) {
    lpNew = Alloc(newSize);
  } else if (m_bAutoDelete) {
    lpNew = Realloc(m_lpBuffer, newSize);
  } else {
    // The caller's buffer is not ours to reallocate: move the data into memory of our own.
    lpNew = Alloc(newSize);
    if (lpNew) std::memcpy(lpNew, m_lpBuffer, std::min(m_nFileSize, m_nBufferSize));
  }
  // No member has changed yet, so after a failure the file still has its old block and contents.
  if (!lpNew) AfxThrowMemoryException();
  m_lpBuffer = lpNew;
  m_nBufferSize = newSize;
  m_bAutoDelete = TRUE;
}

ULONGLONG CMemFile::GetLength() const { return m_nFileSize; }
ULONGLONG CMemFile::GetPosition() const { return m_nPosition; }

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
  LONGLONG base;
  switch (nFrom) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_nPosition); break;
    case end: base = static_cast<LONGLONG>(m_nFileSize); break;
    default: AfxThrowInvalidArgException();
  }
  LONGLONG position;
  // Only overflow and negative results are refused. A position past the end is allowed and
  // allocates nothing until a write.
  if (__builtin_add_overflow(base, lOff, &position) || position < 0)
    AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
  m_nPosition = static_cast<SIZE_T>(position);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen) {
  if (m_bReadOnly) AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
  if (dwNewLen > kMaxSize) AfxThrowMemoryException();
  SIZE_T n = static_cast<SIZE_T>(dwNewLen);
  if (n > m_nBufferSize) GrowFile(n);
  // Clears reused buffer space too: shrinking from 10 bytes to 4 and growing back to 10 gives
  // zeros in bytes 4 to 9, not the old data.
  if (n > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
  // Shrinking pulls the position back to the new end, but the buffer keeps its size.
  if (n < m_nPosition) m_nPosition = n;
  m_nFileSize = n;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  if (!lpBuf) AfxThrowInvalidArgException();
  // Also covers a position beyond the end, where the subtraction below would wrap.
  if (m_nPosition >= m_nFileSize) return 0;
  SIZE_T n = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
  std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  if (!lpBuf) AfxThrowInvalidArgException();
  if (m_bReadOnly) AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
  // Comparing against the remaining room avoids an overflowing sum, and testing the position first
  // keeps that subtraction from wrapping.
  if (m_nPosition > kMaxSize || nCount > kMaxSize - m_nPosition) AfxThrowMemoryException();
  SIZE_T endPos = m_nPosition + nCount;
  if (endPos > m_nBufferSize) GrowFile(endPos);
  // A write behind the end leaves zeros between the old end and the written bytes.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
  m_nPosition = endPos;
  // Overwriting inside the file leaves its length alone; only a write past the end extends it.
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

void CMemFile::Close() {
  m_bReadOnly = FALSE;
  // With no growth step left, a later write of any bytes throws instead of allocating; Attach
  // makes the file usable again.
  m_nGrowBytes = 0;
  m_nPosition = 0;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  FreeMemory();
}

void CMemFile::Abort() { CMemFile::Close(); }

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const {
  // Starts from a fresh record, so nothing from the caller's earlier use remains; only size and
  // attribute are then set.
  rStatus = CFileStatus();
  rStatus.m_size = m_nFileSize;
  rStatus.m_attribute = normal;
  return TRUE;
}
