// Custom codes: five slots, each of two printer codes and an option flag, that the custom-code
// dialog edits. A code is a text or the name of a file that holds it. The device keeps them for
// its life only: no printer-data value and no job carries them yet.
#pragma once

#include <array>

#include "platform/Win.h"

// How a code is given.
inline constexpr int CUSTOM_CODE_TEXT = 1;
inline constexpr int CUSTOM_CODE_FILE = 2;

struct SCustomCodeSlot {
  int nFirstForm = CUSTOM_CODE_TEXT;
  CStringW strFirst;
  int bOption = 1;
  int nSecondForm = CUSTOM_CODE_TEXT;
  CStringW strSecond;
};

inline constexpr int kCustomCodeSlots = 5;
using SCustomCodeBlock = std::array<SCustomCodeSlot, kCustomCodeSlots>;
