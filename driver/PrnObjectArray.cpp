// The record array and the printer-object collection with its stored form.
#include "driver/PrnObjectArray.h"

#include <algorithm>
#include <cstring>

// Stores fixed-size records as raw bytes in one contiguous block, and adds named-record lookup,
// free-id search, a stored blob form and a three-way merge on top. The base class does the bounds
// checks, growth and archive transfer; the derived class interprets parts of a record, namely its
// text fields, the id at byte 4 and the name at byte 8. Additions go through AddRecord and
// SetAtGrow to SetSize, which may move the block, so record pointers do not outlive growth.
// Records are copied with memcpy, so they must be plain data without owned pointers.
IMPLEMENT_DYNAMIC(CSizedArray, CObject)
IMPLEMENT_DYNAMIC(CPrnObjectArray, CSizedArray)

namespace {

// Assembles the value byte by byte, lowest first, so it needs no alignment and does not depend on
// the machine's byte order: 10 01 00 00 (hex) gives 0x110.
uint32_t ReadU32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CSizedArray

CSizedArray::CSizedArray(int recordSize) : m_nRecordSize(recordSize) {
  // Later code divides by the record size and multiplies counts by it, so it must be positive from
  // the start.
  if (recordSize <= 0) AfxThrowInvalidArgException();
}

CSizedArray::~CSizedArray() = default;

CSizedArray::CSizedArray(const CSizedArray& other) : CObject(other), m_nRecordSize(other.m_nRecordSize), m_nGrowBy(other.m_nGrowBy) {
  *this = other;
}

CSizedArray& CSizedArray::operator=(const CSizedArray& other) {
  if (this == &other) return *this;
  // The record size is fixed for the life of an array; assignment only accepts an array with the
  // same layout.
  if (other.m_nRecordSize != m_nRecordSize) AfxThrowInvalidArgException();
  SetSize(other.m_nSize);
  if (m_nSize) std::memcpy(m_pData.get(), other.m_pData.get(), static_cast<size_t>(m_nSize) * static_cast<size_t>(m_nRecordSize));
  return *this;
}

// Tests against the capacity, not just the records in use. SetAtGrow and InsertAt use it to find
// source records that their own growth or shifting could move.
bool CSizedArray::IsInBlock(const void* p) const {
  if (!m_pData || !p) return false;
  const BYTE* b = static_cast<const BYTE*>(p);
  const BYTE* start = m_pData.get();
  return b >= start && b < start + static_cast<size_t>(m_nMaxSize) * static_cast<size_t>(m_nRecordSize);
}

// Sets the record count. Zero releases the block, while a smaller nonzero count keeps it with its
// capacity for later growth. A negative growBy leaves the growth step as it is.
void CSizedArray::SetSize(int count, int growBy) {
  if (count < 0) AfxThrowInvalidArgException();
  if (growBy >= 0) m_nGrowBy = growBy;
  if (count == 0) {
    m_pData.reset();
    m_nSize = m_nMaxSize = 0;
    return;
  }
  // The product is formed in 64 bits, so a large count cannot wrap around and slip under the
  // limit.
  if (static_cast<int64_t>(count) * m_nRecordSize > kMaxBytes) AfxThrowMemoryException();
  if (!m_pData) {
    // The first allocation is exact, with no spare records, and make_unique fills it with zeros.
    m_pData = QvGuardAllocation([&] { return std::make_unique<BYTE[]>(static_cast<size_t>(count) * static_cast<size_t>(m_nRecordSize)); });
    m_nSize = m_nMaxSize = count;
    return;
  }
  if (count <= m_nMaxSize) {
    m_nSize = count;
    return;
  }
  int64_t step = m_nGrowBy;
  // Without a set step, growth is an eighth of the size, kept between 4 and 1024 records. A full
  // array of 100 growing to 101 gets step 12 and capacity 112.
  if (step == 0) step = std::clamp<int64_t>(m_nSize / 8, 4, 1024);
  int64_t capacity = std::max<int64_t>(count, m_nMaxSize + step);
  // The step may not take the block past the limit that the count itself keeps to.
  capacity = std::min<int64_t>(capacity, kMaxBytes / m_nRecordSize);
  // The new block is obtained before the old one is given up, so a failed allocation leaves the
  // records and their count as they were.
  auto block = QvGuardAllocation([&] { return std::make_unique<BYTE[]>(static_cast<size_t>(capacity) * static_cast<size_t>(m_nRecordSize)); });
  std::memcpy(block.get(), m_pData.get(), static_cast<size_t>(m_nSize) * static_cast<size_t>(m_nRecordSize));
  m_pData = std::move(block);
  m_nMaxSize = static_cast<int>(capacity);
  m_nSize = count;
}

// Raises the capacity to exactly the given number and leaves the count alone; it never shrinks the
// block.
void CSizedArray::Reserve(int capacity) {
  if (capacity <= m_nMaxSize) return;
  if (static_cast<int64_t>(capacity) * m_nRecordSize > kMaxBytes) AfxThrowMemoryException();
  auto block = QvGuardAllocation([&] { return std::make_unique<BYTE[]>(static_cast<size_t>(capacity) * static_cast<size_t>(m_nRecordSize)); });
  if (m_nSize) std::memcpy(block.get(), m_pData.get(), static_cast<size_t>(m_nSize) * static_cast<size_t>(m_nRecordSize));
  m_pData = std::move(block);
  m_nMaxSize = capacity;
}

// Throws for an index outside the records in use, even when it lies within the capacity. The
// pointer is valid only until the block is replaced or released.
BYTE* CSizedArray::GetAt(int index) {
  if (index < 0 || index >= m_nSize) AfxThrowInvalidArgException();
  return RecordPtr(index);
}

const BYTE* CSizedArray::GetAt(int index) const {
  if (index < 0 || index >= m_nSize) AfxThrowInvalidArgException();
  return RecordPtr(index);
}

void CSizedArray::SetAtGrow(int index, const void* record) {
  if (index < 0 || !record) AfxThrowInvalidArgException();
  // The needed count is index + 1, which would overflow an int here.
  if (index == INT32_MAX) AfxThrowMemoryException();
  // A record of this array may move when the block grows: copy it first.
  std::vector<BYTE> own;
  if (IsInBlock(record)) {
    own.assign(static_cast<const BYTE*>(record), static_cast<const BYTE*>(record) + m_nRecordSize);
    record = own.data();
  }
  if (index >= m_nSize) SetSize(index + 1);
  std::memcpy(RecordPtr(index), record, static_cast<size_t>(m_nRecordSize));
}

// Inserts n records before index and shifts the rest back; an index at or past the end extends the
// array to index + n. With 5 records, inserting 2 at index 1 moves records 1 to 4 to positions 3
// to 6.
void CSizedArray::InsertAt(int index, const void* records, int n) {
  if (index < 0 || n < 0 || (n > 0 && !records)) AfxThrowInvalidArgException();
  if (n == 0) return;
  if (static_cast<int64_t>(std::max(index, m_nSize)) + n > INT32_MAX) AfxThrowMemoryException();
  const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(m_nRecordSize);
  std::vector<BYTE> own;
  // The source may be part of this array, and either the reallocation or the shift below could
  // change what it points at.
  if (IsInBlock(records)) {
    own.assign(static_cast<const BYTE*>(records), static_cast<const BYTE*>(records) + bytes);
    records = own.data();
  }
  if (index < m_nSize) {
    const int oldSize = m_nSize;
    SetSize(m_nSize + n);
    // Source and destination overlap when more than n records move, so this must be memmove. It
    // uses the old count, since SetSize has already raised m_nSize.
    std::memmove(RecordPtr(index + n), RecordPtr(index), static_cast<size_t>(oldSize - index) * static_cast<size_t>(m_nRecordSize));
  } else {
    SetSize(index + n);
  }
  std::memcpy(RecordPtr(index), records, bytes);
}

void CSizedArray::RemoveAt(int index, int n) {
  // Comparing n with m_nSize - index avoids the overflow that index + n could cause. Removing 0
  // records at the very end is allowed.
  if (index < 0 || n < 0 || index > m_nSize || n > m_nSize - index) AfxThrowInvalidArgException();
  const int behind = m_nSize - index - n;
  if (behind > 0) std::memmove(RecordPtr(index), RecordPtr(index + n), static_cast<size_t>(behind) * static_cast<size_t>(m_nRecordSize));
  // Only the count drops; the block and its capacity stay, even when no record is left.
  m_nSize -= n;
}

// Stores the count and then the raw records. Loading replaces the contents rather than appending
// to them.
void CSizedArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
    if (m_nSize) ar.Write(m_pData.get(), static_cast<UINT>(static_cast<size_t>(m_nSize) * static_cast<size_t>(m_nRecordSize)));
    return;
  }
  const DWORD_PTR count = ar.ReadCount();
  // Checked by division before any multiplication, so the byte count computed below stays within
  // kMaxBytes.
  if (count > static_cast<DWORD_PTR>(kMaxBytes / m_nRecordSize)) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
  ar.QvCheckReadable(count, static_cast<ULONGLONG>(m_nRecordSize));
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(m_nRecordSize);
  // Read into a separate block first, so an archive that ends early throws while the array still
  // holds its old records.
  std::vector<BYTE> block = QvGuardAllocation([&] { return std::vector<BYTE>(bytes); });
  if (bytes && ar.Read(block.data(), static_cast<UINT>(bytes)) != bytes)
    AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
  SetSize(static_cast<int>(count));
  if (bytes) std::memcpy(m_pData.get(), block.data(), bytes);
}

