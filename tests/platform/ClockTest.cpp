// The replaceable clock: virtual time for sleeps and ticks, scoped installation, the file-time
// and calendar conversions, local time through the clock's offset, and wcsftime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/text/String.h"
#include "tests/support/FreshProcess.h"

namespace {

// The fields are stored without a check, so the tests can build impossible dates as well. The day
// of the week stays 0, and the conversions have to work it out from the date.
SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

}  // namespace

TEST(Clock, ScopedVirtualClockReplacesAndRestores) {
  // The address identifies the clock that was installed before, so the last check can tell that
  // this very clock is back.
  QvClock* real = &QvGetClock();
  {
    QvScopedClock clock;
    EXPECT_EQ(&QvGetClock(), &clock.Virtual());
    const ULONGLONG t0 = GetTickCount64();
    // Sleeping moves the virtual ticks forward without waiting. A sleep of zero adds no time but
    // still counts as a call, hence 250 ms in 2 sleeps.
    Sleep(250);
    Sleep(0);
    EXPECT_EQ(GetTickCount64() - t0, 250u);
    EXPECT_EQ(clock->TotalSleptMs(), 250u);
    EXPECT_EQ(clock->SleepCount(), 2u);
    {
      // The clock is declared before the scope that installs it, so it outlives that scope and is
      // still valid when the outer clock is put back. Its second argument is the starting tick
      // count.
      QvVirtualClock inner(0, 5);
      QvScopedClock nested(inner);
      EXPECT_EQ(GetTickCount(), 5u);
    }
    EXPECT_EQ(&QvGetClock(), &clock.Virtual());  // the nested scope put the outer clock back
  }
  EXPECT_EQ(&QvGetClock(), real);
}

TEST(Clock, RetryRuleRunsInVirtualTime) {
  // One attempt, then up to 100 retries, sleeping 50 ms times the retry number before each.
  QvScopedClock clock;
  int attempts = 0;
  auto attempt = [&] { return ++attempts > 100; };  // succeeds on the last retry
  bool ok = attempt();
  // The first attempt fails, and so do 99 retries; the hundredth retry is attempt 101 and
  // succeeds. The sleeps add up to 50 × (1 + 2 + … + 100) = 50 × 5050 = 252500 ms, which would
  // take over four minutes on a real clock.
  for (int n = 1; n <= 100 && !ok; ++n) {
    Sleep(50 * n);
    ok = attempt();
  }
  EXPECT_TRUE(ok);
  const std::vector<DWORD> sleeps = clock->Sleeps();
  ASSERT_EQ(sleeps.size(), 100u);
  EXPECT_EQ(sleeps.front(), 50u);
  EXPECT_EQ(sleeps.back(), 5000u);
  EXPECT_EQ(clock->TotalSleptMs(), 50u * 5050u);
}

TEST(Clock, VirtualClockCountsSleepsFromManyThreads) {
  QvScopedClock clock;
  std::vector<std::thread> threads;
  // The installed clock serves the whole process and not just the thread that installed it. Four
  // threads with 500 sleeps of 2 ms give 2000 sleeps and 4000 ms, and an update lost between
  // threads would leave less.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) Sleep(2);
    });
  // The threads are joined before the totals are read, and before the scoped clock they use goes
  // away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(clock->TotalSleptMs(), 4000u);
  EXPECT_EQ(clock->SleepCount(), 2000u);
}

TEST(Clock, TickCountWrapsAt32Bits) {
  QvScopedClock clock;
  // The 32-bit count keeps the low half of the ticks, so 0x100000005 reads as 5 while the 64-bit
  // count keeps it whole.
  clock->SetTickMs(0x100000005ULL);
  EXPECT_EQ(GetTickCount(), 5u);
  EXPECT_EQ(GetTickCount64(), 0x100000005ULL);
  // Elapsed time across the wrap still comes out right in 32-bit arithmetic.
  clock->SetTickMs(0xFFFFFFF0ULL);
  const DWORD start = GetTickCount();
  Sleep(0x20);
  // The ticks reach 0x100000010, which reads as 0x10. Unsigned subtraction wraps as well: 0x10 -
  // 0xFFFFFFF0 is 0x20 modulo 2^32, the time slept.
  EXPECT_EQ(GetTickCount() - start, 0x20u);
}

