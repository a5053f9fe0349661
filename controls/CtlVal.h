// The binding of one control to one program variable: the variable's address and value type,
// an implied decimal exponent and a quantity kind whose numbers are shown in the user's current
// unit; and the process-wide unit state every binding shares.
#pragma once

#include "controls/CtlVariant.h"
#include "platform/Win.h"

enum {
  CTL_VT_NONE = 0,
  CTL_VT_UINT8 = 1,
  CTL_VT_UINT16 = 2,
  CTL_VT_UINT32 = 3,
  CTL_VT_UINT64 = 4,
  CTL_VT_INT16 = 5,
  CTL_VT_INT = 6,
  CTL_VT_LONG = 7,
  CTL_VT_INT64 = 8,
  CTL_VT_FLOAT = 9,
  CTL_VT_DOUBLE = 10,
  CTL_VT_RAW64 = 11,
  CTL_VT_WBUF = 12,
  CTL_VT_WBUF2 = 13,
  CTL_VT_STRING = 14,
  CTL_VT_VARIANT = 15,
};

enum {
  CTL_UNIT_NONE = 0,
  CTL_UNIT_LENGTH = 1,    // millimetre
  CTL_UNIT_TIME = 2,      // second
  CTL_UNIT_SPEED = 3,     // millimetre per second
  CTL_UNIT_FONTSIZE = 4,  // point
  CTL_UNIT_PERCENT = 5,   // percent
  CTL_UNIT_ANGLE = 6,     // degree
  CTL_UNIT_MEMORY = 7,    // byte
};
inline constexpr int CTL_UNIT_KINDS = 8;  // kinds 0..7

// One unit of a quantity kind: its size in the kind's base unit.
struct SCtlUnit {
  int nKind;
  int nId;
  const WCHAR* pszName;
  double dFactor;
};
inline constexpr int CTL_UNIT_TABLE_SIZE = 20;
extern const SCtlUnit g_ctlUnitTable[CTL_UNIT_TABLE_SIZE];

// Process-wide, written on the user-interface thread only. Index by kind; entry 0 of the current
// units is unused. The decimal separator is the process-wide one (util/DecimalSeparator.h).
extern int g_ctlCurUnit[CTL_UNIT_KINDS];
extern int g_ctlUnitDecimals[CTL_UNIT_KINDS];
WCHAR CtlGetDecimalSeparator();

// Formats and parses number text in place of units and decimals; no class of the driver has one.
class CCtlConv {
 public:
  virtual ~CCtlConv() = default;
  virtual CStringW Format(double value);
  virtual double Parse(const WCHAR* text);
};

class CCtlVal {
 public:
  CCtlVal() = default;
  CCtlVal(BYTE* p, int decimals = 0, int unitKind = 0, CCtlConv* conv = nullptr);
  explicit CCtlVal(WORD* p);
  CCtlVal(DWORD* p, int decimals = 0, int unitKind = 0, CCtlConv* conv = nullptr);
  CCtlVal(short* p, int decimals = 0, int unitKind = 0, CCtlConv* conv = nullptr);
  CCtlVal(int* p, int decimals = 0, int unitKind = 0, CCtlConv* conv = nullptr);
  // LONG and int are one type here, so a 32-bit long binding is made by name.
  static CCtlVal Long(LONG* p, int decimals = 0, int unitKind = 0, CCtlConv* conv = nullptr);
  CCtlVal(WCHAR* p, int capacity);
  explicit CCtlVal(CStringW* p);

  BOOL IsBound() const { return nType != CTL_VT_NONE; }
  BOOL IsEmptyVariant() const;
  BOOL IsTextVariant() const;

  // Writing the bound variable. An integer is cut to the bound width (its low bits; as an
  // unsigned number into floating and text bindings); a double is kept within the type's range.
  void SetInteger(LONGLONG v);
  void SetDouble(double x);
  void SetText(const WCHAR* text);
  void SetVariant(const CCtlVariant& v);

  // Reading the bound variable; the output is left alone for an unbound or raw binding.
  void GetUInt(DWORD* p) const;
  void GetInt(int* p) const;
  void GetShort(short* p) const;
  void GetWord(WORD* p) const;
  void GetByte(BYTE* p) const;
  void GetUInt64(ULONGLONG* p) const;
  void GetInt64(LONGLONG* p) const;
  void GetDouble(double* p) const;
  void GetText(CStringW& text) const;
  void GetVariant(CCtlVariant& v) const;
  // The value as item data of a list: pointer-wide, signed types sign-extended.
  void GetItemData(DWORD_PTR* p) const;

  // Units of nUnitKind.
  void GetCurrentUnit(CStringW& name, double& factor) const;
  BOOL FindUnit(const WCHAR* name, int& id, double& factor) const;
  int GetUnitDecimals() const;

  // Number text in the current unit with its decimals, and back.
  CStringW FormatNumber(double x) const;
  double ParseNumber(const WCHAR* text) const;
  // ParseNumber rounded half away from zero and kept within the 32-bit signed range.
  LONG ParseInt(const WCHAR* text) const;
  // Whether the binding holds a number (shown as number text).
  BOOL IsNumeric() const;
  // Whether text reads as a number: a whole number text, then nothing or a unit name of the
  // binding's kind (ParseNumber would make 0 of "abc" and 12 of "12x").
  BOOL IsNumberText(const WCHAR* text) const;

  int nType = CTL_VT_NONE;
  void* pData = nullptr;
  int nLength = 0;
  int nDecimals = 0;
  int nUnitKind = 0;
  CCtlConv* pConv = nullptr;

 private:
  bool IsNumericVariant() const { return nUnitKind != 0 || nDecimals != 0; }
  CCtlVariant& Variant() const { return *static_cast<CCtlVariant*>(pData); }
  void StoreText(const WCHAR* text);
};

// x times 10 to the power n, by repeated multiplication or division.
double CtlScaleByPowerOfTen(double x, int n);
