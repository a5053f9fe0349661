// A counter that a job defines (printed on every page and stepped after it by the copies,
// optionally kept in a counters file between jobs), and the date-font selection that the next
// printed object takes over.
#pragma once

#include <climits>

#include "platform/Win.h"

// The most places a counter prints; longer definitions are cut to it.
inline constexpr int kMaxCounterDigits = 255;

// Counter types of a definition.
enum : int { COUNTER_PLAIN = 1, COUNTER_PERSISTENT = 2 };

struct SCounterData {
  int nType = 0;
  CStringW strFile;  // counters file of a persistent counter
  CStringW strKey;   // its key in the file
  int nValue10 = 0;
  WCHAR szFaceName[LF_FACESIZE] = {};
  int nCharWidth = 0;   // dots
  int nCharHeight = 0;  // dots
  int x = 0;            // dots, top left corner of the text
  int y = 0;
  int nRotation = 0;  // tenths of a degree
  int nValue66 = 0;
  int nValue70 = 0xffffff;
  int nDigits = 1;
  WCHAR chFill = u'0';
  int nValue = 0;
  int nStep = 0;
  int nPerStep = 1;  // labels per step
  int bWrap = 0;
  int nLimit = INT_MAX;
  int bDeferred = 0;
  int nNumber = 0;
  int nLabelCount = 0;  // labels since the last step
  int nRestart = 0;
  int bReserved = 0;  // the page's labels of it are taken (ReserveCounter)
};

// The numbers a job took of a persistent counter: what its counters file held before the
// job's first page and what the job stored last; given back when the job printed nothing and
// no other job has moved the counter since. A job takes its labels in blocks that grow as it
// prints (its pages are not known ahead): the labels of a block the job has not printed yet
// begin at the next state, and the unused ones are given back at the job's end on the same
// terms.
struct SCounterReservation {
  CStringW strFile, strKey;
  int nHeldValue = 0, nHeldLabels = 0;
  int nStoredValue = 0, nStoredLabels = 0;
  int nNextValue = 0, nNextLabels = 0;
  int nLeft = 0;   // labels of the block not printed yet
  int nBlock = 0;  // labels of the last block taken
};

// A text of the open page that took a counter field over: the serial the printer steps over
// the page's copies.
struct SPageSerial {
  CStringW strText;
  int nStep = 0;
  int nPerStep = 1;
};

// The date-font selection for the next object.
struct SPendingDateFont {
  CStringW strFormat;
  int nAmount = 0;
  int nUnit = 0;
};

// The section of a counters file.
inline constexpr LPCWSTR kCountersSection = u"wamu OLE Counters";
// Its section of the labels that have printed a key's value, for counters that step after more
// than one label: a job goes on where the last one left the step.
inline constexpr LPCWSTR kCounterLabelsSection = u"wamu OLE Counters Labels";