TEST(Clock, SystemTimeAndFileTimeTable) {
  constexpr ULONGLONG kAny = ~0ULL;  // the round trip alone is checked
  struct Row {
    SYSTEMTIME st;
    ULONGLONG fileTime;
    WORD dayOfWeek;
  };
  // File times count units of 100 ns from the start of 1601, so the first row is 0 and a
  // millisecond is 10000 units. Days of the week start with Sunday as 0.
  const Row rows[] = {
      {Make(1601, 1, 1), 0, 1},                                              // a Monday
      {Make(1970, 1, 1), 116444736000000000ULL, 4},                          // a Thursday
      {Make(2024, 2, 29, 12, 34, 56, 789), 133536836967890000ULL, 4},
      {Make(2000, 12, 31, 23, 59, 59, 999), 126227807999990000ULL, 0},
      {Make(30827, 12, 31, 23, 59, 59, 999), kAny, 0},
  };
  for (const Row& r : rows) {
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&r.st, &ft)) << r.st.wYear;
    if (r.fileTime != kAny) EXPECT_EQ(QvFileTimeToU64(ft), r.fileTime) << r.st.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, r.st.wYear);
    EXPECT_EQ(back.wMonth, r.st.wMonth);
    EXPECT_EQ(back.wDay, r.st.wDay);
    EXPECT_EQ(back.wHour, r.st.wHour);
    EXPECT_EQ(back.wMinute, r.st.wMinute);
    EXPECT_EQ(back.wSecond, r.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, r.st.wMilliseconds);
    // The sources were built with day 0, so a right value here was worked out by the conversion.
    // The row with kAny skips this check together with the file time.
    if (r.fileTime != kAny) EXPECT_EQ(back.wDayOfWeek, r.dayOfWeek) << r.st.wYear;
  }
  // The largest file time is in the year 30828.
  const FILETIME last = QvU64ToFileTime(0x7FFFFFFFFFFFFFFFULL);
  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&last, &st));
  EXPECT_EQ(st.wYear, 30828);
}

