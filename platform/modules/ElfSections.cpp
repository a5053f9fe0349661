// Bounds-checked reading of ELF section headers and of one section's bytes.
#include "platform/modules/ElfSections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// ELF64 file header fields.
constexpr size_t kIdentSize = 16;
constexpr size_t kEiClass = 4;
constexpr size_t kEiData = 5;
constexpr size_t kEiVersion = 6;
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kDataLittle = 1;
constexpr size_t kEhType = 16;
constexpr size_t kEhMachine = 18;
constexpr size_t kEhPhoff = 32;
constexpr size_t kEhShoff = 40;
constexpr size_t kEhPhentsize = 54;
constexpr size_t kEhPhnum = 56;
constexpr size_t kEhShentsize = 58;
constexpr size_t kEhShnum = 60;
constexpr size_t kEhShstrndx = 62;
constexpr size_t kEhSize = 64;

// ELF64 section header fields.
constexpr size_t kShSize = 64;
constexpr size_t kShName = 0;
constexpr size_t kShType = 4;
constexpr size_t kShFlags = 8;
constexpr size_t kShAddr = 16;
constexpr size_t kShOffset = 24;
constexpr size_t kShSizeField = 32;
constexpr size_t kShLink = 40;
constexpr uint32_t kShtNobits = 8;
constexpr uint16_t kShnXindex = 0xffff;
constexpr uint16_t kShnLoreserve = 0xff00;
constexpr uint64_t kShfAlloc = 0x2;

// ELF64 program header fields.
constexpr size_t kPhSize = 56;
constexpr size_t kPhType = 0;
constexpr size_t kPhOffset = 8;
constexpr size_t kPhVaddr = 16;
constexpr size_t kPhFilesz = 32;
constexpr uint32_t kPtLoad = 1;
constexpr uint16_t kPnXnum = 0xffff;

// More sections than any module has; a header claiming more is refused.
constexpr uint64_t kMaxSections = 1u << 16;

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = 62;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = 183;
#else
#error "unknown host machine for ELF checks"
#endif

// Built byte by byte, so p needs no alignment and the host's byte order plays no part: bytes 3E 00
// give 62.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) { return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

// True when [offset, offset+count) lies inside a source of the given size.
bool InRange(uint64_t offset, uint64_t count, uint64_t size) { return offset <= size && count <= size - offset; }

}  // namespace

// A request of zero bytes succeeds without touching out or data_, since memcpy must not be given
// null pointers even for a zero count. The source only borrows its bytes, so the buffer has to
// outlive it.
bool QvMemorySource::ReadAt(uint64_t offset, void* out, size_t count) const {
  if (!InRange(offset, count, size_)) return false;
  if (count) std::memcpy(out, data_ + offset, count);
  return true;
}

QvFileSource::~QvFileSource() {
  if (fd_ >= 0) ::close(fd_);
}

