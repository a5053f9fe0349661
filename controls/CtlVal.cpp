// Value binding with units: writing and reading the bound variable, number text in the user's
// current unit, and the unit table and state.
#include "controls/CtlVal.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "util/DecimalSeparator.h"

// A binding ties a control to a variable through a type tag and an untyped pointer, and each Set
// or Get method switches on that tag to move a value in or out. Text goes through FormatNumber and
// ParseNumber, which scale between the stored number and the shown one by the binding's decimals
// and by a unit from this table, or hand the work to a converter if there is one. The narrower
// integer readers go through GetUInt and cut its result. Rows that share an id name one unit: the
// first is shown, and each is accepted when typed.
const SCtlUnit g_ctlUnitTable[CTL_UNIT_TABLE_SIZE] = {
    {CTL_UNIT_LENGTH, 1, u"mm", 1.0},
    {CTL_UNIT_LENGTH, 2, u"cm", 10.0},
    {CTL_UNIT_LENGTH, 3, u"\"", 25.4},
    {CTL_UNIT_LENGTH, 3, u"inch", 25.4},
    {CTL_UNIT_TIME, 4, u"sec", 1.0},
    {CTL_UNIT_TIME, 4, u"s", 1.0},
    {CTL_UNIT_TIME, 5, u"ms", 0.001},
    {CTL_UNIT_SPEED, 6, u"mm/s", 1.0},
    {CTL_UNIT_SPEED, 7, u"cm/s", 10.0},
    {CTL_UNIT_SPEED, 8, u"\"/s", 25.4},
    {CTL_UNIT_FONTSIZE, 9, u"Pt", 1.0},
    {CTL_UNIT_FONTSIZE, 10, u"mm", 72 / 25.4},
    {CTL_UNIT_FONTSIZE, 11, u"cm", 720 / 25.4},
    {CTL_UNIT_FONTSIZE, 12, u"\"", 72.0},
    {CTL_UNIT_FONTSIZE, 12, u"inch", 72.0},
    {CTL_UNIT_PERCENT, 13, u"%", 1.0},
    {CTL_UNIT_ANGLE, 14, u"\u00B0", 1.0},
    {CTL_UNIT_MEMORY, 15, u"byte", 1.0},
    {CTL_UNIT_MEMORY, 16, u"KB", 1024.0},
    {CTL_UNIT_MEMORY, 17, u"MB", 1048576.0},
};

// Unit ids indexed by kind, not positions in the table: memory starts at id 16, which is KB.
int g_ctlCurUnit[CTL_UNIT_KINDS] = {0, 1, 4, 6, 9, 13, 14, 16};
// The most digits shown after the decimal point, by kind; FormatNumber drops trailing zeros.
// Lengths start with 3, so 12.34567 mm is shown as 12.346 mm.
int g_ctlUnitDecimals[CTL_UNIT_KINDS] = {2, 3, 0, 0, 1, 1, 1, 0};

WCHAR CtlGetDecimalSeparator() { return GetDecimalSeparator(); }

CStringW CCtlConv::Format(double /*value*/) { return CStringW(); }
double CCtlConv::Parse(const WCHAR* /*text*/) { return 0.0; }

double CtlScaleByPowerOfTen(double x, int n) {
  for (; n > 0; --n) x *= 10;
  for (; n < 0; ++n) x /= 10;
  return x;
}

