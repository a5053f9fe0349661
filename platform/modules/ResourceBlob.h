// A module's compiled resources, checked once when they are read and then looked up by type,
// name and language. Layout in ResourceFormat.h. A blob with any malformed part is refused
// whole: the module then has no resources.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/types/WinTypes.h"

// A resource type or name: a 16-bit id or a text (compared ignoring case).
struct QvResId {
  bool isName = false;
  WORD id = 0;
  std::u16string name;

  static QvResId Id(WORD id) { return QvResId{false, id, {}}; }
  // From an argument of the resource functions: MAKEINTRESOURCEW(id), "#123" (id 123) or a name.
  static QvResId FromArg(LPCWSTR arg);
  bool Matches(const QvResId& other) const;
};

struct QvResourceEntry {
  QvResId type;
  QvResId name;
  WORD language = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

class QvResourceBlob {
 public:
  QvResourceBlob() = default;
  QvResourceBlob(const QvResourceBlob&) = delete;  // a view's bytes belong to one blob
  QvResourceBlob& operator=(const QvResourceBlob&) = delete;
  QvResourceBlob(QvResourceBlob&&) = default;
  QvResourceBlob& operator=(QvResourceBlob&&) = default;

  // Takes the section's bytes; FALSE (leaving the blob empty) when anything is malformed.
  bool Parse(std::vector<uint8_t> bytes);
  // Uses bytes that stay in place while the blob is used (a loaded module's mapped section),
  // without copying them; the same checks, and the data must be aligned as the format aligns it.
  bool ParseView(const uint8_t* data, size_t size);
  bool Empty() const { return entries_.empty(); }
  const std::vector<QvResourceEntry>& Entries() const { return entries_; }
  const uint8_t* Data(const QvResourceEntry& e) const { return bytes_.data() + e.offset; }
  bool Owns(const void* entry) const;

  // language 0: the neutral language first, then US English, then the first in the index.
  // Otherwise that language, then one of the same primary language, then the neutral one.
  // Null with *err = ERROR_RESOURCE_DATA_NOT_FOUND (no resources at all),
  // ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_RESOURCE_LANG_NOT_FOUND.
  const QvResourceEntry* Find(const QvResId& type, const QvResId& name, WORD language, DWORD* err) const;

 private:
  bool ParseBytes(std::span<const uint8_t> bytes);

  std::vector<uint8_t> owned_;      // empty for a view
  std::span<const uint8_t> bytes_;  // the checked bytes: owned_ or the view
  std::vector<QvResourceEntry> entries_;
};

// The string at index (0..15) of a string-table block: a pointer into the block (not
// terminated) and its length. FALSE when the block is malformed or index is out of range.
bool QvStringFromBlock(const uint8_t* block, size_t size, UINT index, const WCHAR** text, int* length);