// Works on a local descriptor and changes the object only once the new file has passed its checks,
// so a failed Open leaves an earlier file open and readable. *err is written only on failure.
bool QvFileSource::Open(const std::string& linuxPath, DWORD* err) {
  int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    *err = e == ENOENT ? ERROR_FILE_NOT_FOUND
           : e == ENOTDIR ? ERROR_PATH_NOT_FOUND
           : e == EACCES || e == EPERM ? ERROR_ACCESS_DENIED
                                       : ERROR_FILE_NOT_FOUND;
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *err = S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_BAD_FORMAT;
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  // The size is taken once here. ReadAt checks against this value, so a file that grows later
  // stays readable only up to its old end.
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

// pread takes its own offset and leaves the descriptor's position alone, so reads do not depend on
// each other's order. The loop gathers short reads until count is used up; on failure, out may
// already be partly overwritten.
bool QvFileSource::ReadAt(uint64_t offset, void* out, size_t count) const {
  if (fd_ < 0 || !InRange(offset, count, size_)) return false;
  auto* p = static_cast<uint8_t*>(out);
  while (count) {
    ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the file shrank under us
    p += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

// The magic is read on its own first, so that a short file is classified properly: a 10-byte file
// starting with the ELF magic is Unsupported, a 3-byte file is NotElf. *objectType is written only
// when the answer is Ok.
QvElfCheck QvCheckElfHeader(const QvByteSource& src, uint16_t* objectType) {
  uint8_t eh[kEhSize];
  if (src.Size() < 4 || !src.ReadAt(0, eh, 4)) return QvElfCheck::NotElf;
  if (eh[0] != 0x7f || eh[1] != 'E' || eh[2] != 'L' || eh[3] != 'F') return QvElfCheck::NotElf;
  if (!src.ReadAt(0, eh, kEhSize)) return QvElfCheck::Unsupported;
  if (eh[kEiClass] != kClass64 || eh[kEiData] != kDataLittle || eh[kEiVersion] != 1) return QvElfCheck::Unsupported;
  if (Le16(eh + kEhMachine) != kHostMachine) return QvElfCheck::Unsupported;
  if (objectType) *objectType = Le16(eh + kEhType);
  return QvElfCheck::Ok;
}

namespace {

// The program header table, checked to lie inside the source; false when it is missing or damaged.
bool ReadProgramHeaders(const QvByteSource& src, std::vector<uint8_t>& table) {
  if (QvCheckElfHeader(src) != QvElfCheck::Ok) return false;
  uint8_t eh[kEhSize];
  if (!src.ReadAt(0, eh, kEhSize)) return false;
  const uint64_t phoff = Le64(eh + kEhPhoff);
  const uint16_t phnum = Le16(eh + kEhPhnum);
  // Callers step through the table in units of kPhSize, so any other entry size is refused. An
  // object without program headers also fails here, which makes both callers answer false for it.
  if (phnum == 0 || phnum == kPnXnum || Le16(eh + kEhPhentsize) != kPhSize) return false;
  if (!InRange(phoff, uint64_t{phnum} * kPhSize, src.Size())) return false;
  table.resize(size_t{phnum} * kPhSize);
  return src.ReadAt(phoff, table.data(), table.size());
}

}  // namespace

bool QvElfSegmentsInFile(const QvByteSource& src) {
  std::vector<uint8_t> table;
  if (!ReadProgramHeaders(src, table)) return false;
  // Every segment's file bytes, loadable or not, must be there: the loader maps and reads them.
  for (size_t i = 0; i < table.size() / kPhSize; ++i) {
    const uint8_t* ph = table.data() + i * kPhSize;
    // A segment at offset 4096 with 8192 file bytes needs a source of at least 12288 bytes. The
    // range check subtracts instead of adding, so a huge offset or size cannot wrap round and
    // pass.
    if (!InRange(Le64(ph + kPhOffset), Le64(ph + kPhFilesz), src.Size())) return false;
  }
  return true;
}

// *err starts as ERROR_BAD_FORMAT, so each plain return false below reports a malformed file; the
// other outcomes set their own code first. *found is filled only after the section has passed its
// checks and stays zeroed otherwise.
bool QvFindElfSection(const QvByteSource& src, const std::string& name, QvElfSection* found, DWORD* err) {
  *found = {};
  *err = ERROR_BAD_FORMAT;
  if (QvCheckElfHeader(src) != QvElfCheck::Ok) return false;
  const uint64_t fileSize = src.Size();
  uint8_t eh[kEhSize];
  if (!src.ReadAt(0, eh, kEhSize)) return false;
  static_assert(kIdentSize < kEhSize);

  const uint64_t shoff = Le64(eh + kEhShoff);
  const uint16_t shentsize = Le16(eh + kEhShentsize);
  uint64_t shnum = Le16(eh + kEhShnum);
  uint32_t shstrndx = Le16(eh + kEhShstrndx);
  // Tested before the entry size, so that an object without a section table is reported as lacking
  // the section, not as malformed.
  if (shoff == 0) {  // no section table: nothing to find
    *err = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
  }
  if (shentsize != kShSize) return false;

  uint8_t sh0[kShSize];
  if (!src.ReadAt(shoff, sh0, kShSize)) return false;
  // Large counts live in section 0: the count in its size, the name table index in its link.
  if (shnum == 0) shnum = Le64(sh0 + kShSizeField);
  if (shstrndx == kShnXindex) shstrndx = Le32(sh0 + kShLink);
  else if (shstrndx >= kShnLoreserve) return false;
  // The count may now be a full 64-bit value from section 0, so it is limited before being
  // multiplied: at most 65536 headers of 64 bytes, a 4 MiB table. The index check keeps
  // section(shstrndx) inside that table.
  if (shnum == 0 || shnum > kMaxSections || shstrndx >= shnum) return false;
  if (!InRange(shoff, shnum * kShSize, fileSize)) return false;

  std::vector<uint8_t> table(static_cast<size_t>(shnum * kShSize));
  if (!src.ReadAt(shoff, table.data(), table.size())) return false;

  // Answers pointers into table, which must not be resized while they are in use.
  auto section = [&](uint64_t i) { return table.data() + i * kShSize; };
  const uint8_t* strSh = section(shstrndx);
  const uint64_t strOff = Le64(strSh + kShOffset);
  const uint64_t strSize = Le64(strSh + kShSizeField);
  if (Le32(strSh + kShType) == kShtNobits || !InRange(strOff, strSize, fileSize) || strSize > kQvMaxSectionSize)
    return false;
  std::vector<uint8_t> names(static_cast<size_t>(strSize));
  if (!src.ReadAt(strOff, names.data(), names.size())) return false;

  // Section 0 is the reserved null entry, so the search starts at 1. The first section with the
  // name decides the result; later duplicates are not looked at.
  for (uint64_t i = 1; i < shnum; ++i) {
    const uint8_t* sh = section(i);
    const uint32_t nameOff = Le32(sh + kShName);
    // A bad name offset rules out only this section, and the search goes on.
    if (nameOff >= names.size()) continue;
    const char* candidate = reinterpret_cast<const char*>(names.data() + nameOff);
    const size_t room = names.size() - nameOff;
    const size_t len = strnlen(candidate, room);
    if (len == room) continue;  // unterminated name at the end of the table
    // Compares whole names, so ".qvrsrc" does not match ".qvrsrc2".
    if (name.compare(0, std::string::npos, candidate, len) != 0) continue;

    const uint64_t off = Le64(sh + kShOffset);
    const uint64_t size = Le64(sh + kShSizeField);
    if (Le32(sh + kShType) == kShtNobits) break;  // no file contents
    if (!InRange(off, size, fileSize) || size > kQvMaxSectionSize) return false;
    found->offset = off;
    found->size = size;
    found->address = Le64(sh + kShAddr);
    found->allocated = (Le64(sh + kShFlags) & kShfAlloc) != 0;
    *err = ERROR_SUCCESS;
    return true;
  }
  *err = ERROR_RESOURCE_DATA_NOT_FOUND;
  return false;
}

// out is empty after every failure. A section of size zero succeeds and also leaves it empty, so
// callers must go by the return value. The size limit in QvFindElfSection bounds the allocation.
bool QvReadElfSection(const QvByteSource& src, const std::string& name, std::vector<uint8_t>& out, DWORD* err) {
  out.clear();
  QvElfSection section;
  if (!QvFindElfSection(src, name, &section, err)) return false;
  out.resize(static_cast<size_t>(section.size));
  if (!src.ReadAt(section.offset, out.data(), out.size())) {
    out.clear();
    *err = ERROR_BAD_FORMAT;
    return false;
  }
  return true;
}

// Expects a section that QvFindElfSection filled from the same source, since its offsets are
// compared with this source's program headers.
bool QvElfSectionIsMapped(const QvByteSource& src, const QvElfSection& section) {
  if (!section.allocated || section.size == 0) return false;
  std::vector<uint8_t> table;
  if (!ReadProgramHeaders(src, table)) return false;
  for (size_t i = 0; i < table.size() / kPhSize; ++i) {
    const uint8_t* ph = table.data() + i * kPhSize;
    if (Le32(ph + kPhType) != kPtLoad) continue;
    const uint64_t offset = Le64(ph + kPhOffset), vaddr = Le64(ph + kPhVaddr), filesz = Le64(ph + kPhFilesz);
    // The section's file bytes inside this segment's file bytes, at the address the loader maps them.
    if (section.offset < offset || !InRange(section.offset - offset, section.size, filesz)) continue;
    // With a segment at offset 0x1000 and address 0x3000, a section at offset 0x1200 must have
    // address 0x3200: both differences are 0x200. On a mismatch the remaining segments are still
    // tried.
    if (section.address - vaddr == section.offset - offset) return true;
  }
  return false;
}