namespace {

// x truncated toward zero and kept within [lo, hi]; NaN gives 0.
template <class T>
T SaturateDouble(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  // For 64-bit types the maximum has no exact double and rounds up, to 2^63 or 2^64. The test
  // below is therefore >=, since a double equal to hi would already be out of range for the cast,
  // which is undefined in C++.
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (x <= lo) return std::numeric_limits<T>::min();
  if (x >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(x);
}

// A bound number read and written through memcpy: bindings point into packed records (the
// private device mode's fields lie at any byte offset), so the variable may be misaligned.
template <class T>
class CUnaligned {
 public:
  explicit CUnaligned(void* p) : m_p(p) {}
  operator T() const {
    T v;
    std::memcpy(&v, m_p, sizeof v);
    return v;
  }
  CUnaligned& operator=(T v) {
    std::memcpy(m_p, &v, sizeof v);
    return *this;
  }

 private:
  void* m_p;
};

// Arithmetic types get the memcpy proxy by value. Others, such as CStringW, get a real reference,
// because copying their bytes would bypass their constructors and ownership. Either way
// At<T>(pData) works on both sides of an assignment.
template <class T>
decltype(auto) At(void* p) {
  if constexpr (std::is_arithmetic_v<T>)
    return CUnaligned<T>(p);
  else
    return *static_cast<T*>(p);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CCtlVal::CCtlVal(BYTE* p, int decimals, int unitKind, CCtlConv* conv)
    : nType(CTL_VT_UINT8), pData(p), nDecimals(decimals), nUnitKind(unitKind), pConv(conv) {}
CCtlVal::CCtlVal(WORD* p) : nType(CTL_VT_UINT16), pData(p) {}
CCtlVal::CCtlVal(DWORD* p, int decimals, int unitKind, CCtlConv* conv)
    : nType(CTL_VT_UINT32), pData(p), nDecimals(decimals), nUnitKind(unitKind), pConv(conv) {}
CCtlVal::CCtlVal(short* p, int decimals, int unitKind, CCtlConv* conv)
    : nType(CTL_VT_INT16), pData(p), nDecimals(decimals), nUnitKind(unitKind), pConv(conv) {}
CCtlVal::CCtlVal(int* p, int decimals, int unitKind, CCtlConv* conv)
    : nType(CTL_VT_INT), pData(p), nDecimals(decimals), nUnitKind(unitKind), pConv(conv) {}
CCtlVal::CCtlVal(WCHAR* p, int capacity) : nType(CTL_VT_WBUF), pData(p), nLength(capacity) {}
CCtlVal::CCtlVal(CStringW* p) : nType(CTL_VT_STRING), pData(p) {}

CCtlVal CCtlVal::Long(LONG* p, int decimals, int unitKind, CCtlConv* conv) {
  CCtlVal val(p, decimals, unitKind, conv);
  val.nType = CTL_VT_LONG;
  return val;
}

BOOL CCtlVal::IsEmptyVariant() const { return nType == CTL_VT_VARIANT && Variant().vt == VT_EMPTY; }
BOOL CCtlVal::IsTextVariant() const { return nType == CTL_VT_VARIANT && Variant().vt == CTL_VT_MACRO; }

// ---------------------------------------------------------------------------------------------
// Writing

void CCtlVal::StoreText(const WCHAR* text) {
  if (!text) text = u"";
  switch (nType) {
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2: {
      if (nLength <= 0) return;
      WCHAR* buffer = static_cast<WCHAR*>(pData);
      // Stops one short of the capacity to leave room for the terminator: capacity 4 and "abcdef"
      // store "abc" and a zero.
      int n = 0;
      while (n + 1 < nLength && text[n]) ++n;
      for (int i = 0; i < n; ++i) buffer[i] = text[i];
      // The rest of the field is cleared: stored records keep no bytes of an older, longer text.
      for (int i = n; i < nLength; ++i) buffer[i] = 0;
      break;
    }
    case CTL_VT_STRING:
      At<CStringW>(pData) = text;
      break;
    default:
      break;
  }
}

// Integers are cut to the bound width, not kept in its range: -1 (a list without a selection,
// an indeterminate check box) is 0xFF, 0xFFFF or 0xFFFFFFFF in an unsigned variable, never the
// real value 0.
void CCtlVal::SetInteger(LONGLONG v) {
  // Going through ULONGLONG keeps the two's complement bits of a negative number. The casts below
  // then drop the high bits: 300 in a BYTE becomes 300 - 256 = 44.
  const auto low32 = static_cast<DWORD>(static_cast<ULONGLONG>(v));
  switch (nType) {
    case CTL_VT_UINT8: At<BYTE>(pData) = static_cast<BYTE>(low32); break;
    case CTL_VT_UINT16: At<WORD>(pData) = static_cast<WORD>(low32); break;
    case CTL_VT_INT16: At<short>(pData) = static_cast<short>(static_cast<WORD>(low32)); break;
    case CTL_VT_UINT32: At<DWORD>(pData) = low32; break;
    case CTL_VT_INT:
    case CTL_VT_LONG: At<int>(pData) = static_cast<int>(low32); break;
    case CTL_VT_UINT64:
    case CTL_VT_INT64:
    case CTL_VT_RAW64: At<LONGLONG>(pData) = v; break;
    case CTL_VT_FLOAT: At<float>(pData) = static_cast<float>(static_cast<ULONGLONG>(v)); break;
    case CTL_VT_DOUBLE: At<double>(pData) = static_cast<double>(static_cast<ULONGLONG>(v)); break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: StoreText(FormatNumber(static_cast<double>(low32))); break;
    case CTL_VT_VARIANT: Variant() = static_cast<LONG>(low32); break;
    default: break;
  }
}

// Integer variables lose the fraction without rounding and stop at their range: 2.9 becomes 2, and
// -1.0 becomes 0 in an unsigned variable, where SetInteger would wrap to all ones.
void CCtlVal::SetDouble(double x) {
  switch (nType) {
    case CTL_VT_UINT8: At<BYTE>(pData) = SaturateDouble<BYTE>(x); break;
    case CTL_VT_UINT16: At<WORD>(pData) = SaturateDouble<WORD>(x); break;
    case CTL_VT_INT16: At<short>(pData) = SaturateDouble<short>(x); break;
    case CTL_VT_UINT32: At<DWORD>(pData) = SaturateDouble<DWORD>(x); break;
    case CTL_VT_INT:
    case CTL_VT_LONG: At<int>(pData) = SaturateDouble<int>(x); break;
    case CTL_VT_UINT64: At<ULONGLONG>(pData) = SaturateDouble<ULONGLONG>(x); break;
    case CTL_VT_INT64: At<LONGLONG>(pData) = SaturateDouble<LONGLONG>(x); break;
    case CTL_VT_FLOAT: At<float>(pData) = static_cast<float>(x); break;
    case CTL_VT_DOUBLE: At<double>(pData) = x; break;
    case CTL_VT_RAW64: At<LONGLONG>(pData) = 0; break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: StoreText(FormatNumber(x)); break;
    case CTL_VT_VARIANT: Variant() = x; break;
    default: break;
  }
}

void CCtlVal::SetText(const WCHAR* text) {
  switch (nType) {
    // A typed number beyond an 8- or 16-bit variable is kept at the variable's nearest end, never
    // cut to its low bits: 9999 mm in a 0.1 mm field is 32767, which validation can clamp, where
    // its low 16 bits (-31082) would read as a small length.
    case CTL_VT_UINT8: At<BYTE>(pData) = SaturateDouble<BYTE>(ParseInt(text)); break;
    case CTL_VT_UINT16: At<WORD>(pData) = SaturateDouble<WORD>(ParseInt(text)); break;
    case CTL_VT_INT16: At<short>(pData) = SaturateDouble<short>(ParseInt(text)); break;
    case CTL_VT_UINT32: At<DWORD>(pData) = static_cast<DWORD>(ParseInt(text)); break;
    case CTL_VT_INT:
    case CTL_VT_LONG: At<int>(pData) = ParseInt(text); break;
    case CTL_VT_UINT64: At<ULONGLONG>(pData) = static_cast<DWORD>(ParseInt(text)); break;
    case CTL_VT_INT64: At<LONGLONG>(pData) = ParseInt(text); break;
    case CTL_VT_FLOAT: At<float>(pData) = static_cast<float>(ParseNumber(text)); break;
    case CTL_VT_DOUBLE: At<double>(pData) = ParseNumber(text); break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: StoreText(text); break;
    case CTL_VT_VARIANT:
      // A variant counts as numeric when its binding has a unit kind or decimals. Otherwise the
      // text is stored as a string, without parsing.
      if (IsNumericVariant())
        Variant() = ParseNumber(text);
      else
        Variant() = text ? text : u"";
      break;
    default: break;
  }
}

// Integers are cut to their low bits as in SetInteger, so a LONG of 300 gives 44 in a BYTE. A
// variant that cannot be converted to the needed kind raises an OLE exception before anything is
// written, so the bound variable keeps its old value.
void CCtlVal::SetVariant(const CCtlVariant& v) {
  switch (nType) {
    case CTL_VT_UINT8: At<BYTE>(pData) = static_cast<BYTE>(v.GetLong()); break;
    case CTL_VT_UINT16: At<WORD>(pData) = static_cast<WORD>(v.GetLong()); break;
    case CTL_VT_INT16: At<short>(pData) = static_cast<short>(v.GetLong()); break;
    case CTL_VT_UINT32: At<DWORD>(pData) = static_cast<DWORD>(v.GetLong()); break;
    case CTL_VT_INT:
    case CTL_VT_LONG: At<int>(pData) = v.GetLong(); break;
    case CTL_VT_UINT64:
    case CTL_VT_INT64:
    case CTL_VT_RAW64: At<LONGLONG>(pData) = v.GetInt64(); break;
    case CTL_VT_FLOAT: At<float>(pData) = static_cast<float>(v.GetDouble()); break;
    case CTL_VT_DOUBLE: At<double>(pData) = v.GetDouble(); break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: StoreText(v.GetString()); break;
    case CTL_VT_VARIANT: Variant() = v; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading

void CCtlVal::GetUInt(DWORD* p) const {
  // The common 32-bit reader behind GetInt, GetShort, GetWord and GetByte. Signed values come out
  // as their two's complement bits, so a short of -1 gives 0xFFFFFFFF and GetInt's cast turns it
  // back into -1.
  switch (nType) {
    case CTL_VT_UINT8: *p = At<BYTE>(pData); break;
    case CTL_VT_UINT16: *p = At<WORD>(pData); break;
    case CTL_VT_UINT32: *p = At<DWORD>(pData); break;
    case CTL_VT_INT16: *p = static_cast<DWORD>(static_cast<int>(At<short>(pData))); break;
    case CTL_VT_INT:
    case CTL_VT_LONG: *p = static_cast<DWORD>(At<int>(pData)); break;
    case CTL_VT_UINT64:
    case CTL_VT_INT64: *p = static_cast<DWORD>(At<ULONGLONG>(pData)); break;
    case CTL_VT_FLOAT: *p = static_cast<DWORD>(SaturateDouble<int>(At<float>(pData))); break;
    case CTL_VT_DOUBLE: *p = static_cast<DWORD>(SaturateDouble<int>(At<double>(pData))); break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: {
      CStringW text;
      // Bound text is parsed with units, decimals and rounding, so without a unit or decimals the
      // text 1.6 reads as 2, where a double of 1.6 reads as 1.
      GetText(text);
      *p = static_cast<DWORD>(ParseInt(text));
      break;
    }
    case CTL_VT_VARIANT: *p = static_cast<DWORD>(Variant().GetLong()); break;
    default: break;
  }
}

void CCtlVal::GetInt(int* p) const {
  // Starts from the caller's value, so that a binding GetUInt does not read leaves it unchanged.
  // GetShort, GetWord and GetByte do the same.
  DWORD v = static_cast<DWORD>(*p);
  GetUInt(&v);
  *p = static_cast<int>(v);
}

void CCtlVal::GetShort(short* p) const {
  if (nType == CTL_VT_VARIANT) {
    CCtlVariant v;
    // The system converts a variant to 16 bits and reports overflow: 40000 raises an exception
    // here, while an int variable of 40000 is cut to -25536 below.
    v.ChangeType(VT_I2, &Variant());
    *p = v.iVal;
    return;
  }
  DWORD v = static_cast<DWORD>(static_cast<WORD>(*p));
  GetUInt(&v);
  *p = static_cast<short>(v);
}

void CCtlVal::GetWord(WORD* p) const {
  DWORD v = *p;
  GetUInt(&v);
  *p = static_cast<WORD>(v);
}

void CCtlVal::GetByte(BYTE* p) const {
  DWORD v = *p;
  GetUInt(&v);
  *p = static_cast<BYTE>(v);
}

void CCtlVal::GetUInt64(ULONGLONG* p) const {
  // Widening depends on the source: unsigned, text and variant values are zero-extended, signed
  // and floating ones sign-extended. Unlike GetUInt, this reads a raw binding too.
  switch (nType) {
    case CTL_VT_UINT8:
    case CTL_VT_UINT16:
    case CTL_VT_UINT32: {
      DWORD v = 0;
      GetUInt(&v);
      *p = v;
      break;
    }
    case CTL_VT_INT16:
    case CTL_VT_INT:
    case CTL_VT_LONG:
    case CTL_VT_FLOAT:
    case CTL_VT_DOUBLE: {
      // The casts below go through int and LONGLONG so that the sign fills the upper half: a short
      // of -1 gives 0xFFFFFFFFFFFFFFFF. GetUInt has already limited a floating value to the int
      // range.
      DWORD v = 0;
      GetUInt(&v);
      *p = static_cast<ULONGLONG>(static_cast<LONGLONG>(static_cast<int>(v)));
      break;
    }
    case CTL_VT_UINT64:
    case CTL_VT_INT64:
    case CTL_VT_RAW64: *p = At<ULONGLONG>(pData); break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING:
    case CTL_VT_VARIANT: {
      DWORD v = 0;
      GetUInt(&v);
      *p = v;
      break;
    }
    default: break;
  }
}

void CCtlVal::GetInt64(LONGLONG* p) const {
  // Read directly, because GetUInt64 would reduce a variant to 32 bits and lose its sign.
  if (nType == CTL_VT_VARIANT) {
    *p = Variant().GetInt64();
    return;
  }
  ULONGLONG v = static_cast<ULONGLONG>(*p);
  GetUInt64(&v);
  *p = static_cast<LONGLONG>(v);
}

void CCtlVal::GetItemData(DWORD_PTR* p) const {
  switch (nType) {
    case CTL_VT_UINT8:
    case CTL_VT_UINT16:
    case CTL_VT_UINT32: {
      DWORD v = 0;
      GetUInt(&v);
      *p = v;
      break;
    }
    case CTL_VT_NONE:
      break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: {
      // Text is sign-extended here, in contrast to GetUInt64: the text -1 becomes all ones at
      // pointer width, the same item data as a bound int of -1.
      CStringW text;
      GetText(text);
      *p = static_cast<DWORD_PTR>(static_cast<LONG_PTR>(ParseInt(text)));
      break;
    }
    default: {
      LONGLONG v = static_cast<LONGLONG>(*p);
      GetInt64(&v);
      *p = static_cast<DWORD_PTR>(v);
      break;
    }
  }
}

// Gives the stored number unscaled; only bound text goes through ParseNumber, which applies its
// unit and the decimals. 64-bit integers above 2^53 may lose their lowest digits, also in GetText,
// which formats from this double.
void CCtlVal::GetDouble(double* p) const {
  switch (nType) {
    case CTL_VT_UINT8: *p = At<BYTE>(pData); break;
    case CTL_VT_UINT16: *p = At<WORD>(pData); break;
    case CTL_VT_UINT32: *p = At<DWORD>(pData); break;
    case CTL_VT_UINT64: *p = static_cast<double>(At<ULONGLONG>(pData)); break;
    case CTL_VT_INT16: *p = At<short>(pData); break;
    case CTL_VT_INT:
    case CTL_VT_LONG: *p = At<int>(pData); break;
    case CTL_VT_INT64: *p = static_cast<double>(At<LONGLONG>(pData)); break;
    case CTL_VT_FLOAT: *p = At<float>(pData); break;
    case CTL_VT_DOUBLE: *p = At<double>(pData); break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: {
      CStringW text;
      GetText(text);
      *p = ParseNumber(text);
      break;
    }
    case CTL_VT_VARIANT: *p = Variant().GetDouble(); break;
    default: break;
  }
}

void CCtlVal::GetText(CStringW& text) const {
  switch (nType) {
    case CTL_VT_UINT8:
    case CTL_VT_UINT16:
    case CTL_VT_UINT32:
    case CTL_VT_UINT64:
    case CTL_VT_INT16:
    case CTL_VT_INT:
    case CTL_VT_LONG:
    case CTL_VT_INT64:
    case CTL_VT_FLOAT:
    case CTL_VT_DOUBLE: {
      double x = 0;
      GetDouble(&x);
      text = FormatNumber(x);
      break;
    }
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2: {
      // A buffer without its terminator is read up to its capacity.
      const WCHAR* buffer = static_cast<const WCHAR*>(pData);
      int n = 0;
      while (n < nLength && buffer[n]) ++n;
      text = CStringW(buffer, n);
      break;
    }
    case CTL_VT_STRING: text = At<CStringW>(pData); break;
    case CTL_VT_VARIANT:
      if (IsNumericVariant())
        text = FormatNumber(Variant().GetDouble());
      else
        text = Variant().GetString();
      break;
    default: break;
  }
}

void CCtlVal::GetVariant(CCtlVariant& v) const {
  switch (nType) {
    case CTL_VT_UINT8: v = At<BYTE>(pData); break;
    case CTL_VT_UINT16: v = static_cast<LONG>(At<WORD>(pData)); break;
    case CTL_VT_UINT32: v = static_cast<LONG>(At<DWORD>(pData)); break;
    case CTL_VT_INT:
    case CTL_VT_LONG: v = static_cast<LONG>(At<int>(pData)); break;
    case CTL_VT_INT16: v = static_cast<SHORT>(At<short>(pData)); break;
    case CTL_VT_UINT64:
    case CTL_VT_INT64: v = At<LONGLONG>(pData); break;
    case CTL_VT_FLOAT: v = At<float>(pData); break;
    case CTL_VT_DOUBLE: v = At<double>(pData); break;
    case CTL_VT_WBUF:
    case CTL_VT_WBUF2:
    case CTL_VT_STRING: {
      CStringW text;
      GetText(text);
      v = text;
      break;
    }
    case CTL_VT_VARIANT: v = Variant(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Units and number text

void CCtlVal::GetCurrentUnit(CStringW& name, double& factor) const {
  // Kind 0 and kinds out of range leave with these defaults, so callers can divide by the factor
  // without a test.
  name.Empty();
  factor = 1.0;
  if (nUnitKind < 1 || nUnitKind >= CTL_UNIT_KINDS) return;
  for (const SCtlUnit& unit : g_ctlUnitTable) {
    // The first row with the id wins: id 3 gives the inch sign, not "inch", and id 4 gives "sec".
    if (unit.nKind == nUnitKind && unit.nId == g_ctlCurUnit[nUnitKind]) {
      name = unit.pszName;
      factor = unit.dFactor;
      return;
    }
  }
}

BOOL CCtlVal::FindUnit(const WCHAR* name, int& id, double& factor) const {
  for (const SCtlUnit& unit : g_ctlUnitTable) {
    // The kind has to match as well, because names repeat: "mm" is 1.0 for a length but 72 / 25.4
    // for a font size. An empty name matches no row, which ParseNumber uses to fall back to the
    // current unit.
    if (unit.nKind == nUnitKind && name && CStringW(unit.pszName).CompareNoCase(name) == 0) {
      id = unit.nId;
      factor = unit.dFactor;
      return TRUE;
    }
  }
  id = 0;
  factor = 1.0;
  return FALSE;
}

int CCtlVal::GetUnitDecimals() const {
  // Kind 0 has an entry too, so plain numbers without a unit are rounded to g_ctlUnitDecimals[0]
  // digits.
  return nUnitKind >= 0 && nUnitKind < CTL_UNIT_KINDS ? g_ctlUnitDecimals[nUnitKind] : 0;
}

CStringW CCtlVal::FormatNumber(double x) const {
  if (pConv) return pConv->Format(x);
  CStringW unitName;
  double factor = 1.0;
  GetCurrentUnit(unitName, factor);
  // The stored number is in base units times 10 to the power nDecimals. With one decimal and
  // inches, 254 means 25.4 mm: 254 / 25.4 = 10, then 10 / 10 = 1, shown as 1 and the inch sign.
  double a = CtlScaleByPowerOfTen(x / factor, -nDecimals);
  const double c = CtlScaleByPowerOfTen(1.0, GetUnitDecimals());
  // Rounded half away from zero in floating point, so that no magnitude overflows an integer;
  // adding 0.0 turns a negative zero into zero.
  a = std::trunc(a * c + (a < 0 ? -0.5 : 0.5)) / c + 0.0;
  // Wide enough for every finite double in fixed notation.
  WCHAR buffer[512] = {};
  // Prints six digits after the point, which caps what can be shown whatever the unit's decimals;
  // zeros at the end are cut below.
  swprintf(buffer, 512, u"%lf", a);
  CStringW text(buffer);
  if (text.Find(u'.') >= 0) {
    int end = text.GetLength();
    while (end > 1 && text[end - 1] == u'0') --end;
    if (end > 0 && text[end - 1] == u'.') --end;
    text.Truncate(end);
    text.Replace(u'.', CtlGetDecimalSeparator());
  }
  if (!unitName.IsEmpty()) text += u" " + unitName;
  return text;
}

namespace {

// Typed number text split after its last digit or decimal point: the number, then the unit name
// the user appended (trimmed).
void SplitNumberText(const WCHAR* text, CStringW& number, CStringW& unitName) {
  CStringW copy(text);
  // With a comma as separator, "12,5 cm" becomes "12.5 cm", the form IsPlainDecimal checks. A
  // typed point is accepted as well.
  copy.Replace(CtlGetDecimalSeparator(), u'.');
  // The search stops at index 0 even if no digit is there: "abc" splits into "a" and "bc", and
  // IsPlainDecimal then rejects the "a". Empty text gives two empty parts.
  int stop = copy.GetLength() - 1;
  while (stop > 0 && !((copy[stop] >= u'0' && copy[stop] <= u'9') || copy[stop] == u'.')) --stop;
  number = stop >= 0 ? copy.Left(stop + 1) : CStringW();
  unitName = stop >= 0 ? copy.Mid(stop + 1) : CStringW();
  unitName.Trim();
}

// Whether the text (trimmed) is a number as a user types it: decimal, an optional sign, digits
// with at most one decimal point among or before them, and a decimal exponent ("1e5", which
// the edits refuse by their ranges). The C library's readers also take hexadecimal ("0x10",
// "0x1p3"), "inf" and "nan", none of which a user means.
bool IsPlainDecimal(CStringW number) {
  number.Trim();
  const int n = number.GetLength();
  int i = 0;
  const auto digits = [&] {
    const int from = i;
    while (i < n && number[i] >= u'0' && number[i] <= u'9') ++i;
    return i - from;
  };
  if (i < n && (number[i] == u'+' || number[i] == u'-')) ++i;
  // Digits are counted on both sides of the point, so "5." and ".5" pass and a lone "." fails.
  int mantissa = digits();
  if (i < n && number[i] == u'.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < n && (number[i] == u'e' || number[i] == u'E')) {
    ++i;
    if (i < n && (number[i] == u'+' || number[i] == u'-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

}  // namespace

double CCtlVal::ParseNumber(const WCHAR* text) const {
  if (pConv) return pConv->Parse(text);
  CStringW number, unitName;
  SplitNumberText(text, number, unitName);
  int id = 0;
  double factor = 1.0;
  // A typed unit beats the current one: for a length with one decimal, "2.5 cm" is 2.5 * 10 = 25
  // mm and is stored as 250, whatever unit is shown. No unit, or an unknown one, means the current
  // unit.
  if (!FindUnit(unitName, id, factor)) {
    CStringW current;
    GetCurrentUnit(current, factor);
  }
  // Text that is not a plain number counts as 0; IsNumberText lets a caller tell it from a typed
  // 0.
  const double value = (IsPlainDecimal(number) ? wcstod(number, nullptr) : 0.0) * factor;
  return CtlScaleByPowerOfTen(value, nDecimals);
}

BOOL CCtlVal::IsNumeric() const {
  // Relies on the order of the CTL_VT_ constants: the number types run without a gap from
  // CTL_VT_UINT8 to CTL_VT_DOUBLE, and CTL_VT_RAW64 comes after them.
  return (nType >= CTL_VT_UINT8 && nType <= CTL_VT_DOUBLE) || (nType == CTL_VT_VARIANT && IsNumericVariant());
}

BOOL CCtlVal::IsNumberText(const WCHAR* text) const {
  if (pConv) return TRUE;  // the converter reads its own texts
  CStringW number, unitName;
  SplitNumberText(text, number, unitName);
  int id = 0;
  double factor = 1.0;
  return IsPlainDecimal(number) && (unitName.IsEmpty() || FindUnit(unitName, id, factor));
}

LONG CCtlVal::ParseInt(const WCHAR* text) const {
  // Half is added away from zero below, then SaturateDouble cuts toward zero: -2.5 becomes -3.0
  // and gives -3, 2.4 becomes 2.9 and gives 2.
  const double x = ParseNumber(text);
  // Typed numbers are rounded: 1,23 with two decimals is 122.99999999999999 before rounding.
  return SaturateDouble<int>(x < 0 ? x - 0.5 : x + 0.5);
}
