// The platform's profile-file functions: a profile file is read whole into lines, looked up or
// changed line by line, and written back whole in the form it was read in.
#include "platform/files/Profile.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Handle.h"
#include "platform/base/LastError.h"
#include "platform/files/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Number.h"
#include "platform/text/String.h"

namespace {

// Files larger than this are not profile files; reading them is refused.
constexpr DWORD kMaxFileBytes = 64u << 20;
// An open that meets another handle's write (or a writer meeting readers) is tried again for
// about a second.
constexpr int kSharingRetries = 100;
constexpr DWORD kSharingWaitMs = 10;

// One process works on one profile file at a time; other processes are kept out by the
// file's sharing modes.
std::mutex& ProfileLock() {
  static std::mutex lock;
  return lock;
}

enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (QvFoldCase(a[i]) != QvFoldCase(b[i])) return false;
  return true;
}

// What one line of a profile file is.
struct LineInfo {
  enum Kind { Blank, Comment, Section, Entry } kind = Blank;
  std::u16string_view name;   // section name or key
  std::u16string_view value;  // the value of an entry
  bool hasValue = false;      // the entry has a '='
};

LineInfo Classify(std::u16string_view line) {
  LineInfo info;
  std::u16string_view t = Trim(line);
  if (t.empty()) return info;
  if (t.front() == u';') {
    info.kind = LineInfo::Comment;
    return info;
  }
  if (t.front() == u'[') {
    info.kind = LineInfo::Section;
    std::u16string_view rest = t.substr(1);
    size_t close = rest.find(u']');
    info.name = Trim(close == std::u16string_view::npos ? rest : rest.substr(0, close));
    return info;
  }
  info.kind = LineInfo::Entry;
  size_t eq = t.find(u'=');
  if (eq == std::u16string_view::npos) {
    info.name = t;
  } else {
    info.name = Trim(t.substr(0, eq));
    info.value = Trim(t.substr(eq + 1));
    info.hasValue = true;
  }
  return info;
}

// A profile file in memory.
struct Document {
  Encoding encoding = Encoding::Ansi;
  std::vector<std::u16string> lines;

  // The line range [first, end) of the body of the first section of that name; nullopt when
  // there is none. header is the line of "[name]".
  struct Range {
    size_t header, first, end;
  };
  std::optional<Range> FindSection(std::u16string_view name) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      LineInfo info = Classify(lines[i]);
      if (info.kind != LineInfo::Section || !EqualNoCase(info.name, name)) continue;
      size_t end = i + 1;
      while (end < lines.size() && Classify(lines[end]).kind != LineInfo::Section) ++end;
      return Range{i, i + 1, end};
    }
    return std::nullopt;
  }
  // The first entry line of that key in the range; npos when none.
  size_t FindKey(const Range& r, std::u16string_view key) const {
    for (size_t i = r.first; i < r.end; ++i) {
      LineInfo info = Classify(lines[i]);
      if (info.kind == LineInfo::Entry && EqualNoCase(info.name, key)) return i;
    }
    return std::u16string::npos;
  }
  // Where a new entry of the section goes: after its last non-blank line.
  size_t InsertPoint(const Range& r) const {
    size_t at = r.end;
    while (at > r.first && Classify(lines[at - 1]).kind == LineInfo::Blank) --at;
    return at;
  }
};

void SplitLines(std::u16string_view text, std::vector<std::u16string>& lines) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
}

void Decode(const std::string& bytes, Document& doc) {
  std::u16string text;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    bool little = b[0] == 0xFF;
    doc.encoding = little ? Encoding::Utf16Le : Encoding::Utf16Be;
    // A last odd byte is no character and is dropped.
    text.reserve((n - 2) / 2);
    for (size_t i = 2; i + 1 < n; i += 2)
      text.push_back(static_cast<char16_t>(little ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1])));
  } else {
    UINT codePage = CP_ACP;
    size_t skip = 0;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
      doc.encoding = Encoding::Utf8;
      codePage = CP_UTF8;
      skip = 3;
    } else {
      doc.encoding = Encoding::Ansi;
    }
    int len = static_cast<int>(n - skip);
    if (len > 0) {
      int wide = MultiByteToWideChar(codePage, 0, bytes.data() + skip, len, nullptr, 0);
      if (wide > 0) {
        text.resize(static_cast<size_t>(wide));
        MultiByteToWideChar(codePage, 0, bytes.data() + skip, len, reinterpret_cast<LPWSTR>(text.data()), wide);
      }
    }
  }
  SplitLines(text, doc.lines);
}

