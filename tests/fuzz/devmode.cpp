// Fuzzes a caller's device mode: any bytes go through the size check, the kept copy, merging
// (with and without immune fields), acceptance and validation, on a model with and without a
// media database. The device mode is handed over in a buffer of exactly the size it declares,
// so any read beyond it is caught; afterwards every validated field must lie within its bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "driver/Dev.h"
#include "driver/DrvPrivateDevMode.h"
#include "platform/locale/Locale.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

SPrnMedium Medium(const char16_t* name, int width, int length, int gap, int type) {
  SPrnMedium m = {};
  for (int i = 0; name[i] && i < 31; ++i) m.szDisplayName[i] = name[i];
  m.nWidth = width;
  m.nLength = length;
  m.nGap = gap;
  m.Type = type;
  return m;
}

void CheckValidated(CDev& dev) {
  const SModelDescriptor& model = *dev.pModel;
  const DEVMODEW& dm = *DevModePublic(dev.pDevMode.get());
  const SDrvPrivateDevMode& priv = *DevModePrivate(dev.pDevMode.get());
  Check(dm.dmSize == 220 && dm.dmDriverExtra == 4616 && dm.dmSpecVersion == 0x401);
  Check(dm.dmDeviceName[31] == 0 && dm.dmFormName[31] == 0 && priv.szFormatName[31] == 0);
  Check(dm.dmOrientation == 1 || dm.dmOrientation == 2);
  Check(10 * dm.dmPaperWidth >= model.nMinPaperWidth - 9 && 10 * dm.dmPaperWidth <= model.nMaxPaperWidth);
  Check(10 * dm.dmPaperLength >= model.nMinPaperLength - 9 && 10 * dm.dmPaperLength <= model.nMaxPaperLength);
  Check(dm.dmCopies >= 1 && dm.dmCopies <= model.nMaxCopies);
  Check(dm.dmPaperSize >= 256 && dm.dmPaperSize < 256 + dev.pPrnProp->Media.GetSize() + (dm.dmPaperSize == 256 ? 1 : 0));
  Check(std::memcmp(priv.DevType, model.DevType, 6) == 0 && priv.dwVersion == model.wPrivateVersion);
  Check(priv.nLengthUnit >= 1 && priv.nLengthUnit <= 3);
  Check(priv.nLabelGap >= model.nMinGap && priv.nLabelGap <= model.nMaxGap);
  Check(priv.nPrintOffsetX >= -10 * dm.dmPaperWidth && priv.nPrintOffsetX <= 10 * dm.dmPaperWidth);
  Check(priv.nPrintOffsetY >= -10 * dm.dmPaperLength && priv.nPrintOffsetY <= 10 * dm.dmPaperLength);
  Check(priv.nCutter >= model.nMinCutter && priv.nCutter <= model.nMaxCutter);
  Check(priv.nDarkness >= -100 && priv.nDarkness <= 100);
  Check(priv.nBrightness >= -100 && priv.nBrightness <= 100);
  Check(priv.nHalftonePattern >= 1 && priv.nHalftonePattern <= 3);
  Check(priv.bRotate180 == 0 || priv.bRotate180 == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QvSetUserLocaleName("C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 70000) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;

  auto model = GetModelDescriptor("XX");
  auto dev = std::make_unique<CDev>(std::move(model), std::make_unique<SPrnProp>(), std::make_unique<BYTE[]>(4836));
  dev->strDeviceName = u"A device name that is longer than thirty-one characters";
  if (options & 1) {
    dev->pModel->bHasMediaDatabase = 1;
    dev->pPrnProp->Media.AddRecord(Medium(u"Label 100 * 150", 10000, 15000, 300, 2));
    dev->pPrnProp->Media.AddRecord(Medium(u"Tag", 5050, 2960, 200, 3));
    dev->pPrnProp->Media.AddRecord(Medium(u"Huge", 2000000000, -7, -1, 9));
  }
  if (options & 2) dev->pPrnProp->DocPropImmuneFields = 1;
  if (options & 4) dev->pPrnProp->DocPropExtraImmuneFields = 1;
  dev->BuildDefaultDevMode();

  const size_t whole = CallerDevModeSize(data, size);
  if (whole) {
    // Exactly the declared bytes: a read past them is a heap overflow.
    std::vector<BYTE> caller(data, data + whole);
    const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(caller.data());
    dev->KeepCallerDevMode(dm);
    Check(dev->CallerDevMode.size() == whole);
    dev->MergeDevMode(dm, (options & 8) != 0);
    dev->ValidateDevMode();
    CheckValidated(*dev);
    dev->CopyDevMode(dm);
  }
  dev->ValidateDevMode();
  CheckValidated(*dev);
  // Without media a validated device mode stays as it is when validated again. (With media the
  // paper number 256 names both the first medium and a custom size, so a second pass may choose.)
  if (!(options & 1)) {
    std::vector<BYTE> once(dev->pDevMode.get(), dev->pDevMode.get() + 4836);
    dev->ValidateDevMode();
    Check(std::memcmp(once.data(), dev->pDevMode.get(), 4836) == 0);
  }

  RECT margins;
  dev->JustifyPaper(margins);
  dev->MmToDots(static_cast<int>(size) * 1000, 1);
  dev->DotsToTenthMm(-static_cast<int>(size), 0);
  return 0;
}
