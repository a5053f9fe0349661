// The downloaded-font list file: its encoding, and its reader and writer with the sharing rules
// and bounded retries that let several processes use it.
#include "driver/DownloadedFonts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "driver/DataFiles.h"

namespace {

constexpr DWORD kRetryStepMs = 30;
constexpr DWORD kRetryForMs = 1000;
constexpr uint64_t kMinFileSize = 8;
constexpr uint64_t kMaxFileSize = 1000000;  // files of this size or more are not read

struct SFileCloser {
  void operator()(void* handle) const {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using CFileHandle = std::unique_ptr<void, SFileCloser>;

// Opens the file, trying again on sharing and lock violations for up to one second.
CFileHandle OpenShared(LPCWSTR path, DWORD access, DWORD share, DWORD disposition) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    HANDLE h = CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE && h != nullptr) return CFileHandle(h);
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || GetTickCount64() - start > kRetryForMs) {
      SetLastError(error);
      return CFileHandle(nullptr);
    }
    Sleep(kRetryStepMs);
  }
}

// The whole file from its start; nullopt on a read error or a size outside the readable range.
std::optional<std::vector<BYTE>> ReadWhole(HANDLE file) {
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) return std::nullopt;
  const uint64_t n = static_cast<uint64_t>(size.QuadPart);
  if (n < kMinFileSize || n >= kMaxFileSize) return std::nullopt;
  std::vector<BYTE> bytes(static_cast<size_t>(n));
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  size_t at = 0;
  while (at < bytes.size()) {
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    at += read;
  }
  bytes.resize(at);
  return bytes;
}

BOOL WriteWhole(HANDLE file, const std::vector<BYTE>& bytes) {
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(file)) return FALSE;
  size_t at = 0;
  while (at < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr) || written == 0)
      return FALSE;
    at += written;
  }
  return FlushFileBuffers(file) ? TRUE : FALSE;
}

bool SameName(const SPrnDownloadedFont& a, const SPrnDownloadedFont& b) { return QvCompareNoCase(a.szName, b.szName) == 0; }

}  // namespace

SPrnDownloadedFont MakeDownloadedFont(const char16_t* name, size_t length) {
  SPrnDownloadedFont f = {};
  size_t n = 0;
  while (name && n < length && n < 99 && name[n] != 0) {
    f.szName[n] = name[n];
    ++n;
  }
  return f;
}

BOOL SPrnDownloadedFont::Serialize(CArchive& ar, DWORD /*version*/) {
  try {
    if (ar.IsStoring()) {
      DWORD n = 0;
      while (n < 100 && szName[n] != 0) ++n;
      ar << n;
      for (DWORD i = 0; i < n; ++i) ar << szName[i];
      return TRUE;
    }
    std::memset(szName, 0, sizeof(szName));
    DWORD length = 0;
    ar >> length;
    // A name ends at its first NUL: what follows it is read past, so the array stays zero
    // behind the name.
    bool ended = false;
    for (DWORD i = 0; i < length; ++i) {
      WCHAR unit = 0;
      ar >> unit;
      ended = ended || unit == 0;
      if (i < 99 && !ended) szName[i] = unit;
    }
    return TRUE;
  } catch (CArchiveException&) {
    return FALSE;
  } catch (CFileException&) {
    return FALSE;
  }
}

BOOL SerializeDownloadedFonts(CDownloadedFontList& list, CArchive& ar) {
  constexpr DWORD kVersion = 1;
  try {
    if (ar.IsStoring()) {
      ar << kVersion << static_cast<DWORD>(list.size());
      for (SPrnDownloadedFont& f : list)
        if (!f.Serialize(ar, kVersion)) return FALSE;
      return TRUE;
    }
    list.clear();
    DWORD version = 0, count = 0;
    ar >> version >> count;
    // The archive gives back what it buffered, so the file's position is the archive's: every
    // entry takes four bytes at least, and a larger count cannot be whole.
    ar.Flush();
    CFile* file = ar.GetFile();
    const ULONGLONG left = file ? file->GetLength() - std::min(file->GetLength(), file->GetPosition()) : 0;
    const bool countFits = count <= left / 4;
    list.resize(countFits ? count : static_cast<size_t>(left / 4), SPrnDownloadedFont{});
    for (SPrnDownloadedFont& f : list)
      if (!f.Serialize(ar, version)) return FALSE;
    return countFits ? TRUE : FALSE;
  } catch (CArchiveException&) {
    return FALSE;
  } catch (CFileException&) {
    return FALSE;
  }
}

std::vector<BYTE> EncodeDownloadedFonts(const CDownloadedFontList& list) {
  CMemFile file(1024);
  {
    CArchive ar(&file, CArchive::store, 4096);
    CDownloadedFontList copy(list);
    SerializeDownloadedFonts(copy, ar);
    ar.Close();
  }
  std::vector<BYTE> out(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!out.empty()) file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

BOOL ParseDownloadedFonts(std::span<const BYTE> bytes, CDownloadedFontList& list) {
  list.clear();
  if (bytes.size() > CMemFile::kMaxSize) return FALSE;
  CMemFile file;
  file.QvAttachReadOnly(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load, 4096);
  const BOOL whole = SerializeDownloadedFonts(list, ar);
  ar.Abort();
  return whole;
}

BOOL LoadDownloadedFonts(CDownloadedFontList& list, LPCWSTR path) {
  list.clear();
  if (!path || !path[0]) return FALSE;
  CFileHandle file = OpenShared(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (!file) return FALSE;
  const auto bytes = ReadWhole(file.get());
  if (!bytes) return FALSE;
  return ParseDownloadedFonts(*bytes, list);
}

BOOL SaveDownloadedFonts(const CDownloadedFontList& list, LPCWSTR path) {
  if (!path || !path[0]) return FALSE;
  // The open takes the file for itself before anything is emptied.
  CFileHandle file = OpenShared(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
  if (!file) return FALSE;
  const BOOL written = WriteWhole(file.get(), EncodeDownloadedFonts(list));
  file.reset();
  GrantEveryoneAccess(path);
  return written;
}

BOOL AddDownloadedFonts(CDownloadedFontList& list, LPCWSTR path, const CDownloadedFontList& names) {
  if (!path || !path[0]) return FALSE;
  CFileHandle file = OpenShared(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
  if (!file) return FALSE;
  CDownloadedFontList current;
  if (const auto bytes = ReadWhole(file.get())) ParseDownloadedFonts(*bytes, current);
  for (const SPrnDownloadedFont& name : names) {
    if (name.szName[0] == 0) continue;
    if (std::none_of(current.begin(), current.end(), [&](const SPrnDownloadedFont& f) { return SameName(f, name); }))
      current.push_back(name);
  }
  const BOOL written = WriteWhole(file.get(), EncodeDownloadedFonts(current));
  file.reset();
  GrantEveryoneAccess(path);
  list = std::move(current);
  return written;
}
