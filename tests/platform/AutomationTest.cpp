// Automation types: string layout, safe-array bounds and copies, variant copies that own their
// values, and the conversion rules (rounding, ranges, text both ways, kinds that do not convert).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Win.h"

namespace {

// A reference-counted object to watch copies and clears.
struct CountedUnknown : IDispatch {
  // The count starts at 1 for the test's own reference, and Release counts down without deleting,
  // so the object can live on the stack and its count can still be read after a variant lets go of
  // it.
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

// The raw value goes into the 64-bit member whatever the type is, so narrower members read its low
// bytes: Make(VT_I4, 256) has lVal 256, and Make(VT_UI8, -1) has all bits set, which is
// 18446744073709551615.
VARIANT Make(VARTYPE vt, long long raw = 0) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.llVal = raw;
  return v;
}

// The variant owns the string allocated here, so whoever calls this must pass the result to
// VariantClear.
VARIANT Text(const char16_t* s) {
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocString(s);
  return v;
}

VARIANT Real(double d) {
  VARIANT v = Make(VT_R8);
  v.dblVal = d;
  return v;
}

// The length comes from the string's own prefix instead of a search for the terminator, so stray
// or embedded nulls would show up in a comparison.
std::u16string AsText(VARIANT& v) { return std::u16string(v.bstrVal, SysStringLen(v.bstrVal)); }

class Automation : public ::testing::Test {
 protected:
  // Number text depends on the user's locale, so each test of this fixture starts from US English;
  // TearDown then replaces whatever name the test set last, German included.
  void SetUp() override { QvSetUserLocaleName("en_US.UTF-8"); }
  void TearDown() override { QvSetUserLocaleName(nullptr); }
};

TEST(AutomationLayout, StringCarriesItsByteLengthAndANull) {
  BSTR s = SysAllocStringLen(u"abc", 3);
  ASSERT_NE(s, nullptr);
  DWORD prefix = 0;
  // The prefix lies in the four bytes before the character pointer and counts bytes without the
  // terminator: three characters of two bytes give 6.
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(SysStringLen(s), 3u);
  // An odd byte length is kept exactly, while the character length counts whole two-byte units: 3
  // / 2 gives 1.
  BSTR odd = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  EXPECT_EQ(SysStringLen(odd), 1u);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(odd);
  SysFreeString(s);
}

TEST(AutomationLayout, SafeArrayBoundsRedimAndLocks) {
  // The arguments are the lower bound and then the element count, so the last valid index is 5 + 3
  // - 1 = 7. Dimensions are numbered from 1, which makes 2 a bad index for a vector.
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 5, 3);
  ASSERT_NE(psa, nullptr);
  LONG lo = 0, hi = 0;
  ASSERT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 7);
  EXPECT_EQ(SafeArrayGetUBound(psa, 2, &hi), DISP_E_BADINDEX);
  void* data = nullptr;
  // Access takes a lock that lasts until SafeArrayUnaccessData. While data points into the array,
  // both resizing and destroying must be refused, and the same redim succeeds once the lock is
  // gone.
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  std::memcpy(data, "abc", 3);
  // The element count comes first in this structure, then the lower bound: six elements starting
  // at index 0.
  SAFEARRAYBOUND bigger{6, 0};
  EXPECT_EQ(SafeArrayRedim(psa, &bigger), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(psa);
  ASSERT_EQ(SafeArrayRedim(psa, &bigger), S_OK);
  EXPECT_EQ(std::memcmp(psa->pvData, "abc\0\0\0", 6), 0);  // grown elements read as zero
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, &bigger), nullptr);  // one dimension only
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(AutomationLayout, CopiesOwnTheirValuesAndClearsRelease) {
  VARIANT s = Text(u"label");
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &s), S_OK);
  // Two distinct pointers show that the text was duplicated. If both variants shared one string,
  // clearing the two of them would free it twice.
  EXPECT_NE(copy.bstrVal, s.bstrVal);
  EXPECT_EQ(AsText(copy), u"label");

  CountedUnknown object;
  VARIANT d = Make(VT_DISPATCH);
  // The pointer is stored without AddRef, so d merely borrows the object and is not cleared. The
  // copy takes its own reference, which moves the count from 1 to 2, and clearing the copy brings
  // it back to 1.
  d.pdispVal = &object;
  ASSERT_EQ(VariantCopy(&copy, &d), S_OK);  // the string held before is freed
  EXPECT_EQ(object.refs, 2u);
  VariantClear(&copy);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(copy.vt, VT_EMPTY);

  VARIANT a = Make(VT_ARRAY | VT_BSTR);
  a.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  // Element 0 is left null to check that a null string stays null in the copy, while element 1
  // must be duplicated along with the array. Each array then frees its own strings when its
  // variant is cleared.
  static_cast<BSTR*>(a.parray->pvData)[1] = SysAllocString(u"deep");
  ASSERT_EQ(VariantCopy(&copy, &a), S_OK);
  BSTR* items = static_cast<BSTR*>(copy.parray->pvData);
  EXPECT_EQ(items[0], nullptr);
  EXPECT_NE(items[1], static_cast<BSTR*>(a.parray->pvData)[1]);
  EXPECT_EQ(std::u16string(items[1]), u"deep");
  VariantClear(&copy);
  VariantClear(&a);
  VariantClear(&s);

  VARIANT bad = Make(99);
  EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
}

