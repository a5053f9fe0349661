// The class framework's collections: the array, list and hash-map templates, their named
// forms (pointer, object, byte, word, DWORD, UINT and string arrays; pointer, object and string
// lists; string, pointer and word maps) and the typed-pointer wrappers over them.
//
// As the framework's:
// - arrays grow by their grow-by step; a step of 0 means size / 8, limited to 4..1024, and the
//   first block holds max(size, step) elements; new elements are value-initialised (zeroed);
// - positions (POSITION) stay valid until their element is removed; a map's position order
//   follows its hash buckets;
// - hashing of string keys is by code unit (case-sensitive);
// - arrays, lists and maps derive from CObject and serialise through CArchive with a count in
//   the archive's count encoding followed by the elements.
// Unlike the framework's, a bad index or position raises CInvalidArgException instead of
// reading outside, an element passed by reference from the same container stays valid while
// the container grows, and an allocation failure raises CMemoryException.
#pragma once

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/framework/Archive.h"
#include "platform/framework/Exceptions.h"
#include "platform/framework/Object.h"
#include "platform/text/String.h"
#include "platform/types/WinTypes.h"

// An opaque place in a list or a map.
struct QvPositionTag;
// Never points to a real QvPositionTag: a list casts the address of its CNode to it and a map that
// of its CAssoc. A position therefore costs no lookup, and it dangles once its element is deleted.
typedef QvPositionTag* POSITION;
// The all-ones address stands for a walk that has not begun, distinct both from null (finished or
// empty) and from an entry's address. Maps hand it out; CList::Node refuses it.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<LONG_PTR>(-1)))

// ---------------------------------------------------------------------------------------------
// Element helpers: the points where a collection copies, compares, hashes and serialises its
// elements. Specialise them for an element type that needs other rules.

template <class TYPE>
void CopyElements(TYPE* pDest, const TYPE* pSrc, INT_PTR nCount) {
  // Assigns in ascending order, so the destination elements must already be constructed.
  // CArray::Copy and Append call SetSize first for that reason.
  for (INT_PTR i = 0; i < nCount; ++i) pDest[i] = pSrc[i];
}

// The two types may differ: a map with CStringW keys and LPCWSTR arguments compares a CStringW
// with an LPCWSTR here. Keys that compare equal must also give equal HashKey results, or a map
// lookup misses them.
template <class TYPE, class ARG_TYPE>
BOOL CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  return *pElement1 == *pElement2;
}

namespace qv_detail {

// True when the expression compiles for a const element. SerializeElements wants both this and
// ArchiveLoadable, so a type with an operator for one direction only is refused in both.
template <class T>
concept ArchiveStorable = requires(CArchive& ar, const T& value) { ar << value; };
template <class T>
concept ArchiveLoadable = requires(CArchive& ar, T& value) { ar >> value; };

// For 1 the result is 16807. For 127773, q is 1 and r is 0, so h is -2836 and the added modulus
// makes it 2147480811. Zero gives 0, and negative inputs also end up non-negative: -1 gives
// -16807, then 2147466840.
UINT HashInteger32(DWORD value);
// Each step multiplies the running hash by 33 and adds the next code unit, wrapping at 32 bits:
// "ab" gives 97, then 97 * 33 + 98 = 3299. A null pointer hashes to 0, as does empty text.
UINT HashText(LPCWSTR text);
// Gives the same result as the pointer form for text without embedded zeros. With one, this form
// hashes on through to length, while the other stops at the zero.
UINT HashText(LPCWSTR text, size_t length);
// Each char is widened as an unsigned byte, so characters above 127 add a positive amount whether
// or not char is signed.
UINT HashBytes(LPCSTR text);

// The smallest number of bytes that one element occupies in an archive (0 when unknown), used
// to refuse a damaged count before the elements are allocated.
template <class TYPE>
constexpr ULONGLONG MinSerializedSize() {
  // Even an empty string is counted as one byte. Classes derived from CStringW are included; other
  // non-trivial types fall through to 0.
  if constexpr (std::is_base_of_v<CStringW, TYPE> || std::is_same_v<TYPE, std::string>) return 1;
  else if constexpr (std::is_trivially_copyable_v<TYPE>) return sizeof(TYPE);
  else return 0;
}

}  // namespace qv_detail

// Plain data is stored byte for byte; types with archive operators through them; pointers
// and other types cannot be serialised (CNotSupportedException).
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
  // Tested before the element type matters, so for an empty run even a pointer type returns
  // quietly; the exception comes with the first element.
  if (nCount <= 0) return;
  // Must precede the trivially copyable branch: pointers are trivially copyable too, and would
  // otherwise be written out as raw addresses that mean nothing when loaded.
  if constexpr (std::is_pointer_v<TYPE> || std::is_member_pointer_v<TYPE>) {
    AfxThrowNotSupportedException();
  } else if constexpr (std::is_trivially_copyable_v<TYPE>) {
    // In pieces that fit the archive's 32-bit counts.
    BYTE* p = reinterpret_cast<BYTE*>(pElements);
    // Widened before multiplying so the byte count is formed in 64 bits. For 5,000,000,000 bytes
    // the loop makes four pieces of 0x40000000 and a last one of 705,032,704.
    ULONGLONG left = static_cast<ULONGLONG>(nCount) * sizeof(TYPE);
    while (left) {
      UINT piece = static_cast<UINT>(left > 0x40000000 ? 0x40000000 : left);
      if (ar.IsStoring()) {
        // The bytes go out in memory order, so a structure is stored with its padding and its
        // layout becomes part of the file format.
        ar.Write(p, piece);
      } else if (ar.Read(p, piece) != piece) {
        // A short read is an error and not a partial success. Elements filled by earlier pieces
        // keep their loaded values.
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
      }
      p += piece;
      left -= piece;
    }
  } else if constexpr (qv_detail::ArchiveStorable<TYPE> && qv_detail::ArchiveLoadable<TYPE>) {
    // One operator call per element, in index order for both directions, so the reader meets the
    // elements just as the writer left them.
    for (INT_PTR i = 0; i < nCount; ++i) {
      if (ar.IsStoring()) ar << pElements[i];
      else ar >> pElements[i];
    }
  } else {
    AfxThrowNotSupportedException();
  }
}