std::string Encode(const Document& doc) {
  std::u16string text;
  for (const std::u16string& line : doc.lines) {
    text += line;
    text += u"\r\n";
  }
  std::string bytes;
  switch (doc.encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
      bool little = doc.encoding == Encoding::Utf16Le;
      bytes.reserve(2 + text.size() * 2);
      bytes += little ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t c : text) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
      }
      break;
    }
    case Encoding::Utf8:
    case Encoding::Ansi: {
      UINT codePage = doc.encoding == Encoding::Utf8 ? CP_UTF8 : CP_ACP;
      if (doc.encoding == Encoding::Utf8) bytes = "\xEF\xBB\xBF";
      if (!text.empty()) {
        int len = static_cast<int>(text.size());
        int n = WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWSTR>(text.data()), len, nullptr, 0, nullptr,
                                    nullptr);
        if (n > 0) {
          size_t at = bytes.size();
          bytes.resize(at + static_cast<size_t>(n));
          WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWSTR>(text.data()), len, bytes.data() + at, n, nullptr,
                              nullptr);
        }
      }
      break;
    }
  }
  return bytes;
}

// The path of a profile file: a bare name lies in the Windows folder.
CStringW ProfilePath(LPCWSTR fileName) {
  CStringW name(fileName ? fileName : u"win.ini");
  if (name.Find(u'\\') >= 0 || name.Find(u'/') >= 0) return name;
  WCHAR dir[MAX_PATH];
  UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return name;
  CStringW path(dir);
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\') path += u'\\';
  return path + name;
}

// Opens with retries while another handle's sharing mode is in the way.
HANDLE OpenShared(const CStringW& path, DWORD access, DWORD share, DWORD disposition) {
  for (int attempt = 0;; ++attempt) {
    HANDLE h = CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_SHARING_VIOLATION || attempt >= kSharingRetries) return h;
    Sleep(kSharingWaitMs);
  }
}

