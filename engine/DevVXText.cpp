// Text through the engine: each run of a text item drawn in a LOGFONTW with D_TextOutW, every
// text and barcode object named for the engine ("Text%d", "Code%d"), the variable records that
// describe objects as counter, date or text variables, and the measuring answers the engine
// asks for while text or barcodes are drawn.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/DevVX.h"
#include "engine/LmString.h"
#include "engine/LumoraDriverEngine.h"
#include "resources/ResourceIds.h"
#include "spool/MeasureFont.h"
#include "spool/TextData.h"
#include "spool/TextMath.h"
#include "util/Orientation.h"

using namespace textmath;

namespace {

// Texts of a variable record are cut to 1023 bytes and a NUL.
constexpr int kVarTextMax = 1023;

// Copies at most max bytes of a NUL-terminated text into a field of max + 1 bytes.
void CopyText(char* field, const char* text, size_t max) {
  if (!text) return;
  const size_t n = strnlen(text, max);
  std::memcpy(field, text, n);
  field[n] = 0;
}

// A new zero-filled variable record (10008 bytes: kept off the stack).
std::unique_ptr<SEngineVarInfo> NewVarInfo() {
  auto info = std::make_unique<SEngineVarInfo>();
  std::memset(info.get(), 0, sizeof(SEngineVarInfo));
  return info;
}

// Kind, length, counter flag, name and data of a counter or text variable. A negative length or
// a missing data text gives no data.
void FillVariable(SEngineVarInfo& info, WORD kind, const char* data, int length, const char* name) {
  if (!data || length < 0) length = 0;
  length = std::min(length, kVarTextMax);
  info.wKind = kind;
  info.nLength = length;
  info.bCounter = kind == ENGINE_VAR_COUNTER ? 1 : 0;
  CopyText(info.szName, name, kVarTextMax);
  if (length > 0) std::memcpy(info.szData, data, static_cast<size_t>(length));
  info.szData[length] = 0;
}

// Registers a measuring callback with the engine for one drawing call and takes it back after.
class CMeasureCallbackScope {
 public:
  CMeasureCallbackScope(CDevVX& dev, PFN_EngineMeasure callback) : m_dev(dev) {
    m_active = dev.pModel && dev.pModel->bUseCustomGetTextExtent != 0;
    if (m_active) Send(SEngineMeasureCallback{callback, &dev});
  }
  ~CMeasureCallbackScope() {
    if (m_active) Send(SEngineMeasureCallback{nullptr, nullptr});
  }
  CMeasureCallbackScope(const CMeasureCallbackScope&) = delete;
  CMeasureCallbackScope& operator=(const CMeasureCallbackScope&) = delete;

 private:
  void Send(const SEngineMeasureCallback& record) {
    m_dev.pEngine->EscapeW(m_dev.hJob, ENGINE_ESC_SETMEASURECALLBACK, sizeof(record), &record, nullptr);
  }
  CDevVX& m_dev;
  bool m_active = false;
};

}  // namespace

