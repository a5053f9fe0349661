// Reading one named section out of an ELF object file without loading it: module files carry
// their compiled resources in the ".qvrsrc" section. Every header field is checked against the
// file's size before it is used, so a truncated or hostile file gives an error, never a bad read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

// Random access to the bytes of a file or a memory image.
class QvByteSource {
 public:
  virtual ~QvByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly count bytes at offset; false when the range is not inside the source.
  virtual bool ReadAt(uint64_t offset, void* out, size_t count) const = 0;
};

class QvMemorySource : public QvByteSource {
 public:
  QvMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t count) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// A read-only open file (closed when the object goes).
class QvFileSource : public QvByteSource {
 public:
  QvFileSource() = default;
  ~QvFileSource() override;
  QvFileSource(const QvFileSource&) = delete;
  QvFileSource& operator=(const QvFileSource&) = delete;
  // FALSE with the platform's error code (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
  bool Open(const std::string& linuxPath, DWORD* err);
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t count) const override;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Sections larger than this are refused (a resource blob is never near it).
inline constexpr uint64_t kQvMaxSectionSize = 64u * 1024u * 1024u;

enum class QvElfCheck {
  Ok,          // a 64-bit little-endian ELF object for this machine
  NotElf,      // no ELF identification at all
  Unsupported, // ELF, but another class, byte order or machine, or a malformed header
};

// Checks the identification and the file header; *objectType receives e_type (3 = shared object).
QvElfCheck QvCheckElfHeader(const QvByteSource& src, uint16_t* objectType = nullptr);

// TRUE when the program header table and the file bytes of every segment lie inside the
// source: a truncated or damaged object is refused before the loader maps it (where a read
// past the end of the file would end the process with SIGBUS).
bool QvElfSegmentsInFile(const QvByteSource& src);

// Copies the contents of the named section. FALSE with *err = ERROR_BAD_FORMAT when the file is
// not a well-formed ELF object, ERROR_RESOURCE_DATA_NOT_FOUND when it has no such section (or
// the section has no file contents).
bool QvReadElfSection(const QvByteSource& src, const std::string& name, std::vector<uint8_t>& out, DWORD* err);

// Where a section lies: its file bytes, its address in the loaded image and whether the loader
// maps it (SHF_ALLOC).
struct QvElfSection {
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t address = 0;
  bool allocated = false;
};

// Finds the named section; results and errors as QvReadElfSection, without reading its bytes.
bool QvFindElfSection(const QvByteSource& src, const std::string& name, QvElfSection* found, DWORD* err);

// TRUE when the loader maps the section's file bytes unchanged: they lie inside the file bytes of
// a loadable segment, at the segment's own offset from its address. The loaded image then holds
// the section at its base plus the section's address, for as long as the object stays loaded.
bool QvElfSectionIsMapped(const QvByteSource& src, const QvElfSection& section);