struct NumberCase {
  // A plain function pointer is enough because the lambdas capture nothing. Each row builds its
  // variant when the loop reaches it, so strings are allocated and freed one row at a time.
  VARIANT (*make)();
  VARTYPE to;
  HRESULT hr;
  long long expect;  // the integer value of the result (ignored on failure)
};

TEST_F(Automation, IntegerTargetsRoundHalfToEvenAndCheckTheirRange) {
  // Rounding comes before the range check: 2147483647.4 rounds down and fits, 2147483647.5 rounds
  // to 2147483648 and overflows, and -0.6 becomes -1, which an unsigned byte cannot hold. Ties go
  // to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Currency is stored in ten-thousandths,
  // so 25000 is 2.5 and rounds the same way.
  const NumberCase cases[] = {
      {[] { return Real(2.5); }, VT_I4, S_OK, 2},
      {[] { return Real(3.5); }, VT_I4, S_OK, 4},
      {[] { return Real(-2.5); }, VT_I2, S_OK, -2},
      {[] { return Real(2147483647.4); }, VT_I4, S_OK, 2147483647},
      {[] { return Real(2147483647.5); }, VT_I4, DISP_E_OVERFLOW, 0},
      {[] { return Real(-0.6); }, VT_UI1, DISP_E_OVERFLOW, 0},
      {[] { return Make(VT_I4, 256); }, VT_UI1, DISP_E_OVERFLOW, 0},
      {[] { return Make(VT_I4, 255); }, VT_UI1, S_OK, 255},
      {[] { return Make(VT_I4, -1); }, VT_UI4, DISP_E_OVERFLOW, 0},
      {[] { return Make(VT_I8, 1ll << 40); }, VT_I4, DISP_E_OVERFLOW, 0},
      {[] { return Make(VT_I8, 1ll << 40); }, VT_R8, S_OK, 1ll << 40},
      {[] { VARIANT v = Make(VT_CY); v.cyVal.int64 = 25000; return v; }, VT_I4, S_OK, 2},
      {[] { VARIANT v = Make(VT_CY); v.cyVal.int64 = 35000; return v; }, VT_I4, S_OK, 4},
      {[] { VARIANT v = Make(VT_BOOL); v.boolVal = VARIANT_TRUE; return v; }, VT_I4, S_OK, -1},
      {[] { return Make(VT_EMPTY); }, VT_I4, S_OK, 0},
      {[] { return Make(VT_NULL); }, VT_I4, DISP_E_TYPEMISMATCH, 0},
      {[] { return Make(VT_ERROR, 5); }, VT_I4, DISP_E_TYPEMISMATCH, 0},
      {[] { return Text(u" -42 "); }, VT_I2, S_OK, -42},
      {[] { return Text(u"1.5"); }, VT_I4, S_OK, 2},
      {[] { return Text(u"1e3"); }, VT_I4, S_OK, 1000},
      {[] { return Text(u"9223372036854775807"); }, VT_I8, S_OK, INT64_MAX},
      {[] { return Text(u"12abc"); }, VT_I4, DISP_E_TYPEMISMATCH, 0},
      {[] { return Text(u""); }, VT_I4, DISP_E_TYPEMISMATCH, 0},
      {[] { return Text(u"70000"); }, VT_I2, DISP_E_OVERFLOW, 0},
      {[] { return Make(VT_I4, 1); }, 99, DISP_E_BADVARTYPE, 0},
  };
  int row = 0;
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(row++);
    VARIANT src = c.make();
    // The destination starts with a recognisable value, so a failed conversion that cleared or
    // overwrote it would be noticed.
    VARIANT out = Make(VT_I4, 77);
    EXPECT_EQ(VariantChangeType(&out, &src, 0, c.to), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, c.to);
      // The member read must match the target type, because the other bytes of the union are not
      // part of the result. The last branch serves VT_I8, as the VT_UI4 and 99 rows expect
      // failure.
      const long long got = c.to == VT_R8 ? static_cast<long long>(out.dblVal)
                          : c.to == VT_UI1 ? out.bVal
                          : c.to == VT_I2 ? out.iVal
                          : c.to == VT_I4 ? out.lVal
                                          : out.llVal;
      EXPECT_EQ(got, c.expect);
    } else {
      EXPECT_EQ(out.vt, VT_I4);  // a failed conversion leaves the destination alone
      EXPECT_EQ(out.lVal, 77);
    }
    VariantClear(&src);
    VariantClear(&out);
  }
}

