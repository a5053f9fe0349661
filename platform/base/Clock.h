// Time of the layer: sleeping, tick counts, wall-clock and local time, the file-time conversions
// and wide strftime, all through one replaceable clock so that tests run in virtual time.
#pragma once

// The host's own wide functions come first: the standard library takes their addresses, and
// the UTF-16 wcsftime below must not be visible to it then.
#include <ctime>
#include <cwchar>
#include <string>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/types/WinTypes.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif

// A time source. The real clock is used unless a test installs another one with QvSetClock; the
// environment's QV_WALL_CLOCK_MS (milliseconds since 1970 UTC) holds the real clock's wall time at
// that moment for the whole process, so that the processes a test starts all read one date.
class QvClock {
 public:
  virtual ~QvClock() = default;
  // Milliseconds since an arbitrary start (system start for the real clock); never goes back.
  virtual ULONGLONG TickMs();
  // Blocks the calling thread for ms milliseconds; INFINITE blocks for ever, 0 yields.
  virtual void SleepMs(DWORD ms);
  // Wall-clock time in milliseconds since 1970-01-01 00:00 UTC.
  virtual int64_t NowUnixMs();
  // Local time minus UTC, in seconds, at the given time (the host's time zone for the real clock).
  virtual int64_t LocalOffsetSeconds(int64_t unixMs);
};

// Installs a clock for the whole process (null restores the real clock); the caller keeps it
// alive while installed. Returns the clock that was installed before (null for the real one).
QvClock* QvSetClock(QvClock* clock);
QvClock& QvGetClock();

// A clock whose time moves only when told: SleepMs returns at once and advances the tick count
// and the wall clock by the time asked for; each sleep is recorded. Safe to use from any thread.
class QvVirtualClock : public QvClock {
 public:
  static constexpr int64_t kDefaultStartUnixMs = 1704067200000;  // 2024-01-01 00:00:00 UTC
  explicit QvVirtualClock(int64_t startUnixMs = kDefaultStartUnixMs, ULONGLONG startTickMs = 1000000);

  ULONGLONG TickMs() override;
  void SleepMs(DWORD ms) override;
  int64_t NowUnixMs() override;
  int64_t LocalOffsetSeconds(int64_t unixMs) override;

  // Moves both times forward without counting as a sleep.
  void Advance(ULONGLONG ms);
  void SetNowUnixMs(int64_t unixMs);
  void SetTickMs(ULONGLONG tick);
  void SetLocalOffsetSeconds(int64_t seconds);  // 0 (UTC) unless set

  ULONGLONG TotalSleptMs() const;
  size_t SleepCount() const;
  // The sleeps in the order asked (the first 100000 of them).
  std::vector<DWORD> Sleeps() const;

 private:
  mutable std::mutex lock_;
  int64_t nowUnixMs_;
  ULONGLONG tickMs_;
  int64_t offsetSeconds_ = 0;
  ULONGLONG sleptMs_ = 0;
  size_t sleepCount_ = 0;
  std::vector<DWORD> sleeps_;
};

// Installs a clock for one scope and puts the previous one back at its end. The default form
// installs a virtual clock of its own, reached through Virtual().
class QvScopedClock {
 public:
  QvScopedClock();
  explicit QvScopedClock(QvClock& clock);
  ~QvScopedClock();
  QvScopedClock(const QvScopedClock&) = delete;
  QvScopedClock& operator=(const QvScopedClock&) = delete;
  QvVirtualClock& Virtual() { return own_; }
  QvVirtualClock* operator->() { return &own_; }

 private:
  QvVirtualClock own_;
  QvClock* previous_;
};

// The platform's time functions.
void Sleep(DWORD ms);
DWORD GetTickCount();  // wraps after 49.7 days, as on the platform
ULONGLONG GetTickCount64();
void GetSystemTime(SYSTEMTIME* st);
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTimeAsFileTime(FILETIME* ft);
// FALSE with ERROR_INVALID_PARAMETER for a field out of range (year 1601-30827, a day the
// month lacks, ...) or a null pointer; wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
// FALSE with ERROR_INVALID_PARAMETER for times beyond 0x7FFFFFFFFFFFFFFF or a null pointer.
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
// Local and UTC file times differ by the local offset of the present moment, as on the platform
// (not the offset in force at the converted time).
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Conversions between the representations.
ULONGLONG QvFileTimeToU64(const FILETIME& ft);
FILETIME QvU64ToFileTime(ULONGLONG value);
ULONGLONG QvUnixMsToFileTime(int64_t unixMs);  // 100-ns units since 1601-01-01 UTC
int64_t QvFileTimeToUnixMs(ULONGLONG fileTime);

// Calendar time for the framework's time class: seconds since 1970 UTC from the clock, local
// calendar fields of such a time (tm_isdst is 0, tm_wday and tm_yday are filled), and the
// reverse, which normalises fields out of range as mktime does (31 April is 1 May, month 13 is
// January of the next year) and ignores tm_isdst.
int64_t QvTimeNow();
bool QvUnixToLocalTm(int64_t unixSeconds, struct tm* out);
int64_t QvLocalTmToUnix(const struct tm& local);

// The C runtime's wide strftime in its "C" locale: %a %A %b %B %c %C %d %D %e %F %g %G %h %H
// %I %j %m %M %n %p %r %R %S %t %T %u %U %V %w %W %x %X %y %Y %z %Z %%; the '#' flag drops
// leading zeros of numbers and gives the long forms of %c and %x. Returns the length without
// the NUL; 0 (buf emptied, errno ERANGE) when the result does not fit, 0 (errno EINVAL) for an
// unknown conversion or a field out of range. %Z gives an empty text.
size_t wcsftime(LPWSTR buf, size_t max, LPCWSTR format, const struct tm* time);
