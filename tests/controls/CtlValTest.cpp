// Value binding: number text in the current unit and back (a table of cases, large values
// included), rounding of typed numbers, saturation to the bound type, fixed buffers, variants,
// item data and converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "controls/CtlVal.h"
#include "controls/CtlVariant.h"
#include "util/DecimalSeparator.h"

namespace {

class CtlValTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::copy(std::begin(g_ctlCurUnit), std::end(g_ctlCurUnit), savedUnits_);
    std::copy(std::begin(g_ctlUnitDecimals), std::end(g_ctlUnitDecimals), savedDecimals_);
    UseSeparator("de_DE.UTF-8");  // ','
    g_ctlUnitDecimals[CTL_UNIT_LENGTH] = 2;
  }
  void TearDown() override {
    std::copy(std::begin(savedUnits_), std::end(savedUnits_), g_ctlCurUnit);
    std::copy(std::begin(savedDecimals_), std::end(savedDecimals_), g_ctlUnitDecimals);
    UseSeparator("en_US.UTF-8");
    QvSetUserLocaleName(nullptr);
  }
  static void UseSeparator(const char* locale) {
    QvSetUserLocaleName(locale);
    ReadDecimalSeparator();
  }
  // The driver page's length-unit choice: 1 mm, 2 cm, 3 inch.
  static void UseLengthUnit(int choice) {
    static const int speedUnits[] = {6, 7, 8}, lengthDecimals[] = {2, 3, 3}, speedDecimals[] = {-1, 0, 0};
    g_ctlCurUnit[CTL_UNIT_LENGTH] = choice;
    g_ctlCurUnit[CTL_UNIT_SPEED] = speedUnits[choice - 1];
    g_ctlUnitDecimals[CTL_UNIT_LENGTH] = lengthDecimals[choice - 1];
    g_ctlUnitDecimals[CTL_UNIT_SPEED] = speedDecimals[choice - 1];
  }

 private:
  int savedUnits_[CTL_UNIT_KINDS];
  int savedDecimals_[CTL_UNIT_KINDS];
};

TEST_F(CtlValTest, FormatsInTheCurrentUnit) {
  struct {
    LONGLONG stored;
    int type, decimals, kind, lengthChoice;
    const char16_t* text;
  } cases[] = {
      {12345, CTL_VT_INT, 2, CTL_UNIT_LENGTH, 1, u"123,45 mm"},
      {1000, CTL_VT_INT, 1, CTL_UNIT_LENGTH, 2, u"10 cm"},
      {0, CTL_VT_INT, 2, CTL_UNIT_LENGTH, 1, u"0 mm"},
      {254, CTL_VT_INT, 1, CTL_UNIT_LENGTH, 1, u"25,4 mm"},
      {254, CTL_VT_INT, 1, CTL_UNIT_LENGTH, 2, u"2,54 cm"},
      {254, CTL_VT_INT, 1, CTL_UNIT_LENGTH, 3, u"1 \""},
      {123, CTL_VT_INT, 0, CTL_UNIT_SPEED, 1, u"120 mm/s"},
      {-5, CTL_VT_INT16, 0, CTL_UNIT_NONE, 1, u"-5"},
      {2048, CTL_VT_UINT32, 0, CTL_UNIT_MEMORY, 1, u"2 KB"},
      {250, CTL_VT_UINT8, 1, CTL_UNIT_PERCENT, 1, u"25 %"},
      // Beyond 2^31 / 100 once scaled: no longer cut through a 32-bit integer.
      {2147483648, CTL_VT_UINT32, 2, CTL_UNIT_NONE, 1, u"21474836,48"},
      {4294967295, CTL_VT_UINT32, 0, CTL_UNIT_NONE, 1, u"4294967295"},
      {-9000000000000, CTL_VT_INT64, 2, CTL_UNIT_LENGTH, 1, u"-90000000000 mm"},
  };
  for (const auto& c : cases) {
    UseLengthUnit(c.lengthChoice);
    LONGLONG storage = 0;
    CCtlVal val;
    val.nType = c.type;
    val.pData = &storage;
    val.nDecimals = c.decimals;
    val.nUnitKind = c.kind;
    val.SetInteger(c.stored);
    CStringW text;
    val.GetText(text);
    EXPECT_EQ(text.Str(), c.text) << c.stored;
  }
}

