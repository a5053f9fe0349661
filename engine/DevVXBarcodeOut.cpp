// Barcodes through the engine: the record's data edited for the engine's symbology (an add-on
// separator and a given EAN/UPC check digit, the wrapping characters of some types, the start/stop markers of type 46), the
// selection record, the object name and variable, the alignment of the symbol by the model's
// rule, and the drawing call with the measuring callback; the model's clip flag; and the
// adjustment of a barcode-font entry to the engine's own barcode metrics.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "abi/BarcodeData.h"
#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"
#include "util/Orientation.h"

namespace {

constexpr int kAxisX = 1;
constexpr int kAxisY = 0;

}  // namespace

int CDevVX::DeviceBarcode(const SBarcodeJob& record, const SBarcodeRec&, const SBarcodeExtra*, POINT position, RECT*,
                          int quadrant) {
  if (!pEngine) return 0;
  const SBarcodeRec& rec = record.Rec;
  const int type = rec.bType;

  // 1-3. The data edited for the engine; the buffer leaves room for the four markers and a NUL.
  // An EAN/UPC number goes without the separator before its add-on (where there is one) and
  // without the check digit it was given (checked before): the printer draws its own.
  std::string given = barcodedata::PrinterData(type, barcodedata::UnframedData(type, RecordData(record)));
  // Codabar goes between its start and stop markers: those the data gives, else A and A.
  if (type == 46) {
    const barcodedata::CodabarParts parts = barcodedata::SplitCodabar(given);
    given = std::string("@") + parts.start + std::string(parts.body) + "@" + parts.stop;
  }
  int n = static_cast<int>(given.size());
  std::vector<char> data(static_cast<size_t>(n) + 16, 0);
  std::copy(given.begin(), given.end(), data.begin());
  data[static_cast<size_t>(n)] = 0;

  // 4. The selection record.
  const int narrow = rec.bNarrow;
  SEngineCodeInfo info;
  std::memset(&info, 0, sizeof(info));
  MapBarcodeToEngineCode(&rec, &info);
  info.bSelect = 1;
  info.nHeight = rec.nHeight;
  info.nNarrow = narrow;
  // A narrow module of 0 gives MulDiv's -1: the byte 0xFF.
  info.bRatio = static_cast<BYTE>(MulDiv(rec.bWide, 10, narrow) & 0xFF);
  info.nNarrow2 = narrow;
  info.nRotation = quadrant * 900;
  info.bCheck = IsEanUpcBarcode(type) ? 1 : 0;
  info.bHumanReadable = rec.bHumanReadable ? 1 : 0;
  info.bEanUpc = IsEanUpcBarcode(type) && !IsTwoDimensionalBarcode(type) ? 1 : 0;
  info.bOne40 = 1;
  info.nNarrow3 = narrow;
  pEngine->SelectCodeW(hJob, &info);

  // 5-6. Named; a barcode that carries a counter field is a serial barcode the printer steps
  // from label to label, as a text does.
  NameNextCode();
  if (rec.nCounterDigits != 0) {
    const std::string name = NewVariableName();
    SetCounterVariable(data.data(), n, rec.nCounterIncrement, std::max<int>(1, rec.nCounterRepeat), name.c_str());
  } else if (bVariableMode) {
    const std::string name = NewVariableName();
    SetTextVariable(data.data(), n, name.c_str());
  } else {
    ClearVariable();
  }

  // 7. Wide text of the system code page.
  std::vector<WCHAR> wide(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) wide[static_cast<size_t>(i)] = AnsiToWide(static_cast<BYTE>(data[static_cast<size_t>(i)]));

  // 8. The engine's font of the human-readable text.
  LOGFONTW human;
  std::memset(&human, 0, sizeof(human));
  if (rec.bHumanReadable) {
    human.lfWeight = FW_NORMAL;
    human.lfOutPrecision = 5;  // device precision
    human.lfQuality = 2;       // proof quality
    pEngine->GetHumanFontW(hJob, &human, u"");
  }

  // 9. Alignment: the first digit of a full EAN/UPC symbol printed left of the bars, and the
  // vertical anchor.
  SIZE offset{0, 0};
  if (pModel->nAlignX == 5 && rec.bHumanReadable) {
    const int k = std::min(IsFullEanUpcBarcode(type), n);
    if (k > 0) {
      int w = 0;
      if (pModel->bUseCustomGetTextExtent) {
        SIZE extent{0, 0};
        if (OnQueryTextExtent(&human, wide.data(), k, &extent)) w = extent.cx;
      } else {
        pEngine->SelectFontW(hJob, &human);
        w = LOWORD(pEngine->GetTextExtW(hJob, wide.data(), k));
      }
      offset.cx = w + 2 * narrow;
    }
  }
  if (pModel->nAlignY == 1)
    offset.cy = -static_cast<int>(rec.nHeight) / 2;
  else if (pModel->nAlignY == 2)
    offset.cy = -static_cast<int>(rec.nHeight);
  OrientSize(offset, quadrant);
  position.x += offset.cx;
  position.y += offset.cy;

  // 10-12. Drawn with the measuring callback registered for the call.
  SEngineMeasureCallback callback{&TextExtentQueryCallback, this};
  if (pModel->bUseCustomGetTextExtent)
    pEngine->EscapeW(hJob, ENGINE_ESC_SETMEASURECALLBACK, sizeof(callback), &callback, nullptr);
  const int answer = pEngine->CodeOutW(hJob, &position, wide.data(), n, rec.nColor, 1, 0xffffff);
  callback = SEngineMeasureCallback{nullptr, nullptr};
  if (pModel->bUseCustomGetTextExtent)
    pEngine->EscapeW(hJob, ENGINE_ESC_SETMEASURECALLBACK, sizeof(callback), &callback, nullptr);
  return answer >= 0 ? 1 : 0;
}

