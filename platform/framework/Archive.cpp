// The class framework's archive: buffering over a CFile and the stored encodings of numbers,
// counts, strings and text lines.
#include "platform/framework/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/framework/File.h"
#include "platform/text/CodePage.h"

// Stored bytes pass through one buffer described by three pointers. While storing, the stretch
// from m_lpBufStart to m_lpBufCur waits to be written and m_lpBufMax marks the end of the room;
// while loading, the stretch from m_lpBufCur to m_lpBufMax was read from the file but not yet
// consumed. Numbers go through Put and Get, strings send a length prefix and then a body through
// Write and Read, and text lines are taken character by character. Available refills the buffer
// for loading and Flush empties it for storing. Close or Abort detaches the file, after which
// loading and storing calls raise an exception.
static_assert(std::endian::native == std::endian::little, "the archive stores numbers little-endian as in memory");

namespace {

// Must be at least the size of the largest number type, because WriteBytes and ReadBytes handle a
// number as one piece inside the buffer.
constexpr UINT kMinBufferSize = 16;
// Strings are read in pieces of at most this many bytes, so that a length that the file's
// size could not vouch for never allocates more than what actually arrives.
constexpr ULONGLONG kStringChunkBytes = 64 * 1024;
// The largest string length accepted (the framework's strings hold at most INT_MAX characters).
constexpr ULONGLONG kMaxStringLength = 0x7FFFFFFF;
// Doubles as a result of QvBytesLeft, so callers must test for it before they calculate with the
// value.
constexpr ULONGLONG kUnknown = std::numeric_limits<ULONGLONG>::max();

}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode), m_nBufSize(nBufSize < static_cast<int>(kMinBufferSize) ? kMinBufferSize : static_cast<UINT>(nBufSize)) {
  if (!pFile) AfxThrowInvalidArgException();
  m_strFileName = pFile->GetFilePath();
  // A caller's buffer below the minimum is ignored and an own one is allocated, since m_nBufSize
  // has already been raised to 16 and would overrun it.
  if (lpBuf && nBufSize >= static_cast<int>(kMinBufferSize)) {
    m_lpBufStart = static_cast<BYTE*>(lpBuf);
  } else {
    m_ownBuffer = QvGuardAllocation([&] { return std::make_unique<BYTE[]>(m_nBufSize); });
    m_lpBufStart = m_ownBuffer.get();
  }
  m_lpBufCur = m_lpBufStart;
  // Loading: an empty buffer (cur == max) is filled on the first read.
  // Storing: max marks the end of the room.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CArchive::~CArchive() {
  // After Close or Abort the file pointer is null, so nothing is flushed here. A loading archive
  // does not seek back either: the file stays where the last refill left it unless Flush or Close
  // ran first.
  if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (...) {
      // A destructor must not throw; Close() reports these errors.
    }
  }
  m_pFile = nullptr;
}

void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsLoading()) {
    // The file is ahead of the reader by the unread bytes. With 4096 bytes buffered and 100
    // consumed, this seeks back 3996.
    if (m_lpBufMax != m_lpBufCur) m_pFile->Seek(-static_cast<LONGLONG>(m_lpBufMax - m_lpBufCur), CFile::current);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  } else {
    if (m_lpBufCur != m_lpBufStart) {
      UINT n = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
      m_lpBufCur = m_lpBufStart;  // emptied even when the write fails, so nothing is written twice
      m_pFile->Write(m_lpBufStart, n);
    }
  }
}

// If Flush throws, the file stays attached, but a storing buffer is already marked empty, so the
// destructor does not write those bytes again.
void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