TEST_F(CtlValTest, RoundsHalfAwayFromZero) {
  g_ctlUnitDecimals[CTL_UNIT_NONE] = 0;
  double x = 0;
  CCtlVal val;
  val.nType = CTL_VT_DOUBLE;
  val.pData = &x;
  const struct {
    double x;
    const char16_t* text;
  } cases[] = {{-0.4, u"0"}, {-0.5, u"-1"}, {2.5, u"3"}, {0.49, u"0"}};
  for (const auto& c : cases) EXPECT_EQ(val.FormatNumber(c.x).Str(), c.text) << c.x;
}

// Which typed texts are numbers (a number, then nothing or a unit of the binding's kind): the
// bound edit stores only those, where the others read as 0 or as the number before their junk.
TEST_F(CtlValTest, TellsTypedNumbersFromOtherText) {
  const struct {
    const char16_t* text;
    bool number;
  } cases[] = {
      {u"12,5", true}, {u"  7  ", true}, {u"1\"", true},  {u"3 cm", true},      {u"-0,005", true}, {u",5", true},
      {u"abc", false}, {u"", false},      {u"-", false},   {u"12x", false},      {u"5 parsecs", false},
      {u"1,2,3", false}, {u"cm", false}, {u"3 sec", false},  // a unit of another kind
      // Only decimal: the C library's hexadecimal, infinity and NaN are no typed number (0x10 was
      // stored as 16 and 0x1p3 as 8); a decimal exponent is.
      {u"0x10", false}, {u"0x1p3", false}, {u"0X1A mm", false}, {u"inf", false}, {u"nan", false},
      {u"-infinity", false}, {u"1e", false}, {u"1e3", true}, {u"+4", true},
  };
  int stored = 0;
  const CCtlVal val(&stored, 2, CTL_UNIT_LENGTH);
  for (const auto& c : cases)
    EXPECT_EQ(val.IsNumberText(c.text), c.number) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  EXPECT_TRUE(val.IsNumeric());
  CStringW text;
  EXPECT_FALSE(CCtlVal(&text).IsNumeric());
}

