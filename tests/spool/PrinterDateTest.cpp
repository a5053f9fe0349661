// The date-format language: every token run, quoted text, the language tag, offsets in each
// unit with their month ends, the ISO week against the C library's, and times out of range.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "driver/PrnObjects.h"
#include "spool/PrinterDate.h"
#include "tests/support/TestSupport.h"

namespace {

class PrinterDate : public ::testing::Test {
 protected:
  // The resource handle in force before the test is kept so that TearDown can put it back. A local
  // offset of 0 makes the local times built by the tests the same as UTC.
  void SetUp() override {
    clock_->SetLocalOffsetSeconds(0);
    resources_ = LoadLibraryW(QvPathFromLinux(qvtest::DriverDir() + "/qvR_LM11.DLL"));
    ASSERT_TRUE(resources_);
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(resources_);
  }
  void TearDown() override {
    // The old handle goes back before the library is freed, so the resource handle does not point
    // at an unloaded module.
    AfxSetResourceHandle(previous_);
    // A failed load ends SetUp early, but googletest still runs TearDown, so the handle can be
    // null here.
    if (resources_) FreeLibrary(resources_);
  }
  // A failing Format is reported with the format's text but does not end the test, so a table loop
  // goes on to its next case.
  std::u16string Format(const CTime& t, LPCWSTR format, int amount = 0, int unit = 0) {
    CStringW out;
    EXPECT_TRUE(date_.Format(out, t, format, amount, unit)) << std::string(CStringW(format).ToAnsi());
    return out.Str();
  }

