// Automation types of the layer: the tagged value VARIANT (16 bytes, the value in its last 8),
// length-prefixed strings (BSTR), one-dimensional safe arrays, currency (CY) and dates (DATE),
// the variant functions with the platform's conversion rules, and the framework's automation
// exception. Strings and arrays are allocated from the C heap.
//
// Conversions (VariantChangeType) cover the scalar kinds, strings, booleans, errors, empty and
// null and the two interface kinds:
// - floating values become integers by rounding half to even; a value outside the target's range
//   is DISP_E_OVERFLOW, a negative value into an unsigned kind too;
// - true is -1 (VARIANT_TRUE); any non-zero number is true;
// - numbers become text with the user's decimal separator: doubles with 15 significant digits,
//   floats with 7, currency with up to 4 decimals; booleans as "-1" and "0";
// - text becomes a number when, white space around it aside, it is a sign, digits with at most
//   one decimal separator and an optional exponent; "True" and "False" (any case) also become
//   booleans; anything else is DISP_E_TYPEMISMATCH;
// - dates are days since 1899-12-30 with the time as the fraction; as text "M/D/YYYY" followed
//   by " h:mm:ss AM" or "PM" when there is a time (only the time when the day is 1899-12-30);
//   text does not become a date;
// - null becomes nothing but null; empty becomes 0, "", false or null; an error code, an array
//   or an interface becomes only its own kind (a dispatch pointer also an unknown one);
// - a kind the layer does not know is DISP_E_BADVARTYPE.
#pragma once

#include <cstddef>

#include "platform/framework/Exceptions.h"
#include "platform/types/WinTypes.h"

typedef WORD VARTYPE;
typedef LONG SCODE;
typedef SHORT VARIANT_BOOL;
typedef double DATE;
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005u))
#define DISP_E_BADVARTYPE (static_cast<HRESULT>(0x80020008u))
#define DISP_E_OVERFLOW (static_cast<HRESULT>(0x8002000Au))
#define DISP_E_BADINDEX (static_cast<HRESULT>(0x8002000Bu))
#define DISP_E_ARRAYISLOCKED (static_cast<HRESULT>(0x8002000Du))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;

// The reference-counted interfaces a variant can hold. The layer's dispatch interface has no
// members of its own: a variant only keeps and releases references to it.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
struct IDispatch : IUnknown {
 protected:
  ~IDispatch() = default;
};

// Currency: a 64-bit count of ten-thousandths.
union CY {
  struct {
    ULONG Lo;
    LONG Hi;
  };
  LONGLONG int64;
};
static_assert(sizeof(CY) == 8);

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
static_assert(sizeof(SAFEARRAYBOUND) == 8);

#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_VARIANT 0x0800

// Only one-dimensional arrays are made by the layer; the header's form is the platform's.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
static_assert(offsetof(SAFEARRAY, cbElements) == 4);
static_assert(offsetof(SAFEARRAY, cLocks) == 8);
static_assert(offsetof(SAFEARRAY, pvData) == 16);
static_assert(offsetof(SAFEARRAY, rgsabound) == 24);
static_assert(sizeof(SAFEARRAY) == 32);

struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    PVOID byref;
  };
};
typedef tagVARIANT VARIANT;
typedef VARIANT* LPVARIANT;
typedef VARIANT VARIANTARG;
static_assert(sizeof(VARIANT) == 16);
static_assert(offsetof(VARIANT, vt) == 0);
static_assert(offsetof(VARIANT, wReserved1) == 2);
static_assert(offsetof(VARIANT, llVal) == 8);
static_assert(offsetof(VARIANT, bstrVal) == 8);

// Strings: a 32-bit byte length stands in front of the characters, and a null character after
// them. A null BSTR is the empty string for every function below.
BSTR SysAllocString(LPCOLESTR psz);
BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch);             // pch may be null: cch zeros
BSTR SysAllocStringByteLen(const char* psz, UINT len);       // len bytes, psz may be null
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);
INT SysReAllocString(BSTR* pbstr, LPCOLESTR psz);  // FALSE when out of memory

// Safe arrays. Elements are plain values of 1, 2, 4 or 8 bytes, strings or variants; creation
// of other kinds or of more than one dimension gives null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);  // DISP_E_ARRAYISLOCKED while locked
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);

// Variants.
void VariantInit(VARIANTARG* pvarg);
HRESULT VariantClear(VARIANTARG* pvarg);
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// wFlags are accepted and ignored. On failure the destination is left as it was.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);

// The framework's automation exception: the error code of a failed automation call.
class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

  SCODE m_sc;
};

// E_OUTOFMEMORY is raised as the memory exception, every other code as COleException.
[[noreturn]] void AfxThrowOleException(SCODE sc);
