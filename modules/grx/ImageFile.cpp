// Picture files read whole or a piece at a time with pread, which leaves the file's position
// alone.
#include "modules/grx/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "modules/grx/GrxError.h"

namespace grx {

// Serves a file's bytes from one of two sources behind the same calls: a vector in memory or a
// descriptor the object owns. m_fd chooses between them: below 0, Read and ReadAll use m_bytes,
// otherwise they go to the file. The size stored by Open bounds Read from then on, while ReadAll
// goes on to the file's present end, held by m_nLimit.
CImageFile::CImageFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)), m_nSize(m_bytes.size()) {
  m_nLimit = m_bytes.size();
}

CImageFile::~CImageFile() {
  if (m_fd >= 0) close(m_fd);
}

// The source gives up its descriptor (-1), so that one object closes it, and its size becomes 0.
CImageFile::CImageFile(CImageFile&& other) noexcept
    : m_bytes(std::move(other.m_bytes)),
      m_fd(std::exchange(other.m_fd, -1)),
      m_nSize(std::exchange(other.m_nSize, 0)),
      m_nLimit(other.m_nLimit),
      m_strName(std::move(other.m_strName)) {}

CImageFile& CImageFile::operator=(CImageFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) close(m_fd);
    m_bytes = std::move(other.m_bytes);
    m_fd = std::exchange(other.m_fd, -1);
    m_nSize = std::exchange(other.m_nSize, 0);
    m_nLimit = other.m_nLimit;
    m_strName = std::move(other.m_strName);
  }
  return *this;
}

CImageFile CImageFile::Open(const std::string& path, const char* what, size_t limit) {
  // The local object owns the descriptor from here on, so the throws below close it through the
  // destructor.
  CImageFile file;
  file.m_strName = std::string(what) + " " + path;
  file.m_fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.m_fd < 0) throw CGrxError("cannot open " + file.m_strName);
  struct stat st;
  if (fstat(file.m_fd, &st) != 0) throw CGrxError("cannot read " + file.m_strName);
  if (S_ISDIR(st.st_mode)) throw CGrxError("the " + file.m_strName + " is a folder, not a file");
  if (!S_ISREG(st.st_mode)) throw CGrxError("the " + file.m_strName + " is not a regular file");
  file.m_nLimit = limit;
  if (static_cast<uint64_t>(st.st_size) > limit)
    throw CGrxError("the " + file.m_strName + " is larger than " + std::to_string(limit >> 20) + " MiB");
  file.m_nSize = static_cast<uint64_t>(st.st_size);
  return file;
}

bool CImageFile::Read(uint64_t offset, uint8_t* out, size_t count) const {
  // Subtracting avoids the overflow offset + count could have: with size 100 and offset 90, a
  // count of 11 exceeds the 10 left and is refused.
  if (offset > m_nSize || count > m_nSize - offset) return false;
  if (m_fd < 0) {
    if (count) std::memcpy(out, m_bytes.data() + offset, count);
    return true;
  }
  while (count > 0) {
    const ssize_t n = pread(m_fd, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // 0 is the end of the file, met early when it shrank after Open; out may then be partly
    // filled.
    if (n <= 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

std::vector<uint8_t> CImageFile::ReadAll() const {
  if (m_fd < 0) return m_bytes;
  const auto tooLarge = [&] {
    return CGrxError("the " + m_strName + " is larger than " + std::to_string(m_nLimit >> 20) + " MiB");
  };
  std::vector<uint8_t> bytes(static_cast<size_t>(m_nSize));
  size_t done = 0;
  for (;;) {
    // A full buffer doesn't prove the end, so it grows until pread gives 0: a 100-byte file fills
    // 100, grows to 65636, reads 0 and is trimmed to 100. The one byte allowed past the limit
    // shows that a file is too large.
    if (done == bytes.size()) {
      // A file that grows meanwhile goes on in blocks, up to the limit.
      if (bytes.size() >= m_nLimit + 1) throw tooLarge();
      bytes.resize(std::min(bytes.size() + 65536, m_nLimit + 1));
    }
    const ssize_t n = pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw CGrxError("cannot read " + m_strName);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > m_nLimit) throw tooLarge();
  bytes.resize(done);
  return bytes;
}

}  // namespace grx
