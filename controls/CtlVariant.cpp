// The control library's variant and serialisable object.
//
// Promotion: each operator converts both operands strictly to one kind first (VT_R8 for the
// arithmetic, comparisons and negation, VT_I4 for integer division, modulo and the bitwise
// operators); the left operand keeps that kind, and the comparisons leave VT_I4 1 or 0 in it.
#include "controls/CtlVariant.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// The value lives in the system VARIANT underneath, with two added kinds, a macro text and an
// owned object, which the system's functions do not know. Clear, Detach, CopyFromVariant and
// ChangeType handle these kinds themselves and leave the rest to the system. Assignments of
// strings and objects build the new value before they clear the old one, and failures leave as
// exceptions. The operators work in place on the left operand after Promote, and the two archive
// operators share one layout that has to match case by case.
IMPLEMENT_DYNCREATE(CCtlObject, CObject)
IMPLEMENT_DYNAMIC(CCtlVariantException, CException)

void CCtlObject::CopyFrom(const CCtlObject* /*pSrc*/) {}

namespace {

// Copies by byte length, so embedded zeros and an odd number of bytes survive. A null string stays
// null and is not treated as a failure.
BSTR CopyBstr(BSTR text) {
  if (!text) return nullptr;
  BSTR copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
  if (!copy) AfxThrowMemoryException();
  return copy;
}

// Copies up to the first zero character, unlike CopyBstr, since a plain pointer carries no length.
BSTR MakeBstr(LPCWSTR text) {
  if (!text) return nullptr;
  BSTR copy = SysAllocString(text);
  if (!copy) AfxThrowMemoryException();
  return copy;
}

void Check(HRESULT hr) {
  if (FAILED(hr)) AfxThrowOleException(hr);
}

// A safe array's element count over every dimension (the layer's arrays have one).
bool SameSafeArray(SAFEARRAY* a, SAFEARRAY* b) {
  // Two missing arrays are equal, a missing and a present one are not. Lower bounds are not
  // compared, and elements are compared as raw bytes, so elements that are pointers match only by
  // address.
  if (!a || !b) return a == b;
  if (a->cDims != b->cDims || a->cbElements != b->cbElements) return false;
  if (a->cDims == 0) return true;
  unsigned long long count = 1;
  for (USHORT d = 0; d < a->cDims; ++d) {
    if (a->rgsabound[d].cElements != b->rgsabound[d].cElements) return false;
    count *= a->rgsabound[d].cElements;
  }
  void* pa = nullptr;
  void* pb = nullptr;
  Check(SafeArrayAccessData(a, &pa));
  const HRESULT hr = SafeArrayAccessData(b, &pb);
  // The first array is already locked here and has to be released before the exception leaves.
  if (FAILED(hr)) {
    SafeArrayUnaccessData(a);
    AfxThrowOleException(hr);
  }
  const size_t bytes = static_cast<size_t>(count * a->cbElements);
  const bool same = bytes == 0 || (pa && pb && std::memcmp(pa, pb, bytes) == 0);
  SafeArrayUnaccessData(b);
  SafeArrayUnaccessData(a);
  return same;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, clearing and copying

CCtlVariant::CCtlVariant() { VariantInit(this); }

// Delegating to the default constructor first gives CopyFromVariant an empty variant to fill. It
// also means the destructor runs if the copy throws.
CCtlVariant::CCtlVariant(const CCtlVariant& src) : CCtlVariant() { CopyFromVariant(src); }

CCtlVariant::CCtlVariant(const VARIANT& src) : CCtlVariant() { CopyFromVariant(src); }

CCtlVariant::CCtlVariant(LPCWSTR text, VARTYPE kind) : CCtlVariant() { SetString(text, kind); }

CCtlVariant::CCtlVariant(SHORT value, VARTYPE kind) : CCtlVariant() {
  if (kind == VT_BOOL) {
    SetBool(value != 0);
  } else {
    vt = VT_I2;
    iVal = value;
  }
}

CCtlVariant::CCtlVariant(LONG value, VARTYPE kind) : CCtlVariant() {
  if (kind == VT_BOOL) {
    SetBool(value != 0);
  } else {
    vt = kind == VT_ERROR ? VT_ERROR : VT_I4;
    lVal = value;
  }
}

CCtlVariant::~CCtlVariant() { Clear(); }

// Frees whatever the variant owns. The two added kinds are released by hand, because VariantClear
// would not free their string or object.
void CCtlVariant::Clear() {
  if (vt == CTL_VT_MACRO) {
    SysFreeString(bstrVal);
  } else if (vt == CTL_VT_OBJECT) {
    delete static_cast<CCtlObject*>(byref);
  } else {
    VariantClear(this);  // a kind the layer does not know holds nothing to free
  }
  // Reset for every branch, so that no freed pointer stays behind and a second Clear does nothing.
  vt = VT_EMPTY;
  llVal = 0;
}

// Hands ownership to the caller, who has to clear the result. A macro text leaves as an ordinary
// VT_BSTR, which the system can free; an object has no such form, so it is destroyed and the
// result is empty.
VARIANT CCtlVariant::Detach() {
  VARIANT out;
  VariantInit(&out);
  if (vt == CTL_VT_OBJECT) {
    Clear();
    return out;
  }
  out = *this;
  if (out.vt == CTL_VT_MACRO) out.vt = VT_BSTR;
  vt = VT_EMPTY;
  llVal = 0;
  return out;
}

// Expects an empty variant, since the macro and object branches overwrite the value without
// freeing it. The kind is set last there, so an exception leaves nothing half owned.
void CCtlVariant::CopyFromVariant(const VARIANT& src) {
  if (src.vt == CTL_VT_MACRO) {
    bstrVal = CopyBstr(src.bstrVal);
    vt = CTL_VT_MACRO;
  } else if (src.vt == CTL_VT_OBJECT) {
    const auto* object = static_cast<const CCtlObject*>(src.byref);
    if (object) {
      // The copy is created through the runtime class, so it has the source's real type. CopyFrom
      // then fills it; the base CopyFrom does nothing, so a class has to override it for its data
      // to be copied.
      std::unique_ptr<CObject> copy(object->GetRuntimeClass()->CreateObject());
      auto* target = dynamic_cast<CCtlObject*>(copy.get());
      if (!target) AfxThrowNotSupportedException();
      target->CopyFrom(object);
      // Ownership passes from the smart pointer to byref, which points to the same object.
      copy.release();
      byref = target;
    }
    vt = CTL_VT_OBJECT;
  } else {
    Check(VariantCopy(this, &src));
  }
}

CCtlVariant& CCtlVariant::operator=(const CCtlVariant& src) { return *this = static_cast<const VARIANT&>(src); }

CCtlVariant& CCtlVariant::operator=(const VARIANT& src) {
  if (&src == this) return *this;
  // Copied first, so that a source owned by this variant (an array element) survives the clear.
  CCtlVariant copy;
  copy.CopyFromVariant(src);
  Clear();
  static_cast<VARIANT&>(*this) = copy;
  // This variant now owns the value, so the temporary is marked empty to keep its destructor from
  // freeing it.
  copy.vt = VT_EMPTY;
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Typed assignment

void CCtlVariant::SetKindKeeping(VARTYPE kind) {
  // An equal kind is kept without clearing, so this suits only kinds that own no memory; for a
  // string or array the old pointer would be lost.
  if (vt == kind) return;
  Clear();
  vt = kind;
}

void CCtlVariant::SetBool(bool value) {
  SetKindKeeping(VT_BOOL);
  // VARIANT_TRUE is -1, not 1, so all bits of the 16-bit field are set.
  boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void CCtlVariant::SetString(LPCWSTR text, VARTYPE kind) {
  // Copied before the clear: the text may point into this variant's own string, and a failed
  // allocation leaves the old value in place.
  BSTR copy = MakeBstr(text);
  Clear();
  vt = kind == CTL_VT_MACRO ? CTL_VT_MACRO : VT_BSTR;
  bstrVal = copy;
}

CCtlVariant& CCtlVariant::operator=(LPCWSTR text) {
  SetString(text, VT_BSTR);
  return *this;
}

CCtlVariant& CCtlVariant::operator=(const CStringW& text) {
  // The explicit length keeps embedded zeros, which the pointer assignment above would cut at.
  BSTR copy = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
  if (!copy) AfxThrowMemoryException();
  Clear();
  vt = VT_BSTR;
  bstrVal = copy;
  return *this;
}

CCtlVariant& CCtlVariant::operator=(BYTE value) {
  SetKindKeeping(VT_UI1);
  llVal = 0;
  bVal = value;
  return *this;
}

CCtlVariant& CCtlVariant::operator=(SHORT value) {
  // A Boolean variant stays Boolean when an integer is assigned: 5 becomes VARIANT_TRUE, not a
  // VT_I2 of 5. The LONG and LONGLONG assignments follow the same rule, while BYTE, float and
  // double change the kind.
  if (vt == VT_BOOL) {
    SetBool(value != 0);
  } else {
    SetKindKeeping(VT_I2);
    llVal = 0;
    iVal = value;
  }
  return *this;
}

CCtlVariant& CCtlVariant::operator=(LONG value) {
  if (vt == VT_BOOL) {
    SetBool(value != 0);
  } else {
    // An error variant likewise keeps its kind, and the number becomes its error code.
    SetKindKeeping(vt == VT_ERROR ? VT_ERROR : VT_I4);
    llVal = 0;
    lVal = value;
  }
  return *this;
}

CCtlVariant& CCtlVariant::operator=(LONGLONG value) {
  if (vt == VT_BOOL) {
    SetBool(value != 0);
  } else {
    SetKindKeeping(VT_I8);
    llVal = value;
  }
  return *this;
}

CCtlVariant& CCtlVariant::operator=(float value) {
  SetKindKeeping(VT_R4);
  llVal = 0;
  fltVal = value;
  return *this;
}

CCtlVariant& CCtlVariant::operator=(double value) {
  SetKindKeeping(VT_R8);
  dblVal = value;
  return *this;
}

// DATE is a typedef of double, so an overloaded assignment could not tell the two apart; hence the
// named method.
void CCtlVariant::SetDate(DATE value) {
  SetKindKeeping(VT_DATE);
  date = value;
}

CCtlVariant& CCtlVariant::operator=(const CY& value) {
  SetKindKeeping(VT_CY);
  cyVal = value;
  return *this;
}

CCtlVariant& CCtlVariant::operator=(IDispatch* pDispatch) {
  // Referenced before the clear: if this variant holds the last reference to the same object,
  // clearing first would destroy it.
  if (pDispatch) pDispatch->AddRef();
  Clear();
  vt = VT_DISPATCH;
  pdispVal = pDispatch;
  return *this;
}

void CCtlVariant::SetBytes(const BYTE* data, size_t count) {
  if (count > 0x7FFFFFFF) AfxThrowInvalidArgException();
  const ULONG n = static_cast<ULONG>(count);
  // An existing one-dimensional byte array is resized in place and keeps its lower bound; any
  // other value is replaced by a new array starting at 0.
  if (vt == CTL_VT_BYTEARRAY && parray && SafeArrayGetDim(parray) == 1 && parray->cbElements == 1) {
    if (parray->rgsabound[0].cElements != n) {
      SAFEARRAYBOUND bound{n, parray->rgsabound[0].lLbound};
      Check(SafeArrayRedim(parray, &bound));
    }
  } else {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, n);
    if (!psa) AfxThrowMemoryException();
    Clear();
    vt = CTL_VT_BYTEARRAY;
    parray = psa;
  }
  void* target = nullptr;
  Check(SafeArrayAccessData(parray, &target));
  // With no bytes, data may be null, as in the empty CLongBinary case, so memcpy is skipped.
  if (n) std::memcpy(target, data, n);
  SafeArrayUnaccessData(parray);
}

CCtlVariant& CCtlVariant::operator=(const CByteArray& bytes) {
  SetBytes(bytes.GetData(), static_cast<size_t>(bytes.GetSize()));
  return *this;
}

CCtlVariant& CCtlVariant::operator=(const CLongBinary& block) {
  if (block.m_dwDataLength == 0) {
    SetBytes(nullptr, 0);
    return *this;
  }
  // The stated length is checked against the real size of the block, so that SetBytes does not
  // read past its end.
  if (!block.m_hData || block.m_dwDataLength > GlobalSize(block.m_hData)) AfxThrowInvalidArgException();
  const void* data = GlobalLock(block.m_hData);
  if (!data) AfxThrowMemoryException();
  // The destructor unlocks the block on every way out, including an exception from SetBytes.
  struct SUnlock {
    HGLOBAL block;
    ~SUnlock() { GlobalUnlock(block); }
  } unlock{block.m_hData};
  SetBytes(static_cast<const BYTE*>(data), block.m_dwDataLength);
  return *this;
}

CCtlVariant& CCtlVariant::operator=(const CCtlObject& object) {
  VARIANT source;
  VariantInit(&source);
  source.vt = CTL_VT_OBJECT;
  // The cast only fits the field's type: CopyFromVariant reads the object as const and clones it.
  // The source is a plain VARIANT without a destructor, so the caller's object is not deleted.
  source.byref = const_cast<CCtlObject*>(&object);
  CCtlVariant copy;
  copy.CopyFromVariant(source);
  Clear();
  static_cast<VARIANT&>(*this) = copy;
  copy.vt = VT_EMPTY;
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Conversion and reading

void CCtlVariant::ChangeType(VARTYPE kind, const CCtlVariant* pSrc) {
  const VARIANT* src = pSrc ? pSrc : this;
  if (src == this && vt == kind) return;
  if (src->vt == CTL_VT_OBJECT || kind == CTL_VT_OBJECT) AfxThrowOleException(DISP_E_TYPEMISMATCH);
  VARIANT view = *src;  // the system's functions see a macro text as the string it is
  if (view.vt == CTL_VT_MACRO) view.vt = VT_BSTR;
  // The conversion goes into a separate result, so a failure leaves this variant unchanged, and
  // the clear below may free the source when source and target are the same.
  VARIANT result;
  VariantInit(&result);
  Check(VariantChangeType(&result, &view, 0, kind == CTL_VT_MACRO ? VT_BSTR : kind));
  Clear();
  static_cast<VARIANT&>(*this) = result;
  if (kind == CTL_VT_MACRO) vt = CTL_VT_MACRO;
}

// The operators read dblVal or lVal directly afterwards, so the kind has to be exactly the one
// asked for.
void CCtlVariant::ChangeTypeStrict(VARTYPE kind, const CCtlVariant* pSrc) {
  ChangeType(kind, pSrc);
  if (vt != kind) throw CCtlVariantException(CCtlVariantException::strictConversion);
}

// Converts in a temporary, so the variant itself keeps its kind. A value that does not fit or does
// not read as a number raises an OLE exception.
LONG CCtlVariant::GetLong() const {
  if (vt == VT_I4) return lVal;
  CCtlVariant tmp;
  tmp.ChangeType(VT_I4, this);
  return tmp.lVal;
}

double CCtlVariant::GetDouble() const {
  if (vt == VT_R8) return dblVal;
  CCtlVariant tmp;
  tmp.ChangeType(VT_R8, this);
  return tmp.dblVal;
}

LONGLONG CCtlVariant::GetInt64() const {
  if (vt == VT_I8) return llVal;
  CCtlVariant tmp;
  tmp.ChangeType(VT_I8, this);
  return tmp.llVal;
}

CStringW CCtlVariant::GetString() const {
  // A null string reads as empty, and the explicit length keeps embedded zeros.
  if (vt == VT_BSTR) return CStringW(bstrVal ? bstrVal : u"", static_cast<int>(SysStringLen(bstrVal)));
  CCtlVariant tmp;
  tmp.ChangeType(VT_BSTR, this);
  return CStringW(tmp.bstrVal ? tmp.bstrVal : u"", static_cast<int>(SysStringLen(tmp.bstrVal)));
}

LPCSTR CCtlVariant::GetTypeName() const {
  switch (vt) {
    case VT_EMPTY: return "Empty";
    case VT_NULL: return "Null";
    case VT_I2:
    case VT_UI2:
    case VT_INT: return "Integer";
    case VT_I4:
    case VT_UI4:
    case VT_UINT: return "Long";
    case VT_R4: return "Single";
    // A 64-bit integer has a name of its own (never "Single").
    case VT_I8: return "LongLong";
    case VT_R8: return "Double";
    case VT_CY: return "Currency";
    case VT_DATE: return "Date";
    case VT_BSTR: return "String";
    case VT_DISPATCH: return "Object";
    case VT_ERROR: return "Error";
    case VT_BOOL: return "Boolean";
    case VT_UNKNOWN: return "Unknown";
    case VT_I1:
    case VT_UI1: return "Byte";
    case CTL_VT_MACRO: return "Macro";
    case CTL_VT_OBJECT: return "CtlObject";
    default: return nullptr;
  }
}

// Compares without conversion: a LONG of 1 and a double of 1.0 are unequal here, while Eq promotes
// both and finds them equal.
bool CCtlVariant::operator==(const CCtlVariant& other) const {
  if (this == &other) return true;
  if (vt != other.vt) return false;
  if ((vt & VT_ARRAY) && !(vt & VT_BYREF)) return SameSafeArray(parray, other.parray);
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I2:
    case VT_BOOL: return iVal == other.iVal;
    case VT_I4:
    case VT_ERROR: return lVal == other.lVal;
    case VT_R4: return fltVal == other.fltVal;
    case VT_R8:
    case VT_DATE: return dblVal == other.dblVal;
    case VT_CY: return cyVal.Lo == other.cyVal.Lo && cyVal.Hi == other.cyVal.Hi;
    case VT_BSTR:
    case CTL_VT_MACRO: {
      // Strings are compared byte by byte, so case matters, and a null string equals an empty one.
      const UINT n = SysStringByteLen(bstrVal);
      return n == SysStringByteLen(other.bstrVal) && (n == 0 || std::memcmp(bstrVal, other.bstrVal, n) == 0);
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: return punkVal == other.punkVal;
    case VT_UI1: return bVal == other.bVal;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Operators

void CCtlVariant::Promote(VARTYPE kind, const CCtlVariant& b, CCtlVariant& right) {
  // The left operand is converted in place first, so if the right one fails, the left has already
  // changed its kind. The right is converted in a copy, which leaves b alone unless b is this
  // variant.
  ChangeTypeStrict(kind);
  right.ChangeTypeStrict(kind, &b);
}

void CCtlVariant::Add(const CCtlVariant& b) {
  // Two strings are joined, but one string with a number is added: "1" and "2" give "12", while
  // "1" and a LONG of 2 give 3.0.
  if (vt == VT_BSTR && b.vt == VT_BSTR) {
    const UINT n1 = SysStringLen(bstrVal), n2 = SysStringLen(b.bstrVal);
    // At most 0x3FFFFFF0 characters, which is 0x7FFFFFE0 bytes, so neither the sum nor the byte
    // count overflows 32 bits.
    if (static_cast<unsigned long long>(n1) + n2 > 0x3FFFFFF0ull) AfxThrowMemoryException();
    BSTR joined = SysAllocStringLen(nullptr, n1 + n2);
    if (!joined) AfxThrowMemoryException();
    if (n1) std::memcpy(joined, bstrVal, n1 * sizeof(WCHAR));
    if (n2) std::memcpy(joined + n1, b.bstrVal, n2 * sizeof(WCHAR));
    // Freed only after both copies, because b may be this same variant.
    SysFreeString(bstrVal);
    bstrVal = joined;
    return;
  }
  CCtlVariant right;
  Promote(VT_R8, b, right);
  dblVal += right.dblVal;
}

void CCtlVariant::Sub(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_R8, b, right);
  dblVal -= right.dblVal;
}

void CCtlVariant::Mul(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_R8, b, right);
  dblVal *= right.dblVal;
}

void CCtlVariant::Div(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_R8, b, right);
  if (right.dblVal == 0) throw CCtlVariantException(CCtlVariantException::divisionByZero);
  dblVal /= right.dblVal;
}

void CCtlVariant::Pow(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_R8, b, right);
  // Written as a negated test so that NaN is refused along with zero and negative bases.
  if (!(dblVal > 0)) throw CCtlVariantException(CCtlVariantException::badPowerBase);
  dblVal = std::pow(dblVal, right.dblVal);
}

void CCtlVariant::IntDiv(const CCtlVariant& b) {
  CCtlVariant right;
  // Both operands become integers before the division, and the quotient is cut toward zero: -7 by
  // 2 gives -3.
  Promote(VT_I4, b, right);
  if (right.lVal == 0) throw CCtlVariantException(CCtlVariantException::divisionByZero);
  // The one quotient outside the 32-bit range.
  if (lVal == INT_MIN && right.lVal == -1) AfxThrowOleException(DISP_E_OVERFLOW);
  lVal /= right.lVal;
}

void CCtlVariant::Mod(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_I4, b, right);
  if (right.lVal == 0) throw CCtlVariantException(CCtlVariantException::divisionByZero);
  // Any number modulo -1 is 0, and answering it here avoids the overflow of INT_MIN % -1. The sign
  // follows the left operand: -7 mod 3 gives -1.
  lVal = right.lVal == -1 ? 0 : lVal % right.lVal;
}

void CCtlVariant::And(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_I4, b, right);
  lVal &= right.lVal;
}