// ---------------------------------------------------------------------------------------------
// CPrnObjectArray

CPrnObjectArray::CPrnObjectArray(int recordSize, LPCWSTR valueName, std::span<const SPrnTextField> textFields)
    : CSizedArray(recordSize), strValueName(valueName), m_textFields(textFields) {}

CPrnObjectArray::~CPrnObjectArray() = default;

// Copying constructs a full twin, including the value name, the version and the stored blob,
// whereas assignment takes over much less.
CPrnObjectArray::CPrnObjectArray(const CPrnObjectArray& other)
    : CSizedArray(other),
      strValueName(other.strValueName),
      nRecordVersion(other.nRecordVersion),
      bSaved(other.bSaved),
      bUniqueIds(other.bUniqueIds),
      StoredBlob(other.StoredBlob),
      bStoredKnown(other.bStoredKnown),
      m_textFields(other.m_textFields) {}

// Takes over only the records and bSaved. The value name, record version, id rule, stored blob and
// text fields remain those of the target, so it keeps its own storage identity.
CPrnObjectArray& CPrnObjectArray::operator=(const CPrnObjectArray& other) {
  if (this == &other) return *this;
  if (other.m_nRecordSize != m_nRecordSize) AfxThrowInvalidArgException();
  RemoveAll();
  CSizedArray::operator=(other);
  bSaved = other.bSaved;
  return *this;
}