// Clearing the pointer first also keeps the destructor from flushing. When loading, the file is
// not moved back over unread bytes.
void CArchive::Abort() {
  m_pFile = nullptr;
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

// The mode is tested before the file, so a storing archive reports writeOnly here even after it
// was closed.
void CArchive::CheckLoading() {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
}

void CArchive::CheckStoring() {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
}

// The result can be more than was asked for, or less at the end of the file or when the request
// exceeds the buffer, so callers compare it with their need. Unread bytes may move to the front,
// which makes earlier copies of m_lpBufCur stale.
UINT CArchive::Available(UINT nBytesWanted) {
  UINT unread = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  if (unread >= nBytesWanted) return unread;
  // Move what is left to the front, then read behind it until enough is there or the file ends.
  if (unread && m_lpBufCur != m_lpBufStart) std::memmove(m_lpBufStart, m_lpBufCur, unread);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + unread;
  UINT want = std::min(nBytesWanted, m_nBufSize);
  // One file read may deliver less than requested, so reading repeats until enough has arrived;
  // only a result of 0 counts as the end.
  while (static_cast<UINT>(m_lpBufMax - m_lpBufStart) < want) {
    UINT room = m_nBufSize - static_cast<UINT>(m_lpBufMax - m_lpBufStart);
    UINT got = m_pFile->Read(m_lpBufMax, room);
    if (got == 0) break;
    // The clamp keeps m_lpBufMax inside the buffer whatever count the file reports.
    m_lpBufMax += std::min(got, room);
  }
  return static_cast<UINT>(m_lpBufMax - m_lpBufCur);
}

void CArchive::FillBuffer(UINT nAdditionalBytesNeeded) {
  CheckLoading();
  UINT unread = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  // Available counts bytes already held, so the unread ones are added to the request. Capping the
  // addend first keeps the sum from wrapping: with a 16-byte buffer, 10 unread and 20 more wanted,
  // need is min(16, 10 + 16) = 16.
  UINT need = std::min(m_nBufSize, unread + std::min(nAdditionalBytesNeeded, m_nBufSize));
  if (Available(need) < need) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

// Example with a 4096-byte buffer holding 100 unread bytes and nMax 10000: 100 come from the
// buffer, 8192 go directly into the caller's memory, and the last 1708 pass through a refilled
// buffer. The direct step keeps the byte order because it is reached only once the buffer is
// drained.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  if (nMax == 0) return 0;
  if (!lpBuf) AfxThrowInvalidArgException();
  CheckLoading();
  BYTE* out = static_cast<BYTE*>(lpBuf);
  // First what the buffer holds.
  UINT done = std::min(nMax, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
  std::memcpy(out, m_lpBufCur, done);
  m_lpBufCur += done;
  // Whole buffers' worth straight from the file.
  while (nMax - done >= m_nBufSize) {
    UINT chunk = ((nMax - done) / m_nBufSize) * m_nBufSize;
    UINT got = m_pFile->Read(out + done, chunk);
    if (got == 0) return done;
    done += std::min(got, chunk);
  }
  // The tail through the buffer.
  if (done < nMax) {
    // Fewer than m_nBufSize bytes remain here, so a single refill can satisfy the request unless
    // the file ends.
    UINT take = std::min(nMax - done, Available(nMax - done));
    std::memcpy(out + done, m_lpBufCur, take);
    m_lpBufCur += take;
    done += take;
  }
  return done;
}

// Example with a 4096-byte buffer holding 1000 bytes and nMax 10000: 3096 bytes top it up, the
// full buffer is written, 4096 go directly to the file and 2808 stay buffered.
void CArchive::Write(const void* lpBuf, UINT nMax) {
  if (nMax == 0) return;
  if (!lpBuf) AfxThrowInvalidArgException();
  CheckStoring();
  const BYTE* in = static_cast<const BYTE*>(lpBuf);
  UINT room = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  if (nMax <= room) {
    std::memcpy(m_lpBufCur, in, nMax);
    m_lpBufCur += nMax;
    return;
  }
  // Fill the buffer, write it, then write large pieces directly and buffer the tail.
  std::memcpy(m_lpBufCur, in, room);
  m_lpBufCur += room;
  in += room;
  nMax -= room;
  // Must come before the direct write, or later bytes would reach the file ahead of those buffered
  // earlier.
  Flush();
  if (nMax >= m_nBufSize) {
    UINT direct = (nMax / m_nBufSize) * m_nBufSize;
    m_pFile->Write(in, direct);
    in += direct;
    nMax -= direct;
  }
  std::memcpy(m_lpBufCur, in, nMax);
  m_lpBufCur += nMax;
}

// For small items only: after a flush the whole buffer is free, and Put's assertion guarantees
// that n fits into it.
void CArchive::WriteBytes(const void* p, UINT n) {
  CheckStoring();
  if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) < n) Flush();
  std::memcpy(m_lpBufCur, p, n);
  m_lpBufCur += n;
}

void CArchive::ReadBytes(void* p, UINT n) {
  CheckLoading();
  // Available joins the two halves of a number that straddles a refill. When too few bytes are
  // left, they stay unread.
  if (Available(n) < n) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  std::memcpy(p, m_lpBufCur, n);
  m_lpBufCur += n;
}

