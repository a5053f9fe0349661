// The job output file of the ZPL engine.
#include "modules/zpl/ZplOutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

CZplOutputFile::~CZplOutputFile() { Close(); }

int CZplOutputFile::Open(const std::string& linuxPath) {
  Close();
  fd_ = ::open(linuxPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  written_ = 0;
  return fd_ < 0 ? (errno ? errno : EIO) : 0;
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
  return rc == 0;
}