// Zeroes the last character of each text field, so reading a field as a string ends inside it. A
// field of 32 characters at offset 8 ends at byte 72, so bytes 70 and 71 are cleared. Empty fields
// and fields reaching past the record are skipped.
void CPrnObjectArray::TerminateTexts(BYTE* record) const {
  for (const SPrnTextField& f : m_textFields) {
    const size_t end = static_cast<size_t>(f.nOffset) + static_cast<size_t>(f.nChars) * sizeof(WCHAR);
    if (f.nChars == 0 || end > static_cast<size_t>(m_nRecordSize)) continue;
    std::memset(record + end - sizeof(WCHAR), 0, sizeof(WCHAR));
  }
}

// Gives the identity by which MergeOver matches records: the first text field with case folded, up
// to its terminator. Without a usable text field, all bytes form the key, so any change makes a
// different record. The prefixes # and = keep the two kinds of key apart.
std::u16string CPrnObjectArray::RecordKey(const BYTE* record) const {
  std::u16string key;
  if (m_textFields.empty() || static_cast<size_t>(m_textFields[0].nOffset) + 2u * m_textFields[0].nChars >
                                  static_cast<size_t>(m_nRecordSize)) {
    for (int i = 0; i < m_nRecordSize; ++i) key += static_cast<char16_t>(record[i]);
    return u"#" + key;
  }
  const SPrnTextField& f = m_textFields[0];
  for (size_t i = 0; i < f.nChars; ++i) {
    WCHAR c;
    std::memcpy(&c, record + f.nOffset + 2 * i, sizeof c);
    if (c == 0) break;
    key += QvFoldCase(c);
  }
  return u"=" + key;
}