void CCtlVariant::Or(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_I4, b, right);
  lVal |= right.lVal;
}

void CCtlVariant::Xor(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_I4, b, right);
  lVal ^= right.lVal;
}

void CCtlVariant::Eqv(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_I4, b, right);
  // Sets the bits in which both operands agree: 12 and 10 differ in the bits of 6, so the result
  // is ~6 = -7.
  lVal = ~lVal ^ right.lVal;
}

void CCtlVariant::Imp(const CCtlVariant& b) {
  CCtlVariant right;
  Promote(VT_I4, b, right);
  // Clears only the bits that are set on the left and not on the right: 12 and 10 give ~4 = -5.
  lVal = ~lVal | right.lVal;
}

void CCtlVariant::Not() {
  ChangeTypeStrict(VT_I4);
  lVal = ~lVal;
}

// Numeric comparison even for strings: "10" Lt "9" gives 0. The result is taken before the value
// is overwritten, and the kind can be set without a clear because a VT_R8 owns nothing.
#define QV_CTL_COMPARE(name, op)                   \
  void CCtlVariant::name(const CCtlVariant& b) {   \
    CCtlVariant right;                             \
    Promote(VT_R8, b, right);                      \
    const bool holds = dblVal op right.dblVal;     \
    vt = VT_I4;                                    \
    llVal = 0;                                     \
    lVal = holds ? 1 : 0;                          \
  }