// Hash of a map key. Integers and pointers: the framework's multiplicative hash (64-bit values
// fold both halves); strings: by code unit, case-sensitive.
template <class ARG_KEY>
UINT HashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  // Takes the length from the string itself, so it agrees with the LPCWSTR branch as long as the
  // text has no embedded zero.
  if constexpr (std::is_base_of_v<CStringW, K>) {
    return qv_detail::HashText(key.GetString(), static_cast<size_t>(key.GetLength()));
  } else if constexpr (std::is_same_v<K, LPCWSTR> || std::is_same_v<K, LPWSTR>) {
    // Text pointers are picked out before the general pointer branch; there they would be hashed
    // by address, and equal texts in different buffers would not find each other.
    return qv_detail::HashText(key);
  } else if constexpr (std::is_same_v<K, LPCSTR> || std::is_same_v<K, LPSTR>) {
    return qv_detail::HashBytes(key);
  } else if constexpr (std::is_pointer_v<K>) {
    // Each 32-bit half is hashed and the results are combined by XOR. Where pointers have 32 bits
    // the upper half is 0, which hashes to 0 and leaves the lower result unchanged.
    ULONGLONG v = static_cast<ULONGLONG>(reinterpret_cast<UINT_PTR>(key));
    return qv_detail::HashInteger32(static_cast<DWORD>(v)) ^ qv_detail::HashInteger32(static_cast<DWORD>(v >> 32));
  } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
    // A 64-bit 5 gives 84035 ^ 0, the same as a 32-bit 5. Two equal halves cancel to 0, as for a
    // 64-bit -1; such keys share a hash and are told apart by CompareElements.
    if constexpr (sizeof(K) > 4) {
      ULONGLONG v = static_cast<ULONGLONG>(key);
      return qv_detail::HashInteger32(static_cast<DWORD>(v)) ^ qv_detail::HashInteger32(static_cast<DWORD>(v >> 32));
    } else {
      return qv_detail::HashInteger32(static_cast<DWORD>(key));
    }
  } else {
    // The condition depends on K, so it fails only when this branch is instantiated for an
    // unsupported key type and not whenever the header is included.
    static_assert(sizeof(K) == 0, "HashKey needs a specialisation for this key type");
    return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// CArray

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  // The array owns its block through a plain pointer, so a member-wise copy would free it twice.
  // Copy and Append duplicate the contents instead.
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;
  ~CArray() override { Release(); }

  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  // -1 for an empty array, which makes a loop running up to and including this bound do nothing.
  INT_PTR GetUpperBound() const { return m_nSize - 1; }
  // Elements the present block holds (the framework keeps this private; shown for diagnostics).
  INT_PTR GetAllocSize() const { return m_nMaxSize; }

  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  void FreeExtra();
  void RemoveAll() { SetSize(0, -1); }

  // References obtained here last only until the block is replaced or the element destroyed:
  // growth past GetAllocSize, FreeExtra and RemoveAll all end them.
  const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[Checked(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  const TYPE& operator[](INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  TYPE& operator[](INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  // Null as long as no block is held. After RemoveAt has taken the last element the block remains,
  // so a non-null result doesn't mean that there are elements.
  const TYPE* GetData() const { return m_pData; }
  TYPE* GetData() { return m_pData; }

  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  // Appends the other array's elements; returns the index of the first one.
  INT_PTR Append(const CArray& src);
  void Copy(const CArray& src);

  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
  void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

  void Serialize(CArchive& ar) override;

 protected:
  // Elements 0 to m_nSize - 1 are constructed; the slots from there to m_nMaxSize are raw memory,
  // which must be constructed before it is assigned to. m_pData is null exactly when m_nMaxSize is
  // 0. A derived class that touches these fields has to keep both rules.
  TYPE* m_pData = nullptr;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  // Zero selects the size-dependent step in SetSize. It survives Release, so an emptied array
  // grows again by the step it was given.
  INT_PTR m_nGrowBy = 0;

 private:
  // The shared gate of the element accessors. The upper limit is m_nSize, not m_nMaxSize, so spare
  // slots in the block can't be reached.
  INT_PTR Checked(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return nIndex;
  }
  static TYPE* Allocate(INT_PTR n) {
    // Dividing the limit, rather than multiplying n, keeps the test itself from overflowing. For
    // DWORD elements it admits up to 2^38 of them.
    if (n <= 0 || static_cast<ULONGLONG>(n) > kMaxBytes / sizeof(TYPE)) AfxThrowMemoryException();
    return QvGuardAllocation([&] { return std::allocator<TYPE>().allocate(static_cast<size_t>(n)); });
  }
  // n must be the count the block was allocated with, as std::allocator requires; callers
  // therefore pass m_nMaxSize and not m_nSize.
  static void Deallocate(TYPE* p, INT_PTR n) {
    if (p) std::allocator<TYPE>().deallocate(p, static_cast<size_t>(n));
  }
  // Destroys just the constructed elements and then frees the whole block. The fields are reset so
  // that the array can be used again, as SetSize(0) relies on.
  void Release() {
    std::destroy(m_pData, m_pData + m_nSize);
    Deallocate(m_pData, m_nMaxSize);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  }
  // Moves the elements into a new block of nNewMax and makes nNewSize of them.
  void Reallocate(INT_PTR nNewMax, INT_PTR nNewSize);
  // A copy of an argument taken before the array changes, for arguments that may refer into it.
  static TYPE CopyOf(ARG_TYPE element) {
    // Default-constructs and then assigns, so TYPE needs a default constructor and assignment from
    // ARG_TYPE, but no constructor taking ARG_TYPE.
    return QvGuardAllocation([&] {
      TYPE value{};
      value = element;
      return value;
    });
  }

  // Blocks above this size are refused outright (a damaged count, never a real array).
  static constexpr ULONGLONG kMaxBytes = ULONGLONG(1) << 40;
};

// Builds the new block completely before touching the fields, so a failed allocation leaves the
// array as it was. Callers pass nNewMax >= nNewSize and nNewMax > 0; Allocate rejects zero.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Reallocate(INT_PTR nNewMax, INT_PTR nNewSize) {
  TYPE* p = Allocate(nNewMax);
  INT_PTR keep = nNewSize < m_nSize ? nNewSize : m_nSize;
  try {
    QvGuardAllocation([&] {
      // The additional elements are constructed before the old ones are moved. If one of their
      // constructors throws, nothing has yet been taken out of the old block.
      std::uninitialized_value_construct(p + keep, p + nNewSize);
      try {
        std::uninitialized_move(m_pData, m_pData + keep, p);
      } catch (...) {
        // uninitialized_move destroys what it had built when it throws, but knows nothing of the
        // tail constructed above, so the tail is destroyed here.
        std::destroy(p + keep, p + nNewSize);
        throw;
      }
    });
  } catch (...) {
    Deallocate(p, nNewMax);
    throw;
  }
  // The moved-from elements are still live objects and need their destructors before the old block
  // goes. Deallocate needs the old m_nMaxSize, so the fields change only afterwards.
  std::destroy(m_pData, m_pData + m_nSize);
  Deallocate(m_pData, m_nMaxSize);
  m_pData = p;
  m_nMaxSize = nNewMax;
  m_nSize = nNewSize;
}

// Growth, shrinking and release all pass through here. Shrinking to a non-zero size keeps the
// block; size 0 frees it. A negative nGrowBy leaves the stored step alone, which is why internal
// callers pass -1.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
  if (nNewSize < 0) AfxThrowInvalidArgException();
  if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
  if (nNewSize == 0) {
    Release();
  } else if (!m_pData) {
    // With a step of 16, a first SetSize(3) allocates 16 slots and constructs 3. With a step of 0
    // it allocates exactly 3.
    Reallocate(nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy, nNewSize);
  } else if (nNewSize <= m_nMaxSize) {
    // The block has room, so only the difference is constructed or destroyed, and references to
    // the remaining elements stay valid.
    if (nNewSize > m_nSize) QvGuardAllocation([&] { std::uninitialized_value_construct(m_pData + m_nSize, m_pData + nNewSize); });
    else std::destroy(m_pData + nNewSize, m_pData + m_nSize);
    m_nSize = nNewSize;
  } else {
    INT_PTR grow = m_nGrowBy;
    // Repeated Add calls with step 0 give blocks of 1, 5, 9 and 13 slots at first. At 800 elements
    // the step is 100, and from 8192 elements on it stays at 1024.
    if (grow == 0) {
      grow = m_nSize / 8;
      grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
    }
    // When adding the step would overflow INT_PTR, the block is made just large enough.
    INT_PTR nNewMax = m_nMaxSize > std::numeric_limits<INT_PTR>::max() - grow ? nNewSize : m_nMaxSize + grow;
    // One step may not suffice: going from a block of 10 to 100 elements with a step of 4 gives
    // 14, which is raised to 100.
    if (nNewMax < nNewSize) nNewMax = nNewSize;
    Reallocate(nNewMax, nNewSize);
  }
}

// Moves the elements to a block of exactly m_nSize slots, so it ends references into the array. An
// array emptied by RemoveAt gives its block back here.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra() {
  if (m_nSize == m_nMaxSize) return;
  if (m_nSize == 0) Release();
  else Reallocate(m_nSize, m_nSize);
}

// Overwrites inside the array and extends it beyond the end. Setting index 5 in an array of 2
// makes the size 6, with value-initialised elements at 2, 3 and 4.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
  if (nIndex < 0) AfxThrowInvalidArgException();
  if (nIndex < m_nSize) {
    m_pData[nIndex] = newElement;
  } else if (nIndex < m_nMaxSize) {
    // No new block: the argument stays where it is.
    SetSize(nIndex + 1, -1);
    m_pData[nIndex] = newElement;
  } else {
    // nIndex + 1 would overflow for the largest index.
    if (nIndex == std::numeric_limits<INT_PTR>::max()) AfxThrowMemoryException();
    // newElement may refer into the block that SetSize is about to free, so its value is secured
    // first and then moved into place.
    TYPE value = CopyOf(newElement);
    SetSize(nIndex + 1, -1);
    m_pData[nIndex] = std::move(value);
  }
}