TEST_F(Automation, NumbersBecomeTextWithTheUsersSeparator) {
  // Each value is paired with its English and German text. Currency -12345 is -1.2345, and 20000
  // prints as 2 without trailing zeros. A date counts days from 30 December 1899: 44731.75 is 19
  // June 2022 at 18:00, a whole number prints no time, and 0.5 prints no date.
  struct {
    VARIANT v;
    const char16_t* en;
    const char16_t* de;
  } cases[] = {
      {Real(0.1), u"0.1", u"0,1"},
      {Real(-1234.5), u"-1234.5", u"-1234,5"},
      {Real(1e20), u"1E+20", u"1E+20"},
      {Real(1.0 / 3), u"0.333333333333333", u"0,333333333333333"},
      {Make(VT_I4, -7), u"-7", u"-7"},
      {Make(VT_UI8, -1), u"18446744073709551615", u"18446744073709551615"},
      {[] { VARIANT v = Make(VT_CY); v.cyVal.int64 = -12345; return v; }(), u"-1.2345", u"-1,2345"},
      {[] { VARIANT v = Make(VT_CY); v.cyVal.int64 = 20000; return v; }(), u"2", u"2"},
      {[] { VARIANT v = Make(VT_R4); v.fltVal = 0.1f; return v; }(), u"0.1", u"0,1"},
      {[] { VARIANT v = Make(VT_BOOL); v.boolVal = VARIANT_TRUE; return v; }(), u"-1", u"-1"},
      {[] { VARIANT v = Make(VT_DATE); v.date = 44731.0; return v; }(), u"6/19/2022", u"6/19/2022"},
      {[] { VARIANT v = Make(VT_DATE); v.date = 44731.75; return v; }(), u"6/19/2022 6:00:00 PM", u"6/19/2022 6:00:00 PM"},
      {[] { VARIANT v = Make(VT_DATE); v.date = 0.5; return v; }(), u"12:00:00 PM", u"12:00:00 PM"},
      {Make(VT_EMPTY), u"", u""},
  };
  for (auto& c : cases) {
    VARIANT out;
    VariantInit(&out);
    QvSetUserLocaleName("en_US.UTF-8");
    ASSERT_EQ(VariantChangeType(&out, &c.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(AsText(out), c.en);
    // The same variant is converted into again, so the German text replaces the English one and
    // the VariantClear at the end of the pass has one string left to free.
    QvSetUserLocaleName("de_DE.UTF-8");
    ASSERT_EQ(VariantChangeType(&out, &c.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(AsText(out), c.de);
    VariantClear(&out);
  }
  QvSetUserLocaleName("de_DE.UTF-8");
  // The separator counts for reading too: under the German locale the comma is the decimal point,
  // so "2,5" becomes 2.5.
  VARIANT text = Text(u"2,5"), out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &text, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 2.5);
  VariantClear(&text);
}

TEST_F(Automation, BooleansEmptyNullAndInterfaces) {
  VARIANT t = Text(u"TRUE"), out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &t, 0, VT_BOOL), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  // A number is true when it is not zero. Rounding 0.25 to an integer first would give 0 and turn
  // it into false.
  VARIANT half = Real(0.25);
  ASSERT_EQ(VariantChangeType(&out, &half, 0, VT_BOOL), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  VARIANT yes = Text(u"yes");
  EXPECT_EQ(VariantChangeType(&out, &yes, 0, VT_BOOL), DISP_E_TYPEMISMATCH);

  // Empty and null behave differently: empty converts, here to null, while null cannot become text
  // and is a type mismatch.
  VARIANT empty = Make(VT_EMPTY), null = Make(VT_NULL);
  EXPECT_EQ(VariantChangeType(&out, &empty, 0, VT_NULL), S_OK);
  EXPECT_EQ(out.vt, VT_NULL);
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);

  CountedUnknown object;
  VARIANT d = Make(VT_DISPATCH);
  d.pdispVal = &object;
  EXPECT_EQ(VariantChangeType(&out, &d, 0, VT_I4), DISP_E_TYPEMISMATCH);
  // The object's QueryInterface answers E_NOTIMPL, so this success shows that the pointer is
  // handed over with a plain AddRef, which the count of 2 confirms.
  ASSERT_EQ(VariantChangeType(&out, &d, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(object.refs, 2u);
  VariantClear(&out);
  EXPECT_EQ(object.refs, 1u);

  // In place: the string is converted and its memory freed.
  VARIANT n = Text(u"12");
  // Source and destination are the same variant, so the number has to be read from the string
  // before that string is freed.
  ASSERT_EQ(VariantChangeType(&n, &n, 0, VT_I4), S_OK);
  EXPECT_EQ(n.vt, VT_I4);
  EXPECT_EQ(n.lVal, 12);
  VariantClear(&t);
  VariantClear(&yes);
}

TEST_F(Automation, TheExceptionCarriesTheCode) {
  try {
    AfxThrowOleException(DISP_E_OVERFLOW);
    FAIL();
  } catch (COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_OVERFLOW);
    WCHAR text[64];
    EXPECT_TRUE(e.GetErrorMessage(text, 64));
    EXPECT_EQ(std::u16string(text), u"Automation error 0x8002000A.");
  }
  // Running out of memory is reported with its own exception type, so code that catches
  // COleException for automation failures needs a separate handler for this one.
  EXPECT_THROW(AfxThrowOleException(E_OUTOFMEMORY), CMemoryException);
}

}  // namespace
