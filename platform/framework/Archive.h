// The class framework's archive: a buffered binary stream over a file, for loading or for
// storing, with the framework's little-endian encodings of numbers, counts and strings.
//
// Encodings (they are part of stored formats and must not change):
// - numbers: little-endian, BYTE/char/bool 1 byte (bool as 0 or 1), WORD/short/WCHAR 2,
//   DWORD/LONG/int/unsigned/float 4, LONGLONG/ULONGLONG/double 8;
// - count (WriteCount/ReadCount): a WORD below 0xFFFF; else WORD 0xFFFF and a DWORD below
//   0xFFFFFFFF; else DWORD 0xFFFFFFFF and a 64-bit count;
// - string length (AfxWriteStringLength/AfxReadStringLength): a wide string starts with the
//   marker BYTE 0xFF, WORD 0xFFFE; the length in characters follows as a BYTE below 0xFF; else
//   BYTE 0xFF and a WORD below 0xFFFE; else WORD 0xFFFF and a DWORD below 0xFFFFFFFF; else
//   DWORD 0xFFFFFFFF and a 64-bit length. A narrow string has the same length form without
//   the marker, and 8-bit characters in the ANSI code page;
// - CStringW is stored wide (UTF-16, no terminator); std::string narrow. Either reads both forms.
//
// Reading past the end raises CArchiveException::endOfFile. A declared string length (or a
// count checked with QvCheckReadable) that the rest of the file cannot hold is refused with
// CArchiveException::genericException before anything is allocated. Storing into a loading
// archive raises readOnly, loading from a storing archive writeOnly.
#pragma once

#include <memory>
#include <string>

#include "platform/framework/Exceptions.h"
#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

class CFile;

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // The archive does not own the file. A caller's buffer (lpBuf, nBufSize bytes) is used
  // instead of an own one when given. Buffers smaller than 16 bytes are made 16 bytes.
  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
  // A storing archive that was not closed is flushed (unless bNoFlushOnDelete); errors of that
  // last flush are lost, so callers that care call Close() first.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  CFile* GetFile() const { return m_pFile; }

  // Storing: writes the buffer to the file. Loading: gives back what the buffer holds unread by
  // seeking the file back, so that the file's position is the archive's again.
  void Flush();
  // Flush, then detach from the file (which stays open).
  void Close();
  // Detach from the file without writing what is buffered.
  void Abort();

  // Raw bytes. Read returns the count actually read (fewer at the end of the file).
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  // Makes nAdditionalBytesNeeded more bytes than the buffer holds unread available in it (up
  // to a buffer's worth); raises endOfFile when the file has fewer.
  void FillBuffer(UINT nAdditionalBytesNeeded);

  // Counts in the framework's count encoding.
  void WriteCount(DWORD_PTR dwCount);
  DWORD_PTR ReadCount();

  // Text lines of UTF-16 characters. WriteString writes the characters without terminator
  // (the caller writes line ends). ReadString(CStringW&) reads one line without its end
  // ("\n", "\r\n" or "\r") and returns FALSE only at the end of the file with nothing read.
  // ReadString(buffer, nMax) reads at most nMax characters (buffer of nMax + 1) up to a line
  // end, which is not stored; null at the end of the file with nothing read.
  void WriteString(LPCWSTR lpsz);
  BOOL ReadString(CStringW& rString);
  LPWSTR ReadString(LPWSTR lpsz, UINT nMax);

  // Numbers.
  CArchive& operator<<(BYTE by);
  CArchive& operator<<(char ch) { return *this << static_cast<BYTE>(ch); }
  CArchive& operator<<(signed char ch) { return *this << static_cast<BYTE>(ch); }
  CArchive& operator<<(bool b) { return *this << static_cast<BYTE>(b ? 1 : 0); }
  CArchive& operator<<(WORD w);
  CArchive& operator<<(short s) { return *this << static_cast<WORD>(s); }
  CArchive& operator<<(WCHAR ch) { return *this << static_cast<WORD>(ch); }
  CArchive& operator<<(DWORD dw);
  CArchive& operator<<(int i) { return *this << static_cast<DWORD>(i); }
  CArchive& operator<<(ULONGLONG qw);
  CArchive& operator<<(LONGLONG ll) { return *this << static_cast<ULONGLONG>(ll); }
  CArchive& operator<<(unsigned long long qw) { return *this << static_cast<ULONGLONG>(qw); }
  CArchive& operator<<(long long ll) { return *this << static_cast<ULONGLONG>(ll); }
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);

  CArchive& operator>>(BYTE& by);
  CArchive& operator>>(char& ch);
  CArchive& operator>>(signed char& ch);
  CArchive& operator>>(bool& b);
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(short& s);
  CArchive& operator>>(WCHAR& ch);
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(int& i);
  CArchive& operator>>(ULONGLONG& qw);
  CArchive& operator>>(LONGLONG& ll);
  CArchive& operator>>(unsigned long long& qw);
  CArchive& operator>>(long long& ll);
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);

  // Strings (see the encodings above).
  CArchive& operator<<(const CStringW& str);
  CArchive& operator<<(LPCWSTR psz);  // as a wide string; null as the empty string
  CArchive& operator<<(const std::string& str);
  CArchive& operator<<(LPCSTR psz);  // as a narrow string; null as the empty string
  CArchive& operator>>(CStringW& str);
  CArchive& operator>>(std::string& str);  // wide text is converted to the ANSI code page

  // Loading: refuses (CArchiveException::genericException) nItems items of at least nBytesEach
  // bytes when the rest of the file cannot hold them, so that a damaged count is caught before
  // anything is allocated for it. Does nothing when storing or when the file's length is
  // unknown.
  void QvCheckReadable(ULONGLONG nItems, ULONGLONG nBytesEach);
  // Bytes that can still be read (buffer plus the rest of the file); ~0 when unknown.
  ULONGLONG QvBytesLeft() const;

  CStringW m_strFileName;

 private:
  void CheckLoading();
  void CheckStoring();
  void WriteBytes(const void* p, UINT n);
  void ReadBytes(void* p, UINT n);  // exactly n bytes or endOfFile
  // Refills the buffer so that it holds at least nBytesWanted unread bytes (at most a
  // buffer's worth) or all that the file has left; returns the unread bytes held.
  UINT Available(UINT nBytesWanted);
  // The next character of a text line, '\n' for any line end, -1 at the end.
  int ReadLineChar();
  template <class T>
  void Put(T value);
  template <class T>
  T Get();
  // Reads a string body of nLength characters of nCharSize bytes as UTF-16.
  CStringW ReadStringBody(ULONGLONG nLength, int nCharSize);

  CFile* m_pFile;
  UINT m_nMode;
  UINT m_nBufSize;
  std::unique_ptr<BYTE[]> m_ownBuffer;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
};

// The length prefix of a string; nCharSize becomes 1 (narrow) or 2 (wide).
// Lengths above 0x7FFFFFFF are refused (CArchiveException::genericException).
UINT_PTR AfxReadStringLength(CArchive& ar, int& nCharSize);
void AfxWriteStringLength(CArchive& ar, UINT_PTR nLength, BOOL bUnicode);
