// The device-independent side of the paper choice and the units: which resolution entry the
// conversions use, the conversions between 0.01 mm and dots, and how media are looked up (by
// name, by size, the default medium of a new device mode).
#pragma once

#include "driver/ModelDescriptor.h"
#include "driver/PrnObjects.h"

// The entry the conversions use: with bResolutionByPrintQuality the first entry whose id is the
// print quality, else the entry resolutionIdx. An index outside the table, no matching id, or an
// entry with a numerator or denominator of 0 or below gives entry 0; when entry 0 is unusable as
// well (or the table is empty), the family's 8 dots per millimetre.
const SResolutionEntry& SelectResolutionEntry(const SModelDescriptor& model, int resolutionIdx, int printQuality);

// 0.01 mm to dots and back on one axis (bit 0 of axis set: x, clear: y), rounded when the entry
// says so, else truncated, with the sign of the value; results beyond 32 bits saturate.
int ConvertMmToDots(const SResolutionEntry& entry, int value, int axis);
int ConvertDotsToMm(const SResolutionEntry& entry, int value, int axis);

// Media are numbered as papers 256 + index; only indices that fit such a number take part.
inline constexpr int kFirstMediumPaper = 256;
int PaperNumberableMedia(const CPrnMedia& media);

// The first medium whose display name equals the name ignoring case over at most 32
// characters; -1 when none does.
int FindMediumByName(const CPrnMedia& media, LPCWSTR name);
// The first medium whose width and length each differ by less than 1 mm (100) from the given
// size in 0.01 mm; -1 when none does.
int FindMediumBySize(const CPrnMedia& media, int width, int length);
// The medium a new device mode starts with: the model's default medium by name (index 0 when it
// names none of them), else the one closest in width to the model's default width, a wider one
// counting three times its excess. -1 for an empty collection.
int FindDefaultMedium(const CPrnMedia& media, const SModelDescriptor& model);
