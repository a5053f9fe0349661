// The job output file of the ZPL engine.
#include "modules/zpl/ZplOutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

CZplOutputFile::~CZplOutputFile() { Close(); }

int CZplOutputFile::Open(const std::string& linuxPath) {
  Close();
  // Emptied only when it holds something: the job's temporary file is made empty just before,
  // and a file cut to nothing has its blocks written out at its close on some file systems
  // (ext4's replace-by-truncate safety), which a short job would then wait on as it deletes it.
  fd_ = ::open(linuxPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  written_ = 0;
  if (fd_ < 0) return errno ? errno : EIO;
  struct stat st {};
  regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  if (regular_ && st.st_size > 0 && ::ftruncate(fd_, 0) != 0) {
    const int error = errno ? errno : EIO;
    Close();
    return error;
  }
  return 0;
}

namespace {

// All `count` bytes at offset `at` read or written by `io` (pread or pwrite), going on after a
// short or interrupted call.
template <typename Bytes, typename Io>
bool AllAt(int fd, Bytes bytes, size_t count, long long at, Io io) {
  while (count > 0) {
    const ssize_t n = io(fd, bytes, count, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

bool CZplOutputFile::Insert(long long at, std::string_view bytes) {
  if (fd_ < 0 || !regular_ || at < 0 || at > written_) return false;
  if (bytes.empty()) return true;
  const long long shift = static_cast<long long>(bytes.size());
  // What follows `at` moves up a piece at a time, the last piece first, so no byte is
  // overwritten before it has moved.
  std::vector<char> buffer(65536);
  for (long long end = written_; end > at;) {
    const long long piece = std::min<long long>(end - at, static_cast<long long>(buffer.size()));
    const long long from = end - piece;
    if (!AllAt(fd_, buffer.data(), static_cast<size_t>(piece), from, ::pread) ||
        !AllAt(fd_, static_cast<const char*>(buffer.data()), static_cast<size_t>(piece), from + shift, ::pwrite))
      return false;
    end = from;
  }
  if (!AllAt(fd_, bytes.data(), bytes.size(), at, ::pwrite)) return false;
  written_ += shift;
  return ::lseek(fd_, written_, SEEK_SET) == written_;
}

bool CZplOutputFile::Truncate(long long size) {
  if (fd_ < 0 || !regular_ || size < 0 || size > written_) return false;
  if (::ftruncate(fd_, size) != 0 || ::lseek(fd_, size, SEEK_SET) != size) return false;
  written_ = size;
  return true;
}

bool CZplOutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    written_ += n;
  }
  return true;
}

bool CZplOutputFile::Repeat(int times) {
  if (fd_ < 0) return false;
  const long long size = written_;
  std::vector<char> buffer(65536);
  for (int t = 0; t < times; ++t) {
    for (long long at = 0; at < size;) {
      const size_t want = static_cast<size_t>(std::min<long long>(size - at, static_cast<long long>(buffer.size())));
      ssize_t n = ::pread(fd_, buffer.data(), want, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (!Write(std::string_view(buffer.data(), static_cast<size_t>(n)))) return false;
      at += n;
    }
  }
  return true;
}

bool CZplOutputFile::Close() {
  if (fd_ < 0) return true;
  const int rc = ::close(fd_);
  fd_ = -1;
  regular_ = false;
  return rc == 0;
}
