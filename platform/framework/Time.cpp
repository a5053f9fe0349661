// Calendar time of the framework over the layer's clock and local-time conversions.
#include "platform/framework/Time.h"

#include "platform/base/Clock.h"

namespace {

bool InRange(int64_t t) { return t >= CTime::kMinTime && t <= CTime::kMaxTime; }

// Saturated so that huge spans cannot overflow; any result out of range is refused anyway.
int64_t AddSat(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

}  // namespace

CTimeSpan::CTimeSpan(int64_t days, int hours, int minutes, int seconds) {
  // Days beyond any holdable time saturate instead of overflowing.
  constexpr int64_t kMaxDays = INT64_MAX / 86400 - 1;
  const int64_t d = days > kMaxDays ? kMaxDays : days < -kMaxDays ? -kMaxDays : days;
  m_span = d * 86400 + static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds;
}

CTime::CTime(int64_t unixSeconds) : m_time(unixSeconds), m_valid(InRange(unixSeconds)) {}

CTime::CTime(int year, int month, int day, int hour, int minute, int second) {
  // Far-off fields are refused before the conversion so that no sum can overflow.
  if (year < 1900 || year > 3001) return;
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  const int64_t unix = QvLocalTmToUnix(t);
  m_time = unix;
  m_valid = InRange(unix);
}

CTime CTime::GetCurrentTime() { return CTime(QvTimeNow()); }

bool CTime::GetLocalTm(struct tm& out) const {
  if (!m_valid) return false;
  return QvUnixToLocalTm(m_time, &out);
}

namespace {
int Field(const CTime& t, int tm::*field, int add) {
  struct tm v = {};
  if (!t.GetLocalTm(v)) return 0;
  return v.*field + add;
}
}  // namespace

int CTime::GetYear() const { return Field(*this, &tm::tm_year, 1900); }
int CTime::GetMonth() const { return Field(*this, &tm::tm_mon, 1); }
int CTime::GetDay() const { return Field(*this, &tm::tm_mday, 0); }
int CTime::GetHour() const { return Field(*this, &tm::tm_hour, 0); }
int CTime::GetMinute() const { return Field(*this, &tm::tm_min, 0); }
int CTime::GetSecond() const { return Field(*this, &tm::tm_sec, 0); }
int CTime::GetDayOfWeek() const { return Field(*this, &tm::tm_wday, 1); }

CTime CTime::operator+(const CTimeSpan& span) const {
  if (!m_valid) return CTime();
  return CTime(AddSat(m_time, span.GetTotalSeconds()));
}