TEST_F(CtlValTest, ParsesTypedTextWithUnits) {
  const struct {
    const char16_t* text;
    int stored;
  } cases[] = {
      {u"12,5", 1250}, {u"1 inch", 2540}, {u"1\"", 2540}, {u"3 cm", 3000},  {u"abc", 0},
      {u"1,5 cm", 1500}, {u"2 INCH", 5080}, {u"5 parsecs", 500}, {u"", 0},  {u"  7  ", 700},
      // Typed numbers are rounded, not cut: 0.47 x 100 is 46.99999999999999 in doubles.
      {u"0,47", 47}, {u"-0,005", -1},
      {u"99999999999", INT_MAX},  // kept within the 32-bit range
      {u"0x10", 0}, {u"0x1p3", 0}, {u"inf", 0},  // no decimal number (16 mm and 8 mm were stored)
  };
  for (const auto& c : cases) {
    int stored = -77;
    CCtlVal val(&stored, 2, CTL_UNIT_LENGTH);
    val.SetText(c.text);
    EXPECT_EQ(stored, c.stored) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  // Typed text beyond a narrow variable stays at the variable's nearest end instead of wrapping.
  BYTE small = 0;
  CCtlVal(&small).SetText(u"300");
  EXPECT_EQ(small, 255);
  CCtlVal(&small).SetText(u"-3");
  EXPECT_EQ(small, 0);
  WORD word = 0;
  CCtlVal(&word).SetText(u"70000");
  EXPECT_EQ(word, 65535);
  short length = 0;
  CCtlVal tenths(&length, 1, CTL_UNIT_LENGTH);
  tenths.SetText(u"9999");
  EXPECT_EQ(length, 32767);  // not its low 16 bits, -31082
  tenths.SetText(u"-9999");
  EXPECT_EQ(length, -32768);
  tenths.SetText(u"25,4");
  EXPECT_EQ(length, 254);
}

// A double is kept within the bound type's range; an integer is cut to the type's low bits, so
// that -1 (no selection, an indeterminate box) is never the real value 0 of an unsigned field.
TEST_F(CtlValTest, DoublesSaturateIntegersKeepTheirLowBits) {
  struct {
    int type;
    double x;
    LONGLONG v;
    ULONGLONG fromDouble, fromInteger;
  } cases[] = {
      {CTL_VT_UINT8, -1, -1, 0, 0xFF},
      {CTL_VT_UINT8, 300, 300, 255, 44},
      {CTL_VT_UINT16, 70000, 70000, 65535, 70000 - 65536},
      {CTL_VT_UINT16, -1, -1, 0, 0xFFFF},
      {CTL_VT_INT16, -1e9, -70000, static_cast<WORD>(-32768), static_cast<WORD>(-70000)},
      {CTL_VT_INT, 1e9, 1000000000, 1000000000, 1000000000},
      {CTL_VT_INT, 1e12, (1ll << 40) + 5, INT_MAX, 5},
      {CTL_VT_LONG, -1e12, -(1ll << 40), static_cast<DWORD>(INT_MIN), 0},
      {CTL_VT_UINT32, 5e9, 5000000000, UINT_MAX, 5000000000 - (1ll << 32)},
      {CTL_VT_UINT32, -3, -3, 0, 0xFFFFFFFD},
      {CTL_VT_UINT64, -5, -5, 0, static_cast<ULONGLONG>(-5)},
      {CTL_VT_UINT64, 1.5e19, 1, 15000000000000000000ull, 1},
      {CTL_VT_INT64, 1e30, 1, LLONG_MAX, 1},
      {CTL_VT_INT64, -2.9, -2, static_cast<ULONGLONG>(-2), static_cast<ULONGLONG>(-2)},
  };
  for (const auto& c : cases) {
    ULONGLONG storage = 0;
    CCtlVal val;
    val.nType = c.type;
    val.pData = &storage;
    val.SetDouble(c.x);
    EXPECT_EQ(storage, c.fromDouble) << c.type << " " << c.x;
    storage = 0;
    val.SetInteger(c.v);
    EXPECT_EQ(storage, c.fromInteger) << c.type << " " << c.v;
  }
  // Into floating and text bindings the integer is an unsigned number: all 64 bits for floats,
  // the low 32 bits for text.
  double d = 0;
  CCtlVal dv;
  dv.nType = CTL_VT_DOUBLE;
  dv.pData = &d;
  dv.SetInteger(-1);
  EXPECT_EQ(d, 18446744073709551615.0);
  float f = 0;
  CCtlVal fv;
  fv.nType = CTL_VT_FLOAT;
  fv.pData = &f;
  fv.SetInteger(-2);
  EXPECT_EQ(f, 18446744073709551614.0f);
  CStringW text;
  CCtlVal(&text).SetInteger(-1);
  EXPECT_EQ(text.Str(), u"4294967295");
  CCtlVal(&text).SetInteger((1ll << 32) + 7);
  EXPECT_EQ(text.Str(), u"7");
  WCHAR buffer[4] = {};
  CCtlVal(buffer, 4).SetInteger(-5);  // 4294967291, cut to the buffer
  EXPECT_EQ(std::u16string(buffer), u"429");
  // A variant takes the low 32 bits as a signed integer.
  CCtlVariant var;
  CCtlVal vv;
  vv.nType = CTL_VT_VARIANT;
  vv.pData = &var;
  vv.SetInteger(0x180000000ll);
  EXPECT_EQ(var.vt, VT_I4);
  EXPECT_EQ(var.lVal, INT_MIN);
}

TEST_F(CtlValTest, ReadsWidenByTheTypesSign) {
  short s = -2;
  CCtlVal shortVal(&s);
  DWORD u = 0;
  shortVal.GetUInt(&u);
  EXPECT_EQ(u, 0xFFFFFFFEu);
  ULONGLONG u64 = 0;
  shortVal.GetUInt64(&u64);
  EXPECT_EQ(u64, static_cast<ULONGLONG>(-2));
  DWORD_PTR item = 0;
  shortVal.GetItemData(&item);
  EXPECT_EQ(item, static_cast<DWORD_PTR>(-2));  // full pointer width

  int minusOne = -1;
  CCtlVal(&minusOne).GetItemData(&item);
  EXPECT_EQ(item, ~DWORD_PTR{0});
  DWORD all = 0xFFFFFFFF;
  CCtlVal(&all).GetItemData(&item);
  EXPECT_EQ(item, DWORD_PTR{0xFFFFFFFF});

  double big = 1e12;
  CCtlVal bigVal;
  bigVal.nType = CTL_VT_DOUBLE;
  bigVal.pData = &big;
  int i = 0;
  bigVal.GetInt(&i);
  EXPECT_EQ(i, INT_MAX);

  LONGLONG raw = 99;
  CCtlVal rawVal;
  rawVal.nType = CTL_VT_RAW64;
  rawVal.pData = &raw;
  CStringW kept(u"kept");
  rawVal.GetText(kept);
  EXPECT_EQ(kept.Str(), u"kept");
  CCtlVal unbound;
  unbound.GetUInt(&u);
  EXPECT_EQ(u, 0xFFFFFFFEu);
}

TEST_F(CtlValTest, FixedBuffersNeverOverflow) {
  WCHAR buffer[33];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  CCtlVal val(buffer, 32);
  val.SetText(u"0123456789012345678901234567890123456789");
  EXPECT_EQ(std::u16string(buffer), u"0123456789012345678901234567890");
  EXPECT_EQ(buffer[32], u'#');
  CStringW text;
  val.GetText(text);
  EXPECT_EQ(text.GetLength(), 31);

  // A buffer filled to its capacity without a terminator reads no further.
  WCHAR full[4] = {u'a', u'b', u'c', u'd'};
  CCtlVal(full, 4).GetText(text);
  EXPECT_EQ(text.Str(), u"abcd");
}

// A shorter text written over a longer one leaves zeros after its terminator, up to the
// capacity and no further, whichever way it is written: the field is stored byte for byte.
TEST_F(CtlValTest, AShorterTextClearsTheRestOfItsBuffer) {
  const std::function<void(CCtlVal&)> writes[] = {
      [](CCtlVal& v) { v.SetText(u"S"); },
      [](CCtlVal& v) { v.SetVariant(CCtlVariant(u"S")); },
      [](CCtlVal& v) { v.SetInteger(7); },
      [](CCtlVal& v) { v.SetDouble(2.5); },
  };
  for (size_t w = 0; w < std::size(writes); ++w) {
    WCHAR buffer[17];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    CCtlVal val(buffer, 16);
    val.SetText(u"Ship128Long");
    writes[w](val);
    CStringW text;
    val.GetText(text);
    for (int i = text.GetLength(); i < 16; ++i) EXPECT_EQ(buffer[i], 0) << "write " << w << ", character " << i;
    EXPECT_EQ(buffer[16], u'#') << "write " << w;
  }
}

TEST_F(CtlValTest, VariantBindings) {
  CCtlVariant v;
  CCtlVal numeric;
  numeric.nType = CTL_VT_VARIANT;
  numeric.pData = &v;
  numeric.nDecimals = 1;
  numeric.nUnitKind = CTL_UNIT_LENGTH;
  EXPECT_TRUE(numeric.IsEmptyVariant());
  numeric.SetText(u"2,5 cm");
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_DOUBLE_EQ(v.dblVal, 250.0);
  CStringW text;
  numeric.GetText(text);
  EXPECT_EQ(text.Str(), u"25 mm");

  CCtlVal plain = numeric;
  plain.nDecimals = 0;
  plain.nUnitKind = 0;
  plain.SetText(u"free text");
  EXPECT_EQ(v.vt, VT_BSTR);
  v.SetString(u"macro", CTL_VT_MACRO);
  EXPECT_TRUE(plain.IsTextVariant());
  plain.GetText(text);
  EXPECT_EQ(text.Str(), u"macro");

  int target = 0;
  EXPECT_THROW(CCtlVal(&target).SetVariant(CCtlVariant(u"x")), COleException);
  CCtlVal(&target).SetVariant(CCtlVariant(u"41,6"));  // converted by the user's separator
  EXPECT_EQ(target, 42);

  struct {
    CCtlVal val;
    VARTYPE vt;
  } reads[] = {{CCtlVal(static_cast<BYTE*>(nullptr)), VT_UI1}, {CCtlVal(static_cast<short*>(nullptr)), VT_I2}};
  BYTE b = 7;
  short s = -7;
  reads[0].val.pData = &b;
  reads[1].val.pData = &s;
  for (auto& r : reads) {
    CCtlVariant out;
    r.val.GetVariant(out);
    EXPECT_EQ(out.vt, r.vt);
  }
  LONGLONG wide = 1ll << 40;
  CCtlVal wideVal;
  wideVal.nType = CTL_VT_INT64;
  wideVal.pData = &wide;
  CCtlVariant out(SHORT{0}, VT_BOOL);
  wideVal.GetVariant(out);
  EXPECT_EQ(out.vt, VT_BOOL);  // a boolean variant stays boolean
  out.Clear();
  wideVal.GetVariant(out);
  EXPECT_EQ(out.vt, VT_I8);
  EXPECT_EQ(out.llVal, 1ll << 40);
}

TEST_F(CtlValTest, ConverterReplacesUnitsAndDecimals) {
  struct Hex : CCtlConv {
    CStringW Format(double value) override {
      CStringW s;
      s.Format(u"0x%X", static_cast<unsigned>(value));
      return s;
    }
    double Parse(const WCHAR* text) override { return static_cast<double>(wcstoul(text, nullptr, 16)); }
  } hex;
  int stored = 0;
  CCtlVal val(&stored, 2, CTL_UNIT_LENGTH, &hex);
  val.SetText(u"ff");
  EXPECT_EQ(stored, 255);
  CStringW text;
  val.GetText(text);
  EXPECT_EQ(text.Str(), u"0xFF");
  CCtlConv base;
  EXPECT_TRUE(base.Format(1).IsEmpty());
  EXPECT_EQ(base.Parse(u"1"), 0.0);
}

TEST_F(CtlValTest, UnitLookups) {
  CCtlVal font;
  font.nUnitKind = CTL_UNIT_FONTSIZE;
  int id = 0;
  double factor = 0;
  EXPECT_TRUE(font.FindUnit(u"INCH", id, factor));
  EXPECT_EQ(id, 12);
  EXPECT_EQ(factor, 72.0);
  EXPECT_FALSE(font.FindUnit(u"KB", id, factor));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(factor, 1.0);
  g_ctlCurUnit[CTL_UNIT_FONTSIZE] = 12;
  CStringW name;
  font.GetCurrentUnit(name, factor);
  EXPECT_EQ(name.Str(), u"\"");  // the first row of the id
  CCtlVal outside;
  outside.nUnitKind = 9;
  outside.GetCurrentUnit(name, factor);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(outside.GetUnitDecimals(), 0);
  EXPECT_EQ(CtlScaleByPowerOfTen(5, -2), 0.05);
  CCtlVal longVal = CCtlVal::Long(nullptr, 1, CTL_UNIT_TIME);
  EXPECT_EQ(longVal.nType, CTL_VT_LONG);
  EXPECT_EQ(longVal.nDecimals, 1);
}

// A binding may name a field of a packed record at any offset (the device mode's private
// part has 32-bit fields at offsets 2 past a multiple of 4): every width reads and writes its
// bytes there, and the bytes around it stay as they were.
TEST_F(CtlValTest, BindingsToMisalignedFieldsKeepTheirNeighbours) {
  alignas(8) BYTE record[16];
  for (size_t offset : {1u, 2u, 3u}) {
    std::memset(record, 0xAB, sizeof(record));
    void* at = record + offset;
    const struct {
      CCtlVal val;
      size_t width;
      LONGLONG stored;
    } cases[] = {{CCtlVal(static_cast<WORD*>(at)), 2, 0x1234},
                 {CCtlVal(static_cast<DWORD*>(at)), 4, 0x12345678},
                 {CCtlVal(static_cast<short*>(at)), 2, -2},
                 {CCtlVal(static_cast<int*>(at)), 4, -70000}};
    for (auto c : cases) {
      std::memset(record, 0xAB, sizeof(record));
      c.val.SetInteger(c.stored);
      LONGLONG back = 0;
      c.val.GetInt64(&back);
      EXPECT_EQ(back, c.stored) << offset << " " << c.width;
      EXPECT_EQ(record[offset - 1], 0xAB) << offset;
      EXPECT_EQ(record[offset + c.width], 0xAB) << offset << " " << c.width;
    }
  }
}

}  // namespace
