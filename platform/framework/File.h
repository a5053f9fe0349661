// The class framework's files: CFile over the platform's file handles, its status record, and
// CMemFile, a file held in memory (owned and growing, or over a caller's buffer).
// Failures raise CFileException with the cause mapped from the platform's last error; Open
// alone reports failure as FALSE (filling the caller's exception record when one is given).
#pragma once

#include "platform/framework/Exceptions.h"
#include "platform/framework/Object.h"
#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

// What the framework's file-status query gives. Times are calendar times: seconds since
// 1970-01-01 UTC (0 when the file system does not keep that time).
struct CFileStatus {
  LONGLONG m_ctime = 0;  // creation
  LONGLONG m_mtime = 0;  // last write
  LONGLONG m_atime = 0;  // last access
  ULONGLONG m_size = 0;  // bytes
  BYTE m_attribute = 0;  // CFile::Attribute bits
  BYTE m_padding = 0;
  WCHAR m_szFullName[MAX_PATH] = {};  // the full path
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  // The framework's attribute names; CFile::system is not the C library's system().
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wshadow"
  enum Attribute : BYTE {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };
#pragma clang diagnostic pop
  enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

  static const HANDLE hFileNull;

  CFile();
  // Takes an open handle without owning it (the destructor does not close it).
  explicit CFile(HANDLE hFile);
  // Opens the file and raises CFileException when that fails.
  CFile(LPCWSTR lpszFileName, UINT nOpenFlags);
  // Closes the file when this object opened it (errors of that close are lost).
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Access, share and creation as the flags say (shareCompat counts as shareExclusive). FALSE on
  // failure; pError then holds the cause, the platform error and the name as given.
  virtual BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

  virtual CStringW GetFileName() const;   // name and extension
  virtual CStringW GetFileTitle() const;  // name without extension
  virtual CStringW GetFilePath() const;   // the full path
  virtual void SetFilePath(LPCWSTR lpszNewName);

  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual ULONGLONG GetLength() const;

  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual void Flush();
  virtual void Close();
  // Closes without raising anything.
  virtual void Abort();

  // The status of an open file (its path's status) and of a named file; FALSE when the file
  // does not exist or the path is not valid. Names with wildcards are refused.
  virtual BOOL GetStatus(CFileStatus& rStatus) const;
  static BOOL GetStatus(LPCWSTR lpszFileName, CFileStatus& rStatus);
  // Raise CFileException on failure.
  static void Remove(LPCWSTR lpszFileName);
  static void Rename(LPCWSTR lpszOldName, LPCWSTR lpszNewName);

  operator HANDLE() const { return m_hFile; }

  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
  CStringW m_strFileName;
};

// A file in memory. With a growth step the memory grows in multiples of that step as writes
// need; without one (a caller's fixed buffer) a write beyond the end raises CMemoryException.
// A memory file holds at most 0x7FFFFFFF bytes; growing past that raises CMemoryException.
// Bytes between the old end and a write or SetLength beyond it read as zero.
// The memory that the file allocates comes from malloc: a caller taking it with Detach frees it
// with free().
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT nGrowBytes = 1024);
  // Over a caller's buffer, not owned: with nGrowBytes 0 the file is the whole buffer and
  // cannot grow; otherwise it starts empty with the buffer as its first memory, and growing
  // past it moves the data into memory of the file's own (the caller's buffer is not freed).
  CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  // Over read-only memory (a module's resource): the whole buffer is the file, and every write
  // or length change raises CFileException::accessDenied instead of touching the memory.
  void QvAttachReadOnly(const BYTE* lpBuffer, UINT nBufferSize);
  // Gives up the memory (the caller owns it when the file had allocated it) and empties the file.
  BYTE* Detach();

  ULONGLONG GetLength() const override;
  ULONGLONG GetPosition() const override;
  ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
  void SetLength(ULONGLONG dwNewLen) override;
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  void Flush() override {}
  void Close() override;
  void Abort() override;
  BOOL GetStatus(CFileStatus& rStatus) const override;

  static constexpr SIZE_T kMaxSize = 0x7FFFFFFF;

 protected:
  virtual BYTE* Alloc(SIZE_T nBytes);
  virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
  virtual void Free(BYTE* lpMem);
  virtual void GrowFile(SIZE_T dwNewLen);

  UINT m_nGrowBytes;
  SIZE_T m_nPosition;
  SIZE_T m_nBufferSize;
  SIZE_T m_nFileSize;
  BYTE* m_lpBuffer;
  BOOL m_bAutoDelete;  // the memory belongs to the file
  BOOL m_bReadOnly = FALSE;

 private:
  void FreeMemory();
};
