// Paper choice, units and page geometry of the device: which medium or size a device mode
// carries after validation, conversions between 0.01 mm, 0.1 mm and dots, the placement of the
// paper against the print head, and the small geometry and font answers of the base device.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/Paper.h"

namespace {

// Used when the model's table holds no usable entry: 8 dots per millimetre.
const SResolutionEntry kFallbackResolution = {203, 203, 100, 100, 8, 8, 1};

bool IsUsableEntry(const SResolutionEntry& entry) {
  return entry.nUnitsX > 0 && entry.nUnitsY > 0 && entry.nDotsX > 0 && entry.nDotsY > 0;
}

int SaturateToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// |v| x mul + half, divided by div, with the sign of v; 64-bit so no value overflows.
int ScaleMagnitude(int value, int mul, int div, bool round) {
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  const int64_t half = round ? div / 2 : 0;
  const int64_t result = (magnitude * mul + half) / div;
  return SaturateToInt(value < 0 ? -result : result);
}

short ClampToShort(int64_t v) { return static_cast<short>(std::clamp<int64_t>(v, SHRT_MIN, SHRT_MAX)); }

// 0.01 mm to the device mode's 0.1 mm, rounding halves up.
short HundredthsToTenths(int hundredths) { return ClampToShort((static_cast<int64_t>(hundredths) + 5) / 10); }

bool PaperSizesValid(const DEVMODEW& dm) {
  return (dm.dmFields & DM_PAPERLENGTH) && (dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperWidth > 0 &&
         dm.dmPaperLength > 0;
}

// The name cut to 31 characters, the rest of the field cleared.
void SetFormName(DEVMODEW& dm, LPCWSTR name) {
  std::memset(dm.dmFormName, 0, sizeof(dm.dmFormName));
  for (int i = 0; name && i < CCHFORMNAME - 1 && name[i]; ++i) dm.dmFormName[i] = name[i];
}

// What the paper choice settled on: a medium (index >= 0), a custom size, or nothing.
struct SPaperChoice {
  bool chosen = false;
  int medium = -1;
  int width = 0;   // 0.01 mm
  int length = 0;  // 0.01 mm
};

// Writes the choice back into the device mode (both forms of the paper choice share this).
void ApplyPaperChoice(DEVMODEW& dm, SDrvPrivateDevMode& priv, const CPrnMedia& media, const SPaperChoice& choice) {
  dm.dmPaperWidth = HundredthsToTenths(choice.width);
  dm.dmPaperLength = HundredthsToTenths(choice.length);
  if (choice.medium >= 0) {
    const SPrnMedium& m = media[choice.medium];
    priv.nLabelGap = m.nGap;
    priv.nMediaType = m.Type;
    priv.nPrintMethod = m.bDirectThermal ? 1 : 2;
    dm.dmPaperSize = static_cast<short>(kFirstMediumPaper + choice.medium);
    SetFormName(dm, m.szDisplayName);
  } else {
    dm.dmPaperSize = static_cast<short>(kFirstMediumPaper);
    SetFormName(dm, u"");
  }
}

}  // namespace

// ---- Resolution and conversions -----------------------------------------------------------

const SResolutionEntry& SelectResolutionEntry(const SModelDescriptor& model, int resolutionIdx, int printQuality) {
  const int count = model.pResolutions ? model.nResolutions : 0;
  if (count <= 0) return kFallbackResolution;
  int index = 0;
  if (model.bResolutionByPrintQuality) {
    for (int i = 0; i < count; ++i) {
      if (model.pResolutions[i].nId == printQuality) {
        index = i;
        break;
      }
    }
  } else if (resolutionIdx >= 0 && resolutionIdx < count) {
    index = resolutionIdx;
  }
  if (IsUsableEntry(model.pResolutions[index])) return model.pResolutions[index];
  if (IsUsableEntry(model.pResolutions[0])) return model.pResolutions[0];
  return kFallbackResolution;
}

int ConvertMmToDots(const SResolutionEntry& entry, int value, int axis) {
  const bool x = (axis & 1) != 0;
  return ScaleMagnitude(value, x ? entry.nDotsX : entry.nDotsY, x ? entry.nUnitsX : entry.nUnitsY, entry.bRound != 0);
}

int ConvertDotsToMm(const SResolutionEntry& entry, int value, int axis) {
  const bool x = (axis & 1) != 0;
  return ScaleMagnitude(value, x ? entry.nUnitsX : entry.nUnitsY, x ? entry.nDotsX : entry.nDotsY, entry.bRound != 0);
}

// ---- Media lookup -----------------------------------------------------------------------------

int PaperNumberableMedia(const CPrnMedia& media) { return std::min(media.GetSize(), SHRT_MAX - kFirstMediumPaper + 1); }

int FindMediumByName(const CPrnMedia& media, LPCWSTR name) {
  if (!name) return -1;
  const int count = PaperNumberableMedia(media);
  for (int i = 0; i < count; ++i)
    if (QvCompareNoCaseN(media[i].szDisplayName, name, CCHFORMNAME) == 0) return i;
  return -1;
}

int FindMediumBySize(const CPrnMedia& media, int width, int length) {
  const int count = PaperNumberableMedia(media);
  for (int i = 0; i < count; ++i) {
    const int64_t dw = static_cast<int64_t>(media[i].nWidth) - width;
    const int64_t dl = static_cast<int64_t>(media[i].nLength) - length;
    if (dw > -100 && dw < 100 && dl > -100 && dl < 100) return i;
  }
  return -1;
}

int FindDefaultMedium(const CPrnMedia& media, const SModelDescriptor& model) {
  const int count = PaperNumberableMedia(media);
  if (count <= 0) return -1;
  if (model.pszDefMediumName) {
    const int named = FindMediumByName(media, model.pszDefMediumName);
    return named >= 0 ? named : 0;
  }
  int best = 0;
  int64_t bestCost = INT64_MAX;
  for (int i = 0; i < count; ++i) {
    const int64_t width = media[i].nWidth;
    const int64_t cost = width < model.nDefPaperWidth ? model.nDefPaperWidth - width : 3 * (width - model.nDefPaperWidth);
    if (cost < bestCost) {
      bestCost = cost;
      best = i;
    }
  }
  return best;
}

// ---- The paper choice of validation ---------------------------------------------------------

void CDev::SelectPaperByMedium() {
  DEVMODEW& dm = *DevModePublic(pDevMode.get());
  SDrvPrivateDevMode& priv = *DevModePrivate(pDevMode.get());
  const CPrnMedia& media = pPrnProp->Media;
  const bool sizesValid = PaperSizesValid(dm);
  const int ownWidth = 10 * dm.dmPaperWidth;
  const int ownLength = 10 * dm.dmPaperLength;

  // Paper number 256 is medium 0 and the custom size alike: the custom size has no form name. Its
  // size was taken at its choice (the size bits are cleared then), so it is taken again rather
  // than medium 0's.
  const bool custom = (dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize == kFirstMediumPaper && !dm.dmFormName[0];
  SPaperChoice choice;
  if (custom) {
    if (dm.dmPaperWidth > 0 && dm.dmPaperLength > 0) {
      choice.medium = FindMediumBySize(media, ownWidth, ownLength);
      choice.chosen = true;
    }
  } else if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize > 0) {
    const int index = dm.dmPaperSize - kFirstMediumPaper;
    if (index >= 0 && index < PaperNumberableMedia(media)) choice.medium = index;
    choice.chosen = choice.medium >= 0;
  } else if ((dm.dmFields & DM_FORMNAME) && dm.dmFormName[0] && !(dm.dmFields == 0xFFFFFFFFu && sizesValid)) {
    choice.medium = FindMediumByName(media, dm.dmFormName);
    choice.chosen = choice.medium >= 0;
  } else if (sizesValid) {
    // A medium of this size, or else the size itself as a custom size.
    choice.medium = FindMediumBySize(media, ownWidth, ownLength);
    choice.chosen = true;
  }

  if (choice.chosen) {
    // The device mode's own size wins over the medium's when it carries one (a custom size
    // always does).
    const bool own = sizesValid || custom || choice.medium < 0;
    choice.width = own ? ownWidth : media[choice.medium].nWidth;
    choice.length = own ? ownLength : media[choice.medium].nLength;
  } else {
    choice.width = pModel->nDefPaperWidth;
    choice.length = pModel->nDefPaperLength;
  }
  ApplyPaperChoice(dm, priv, media, choice);

  if (choice.chosen) {
    dm.dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
    dm.dmFields |= DM_PAPERSIZE | DM_FORMNAME;
  } else {
    dm.dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
    dm.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  }
}

void CDev::SelectPaperBySize() {
  DEVMODEW& dm = *DevModePublic(pDevMode.get());
  SDrvPrivateDevMode& priv = *DevModePrivate(pDevMode.get());
  const CPrnMedia& media = pPrnProp->Media;

  SPaperChoice choice;
  if (PaperSizesValid(dm)) {
    // A medium within 1 mm keeps its own exact size; otherwise the size is a custom size.
    choice.chosen = true;
    choice.medium = FindMediumBySize(media, 10 * dm.dmPaperWidth, 10 * dm.dmPaperLength);
    choice.width = 10 * dm.dmPaperWidth;
    choice.length = 10 * dm.dmPaperLength;
  }
  if (!choice.chosen && (dm.dmFields & DM_PAPERSIZE)) {
    const int index = dm.dmPaperSize - kFirstMediumPaper;
    if (index >= 0 && index < PaperNumberableMedia(media)) choice.medium = index;
    choice.chosen = choice.medium >= 0;
  }
  if (!choice.chosen && (dm.dmFields & DM_FORMNAME)) {
    choice.medium = FindMediumByName(media, dm.dmFormName);
    choice.chosen = choice.medium >= 0;
  }
  if (choice.medium >= 0) {
    // A chosen medium always gives its own exact size.
    choice.width = media[choice.medium].nWidth;
    choice.length = media[choice.medium].nLength;
  }

  if (!choice.chosen) {
    // The kept caller's device mode (the printer's default) gives its size when it has one.
    choice.width = pModel->nDefPaperWidth;
    choice.length = pModel->nDefPaperLength;
    constexpr size_t kSizesEnd = offsetof(DEVMODEW, dmPaperWidth) + sizeof(short);
    WORD keptSize = 0;
    if (CallerDevMode.size() >= kSizesEnd)
      std::memcpy(&keptSize, CallerDevMode.data() + offsetof(DEVMODEW, dmSize), sizeof(keptSize));
    if (keptSize >= kSizesEnd) {
      DWORD fields;
      short length, width;
      std::memcpy(&fields, CallerDevMode.data() + offsetof(DEVMODEW, dmFields), sizeof(fields));
      std::memcpy(&length, CallerDevMode.data() + offsetof(DEVMODEW, dmPaperLength), sizeof(length));
      std::memcpy(&width, CallerDevMode.data() + offsetof(DEVMODEW, dmPaperWidth), sizeof(width));
      if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH)) {
        choice.width = 10 * width;
        choice.length = 10 * length;
      }
    }
  }
  ApplyPaperChoice(dm, priv, media, choice);

  dm.dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
  dm.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
}

