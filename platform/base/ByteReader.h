// A bounds-checked little-endian reader over a block of bytes: every read answers false when the
// bytes run out, and the position never passes the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class QvByteReader {
 public:
  QvByteReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Here() const { return p_ + pos_; }

  bool Skip(size_t n) {
    if (n > Remaining()) return false;
    pos_ += n;
    return true;
  }
  // Moves to the next multiple of `to` (counted from the start of the block).
  bool Align(size_t to) {
    const size_t pad = (to - pos_ % to) % to;
    return Skip(pad);
  }
  bool U8(uint8_t& v) { return Read(v); }
  bool U16(uint16_t& v) { return Read(v); }
  bool U32(uint32_t& v) { return Read(v); }
  // A big-endian value, as network-order formats (PNG) store them.
  bool U32Be(uint32_t& v) {
    if (4 > Remaining()) return false;
    v = static_cast<uint32_t>(p_[pos_]) << 24 | static_cast<uint32_t>(p_[pos_ + 1]) << 16 |
        static_cast<uint32_t>(p_[pos_ + 2]) << 8 | p_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  bool I16(int16_t& v) {
    uint16_t u;
    if (!Read(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  // A NUL-terminated UTF-16 text (the NUL is consumed, not stored); false when no NUL follows.
  bool Text16(std::u16string& out) {
    out.clear();
    for (;;) {
      uint16_t c;
      if (!Read(c)) return false;
      if (c == 0) return true;
      out.push_back(static_cast<char16_t>(c));
    }
  }
  bool Bytes(void* out, size_t n) {
    if (n > Remaining()) return false;
    for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(out)[i] = p_[pos_ + i];
    pos_ += n;
    return true;
  }

 private:
  template <class T>
  bool Read(T& v) {
    if (sizeof(T) > Remaining()) return false;
    uint64_t x = 0;
    for (size_t i = 0; i < sizeof(T); ++i) x |= static_cast<uint64_t>(p_[pos_ + i]) << (8 * i);
    v = static_cast<T>(x);
    pos_ += sizeof(T);
    return true;
  }

  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
};