QV_CTL_COMPARE(Eq, ==)
QV_CTL_COMPARE(Ne, !=)
QV_CTL_COMPARE(Lt, <)
QV_CTL_COMPARE(Gt, >)
QV_CTL_COMPARE(Le, <=)
QV_CTL_COMPARE(Ge, >=)
#undef QV_CTL_COMPARE

void CCtlVariant::Negate() {
  ChangeTypeStrict(VT_R8);
  dblVal = -dblVal;
}

// Numbers handled here keep their kind, unlike in the other operators; strings, Booleans and the
// like become VT_R8, so a true value of -1 gives 1.0.
void CCtlVariant::Abs() {
  switch (vt) {
    case VT_I1:
      if (static_cast<signed char>(cVal) < 0) cVal = static_cast<CHAR>(-static_cast<int>(static_cast<signed char>(cVal)));
      break;
    case VT_I2:
      if (iVal < 0) iVal = static_cast<SHORT>(-static_cast<int>(iVal));
      break;
    case VT_I4:
    case VT_INT:
      // Subtracting as unsigned avoids signed overflow for the smallest value, which has no
      // positive counterpart and stays as it is.
      if (lVal < 0) lVal = static_cast<LONG>(0u - static_cast<ULONG>(lVal));
      break;
    case VT_R4:
      fltVal = std::fabs(fltVal);
      break;
    case VT_R8:
    case VT_DATE:
      dblVal = std::fabs(dblVal);
      break;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_PTR:
    case VT_SAFEARRAY:
    case VT_LPSTR:
    case VT_LPWSTR:
    case CTL_VT_MACRO:
      ChangeTypeStrict(VT_R8);
      dblVal = std::fabs(dblVal);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Archive storage

namespace {

void ReadExactly(CArchive& ar, void* buffer, UINT n) {
  if (n && ar.Read(buffer, n) != n) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

DWORD ReadLength(CArchive& ar) {
  DWORD n = 0;
  ar >> n;
  ar.QvCheckReadable(n, 1);
  if (n > 0x7FFFFFFF) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
  return n;
}

}  // namespace

// The layout is a 16-bit kind followed by the value; strings, objects and byte arrays put a 32-bit
// byte count before their bytes. Any change here has to be made in the reading operator too.
CArchive& operator<<(CArchive& ar, CCtlVariant value) {
  ar << static_cast<WORD>(value.vt);
  switch (value.vt) {
    case VT_I2:
    case VT_BOOL: ar << static_cast<WORD>(value.iVal); break;
    case VT_I4:
    case VT_ERROR: ar << static_cast<DWORD>(value.lVal); break;
    case VT_R4: ar << value.fltVal; break;
    case VT_R8:
    case VT_DATE: ar << value.dblVal; break;
    case VT_CY: ar << static_cast<DWORD>(value.cyVal.Lo) << static_cast<DWORD>(value.cyVal.Hi); break;
    // 64-bit integers keep their value.
    case VT_I8:
    case VT_UI8: ar << static_cast<ULONGLONG>(value.ullVal); break;
    case VT_UI1: ar << value.bVal; break;
    case VT_BSTR:
    case CTL_VT_MACRO: {
      const UINT n = SysStringByteLen(value.bstrVal);
      ar << static_cast<DWORD>(n);
      if (n) ar.Write(value.bstrVal, n);
      break;
    }
    case CTL_VT_OBJECT: {
      // The object is first serialised to memory, because its length has to precede its bytes.
      // That length lets a reader without an object skip them.
      CMemFile file(1024);
      if (CCtlObject* object = value.GetObject()) {
        CArchive inner(&file, CArchive::store, 4096);
        object->Serialize(inner);
        // Closing flushes the archive's buffer into the file; before that the length below would
        // be too small.
        inner.Close();
      }
      const ULONGLONG n = file.GetLength();
      std::unique_ptr<BYTE, void (*)(void*)> bytes(file.Detach(), std::free);
      ar << static_cast<DWORD>(n);
      if (n) ar.Write(bytes.get(), static_cast<UINT>(n));
      break;
    }
    case CTL_VT_BYTEARRAY: {
      // Every byte of the array, whatever its bounds; a missing array stores no bytes.
      SAFEARRAY* psa = value.parray;
      void* data = nullptr;
      if (!psa || psa->cDims != 1 || FAILED(SafeArrayAccessData(psa, &data))) {
        ar << static_cast<DWORD>(0);
        break;
      }
      const unsigned long long n = static_cast<unsigned long long>(psa->rgsabound[0].cElements) * psa->cbElements;
      const DWORD stored = data && n <= 0x7FFFFFFF ? static_cast<DWORD>(n) : 0;
      try {
        ar << stored;
        if (stored) ar.Write(data, stored);
      } catch (...) {
        SafeArrayUnaccessData(psa);
        throw;
      }
      SafeArrayUnaccessData(psa);
      break;
    }
    default: break;
  }
  return ar;
}

CArchive& operator>>(CArchive& ar, CCtlVariant& value) {
  // An object held before the reading reads itself from the stored bytes.
  std::unique_ptr<CCtlObject> object;
  if (value.vt == CTL_VT_OBJECT) {
    object.reset(value.GetObject());
    // The object now belongs to the local pointer, so the kind is emptied to keep Clear from
    // deleting it.
    value.vt = VT_EMPTY;
    value.llVal = 0;
  }
  value.Clear();
  WORD kind = 0;
  ar >> kind;
  // An unknown kind leaves the variant empty and consumes nothing beyond the kind itself.
  if (kind > CTL_VT_BYTEARRAY) return ar;
  VARIANT loaded;
  VariantInit(&loaded);
  switch (kind) {
    case VT_I2:
    case VT_BOOL: {
      WORD w = 0;
      ar >> w;
      loaded.iVal = static_cast<SHORT>(w);
      break;
    }
    case VT_I4:
    case VT_ERROR: {
      DWORD dw = 0;
      ar >> dw;
      loaded.lVal = static_cast<LONG>(dw);
      break;
    }
    case VT_R4: ar >> loaded.fltVal; break;
    case VT_R8:
    case VT_DATE: ar >> loaded.dblVal; break;
    case VT_CY: {
      DWORD lo = 0, hi = 0;
      ar >> lo >> hi;
      loaded.cyVal.Lo = lo;
      loaded.cyVal.Hi = static_cast<LONG>(hi);
      break;
    }
    case VT_I8:
    case VT_UI8: {
      ULONGLONG v = 0;
      ar >> v;
      loaded.ullVal = v;
      break;
    }
    case VT_UI1: ar >> loaded.bVal; break;
    case VT_BSTR:
    case CTL_VT_MACRO: {
      const DWORD n = ReadLength(ar);
      if (n) {
        BSTR text = SysAllocStringByteLen(nullptr, n);
        if (!text) AfxThrowMemoryException();
        // The loaded VARIANT has no destructor, so a failed read has to free the string here; the
        // byte array case does the same.
        try {
          ReadExactly(ar, text, n);
        } catch (...) {
          SysFreeString(text);
          throw;
        }
        loaded.bstrVal = text;
      }
      break;
    }
    case CTL_VT_OBJECT: {
      const DWORD n = ReadLength(ar);
      std::vector<BYTE> bytes = QvGuardAllocation([&] { return std::vector<BYTE>(n); });
      // Read even when there is no object, so that the archive stands at the next value.
      ReadExactly(ar, bytes.data(), n);
      if (!object) return ar;  // no object to read them: skipped, the variant stays empty
      CMemFile file;
      file.QvAttachReadOnly(bytes.data(), n);
      CArchive inner(&file, CArchive::load, 512);
      object->Serialize(inner);
      // Released only after Serialize has returned: if it throws, the object is deleted and the
      // variant stays empty.
      loaded.byref = object.release();
      break;
    }
    case CTL_VT_BYTEARRAY: {
      const DWORD n = ReadLength(ar);
      SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, n);
      if (!psa) AfxThrowMemoryException();
      try {
        ReadExactly(ar, psa->pvData, n);
      } catch (...) {
        SafeArrayDestroy(psa);
        throw;
      }
      loaded.parray = psa;
      break;
    }
    default: break;  // kinds that store no value load with a zero value
  }
  // The kind and value are handed over last, so an exception during any read leaves the target
  // empty.
  loaded.vt = kind;
  static_cast<VARIANT&>(value) = loaded;
  return ar;
}
