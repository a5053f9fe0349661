// Reading a module file's version resource and querying its blocks.
#include "platform/modules/Version.h"

#include <cstring>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/modules/Modules.h"
#include "platform/modules/ResourceFormat.h"
#include "platform/modules/Resources.h"
#include "platform/text/String.h"

namespace {

// Reads the version resource of a module file and answers path queries on it. The resource is a
// tree of blocks that state their own length: ReadNode parses one block within its parent's limit,
// FindChild steps through siblings with it, and QvVerQueryValueBounded goes down one path name at
// a time. Both GetFileVersionInfo functions load the file as data, copy the resource out and
// unload it again. A later query therefore needs only the caller's buffer, and its result points
// into that buffer, except for an empty text.
constexpr size_t kNodeHeader = 6;  // wLength, wValueLength, wType

// Joins single bytes, so p needs no alignment.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
size_t Align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

// One block of the version tree, checked to lie inside its parent.
struct Node {
  // All offsets count from the start of the whole resource, not of the parent, so Align4 can be
  // applied to them directly.
  size_t start = 0;
  size_t end = 0;  // start + wLength
  uint16_t valueLength = 0;
  uint16_t type = 0;
  size_t keyStart = 0;
  size_t keyLength = 0;  // characters, without the NUL
  size_t value = 0;
  // Cut to what the block really holds, so it may be less than valueLength states.
  size_t valueBytes = 0;
  // May lie past end when the block has no children; FindChild checks for that before reading.
  size_t children = 0;
};

bool ReadNode(const uint8_t* b, size_t at, size_t limit, Node& n) {
  if (at > limit || limit - at < kNodeHeader) return false;
  const size_t length = Le16(b + at);
  // Comparing with limit - at keeps the sum from overflowing, and the minimum of 6 guarantees that
  // a scan over siblings moves forward.
  if (length < kNodeHeader || length > limit - at) return false;
  n.start = at;
  n.end = at + length;
  n.valueLength = Le16(b + at + 2);
  n.type = Le16(b + at + 4);
  n.keyStart = at + kNodeHeader;
  size_t p = n.keyStart;
  for (;; p += 2) {
    if (p + 2 > n.end) return false;  // key without its NUL
    if (Le16(b + p) == 0) break;
  }
  n.keyLength = (p - n.keyStart) / 2;
  n.value = Align4(p + 2);
  // A block may end right after its key without the padding; its value is then empty.
  if (n.value > n.end) n.value = n.end;
  // Texts give their length in characters and binary values in bytes: 8 means 16 bytes for a text
  // but 8 for a binary value.
  const size_t declared = n.type == qvres::kVersionTypeText ? size_t{n.valueLength} * 2 : n.valueLength;
  n.valueBytes = declared < n.end - n.value ? declared : n.end - n.value;
  n.children = Align4(n.value + n.valueBytes);
  return true;
}

bool KeyEquals(const uint8_t* b, const Node& n, const WCHAR* key, size_t keyLength) {
  if (n.keyLength != keyLength) return false;
  for (size_t i = 0; i < keyLength; ++i)
    if (QvFoldCase(Le16(b + n.keyStart + i * 2)) != QvFoldCase(key[i])) return false;
  return true;
}

bool FindChild(const uint8_t* b, const Node& parent, const WCHAR* key, size_t keyLength, Node& out) {
  size_t at = parent.children;
  while (at < parent.end && parent.end - at >= kNodeHeader) {
    Node child;
    // The next sibling is found through this one's length, so a malformed child ends the search.
    if (!ReadNode(b, at, parent.end, child)) return false;
    if (KeyEquals(b, child, key, keyLength)) {
      out = child;
      return true;
    }
    // Siblings start on 4-byte boundaries: after a child ending at 70 the next begins at 72.
    at = Align4(child.end);
  }
  return false;
}

// The version resource of a module file, read through a data-file load.
bool ReadVersionResource(LPCWSTR fileName, std::vector<uint8_t>& out, DWORD* err) {
  if (!fileName || !*fileName) {
    *err = ERROR_INVALID_PARAMETER;
    return false;
  }
  HMODULE module = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    const DWORD e = GetLastError();
    *err = e == ERROR_MOD_NOT_FOUND ? ERROR_FILE_NOT_FOUND
           : e == ERROR_BAD_FORMAT  ? ERROR_RESOURCE_DATA_NOT_FOUND
                                    : e;
    return false;
  }
  bool ok = false;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  if (!res) {
    *err = GetLastError() == ERROR_RESOURCE_DATA_NOT_FOUND ? ERROR_RESOURCE_DATA_NOT_FOUND
                                                           : ERROR_RESOURCE_TYPE_NOT_FOUND;
  } else {
    const DWORD size = SizeofResource(module, res);
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    Node root;
    if (data && ReadNode(data, 0, size, root) && root.start == 0) {
      // The bytes belong to the loaded module, so they must be copied before FreeLibrary.
      out.assign(data, data + size);
      ok = true;
    } else {
      *err = ERROR_RESOURCE_DATA_NOT_FOUND;
    }
  }
  FreeLibrary(module);
  return ok;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  std::vector<uint8_t> resource;
  DWORD err = 0;
  if (!ReadVersionResource(fileName, resource, &err)) {
    SetLastError(err);
    return 0;
  }
  return static_cast<DWORD>(resource.size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD len, LPVOID data) {
  if (!data || len == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint8_t> resource;
  DWORD err = 0;
  if (!ReadVersionResource(fileName, resource, &err)) {
    SetLastError(err);
    return FALSE;
  }
  const size_t n = resource.size() < len ? resource.size() : len;
  std::memcpy(data, resource.data(), n);
  if (n >= 2) {
    auto* bytes = static_cast<uint8_t*>(data);
    const size_t root = Le16(bytes);
    // If a resource with root length 800 is copied into 300 bytes, the length becomes 0x012C,
    // stored as 2C 01. Since n is below a 16-bit value here, two bytes hold it.
    if (root > n) {
      bytes[0] = static_cast<uint8_t>(n);
      bytes[1] = static_cast<uint8_t>(n >> 8);
    }
  }
  return TRUE;
}

BOOL QvVerQueryValueBounded(const void* block, size_t size, LPCWSTR subBlock, LPVOID* buffer, PUINT len) {
  // Static, because the caller keeps the pointer after the return.
  static const WCHAR kEmpty[1] = {0};
  if (!block || !subBlock || !buffer || !len) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *buffer = nullptr;
  *len = 0;
  const auto* b = static_cast<const uint8_t*>(block);
  Node node;
  if (!ReadNode(b, 0, size, node)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  for (const WCHAR* p = subBlock; *p;) {
    // Separators are skipped wherever they stand, so "\" and an empty path both stay at the root.
    if (*p == u'\\') {
      ++p;
      continue;
    }
    const WCHAR* start = p;
    while (*p && *p != u'\\') ++p;
    Node child;
    if (!FindChild(b, node, start, static_cast<size_t>(p - start), child)) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    node = child;
  }
  if (node.type == qvres::kVersionTypeText) {
    // A text is handed out as a terminated string: one without its NUL inside the block is refused.
    if (node.valueLength == 0 || node.valueBytes < 2) {
      *buffer = const_cast<WCHAR*>(kEmpty);
      return TRUE;
    }
    bool terminated = false;
    // The search runs to the end of the block rather than of the declared value, so a text whose
    // length leaves out its NUL is still accepted.
    for (size_t q = node.value; q + 2 <= node.end && !terminated; q += 2) terminated = Le16(b + q) == 0;
    if (!terminated) {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return FALSE;
    }
    *buffer = const_cast<uint8_t*>(b + node.value);
    *len = static_cast<UINT>(node.valueBytes / 2);
    return TRUE;
  }
  // Only the root starts at 0; other binary values may have any size.
  if (node.start == 0 && node.valueBytes < qvres::kFixedFileInfoSize) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);  // "\" must give a whole VS_FIXEDFILEINFO
    return FALSE;
  }
  *buffer = const_cast<uint8_t*>(b + node.value);
  *len = static_cast<UINT>(node.valueBytes);
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT len) {
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size is the block's own first word, so the buffer must hold at least that many bytes.
  return QvVerQueryValueBounded(block, Le16(static_cast<const uint8_t*>(block)), subBlock, buffer, len);
}