struct HandleCloser {
  HANDLE h;
  ~HandleCloser() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Reads the whole file behind an open handle from its start; FALSE with the last error set.
bool ReadAll(HANDLE h, std::string& bytes) {
  DWORD high = 0;
  DWORD size = GetFileSize(h, &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  if (high != 0 || size > kMaxFileBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  bytes.resize(size);
  DWORD done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(h, bytes.data() + done, size - done, &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return true;
}

// Loads a file for reading; FALSE with the last error set when it cannot be read.
bool LoadForRead(LPCWSTR fileName, Document& doc) {
  HandleCloser file{OpenShared(ProfilePath(fileName), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)};
  if (file.h == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  if (!ReadAll(file.h, bytes)) return false;
  Decode(bytes, doc);
  return true;
}

// Runs one change on a file under an exclusive open: change(doc) says whether anything changed.
// create: a missing file is made (ANSI); otherwise a missing file is left alone and the call
// succeeds with nothing to do.
template <class Change>
BOOL UpdateFile(LPCWSTR fileName, bool create, Change change) {
  CStringW path = ProfilePath(fileName);
  HandleCloser file{OpenShared(path, GENERIC_READ | GENERIC_WRITE, 0, create ? OPEN_ALWAYS : OPEN_EXISTING)};
  if (file.h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (!create && (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)) return TRUE;
    return FALSE;
  }
  std::string bytes;
  if (!ReadAll(file.h, bytes)) return FALSE;
  Document doc;
  Decode(bytes, doc);
  if (!change(doc)) return TRUE;
  std::string out = Encode(doc);
  if (SetFilePointer(file.h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return FALSE;
  DWORD done = 0;
  while (done < out.size()) {
    DWORD wrote = 0;
    if (!WriteFile(file.h, out.data() + done, static_cast<DWORD>(out.size() - done), &wrote, nullptr)) return FALSE;
    if (wrote == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += wrote;
  }
  if (!SetEndOfFile(file.h)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Copies one string: cut to size - 1 characters and a NUL; size - 1 when cut.
DWORD CopyValue(std::u16string_view value, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min<size_t>(value.size(), size - 1);
  std::copy_n(value.data(), n, buffer);
  buffer[n] = 0;
  if (n < value.size()) {
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
  }
  return static_cast<DWORD>(n);
}

// Copies a list of strings, each with its NUL, then a final NUL (see the header's protocol).
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  size_t pos = 0;
  for (const std::u16string& item : items) {
    if (pos + item.size() + 2 > size) {
      // Cut inside this string; two NULs end the buffer.
      if (pos + 2 <= size) {
        size_t avail = size - pos - 2;
        std::copy_n(item.data(), avail, buffer + pos);
      }
      buffer[size - 2] = 0;
      buffer[size - 1] = 0;
      SetLastError(ERROR_MORE_DATA);
      return size - 2;
    }
    std::copy_n(item.data(), item.size(), buffer + pos);
    pos += item.size();
    buffer[pos++] = 0;
  }
  buffer[pos] = 0;
  if (pos == 0) buffer[1] = 0;
  return static_cast<DWORD>(pos);
}

std::vector<std::u16string> SectionNames(const Document& doc) {
  std::vector<std::u16string> names;
  for (const std::u16string& line : doc.lines) {
    LineInfo info = Classify(line);
    if (info.kind == LineInfo::Section) names.emplace_back(info.name);
  }
  return names;
}

// The keys (or the "key=value" lines) of a section.
std::vector<std::u16string> SectionItems(const Document& doc, const Document::Range& r, bool whole) {
  std::vector<std::u16string> items;
  for (size_t i = r.first; i < r.end; ++i) {
    LineInfo info = Classify(doc.lines[i]);
    if (info.kind != LineInfo::Entry) continue;
    std::u16string item(info.name);
    if (whole && info.hasValue) {
      item += u'=';
      item += info.value;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::u16string_view Unquote(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

// The value of a key when the section and key are there.
std::optional<std::u16string> ValueOf(const Document& doc, std::u16string_view section, std::u16string_view key) {
  auto range = doc.FindSection(section);
  if (!range) return std::nullopt;
  size_t line = doc.FindKey(*range, key);
  if (line == std::u16string::npos) return std::nullopt;
  LineInfo info = Classify(doc.lines[line]);
  if (!info.hasValue) return std::nullopt;
  return std::u16string(Unquote(info.value));
}

// The value of a key when the file, section and key are there.
std::optional<std::u16string> ReadValue(LPCWSTR section, LPCWSTR key, LPCWSTR fileName) {
  Document doc;
  if (!LoadForRead(fileName, doc)) return std::nullopt;
  return ValueOf(doc, section, key);
}

// Sets a key's value, appending the section when it is missing; false when nothing changed.
bool SetValue(Document& doc, std::u16string_view name, std::u16string_view keyName, std::u16string_view text) {
  auto range = doc.FindSection(name);
  if (!range) {
    doc.lines.push_back(u"[" + std::u16string(name) + u"]");
    doc.lines.push_back(std::u16string(keyName) + u"=" + std::u16string(text));
    return true;
  }
  size_t line = doc.FindKey(*range, keyName);
  if (line != std::u16string::npos) {
    // Keep the key as the file spells it; the value is replaced.
    std::u16string newLine = std::u16string(Classify(doc.lines[line]).name) + u"=" + std::u16string(text);
    if (doc.lines[line] == newLine) return false;
    doc.lines[line] = std::move(newLine);
    return true;
  }
  doc.lines.insert(doc.lines.begin() + static_cast<ptrdiff_t>(doc.InsertPoint(*range)),
                   std::u16string(keyName) + u"=" + std::u16string(text));
  return true;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(ProfileLock());
  if (!section || !key) {
    Document doc;
    std::vector<std::u16string> items;
    if (LoadForRead(fileName, doc)) {
      if (!section) {
        items = SectionNames(doc);
      } else if (auto range = doc.FindSection(section)) {
        items = SectionItems(doc, *range, false);
      }
    }
    SetLastError(ERROR_SUCCESS);
    return CopyList(items, buffer, size);
  }
  if (std::optional<std::u16string> value = ReadValue(section, key, fileName)) {
    SetLastError(ERROR_SUCCESS);
    return CopyValue(*value, buffer, size);
  }
  std::u16string_view def = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
  while (!def.empty() && def.back() == u' ') def.remove_suffix(1);
  SetLastError(ERROR_FILE_NOT_FOUND);
  DWORD n = CopyValue(def, buffer, size);
  return n;
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  std::optional<std::u16string> value;
  {
    std::lock_guard<std::mutex> guard(ProfileLock());
    value = ReadValue(section, key, fileName);
  }
  if (!value || value->empty()) return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(wcstol(reinterpret_cast<LPCWSTR>(value->c_str()), nullptr, 10));
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!section) {
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(ProfileLock());
  const std::u16string_view name(section);
  if (!key) {
    // Remove the section with everything in it.
    return UpdateFile(fileName, false, [&](Document& doc) {
      auto range = doc.FindSection(name);
      if (!range) return false;
      doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(range->header),
                      doc.lines.begin() + static_cast<ptrdiff_t>(range->end));
      return true;
    });
  }
  const std::u16string_view keyName(key);
  if (!value) {
    return UpdateFile(fileName, false, [&](Document& doc) {
      auto range = doc.FindSection(name);
      if (!range) return false;
      size_t line = doc.FindKey(*range, keyName);
      if (line == std::u16string::npos) return false;
      doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(line));
      return true;
    });
  }
  const std::u16string_view text(value);
  return UpdateFile(fileName, true, [&](Document& doc) { return SetValue(doc, name, keyName, text); });
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  if (!buffer || size == 0 || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(ProfileLock());
  Document doc;
  std::vector<std::u16string> items;
  if (LoadForRead(fileName, doc)) {
    if (auto range = doc.FindSection(section)) items = SectionItems(doc, *range, true);
  }
  SetLastError(ERROR_SUCCESS);
  return CopyList(items, buffer, size);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName) {
  if (!buffer || size == 0) return 0;
  std::lock_guard<std::mutex> guard(ProfileLock());
  Document doc;
  std::vector<std::u16string> items;
  if (LoadForRead(fileName, doc)) items = SectionNames(doc);
  SetLastError(ERROR_SUCCESS);
  return CopyList(items, buffer, size);
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR fileName) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lines) return WritePrivateProfileStringW(section, nullptr, nullptr, fileName);
  std::vector<std::u16string> body;
  for (LPCWSTR p = lines; *p; p += qv_wcslen(p) + 1) body.emplace_back(p);
  std::lock_guard<std::mutex> guard(ProfileLock());
  const std::u16string_view name(section);
  return UpdateFile(fileName, true, [&](Document& doc) {
    auto range = doc.FindSection(name);
    if (!range) {
      doc.lines.push_back(u"[" + std::u16string(name) + u"]");
      doc.lines.insert(doc.lines.end(), body.begin(), body.end());
      return true;
    }
    doc.lines.erase(doc.lines.begin() + static_cast<ptrdiff_t>(range->first),
                    doc.lines.begin() + static_cast<ptrdiff_t>(range->end));
    doc.lines.insert(doc.lines.begin() + static_cast<ptrdiff_t>(range->first), body.begin(), body.end());
    return true;
  });
}

DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size) {
  return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, u"win.ini");
}

UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue) {
  return GetPrivateProfileIntW(section, key, defaultValue, u"win.ini");
}

BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  return WritePrivateProfileStringW(section, key, value, u"win.ini");
}

std::optional<std::u16string> QvProfileValue(const std::string& bytes, std::u16string_view section,
                                             std::u16string_view key) {
  Document doc;
  Decode(bytes, doc);
  return ValueOf(doc, section, key);
}

std::string QvProfileWithValue(const std::string& bytes, std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) {
  Document doc;
  Decode(bytes, doc);
  if (!SetValue(doc, section, key, value)) return bytes;
  return Encode(doc);
}