// ---- Paper placement and units ----------------------------------------------------------------

void CDev::JustifyPaper(RECT& margins) {
  const DEVMODEW& dm = *DevModePublic(pDevMode.get());
  const int64_t width = 10 * dm.dmPaperWidth;
  const int64_t length = 10 * dm.dmPaperLength;
  const int64_t head = pModel->nHeadWidth;
  const int justification = pModel->nJustification;
  const int64_t printable = pModel->nMaxPrintableLength;

  margins = {};
  PaperOffsetMm = {};
  if (width > head) {
    // The part of the paper beyond the head is cut off at the side the paper is aligned away from.
    const int64_t excess = width - head;
    switch (justification) {
      case -1: margins.right = SaturateToInt(excess); break;
      case 0:
        margins.left = SaturateToInt(excess / 2);
        margins.right = SaturateToInt(excess - excess / 2);
        break;
      case 1: margins.left = SaturateToInt(excess); break;
      default: break;
    }
  } else {
    // A narrower paper lies at an offset from the head's start.
    switch (justification) {
      case -1: PaperOffsetMm.x = 0; break;
      case 0: PaperOffsetMm.x = SaturateToInt((head - width) / 2); break;
      case 1: PaperOffsetMm.x = SaturateToInt(head - width); break;
      default: break;
    }
  }
  if (length > printable) {
    const int64_t cut = (length - printable) / 2;
    margins.top = SaturateToInt(cut);
    margins.bottom = SaturateToInt(length - printable - cut);
  }
  PaperMargins = margins;
}

