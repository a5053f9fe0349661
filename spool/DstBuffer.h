// The 2048-byte output buffer through which everything sent to the printer during a job
// passes: CDstBuffer with its byte, string, hexadecimal and block writers, and
// CSpoolDstBuffer, the job's buffer, which hands each full or flushed buffer to the device's
// printer write and copies what the printer accepted into the diagnostic output file.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Win.h"

// What a job's buffer sends through: the device. WriteToPrinter answers how many of the bytes
// the printer accepted; GetDiagOutputFile is the open diagnostic output file, or null.
class CDstBufferSink {
 public:
  virtual int WriteToPrinter(const BYTE* bytes, int count) = 0;
  virtual CFile* GetDiagOutputFile() = 0;

 protected:
  ~CDstBufferSink() = default;
};

class CDstBuffer {
 public:
  static constexpr int kSize = 2048;

  CDstBuffer();
  virtual ~CDstBuffer();
  CDstBuffer(const CDstBuffer&) = delete;
  CDstBuffer& operator=(const CDstBuffer&) = delete;

  // Stores the low 8 bits and returns them (0-255); a full buffer first goes through Overflow,
  // whose answer is returned instead when it cannot make room (-1).
  int PutByte(int character);
  // PutByte for each byte before the NUL (nothing for null).
  CDstBuffer& PutString(const char* text);
  // Upper-case hexadecimal digits (at least one), left-padded with "0" to width characters
  // (at most 31).
  CDstBuffer& PutHex(unsigned value, int width);
  // Copies in pieces, sending the buffer whenever it is full and bytes remain: count, or -1 when
  // the buffer could not be sent (the bytes not yet copied are not taken).
  int PutBlock(const void* bytes, int count);
  // One copy when the bytes fit the free room (exactly filling it sends nothing), else
  // PutBlock. A negative count, or no bytes for a positive count, gives -1.
  int Write(const void* bytes, int count);
  int WriteData(const void* bytes, int count) { return Write(bytes, count); }
  CDstBuffer& Append(const void* bytes, int count) {
    Write(bytes, count);
    return *this;
  }
  CDstBuffer& WriteBlock(const void* bytes, int count) {
    WriteData(bytes, count);
    return *this;
  }
  int GetPendingLength() const { return static_cast<int>(m_pWrite - m_pStart.get()); }
  const BYTE* GetPendingBytes() const { return m_pStart.get(); }
  // Everything produced since creation or the last rewind: bytes sent plus bytes pending.
  int GetTotalLength() const { return static_cast<int>(m_nTotal + GetPendingLength()); }
  int GetError() const { return m_nError; }

  // Sends the pending bytes: Overflow(-1).
  virtual int Flush();
  virtual void Restart();
  // Empties the buffer without sending and clears the total and the error.
  virtual void Rewind();
  // Makes room: a plain buffer cannot send, so it sets the error and answers -1.
  virtual int Overflow(int character);
  // The target's Write of the pending bytes; 1 when none are pending.
  virtual int CopyTo(CDstBuffer& target);

 protected:
  std::unique_ptr<BYTE[]> m_pStart;
  BYTE* m_pWrite;
  BYTE* m_pLimit;
  int m_nError = 0;
  int64_t m_nTotal = 0;  // bytes sent out of the buffer
};

class CSpoolDstBuffer : public CDstBuffer {
 public:
  // The device is not owned; it outlives the buffer.
  explicit CSpoolDstBuffer(CDstBufferSink* device);

  // Hands the pending bytes to the device's printer write and, when a character is given,
  // stores it. The bytes the printer accepted leave the buffer, count as sent and go to the
  // diagnostic output file; when it accepted fewer than all, the rest stay pending, the error
  // is set and the answer is -1. Otherwise 1 for -1, else PutByte's answer for the character.
  int Overflow(int character) override;

  CDstBufferSink* GetDevice() const { return m_pDevice; }

 private:
  CDstBufferSink* m_pDevice;
};
