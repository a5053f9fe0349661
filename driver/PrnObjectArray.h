// Collections of printer objects: CSizedArray (raw records of a size fixed at construction),
// CPrnObjectArray (a collection stored as one binary printer-data value: a 16-byte header and the
// records) and CTypedPrnObjectArray (the collection over one record type).
//
// Stored form (the collection blob), little-endian:
//   u32 header size (16), u32 record version (256), u32 record size, u32 record count,
//   then count x record size bytes of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Win.h"

// An array of raw records of one size. Records that become part of the count are not cleared.
// A bad index or range raises CInvalidArgException; a block beyond kMaxBytes raises
// CMemoryException.
class CSizedArray : public CObject {
  DECLARE_DYNAMIC(CSizedArray)

 public:
  // Blocks are limited so that a collection and its 16-byte header fit a 31-bit value size.
  static constexpr int64_t kMaxBytes = 0x7FFFFFFF - 16;

  // recordSize must be above 0 (CInvalidArgException otherwise).
  explicit CSizedArray(int recordSize);
  ~CSizedArray() override;
  CSizedArray(const CSizedArray& other);
  CSizedArray& operator=(const CSizedArray& other);

  // growBy >= 0 replaces the grow-by step first. Count 0 frees the block. Without a block,
  // exactly count records are allocated; within the capacity only the count changes; above it
  // the capacity becomes max(count, capacity + step), a step of 0 meaning count / 8 in 4..1024.
  void SetSize(int count, int growBy = -1);
  int GetSize() const { return m_nSize; }
  int GetCapacity() const { return m_nMaxSize; }
  int GetRecordSize() const { return m_nRecordSize; }
  // Address of a record; valid until the array changes.
  BYTE* GetAt(int index);
  const BYTE* GetAt(int index) const;
  // Grows the count to index + 1 when needed, then copies one record to index.
  void SetAtGrow(int index, const void* record);
  // Inserts n records at index (moving the later ones up), or grows to index + n when index is
  // at or past the count.
  void InsertAt(int index, const void* records, int n);
  void RemoveAt(int index, int n = 1);
  void RemoveAll() { SetSize(0); }

  // The count in the archive's count encoding, then the records as raw bytes. Loading refuses a
  // count that the archive cannot hold before anything is allocated and leaves the array as it
  // was when the archive throws.
  void Serialize(CArchive& ar) override;

 protected:
  BYTE* RecordPtr(int index) const { return m_pData.get() + static_cast<size_t>(index) * static_cast<size_t>(m_nRecordSize); }
  // Makes room for capacity records without changing the count.
  void Reserve(int capacity);
  // True when p points into this array's block (a record passed from the array itself).
  bool IsInBlock(const void* p) const;

  int m_nRecordSize;
  std::unique_ptr<BYTE[]> m_pData;
  int m_nSize = 0;
  int m_nMaxSize = 0;
  int m_nGrowBy = 0;
};

// A text field inside a record: byte offset and capacity in characters (terminator included).
struct SPrnTextField {
  uint16_t nOffset;
  uint16_t nChars;
};

// The header of a stored collection.
struct SPrnBlobHeader {
  uint32_t nHeaderSize;
  uint32_t nVersion;
  uint32_t nRecordSize;
  uint32_t nCount;
};
static_assert(sizeof(SPrnBlobHeader) == 16);

// A printer-object collection: records, the name of the printer-data value that stores it, the
// record version and the saved flag (1 when the printer data holds the collection as it is).
class CPrnObjectArray : public CSizedArray {
  DECLARE_DYNAMIC(CPrnObjectArray)

 public:
  static constexpr int kRecordVersion = 256;
  static constexpr size_t kBlobHeaderSize = 16;

  // textFields: the record's text fields, whose last character is forced to a terminator when
  // records come from stored data.
  CPrnObjectArray(int recordSize, LPCWSTR valueName, std::span<const SPrnTextField> textFields = {});
  ~CPrnObjectArray() override;
  CPrnObjectArray(const CPrnObjectArray& other);
  // Empties the collection, copies the other one's records and takes over its saved flag; the
  // value name and record version stay. Collections of another record size are refused
  // (CInvalidArgException).
  CPrnObjectArray& operator=(const CPrnObjectArray& other);

  // Loading also forces the terminators of the text fields.
  void Serialize(CArchive& ar) override;

