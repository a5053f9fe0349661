// The two owning text converters between the device side and the engine side: the engine works
// with ANSI text (the system ANSI code page), the device with wide text. A null or empty input
// gives an empty, terminated text; characters the code page lacks become '?'.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/Win.h"

// Wide text to ANSI text.
class CLmString {
 public:
  explicit CLmString(LPCWSTR text);
  // At most count characters of text (fewer when a NUL comes first).
  CLmString(LPCWSTR text, int count);
  virtual ~CLmString();
  CLmString(const CLmString&) = delete;
  CLmString& operator=(const CLmString&) = delete;

  LPCSTR Get() const { return m_text.get(); }
  // Length in bytes, without the terminator.
  int GetLength() const { return m_length; }

 private:
  std::unique_ptr<char[]> m_text;
  int m_length = 0;
};

// ANSI text to wide text.
class CDevString {
 public:
  explicit CDevString(LPCSTR text);
  // Text read from a fixed-size buffer of size bytes: it ends at the first NUL or at the end of
  // the buffer, whichever comes first, so an engine's answer that fills the whole buffer
  // without a terminator is still read safely.
  CDevString(const void* buffer, size_t size);
  virtual ~CDevString();
  CDevString(const CDevString&) = delete;
  CDevString& operator=(const CDevString&) = delete;

  LPCWSTR Get() const { return m_text.get(); }
  // Length in characters, without the terminator.
  int GetLength() const { return m_length; }

 private:
  void Convert(LPCSTR text, int bytes);

  std::unique_ptr<WCHAR[]> m_text;
  int m_length = 0;
};
