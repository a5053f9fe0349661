// The driver device mode of the device: the model defaults, accepting a caller's device mode
// (as it is, or keeping the fields the printer settings make immune), the kept copy of a
// caller's device mode, and validation of every public and private field.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "driver/DataFiles.h"
#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "driver/Paper.h"
#include "platform/locale/Locale.h"

namespace {

// The size of the device's own device mode: the model's size, within the buffer every device
// owns (the driver part and room for the engine's).
size_t ModelDevModeSize(const SModelDescriptor& model) {
  return std::clamp<size_t>(model.nDevModeSize > 0 ? static_cast<size_t>(model.nDevModeSize) : 0, kDriverDevModeSize,
                            kPublicDevModeSize + sizeof(SDrvPrivateDevMode));
}

// A text into a fixed field, cut to capacity - 1 characters, the rest of the field cleared.
void SetFixedText(WCHAR* field, size_t capacity, LPCWSTR text) {
  std::memset(field, 0, capacity * sizeof(WCHAR));
  for (size_t i = 0; text && i + 1 < capacity && text[i]; ++i) field[i] = text[i];
}

// The header fields the driver always owns: its device name, versions and sizes.
void SetDevModeHeader(DEVMODEW& dm, const CStringW& deviceName, size_t modelSize) {
  SetFixedText(dm.dmDeviceName, CCHDEVICENAME, deviceName.GetString());
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = 0x300;
  dm.dmSize = static_cast<WORD>(kPublicDevModeSize);
  dm.dmDriverExtra = static_cast<WORD>(modelSize - kPublicDevModeSize);
}

short ClampToShort(int v) { return static_cast<short>(std::clamp(v, SHRT_MIN, SHRT_MAX)); }

// Validation rules: a range (values outside take the nearer bound; the lower bound wins when
// the bounds are crossed), signed or unsigned, and the 0/1 flag.
int32_t InRangeSigned(int32_t v, int32_t lo, int32_t hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

int32_t InRangeUnsigned(int32_t v, int32_t lo, int32_t hi) {
  uint32_t u = static_cast<uint32_t>(v);
  if (u > static_cast<uint32_t>(hi)) u = static_cast<uint32_t>(hi);
  if (u < static_cast<uint32_t>(lo)) u = static_cast<uint32_t>(lo);
  return static_cast<int32_t>(u);
}

int32_t AsFlag(int32_t v) { return v != 0 ? 1 : 0; }

int32_t InList(int32_t v, const SModelList& list) { return ValueInListOr(v, list.nDefault, list.pList, list.nCount); }

// The 0.1 mm mirror of a 0.01 mm value, as the defaults write it.
int16_t TenthsMirror(int32_t hundredths) { return static_cast<int16_t>(ClampToShort(MulDiv(hundredths, 1, 10))); }

}  // namespace

size_t CallerDevModeSize(const void* devMode, size_t available) {
  if (!devMode || available < kMinCallerPublicSize) return 0;
  const BYTE* bytes = static_cast<const BYTE*>(devMode);
  WORD size, extra;
  std::memcpy(&size, bytes + offsetof(DEVMODEW, dmSize), sizeof(size));
  std::memcpy(&extra, bytes + offsetof(DEVMODEW, dmDriverExtra), sizeof(extra));
  if (size < kMinCallerPublicSize || size > kMaxCallerPublicSize) return 0;
  const size_t whole = static_cast<size_t>(size) + extra;
  return whole <= available ? whole : 0;
}

void CDev::SetDefaultDevMode() {
  BuildDefaultDevMode();
  LoadPrinterDefaultDevMode();
}

void CDev::BuildDefaultDevMode() {
  const SModelDescriptor& model = *pModel;
  const size_t size = ModelDevModeSize(model);

  // The user's measurement system picks the length unit: metric (0 or less) gives millimetres.
  int lengthUnit = 1;
  WCHAR measure[2] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 2) > 0) lengthUnit = _wtoi(measure) <= 0 ? 1 : 3;

  std::memset(pDevMode.get(), 0, size);
  DEVMODEW& dm = *DevModePublic(pDevMode.get());
  SDrvPrivateDevMode& priv = *DevModePrivate(pDevMode.get());

  SetDevModeHeader(dm, strDeviceName, size);
  dm.dmFields = DM_ORIENTATION | DM_COPIES;
  dm.dmFields |= model.bHasMediaDatabase ? (DM_PAPERSIZE | DM_FORMNAME) : (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  dm.dmOrientation = ClampToShort(model.nDefOrientation);
  dm.dmPaperSize = kFirstMediumPaper;
  dm.dmPaperLength = ClampToShort(model.nDefPaperLength / 10);
  dm.dmPaperWidth = ClampToShort(model.nDefPaperWidth / 10);
  dm.dmCopies = 1;
  dm.dmTTOption = ClampToShort(model.nDefTTOption);
  dm.dmDitherType = static_cast<DWORD>(model.nDefDitherType);

  priv.dwVersion = model.wPrivateVersion;
  std::memcpy(priv.DevType, model.DevType, sizeof(priv.DevType));
  priv.nReserved230 = 0;
  priv.nLengthUnit = lengthUnit;
  priv.nInitializeOption = 1;
  priv.nLabelGap = model.nDefGap;
  priv.nPrintOffsetX = 0;
  priv.nPrintOffsetY = 0;
  priv.bOptionFlag270 = 1;
  priv.nOption282 = 1;
  priv.nCutter = 0;
  priv.nExtra3 = 0;
  priv.nExtra4 = 0;
  priv.nExtraList1 = model.ExtraList1.nDefault;
  priv.nPrintMethod = model.PrintMethods.nDefault;
  priv.nMediaType = model.MediaTypes.nDefault;
  priv.nExtraList2 = model.ExtraList2.nDefault;
  priv.nDarkness = model.nDefDarkness;
  priv.nExtra1 = model.nDefExtra1;
  priv.nExtra2 = model.nDefExtra2;
  priv.nFormatMode = model.FormatModes.nDefault;
  SetFixedText(priv.szFormatName, std::size(priv.szFormatName), model.FormatModes.pszDefaultName);
  priv.bOptimizeGraphics = model.bDefOptimizeGraphics;
  priv.nHalftonePattern = model.nDefHalftonePattern;
  priv.nBrightness = model.nDefBrightness;
  priv.bRotate180 = model.bDefRotate180;
  priv.bOptionFlag410 = 0;
  priv.bExtraParams = 0;
  priv.nTrueTypeDownload = model.TTDownloadModes.nDefault;
  priv.nPaperSupport = 0;

  // A media model starts with its default medium. Its size goes through 32 bits, so media of
  // 327.63 mm and more keep their size instead of wrapping around.
  if (model.bHasMediaDatabase && pPrnProp->Media.GetSize() > 0) {
    const int index = FindDefaultMedium(pPrnProp->Media, model);
    const SPrnMedium& medium = pPrnProp->Media[index];
    SetFixedText(dm.dmFormName, CCHFORMNAME, medium.szDisplayName);
    dm.dmPaperWidth = ClampToShort(static_cast<int>((static_cast<int64_t>(medium.nWidth) + 5) / 10));
    dm.dmPaperLength = ClampToShort(static_cast<int>((static_cast<int64_t>(medium.nLength) + 5) / 10));
    dm.dmPaperSize = static_cast<short>(kFirstMediumPaper + index);
    priv.nPrintMethod = medium.bDirectThermal ? 1 : 2;
    priv.nMediaType = medium.Type;
  }

  priv.sLabelGap10 = TenthsMirror(priv.nLabelGap);
  priv.sPrintOffsetX10 = TenthsMirror(priv.nPrintOffsetX);
  priv.sPrintOffsetY10 = TenthsMirror(priv.nPrintOffsetY);
}