// By default no record may be renumbered, so an id clash makes MergeOver give up.
BOOL CPrnObjectArray::MayTakeNewId(const BYTE*) const { return FALSE; }

// The default leaves the record alone. MergeOver applies this to copies of all three record lists
// before comparing them, and the merged array keeps the resulting form.
void CPrnObjectArray::MergeForm(BYTE*) const {}

// Three-way merge: base is the common starting point, this array holds one set of changes and
// current the other. The result replaces this array's records. Every FALSE is returned before the
// array is touched, so a refused merge leaves it unchanged.
BOOL CPrnObjectArray::MergeOver(const CPrnObjectArray& base, const CPrnObjectArray& current) {
  if (base.m_nRecordSize != m_nRecordSize || current.m_nRecordSize != m_nRecordSize) return FALSE;
  using Record = std::vector<BYTE>;
  auto records = [this](const CPrnObjectArray& a) {
    std::vector<Record> out;
    for (int i = 0; i < a.m_nSize; ++i) {
      out.emplace_back(a.RecordPtr(i), a.RecordPtr(i) + m_nRecordSize);
      MergeForm(out.back().data());
    }
    return out;
  };
  // The records of `from` that `minus` does not hold, counted as a multiset, in `from`'s order.
  auto without = [](const std::vector<Record>& from, std::vector<Record> minus) {
    std::vector<Record> out;
    for (const Record& r : from) {
      // One match cancels one record, so duplicates count: {A, A, B} without {A} leaves {A, B}.
      // The list is passed by value because matches are erased from it.
      const auto at = std::find(minus.begin(), minus.end(), r);
      if (at != minus.end()) minus.erase(at);
      else out.push_back(r);
    }
    return out;
  };
  const std::vector<Record> b = records(base), mine = records(*this), theirs = records(current);
  // Records compare by all their bytes, so an edited record appears twice: its old form as removed
  // and its new form as added, both under the same key if the name is unchanged.
  const std::vector<Record> added = without(mine, b), removed = without(b, mine);
  const std::vector<Record> theyAdded = without(theirs, b), theyRemoved = without(b, theirs);

  auto key = [this](const Record& r) { return RecordKey(r.data()); };
  // The id is the 32-bit value at byte 4; records too short to have one count as id 0.
  auto id = [](const Record& r) {
    int32_t v = 0;
    if (r.size() >= 8) std::memcpy(&v, r.data() + 4, sizeof v);
    return v;
  };
  std::vector<std::u16string> theirKeys;
  for (const auto* list : {&theyAdded, &theyRemoved})
    for (const Record& r : *list) theirKeys.push_back(key(r));
  // A key touched on both sides is a conflict, even if both made the same change, and the merge is
  // refused rather than one side chosen.
  for (const auto* list : {&added, &removed})
    for (const Record& r : *list)
      if (std::find(theirKeys.begin(), theirKeys.end(), key(r)) != theirKeys.end()) return FALSE;
  std::vector<Record> adding = added;
  if (bUniqueIds) {
    // Holds the ids of both sides, so a new number collides neither with their records nor with
    // another addition from here.
    std::vector<int32_t> taken;
    for (const std::vector<Record>* list : {&theirs, static_cast<const std::vector<Record>*>(&adding)})
      for (const Record& r : *list) taken.push_back(id(r));
    for (Record& r : adding) {
      // Only a clash with a record the other side added needs a new id. If both sides start with
      // ids 0 and 1 and each adds id 2, the addition from here becomes 3.
      if (std::none_of(theyAdded.begin(), theyAdded.end(), [&](const Record& t) { return id(t) == id(r); })) continue;
      if (!MayTakeNewId(r.data())) return FALSE;
      int32_t free = 0;
      while (std::find(taken.begin(), taken.end(), free) != taken.end()) ++free;
      std::memcpy(r.data() + 4, &free, sizeof free);
      taken.push_back(free);
    }
  }

  // Their records, with this one's changes in place and its removals gone, then its additions.
  std::vector<Record> merged = theirs;
  for (const Record& r : removed) {
    const auto at = std::find(merged.begin(), merged.end(), r);
    if (at == merged.end()) continue;
    // A removal with an addition under the same key is an edit and keeps its position. Base [A1,
    // B], this [A2, B, C] and current [A1, B, D] give [A2, B, D, C]. A renamed record has a new
    // key, so it leaves its place and goes to the end.
    const auto change = std::find_if(adding.begin(), adding.end(), [&](const Record& a) { return key(a) == key(r); });
    if (change != adding.end()) {
      *at = *change;
      adding.erase(change);
    } else {
      merged.erase(at);
    }
  }
  merged.insert(merged.end(), adding.begin(), adding.end());
  RemoveAll();
  for (const Record& r : merged) AddRecord(r.data());
  return TRUE;
}