template <class TYPE, class ARG_TYPE>
INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray& src) {
  INT_PTR nOldSize = m_nSize;
  // Appending to itself needs a separate source: SetSize would also double src.m_nSize, and the
  // copy would then run past the end. The recursion goes one level deep, since copy is a different
  // array.
  if (&src == this) {
    CArray copy;
    copy.Copy(src);
    return Append(copy);
  }
  // Compares by subtraction, as the sum itself could overflow.
  if (src.m_nSize > std::numeric_limits<INT_PTR>::max() - m_nSize) AfxThrowMemoryException();
  SetSize(m_nSize + src.m_nSize, -1);
  QvGuardAllocation([&] { CopyElements<TYPE>(m_pData + nOldSize, src.m_pData, src.m_nSize); });
  return nOldSize;
}

// Replaces the contents but keeps this array's own grow step. Existing elements are assigned over,
// and a block that is already large enough is reused; an empty source frees it.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src) {
  if (&src == this) return;
  SetSize(src.m_nSize, -1);
  QvGuardAllocation([&] { CopyElements<TYPE>(m_pData, src.m_pData, src.m_nSize); });
}

// An index past the end fills the gap with value-initialised elements: inserting 2 copies at 7
// into an array of 5 makes the size 9, with 5 and 6 zeroed.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
  if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
  if (nCount == 0) return;
  // Copied before anything moves, since both the reallocation and the shift below could change
  // what newElement refers to.
  TYPE value = CopyOf(newElement);
  if (nIndex >= m_nSize) {
    if (nIndex > std::numeric_limits<INT_PTR>::max() - nCount) AfxThrowMemoryException();
    SetSize(nIndex + nCount, -1);
  } else {
    if (m_nSize > std::numeric_limits<INT_PTR>::max() - nCount) AfxThrowMemoryException();
    INT_PTR nOldSize = m_nSize;
    SetSize(m_nSize + nCount, -1);
    // The ranges overlap, so the shift runs from the last element down. Inserting 2 at index 1 of
    // [a b c] first resizes to 5, then moves c to 4 and b to 3, leaving 1 and 2 to be overwritten.
    std::move_backward(m_pData + nIndex, m_pData + nOldSize, m_pData + nOldSize + nCount);
  }
  QvGuardAllocation([&] {
    for (INT_PTR i = 0; i < nCount; ++i) m_pData[nIndex + i] = value;
  });
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
  if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
  if (pNewArray->m_nSize == 0) return;
  // Works from a copy, as this array's elements and size change while the gap is opened.
  if (pNewArray == this) {
    CArray copy;
    copy.Copy(*this);
    InsertAt(nStartIndex, &copy);
    return;
  }
  // Opens the gap by inserting the first element m_nSize times, which reuses the checks and the
  // shift of the other overload. The loop then starts at 1 because slot 0 already holds its value.
  InsertAt(nStartIndex, pNewArray->m_pData[0], pNewArray->m_nSize);
  QvGuardAllocation([&] {
    for (INT_PTR i = 1; i < pNewArray->m_nSize; ++i) m_pData[nStartIndex + i] = pNewArray->m_pData[i];
  });
}

