// The date-format language: the current date and time, moved by an offset, written out by a
// short format text of token runs (d, m, y, j, w, h, n, s, a), literal characters, quoted text
// and an optional language tag such as "(UK)". Month, day and offset-unit names come from the
// resource module's string lists.
#pragma once

#include "platform/Win.h"

class CDev;
struct SPrnDateFont;

// Offset units of a date font.
enum : int {
  DATE_OFFSET_NONE = 0,
  DATE_OFFSET_YEARS = 1,
  DATE_OFFSET_MONTHS = 2,
  DATE_OFFSET_DAYS = 3,
  DATE_OFFSET_HOURS = 4,
  DATE_OFFSET_MINUTES = 5,
  DATE_OFFSET_SECONDS = 6,
};

// The longest format text a date font holds.
inline constexpr int kDateFormatMax = 100;

class CPrinterDate : public CObject {
  DECLARE_DYNAMIC(CPrinterDate)

 public:
  explicit CPrinterDate(CDev* device) : m_pDevice(device) {}

  // Format with the entry's format text (at most 100 characters), offset amount and unit.
  virtual BOOL FormatDateFont(CStringW& out, const CTime& time, const SPrnDateFont& entry);
  // out = the formatted text of the time moved by the offset. FALSE with out empty when the
  // time, or the time after the offset, lies outside what a CTime holds.
  virtual BOOL Format(CStringW& out, const CTime& time, LPCWSTR format, int amount, int unit);
  // The time moved by amount units; units outside 0 to 6 leave it unchanged. Years and months
  // keep the day and time of day, and a day the new month lacks rolls into the next month.
  virtual CTime AddOffset(const CTime& time, int amount, int unit);
  // The name of units 0 to 6 from the resource list; empty for any other unit.
  virtual void GetOffsetUnitName(CStringW& out, int unit);

  // The first character of a text that the printer's fonts cannot print (the dates go to the
  // printer as 8-bit text: printable Latin-1 only), or -1.
  static int FindUnprintableCharacter(LPCWSTR text);

  // The offsets of a unit that move `now` to a date the language can print (1970 to 3000):
  // low..high, which hold 0 when `now` itself is printable. FALSE when `now` is not.
  static BOOL GetOffsetRange(const CTime& now, int unit, int& low, int& high);

  CDev* GetDevice() const { return m_pDevice; }

 private:
  CDev* m_pDevice;
};

// The ISO 8601 week number (1-53) of a date given by its year, day of the year counted from 0
// and weekday (0 = Sunday).
int IsoWeekNumber(int year, int yearDay, int weekDay);
