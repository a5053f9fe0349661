// The bytes of a picture file: held in memory, or read from the open file as they are needed, so
// that a picture whose rows are streamed is never held whole, not even as its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grx {

class CImageFile {
 public:
  CImageFile() = default;
  // Bytes already read (a loader of tests or of another source hands them over).
  CImageFile(std::vector<uint8_t> bytes);  // NOLINT(google-explicit-constructor)
  ~CImageFile();
  CImageFile(CImageFile&& other) noexcept;
  CImageFile& operator=(CImageFile&& other) noexcept;
  CImageFile(const CImageFile&) = delete;
  CImageFile& operator=(const CImageFile&) = delete;

  // A regular file of at most `limit` bytes, kept open: devices, FIFOs and folders are refused
  // before anything is read (a FIFO is opened without waiting for a writer). Failures throw
  // CGrxError naming `what` and the path.
  static CImageFile Open(const std::string& path, const char* what, size_t limit);

  // The file's size when it was opened.
  uint64_t Size() const { return m_nSize; }
  // Copies count bytes from offset; false when the file holds fewer there (it was cut short).
  bool Read(uint64_t offset, uint8_t* out, size_t count) const;
  // The whole file; one that grows meanwhile is read on up to the limit it was opened with.
  std::vector<uint8_t> ReadAll() const;

 private:
  std::vector<uint8_t> m_bytes;  // the bytes of a file given in memory
  int m_fd = -1;                 // or the open file
  uint64_t m_nSize = 0;
  size_t m_nLimit = 0;
  std::string m_strName;  // what and path, for errors
};

}  // namespace grx