void CDev::KeepCallerDevMode(const DEVMODEW* devMode) {
  // Copied before the old copy goes, so that the kept copy itself may be given.
  std::vector<BYTE> copy;
  if (const size_t size = CallerDevModeSize(devMode)) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
    copy.assign(bytes, bytes + size);
  }
  CallerDevMode.swap(copy);
}

void CDev::MergeDevMode(const DEVMODEW* devMode, BOOL force) {
  if (!devMode) return;
  const uint32_t immune = pPrnProp->DocPropImmuneFields;
  const uint32_t extraImmune = pPrnProp->DocPropExtraImmuneFields;
  if (immune == 0 && extraImmune == 0) force = TRUE;
  if (force) {
    CopyDevMode(devMode);
    return;
  }
  const size_t size = ModelDevModeSize(*pModel);
  const std::vector<BYTE> saved(pDevMode.get(), pDevMode.get() + size);
  CopyDevMode(devMode);
  if (immune & 1) DevModePublic(pDevMode.get())->dmOrientation = DevModePublic(saved.data())->dmOrientation;
  if (extraImmune & 1) DevModePrivate(pDevMode.get())->bRotate180 = DevModePrivate(saved.data())->bRotate180;
}

void CDev::CopyDevMode(const DEVMODEW* devMode) {
  const size_t whole = CallerDevModeSize(devMode);
  if (!whole) return;
  const BYTE* src = reinterpret_cast<const BYTE*>(devMode);
  WORD srcSize, srcExtra;
  std::memcpy(&srcSize, src + offsetof(DEVMODEW, dmSize), sizeof(srcSize));
  std::memcpy(&srcExtra, src + offsetof(DEVMODEW, dmDriverExtra), sizeof(srcExtra));

  const size_t modelSize = ModelDevModeSize(*pModel);
  BYTE* cur = pDevMode.get();
  DEVMODEW& dm = *DevModePublic(cur);
  SDrvPrivateDevMode& priv = *DevModePrivate(cur);

  // Public part: the bytes both sides have, then the header fields the driver owns.
  const size_t publicBytes = std::min<size_t>({dm.dmSize, srcSize, kPublicDevModeSize});
  std::memmove(cur, src, publicBytes);
  SetDevModeHeader(dm, strDeviceName, modelSize);
  dm.dmFormName[CCHFORMNAME - 1] = 0;

  // Private part: only one of this model, of this version or a later one.
  const BYTE* srcPrivate = src + srcSize;
  if (srcExtra >= kMinCallerPrivateSize) {
    uint32_t version;
    std::memcpy(&version, srcPrivate + offsetof(SDrvPrivateDevMode, dwVersion), sizeof(version));
    if (version >= pModel->wPrivateVersion &&
        std::memcmp(srcPrivate + offsetof(SDrvPrivateDevMode, DevType), pModel->DevType, sizeof(priv.DevType)) == 0) {
      const size_t privateBytes = std::min<size_t>(dm.dmDriverExtra, srcExtra);
      std::memmove(cur + kPublicDevModeSize, srcPrivate, privateBytes);
      priv.szFormatName[std::size(priv.szFormatName) - 1] = 0;
    }
  }

  // A 0.1 mm mirror that no longer matches its 0.01 mm field was changed on purpose: it wins.
  auto takeMirror = [](int16_t mirror, int32_t& value) {
    if (mirror != MulDiv(value, 1, 10)) value = mirror * 10;
  };
  int32_t gap = priv.nLabelGap, offsetX = priv.nPrintOffsetX, offsetY = priv.nPrintOffsetY;
  takeMirror(priv.sLabelGap10, gap);
  takeMirror(priv.sPrintOffsetX10, offsetX);
  takeMirror(priv.sPrintOffsetY10, offsetY);
  priv.nLabelGap = gap;
  priv.nPrintOffsetX = offsetX;
  priv.nPrintOffsetY = offsetY;
}

