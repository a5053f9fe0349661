// The control library's variant: an automation VARIANT with two kinds of its own, a macro text
// (kind 105, a string that converts as VT_BSTR) and an owned serialisable object (kind 106),
// typed assignment, conversion, comparison, arithmetic with a fixed promotion rule, type names
// and archive storage. CCtlObject is the base of the objects kind 106 holds.
#pragma once

#include "platform/Win.h"
#include "platform/framework/LongBinary.h"

inline constexpr VARTYPE CTL_VT_MACRO = 105;
inline constexpr VARTYPE CTL_VT_OBJECT = 106;
inline constexpr VARTYPE CTL_VT_BYTEARRAY = VT_ARRAY | VT_UI1;  // 8209

class CCtlObject : public CObject {
  DECLARE_DYNCREATE(CCtlObject)
 public:
  CCtlObject() = default;
  // Takes over the state of pSrc, an object of the same class.
  virtual void CopyFrom(const CCtlObject* pSrc);
};

// The library's own errors of variant arithmetic.
class CCtlVariantException : public CException {
  DECLARE_DYNAMIC(CCtlVariantException)
 public:
  enum { strictConversion = 1, badPowerBase = 2, divisionByZero = 3 };
  explicit CCtlVariantException(int code) : m_nCode(code) {}

  int m_nCode;
};

class CCtlVariant : public tagVARIANT {
 public:
  CCtlVariant();
  CCtlVariant(const CCtlVariant& src);
  CCtlVariant(const VARIANT& src);
  CCtlVariant(LPCWSTR text, VARTYPE kind = VT_BSTR);  // kind 105 keeps 105, anything else VT_BSTR
  CCtlVariant(SHORT value, VARTYPE kind = VT_I2);     // VT_BOOL or VT_I2
  CCtlVariant(LONG value, VARTYPE kind = VT_I4);      // VT_ERROR, VT_BOOL or VT_I4
  ~CCtlVariant();

  void Clear();
  // The value as a plain VARIANT owned by the caller; the variant becomes empty. A macro text is
  // handed over as VT_BSTR, an object is deleted and an empty value handed over.
  VARIANT Detach();

  CCtlVariant& operator=(const CCtlVariant& src);
  CCtlVariant& operator=(const VARIANT& src);
  CCtlVariant& operator=(LPCWSTR text);
  CCtlVariant& operator=(const CStringW& text);
  CCtlVariant& operator=(BYTE value);
  CCtlVariant& operator=(SHORT value);
  CCtlVariant& operator=(LONG value);
  CCtlVariant& operator=(LONGLONG value);
  CCtlVariant& operator=(float value);
  CCtlVariant& operator=(double value);
  CCtlVariant& operator=(const CY& value);
  CCtlVariant& operator=(IDispatch* pDispatch);  // gains a reference
  CCtlVariant& operator=(const CByteArray& bytes);
  // The block's first m_dwDataLength bytes as a byte array, the block locked while they are
  // copied; a length beyond the block, or a block that cannot be locked, is refused (the
  // framework's invalid-argument or memory exception) with the variant unchanged.
  CCtlVariant& operator=(const CLongBinary& block);
  CCtlVariant& operator=(const CCtlObject& object);  // a new copy of the object
  void SetDate(DATE value);
  void SetString(LPCWSTR text, VARTYPE kind = VT_BSTR);
  // A byte array of count bytes (at most 2147483647); an existing one-dimensional byte array is
  // kept and re-dimensioned.
  void SetBytes(const BYTE* data, size_t count);

  // Converts pSrc (or the variant itself) into this variant; failures raise COleException.
  void ChangeType(VARTYPE kind, const CCtlVariant* pSrc = nullptr);
  void ChangeTypeStrict(VARTYPE kind, const CCtlVariant* pSrc = nullptr);

  LONG GetLong() const;
  double GetDouble() const;
  LONGLONG GetInt64() const;
  CStringW GetString() const;
  // The kind's name; null for a kind without one.
  LPCSTR GetTypeName() const;
  CCtlObject* GetObject() const { return vt == CTL_VT_OBJECT ? static_cast<CCtlObject*>(byref) : nullptr; }

  bool operator==(const CCtlVariant& other) const;
  bool operator!=(const CCtlVariant& other) const { return !(*this == other); }

  // Arithmetic and logic in place; see the promotion rule in the source.
  void Add(const CCtlVariant& b);
  void Sub(const CCtlVariant& b);
  void Mul(const CCtlVariant& b);
  void Div(const CCtlVariant& b);
  void Pow(const CCtlVariant& b);
  void IntDiv(const CCtlVariant& b);
  void Mod(const CCtlVariant& b);
  void And(const CCtlVariant& b);
  void Or(const CCtlVariant& b);
  void Xor(const CCtlVariant& b);
  void Eqv(const CCtlVariant& b);
  void Imp(const CCtlVariant& b);
  void Not();
  void Eq(const CCtlVariant& b);
  void Ne(const CCtlVariant& b);
  void Lt(const CCtlVariant& b);
  void Gt(const CCtlVariant& b);
  void Le(const CCtlVariant& b);
  void Ge(const CCtlVariant& b);
  void Negate();
  void Abs();

 private:
  void CopyFromVariant(const VARIANT& src);  // into an empty variant
  void SetKindKeeping(VARTYPE kind);         // clears unless the kind is already kind
  void Promote(VARTYPE kind, const CCtlVariant& b, CCtlVariant& right);
  void SetBool(bool value);
};
static_assert(sizeof(CCtlVariant) == sizeof(VARIANT));

// Archive storage: the 16-bit kind, then the value as the kind stores it.
CArchive& operator<<(CArchive& ar, CCtlVariant value);
CArchive& operator>>(CArchive& ar, CCtlVariant& value);
