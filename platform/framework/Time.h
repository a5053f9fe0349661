// The framework's calendar time: seconds since 1970-01-01 00:00 UTC, read and built in local
// time through the layer's clock, and the time span that moves it. Times the class cannot hold
// (before 1970 or after 3000) are refused: the building constructors leave an invalid time.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/types/WinTypes.h"

class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(int64_t seconds) : m_span(seconds) {}
  CTimeSpan(int64_t days, int hours, int minutes, int seconds);
  int64_t GetTotalSeconds() const { return m_span; }

 private:
  int64_t m_span = 0;
};

class CTime {
 public:
  // The first and the last second the class holds.
  static constexpr int64_t kMinTime = 0;
  static constexpr int64_t kMaxTime = 32535215999;  // 3000-12-31 23:59:59 UTC

  CTime() = default;
  explicit CTime(int64_t unixSeconds);
  // Local calendar fields; a field out of its range carries into the next (31 April is 1 May).
  // Daylight saving is left to the system. Invalid when the result lies outside the range.
  CTime(int year, int month, int day, int hour, int minute, int second);

  // The layer clock's present time.
  static CTime GetCurrentTime();

  bool IsValid() const { return m_valid; }
  int64_t GetTime() const { return m_time; }
  // The local calendar fields (tm_wday and tm_yday filled); FALSE for an invalid time.
  bool GetLocalTm(struct tm& out) const;
  int GetYear() const;
  int GetMonth() const;  // 1-12
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday

  // Moved by a span; invalid when the result leaves the range (or this time was invalid).
  CTime operator+(const CTimeSpan& span) const;
  bool operator==(const CTime& other) const { return m_valid == other.m_valid && m_time == other.m_time; }

 private:
  int64_t m_time = 0;
  bool m_valid = false;
};