void CPrnObjectArray::Serialize(CArchive& ar) {
  CSizedArray::Serialize(ar);
  // Loaded bytes may lack terminators, so each text field is closed before anyone reads it as a
  // string.
  if (ar.IsLoading())
    for (int i = 0; i < m_nSize; ++i) TerminateTexts(RecordPtr(i));
}

// Works in two steps: with a null buffer it returns the bytes needed, otherwise it fills the
// buffer and returns 1, not a size. The buffer must have at least the size from the first step.
// The header numbers are little-endian; the records follow as they are in memory.
size_t CPrnObjectArray::ToBlob(BYTE* out) const {
  const size_t bytes = static_cast<size_t>(m_nSize) * static_cast<size_t>(m_nRecordSize);
  if (!out) return kBlobHeaderSize + bytes;
  WriteU32(out, static_cast<uint32_t>(kBlobHeaderSize));
  WriteU32(out + 4, static_cast<uint32_t>(nRecordVersion));
  WriteU32(out + 8, static_cast<uint32_t>(m_nRecordSize));
  WriteU32(out + 12, static_cast<uint32_t>(m_nSize));
  if (bytes) std::memcpy(out + kBlobHeaderSize, m_pData.get(), bytes);
  return 1;
}

std::vector<BYTE> CPrnObjectArray::ToBlob() const {
  std::vector<BYTE> blob = QvGuardAllocation([&] { return std::vector<BYTE>(ToBlob(nullptr)); });
  ToBlob(blob.data());
  return blob;
}

// Appends the stored records to those already present. An empty value is valid and adds nothing.
// Each FALSE comes before the first record is added.
BOOL CPrnObjectArray::FromBlob(const BYTE* blob, size_t size) {
  if (size == 0) return TRUE;
  if (size < kBlobHeaderSize || !blob) return FALSE;
  SPrnBlobHeader header;
  header.nHeaderSize = ReadU32(blob);
  header.nVersion = ReadU32(blob + 4);
  header.nRecordSize = ReadU32(blob + 8);
  header.nCount = ReadU32(blob + 12);
  // A record size of 0 would promise records without end.
  if (header.nRecordSize == 0) return FALSE;

  // Only the records that lie wholly inside the blob count.
  const uint64_t present = (static_cast<uint64_t>(size) - kBlobHeaderSize) / header.nRecordSize;
  // The header's count is only an upper bound. If it says 10 records of 100 bytes but 350 bytes
  // follow the header, 3 are read and the partial fourth is ignored.
  const uint64_t count = std::min<uint64_t>(header.nCount, present);
  if (count == 0) return TRUE;
  // Uses this array's record size, because each stored record takes that much room here however
  // short its stored form is.
  if ((static_cast<uint64_t>(m_nSize) + count) * static_cast<uint64_t>(m_nRecordSize) > static_cast<uint64_t>(kMaxBytes)) return FALSE;

  // Room for all records is made up front, so the loop does not reallocate for each addition.
  Reserve(m_nSize + static_cast<int>(count));
  // Stored records may be shorter or longer than today's. A shorter one leaves the tail zero, as
  // scratch is cleared for each record; a longer one loses its excess bytes.
  const size_t copy = std::min<size_t>(header.nRecordSize, static_cast<size_t>(m_nRecordSize));
  std::vector<BYTE> scratch(static_cast<size_t>(m_nRecordSize));
  for (uint64_t i = 0; i < count; ++i) {
    const BYTE* stored = blob + kBlobHeaderSize + i * header.nRecordSize;
    std::fill(scratch.begin(), scratch.end(), BYTE(0));
    if (header.nVersion == static_cast<uint32_t>(nRecordVersion)) std::memcpy(scratch.data(), stored, copy);
    else ConvertRecord(scratch.data(), stored, header);
    TerminateTexts(scratch.data());
    AddRecord(scratch.data());
  }
  return TRUE;
}

