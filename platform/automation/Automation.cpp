// Automation strings, safe arrays, variants and their conversions, and the automation exception.
#include "platform/automation/Automation.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/locale/Locale.h"
#include "platform/text/Format.h"

// Implements automation strings, one-dimensional safe arrays and variants on the C heap, and
// converts variants from one kind to another. A variant can own a string or an array, and an array
// can hold strings or variants, so the clearing and copying functions of both call each other.
// VariantChangeType follows a reference, then Convert reduces the source to text or to a Number
// and writes the target kind. VariantCopy, VariantChangeType and SysReAllocString build the new
// value before releasing the old one.
IMPLEMENT_DYNAMIC(COleException, CException)

// ---------------------------------------------------------------------------------------------
// Strings

namespace {

constexpr UINT kMaxBstrBytes = 0x7FFFFFF0u;

// A BSTR points at its characters; the DWORD just before them holds the length in bytes, without
// the terminator. This header is also the start of the malloc block, so it is the address to free.
DWORD* BstrHeader(BSTR bstr) { return reinterpret_cast<DWORD*>(reinterpret_cast<char*>(bstr) - sizeof(DWORD)); }

}  // namespace

// The other allocators end here. A null psz gives a zero-filled string of len bytes for the caller
// to fill in; too long a request or a failed allocation gives null.
BSTR SysAllocStringByteLen(const char* psz, UINT len) {
  if (len > kMaxBstrBytes) return nullptr;
  char* block = static_cast<char*>(std::malloc(sizeof(DWORD) + len + sizeof(WCHAR) + 1));
  if (!block) return nullptr;
  const DWORD byteLen = len;
  std::memcpy(block, &byteLen, sizeof byteLen);
  char* text = block + sizeof(DWORD);
  if (psz)
    std::memcpy(text, psz, len);
  else
    std::memset(text, 0, len);
  // Two null bytes after the characters, and one more so an odd length still ends in a null WCHAR.
  text[len] = text[len + 1] = text[len + 2] = 0;
  return reinterpret_cast<BSTR>(text);
}

BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch) {
  // Checked before multiplying, since the byte count could wrap in a UINT: 0x80000001 characters
  // would come out as 2 bytes.
  if (cch > kMaxBstrBytes / sizeof(WCHAR)) return nullptr;
  return SysAllocStringByteLen(reinterpret_cast<const char*>(pch), cch * static_cast<UINT>(sizeof(WCHAR)));
}

BSTR SysAllocString(LPCOLESTR psz) {
  if (!psz) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(std::char_traits<char16_t>::length(psz)));
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(BstrHeader(bstr));
}

// A null BSTR reads as an empty string. The length comes from the prefix, so embedded nulls count.
UINT SysStringByteLen(BSTR bstr) { return bstr ? *BstrHeader(bstr) : 0; }
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / static_cast<UINT>(sizeof(WCHAR)); }