void CDev::AdjustPrintableRect(RECT&) {}

int CDev::MmToDots(int value, int axis) {
  const DEVMODEW& dm = *DevModePublic(pDevMode.get());
  return ConvertMmToDots(SelectResolutionEntry(*pModel, pPrnProp->ResolutionIdx, dm.dmPrintQuality), value, axis);
}

int CDev::DotsToMm(int value, int axis) {
  const DEVMODEW& dm = *DevModePublic(pDevMode.get());
  return ConvertDotsToMm(SelectResolutionEntry(*pModel, pPrnProp->ResolutionIdx, dm.dmPrintQuality), value, axis);
}

int CDev::TenthMmToDots(int value, int axis) {
  return MmToDots(SaturateToInt(static_cast<int64_t>(value) * 10), axis);
}

int CDev::DotsToTenthMm(int value, int axis) {
  return SaturateToInt((static_cast<int64_t>(DotsToMm(value, axis)) + 5) / 10);
}

int CDev::GetDeviceRotation() { return pModel->nRotation; }

void CDev::GetPrintOriginOffset(POINT& offset) { offset = {0, 0}; }

void CDev::AlignRectTo32Dots(RECT& rect) {
  auto down = [](LONG v) { return static_cast<LONG>(v / 32 * 32); };
  // Rounding up past the largest aligned value stops at that value.
  auto up = [](LONG v) { return static_cast<LONG>(std::min<int64_t>((static_cast<int64_t>(v) + 31) / 32 * 32, INT_MAX / 32 * 32)); };
  rect.left = down(rect.left);
  rect.top = down(rect.top);
  rect.right = up(rect.right);
  rect.bottom = up(rect.bottom);
}

void CDev::FormatObjectId(int, int id, CStringW& text) { text.Format(u"%i", id); }

// ---- Font filters -----------------------------------------------------------------------------

BOOL CDev::IsFontDownloadable(const LOGFONTW&, const TEXTMETRICW&, int fontType) {
  if (!pModel->bSoftFonts) return FALSE;
  if (pModel->bTrueTypeSoftFontsOnly && !(fontType & TRUETYPE_FONTTYPE)) return FALSE;
  return TRUE;
}

BOOL CDev::IsFontMappable(const LOGFONTW& font, const TEXTMETRICW&, int fontType) {
  return (fontType & TRUETYPE_FONTTYPE) && font.lfCharSet == ANSI_CHARSET;
}
