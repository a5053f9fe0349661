// The output buffer's writers and the job buffer's sending to the printer.
#include "spool/DstBuffer.h"

#include <algorithm>
#include <cstring>

CDstBuffer::CDstBuffer() : m_pStart(std::make_unique<BYTE[]>(kSize)) {
  m_pWrite = m_pStart.get();
  m_pLimit = m_pStart.get() + kSize;
}

CDstBuffer::~CDstBuffer() = default;

int CDstBuffer::PutByte(int character) {
  // A sending Overflow stores the character itself, through PutByte, once the buffer is empty. Its
  // answer is therefore returned at once; going on to the store below would put the byte in twice.
  if (m_pWrite >= m_pLimit) return Overflow(character);
  *m_pWrite++ = static_cast<BYTE>(character);
  return character & 0xFF;
}

CDstBuffer& CDstBuffer::PutString(const char* text) {
  if (text) {
    // Without the cast, a byte 0xFF would become -1 where char is signed, and Overflow reads -1 as
    // "no character": the byte would be lost whenever the buffer was full.
    for (; *text; ++text) PutByte(static_cast<unsigned char>(*text));
  }
  return *this;
}

CDstBuffer& CDstBuffer::PutHex(unsigned value, int width) {
  constexpr int kField = 31;
  char digits[kField + 1];
  int n = 0;
  // Digits come out lowest first and are turned round below. PutHex(0x1A3, 6) collects "3A1", so n
  // is 3 and length 6, and the text is "0001A3". A width below n cuts nothing off.
  do {
    digits[n++] = "0123456789ABCDEF"[value % 16];
    value /= 16;
  } while (value);
  const int length = std::max(n, std::min(width, kField));
  char text[kField + 1];
  int at = 0;
  while (at < length - n) text[at++] = '0';
  while (n > 0) text[at++] = digits[--n];
  text[at] = '\0';
  return PutString(text);
}

int CDstBuffer::PutBlock(const void* bytes, int count) {
  if (count < 0 || (count > 0 && !bytes)) return -1;
  const BYTE* from = static_cast<const BYTE*>(bytes);
  int remaining = count;
  while (remaining > 0) {
    const int room = static_cast<int>(m_pLimit - m_pWrite);
    if (room <= 0) {
      // Any answer other than -1 means the buffer was emptied, so the loop measures the room
      // afresh. After -1 the bytes copied in earlier rounds stay in the buffer or are already
      // sent.
      if (Overflow(-1) == -1) return -1;
      continue;
    }
    const int n = std::min(room, remaining);
    std::memcpy(m_pWrite, from, static_cast<size_t>(n));
    m_pWrite += n;
    from += n;
    remaining -= n;
  }
  return count;
}

int CDstBuffer::Write(const void* bytes, int count) {
  if (count < 0 || (count > 0 && !bytes)) return -1;
  if (count <= m_pLimit - m_pWrite) {
    if (count) std::memcpy(m_pWrite, bytes, static_cast<size_t>(count));
    m_pWrite += count;
    return count;
  }
  return PutBlock(bytes, count);
}

int CDstBuffer::Flush() { return Overflow(-1); }

void CDstBuffer::Restart() { Rewind(); }

void CDstBuffer::Rewind() {
  m_pWrite = m_pStart.get();
  m_pLimit = m_pStart.get() + kSize;
  m_nTotal = 0;
  m_nError = 0;
}

int CDstBuffer::Overflow(int) {
  m_nError = 1;
  return -1;
}

// The source keeps its pending bytes, so a second call copies them again.
int CDstBuffer::CopyTo(CDstBuffer& target) {
  const int pending = GetPendingLength();
  return pending > 0 ? target.Write(m_pStart.get(), pending) : 1;
}

CSpoolDstBuffer::CSpoolDstBuffer(CDstBufferSink* device) : m_pDevice(device) {}

int CSpoolDstBuffer::Overflow(int character) {
  BYTE* start = m_pStart.get();
  const int pending = GetPendingLength();
  if (pending > 0) {
    const int reported = m_pDevice ? m_pDevice->WriteToPrinter(start, pending) : 0;
    // The count is clamped so that the move below stays inside the buffer, even for a negative
    // answer or one above pending. With 2048 pending and 2000 reported, the last 48 bytes move to
    // the front and the total grows by 2000.
    const int taken = std::clamp(reported, 0, pending);
    if (taken > 0) {
      if (CFile* diag = m_pDevice->GetDiagOutputFile()) {
        try {
          diag->Write(start, static_cast<UINT>(taken));
        } catch (CFileException&) {
          // A diagnostic copy that cannot be written does not stop the job.
        }
      }
      m_nTotal += taken;
      // What the printer took is gone: only the rest stays pending, so nothing is sent twice.
      std::memmove(start, start + taken, static_cast<size_t>(pending - taken));
      m_pWrite = start + (pending - taken);
    }
    // The unclamped answer is compared, so an answer out of range is an error too. The character
    // is not stored on this path.
    if (reported != pending) {
      m_nError = 1;
      return -1;
    }
  }
  m_pWrite = start;
  m_pLimit = start + kSize;
  if (character == -1) return 1;
  return PutByte(character);
}
