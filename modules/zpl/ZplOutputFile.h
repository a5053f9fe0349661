// The file that receives a job's printer language: opened at the start of the document, written
// label by label, closed at its end. Every failure is reported; nothing is reported as written
// that was not.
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
  // Closes the file; FALSE when writing it out failed.
  bool Close();

 private:
  int fd_ = -1;
  long long written_ = 0;
};
