// The printer models the ZPL engine knows: resolution, print head, paper limits and speeds.
#pragma once

#include <string_view>

#include "platform/types/WinTypes.h"

struct SZplModel {
  const char16_t* pszName;  // engine model name, as the model files name it
  int nDpi;                 // dots per inch, both directions
  int nHeadWidthDots;       // print head width in dots
  int nMinWidth;            // smallest paper width, 0.1 mm
  int nMinLength;           // smallest paper length, 0.1 mm
  int nMaxWidth;            // largest paper width (the print head), 0.1 mm
  int nMaxLength;           // largest paper length, 0.1 mm
  int nDefWidth;            // default paper width, 0.1 mm
  int nDefLength;           // default paper length, 0.1 mm
  int nMinSpeed;            // print speeds in inches per second
  int nMaxSpeed;
  int nDefSpeed;
};

class CZplModels {
 public:
  // The model of that name (ignoring case); the first model when the name is unknown or empty.
  static const SZplModel& Find(std::u16string_view name);
  static const SZplModel& Default();
  static int Count();
  static const SZplModel& At(int index);
  // The longest label the engine prints, 0.1 mm: the language's longest label (32000 dots), at
  // least the model's own limit. The model's limit is what the engine answers as its extent;
  // a printer whose administrator raised it gets labels up to this length printed whole.
  static int LongestLabel(const SZplModel& model);
  // 0.1 mm to dots at the model's resolution, rounded.
  static int ToDots(const SZplModel& model, int tenthsOfMm);
};