INT SysReAllocString(BSTR* pbstr, LPCOLESTR psz) {
  if (!pbstr) return FALSE;
  // The new string is made before the old one is freed, so psz may point into the old string, and
  // a failed allocation leaves it in place. A null psz frees the old string and stores null.
  BSTR fresh = psz ? SysAllocString(psz) : nullptr;
  if (psz && !fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Safe arrays

namespace {

// The element size of a kind an array can hold, 0 for any other.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      return 4;
    case VT_R8:
    case VT_I8:
    case VT_UI8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

// Multiplies in 64 bits so the product cannot wrap, and refuses totals above 0x7FFFFFFF. On
// refusal bytes keeps its earlier value.
bool ByteCount(ULONG count, ULONG size, size_t& bytes) {
  const unsigned long long total = static_cast<unsigned long long>(count) * size;
  if (total > 0x7FFFFFFFull) return false;
  bytes = static_cast<size_t>(total);
  return true;
}

// Releases the strings or variants held by elements [first, last).
void ReleaseElements(SAFEARRAY* psa, ULONG first, ULONG last) {
  if (!psa->pvData) return;
  // The feature flag set at creation tells what the elements own; arrays of plain numbers carry
  // neither flag and have nothing to release.
  if (psa->fFeatures & FADF_BSTR) {
    BSTR* items = static_cast<BSTR*>(psa->pvData);
    for (ULONG i = first; i < last; ++i) SysFreeString(items[i]);
  } else if (psa->fFeatures & FADF_VARIANT) {
    VARIANT* items = static_cast<VARIANT*>(psa->pvData);
    for (ULONG i = first; i < last; ++i) VariantClear(&items[i]);
  }
}

}  // namespace

// Takes one dimension and an element kind that ElementSize knows. Elements start zeroed, as null
// strings or VT_EMPTY variants, so the array can be destroyed or copied before they are set. An
// array of no elements has a null pvData.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  const ULONG size = ElementSize(vt);
  if (cDims != 1 || !rgsabound || size == 0) return nullptr;
  size_t bytes = 0;
  if (!ByteCount(rgsabound[0].cElements, size, bytes)) return nullptr;
  SAFEARRAY* psa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!psa) return nullptr;
  psa->cDims = 1;
  psa->fFeatures = vt == VT_BSTR ? FADF_BSTR : vt == VT_VARIANT ? FADF_VARIANT : 0;
  psa->cbElements = size;
  psa->rgsabound[0] = rgsabound[0];
  if (bytes) {
    psa->pvData = std::calloc(1, bytes);
    if (!psa->pvData) {
      std::free(psa);
      return nullptr;
    }
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // A lock means that someone may still be using the pointer from SafeArrayAccessData.
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  if (psa->cDims == 1) ReleaseElements(psa, 0, psa->rgsabound[0].cElements);
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
  if (!psa || !psaboundNew || psa->cDims != 1) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  const ULONG oldCount = psa->rgsabound[0].cElements;
  const ULONG newCount = psaboundNew->cElements;
  size_t oldBytes = 0, newBytes = 0;
  ByteCount(oldCount, psa->cbElements, oldBytes);
  if (!ByteCount(newCount, psa->cbElements, newBytes)) return E_OUTOFMEMORY;
  if (newCount < oldCount) ReleaseElements(psa, newCount, oldCount);
  if (newBytes != oldBytes) {
    // A size of 0 bypasses realloc, whose result for 0 depends on the library. The block is freed
    // below instead and pvData becomes null, as in a newly created empty array.
    void* data = newBytes ? std::realloc(psa->pvData, newBytes) : nullptr;
    if (newBytes && !data) return E_OUTOFMEMORY;
    if (!newBytes) std::free(psa->pvData);
    // realloc leaves the added part undefined, while later releases and copies rely on unset
    // elements being zero. Growing from 2 to 5 VT_I4 elements clears bytes 8 to 19.
    if (newBytes > oldBytes) std::memset(static_cast<char*>(data) + oldBytes, 0, newBytes - oldBytes);
    psa->pvData = data;
  }
  psa->rgsabound[0] = *psaboundNew;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  if (psa->cDims != 1) return E_INVALIDARG;
  SAFEARRAY* copy = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!copy) return E_OUTOFMEMORY;
  *copy = *psa;
  // The struct copy also took over the lock count and data pointer. A kept lock would stop the
  // copy from being destroyed, and a shared pvData would be freed twice.
  copy->cLocks = 0;
  copy->pvData = nullptr;
  size_t bytes = 0;
  ByteCount(psa->rgsabound[0].cElements, psa->cbElements, bytes);
  if (bytes && psa->pvData) {
    // The error exits below need zeroed memory: when an element fails, SafeArrayDestroy releases
    // the ones already copied and finds only null strings or VT_EMPTY variants in the rest.
    copy->pvData = std::calloc(1, bytes);
    if (!copy->pvData) {
      std::free(copy);
      return E_OUTOFMEMORY;
    }
    const ULONG n = psa->rgsabound[0].cElements;
    if (psa->fFeatures & FADF_BSTR) {
      BSTR* from = static_cast<BSTR*>(psa->pvData);
      BSTR* to = static_cast<BSTR*>(copy->pvData);
      for (ULONG i = 0; i < n; ++i) {
        if (from[i] && !(to[i] = SysAllocStringByteLen(reinterpret_cast<const char*>(from[i]), SysStringByteLen(from[i])))) {
          SafeArrayDestroy(copy);
          return E_OUTOFMEMORY;
        }
      }
    } else if (psa->fFeatures & FADF_VARIANT) {
      VARIANT* from = static_cast<VARIANT*>(psa->pvData);
      VARIANT* to = static_cast<VARIANT*>(copy->pvData);
      for (ULONG i = 0; i < n; ++i) {
        const HRESULT hr = VariantCopy(&to[i], &from[i]);
        if (FAILED(hr)) {
          SafeArrayDestroy(copy);
          return hr;
        }
      }
    } else {
      std::memcpy(copy->pvData, psa->pvData, bytes);
    }
  } else if (bytes) {
    std::free(copy);
    return E_UNEXPECTED;
  }
  *ppsaOut = copy;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

// Returns the data pointer with a lock held, so SafeArrayRedim and SafeArrayDestroy refuse the
// array until the matching SafeArrayUnaccessData. The pointer is null for an array of no elements.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim != 1 || psa->cDims != 1) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  // The upper bound is inclusive and worked out in 64 bits because the count is unsigned: lower
  // bound 1 with 3 elements gives 3, lower bound 0 with none gives -1.
  if (nDim != 1 || psa->cDims != 1) return DISP_E_BADINDEX;
  *plUbound = static_cast<LONG>(static_cast<long long>(psa->rgsabound[0].lLbound) + psa->rgsabound[0].cElements - 1);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Variants

namespace {

bool IsScalarKind(VARTYPE vt) {
  // VT_DECIMAL lies between these two ranges, so IsValidKind admits it separately.
  return (vt <= VT_UNKNOWN && vt != VT_VARIANT) || (vt >= VT_I1 && vt <= VT_UINT);
}

// Accepts a base kind with no flags but array and by-reference. An array needs a base that
// ElementSize can size, and VT_VARIANT is valid only behind a reference or as an array's element
// kind.
bool IsValidKind(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
  if (vt & VT_ARRAY) return ElementSize(base) != 0;
  if (vt & VT_BYREF) return IsScalarKind(base) || base == VT_VARIANT || base == VT_DECIMAL;
  return IsScalarKind(base) || base == VT_DECIMAL;
}

}  // namespace

void VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (!IsValidKind(pvarg->vt)) return DISP_E_BADVARTYPE;
  // A by-reference variant does not own what it points to, so just the variant itself is reset.
  if (!(pvarg->vt & VT_BYREF)) {
    if (pvarg->vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayDestroy(pvarg->parray);
      // A locked array ends the clear with the variant unchanged; it still owns the array and can
      // be cleared after the unlock.
      if (FAILED(hr)) return hr;
    } else if (pvarg->vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if ((pvarg->vt == VT_DISPATCH || pvarg->vt == VT_UNKNOWN) && pvarg->punkVal) {
      pvarg->punkVal->Release();
    }
  }
  pvarg->vt = VT_EMPTY;
  pvarg->llVal = 0;
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  if (pvargDest == pvargSrc) return S_OK;
  if (!IsValidKind(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  // Starts as a bitwise copy, then duplicates or adds a reference to whatever the source owns. The
  // destination stays untouched until this has succeeded.
  VARIANT copy = *pvargSrc;
  if (!(copy.vt & VT_BYREF)) {
    if (copy.vt & VT_ARRAY) {
      const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (copy.vt == VT_BSTR && pvargSrc->bstrVal) {
      // Copying by byte length keeps embedded nulls and an odd last byte.
      copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal) {
      copy.punkVal->AddRef();
    }
  }
  const HRESULT hr = VariantClear(pvargDest);
  // The destination may hold a locked array that cannot be cleared. The finished copy then has no
  // owner and must be released here.
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

// A source value reduced to one of four numeric forms.
struct Number {
  // The kind tells which member holds the value. SourceNumber uses UInt for VT_UI8 alone, as the
  // smaller unsigned kinds fit in a long long and become Int.
  enum Kind { Int, UInt, Real, Currency } kind = Int;
  long long i = 0;  // Int, Currency (ten-thousandths)
  unsigned long long u = 0;
  double d = 0;
};

WCHAR DecimalSeparator() {
  WCHAR sep[8] = {};
  // The returned length counts the terminating null, so 2 means a separator of exactly one
  // character; anything else falls back to a point.
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) == 2 ? sep[0] : u'.';
}

bool IsBlank(WCHAR c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A number's text: blanks, a sign, digits with at most one decimal separator, an exponent, blanks.
HRESULT ParseText(BSTR text, Number& out) {
  // Rewrites the text as ASCII with a point, because std::from_chars ignores the locale. With a
  // comma as the user's separator, " -1,5 " becomes "-1.5". A null or empty string has no digits
  // and is a type mismatch.
  const UINT n = SysStringLen(text);
  const WCHAR sep = DecimalSeparator();
  UINT p = 0;
  while (p < n && IsBlank(text[p])) ++p;
  std::string ascii;
  if (p < n && (text[p] == '+' || text[p] == '-')) ascii += static_cast<char>(text[p++]);
  bool digits = false, fraction = false, exponent = false;
  for (; p < n; ++p) {
    const WCHAR c = text[p];
    if (c >= '0' && c <= '9') {
      ascii += static_cast<char>(c);
      digits = true;
    } else if (c == sep && !fraction) {
      ascii += '.';
      fraction = true;
    } else {
      break;
    }
  }
  if (!digits) return DISP_E_TYPEMISMATCH;
  if (p < n && (text[p] == 'e' || text[p] == 'E')) {
    ascii += 'e';
    ++p;
    if (p < n && (text[p] == '+' || text[p] == '-')) ascii += static_cast<char>(text[p++]);
    bool expDigits = false;
    for (; p < n && text[p] >= '0' && text[p] <= '9'; ++p) {
      ascii += static_cast<char>(text[p]);
      expDigits = true;
    }
    if (!expDigits) return DISP_E_TYPEMISMATCH;
    exponent = true;
  }
  while (p < n && IsBlank(text[p])) ++p;
  if (p != n) return DISP_E_TYPEMISMATCH;
  // from_chars accepts a leading minus but no leading plus, so a plus is stepped over. At least
  // one digit was found, so ascii is not empty.
  const char* first = ascii.data() + (ascii[0] == '+' ? 1 : 0);
  const char* last = ascii.data() + ascii.size();
  // Whole numbers stay exact as Int. One too large for a long long, such as 9223372036854775808,
  // falls through and is read as a double.
  if (!fraction && !exponent) {
    long long v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec == std::errc() && r.ptr == last) {
      out.kind = Number::Int;
      out.i = v;
      return S_OK;
    }
  }
  double d = 0;
  const auto r = std::from_chars(first, last, d);
  if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (r.ec != std::errc() || r.ptr != last) return DISP_E_TYPEMISMATCH;
  out.kind = Number::Real;
  out.d = d;
  return S_OK;
}

// The word must be given in lower case, as only the text's letters A to Z are folded.
bool EqualsNoCase(BSTR text, const char* word) {
  const UINT n = SysStringLen(text);
  if (n != std::strlen(word)) return false;
  for (UINT i = 0; i < n; ++i) {
    WCHAR c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
    if (c != static_cast<WCHAR>(word[i])) return false;
  }
  return true;
}

HRESULT SourceNumber(const VARIANT& v, Number& out) {
  out = Number{};
  switch (v.vt) {
    case VT_EMPTY: out.i = 0; return S_OK;
    // CHAR may be unsigned on some platforms; the cast makes the byte 0xFF read as -1 on all of
    // them.
    case VT_I1: out.i = static_cast<signed char>(v.cVal); return S_OK;
    case VT_UI1: out.i = v.bVal; return S_OK;
    case VT_I2: out.i = v.iVal; return S_OK;
    // VARIANT_TRUE is -1, so true becomes the number -1, not 1.
    case VT_BOOL: out.i = v.boolVal; return S_OK;
    case VT_UI2: out.i = v.uiVal; return S_OK;
    case VT_I4:
    case VT_INT: out.i = v.lVal; return S_OK;
    case VT_UI4:
    case VT_UINT: out.i = v.ulVal; return S_OK;
    case VT_I8: out.i = v.llVal; return S_OK;
    case VT_UI8: out.kind = Number::UInt; out.u = v.ullVal; return S_OK;
    case VT_R4: out.kind = Number::Real; out.d = v.fltVal; return S_OK;
    case VT_R8:
    case VT_DATE: out.kind = Number::Real; out.d = v.dblVal; return S_OK;
    case VT_CY: out.kind = Number::Currency; out.i = v.cyVal.int64; return S_OK;
    case VT_BSTR: return ParseText(v.bstrVal, out);
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Integer part of a currency value, rounded half to even.
long long CurrencyToInteger(long long cy) {
  // For 2.5 (25000), q is 2 and r 5000; q is even and stays 2. For 3.5, q is 3 and moves to 4. For
  // -3.5, r is negative, so -3 moves to -4.
  long long q = cy / 10000;
  const long long r = cy % 10000;
  const long long ar = r < 0 ? -r : r;
  if (ar > 5000 || (ar == 5000 && (q % 2) != 0)) q += r < 0 ? -1 : 1;
  return q;
}

// __int128 covers both the signed and the unsigned 64-bit range, so one comparison with lo and hi
// serves each integer kind.
HRESULT ToInteger(const Number& n, __int128 lo, __int128 hi, __int128& out) {
  switch (n.kind) {
    case Number::Int: out = n.i; break;
    case Number::UInt: out = static_cast<__int128>(n.u); break;
    case Number::Currency: out = CurrencyToInteger(n.i); break;
    case Number::Real: {
      if (std::isnan(n.d)) return DISP_E_OVERFLOW;
      const double r = std::nearbyint(n.d);  // the default rounding: half to even
      // Casting a double that the integer type cannot hold is undefined, so the value is limited
      // to -2^63 up to just below 2^64 first. The unsigned cast is needed for values such as 1e19,
      // which exceed a long long.
      if (!(r >= -9223372036854775808.0 && r < 18446744073709551616.0)) return DISP_E_OVERFLOW;
      out = r < 0 ? static_cast<__int128>(static_cast<long long>(r)) : static_cast<__int128>(static_cast<unsigned long long>(r));
      break;
    }
  }
  return out < lo || out > hi ? DISP_E_OVERFLOW : S_OK;
}

double ToReal(const Number& n) {
  switch (n.kind) {
    case Number::Int: return static_cast<double>(n.i);
    case Number::UInt: return static_cast<double>(n.u);
    case Number::Currency: return static_cast<double>(n.i) / 10000.0;
    case Number::Real: break;
  }
  return n.d;
}

HRESULT ToCurrency(const Number& n, long long& out) {
  if (n.kind == Number::Currency) {
    out = n.i;
    return S_OK;
  }
  if (n.kind == Number::Real) {
    // Scales to ten-thousandths and rounds what is left. The negated range test below refuses NaN
    // too.
    const double r = std::nearbyint(n.d * 10000.0);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return DISP_E_OVERFLOW;
    out = static_cast<long long>(r);
    return S_OK;
  }
  // The 128-bit product cannot overflow, so the range test sees the true value. The largest whole
  // amount that fits is 922337203685477.
  const __int128 v = (n.kind == Number::Int ? static_cast<__int128>(n.i) : static_cast<__int128>(n.u)) * 10000;
  if (v < INT64_MIN || v > INT64_MAX) return DISP_E_OVERFLOW;
  out = static_cast<long long>(v);
  return S_OK;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string WithSeparator(std::u16string text) {
  const WCHAR sep = DecimalSeparator();
  for (auto& c : text)
    if (c == '.') c = sep;
  return text;
}

std::u16string FormatReal(double d, int digits) {
  WCHAR buf[64] = {};
  // %G drops trailing zeros and uses an exponent for very large or small values. ToText passes 7
  // digits for a float, so 0.1f prints as 0.1 instead of 0.100000001490116.
  swprintf(buf, 64, u"%.*G", digits, d);
  return WithSeparator(buf);
}

std::u16string FormatCurrency(long long cy) {
  const bool negative = cy < 0;
  // Negating as unsigned also works for the lowest long long, which has no positive counterpart.
  const unsigned long long mag = negative ? 0ull - static_cast<unsigned long long>(cy) : static_cast<unsigned long long>(cy);
  std::string text = std::to_string(mag / 10000);
  unsigned long long frac = mag % 10000;
  if (frac) {
    // Adding 10000 and dropping the first digit keeps leading zeros. For 20500, frac is 500, which
    // gives "0500", then "05" after trimming, and the text 2.05.
    std::string digits = std::to_string(10000 + frac).substr(1);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return WithSeparator(Ascii((negative ? "-" : "") + text));
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  // Counts from 1 March of year 0, so a leap day ends its year, in eras of 400 years or 146097
  // days. For z = 0, era is 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January; the
  // last line moves 1969 to 1970.
  z += 719468;
  // Division truncates toward zero, so a negative z is shifted first to round down and keep doe
  // from going negative.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

constexpr double kMinDate = -657434.0;  // 100-01-01
constexpr double kMaxDate = 2958466.0;  // after 9999-12-31

HRESULT FormatDate(double date, std::u16string& out) {
  if (!(date >= kMinDate && date < kMaxDate)) return DISP_E_OVERFLOW;
  long long days = static_cast<long long>(std::trunc(date));
  // The fraction's size is the time of day even for negative dates: -1.25 is 6:00 AM on
  // 12/29/1899.
  long long seconds = std::llround(std::fabs(date - std::trunc(date)) * 86400.0);
  // Rounding to whole seconds can reach a full day, which is midnight of the next one.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  long long y = 0;
  unsigned m = 0, d = 0;
  // Day 0 is 1899-12-30, which is 25569 days before 1970-01-01.
  CivilFromDays(days - 25569, y, m, d);
  std::string text;
  // A time on day 0 is written without its date: 0.5 gives "12:00:00 PM", while 1.5 gives
  // "12/31/1899 12:00:00 PM".
  if (days != 0 || seconds == 0) text = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
  if (seconds) {
    const long long h = seconds / 3600, mi = seconds / 60 % 60, s = seconds % 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld %s", h % 12 == 0 ? 12 : h % 12, mi, s, h < 12 ? "AM" : "PM");
    if (!text.empty()) text += ' ';
    text += buf;
  }
  out = Ascii(text);
  return S_OK;
}

HRESULT ToText(const VARIANT& v, std::u16string& out) {
  switch (v.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_BSTR: out.assign(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)); return S_OK;
    case VT_BOOL: out = v.boolVal ? u"-1" : u"0"; return S_OK;
    case VT_R4: out = FormatReal(v.fltVal, 7); return S_OK;
    case VT_R8: out = FormatReal(v.dblVal, 15); return S_OK;
    case VT_CY: out = FormatCurrency(v.cyVal.int64); return S_OK;
    case VT_DATE: return FormatDate(v.date, out);
    case VT_UI8: out = Ascii(std::to_string(v.ullVal)); return S_OK;
    // The kinds left that SourceNumber accepts come back as Int, so n.i holds the value. VT_NULL,
    // VT_ERROR and object pointers fail here as a type mismatch.
    default: {
      Number n;
      const HRESULT hr = SourceNumber(v, n);
      if (FAILED(hr)) return hr;
      out = Ascii(std::to_string(n.i));
      return S_OK;
    }
  }
}

// The range of each integer kind.
bool IntegerRange(VARTYPE vt, __int128& lo, __int128& hi) {
  switch (vt) {
    case VT_I1: lo = -128; hi = 127; return true;
    case VT_UI1: lo = 0; hi = 255; return true;
    case VT_I2: lo = -32768; hi = 32767; return true;
    case VT_UI2: lo = 0; hi = 65535; return true;
    case VT_I4:
    case VT_INT: lo = INT32_MIN; hi = INT32_MAX; return true;
    case VT_UI4:
    case VT_UINT: lo = 0; hi = UINT32_MAX; return true;
    case VT_I8: lo = INT64_MIN; hi = INT64_MAX; return true;
    case VT_UI8: lo = 0; hi = UINT64_MAX; return true;
    default: return false;
  }
}

// A by-reference source read as the value it points to.
HRESULT Dereference(const VARIANT& v, VARIANT& out) {
  const VARTYPE base = v.vt & VT_TYPEMASK;
  if (!v.byref) return E_INVALIDARG;
  if (base == VT_VARIANT) {
    out = *static_cast<const VARIANT*>(v.byref);
    // One level of reference is followed; a variant that is itself a reference is refused.
    return (out.vt & VT_BYREF) ? DISP_E_TYPEMISMATCH : S_OK;
  }
  const ULONG size = (v.vt & VT_ARRAY) ? sizeof(SAFEARRAY*) : ElementSize(base);
  if (size == 0) return DISP_E_BADVARTYPE;
  VariantInit(&out);
  out.vt = v.vt & ~VT_BYREF;
  // Copies the raw value, so a string still belongs to the original holder and out must not be
  // cleared.
  std::memcpy(&out.llVal, v.byref, size);
  return S_OK;
}

// Writes src as kind vt into a new variant that the caller owns on success. On failure out is
// still VT_EMPTY, with nothing to release.
HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT& out) {
  VariantInit(&out);
  // VariantCopy duplicates strings and arrays, so the result shares no such memory with a source
  // that VariantChangeType may be about to clear.
  if (src.vt == vt) return VariantCopy(&out, &src);
  if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  switch (vt) {
    case VT_EMPTY:
      return src.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_NULL:
      if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
      out.vt = VT_NULL;
      return S_OK;
    case VT_UNKNOWN:
      if (src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      out.vt = VT_UNKNOWN;
      out.punkVal = src.pdispVal;
      if (out.punkVal) out.punkVal->AddRef();
      return S_OK;
    case VT_ERROR:
    case VT_DISPATCH:
      return DISP_E_TYPEMISMATCH;
    case VT_BSTR: {
      std::u16string text;
      const HRESULT hr = ToText(src, text);
      if (FAILED(hr)) return hr;
      out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      if (!out.bstrVal) return E_OUTOFMEMORY;
      out.vt = VT_BSTR;
      return S_OK;
    }
    case VT_BOOL: {
      if (src.vt == VT_BSTR && (EqualsNoCase(src.bstrVal, "true") || EqualsNoCase(src.bstrVal, "false"))) {
        out.vt = VT_BOOL;
        out.boolVal = EqualsNoCase(src.bstrVal, "true") ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      }
      Number n;
      const HRESULT hr = SourceNumber(src, n);
      if (FAILED(hr)) return hr;
      // No rounding takes place, so 0.25 is true, and so is a currency amount of 0.0001.
      const bool value = n.kind == Number::Real ? n.d != 0 : n.kind == Number::UInt ? n.u != 0 : n.i != 0;
      out.vt = VT_BOOL;
      out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    default:
      break;
  }
  if (src.vt == VT_NULL || src.vt == VT_ERROR || src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (!IsValidKind(vt)) return DISP_E_BADVARTYPE;
  Number n;
  HRESULT hr = SourceNumber(src, n);
  if (FAILED(hr)) return hr;
  __int128 lo = 0, hi = 0, value = 0;
  if (IntegerRange(vt, lo, hi)) {
    hr = ToInteger(n, lo, hi, value);
    if (FAILED(hr)) return hr;
    if (vt == VT_UI8)
      out.ullVal = static_cast<unsigned long long>(value);
    else
      out.llVal = static_cast<long long>(value);
    // Narrow kinds keep their value in the low bytes, which is where a little-endian store puts it.
    if (vt != VT_I8 && vt != VT_UI8) {
      // Clearing the whole field before the narrow store leaves the bytes above the value at 0,
      // for negative numbers too.
      const long long v = out.llVal;
      out.llVal = 0;
      switch (vt) {
        case VT_I1: out.cVal = static_cast<CHAR>(v); break;
        case VT_UI1: out.bVal = static_cast<BYTE>(v); break;
        case VT_I2: out.iVal = static_cast<SHORT>(v); break;
        case VT_UI2: out.uiVal = static_cast<USHORT>(v); break;
        case VT_I4:
        case VT_INT: out.lVal = static_cast<LONG>(v); break;
        default: out.ulVal = static_cast<ULONG>(v); break;
      }
    }
    out.vt = vt;
    return S_OK;
  }
  switch (vt) {
    case VT_R4: {
      const double d = ToReal(n);
      // Infinity and NaN pass through to the float; a finite value beyond FLT_MAX, such as 1e39,
      // is an overflow.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(d);
      break;
    }
    case VT_R8:
      out.dblVal = ToReal(n);
      break;
    case VT_DATE: {
      // Without this test the text "5" would be taken as day number 5.
      if (src.vt == VT_BSTR) return DISP_E_TYPEMISMATCH;
      const double d = ToReal(n);
      if (!(d >= kMinDate && d < kMaxDate)) return DISP_E_OVERFLOW;
      out.date = d;
      break;
    }
    case VT_CY: {
      long long cy = 0;
      hr = ToCurrency(n, cy);
      if (FAILED(hr)) return hr;
      out.cyVal.int64 = cy;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  out.vt = vt;
  return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_INVALIDARG;
  if (!IsValidKind(pvarSrc->vt) || (vt & VT_BYREF) || !IsValidKind(vt)) return DISP_E_BADVARTYPE;
  // A shallow copy for reading: it owns nothing, so no path here clears it.
  VARIANT source = *pvarSrc;
  if (source.vt & VT_BYREF) {
    const HRESULT hr = Dereference(*pvarSrc, source);
    if (FAILED(hr)) return hr;
  }
  VARIANT result;
  // The result is complete before the destination is cleared, so both arguments may be the same
  // variant, and a failed conversion leaves the destination as it was.
  HRESULT hr = Convert(source, vt, result);
  if (FAILED(hr)) return hr;
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The automation exception

BOOL COleException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  // Succeeds even without a buffer. For DISP_E_OVERFLOW the text is "Automation error 0x8002000A."
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError > 0) swprintf(lpszError, nMaxError, u"Automation error 0x%08X.", static_cast<unsigned>(m_sc));
  return TRUE;
}

void AfxThrowOleException(SCODE sc) {
  // Running out of memory is raised as the memory exception, so a handler for COleException does
  // not get it. Other codes are thrown by value, to be caught by reference and not as a pointer.
  if (sc == E_OUTOFMEMORY) AfxThrowMemoryException();
  throw COleException(sc);
}