  // Without output: the blob size, 16 + count x record size. With output (at least that many
  // bytes): writes the blob and returns 1.
  virtual size_t ToBlob(BYTE* out) const;
  // Appends the stored records that lie wholly inside the blob (padded or cut to the record
  // size). 1 on success and for size 0; 0 (nothing added) for a blob shorter than the header,
  // a stored record size of 0, or records that would not fit kMaxBytes.
  virtual BOOL FromBlob(const BYTE* blob, size_t size);
  // The smallest id in first..last that no record carries at byte 4; first - 1 when all are.
  virtual int FindFreeId(int first, int last) const;
  // Fills dest (zeroed, record size bytes) from a stored record of another version; copies at
  // most the smaller of the two record sizes.
  virtual void ConvertRecord(BYTE* dest, const BYTE* stored, const SPrnBlobHeader& header);

  // The whole blob.
  std::vector<BYTE> ToBlob() const;
  // Appends a copy of the record; returns its index.
  int AddRecord(const void* record);
  // The first record whose name (the 32-character text at byte 8) equals the text ignoring
  // case; -1 / null when none.
  int FindIndexByName(LPCWSTR name) const;
  BYTE* FindByName(LPCWSTR name);

  // Applies this collection's changes since `base` (the records as they were read) to
  // `current` (the records stored now) and takes the result: the records this one added,
  // changed or removed, over the other's additions and changes. FALSE, with nothing changed,
  // when both changed or removed a record of one name (RecordKey), or (bUniqueIds) both added
  // records of one id and this one's may not take another (MayTakeNewId): one that may takes
  // the smallest id no record holds.
  BOOL MergeOver(const CPrnObjectArray& base, const CPrnObjectArray& current);

  CStringW strValueName;
  int nRecordVersion = kRecordVersion;
  int bSaved = 1;
  // The ids (byte 4) name objects in the printer: two records must not share one.
  int bUniqueIds = 0;
  // The stored value the records were read from or last saved as (empty: there was none), and
  // whether it is known: a save over a value that changed since merges (CDev::SaveObjectArray).
  // Not given by operator=: a dialog's copy given back keeps the device's.
  std::vector<BYTE> StoredBlob;
  int bStoredKnown = 0;

 protected:
  // Terminates every text field of one record.
  void TerminateTexts(BYTE* record) const;
  // What names a record in a merge: its first text field folded to one case, or all its bytes.
  virtual std::u16string RecordKey(const BYTE* record) const;
  // Whether a record this collection added may take another id in a merge, where the other save
  // added one of the same id (bUniqueIds): one the printer does not hold under its id yet.
  virtual BOOL MayTakeNewId(const BYTE* record) const;
  // A record as a merge compares it: the bytes that are no part of what the record is (an id
  // numbered again at every load) set alike. The records a merge keeps are in this form too.
  virtual void MergeForm(BYTE* record) const;

  std::span<const SPrnTextField> m_textFields;
};

// The record layouts name their text fields for the collection through this trait; a record
// without one has none.
template <class T>
struct SPrnRecordTexts {
  static constexpr std::span<const SPrnTextField> Fields() { return {}; }
};

// The collection over one record type.
template <class T>
class CTypedPrnObjectArray : public CPrnObjectArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>, "records are raw bytes");

 public:
  explicit CTypedPrnObjectArray(LPCWSTR valueName)
      : CPrnObjectArray(static_cast<int>(sizeof(T)), valueName, SPrnRecordTexts<T>::Fields()) {}
  CTypedPrnObjectArray(const CTypedPrnObjectArray&) = default;
  CTypedPrnObjectArray& operator=(const CTypedPrnObjectArray& other) {
    CPrnObjectArray::operator=(other);
    return *this;
  }

  T* GetAt(int index) { return reinterpret_cast<T*>(CSizedArray::GetAt(index)); }
  const T* GetAt(int index) const { return reinterpret_cast<const T*>(CSizedArray::GetAt(index)); }
  T& operator[](int index) { return *GetAt(index); }
  const T& operator[](int index) const { return *GetAt(index); }
  int AddRecord(const T& record) { return CPrnObjectArray::AddRecord(&record); }
  void SetAtGrow(int index, const T& record) { CSizedArray::SetAtGrow(index, &record); }
  void InsertAt(int index, const T* records, int n) { CSizedArray::InsertAt(index, records, n); }
  T* FindByName(LPCWSTR name) { return reinterpret_cast<T*>(CPrnObjectArray::FindByName(name)); }
};