// Closes the gap by moving the tail down and destroys the leftover slots at the end. Removing 2 at
// index 1 of [a b c d e] leaves [a d e]. The block keeps its size, even when nothing remains.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
  // nCount is compared with what is left after nIndex, so the two are never added and can't
  // overflow. Index m_nSize passes with a count of 0.
  if (nIndex < 0 || nCount < 0 || nIndex > m_nSize || nCount > m_nSize - nIndex) AfxThrowInvalidArgException();
  if (nCount == 0) return;
  std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
  std::destroy(m_pData + m_nSize - nCount, m_pData + m_nSize);
  m_nSize -= nCount;
}

// Loading replaces the contents: the array takes the stored size first and its elements are then
// read in place. If the data ends early, the exception leaves the array at the new size.
template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
  } else {
    DWORD_PTR n = ar.ReadCount();
    // Runs before SetSize so that a damaged count is caught while no memory has been claimed for
    // it.
    ar.QvCheckReadable(n, qv_detail::MinSerializedSize<TYPE>());
    // A count above the signed maximum would turn negative in the cast below.
    if (n > static_cast<DWORD_PTR>(std::numeric_limits<INT_PTR>::max()))
      AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    SetSize(static_cast<INT_PTR>(n), -1);
  }
  SerializeElements<TYPE>(ar, m_pData, m_nSize);
}

// ---------------------------------------------------------------------------------------------
// Named arrays.

class CByteArray : public CArray<BYTE, BYTE> {
  // Here and in the number arrays below, ARG_TYPE is the plain value type, so elements are passed
  // by value and can't refer into the block.
  DECLARE_SERIAL(CByteArray)
 public:
  void Serialize(CArchive& ar) override;
};

class CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
 public:
  void Serialize(CArchive& ar) override;
};

class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
 public:
  void Serialize(CArchive& ar) override;
};

// Not serialisable (as the framework's).
class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};

class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
 public:
  // CTypedPtrArray reads this name to learn which pointer type to convert to and from.
  typedef void* BASE_TYPE;
};

// Holds object pointers, not objects. Storing the objects needs the archive's object tags,
// which this layer does not write: Serialize raises CNotSupportedException.
class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_SERIAL(CObArray)
 public:
  typedef CObject* BASE_TYPE;
  // Throws in both directions, even for an empty array, unlike the inherited version, which
  // returns early when there are no elements.
  void Serialize(CArchive& ar) override;
};

class CStringArray : public CArray<CStringW, const CStringW&> {
  // The elements have constructors and destructors, so here the separation of live and raw slots
  // in CArray matters, and loading goes through the archive operators string by string.
  DECLARE_SERIAL(CStringArray)
 public:
  void Serialize(CArchive& ar) override;
};