template <class T>
void CArchive::Put(T value) {
  static_assert(sizeof(T) <= kMinBufferSize);
  WriteBytes(&value, sizeof(T));
}

template <class T>
T CArchive::Get() {
  T value;
  ReadBytes(&value, sizeof(T));
  return value;
}

CArchive& CArchive::operator<<(BYTE by) { Put(by); return *this; }
CArchive& CArchive::operator<<(WORD w) { Put(w); return *this; }
CArchive& CArchive::operator<<(DWORD dw) { Put(dw); return *this; }
CArchive& CArchive::operator<<(ULONGLONG qw) { Put(qw); return *this; }
CArchive& CArchive::operator<<(float f) { Put(f); return *this; }
CArchive& CArchive::operator<<(double d) { Put(d); return *this; }

CArchive& CArchive::operator>>(BYTE& by) { by = Get<BYTE>(); return *this; }
CArchive& CArchive::operator>>(char& ch) { ch = static_cast<char>(Get<BYTE>()); return *this; }
CArchive& CArchive::operator>>(signed char& ch) { ch = static_cast<signed char>(Get<BYTE>()); return *this; }
// Any nonzero byte loads as true, so a stored 2 is accepted as well as a 1.
CArchive& CArchive::operator>>(bool& b) { b = Get<BYTE>() != 0; return *this; }
CArchive& CArchive::operator>>(WORD& w) { w = Get<WORD>(); return *this; }
CArchive& CArchive::operator>>(short& s) { s = static_cast<short>(Get<WORD>()); return *this; }
CArchive& CArchive::operator>>(WCHAR& ch) { ch = static_cast<WCHAR>(Get<WORD>()); return *this; }
CArchive& CArchive::operator>>(DWORD& dw) { dw = Get<DWORD>(); return *this; }
// Signed types are loaded through the unsigned type of the same width, which keeps the bits:
// 0xFFFFFFFF becomes -1.
CArchive& CArchive::operator>>(int& i) { i = static_cast<int>(Get<DWORD>()); return *this; }
CArchive& CArchive::operator>>(ULONGLONG& qw) { qw = Get<ULONGLONG>(); return *this; }
CArchive& CArchive::operator>>(LONGLONG& ll) { ll = static_cast<LONGLONG>(Get<ULONGLONG>()); return *this; }
CArchive& CArchive::operator>>(unsigned long long& qw) { qw = Get<ULONGLONG>(); return *this; }
CArchive& CArchive::operator>>(long long& ll) { ll = static_cast<long long>(Get<ULONGLONG>()); return *this; }
CArchive& CArchive::operator>>(float& f) { f = Get<float>(); return *this; }
CArchive& CArchive::operator>>(double& d) { d = Get<double>(); return *this; }

// The top value of each width announces the next wider form, so it cannot stand for itself: 0xFFFE
// takes 2 bytes, while 0xFFFF takes 6, the WORD 0xFFFF and then the DWORD 0x0000FFFF.
void CArchive::WriteCount(DWORD_PTR dwCount) {
  if (dwCount < 0xFFFF) {
    *this << static_cast<WORD>(dwCount);
    return;
  }
  *this << static_cast<WORD>(0xFFFF);
  if (dwCount < 0xFFFFFFFF) {
    *this << static_cast<DWORD>(dwCount);
    return;
  }
  *this << static_cast<DWORD>(0xFFFFFFFF);
  *this << static_cast<ULONGLONG>(dwCount);
}

// The count comes straight from the file and is not checked here; QvCheckReadable is the test to
// make before allocating for it.
DWORD_PTR CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD dw;
  *this >> dw;
  if (dw != 0xFFFFFFFF) return dw;
  ULONGLONG qw;
  *this >> qw;
  return static_cast<DWORD_PTR>(qw);
}

ULONGLONG CArchive::QvBytesLeft() const {
  if (!m_pFile) return 0;
  // The file's position lies behind the buffered bytes, so those are added: length 10000, position
  // 4096 and 96 unread give 6000.
  ULONGLONG buffered = IsLoading() ? static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur) : 0;
  try {
    ULONGLONG length = m_pFile->GetLength();
    ULONGLONG position = m_pFile->GetPosition();
    // The comparison prevents an unsigned wrap when the position is at or past the end.
    return buffered + (length > position ? length - position : 0);
  } catch (CException&) {
    return kUnknown;
  }
}

