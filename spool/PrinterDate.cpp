// The date-format language of date fonts: offsets in calendar units and the token reader.
#include "spool/PrinterDate.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "driver/PrnObjects.h"
#include "resources/ResourceIds.h"
#include "util/MulString.h"

IMPLEMENT_DYNAMIC(CPrinterDate, CObject)

namespace {

// Item index of a resource list, empty when the list has no such item.
CStringW ListItem(UINT id, int index) {
  CMulString list(id, nullptr);
  if (index < 0 || index >= list.GetCount()) return CStringW();
  return CStringW(list.GetAt(index));
}

// One strftime conversion into a buffer of 10 characters; empty when it fails.
CStringW Strftime(LPCWSTR conversion, const struct tm& t) {
  WCHAR buffer[10] = {};
  const size_t n = wcsftime(buffer, 10, conversion, &t);
  return CStringW(buffer, static_cast<int>(n));
}

CStringW DropLeadingZero(CStringW text) {
  if (text.GetLength() == 2 && text[0] == u'0') text.Delete(0);
  return text;
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Weekday of 1 January from a day's weekday and day of the year, 0 = Sunday.
int FirstWeekDay(int yearDay, int weekDay) { return static_cast<int>(((weekDay - yearDay) % 7 + 7) % 7); }

// The longest run of each token letter.
int LongestRun(WCHAR c) {
  switch (c) {
    case u'd': return 5;
    case u'm':
    case u'y':
    case u'h': return 4;
    case u'j':
    case u'w':
    case u'n':
    case u's': return 2;
    default: return 0;
  }
}

// The text of one token run.
CStringW TokenText(WCHAR letter, int run, const struct tm& t) {
  switch (letter) {
    case u'd':
      switch (run) {
        case 1: return DropLeadingZero(Strftime(u"%d", t));
        case 2: return Strftime(u"%d", t);
        case 3: return Strftime(u"%w", t);
        case 4: return ListItem(IDS_SHORT_DAY_NAMES, t.tm_wday);
        default: return ListItem(IDS_LONG_DAY_NAMES, t.tm_wday);
      }
    case u'm':
      switch (run) {
        case 1: return DropLeadingZero(Strftime(u"%m", t));
        case 2: return Strftime(u"%m", t);
        case 3: return ListItem(IDS_SHORT_MONTH_NAMES, t.tm_mon);
        default: return ListItem(IDS_LONG_MONTH_NAMES, t.tm_mon);
      }
    case u'y':
      switch (run) {
        case 1: {
          CStringW year = Strftime(u"%Y", t);
          return year.IsEmpty() ? year : year.Right(1);
        }
        case 2: return Strftime(u"%y", t);
        default: return Strftime(u"%Y", t);  // three letters print the full year as four do
      }
    case u'j': {
      CStringW day = Strftime(u"%j", t);
      if (run == 1)
        while (day.GetLength() > 1 && day[0] == u'0') day.Delete(0);
      return day;
    }
    case u'w': {
      const int week = IsoWeekNumber(t.tm_year + 1900, t.tm_yday, t.tm_wday);
      CStringW text;
      text.Format(run == 2 ? u"%02d" : u"%d", week);
      return text;
    }
    case u'h':
      switch (run) {
        case 1: return DropLeadingZero(Strftime(u"%H", t));
        case 2: return Strftime(u"%H", t);
        case 3: return DropLeadingZero(Strftime(u"%I", t));
        default: return Strftime(u"%I", t);
      }
    case u'n': return run == 1 ? DropLeadingZero(Strftime(u"%M", t)) : Strftime(u"%M", t);
    case u's': return run == 1 ? DropLeadingZero(Strftime(u"%S", t)) : Strftime(u"%S", t);
    default: return CStringW();
  }
}

}  // namespace

int IsoWeekNumber(int year, int yearDay, int weekDay) {
  const int jan1 = FirstWeekDay(yearDay, weekDay);
  const int j = jan1 == 0 ? 7 : jan1;  // 1 Monday .. 7 Sunday
  const int k = j <= 4 ? yearDay + j - 1 : yearDay + j - 8;
  // The last days of December that belong to the first week of the next year.
  const int daysInYear = IsLeapYear(year) ? 366 : 365;
  const int fromEnd = daysInYear - 1 - yearDay;  // 0 on 31 December
  if (fromEnd <= 2) {
    const int monday = weekDay == 1, tuesday = weekDay == 2, wednesday = weekDay == 3;
    if ((fromEnd == 2 && monday) || (fromEnd == 1 && (monday || tuesday)) ||
        (fromEnd == 0 && (monday || tuesday || wednesday)))
      return 1;
  }
  if (k >= 0) return k / 7 + 1;
  // The week of 31 December of the year before.
  const int previousDays = IsLeapYear(year - 1) ? 366 : 365;
  const int dec31 = (jan1 + 6) % 7;
  return IsoWeekNumber(year - 1, previousDays - 1, dec31);
}

BOOL CPrinterDate::FormatDateFont(CStringW& out, const CTime& time, const SPrnDateFont& entry) {
  WCHAR format[kDateFormatMax + 1] = {};
  lstrcpynW(format, entry.szFormat, kDateFormatMax + 1);
  return Format(out, time, format, entry.nOffset, entry.nOffsetUnit);
}

CTime CPrinterDate::AddOffset(const CTime& time, int amount, int unit) {
  switch (unit) {
    case DATE_OFFSET_YEARS:
    case DATE_OFFSET_MONTHS: {
      struct tm t = {};
      if (!time.GetLocalTm(t)) return CTime();
      int64_t year = int64_t{t.tm_year} + 1900;
      int64_t month = t.tm_mon;  // 0-11
      if (unit == DATE_OFFSET_YEARS) {
        year += amount;
      } else {
        month += amount;
        // Every 12 months carry into the year, for negative amounts too.
        const int64_t carry = month >= 0 ? month / 12 : -((-month + 11) / 12);
        year += carry;
        month -= carry * 12;
      }
      // A year the class cannot hold is refused before it is narrowed.
      if (year < 1900 || year > 3001) return CTime();
      return CTime(static_cast<int>(year), static_cast<int>(month) + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    }
    case DATE_OFFSET_DAYS: return time + CTimeSpan(amount, 0, 0, 0);
    case DATE_OFFSET_HOURS: return time + CTimeSpan(0, amount, 0, 0);
    case DATE_OFFSET_MINUTES: return time + CTimeSpan(0, 0, amount, 0);
    case DATE_OFFSET_SECONDS: return time + CTimeSpan(0, 0, 0, amount);
    default: return time;
  }
}

BOOL CPrinterDate::Format(CStringW& out, const CTime& time, LPCWSTR format, int amount, int unit) {
  out.Empty();
  const CTime moved = AddOffset(time, amount, unit);
  struct tm t = {};
  if (!moved.GetLocalTm(t)) return FALSE;
  if (!format) return TRUE;

  const int length = static_cast<int>(std::char_traits<char16_t>::length(format));
  int i = 0;
  // The language tag does not change the result.
  if (length > 0 && format[0] == u'(') i = std::min(4, length);

  CStringW result;
  while (i < length) {
    const WCHAR c = format[i];
    const int longest = LongestRun(c);
    if (longest > 0) {
      int run = 1;
      while (run < longest && i + run < length && format[i + run] == c) ++run;
      result += TokenText(c, run, t);
      i += run;
    } else if (c == u'a') {
      // "am", "am/pm", "am|pm": the letter and up to four characters after it.
      i = std::min(length, i + 5);
      result += Strftime(u"%p", t);
    } else if (c == u'\'') {
      ++i;
      while (i < length) {
        if (format[i] != u'\'') {
          result += format[i++];
          continue;
        }
        int quotes = 0;
        while (i < length && format[i] == u'\'') ++quotes, ++i;
        for (int q = 0; q < quotes / 2; ++q) result += u'\'';
        if (quotes % 2 == 1) break;  // an odd run closes the quoted text
      }
    } else {
      result += c;
      ++i;
    }
  }
  out = result;
  return TRUE;
}

int CPrinterDate::FindUnprintableCharacter(LPCWSTR text) {
  if (!text) return -1;
  for (int i = 0; text[i]; ++i) {
    const WCHAR c = text[i];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFF) return i;
  }
  return -1;
}

BOOL CPrinterDate::GetOffsetRange(const CTime& now, int unit, int& low, int& high) {
  low = high = 0;
  CPrinterDate date(nullptr);
  auto printable = [&](int64_t amount) { return date.AddOffset(now, static_cast<int>(amount), unit).IsValid(); };
  if (!printable(0)) return FALSE;
  // The printable offsets are one stretch around 0: the furthest one each way by halving.
  auto furthest = [&](int64_t inside, int64_t outside) {
    if (printable(outside)) return outside;
    while (outside - inside > 1 || inside - outside > 1) {
      const int64_t middle = inside + (outside - inside) / 2;
      (printable(middle) ? inside : outside) = middle;
    }
    return inside;
  };
  low = static_cast<int>(furthest(0, INT_MIN));
  high = static_cast<int>(furthest(0, INT_MAX));
  return TRUE;
}

void CPrinterDate::GetOffsetUnitName(CStringW& out, int unit) {
  out.Empty();
  if (unit < DATE_OFFSET_NONE || unit > DATE_OFFSET_SECONDS) return;
  out = ListItem(IDS_OFFSET_UNIT_NAMES, unit);
}