// An array of TYPE pointers over CPtrArray or CObArray.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
  using Base = typename BASE_CLASS::BASE_TYPE;

 public:
  // The members here hide those of the base; they don't override them. A call through a base
  // reference works on the untyped pointers.
  TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
  // Returns the slot itself under the typed name, so assigning through the result writes the
  // stored pointer. The const access returns a converted copy instead.
  TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, static_cast<Base>(ptr)); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, static_cast<Base>(newElement)); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(static_cast<Base>(newElement)); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) {
    BASE_CLASS::InsertAt(nIndex, static_cast<Base>(newElement), nCount);
  }
  void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) {
    // The const matters for choosing the overload: a const pointer can't convert to void* or
    // CObject*, so this can't be taken for inserting one element.
    BASE_CLASS::InsertAt(nStartIndex, static_cast<const BASE_CLASS*>(pNewArray));
  }
  TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

// ---------------------------------------------------------------------------------------------
// CList: a doubly linked list addressed by POSITION.

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
 protected:
  // Nodes never move once allocated, so element references and positions survive insertions and
  // removals elsewhere in the list.
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  // The block size is the framework's allocation grain; nodes are allocated one by one here.
  explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // The head and tail of an empty list raise CInvalidArgException.
  TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
  TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }
  TYPE RemoveHead();
  TYPE RemoveTail();

  // The head is passed as the position. In an empty list that is null, which InsertBefore takes as
  // "at the head", so no separate case is needed; AddTail does the same with the tail.
  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(Pos(m_pNodeHead), newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(Pos(m_pNodeTail), newElement); }
  void AddHead(CList* pNewList);
  void AddTail(CList* pNewList);
  void RemoveAll();

  POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
  POSITION GetTailPosition() const { return Pos(m_pNodeTail); }
  // Return the element at rPosition and move it to the next (previous) one, null after the last.
  TYPE& GetNext(POSITION& rPosition) { return Step(rPosition, true)->data; }
  const TYPE& GetNext(POSITION& rPosition) const { return Step(rPosition, true)->data; }
  TYPE& GetPrev(POSITION& rPosition) { return Step(rPosition, false)->data; }
  const TYPE& GetPrev(POSITION& rPosition) const { return Step(rPosition, false)->data; }

  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position);

  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement);
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement);

  // The first element equal to searchValue after startAfter (from the head when null); null when none.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const;
  // The position of the element with that index from the head; null when out of range.
  POSITION FindIndex(INT_PTR nIndex) const;

  void Serialize(CArchive& ar) override;

 protected:
  static POSITION Pos(CNode* node) { return reinterpret_cast<POSITION>(node); }
  // Only null and the map's start marker are caught. Otherwise the position must belong to a live
  // element of this list.
  static CNode* Node(POSITION pos) {
    if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return reinterpret_cast<CNode*>(pos);
  }
  static CNode* NonEmpty(CNode* node) {
    if (!node) AfxThrowInvalidArgException();
    return node;
  }
  // The position moves on before the element is returned, so a loop may remove the element it has
  // just been given and carry on.
  static CNode* Step(POSITION& rPosition, bool forward) {
    CNode* node = Node(rPosition);
    rPosition = Pos(forward ? node->pNext : node->pPrev);
    return node;
  }
  // The arguments run previous, next, while CNode lists next first; the initialiser swaps them.
  // The neighbours aren't touched here, so a failure leaves the list unchanged, and the half-made
  // node is deleted.
  CNode* NewNode(CNode* pPrev, CNode* pNext, ARG_TYPE element) {
    // The value is copied before anything is linked, so an argument from this list is safe.
    CNode* node = QvGuardAllocation([&] { return new CNode{pNext, pPrev, TYPE{}}; });
    try {
      QvGuardAllocation([&] { node->data = element; });
    } catch (...) {
      delete node;
      throw;
    }
    return node;
  }

  // Head and tail are both null or both set. The head's pPrev and the tail's pNext are null, and
  // m_nCount equals the number of linked nodes.
  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
};

// The successor is read before the node is deleted, as it can't be read afterwards.
template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAll() {
  for (CNode* node = m_pNodeHead; node;) {
    CNode* next = node->pNext;
    delete node;
    node = next;
  }
  m_pNodeHead = m_pNodeTail = nullptr;
  m_nCount = 0;
}

// The new node is complete before any link changes. The link that led to the old node is then
// redirected, or the head if there was no predecessor.
template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertBefore(POSITION position, ARG_TYPE newElement) {
  if (!position) {
    CNode* node = NewNode(nullptr, m_pNodeHead, newElement);
    // In an empty list the new node becomes the tail as well.
    if (m_pNodeHead) m_pNodeHead->pPrev = node;
    else m_pNodeTail = node;
    m_pNodeHead = node;
    ++m_nCount;
    return Pos(node);
  }
  // Every insertion with a non-null position has a node to its right, so the tail can't change on
  // this path.
  CNode* old = Node(position);
  CNode* node = NewNode(old->pPrev, old, newElement);
  if (old->pPrev) old->pPrev->pNext = node;
  else m_pNodeHead = node;
  old->pPrev = node;
  ++m_nCount;
  return Pos(node);
}

