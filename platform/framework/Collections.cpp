// The named collections of the class framework: run-time classes, serialisation, key hashing.
#include "platform/framework/Collections.h"

namespace qv_detail {

UINT HashInteger32(DWORD value) {
  // Park-Miller step over the value taken as a signed 32-bit number.
  LONGLONG v = static_cast<LONG>(value);
  LONGLONG q = v / 127773;
  LONGLONG r = v % 127773;
  LONGLONG h = 16807 * r - 2836 * q;
  if (h < 0) h += 2147483647;
  return static_cast<UINT>(h);
}

UINT HashText(LPCWSTR text) {
  UINT hash = 0;
  if (text)
    while (*text) hash = (hash << 5) + hash + *text++;
  return hash;
}

UINT HashText(LPCWSTR text, size_t length) {
  UINT hash = 0;
  for (size_t i = 0; i < length; ++i) hash = (hash << 5) + hash + text[i];
  return hash;
}

UINT HashBytes(LPCSTR text) {
  UINT hash = 0;
  if (text)
    while (*text) hash = (hash << 5) + hash + static_cast<BYTE>(*text++);
  return hash;
}

}  // namespace qv_detail

IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)

// The number arrays store the count and then the elements little-endian, one after the other.
void CByteArray::Serialize(CArchive& ar) { CArray::Serialize(ar); }
void CWordArray::Serialize(CArchive& ar) { CArray::Serialize(ar); }
void CDWordArray::Serialize(CArchive& ar) { CArray::Serialize(ar); }
void CStringArray::Serialize(CArchive& ar) { CArray::Serialize(ar); }

// Pointers cannot be stored; objects would need the archive's object tags.
void CObArray::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CObList::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapStringToPtr::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapStringToOb::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapPtrToPtr::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapPtrToWord::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapWordToPtr::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