void CArchive::QvCheckReadable(ULONGLONG nItems, ULONGLONG nBytesEach) {
  if (!IsLoading() || nItems == 0) return;
  ULONGLONG left = QvBytesLeft();
  if (left == kUnknown) return;
  // Items of no size still must not outnumber what an array can index.
  if (nBytesEach == 0) {
    if (nItems > static_cast<ULONGLONG>(std::numeric_limits<INT_PTR>::max()))
      AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    return;
  }
  // Dividing avoids the overflow that nItems * nBytesEach could have. With 7 bytes left and 2
  // bytes each, 3 items pass and 4 are refused.
  if (nItems > left / nBytesEach) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
}

// Strings.

void AfxWriteStringLength(CArchive& ar, UINT_PTR nLength, BOOL bUnicode) {
  // Examples: a wide string of 3 characters starts with the bytes FF FE FF 03, a narrow one of 300
  // with FF 2C 01.
  if (bUnicode) {
    ar << static_cast<BYTE>(0xFF);
    ar << static_cast<WORD>(0xFFFE);
  }
  if (nLength < 0xFF) {
    ar << static_cast<BYTE>(nLength);
    return;
  }
  ar << static_cast<BYTE>(0xFF);
  // The limit is 0xFFFE, not 0xFFFF as in WriteCount, because a WORD 0xFFFE after the byte 0xFF
  // would be read as the wide marker. A length of 0xFFFE therefore takes the DWORD form.
  if (nLength < 0xFFFE) {
    ar << static_cast<WORD>(nLength);
    return;
  }
  ar << static_cast<WORD>(0xFFFF);
  if (nLength < 0xFFFFFFFF) {
    ar << static_cast<DWORD>(nLength);
    return;
  }
  ar << static_cast<DWORD>(0xFFFFFFFF);
  ar << static_cast<ULONGLONG>(nLength);
}

UINT_PTR AfxReadStringLength(CArchive& ar, int& nCharSize) {
  nCharSize = 1;
  BYTE b;
  ar >> b;
  // Lengths that fit a BYTE or WORD are returned without a limit check, as they are far below
  // kMaxStringLength.
  if (b < 0xFF) return b;
  WORD w;
  ar >> w;
  if (w == 0xFFFE) {
    // The wide marker: the length starts over.
    nCharSize = 2;
    ar >> b;
    if (b < 0xFF) return b;
    ar >> w;
  }
  if (w < 0xFFFE) return w;
  DWORD dw;
  ar >> dw;
  if (dw < 0xFFFFFFFF) {
    if (dw > kMaxStringLength) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    return dw;
  }
  ULONGLONG qw;
  ar >> qw;
  if (qw > kMaxStringLength) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
  return static_cast<UINT_PTR>(qw);
}

// The length is first checked against the rest of the file. Where that is unknown, growing piece
// by piece limits the damage: 100000 wide characters arrive as three pieces of 32768 and one of
// 1696.
CStringW CArchive::ReadStringBody(ULONGLONG nLength, int nCharSize) {
  QvCheckReadable(nLength, static_cast<ULONGLONG>(nCharSize));
  return QvGuardAllocation([&] {
    CStringW result;
    std::u16string& text = result.Str();
    if (nCharSize == 2) {
      while (text.size() < nLength) {
        size_t piece = static_cast<size_t>(std::min<ULONGLONG>(nLength - text.size(), kStringChunkBytes / 2));
        size_t at = text.size();
        text.resize(at + piece);
        if (Read(&text[at], static_cast<UINT>(piece * 2)) != piece * 2)
          AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
      }
    } else {
      std::string bytes;
      while (bytes.size() < nLength) {
        size_t piece = static_cast<size_t>(std::min<ULONGLONG>(nLength - bytes.size(), kStringChunkBytes));
        size_t at = bytes.size();
        bytes.resize(at + piece);
        if (Read(&bytes[at], static_cast<UINT>(piece)) != piece)
          AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
      }
      text.resize(bytes.size());
      // Each byte converts on its own, so the text has exactly as many characters as the stored
      // length.
      for (size_t i = 0; i < bytes.size(); ++i) text[i] = AnsiToWide(static_cast<BYTE>(bytes[i]));
    }
    return result;
  });
}

CArchive& CArchive::operator<<(const CStringW& str) {
  AfxWriteStringLength(*this, static_cast<UINT_PTR>(str.GetLength()), TRUE);
  Write(str.GetString(), static_cast<UINT>(str.GetLength()) * 2);
  return *this;
}