  QvScopedClock clock_;
  HINSTANCE resources_ = nullptr;
  HINSTANCE previous_ = nullptr;
  CPrinterDate date_{nullptr};
};

TEST_F(PrinterDate, TokensQuotesAndTag) {
  // Day, month, hour, minute and second are single digits, so padded and unpadded tokens give
  // different text. Day of the year: 31 + 29 + 5 = 65.
  const CTime march5(2024, 3, 5, 9, 7, 3);   // a Tuesday, day 65
  const CTime evening(2024, 3, 5, 21, 0, 0);
  struct Case {
    CTime time;
    LPCWSTR format;
    LPCWSTR expected;
  };
  // The longest token is taken first: dddddd is ddddd and then d, which gives Tuesday and 5. In
  // 'a'''dd the first two of the three quotes stand for one literal quote and the third ends the
  // quoted text. 2 January 2021 falls in the week whose Thursday is 31 December 2020, hence week
  // 53; the Thursday after 31 December 2024 is already in 2025, hence week 1.
  const Case cases[] = {
      {march5, u"dd.mm.yyyy", u"05.03.2024"},
      {march5, u"d.m.yy", u"5.3.24"},
      {march5, u"y", u"4"},
      {march5, u"yyy", u"2024"},
      {march5, u"yyyyy", u"20244"},          // a fifth y starts a new run
      {march5, u"ddd", u"2"},                // weekday number, Sunday 0
      {march5, u"dddd", u"Tue"},
      {march5, u"ddddd", u"Tuesday"},
      {march5, u"dddddd", u"Tuesday5"},
      {march5, u"mmm mmmm", u"Mar March"},
      {march5, u"j jj", u"65 065"},
      {CTime(2024, 1, 1, 0, 0, 0), u"j", u"1"},
      {march5, u"hh:nn:ss", u"09:07:03"},
      {march5, u"h:n:s", u"9:7:3"},
      {evening, u"hhh", u"9"},
      {evening, u"hhhh", u"09"},
      {evening, u"h:nn am/pm!", u"21:00 PM!"},
      {march5, u"hham", u"09AM"},
      {march5, u"(UK)dd", u"05"},
      {march5, u"(U", u""},                  // a tag cut short takes what there is
      {march5, u"HMD-x", u"HMD-x"},          // capitals are literal
      {CTime(2021, 1, 2, 0, 0, 0), u"'week 'ww", u"week 53"},
      {CTime(2024, 12, 31, 0, 0, 0), u"w", u"1"},
      {CTime(2024, 2, 5, 0, 0, 0), u"w ww", u"6 06"},
      {march5, u"'It''s' dd", u"It's 05"},
      {march5, u"'a'''dd", u"a'05"},         // an odd run closes the quote
      {march5, u"'dd mm", u"dd mm"},         // no closing quote: literal to the end
      {march5, u"''dd", u"05"},
      {march5, u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.time, c.format), std::u16string(c.expected)) << CStringW(c.format).ToAnsi();
}

TEST_F(PrinterDate, OffsetsInEveryUnit) {
  struct Case {
    CTime from;
    int amount;
    int unit;
    CTime expected;
  };
  // Months and years move the calendar fields and let a day that does not exist run on: 31
  // February 2024 is two days past the 29th, so 2 March. Thirteen months back from January 2024
  // crosses two year ends to December 2022. The none unit and the unknown unit 7 ignore the amount
  // 9.
  const Case cases[] = {
      {CTime(2024, 1, 30, 12, 0, 0), 3, DATE_OFFSET_DAYS, CTime(2024, 2, 2, 12, 0, 0)},
      {CTime(2024, 1, 31, 8, 30, 0), 1, DATE_OFFSET_MONTHS, CTime(2024, 3, 2, 8, 30, 0)},  // 31 February rolls over
      {CTime(2024, 1, 15, 0, 0, 0), -13, DATE_OFFSET_MONTHS, CTime(2022, 12, 15, 0, 0, 0)},
      {CTime(2024, 11, 15, 0, 0, 0), 2, DATE_OFFSET_MONTHS, CTime(2025, 1, 15, 0, 0, 0)},
      {CTime(2024, 2, 29, 0, 0, 0), 1, DATE_OFFSET_YEARS, CTime(2025, 3, 1, 0, 0, 0)},
      {CTime(2024, 3, 5, 23, 0, 0), 2, DATE_OFFSET_HOURS, CTime(2024, 3, 6, 1, 0, 0)},
      {CTime(2024, 3, 5, 23, 0, 0), -90, DATE_OFFSET_MINUTES, CTime(2024, 3, 5, 21, 30, 0)},
      {CTime(2024, 3, 5, 23, 59, 59), 1, DATE_OFFSET_SECONDS, CTime(2024, 3, 6, 0, 0, 0)},
      {CTime(2024, 3, 5, 0, 0, 0), 9, DATE_OFFSET_NONE, CTime(2024, 3, 5, 0, 0, 0)},
      {CTime(2024, 3, 5, 0, 0, 0), 9, 7, CTime(2024, 3, 5, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    const CTime moved = date_.AddOffset(c.from, c.amount, c.unit);
    EXPECT_TRUE(moved.IsValid());
    EXPECT_EQ(moved.GetTime(), c.expected.GetTime()) << c.amount << " in unit " << c.unit;
  }
  // Through the format: a best-before date three days ahead.
  EXPECT_EQ(Format(CTime(2024, 1, 30, 0, 0, 0), u"dd.mm.yy", 3, DATE_OFFSET_DAYS), u"02.02.24");
}

TEST_F(PrinterDate, TimesOutOfRangeFailClearly) {
  const CTime late(2999, 12, 31, 0, 0, 0);
  ASSERT_TRUE(late.IsValid());
  struct Case {
    CTime time;
    int amount;
    int unit;
  };
  // Five years or 13 months from the end of 2999 land in 3004 and January 3001, past the last year
  // CTime takes. The INT_MAX and INT_MIN rows check that large amounts do not wrap round to a
  // valid date. An invalid time fails even without an offset.
  const Case cases[] = {
      {late, 5, DATE_OFFSET_YEARS},      {late, 13, DATE_OFFSET_MONTHS},
      {late, INT_MAX, DATE_OFFSET_DAYS}, {late, INT_MIN, DATE_OFFSET_DAYS},
      {late, INT_MAX, DATE_OFFSET_MONTHS}, {late, INT_MIN, DATE_OFFSET_YEARS},
      {CTime(), 0, DATE_OFFSET_NONE},
  };
  for (const Case& c : cases) {
    // The old text shows that a failed Format empties the output instead of leaving it as it was.
    CStringW out(u"old");
    EXPECT_FALSE(date_.Format(out, c.time, u"dd.mm.yyyy", c.amount, c.unit)) << c.amount << " " << c.unit;
    EXPECT_TRUE(out.IsEmpty());
  }
  EXPECT_FALSE(CTime(1969, 12, 31, 23, 59, 59).IsValid());
  EXPECT_FALSE(CTime(3001, 1, 1, 0, 0, 0).IsValid());
}

TEST_F(PrinterDate, OffsetRangeEndsWhereTheCalendarDoes) {
  const CTime march5(2024, 3, 5, 0, 0, 0);
  struct Case {
    int unit;
    int low, high;  // 0: not checked against a known answer
  };
  // 2024 - 54 is 1970 and 2024 + 976 is 3000. In months, 54 * 12 + 2 = 650 back reaches 5 January
  // 1970, and 976 * 12 + 9 = 11721 ahead reaches 5 December 3000. The 19787 days back to 1 January
  // 1970 are 19787 * 86400 = 1709596800 seconds.
  const Case cases[] = {
      {DATE_OFFSET_YEARS, -54, 976}, {DATE_OFFSET_MONTHS, -650, 11721}, {DATE_OFFSET_DAYS, -19787, 356777},
      {DATE_OFFSET_HOURS, 0, 0},     {DATE_OFFSET_SECONDS, -1709596800, 0},
  };
  for (const Case& c : cases) {
    // Starting values that are no range: if low stayed 1, the step to 0 further down would still
    // be valid and fail the test.
    int low = 1, high = -1;
    ASSERT_TRUE(CPrinterDate::GetOffsetRange(march5, c.unit, low, high)) << c.unit;
    if (c.low) EXPECT_EQ(low, c.low) << c.unit;
    if (c.high) EXPECT_EQ(high, c.high) << c.unit;
    // The ends print, one step further does not (unless the step leaves the int range).
    EXPECT_TRUE(date_.AddOffset(march5, low, c.unit).IsValid()) << c.unit;
    EXPECT_TRUE(date_.AddOffset(march5, high, c.unit).IsValid()) << c.unit;
    // The guard also keeps low - 1 from overflowing an int.
    if (low > INT_MIN) EXPECT_FALSE(date_.AddOffset(march5, low - 1, c.unit).IsValid()) << c.unit;
    if (high < INT_MAX) EXPECT_FALSE(date_.AddOffset(march5, high + 1, c.unit).IsValid()) << c.unit;
  }
  int low = 0, high = 0;
  ASSERT_TRUE(CPrinterDate::GetOffsetRange(march5, DATE_OFFSET_NONE, low, high));
  EXPECT_EQ(low, INT_MIN);
  EXPECT_EQ(high, INT_MAX);
  EXPECT_FALSE(CPrinterDate::GetOffsetRange(CTime(), DATE_OFFSET_DAYS, low, high));
}

TEST_F(PrinterDate, IsoWeekAgreesWithTheLibraryEveryDay) {
  // Sixteen years of days, among them the 53-week years 2015, 2020 and 2026. Starting at noon
  // keeps every 24-hour step well away from midnight.
  for (CTime day(2015, 1, 1, 12, 0, 0); day.GetYear() < 2031; day = day + CTimeSpan(1, 0, 0, 0)) {
    struct tm t = {};
    ASSERT_TRUE(day.GetLocalTm(t));
    WCHAR v[8] = {};
    ASSERT_GT(wcsftime(v, 8, u"%V", &t), 0u);
    // IsoWeekNumber takes the full year, the day of the year from 0 and the weekday with Sunday as
    // 0, as struct tm counts the last two. %V has two digits, so stoi turns 05 into 5.
    ASSERT_EQ(IsoWeekNumber(t.tm_year + 1900, t.tm_yday, t.tm_wday), std::stoi(CStringW(v).ToAnsi()))
        << t.tm_year + 1900 << "-" << t.tm_mon + 1 << "-" << t.tm_mday;
  }
}

TEST_F(PrinterDate, DateFontEntryAndUnitNames) {
  SPrnDateFont entry = {};
  lstrcpynW(entry.szFormat, u"dd/mm/yyyy", 100);
  entry.nOffset = 1;
  entry.nOffsetUnit = DATE_OFFSET_MONTHS;
  CStringW out;
  ASSERT_TRUE(date_.FormatDateFont(out, CTime(2024, 12, 10, 0, 0, 0), entry));
  EXPECT_EQ(out.Str(), u"10/01/2025");

  // The clock of the layer is the time source.
  clock_->SetNowUnixMs(int64_t{1709629200} * 1000);  // 2024-03-05 09:00 UTC
  // 1709629200 is the 1709596800 seconds up to 5 March plus 9 * 3600, so hh gives 09.
  ASSERT_TRUE(date_.Format(out, CTime::GetCurrentTime(), u"yyyy-mm-dd hh", 0, 0));
  EXPECT_EQ(out.Str(), u"2024-03-05 09");

  const std::u16string names[] = {u"None", u"Years", u"Months", u"Days", u"Hours", u"Minutes", u"Seconds"};
  for (int unit = 0; unit <= 6; ++unit) {
    date_.GetOffsetUnitName(out, unit);
    EXPECT_EQ(out.Str(), names[unit]);
  }
  // The output still holds Seconds from the loop above, so an empty string shows that an unknown
  // unit clears it.
  for (int unit : {-1, 7, INT_MAX}) {
    date_.GetOffsetUnitName(out, unit);
    EXPECT_TRUE(out.IsEmpty());
  }
}

}  // namespace