TEST(Clock, InvalidTimesAreRefused) {
  // The year 2100 divides by 4 but is no leap year, being a century not divisible by 400, while 29
  // February 2000 is accepted below. The year 1600 ends before file times begin. The other rows
  // step just outside the range of one field.
  const SYSTEMTIME bad[] = {
      Make(2023, 2, 29), Make(2100, 2, 29), Make(2024, 4, 31), Make(2024, 13, 1), Make(2024, 0, 1),
      Make(1600, 12, 31), Make(2024, 1, 0), Make(2024, 1, 1, 24), Make(2024, 1, 1, 0, 60), Make(2024, 1, 1, 0, 0, 60),
      Make(2024, 1, 1, 0, 0, 0, 1000),
  };
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft{1, 2};
    // The error is reset for each row, so a code left by the row before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  const SYSTEMTIME leap = Make(2000, 2, 29);
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
  // This is one more than the largest file time, which the table test converts successfully; with
  // the top bit set it must be refused.
  const FILETIME tooLarge = QvU64ToFileTime(0x8000000000000000ULL);
  SYSTEMTIME st{};
  SetLastError(0);
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

TEST(Clock, LocalTimeFollowsTheClockOffset) {
  QvScopedClock clock;
  FILETIME ft{};
  const SYSTEMTIME utc = Make(2024, 12, 31, 23, 30);
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  clock->SetNowUnixMs(QvFileTimeToUnixMs(QvFileTimeToU64(ft)));
  // A positive offset lies ahead of UTC, so 23:30 on 31 December becomes 00:30 on 1 January. The
  // hour carries through the day, the month and the year, and each field below checks one step of
  // that.
  clock->SetLocalOffsetSeconds(3600);

  SYSTEMTIME sys{}, local{};
  GetSystemTime(&sys);
  GetLocalTime(&local);
  EXPECT_EQ(sys.wYear, 2024);
  EXPECT_EQ(sys.wHour, 23);
  EXPECT_EQ(sys.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(local.wYear, 2025);  // an hour later is the next year
  EXPECT_EQ(local.wMonth, 1);
  EXPECT_EQ(local.wDay, 1);
  EXPECT_EQ(local.wHour, 0);
  EXPECT_EQ(local.wMinute, 30);
  EXPECT_EQ(local.wDayOfWeek, 3);

  FILETIME now{}, localFt{}, backFt{};
  GetSystemTimeAsFileTime(&now);
  EXPECT_EQ(QvFileTimeToU64(now), QvFileTimeToU64(ft));
  ASSERT_TRUE(FileTimeToLocalFileTime(&now, &localFt));
  // One hour is 3600 seconds of 10000000 units each, which makes 36000000000.
  EXPECT_EQ(QvFileTimeToU64(localFt) - QvFileTimeToU64(now), 36000000000ULL);
  ASSERT_TRUE(LocalFileTimeToFileTime(&localFt, &backFt));
  EXPECT_EQ(CompareFileTime(&backFt, &now), 0);
  EXPECT_EQ(CompareFileTime(&now, &localFt), -1);

  struct tm t {};
  ASSERT_TRUE(QvUnixToLocalTm(QvTimeNow(), &t));
  // This structure counts years from 1900 and the day of the year from 0, so 1 January 2025 is
  // year 125, day 0, and weekday 3 is Wednesday.
  EXPECT_EQ(t.tm_year, 125);
  EXPECT_EQ(t.tm_yday, 0);
  EXPECT_EQ(t.tm_wday, 3);
  // Going back to a time stamp must take the local offset off again, so the result equals the
  // clock's own time.
  EXPECT_EQ(QvLocalTmToUnix(t), QvTimeNow());
}

TEST(Clock, LocalCalendarFieldsNormalise) {
  QvScopedClock clock;  // UTC
  struct Row {
    int year, mon, mday, hour;
    const char* want;  // the normalised date
  };
  // Months count from 0, so month 3 is April and its day 31 carries over to 1 May. Day 0 steps
  // back to the last day of the month before, month -1 is December of the previous year, and hour
  // 24 starts the next day.
  const Row rows[] = {
      {124, 3, 31, 0, "2024-05-01"},   // 31 April
      {124, 12, 5, 0, "2025-01-05"},   // month 13
      {125, 1, 29, 0, "2025-03-01"},   // 29 February of a common year
      {124, -1, 15, 0, "2023-12-15"},
      {124, 0, 0, 0, "2023-12-31"},
      {124, 0, 31, 24, "2024-02-01"},
  };
  for (const Row& r : rows) {
    struct tm in {};
    in.tm_year = r.year;
    in.tm_mon = r.mon;
    in.tm_mday = r.mday;
    in.tm_hour = r.hour;
    struct tm out {};
    // The out-of-range fields are resolved into one time stamp, and converting it back gives a
    // proper calendar date.
    ASSERT_TRUE(QvUnixToLocalTm(QvLocalTmToUnix(in), &out));
    WCHAR buf[32];
    ASSERT_GT(wcsftime(buf, 32, u"%Y-%m-%d", &out), 0u);
    EXPECT_EQ(CStringW(buf).ToUtf8(), r.want);
  }
}

TEST(Clock, WcsftimeTable) {
  struct tm t {};  // Tuesday 5 March 2024, 09:07:03
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  // The fields are filled by hand, so the weekday and day of the year must agree with the date: 31
  // + 29 + 5 makes it day 65, which is 64 counted from 0.
  t.tm_wday = 2;
  t.tm_yday = 64;
  struct Row {
    const char16_t* format;
    const char16_t* want;
  };
  // The # flag drops leading zeros, so 065 becomes 65, and turns %x into the long date. The week
  // numbers differ by rule: %U counts weeks from Sunday and gives (64 + 7 - 2) / 7 = 9, while %W
  // counts from Monday and gives (64 + 7 - 1) / 7 = 10.
  const Row rows[] = {
      {u"%d.%m.%Y", u"05.03.2024"}, {u"%#d.%#m.%y", u"5.3.24"}, {u"%j %#j", u"065 65"},
      {u"%H:%M:%S", u"09:07:03"},   {u"%I %p %#I", u"09 AM 9"},  {u"%w %u", u"2 2"},
      {u"%a %A %b %B", u"Tue Tuesday Mar March"},                 {u"%x %X", u"03/05/24 09:07:03"},
      {u"%c", u"03/05/24 09:07:03"}, {u"%#x", u"Tuesday, March 05, 2024"},
      {u"%U %W %V %G", u"09 10 10 2024"}, {u"%F %T %D %R", u"2024-03-05 09:07:03 03/05/24 09:07"},
      {u"%e|%C|%%|%n|%t", u" 5|20|%|\n|\t"}, {u"text", u"text"},
  };
  for (const Row& r : rows) {
    WCHAR buf[64];
    const size_t n = wcsftime(buf, 64, r.format, &t);
    EXPECT_EQ(std::u16string(buf), r.want) << CStringW(r.format).ToUtf8();
    EXPECT_EQ(n, std::u16string(r.want).size());
  }
  // The buffer is filled with marks so that the terminator written on failure can be seen.
  // "2024-03" needs eight places with its terminator and there are five, while "2024" uses exactly
  // five.
  WCHAR small[5] = {u'#', u'#', u'#', u'#', u'#'};
  EXPECT_EQ(wcsftime(small, 5, u"%Y-%m", &t), 0u);  // does not fit
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(wcsftime(small, 5, u"%Y", &t), 4u);     // fits with its NUL
  WCHAR buf[16];
  EXPECT_EQ(wcsftime(buf, 16, u"%Q", &t), 0u);      // unknown conversion
  struct tm bad = t;
  // Months end at 11, so 12 is refused with an empty result instead of being carried into the next
  // year as the calendar conversion does.
  bad.tm_mon = 12;
  EXPECT_EQ(wcsftime(buf, 16, u"%m", &bad), 0u);
  bad = t;
  bad.tm_hour = 13;
  EXPECT_EQ(wcsftime(buf, 16, u"%I%p", &bad), 4u);
  EXPECT_EQ(std::u16string(buf), u"01PM");
}

TEST(Clock, IsoWeekAtTheYearEnds) {
  struct Row {
    int year, mon, mday;
    const char16_t* want;  // "%V %G"
  };
  // An ISO week belongs to the year that holds its Thursday. The Thursday for 2 January 2021 is 31
  // December 2020, so the week is 53 of 2020; for 31 December 2024 it is 2 January 2025, so the
  // week is 01 of 2025.
  const Row rows[] = {
      {121, 0, 2, u"53 2020"},   // 1 January 2021 is a Friday
      {124, 11, 31, u"01 2025"}, // 31 December 2024, a Tuesday
      {121, 0, 4, u"01 2021"},
      {126, 11, 31, u"53 2026"},
  };
  QvScopedClock clock;
  for (const Row& r : rows) {
    struct tm in {};
    in.tm_year = r.year;
    in.tm_mon = r.mon;
    in.tm_mday = r.mday;
    struct tm t {};
    // The trip through a time stamp fills in the weekday and the day of the year, which the ISO
    // week is worked out from and which the input leaves at zero.
    ASSERT_TRUE(QvUnixToLocalTm(QvLocalTmToUnix(in), &t));
    WCHAR buf[16];
    wcsftime(buf, 16, u"%V %G", &t);
    EXPECT_EQ(std::u16string(buf), r.want) << r.year + 1900 << "-" << r.mon + 1 << "-" << r.mday;
  }
}

// QV_WALL_CLOCK_MS holds a process's wall clock at its moment, ticks and sleeps staying real:
// the processes a test starts read one date, and one started a moment before local midnight
// still reads that day after the midnight of the real clock would have passed.
TEST(Clock, TheEnvironmentHoldsTheWallClockOfAProcessAtItsMoment) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 17;
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 59;
  // A negative value lets mktime decide whether summer time applies on that date.
  local.tm_isdst = -1;
  // The seconds are turned into milliseconds and 900 is added, so the held moment lies 100 ms
  // before local midnight.
  const long long held = static_cast<long long>(std::mktime(&local)) * 1000 + 900;
  // The test starts itself again in a new process with the variable set. The starting process
  // returns here, and the new one carries on with the checks below.
  if (qvtest::RanInFreshProcess({"QV_WALL_CLOCK_MS=" + std::to_string(held)})) return;
  const char* given = std::getenv("QV_WALL_CLOCK_MS");
  ASSERT_NE(given, nullptr);
  const long long moment = std::strtoll(given, nullptr, 10);
  const ULONGLONG before = GetTickCount64();
  // The second pass comes after a sleep of 150 ms, longer than the 100 ms left until midnight, so
  // a wall clock that kept running would show 18 December.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(QvGetClock().NowUnixMs(), moment);
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wMonth, 12);
    EXPECT_EQ(st.wDay, 17);
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(st.wMinute, 59);
    EXPECT_EQ(st.wSecond, 59);
    EXPECT_EQ(st.wMilliseconds, 900);
    Sleep(150);  // past the real midnight of that clock
  }
  // Two sleeps of 150 ms must show up in the ticks, which proves that holding the wall clock did
  // not stop them.
  EXPECT_GE(GetTickCount64() - before, 300u);
}