int CDevVX::DeviceLogFontText(STextData* item, const SFontDat* font, SMeasureFont* measure, const char* text8,
                              LPCWSTR text16, RECT*, int first, int count) {
  if (!item || !pEngine) return 0;
  const bool own = measure && !measure->IsEmpty();
  // A run the item does not hold, or a run without a font to draw it in, draws nothing.
  const int glyphs = static_cast<int>(item->Glyphs.size());
  if (first < 0 || count < 0 || first > glyphs || count > glyphs - first || first + count > item->strText.GetLength())
    return 0;
  if (!own && !font) return 0;

  if (!bVariableMode && IsBlankRange(item, text16, first, count)) return 1;

  const int quadrant = Quadrant(item->nQuadrant);
  LOGFONTW lf = {};
  if (own) {
    // The record's font is turned as the text is on the page; the page itself may be turned on
    // the paper (landscape), which the item's quadrant has taken in.
    lf = item->LogFont;
    lf.lfEscapement = lf.lfOrientation = quadrant * 900;
  } else {
    lf.lfHeight = Scale(font->lf.lfHeight, item->Scale.y, item->ScaleBase.y);
    lf.lfWidth = Scale(font->lf.lfWidth, item->Scale.x, item->ScaleBase.x);
    lf.lfEscapement = quadrant * 900;
    lf.lfOrientation = quadrant * 900;
    // A font of its own style (a bold or italic soft font: a face downloaded in that style)
    // keeps it; the record's emphasis adds to it.
    lf.lfWeight = item->nBold != 0 ? 700 : std::max<LONG>(400, font->lf.lfWeight);
    lf.lfItalic = static_cast<BYTE>((item->nItalic & 0xFF) | font->lf.lfItalic);
    lf.lfCharSet = font->lf.lfCharSet;
    lf.lfPitchAndFamily = font->lf.lfPitchAndFamily;
    lstrcpynW(lf.lfFaceName, font->lf.lfFaceName, LF_FACESIZE);
  }
  pEngine->SelectFontW(hJob, &lf);
  NameNextText();

  // The variable that describes the run: the printer's counter of a counter field the item
  // took over, the printer's clock of a pending date-font selection, or a text variable.
  if (item->pCounterData) {
    const std::string name = NewVariableName();
    SetCounterVariable(text8 ? text8 + first : nullptr, text8 ? count : 0, item->pCounterData->nStep,
                       item->pCounterData->nPerStep, name.c_str());
  } else if (bDateFontPending && !PendingDateFont.strFormat.IsEmpty()) {
    const std::string name = NewVariableName();
    const CLmString format(PendingDateFont.strFormat.GetString());
    SetDateVariable(text8, format.Get(), PendingDateFont.nAmount, PendingDateFont.nUnit, name.c_str());
  } else if (bVariableMode) {
    // The variable carries the run's own characters (a run whose leading glyphs were clipped
    // away does not start at the item's first character).
    const std::string name = NewVariableName();
    SetTextVariable(text8 ? text8 + first : nullptr, text8 ? count : 0, name.c_str());
  } else {
    ClearVariable();
  }

  // The engine places text by its cell's top: the run's baseline position less the ascent.
  const int ascent = own ? measure->Metrics.tmAscent : font->Ascent;
  POINT offset = {0, Neg(ascent)};
  if (!own) {
    offset.x = Scale(offset.x, item->Scale.x, item->ScaleBase.x);
    offset.y = Scale(offset.y, item->Scale.y, item->ScaleBase.y);
  }
  OrientPoint(offset, quadrant);
  POINT position = AddPoint(item->Glyphs[static_cast<size_t>(first)].Position, offset);

  const std::u16string run(item->strText.GetString() + first, static_cast<size_t>(count));

  // The box of the whole item, in the text's own direction.
  RECT box = {};
  GetGlyphRunRect(box, item, 0, glyphs);
  TextBoxSize = SIZE{Sub(box.right, box.left), Sub(box.bottom, box.top)};
  if (quadrant % 2 == 1) std::swap(TextBoxSize.cx, TextBoxSize.cy);

  int answer;
  {
    CMeasureCallbackScope callback(*this, TextBoxQueryCallback);
    answer = pEngine->TextOutW(hJob, &position, run.c_str(), count, item->nTextColor,
                               IsEmptyRect(item->CellBox) ? 0 : 1, item->nBackColor);
  }
  return answer >= 0 ? 1 : 0;
}

int CDevVX::AdjustSpaceAdvances(STextData*, const SFontDat*, int, int) { return bVariableMode == 0 ? 1 : 0; }

int CDevVX::ConcatenateSpecialTexts() { return pModel->bConcatenateSpecialTexts; }

int CDevVX::NameObject(LPCWSTR format, int number) {
  if (!pEngine) return -1;
  CStringW text;
  text.Format(format, number);
  WCHAR name[32] = {};
  lstrcpynW(name, text.GetString(), 32);
  return pEngine->EscapeW(hJob, ENGINE_ESC_SETOBJECTNAME, static_cast<int>(sizeof(name)), name, nullptr);
}

int CDevVX::NameNextText() {
  const int result = NameObject(u"Text%d", nTextNumber);
  ++nTextNumber;
  return result;
}

int CDevVX::NameNextCode() {
  const int result = NameObject(u"Code%d", nCodeNumber);
  ++nCodeNumber;
  return result;
}

std::string CDevVX::NewVariableName() {
  char name[32] = {};
  std::snprintf(name, sizeof(name), "V%i", nVarNumber);
  ++nVarNumber;
  return name;
}