CArchive& CArchive::operator<<(LPCWSTR psz) {
  // Null still writes a length prefix of 0, so a matching load finds an empty string and stays in
  // step with the stream.
  size_t n = psz ? qv_wcslen(psz) : 0;
  // The limit also keeps the byte count within a UINT: 0x7FFFFFFF * 2 is 0xFFFFFFFE.
  if (n > kMaxStringLength) AfxThrowInvalidArgException();
  AfxWriteStringLength(*this, n, TRUE);
  if (n) Write(psz, static_cast<UINT>(n * 2));
  return *this;
}

CArchive& CArchive::operator<<(const std::string& str) {
  if (str.size() > kMaxStringLength) AfxThrowInvalidArgException();
  AfxWriteStringLength(*this, str.size(), FALSE);
  Write(str.data(), static_cast<UINT>(str.size()));
  return *this;
}

CArchive& CArchive::operator<<(LPCSTR psz) {
  size_t n = psz ? std::strlen(psz) : 0;
  if (n > kMaxStringLength) AfxThrowInvalidArgException();
  AfxWriteStringLength(*this, n, FALSE);
  if (n) Write(psz, static_cast<UINT>(n));
  return *this;
}

CArchive& CArchive::operator>>(CStringW& str) {
  int nCharSize;
  UINT_PTR n = AfxReadStringLength(*this, nCharSize);
  // The target is assigned only after the whole body has been read, so an exception while reading
  // leaves its old value.
  str = ReadStringBody(n, nCharSize);
  return *this;
}

CArchive& CArchive::operator>>(std::string& str) {
  int nCharSize;
  UINT_PTR n = AfxReadStringLength(*this, nCharSize);
  // Narrow text also takes the way through UTF-16, so one body reader serves both stored forms.
  CStringW text = ReadStringBody(n, nCharSize);
  str = QvGuardAllocation([&] { return text.ToAnsi(); });
  return *this;
}

// Text lines.

void CArchive::WriteString(LPCWSTR lpsz) {
  if (!lpsz) AfxThrowInvalidArgException();
  size_t n = qv_wcslen(lpsz);
  if (n) Write(lpsz, static_cast<UINT>(n * 2));
}

// The int result keeps -1 apart from the characters 0 to 0xFFFF. A stored NUL is returned like any
// other character and does not end the line.
int CArchive::ReadLineChar() {
  if (Available(2) < 2) return -1;  // the end (an odd last byte is no character)
  WCHAR ch = static_cast<WCHAR>(m_lpBufCur[0] | (m_lpBufCur[1] << 8));
  m_lpBufCur += 2;
  if (ch == u'\r') {
    // "\r\n" is one line end; a lone "\r" ends the line too.
    if (Available(2) >= 2 && m_lpBufCur[0] == '\n' && m_lpBufCur[1] == 0) m_lpBufCur += 2;
    return u'\n';
  }
  return ch;
}

LPWSTR CArchive::ReadString(LPWSTR lpsz, UINT nMax) {
  if (!lpsz) AfxThrowInvalidArgException();
  CheckLoading();
  UINT nRead = 0;
  bool any = false;
  // A line of exactly nMax characters leaves its line end unread. For "abc\n" with nMax 3, the
  // first call gives "abc" and the second an empty string.
  while (nRead < nMax) {
    int ch = ReadLineChar();
    if (ch < 0) break;
    any = true;
    if (ch == u'\n') break;
    lpsz[nRead++] = static_cast<WCHAR>(ch);
  }
  // The terminator is written even when null is returned, so the buffer needs nMax + 1 characters
  // in each case.
  lpsz[nRead] = 0;
  // With nMax 0 nothing is read, and the empty buffer is returned rather than the end-of-file
  // result.
  if (!any && nMax > 0) return nullptr;
  return lpsz;
}

BOOL CArchive::ReadString(CStringW& rString) {
  // Clearing comes before the mode check, so the old text is gone even if that check throws.
  rString.Empty();
  CheckLoading();
  bool any = false;
  QvGuardAllocation([&] {
    for (;;) {
      int ch = ReadLineChar();
      if (ch < 0) break;
      any = true;
      if (ch == u'\n') break;
      rString.AppendChar(static_cast<WCHAR>(ch));
    }
  });
  // An empty line gives TRUE with an empty string, and so does a last line without a line end,
  // with its text; this lets a loop on the result stop only at the real end.
  return any ? TRUE : FALSE;
}
