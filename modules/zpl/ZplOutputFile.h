// The file that receives a job's printer language: opened at the start of the document, written
// label by label (a large label in pieces as it is built), closed at its end. Every failure is
// reported; nothing is reported as written that was not.
#pragma once

#include <string>
#include <string_view>

class CZplOutputFile {
 public:
  CZplOutputFile() = default;
  ~CZplOutputFile();
  CZplOutputFile(const CZplOutputFile&) = delete;
  CZplOutputFile& operator=(const CZplOutputFile&) = delete;

  // Creates or truncates the file (mode 0600 when new), open for reading too so that the job can
  // be repeated; the errno value on failure.
  int Open(const std::string& linuxPath);
  bool IsOpen() const { return fd_ >= 0; }
  // Writes all bytes; FALSE on any failure.
  bool Write(std::string_view bytes);
  // Appends the file's whole content again, `times` more times.
  bool Repeat(int times);
  // Whether the file is a regular file, whose content can be moved and cut back (a device or a
  // pipe takes bytes only once, in order).
  bool IsRegular() const { return regular_; }
  // The bytes written so far.
  long long Size() const { return written_; }
  // Puts bytes in at offset `at`, moving what follows up by their count (a regular file only).
  bool Insert(long long at, std::string_view bytes);
  // Cuts the file back to its first `size` bytes (a regular file only).
  bool Truncate(long long size);
  // Closes the file; FALSE when writing it out failed.
  bool Close();

 private:
  int fd_ = -1;
  bool regular_ = false;
  long long written_ = 0;
};