// Called when the stored version differs from nRecordVersion. This form copies the common leading
// bytes, which suits layouts that differ only at the end; dest arrives zeroed and the caller
// terminates the texts afterwards.
void CPrnObjectArray::ConvertRecord(BYTE* dest, const BYTE* stored, const SPrnBlobHeader& header) {
  std::memcpy(dest, stored, std::min<size_t>(header.nRecordSize, static_cast<size_t>(m_nRecordSize)));
}

// Returns the lowest id from first to last that no record uses, or first - 1 when the range is
// full. Records shorter than 8 bytes carry no id, so first is then free.
int CPrnObjectArray::FindFreeId(int first, int last) const {
  std::vector<int> ids;
  if (m_nRecordSize >= 8) {
    ids.reserve(static_cast<size_t>(m_nSize));
    for (int i = 0; i < m_nSize; ++i) {
      int id;
      std::memcpy(&id, RecordPtr(i) + 4, sizeof id);
      if (id >= first && id <= last) ids.push_back(id);
    }
  }
  std::sort(ids.begin(), ids.end());
  // Kept in 64 bits so that it can step past last even when last is the largest int.
  int64_t candidate = first;
  for (int id : ids) {
    if (id > candidate) break;
    // With sorted ids the candidate advances only on an exact match, so duplicates do no harm: 1,
    // 2, 2, 4 from first = 1 gives 3.
    if (id == candidate) ++candidate;
  }
  if (candidate <= last) return static_cast<int>(candidate);
  return static_cast<int>(static_cast<int64_t>(first) - 1);
}

// Appends and returns the new index. The record may belong to this same array, since SetAtGrow
// copies it before growing.
int CPrnObjectArray::AddRecord(const void* record) {
  const int index = m_nSize;
  SetAtGrow(index, record);
  return index;
}

// Looks for the name at the fixed offset 8, independent of the text field table, and returns the
// first match ignoring case.
int CPrnObjectArray::FindIndexByName(LPCWSTR name) const {
  if (!name) return -1;
  constexpr size_t kOffset = 8;
  constexpr size_t kChars = 32;
  if (static_cast<size_t>(m_nRecordSize) <= kOffset) return -1;
  // Short records hold fewer characters: a 40-byte record leaves (40 - 8) / 2 = 16, so the copy
  // stays inside the record.
  const size_t chars = std::min(kChars, (static_cast<size_t>(m_nRecordSize) - kOffset) / sizeof(WCHAR));
  WCHAR text[kChars + 1];
  for (int i = 0; i < m_nSize; ++i) {
    // The field may lack its terminator in a record filled by hand: compare a bounded copy.
    std::memcpy(text, RecordPtr(i) + kOffset, chars * sizeof(WCHAR));
    text[chars] = 0;
    if (QvCompareNoCase(text, name) == 0) return i;
  }
  return -1;
}

// The pointer leads into the block itself, so writes change the stored record and growth
// invalidates it.
BYTE* CPrnObjectArray::FindByName(LPCWSTR name) {
  const int index = FindIndexByName(name);
  return index < 0 ? nullptr : RecordPtr(index);
}