// The mirror image of InsertBefore: a null position appends, and here it is the head that can't
// change when a position is given.
template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertAfter(POSITION position, ARG_TYPE newElement) {
  if (!position) {
    CNode* node = NewNode(m_pNodeTail, nullptr, newElement);
    if (m_pNodeTail) m_pNodeTail->pNext = node;
    else m_pNodeHead = node;
    m_pNodeTail = node;
    ++m_nCount;
    return Pos(node);
  }
  CNode* old = Node(position);
  CNode* node = NewNode(old, old->pNext, newElement);
  if (old->pNext) old->pNext->pPrev = node;
  else m_pNodeTail = node;
  old->pNext = node;
  ++m_nCount;
  return Pos(node);
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddHead(CList* pNewList) {
  if (!pNewList) AfxThrowInvalidArgException();
  // Walking from the tail keeps the order; a list added to itself doubles once.
  POSITION pos = pNewList->GetTailPosition();
  // The count is taken once, before the loop. Adding [A B] to itself inserts B, then A, giving [A
  // B A B]; without the count the walk would run on into the nodes just added.
  for (INT_PTR n = pNewList->GetCount(); n > 0 && pos; --n) AddHead(pNewList->GetPrev(pos));
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddTail(CList* pNewList) {
  if (!pNewList) AfxThrowInvalidArgException();
  POSITION pos = pNewList->GetHeadPosition();
  for (INT_PTR n = pNewList->GetCount(); n > 0 && pos; --n) AddTail(pNewList->GetNext(pos));
}

// Each side either relinks a neighbour or, at an end, moves the head or tail. Removing the sole
// node takes both else branches and leaves both null.
template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAt(POSITION position) {
  CNode* node = Node(position);
  if (node->pPrev) node->pPrev->pNext = node->pNext;
  else m_pNodeHead = node->pNext;
  if (node->pNext) node->pNext->pPrev = node->pPrev;
  else m_pNodeTail = node->pPrev;
  delete node;
  --m_nCount;
}

// The value is moved out before RemoveAt deletes the node that holds it. An empty list raises
// CInvalidArgException in NonEmpty.
template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveHead() {
  CNode* node = NonEmpty(m_pNodeHead);
  TYPE value = std::move(node->data);
  RemoveAt(Pos(node));
  return value;
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveTail() {
  CNode* node = NonEmpty(m_pNodeTail);
  TYPE value = std::move(node->data);
  RemoveAt(Pos(node));
  return value;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const {
  // Starts behind startAfter, so passing the last result back in finds the next match instead of
  // the same one. Starting after the tail gives null.
  CNode* node = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
  for (; node; node = node->pNext)
    if (CompareElements<TYPE, std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>>(&node->data, &searchValue)) return Pos(node);
  return nullptr;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::FindIndex(INT_PTR nIndex) const {
  if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
  // Walks from the head, so the cost grows with the index; a loop over the whole list does better
  // with GetNext.
  CNode* node = m_pNodeHead;
  while (nIndex--) node = node->pNext;
  return Pos(node);
}

// Stores the same layout as an array: the count, then the elements from head to tail. Loading
// appends to what the list already holds, and elements read before a failure stay in it.
template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
    for (CNode* node = m_pNodeHead; node; node = node->pNext) SerializeElements<TYPE>(ar, &node->data, 1);
  } else {
    DWORD_PTR n = ar.ReadCount();
    ar.QvCheckReadable(n, qv_detail::MinSerializedSize<TYPE>());
    for (DWORD_PTR i = 0; i < n; ++i) {
      TYPE value{};
      SerializeElements<TYPE>(ar, &value, 1);
      AddTail(value);
    }
  }
}

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  typedef void* BASE_TYPE;
  explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// Object pointers; Serialize raises CNotSupportedException (see CObArray).
class CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  typedef CObject* BASE_TYPE;
  explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
  void Serialize(CArchive& ar) override;
};

class CStringList : public CList<CStringW, const CStringW&> {
  // No Serialize of its own: CList's is used, which passes each string through the archive
  // operators.
  DECLARE_SERIAL(CStringList)
 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
  using Base = typename BASE_CLASS::BASE_TYPE;

 public:
  explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  // The non-const form gives access to the stored pointer itself, the const form only a converted
  // copy.
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(static_cast<Base>(newElement)); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(static_cast<Base>(newElement)); }
  // Both a list and an element overload could accept this pointer. The conversion to CList* is
  // preferred because CList is a nearer base than CObject, and a base pointer ranks above void*,
  // so the lists are joined.
  void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
  void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
  TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
  TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
  TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, static_cast<Base>(newElement)); }
  POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, static_cast<Base>(newElement)); }
  POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, static_cast<Base>(newElement)); }
  POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const {
    return BASE_CLASS::Find(static_cast<Base>(searchValue), startAfter);
  }
};