int CDevVX::ClipBarcodes() { return pModel->bClip; }

int CDevVX::AdjustBarcodeFont(SPrnBarcodeFont& entry) {
  if (!pEngine) return 0;
  if (!hInfoContext) OpenInfoContext();

  SBarcodeRec rec;
  std::memset(&rec, 0, sizeof(rec));
  rec.bType = static_cast<BYTE>(entry.nType);
  SEngineCodeInfo info;
  std::memset(&info, 0, sizeof(info));
  MapBarcodeToEngineCode(&rec, &info);
  info.bSelect = 1;
  info.nHeight = MmToDots(1000, kAxisY);  // 10 mm
  info.nNarrow = MmToDots(MulDiv(entry.nNarrow, 1, 10), kAxisX);
  info.bRatio = static_cast<BYTE>(MulDiv(entry.nRatio, 1, 100));
  info.bCheck = entry.nEngineOption != 0 ? 1 : 0;
  info.bHumanReadable = entry.bHumanReadable != 0 ? 1 : 0;
  pEngine->SelectCodeW(hInfoContext, &info);

  SEngineCodeMetrics metrics;
  std::memset(&metrics, 0, sizeof(metrics));
  // An engine that cannot answer for the type (no symbology letter, no context) leaves the
  // user's entry as it is rather than clearing it.
  if (pEngine->GetCodeMetricsW(hInfoContext, &metrics) < 0) return 0;

  const int narrow = DotsToMm(metrics.nNarrow, kAxisX) * 10;
  const int ratio = metrics.bRatio * 100;
  const bool check = metrics.bCheck != 0, human = metrics.bHumanReadable != 0;
  BOOL changed = FALSE;
  if (entry.nNarrow != narrow) entry.nNarrow = narrow, changed = TRUE;
  if (entry.nRatio != ratio) entry.nRatio = ratio, changed = TRUE;
  if ((entry.nEngineOption != 0) != check) entry.nEngineOption = check ? 1 : 0, changed = TRUE;
  if ((entry.bHumanReadable != 0) != human) entry.bHumanReadable = human ? 1 : 0, changed = TRUE;
  return changed;
}
