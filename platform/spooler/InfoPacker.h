// Packs information records into a caller's buffer as the platform does: the fixed records
// first, then the data they point to (device modes, texts), all inside the buffer; the caller
// learns the needed size and gets ERROR_INSUFFICIENT_BUFFER when it gave less.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/types/WinTypes.h"

class QvInfoPacker {
 public:
  // With a null buffer the packer only measures; placed items then answer null.
  QvInfoPacker(BYTE* buffer, size_t fixedSize) : buffer_(buffer), used_(fixedSize) {}

  // The text with its NUL; an empty text is placed as "".
  LPWSTR String(std::u16string_view text) {
    WCHAR* p = static_cast<WCHAR*>(Reserve((text.size() + 1) * sizeof(WCHAR), alignof(WCHAR)));
    if (p) {
      if (!text.empty()) std::memcpy(p, text.data(), text.size() * sizeof(WCHAR));
      p[text.size()] = 0;
    }
    return p;
  }
  // The text, or null when it is empty.
  LPWSTR StringOrNull(std::u16string_view text) { return text.empty() ? nullptr : String(text); }
  // Names each ended by a NUL, the list ended by an empty name.
  LPWSTR MultiString(const std::vector<std::u16string>& names) {
    size_t chars = 1;
    for (const auto& n : names) chars += n.size() + 1;
    WCHAR* p = static_cast<WCHAR*>(Reserve(chars * sizeof(WCHAR), alignof(WCHAR)));
    if (p) {
      WCHAR* q = p;
      for (const auto& n : names) {
        if (!n.empty()) std::memcpy(q, n.data(), n.size() * sizeof(WCHAR));
        q += n.size();
        *q++ = 0;
      }
      *q = 0;
    }
    return p;
  }
  void* Bytes(const void* data, size_t size, size_t align) {
    void* p = Reserve(size, align);
    if (p && size) std::memcpy(p, data, size);
    return p;
  }
  // Copies a finished fixed record into its slot (nothing while measuring).
  template <class T>
  void Record(size_t index, const T& record) {
    if (buffer_) std::memcpy(buffer_ + index * sizeof(T), &record, sizeof(T));
  }
  size_t Size() const { return used_; }

 private:
  void* Reserve(size_t size, size_t align) {
    used_ = (used_ + align - 1) / align * align;
    void* p = buffer_ ? buffer_ + used_ : nullptr;
    used_ += size;
    return p;
  }
  BYTE* buffer_;
  size_t used_;
};

// Runs fill(packer) once to measure and, when the buffer is large enough, once more to write.
// *pcbNeeded always receives the size; FALSE with ERROR_INSUFFICIENT_BUFFER when it does not fit.
template <class Fill>
BOOL QvPackInfo(size_t fixedSize, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, Fill&& fill) {
  QvInfoPacker measure(nullptr, fixedSize);
  fill(measure);
  if (measure.Size() > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *pcbNeeded = static_cast<DWORD>(measure.Size());
  if (!buffer || cbBuf < measure.Size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  QvInfoPacker write(buffer, fixedSize);
  fill(write);
  return TRUE;
}