void CDev::ValidateDevMode() {
  const SModelDescriptor& model = *pModel;
  BYTE* cur = pDevMode.get();
  DEVMODEW& dm = *DevModePublic(cur);
  SDrvPrivateDevMode& priv = *DevModePrivate(cur);

  SetDevModeHeader(dm, strDeviceName, ModelDevModeSize(model));
  dm.dmFields |= DM_ORIENTATION | DM_COPIES;
  dm.dmFormName[CCHFORMNAME - 1] = 0;

  if (dm.dmOrientation != DMORIENT_PORTRAIT && dm.dmOrientation != DMORIENT_LANDSCAPE)
    dm.dmOrientation = ClampToShort(model.nDefOrientation);

  if (model.bHasMediaDatabase)
    SelectPaperByMedium();
  else
    SelectPaperBySize();

  dm.dmPaperLength = ClampToShort(InRangeSigned(10 * dm.dmPaperLength, model.nMinPaperLength, model.nMaxPaperLength) / 10);
  dm.dmPaperWidth = ClampToShort(InRangeSigned(10 * dm.dmPaperWidth, model.nMinPaperWidth, model.nMaxPaperWidth) / 10);
  dm.dmCopies = static_cast<short>(InRangeSigned(dm.dmCopies, 1, static_cast<int16_t>(model.nMaxCopies)));

  static const int kTTOptions[] = {DMTT_BITMAP, DMTT_SUBDEV, 1027};
  static const int kDitherTypes[] = {DMDITHER_NONE, DMDITHER_FINE, DMDITHER_ERRORDIFFUSION};
  dm.dmTTOption = static_cast<short>(ValueInListOr(dm.dmTTOption, ClampToShort(model.nDefTTOption), kTTOptions, 3));
  dm.dmDitherType = static_cast<DWORD>(
      ValueInListOr(static_cast<int>(dm.dmDitherType), model.nDefDitherType, kDitherTypes, 3));

  priv.dwVersion = model.wPrivateVersion;
  std::memcpy(priv.DevType, model.DevType, sizeof(priv.DevType));
  priv.nReserved230 = 0;

  priv.nLengthUnit = InRangeUnsigned(priv.nLengthUnit, 1, 3);
  priv.nInitializeOption = InRangeUnsigned(priv.nInitializeOption, 0, model.nInitialize);
  priv.nLabelGap = InRangeSigned(priv.nLabelGap, model.nMinGap, model.nMaxGap);
  priv.nPrintOffsetX = InRangeSigned(priv.nPrintOffsetX, -10 * dm.dmPaperWidth, 10 * dm.dmPaperWidth);
  priv.nPrintOffsetY = InRangeSigned(priv.nPrintOffsetY, -10 * dm.dmPaperLength, 10 * dm.dmPaperLength);
  priv.bOptionFlag270 = AsFlag(priv.bOptionFlag270);
  priv.nCutter = InRangeUnsigned(priv.nCutter, model.nMinCutter, model.nMaxCutter);
  priv.nExtra3 = InRangeUnsigned(priv.nExtra3, 0, model.nMaxExtra3);
  priv.nExtra4 = InRangeSigned(priv.nExtra4, model.nMinExtra4, model.nMaxExtra4);
  priv.nExtraList1 = InList(priv.nExtraList1, model.ExtraList1);
  priv.nPrintMethod = InList(priv.nPrintMethod, model.PrintMethods);
  priv.nMediaType = InList(priv.nMediaType, model.MediaTypes);
  priv.nExtraList2 = InList(priv.nExtraList2, model.ExtraList2);
  priv.nDarkness = InRangeSigned(priv.nDarkness, -100, 100);
  priv.nExtra1 = InRangeUnsigned(priv.nExtra1, model.nMinExtra1, model.nMaxExtra1);
  priv.nExtra2 = InRangeUnsigned(priv.nExtra2, model.nMinExtra2, model.nMaxExtra2);
  priv.nFormatMode = ValueInListOr(priv.nFormatMode, model.FormatModes.nDefault, model.FormatModes.pList,
                                   model.FormatModes.nCount);
  priv.szFormatName[std::size(priv.szFormatName) - 1] = 0;
  priv.bOptimizeGraphics = InRangeUnsigned(priv.bOptimizeGraphics, 0, model.bCanOptimizeGraphics);
  priv.nHalftonePattern = InRangeUnsigned(priv.nHalftonePattern, 1, 3);
  priv.nBrightness = InRangeSigned(priv.nBrightness, -100, 100);
  priv.bRotate180 = AsFlag(priv.bRotate180);
  priv.bOptionFlag410 = AsFlag(priv.bOptionFlag410);
}

void CDev::AdjustDevInfoToDocProp() {}