// ---------------------------------------------------------------------------------------------
// CMap: a chained hash map. The table (17 buckets unless InitHashTable says otherwise) is made
// at the first insertion; a new key goes to the front of its bucket.

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 public:
  // These names let CTypedPtrMap convert its typed keys and values to what the underlying map
  // stores and accepts.
  typedef KEY BASE_KEY;
  typedef ARG_KEY BASE_ARG_KEY;
  typedef VALUE BASE_VALUE;
  typedef ARG_VALUE BASE_ARG_VALUE;

  struct CPair {
    // Const because the entry's bucket was chosen from the key's hash; a changed key would no
    // longer be found.
    const KEY key;
    VALUE value;

   protected:
    // Protected so that pairs are built only as part of a CAssoc, which the casts in PGetNextAssoc
    // depend on.
    explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
  };

 protected:
  struct CAssoc : CPair {
    explicit CAssoc(ARG_KEY keyval) : CPair(keyval) {}
    CAssoc* pNext = nullptr;
    // The full hash, not the bucket number. It lets InitHashTable redistribute entries without
    // hashing their keys again and lets Find skip most unequal keys cheaply.
    UINT nHashValue = 0;
  };

 public:
  // The block size is the framework's allocation grain; entries are allocated one by one here.
  explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const;
  const CPair* PLookup(ARG_KEY key) const { return Find(key); }
  CPair* PLookup(ARG_KEY key) { return Find(key); }
  // The value of the key, made (value-initialised) when the key is new.
  VALUE& operator[](ARG_KEY key);
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key);
  void RemoveAll();

  // Null for an empty map.
  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;
  const CPair* PGetFirstAssoc() const { return First(); }
  CPair* PGetFirstAssoc() { return First(); }
  // pAssocRet must be a pair that this map returned, not a copy of one: it is cast back to the
  // CAssoc around it to reach its chain.
  const CPair* PGetNextAssoc(const CPair* pAssocRet) const { return Next(static_cast<const CAssoc*>(pAssocRet)); }
  CPair* PGetNextAssoc(const CPair* pAssocRet) { return Next(static_cast<const CAssoc*>(pAssocRet)); }

  // Sets the number of buckets (a prime a little above the expected count is best). Entries
  // already in the map are moved into the new table.
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

  void Serialize(CArchive& ar) override;

 protected:
  // Bucket and full hash narrow the search, and CompareElements decides. With 17 buckets the
  // integer keys 1 and 18 hash to 16807 and 302526, both in bucket 11, so the stored hash
  // separates them.
  CAssoc* Find(ARG_KEY key) const {
    if (!m_pHashTable) return nullptr;
    UINT hash = HashKey<ARG_KEY>(key);
    for (CAssoc* a = m_pHashTable[hash % m_nHashTableSize]; a; a = a->pNext)
      if (a->nHashValue == hash && CompareElements<KEY, std::remove_cv_t<std::remove_reference_t<ARG_KEY>>>(&a->key, &key)) return a;
    return nullptr;
  }
  CAssoc* First() const {
    if (!m_pHashTable) return nullptr;
    for (UINT b = 0; b < m_nHashTableSize; ++b)
      if (m_pHashTable[b]) return m_pHashTable[b];
    return nullptr;
  }
  // Follows the chain, then scans the buckets after the entry's own. Resizing the table in the
  // middle of a walk changes this order, so entries may be skipped or met twice.
  CAssoc* Next(const CAssoc* a) const {
    if (!a) AfxThrowInvalidArgException();
    if (a->pNext) return a->pNext;
    for (UINT b = a->nHashValue % m_nHashTableSize + 1; b < m_nHashTableSize; ++b)
      if (m_pHashTable[b]) return m_pHashTable[b];
    return nullptr;
  }
  // make_unique zeroes the slots, so every bucket starts as an empty chain. The size is set only
  // after the allocation has succeeded.
  void MakeTable(UINT size) {
    m_pHashTable = QvGuardAllocation([&] { return std::make_unique<CAssoc*[]>(size); });
    m_nHashTableSize = size;
  }

  // Every entry hangs in bucket nHashValue % m_nHashTableSize. The table may be null only while
  // the map is empty; m_nHashTableSize is valid even then and gives the size of the next table.
  std::unique_ptr<CAssoc*[]> m_pHashTable;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
  INT_PTR m_nBlockSize;
};

// Leaves rValue untouched when the key is absent.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Lookup(ARG_KEY key, VALUE& rValue) const {
  CAssoc* a = Find(key);
  if (!a) return FALSE;
  rValue = a->value;
  return TRUE;
}

// Inserts when the key is missing, so reading through it also adds an entry; Lookup and PLookup
// don't. The returned reference stays valid until that entry is removed, as entries aren't
// relocated even by InitHashTable.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
  if (CAssoc* a = Find(key)) return a->value;
  if (!m_pHashTable) MakeTable(m_nHashTableSize);
  UINT hash = HashKey<ARG_KEY>(key);
  // The entry is created before it is linked, so a failure here leaves the chains and the count as
  // they were.
  CAssoc* a = QvGuardAllocation([&] { return new CAssoc(key); });
  a->nHashValue = hash;
  CAssoc*& bucket = m_pHashTable[hash % m_nHashTableSize];
  a->pNext = bucket;
  bucket = a;
  ++m_nCount;
  return a->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
  if (!m_pHashTable) return FALSE;
  UINT hash = HashKey<ARG_KEY>(key);
  // link points at whichever pointer leads to the entry, the bucket slot or a predecessor's pNext,
  // so removing the first entry of a chain needs no special case.
  for (CAssoc** link = &m_pHashTable[hash % m_nHashTableSize]; *link; link = &(*link)->pNext) {
    CAssoc* a = *link;
    if (a->nHashValue == hash && CompareElements<KEY, std::remove_cv_t<std::remove_reference_t<ARG_KEY>>>(&a->key, &key)) {
      *link = a->pNext;
      delete a;
      // Removing the last entry also frees the table. The bucket count is kept, so the next
      // insertion makes a table of the same size.
      if (--m_nCount == 0) RemoveAll();
      return TRUE;
    }
  }
  return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
  if (m_pHashTable) {
    for (UINT b = 0; b < m_nHashTableSize; ++b) {
      for (CAssoc* a = m_pHashTable[b]; a;) {
        CAssoc* next = a->pNext;
        delete a;
        a = next;
      }
    }
  }
  m_pHashTable.reset();
  m_nCount = 0;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
  // The start marker is resolved to the first entry only here. A null position, as left after the
  // last entry, raises CInvalidArgException.
  CAssoc* a = rNextPosition == BEFORE_START_POSITION ? First() : reinterpret_cast<CAssoc*>(rNextPosition);
  if (!a) AfxThrowInvalidArgException();
  // Found before the outputs are written, and the position is updated last, so the entry just
  // returned may be removed before the next call.
  CAssoc* next = Next(a);
  rKey = a->key;
  rValue = a->value;
  rNextPosition = reinterpret_cast<POSITION>(next);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  if (hashSize == 0) AfxThrowInvalidArgException();
  // An empty map has nothing to move. Without bAllocNow only the size is recorded, and operator[]
  // makes the table on the first insertion.
  if (m_nCount == 0) {
    m_pHashTable.reset();
    if (bAllocNow) MakeTable(hashSize);
    m_nHashTableSize = hashSize;
    return;
  }
  std::unique_ptr<CAssoc*[]> old = std::move(m_pHashTable);
  UINT oldSize = m_nHashTableSize;
  try {
    MakeTable(hashSize);
  } catch (...) {
    // The old table was moved out above, so it has to be put back if the new one can't be
    // allocated; the entries would otherwise be lost to the map.
    m_pHashTable = std::move(old);
    m_nHashTableSize = oldSize;
    throw;
  }
  for (UINT b = 0; b < oldSize; ++b) {
    for (CAssoc* a = old[b]; a;) {
      CAssoc* next = a->pNext;
      // Reuses the stored hash. Entries are pushed to the front, so those that share a bucket
      // again come out in reverse order.
      CAssoc*& bucket = m_pHashTable[a->nHashValue % m_nHashTableSize];
      a->pNext = bucket;
      bucket = a;
      a = next;
    }
  }
}

