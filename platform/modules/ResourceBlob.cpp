// Checking and looking up a module's compiled resources.
#include "platform/modules/ResourceBlob.h"

#include "platform/modules/ResourceFormat.h"
#include "platform/text/String.h"

namespace {

constexpr WORD kLangNeutral = 0;
constexpr WORD kLangEnglishUs = 0x0409;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never reaches
// the sign bit of an int. Reading by bytes also lets a field sit at any address.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Decodes a type or name field: an id, or the offset of a counted name inside the blob.
bool DecodeId(std::span<const uint8_t> b, uint32_t field, QvResId& out) {
  if (!(field & qvres::kNameFlag)) {
    if (field > 0xFFFF || field == 0) return false;
    out = QvResId::Id(static_cast<WORD>(field));
    return true;
  }
  // With the flag bit cleared the rest is an offset from the blob's start. It is held in 64 bits
  // so the sums below cannot wrap.
  const uint64_t off = field & ~qvres::kNameFlag;
  if (off + 2 > b.size()) return false;
  const uint64_t count = Le16(b.data() + off);
  // The count is in 16-bit units: a name of 3 needs 2 + 6 = 8 bytes from off.
  if (count == 0 || off + 2 + count * 2 > b.size()) return false;
  out.isName = true;
  out.id = 0;
  out.name.resize(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) out.name[i] = static_cast<char16_t>(Le16(b.data() + off + 2 + i * 2));
  return true;
}

}  // namespace

QvResId QvResId::FromArg(LPCWSTR arg) {
  if (IS_INTRESOURCE(arg)) return Id(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(arg)));
  if (arg[0] == u'#' && arg[1]) {
    uint32_t value = 0;
    const WCHAR* p = arg + 1;
    // Stopping once value passes 0xFFFF keeps it at 655359 or less, so it cannot overflow.
    // "#70000" ends at 70000 and "#12a" stops at the 'a'; both then count as plain names, '#'
    // included.
    for (; *p >= u'0' && *p <= u'9' && value <= 0xFFFF; ++p) value = value * 10 + static_cast<uint32_t>(*p - u'0');
    if (!*p && value <= 0xFFFF) return Id(static_cast<WORD>(value));
  }
  return QvResId{true, 0, std::u16string(arg)};
}

bool QvResId::Matches(const QvResId& other) const {
  if (isName != other.isName) return false;
  if (!isName) return id == other.id;
  if (name.size() != other.name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (QvFoldCase(name[i]) != QvFoldCase(other.name[i])) return false;
  return true;
}

bool QvResourceBlob::Parse(std::vector<uint8_t> bytes) {
  owned_.clear();
  if (!ParseBytes(bytes)) return false;
  owned_ = std::move(bytes);  // a vector's buffer stays where it is when the vector is moved
  return true;
}

bool QvResourceBlob::ParseView(const uint8_t* data, size_t size) {
  owned_.clear();
  if (!data || reinterpret_cast<uintptr_t>(data) % qvres::kDataAlign != 0) {
    // Empty input fails the header size check after the old entries are cleared, so a refused view
    // leaves nothing from an earlier parse.
    ParseBytes({});
    return false;
  }
  return ParseBytes({data, size});
}

// Entries are gathered in a local vector and stored with the bytes only after the last one passes,
// so any early return leaves the blob empty.
bool QvResourceBlob::ParseBytes(std::span<const uint8_t> b) {
  bytes_ = {};
  entries_.clear();
  if (b.size() < qvres::kHeaderSize) return false;
  for (size_t i = 0; i < 4; ++i)
    if (b[qvres::kOffMagic + i] != static_cast<uint8_t>(qvres::kMagic[i])) return false;
  if (Le16(b.data() + qvres::kOffVersion) != qvres::kFormatVersion) return false;
  if (Le16(b.data() + qvres::kOffHeaderSize) < qvres::kHeaderSize) return false;
  const uint64_t count = Le32(b.data() + qvres::kOffCount);
  const uint64_t index = Le32(b.data() + qvres::kOffIndex);
  // The order matters: index is known to be within the blob before the subtraction, and dividing
  // the space left bounds count before it sizes the reserve below.
  if (index < qvres::kHeaderSize || index > b.size() || count > (b.size() - index) / qvres::kEntrySize) return false;

  std::vector<QvResourceEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = b.data() + index + i * qvres::kEntrySize;
    QvResourceEntry entry;
    if (!DecodeId(b, Le32(e + qvres::kEntType), entry.type)) return false;
    if (!DecodeId(b, Le32(e + qvres::kEntName), entry.name)) return false;
    entry.language = Le16(e + qvres::kEntLanguage);
    entry.offset = Le32(e + qvres::kEntOffset);
    entry.size = Le32(e + qvres::kEntSize);
    // Aligned data keeps the 16-bit text and 32-bit fields that callers read in place aligned.
    if (entry.offset % qvres::kDataAlign != 0) return false;
    // Summed in 64 bits: offset 0xFFFFFFFC with size 8 would wrap to 4 in 32 bits and pass.
    if (static_cast<uint64_t>(entry.offset) + entry.size > b.size()) return false;
    entries.push_back(std::move(entry));
  }
  bytes_ = b;
  entries_ = std::move(entries);
  return true;
}

