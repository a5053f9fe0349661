// The replaceable clock, the virtual clock for tests, and the platform's time functions on top.
#include "platform/base/Clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/base/LastError.h"

// --- clocks -----------------------------------------------------------------------------------

ULONGLONG QvClock::TickMs() {
  // CLOCK_BOOTTIME also counts time spent suspended and does not jump when the wall clock is set.
  // Nanoseconds are cut to whole milliseconds: 2 s and 345678901 ns give 2345.
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

void QvClock::SleepMs(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  // INFINITE has to be caught before the general case, which would take it as a finite number of
  // milliseconds and return in the end.
  if (ms == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

// QV_WALL_CLOCK_MS, read once: the process's wall clock held at that time (milliseconds since
// 1970-01-01 00:00 UTC; ticks and sleeps stay real). Tests give it to the processes they start,
// so that a dialog's date and a job's date are one date, whenever each runs.
const std::optional<int64_t>& HeldWallClockMs() {
  // The static is filled by the first call, so a later change of the environment variable has no
  // effect in this process.
  static const std::optional<int64_t> held = []() -> std::optional<int64_t> {
    const char* text = std::getenv("QV_WALL_CLOCK_MS");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // The whole text must be a number in range: "12x" leaves end on the x, and the process then
    // runs on the real time.
    if (errno != 0 || *end != '\0') return std::nullopt;
    return static_cast<int64_t>(v);
  }();
  return held;
}

}  // namespace

int64_t QvClock::NowUnixMs() {
  if (const std::optional<int64_t>& held = HeldWallClockMs()) return *held;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t QvClock::LocalOffsetSeconds(int64_t unixMs) {
  // Rounds down to whole seconds before 1970 as well, where plain division would round towards
  // zero: -1 gives -1, -1000 gives -1 and -1001 gives -2.
  const time_t t = static_cast<time_t>(unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000));
  struct tm local {};
  // A time the C library cannot convert is treated as having no offset, that is as UTC.
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

namespace {

QvClock& RealClock() {
  static QvClock real;
  return real;
}

// Null stands for the real clock. The pointer is only borrowed, so an installed clock must outlive
// its installation.
std::atomic<QvClock*> g_clock{nullptr};

}  // namespace

// Returns the clock that was installed before, null for the real one; passing that value back
// restores the earlier state.
QvClock* QvSetClock(QvClock* clock) { return g_clock.exchange(clock); }

QvClock& QvGetClock() {
  QvClock* c = g_clock.load();
  return c ? *c : RealClock();
}

QvVirtualClock::QvVirtualClock(int64_t startUnixMs, ULONGLONG startTickMs)
    : nowUnixMs_(startUnixMs), tickMs_(startTickMs) {}

ULONGLONG QvVirtualClock::TickMs() {
  std::lock_guard<std::mutex> hold(lock_);
  return tickMs_;
}

void QvVirtualClock::SleepMs(DWORD ms) {
  {
    // The inner block ends the lock before the yield, so that other threads can read the clock at
    // once.
    std::lock_guard<std::mutex> hold(lock_);
    tickMs_ += ms;
    nowUnixMs_ += ms;
    sleptMs_ += ms;
    ++sleepCount_;
    // The list stops growing at 100000 entries, while the count and the total above go on.
    if (sleeps_.size() < 100000) sleeps_.push_back(ms);
  }
  std::this_thread::yield();  // lets a thread that is waited for make progress
}

int64_t QvVirtualClock::NowUnixMs() {
  std::lock_guard<std::mutex> hold(lock_);
  return nowUnixMs_;
}

// The moment asked about is ignored: one offset holds for all times until it is set anew.
int64_t QvVirtualClock::LocalOffsetSeconds(int64_t) {
  std::lock_guard<std::mutex> hold(lock_);
  return offsetSeconds_;
}

// Moves both times on together, as a sleep does, but leaves the sleep records alone.
void QvVirtualClock::Advance(ULONGLONG ms) {
  std::lock_guard<std::mutex> hold(lock_);
  tickMs_ += ms;
  nowUnixMs_ += static_cast<int64_t>(ms);
}

// Changes the wall time only; ticks keep their value, so measured intervals do not jump.
void QvVirtualClock::SetNowUnixMs(int64_t unixMs) {
  std::lock_guard<std::mutex> hold(lock_);
  nowUnixMs_ = unixMs;
}

void QvVirtualClock::SetTickMs(ULONGLONG tick) {
  std::lock_guard<std::mutex> hold(lock_);
  tickMs_ = tick;
}

void QvVirtualClock::SetLocalOffsetSeconds(int64_t seconds) {
  std::lock_guard<std::mutex> hold(lock_);
  offsetSeconds_ = seconds;
}

ULONGLONG QvVirtualClock::TotalSleptMs() const {
  std::lock_guard<std::mutex> hold(lock_);
  return sleptMs_;
}

size_t QvVirtualClock::SleepCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return sleepCount_;
}

std::vector<DWORD> QvVirtualClock::Sleeps() const {
  std::lock_guard<std::mutex> hold(lock_);
  return sleeps_;
}

QvScopedClock::QvScopedClock() : previous_(QvSetClock(&own_)) {}
QvScopedClock::QvScopedClock(QvClock& clock) : previous_(QvSetClock(&clock)) {}
// Puts back what the constructor found, so nested scopes must end in the reverse order of their
// creation.
QvScopedClock::~QvScopedClock() { QvSetClock(previous_); }

// --- calendar arithmetic ----------------------------------------------------------------------

namespace {

// 134774 days lie between the two epochs, each of 864000000000 units.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 1970-01-01 in 100 ns since 1601
// The largest value that stays positive as a signed 64-bit number, which the conversions below
// use.
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table and must be 1 to 12; callers check it first.
int DaysInMonth(int64_t y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Rounds towards minus infinity, where C++ division rounds towards zero: FloorDiv(-1, 1000) is -1,
// not 0. Times before 1970 depend on this.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last in its year.
  y -= m <= 2;
  // The calendar repeats every 400 years, or 146097 days. The floor keeps the year within the era
  // at 0 to 399 for negative years too.
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;
  // The fraction gives the days before each month counted from March: 0 for March, 31 for April,
  // 61 for May, 306 for January.
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01. For that date the era is 4,
  // the year in it 369 and doe 135080; 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: the same March-based years and 400-year eras, taken apart in the
// opposite order.
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes 146096
  // - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// 1970-01-01 was a Thursday (4).
int WeekdayFromDays(int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }

// SYSTEMTIME of a time given in milliseconds since 1970 (in whatever zone it is meant).
void SystemTimeFromUnixMs(int64_t ms, SYSTEMTIME* st) {
  // With the floor, the rest is 0 to 86399999 even before 1970: -1 ms is day -1 with rest
  // 86399999, shown as 1969-12-31 23:59:59.999.
  const int64_t days = FloorDiv(ms, 86400000);
  const int64_t rest = ms - days * 86400000;
  int64_t y;
  int m, d;
  CivilFromDays(days, y, m, d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>(WeekdayFromDays(days));
  st->wHour = static_cast<WORD>(rest / 3600000);
  st->wMinute = static_cast<WORD>(rest / 60000 % 60);
  st->wSecond = static_cast<WORD>(rest / 1000 % 60);
  st->wMilliseconds = static_cast<WORD>(rest % 1000);
}

// The offset in force now, not the one at the time being converted.
int64_t LocalOffsetMsNow() {
  QvClock& c = QvGetClock();
  return c.LocalOffsetSeconds(c.NowUnixMs()) * 1000;
}

}  // namespace

ULONGLONG QvFileTimeToU64(const FILETIME& ft) {
  // The cast must come before the shift, since a 32-bit value cannot be shifted by 32.
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME QvU64ToFileTime(ULONGLONG v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

ULONGLONG QvUnixMsToFileTime(int64_t unixMs) {
  return static_cast<ULONGLONG>(unixMs * 10000 + kUnixEpochAsFileTime);
}

int64_t QvFileTimeToUnixMs(ULONGLONG fileTime) {
  // Parts of a millisecond are dropped downwards: one unit before 1970 gives -1, not 0.
  return FloorDiv(static_cast<int64_t>(fileTime) - kUnixEpochAsFileTime, 10000);
}

// --- platform functions -----------------------------------------------------------------------

void Sleep(DWORD ms) { QvGetClock().SleepMs(ms); }
ULONGLONG GetTickCount64() { return QvGetClock().TickMs(); }
// Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; unsigned differences stay
// right across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(QvGetClock().TickMs()); }

void GetSystemTime(SYSTEMTIME* st) {
  if (st) SystemTimeFromUnixMs(QvGetClock().NowUnixMs(), st);
}

void GetLocalTime(SYSTEMTIME* st) {
  if (!st) return;
  QvClock& c = QvGetClock();
  // The time is read once and serves for both the offset and the sum, so the two cannot describe
  // different moments.
  const int64_t now = c.NowUnixMs();
  SystemTimeFromUnixMs(now + c.LocalOffsetSeconds(now) * 1000, st);
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
  if (ft) *ft = QvU64ToFileTime(QvUnixMsToFileTime(QvGetClock().NowUnixMs()));
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  // The month is tested before DaysInMonth uses it as an index. wDayOfWeek is neither checked nor
  // used. Up to the year 30827 the result stays below 2^63.
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  const int64_t ms = days * 86400000 + st->wHour * 3600000LL + st->wMinute * 60000LL + st->wSecond * 1000LL +
                     st->wMilliseconds;
  *ft = QvU64ToFileTime(QvUnixMsToFileTime(ms));
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  // Values with the top bit set are refused, because they would turn negative in the signed
  // arithmetic.
  if (!ft || !st || QvFileTimeToU64(*ft) > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SystemTimeFromUnixMs(QvFileTimeToUnixMs(QvFileTimeToU64(*ft)), st);
  return TRUE;
}

namespace {

BOOL ShiftFileTime(const FILETIME* in, FILETIME* out, int64_t shiftMs) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The input is read in full before the output is written, so both pointers may name the same
  // FILETIME.
  const int64_t v = static_cast<int64_t>(QvFileTimeToU64(*in));
  const int64_t shifted = v + shiftMs * 10000;
  // Fails for an input with the top bit set and for a result before 1601, such as time 0 moved to
  // a zone west of UTC.
  if (v < 0 || shifted < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = QvU64ToFileTime(static_cast<ULONGLONG>(shifted));
  return TRUE;
}

}  // namespace

// Uses today's offset, so a summer time converted in winter gets the winter offset.
// LocalFileTimeToFileTime undoes it as long as the offset has not changed in between.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  return ShiftFileTime(utc, local, LocalOffsetMsNow());
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  return ShiftFileTime(local, utc, -LocalOffsetMsNow());
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  // Both pointers must be valid; unlike the functions above, this one does not test for null.
  const ULONGLONG x = QvFileTimeToU64(*a), y = QvFileTimeToU64(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// --- calendar time ----------------------------------------------------------------------------

int64_t QvTimeNow() { return FloorDiv(QvGetClock().NowUnixMs(), 1000); }

namespace {

void TmFromSeconds(int64_t s, struct tm* out) {
  const int64_t days = FloorDiv(s, 86400);
  const int64_t rest = s - days * 86400;
  int64_t y;
  int m, d;
  CivilFromDays(days, y, m, d);
  *out = tm{};
  out->tm_year = static_cast<int>(y - 1900);
  out->tm_mon = m - 1;
  out->tm_mday = d;
  out->tm_hour = static_cast<int>(rest / 3600);
  out->tm_min = static_cast<int>(rest / 60 % 60);
  out->tm_sec = static_cast<int>(rest % 60);
  out->tm_wday = WeekdayFromDays(days);
  out->tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
  // Daylight saving is not flagged here; when it applies, it is already part of the offset added
  // by the caller.
  out->tm_isdst = 0;
}

}  // namespace

bool QvUnixToLocalTm(int64_t unixSeconds, struct tm* out) {
  if (!out) return false;
  const int64_t offset = QvGetClock().LocalOffsetSeconds(unixSeconds * 1000);
  TmFromSeconds(unixSeconds + offset, out);
  // Set last, because TmFromSeconds clears the whole structure.
  out->tm_gmtoff = static_cast<long>(offset);
  return true;
}

int64_t QvLocalTmToUnix(const struct tm& t) {
  // Normalise the month into the year, then let days, hours, minutes and seconds carry.
  const int64_t months = static_cast<int64_t>(t.tm_year) * 12 + t.tm_mon;
  // With tm_year 95 and tm_mon -1 there are 1139 months; the floor gives 94, so the year is 1994
  // and the month below is 12.
  const int64_t year = FloorDiv(months, 12) + 1900;
  const int month = static_cast<int>(months - FloorDiv(months, 12) * 12) + 1;
  // Counting from the first of the month lets any tm_mday carry: 0 is the last day of the month
  // before.
  const int64_t days = DaysFromCivil(year, month, 1) + t.tm_mday - 1;
  const int64_t local = days * 86400 + static_cast<int64_t>(t.tm_hour) * 3600 + static_cast<int64_t>(t.tm_min) * 60 +
                        t.tm_sec;
  // The offset depends on the UTC time being sought; two steps settle it across a change.
  QvClock& c = QvGetClock();
  // This first value reads the local time as if it were UTC; it serves only to look up the offset
  // for the next line.
  int64_t utc = local - c.LocalOffsetSeconds(local * 1000);
  utc = local - c.LocalOffsetSeconds(utc * 1000);
  return utc;
}

// --- wcsftime ---------------------------------------------------------------------------------

namespace {

const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// ISO 8601 week-based year and week of a tm.
void IsoWeek(const struct tm& t, int64_t& isoYear, int& week) {
  const int64_t year = static_cast<int64_t>(t.tm_year) + 1900;
  const int wdayMon = (t.tm_wday + 6) % 7;  // 0 = Monday
  // The Thursday of this week decides the year.
  const int thursdayYday = t.tm_yday - wdayMon + 3;
  // The Thursday lies in the old year. For Friday 2021-01-01 it is day -1, so the week is (-1 +
  // 366) / 7 + 1 = 53 of 2020.
  if (thursdayYday < 0) {
    isoYear = year - 1;
    const int prevDays = IsLeap(isoYear) ? 366 : 365;
    week = (thursdayYday + prevDays) / 7 + 1;
  } else if (thursdayYday >= (IsLeap(year) ? 366 : 365)) {
    // The Thursday lies in the new year: Tuesday 2024-12-31 has day 365 and its Thursday day 367,
    // so it is in week 1 of 2025.
    isoYear = year + 1;
    week = 1;
  } else {
    isoYear = year;
    week = thursdayYday / 7 + 1;
  }
}

class TimeWriter {
 public:
  bool ok = true;
  std::u16string out;
  void Ascii(const std::string& s) {
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // character.
    for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  // Writes n with at least digits digits (zero-padded), or without padding under '#'.
  void Number(int64_t n, int digits, bool alt, char pad = '0') {
    // The sign is set aside and put back after padding, so the width counts digits only: -5 with
    // two digits is "-05".
    std::string s = std::to_string(n < 0 ? -n : n);
    if (!alt)
      while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), pad);
    if (n < 0) s.insert(s.begin(), '-');
    Ascii(s);
  }
};

// Convert indexes the name tables with tm_wday and tm_mon, so this must pass first. The day is not
// checked against its month, and second 60 allows a leap second.
bool FieldsValid(const struct tm& t) {
  return t.tm_mon >= 0 && t.tm_mon <= 11 && t.tm_mday >= 1 && t.tm_mday <= 31 && t.tm_hour >= 0 &&
         t.tm_hour <= 23 && t.tm_min >= 0 && t.tm_min <= 59 && t.tm_sec >= 0 && t.tm_sec <= 60 && t.tm_wday >= 0 &&
         t.tm_wday <= 6 && t.tm_yday >= 0 && t.tm_yday <= 365;
}

// Appends one conversion and answers false for an unknown letter. Composite letters call it again
// for their parts, mostly with alt off, so '#' does not reach those parts.
bool Convert(TimeWriter& w, WCHAR c, bool alt, const struct tm& t) {
  const int64_t year = static_cast<int64_t>(t.tm_year) + 1900;
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  switch (c) {
    case 'a': w.Ascii(std::string(kDays[t.tm_wday], 3)); break;
    case 'A': w.Ascii(kDays[t.tm_wday]); break;
    case 'b':
    case 'h': w.Ascii(std::string(kMonths[t.tm_mon], 3)); break;
    case 'B': w.Ascii(kMonths[t.tm_mon]); break;
    case 'c':
      if (alt) {
        Convert(w, 'x', true, t);
        w.Ascii(" ");
        Convert(w, 'X', false, t);
      } else {
        Convert(w, 'x', false, t);
        w.Ascii(" ");
        Convert(w, 'X', false, t);
      }
      break;
    case 'C': w.Number(FloorDiv(year, 100), 2, alt); break;
    case 'd': w.Number(t.tm_mday, 2, alt); break;
    case 'D':
      Convert(w, 'm', false, t);
      w.Ascii("/");
      Convert(w, 'd', false, t);
      w.Ascii("/");
      Convert(w, 'y', false, t);
      break;
    case 'e': w.Number(t.tm_mday, 2, alt, ' '); break;
    case 'F':
      w.Number(year, 4, false);
      w.Ascii("-");
      Convert(w, 'm', false, t);
      w.Ascii("-");
      Convert(w, 'd', false, t);
      break;
    case 'g':
    case 'G':
    case 'V': {
      int64_t isoYear;
      int week;
      // The year of the week can differ from the calendar year: 2021-01-01 prints 2020 for G and
      // 20 for g.
      IsoWeek(t, isoYear, week);
      if (c == 'V') w.Number(week, 2, alt);
      else if (c == 'G') w.Number(isoYear, 4, alt);
      else w.Number(((isoYear % 100) + 100) % 100, 2, alt);
      break;
    }
    case 'H': w.Number(t.tm_hour, 2, alt); break;
    case 'I': w.Number(hour12, 2, alt); break;
    case 'j': w.Number(t.tm_yday + 1, 3, alt); break;
    case 'm': w.Number(t.tm_mon + 1, 2, alt); break;
    case 'M': w.Number(t.tm_min, 2, alt); break;
    case 'n': w.Ascii("\n"); break;
    case 'p': w.Ascii(t.tm_hour < 12 ? "AM" : "PM"); break;
    case 'r':
      Convert(w, 'I', false, t);
      w.Ascii(":");
      Convert(w, 'M', false, t);
      w.Ascii(":");
      Convert(w, 'S', false, t);
      w.Ascii(" ");
      Convert(w, 'p', false, t);
      break;
    case 'R':
      Convert(w, 'H', false, t);
      w.Ascii(":");
      Convert(w, 'M', false, t);
      break;
    case 'S': w.Number(t.tm_sec, 2, alt); break;
    case 't': w.Ascii("\t"); break;
    case 'T':
    case 'X':
      Convert(w, 'H', false, t);
      w.Ascii(":");
      Convert(w, 'M', false, t);
      w.Ascii(":");
      Convert(w, 'S', false, t);
      break;
    case 'u': w.Number(t.tm_wday == 0 ? 7 : t.tm_wday, 1, alt); break;
    // Days before the first Sunday are in week 0: if 1 January is a Monday the sum is 0 + 7 - 1 =
    // 6 and gives 0, if a Sunday it is 7 and gives 1.
    case 'U': w.Number((t.tm_yday + 7 - t.tm_wday) / 7, 2, alt); break;
    case 'w': w.Number(t.tm_wday, 1, alt); break;
    // The same count with weeks starting on Monday; the weekday is first renumbered so that Monday
    // is 0.
    case 'W': w.Number((t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, alt); break;
    case 'x':
      if (alt) {  // long date: "Tuesday, March 14, 1995"
        w.Ascii(kDays[t.tm_wday]);
        w.Ascii(", ");
        w.Ascii(kMonths[t.tm_mon]);
        w.Ascii(" ");
        w.Number(t.tm_mday, 2, false);
        w.Ascii(", ");
        w.Number(year, 4, false);
      } else {
        Convert(w, 'D', false, t);
      }
      break;
    // The second remainder keeps the result at 0 to 99 for negative years: -5 becomes 95.
    case 'y': w.Number(((year % 100) + 100) % 100, 2, alt); break;
    case 'Y': w.Number(year, 4, alt); break;
    case 'z': {
      // Taken from the tm itself, where QvUnixToLocalTm stores it: 19800 seconds print as +0530.
      const long off = t.tm_gmtoff;
      const long a = off < 0 ? -off : off;
      w.Ascii(off < 0 ? "-" : "+");
      w.Number(a / 3600, 2, false);
      w.Number(a / 60 % 60, 2, false);
      break;
    }
    // Accepted, but writes no zone name.
    case 'Z': break;
    case '%': w.Ascii("%"); break;
    default: return false;
  }
  return true;
}

}  // namespace

size_t wcsftime(LPWSTR buf, size_t max, LPCWSTR format, const struct tm* time) {
  if (!buf || max == 0 || !format || !time) {
    if (buf && max) buf[0] = 0;
    errno = EINVAL;
    return 0;
  }
  // Emptied before the checks that follow, so that each later failure leaves an empty string.
  buf[0] = 0;
  if (!FieldsValid(*time)) {
    errno = EINVAL;
    return 0;
  }
  TimeWriter w;
  for (LPCWSTR f = format; *f; ++f) {
    if (*f != '%') {
      w.out += *f;
      continue;
    }
    ++f;
    bool alt = false;
    if (*f == '#') {
      alt = true;
      ++f;
    }
    // A format ending in "%" or "%#" must stop here, or the loop would step past its terminating
    // null.
    if (!*f || !Convert(w, *f, alt, *time)) {
      errno = EINVAL;
      return 0;
    }
    // Once the text cannot fit, the rest of the format is not looked at, and the result is ERANGE
    // even if a bad letter follows.
    if (w.out.size() >= max) break;
  }
  // Equality fails too, because the terminating null needs a place: a buffer of 5 holds 4
  // characters.
  if (w.out.size() >= max) {
    errno = ERANGE;
    return 0;
  }
  w.out.copy(buf, w.out.size());
  // copy does not write a terminating null, so it is added here.
  buf[w.out.size()] = 0;
  return w.out.size();
}