// Writes the count, then key and value by turns, in bucket order. Loading adds to the present
// entries and overwrites the values of keys already there. Since new keys go to the front of their
// bucket, a reloaded map may be walked in another order.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
    for (CAssoc* a = First(); a; a = Next(a)) {
      // SerializeElements takes a non-const pointer because it serves both directions; when
      // storing, it only reads the key.
      SerializeElements<KEY>(ar, const_cast<KEY*>(&a->key), 1);
      SerializeElements<VALUE>(ar, &a->value, 1);
    }
  } else {
    DWORD_PTR n = ar.ReadCount();
    // One entry takes at least the key's and the value's minimum together, so both are counted.
    ar.QvCheckReadable(n, qv_detail::MinSerializedSize<KEY>() + qv_detail::MinSerializedSize<VALUE>());
    for (DWORD_PTR i = 0; i < n; ++i) {
      KEY key{};
      VALUE value{};
      SerializeElements<KEY>(ar, &key, 1);
      SerializeElements<VALUE>(ar, &value, 1);
      (*this)[key] = std::move(value);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Named maps. The pointer maps are not serialisable (as the framework's).

class CMapStringToPtr : public CMap<CStringW, LPCWSTR, void*, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive& ar) override;
};

class CMapStringToString : public CMap<CStringW, LPCWSTR, CStringW, LPCWSTR> {
  // Serialize comes from CMap. Keys are looked up by LPCWSTR and held as CStringW, so the
  // comparison is by text.
  DECLARE_SERIAL(CMapStringToString)
 public:
  explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// Object pointers; Serialize raises CNotSupportedException (see CObArray).
class CMapStringToOb : public CMap<CStringW, LPCWSTR, CObject*, CObject*> {
  DECLARE_SERIAL(CMapStringToOb)
 public:
  explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive& ar) override;
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  // Keys are addresses: HashKey takes its general pointer branch for void*, so equal data at two
  // addresses makes two entries.
  DECLARE_DYNAMIC(CMapPtrToPtr)
 public:
  explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive& ar) override;
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)
 public:
  explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive& ar) override;
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  // A WORD key is below 127773, so its hash is simply 16807 times the key, at most 1,101,446,745.
  // Different keys thus never share a full hash, only a bucket.
  DECLARE_DYNAMIC(CMapWordToPtr)
 public:
  explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
  void Serialize(CArchive& ar) override;
};

namespace qv_detail {
// Pointers go through static_cast, so unrelated classes fail to compile. Anything else, such as a
// WORD key or value, takes the plain conversion.
template <class To, class From>
To PtrCast(From value) {
  if constexpr (std::is_pointer_v<To> && std::is_pointer_v<From>) return static_cast<To>(value);
  else return To(value);
}
}  // namespace qv_detail

// A map whose keys or values are typed pointers, over one of the named maps.
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
  using BaseKey = typename BASE_CLASS::BASE_KEY;
  using BaseArgKey = typename BASE_CLASS::BASE_ARG_KEY;
  using BaseValue = typename BASE_CLASS::BASE_VALUE;

 public:
  explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

  BOOL Lookup(BaseArgKey key, VALUE& rValue) const {
    // The base map needs a reference to its own value type, so the result lands in a local first;
    // rValue is written only when the key was found.
    BaseValue v{};
    if (!BASE_CLASS::Lookup(key, v)) return FALSE;
    rValue = qv_detail::PtrCast<VALUE>(v);
    return TRUE;
  }
  // Gives the map's own slot under the typed name, so assigning to it changes the stored value. A
  // missing key is added, with a null pointer as the value for pointer types.
  VALUE& operator[](BaseArgKey key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(qv_detail::PtrCast<BaseArgKey>(key), qv_detail::PtrCast<BaseValue>(newValue)); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(qv_detail::PtrCast<BaseArgKey>(key)); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    BaseKey k{};
    BaseValue v{};
    // The base call also checks and advances rPosition; if it throws, rKey and rValue keep their
    // old contents.
    BASE_CLASS::GetNextAssoc(rPosition, k, v);
    rKey = qv_detail::PtrCast<KEY>(k);
    rValue = qv_detail::PtrCast<VALUE>(v);
  }
};