// True only for an address at the exact start of an element of entries_, such as a pointer that
// Find returned. Parsing again replaces that array, so earlier pointers must not be used
// afterwards.
bool QvResourceBlob::Owns(const void* entry) const {
  if (entries_.empty()) return false;
  auto* p = static_cast<const QvResourceEntry*>(entry);
  const QvResourceEntry* first = entries_.data();
  // Compared as addresses: a foreign pointer must not be dereferenced.
  auto addr = reinterpret_cast<uintptr_t>(p);
  auto lo = reinterpret_cast<uintptr_t>(first);
  auto hi = reinterpret_cast<uintptr_t>(first + entries_.size());
  return addr >= lo && addr < hi && (addr - lo) % sizeof(QvResourceEntry) == 0;
}

// One pass keeps the earliest match of each rank, so among duplicates the first in the index wins;
// the choice is made after the loop. The result points into entries_.
const QvResourceEntry* QvResourceBlob::Find(const QvResId& type, const QvResId& name, WORD language,
                                            DWORD* err) const {
  if (entries_.empty()) {
    *err = ERROR_RESOURCE_DATA_NOT_FOUND;
    return nullptr;
  }
  bool typeSeen = false;
  const QvResourceEntry* exact = nullptr;
  const QvResourceEntry* primary = nullptr;
  const QvResourceEntry* neutral = nullptr;
  const QvResourceEntry* english = nullptr;
  const QvResourceEntry* first = nullptr;
  for (const QvResourceEntry& e : entries_) {
    if (!e.type.Matches(type)) continue;
    typeSeen = true;
    if (!e.name.Matches(name)) continue;
    if (!first) first = &e;
    if (e.language == language && !exact) exact = &e;
    // The low 10 bits are the primary language: 0x0809 and 0x0409 both give 0x009, so a request
    // for British English can be met by US English.
    if ((e.language & 0x3ff) == (language & 0x3ff) && !primary) primary = &e;
    if (e.language == kLangNeutral && !neutral) neutral = &e;
    if (e.language == kLangEnglishUs && !english) english = &e;
  }
  if (!first) {
    *err = typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
  }
  const QvResourceEntry* found = nullptr;
  // A neutral request always finds something here, since first is set. A specific one does not
  // fall back to English: 0x0407 against a lone 0x0409 entry ends in
  // ERROR_RESOURCE_LANG_NOT_FOUND.
  if (language == kLangNeutral) found = neutral ? neutral : english ? english : first;
  else found = exact ? exact : primary ? primary : neutral;
  if (!found) *err = ERROR_RESOURCE_LANG_NOT_FOUND;
  return found;
}

bool QvStringFromBlock(const uint8_t* block, size_t size, UINT index, const WCHAR** text, int* length) {
  if (index >= qvres::kStringsPerBlock) return false;
  size_t pos = 0;
  // Strings lie end to end, each a 16-bit length and then its text, so reaching one means stepping
  // over those before it. With lengths 0 and 2, index 1 skips 2 bytes, reads its length at 2 and
  // returns the text at 4. An empty string succeeds with length 0.
  for (UINT i = 0;; ++i) {
    if (pos + 2 > size) return false;
    const size_t len = Le16(block + pos);
    pos += 2;
    // Dividing the bytes left avoids overflow, and pos cannot exceed size here because of the
    // check above.
    if (len > (size - pos) / 2) return false;
    if (i == index) {
      *text = reinterpret_cast<const WCHAR*>(block + pos);
      *length = static_cast<int>(len);
      return true;
    }
    pos += len * 2;
  }
}