void CDevVX::ClearVariable() {
  if (!pEngine) return;
  auto info = NewVarInfo();
  pEngine->SetVarInfo(hJob, ENGINE_VAR_NONE, nullptr, info.get());
}

void CDevVX::SetTextVariable(const char* data, int length, const char* name) {
  if (!pEngine) return;
  auto info = NewVarInfo();
  FillVariable(*info, ENGINE_VAR_TEXT, data, length, name);
  pEngine->SetVarInfo(hJob, ENGINE_VAR_TEXT, nullptr, info.get());
}

void CDevVX::SetCounterVariable(const char* data, int length, int increment, int repeat, const char* name) {
  if (!pEngine) return;
  auto info = NewVarInfo();
  FillVariable(*info, ENGINE_VAR_COUNTER, data, length, name);
  std::snprintf(info->szIncrement, sizeof(info->szIncrement), "%i", increment);
  info->cCounterBase = 'D';
  std::strcpy(info->szRadix, "10");
  info->cFill = '0';
  std::snprintf(info->szRepeat, sizeof(info->szRepeat), "%i", repeat);
  std::strcpy(info->szStart, "0");

  // The maximum is no longer than the data without its surrounding white space.
  const CLmString maxValue(pModel ? pModel->szCounterMaxValue.GetString() : u"");
  std::string trimmed(info->szData, static_cast<size_t>(info->nLength));
  const char* space = " \t\r\n\v\f";
  const size_t from = trimmed.find_first_not_of(space);
  trimmed = from == std::string::npos ? std::string() : trimmed.substr(from, trimmed.find_last_not_of(space) - from + 1);
  const size_t keep = std::min(static_cast<size_t>(maxValue.GetLength()), trimmed.size());
  const size_t cut = std::min(keep, sizeof(info->szMaxValue) - 1);
  std::memcpy(info->szMaxValue, maxValue.Get(), cut);
  info->szMaxValue[cut] = 0;
  pEngine->SetVarInfo(hJob, ENGINE_VAR_COUNTER, nullptr, info.get());
}

void CDevVX::SetDateVariable(const char* data, const char* format, int amount, int unit, const char* name) {
  if (!pEngine) return;
  auto info = NewVarInfo();
  const size_t full = data ? std::strlen(data) : 0;
  const size_t copied = std::min(full, static_cast<size_t>(kVarTextMax));
  info->wKind = ENGINE_VAR_DATE;
  info->nLength = full > INT32_MAX / 10 ? INT32_MAX : static_cast<int>(full) * 10;
  info->bCounter = 0;
  CopyText(info->szName, name, kVarTextMax);
  if (copied > 0) std::memcpy(info->szData, data, copied);
  info->szData[copied] = 0;

  CStringW prefix;
  prefix.LoadString(IDS_DATE_FORMAT_PREFIX);
  const CLmString prefix8(prefix.GetString());
  std::string text = prefix8.Get();
  if (format) text += format;
  if (unit != 0) {
    const char* letter = unit == 2 ? "m" : unit == 3 ? "d" : unit == 4 ? "h" : unit == 5 ? "n" : "";
    char offset[32];
    std::snprintf(offset, sizeof(offset), " %+d%s", amount, letter);
    text += offset;
  }
  CopyText(info->szDateFormat, text.c_str(), kVarTextMax);
  pEngine->SetVarInfo(hJob, ENGINE_VAR_DATE, nullptr, info.get());
}

int CDevVX::OnQueryTextBox(const LOGFONTW*, LPCWSTR, int, SIZE* out) {
  if (!out) return 0;
  *out = TextBoxSize;
  return 1;
}

int CDevVX::OnQueryTextExtent(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out) {
  if (!out || !LoadTrueTypeDb()) return 0;
  const std::unique_ptr<CTrueTypeDbFont> measured = TrueTypeDb.CreateFont(font);
  if (!measured) return 0;
  measured->GetTextExtent(text, count, out);
  return 1;
}

int TextBoxQueryCallback(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out, void* context) {
  return context ? static_cast<CDevVX*>(context)->OnQueryTextBox(font, text, count, out) : 0;
}

int TextExtentQueryCallback(const LOGFONTW* font, LPCWSTR text, int count, SIZE* out, void* context) {
  return context ? static_cast<CDevVX*>(context)->OnQueryTextExtent(font, text, count, out) : 0;
}
