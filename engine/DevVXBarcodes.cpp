// The barcode types of the engine-bound device: the engine's symbologies turned into the
// model's table of driver barcode types 1-73, each with its default definition and name and
// filtered by the model configuration; the two tables between the engine's one-letter symbology
// codes and the driver's types; and the capability masks of small values.
#include <algorithm>
#include <cstring>

#include "engine/DevVX.h"
#include "engine/LumoraDriverEngine.h"

namespace {

// Letters and the type each offers when the engine reports it.
struct SLetterType {
  WCHAR letter;
  int type;
};
const SLetterType kOfferedTypes[] = {
    {u'1', 42}, {u'2', 2},  {u'3', 4},  {u'4', 44}, {u'5', 58}, {u'6', 53}, {u'8', 20}, {u'9', 29}, {u'A', 8},
    {u'B', 64}, {u'C', 9},  {u'D', 37}, {u'E', 23}, {u'F', 7},  {u'G', 10}, {u'H', 60}, {u'I', 1},  {u'K', 46},
    {u'L', 34}, {u'M', 19}, {u'O', 40}, {u'P', 35}, {u'U', 26}, {u'a', 30}, {u'b', 31}, {u'c', 27}, {u'd', 28},
    {u'e', 21}, {u'f', 22}, {u'g', 24}, {u'h', 25}, {u'j', 65}, {u'k', 66}, {u'y', 49}, {u'z', 54}, {u'{', 62},
};
// The letter of the RSS14 types 67-73.
constexpr WCHAR kRssLetter = u'|';
constexpr int kFirstRssType = 67;
constexpr int kRssTypeCount = 7;

// The letter each type is drawn with (0: none).
const SLetterType kDrawingLetters[] = {
    {u'1', 42}, {u'2', 2},  {u'3', 4},  {u'5', 58}, {u'6', 43}, {u'6', 53}, {u'8', 20}, {u'9', 29}, {u'A', 8},
    {u'A', 39}, {u'B', 64}, {u'C', 9},  {u'C', 11}, {u'C', 36}, {u'C', 38}, {u'C', 47}, {u'C', 48}, {u'C', 63},
    {u'D', 37}, {u'E', 23}, {u'F', 7},  {u'G', 10}, {u'H', 60}, {u'I', 1},  {u'K', 12}, {u'K', 13}, {u'K', 14},
    {u'K', 15}, {u'K', 16}, {u'K', 46}, {u'L', 34}, {u'M', 19}, {u'O', 40}, {u'P', 35}, {u'U', 26}, {u'a', 30},
    {u'b', 31}, {u'c', 27}, {u'd', 28}, {u'e', 21}, {u'f', 22}, {u'g', 24}, {u'h', 25}, {u'j', 65}, {u'k', 66},
    {u'x', 55}, {u'x', 56}, {u'x', 57}, {u'y', 18}, {u'y', 49}, {u'z', 54}, {u'{', 62},
};

// The RSS14 types: names given by the driver and the engine's sub-types.
struct SRssType {
  LPCWSTR name;
  int subType;
};
const SRssType kRssTypes[kRssTypeCount] = {
    {u"RSS14 Omnidirectional", 1}, {u"RSS14 Omnidirectional Stacked", 3}, {u"RSS14 Truncated", 6},
    {u"RSS14 Limited", 4},         {u"RSS14 Stacked", 2},                 {u"RSS14 Expanded", 5},
    {u"RSS14 Expanded Stacked", 7},
};

// A wide text of at most 31 characters (fewer at a NUL) into a 32-character field.
void CopyName(WCHAR out[32], const WCHAR* text, size_t capacity) {
  size_t n = 0;
  for (; text && n < 31 && n < capacity && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

void PutWord(BYTE* def, size_t offset, WORD value) { std::memcpy(def + offset, &value, sizeof(value)); }

}  // namespace

int EnumCodeCallback(const SEngineCodeInfo* code, int index, int count, void* context) {
  if (!code || !context) return 1;
  return static_cast<CDevVX*>(context)->OnEnumCode(code, index, count);
}

void CDevVX::LoadBarcodeTypes(HENGINECTX handle) {
  std::memset(BarcodeDefs, 0, sizeof(BarcodeDefs));
  std::memset(BarcodeDefPtrs, 0, sizeof(BarcodeDefPtrs));
  std::memset(BarcodeNames, 0, sizeof(BarcodeNames));
  AllowedBarcodeNames.RemoveAll();
  if (pConfig) pConfig->GetStringList(u"PrinterObjects/BarcodeFonts/BarcodeTypes/BarcodeType", AllowedBarcodeNames);
  if (pEngine) pEngine->EnumCodesW(handle, u"", &EnumCodeCallback, this);
  pModel->nBarcodeDefs = kBarcodeTypeCount;
  pModel->pBarcodeDefs = BarcodeDefPtrs;
}

int CDevVX::OnEnumCode(const SEngineCodeInfo* code, int, int) {
  if (!code) return 1;
  int types[kRssTypeCount] = {};
  const int n = MapEngineCode(code, types);
  for (int i = 0; i < n; ++i) {
    const int type = types[i];
    if (type < 1 || type >= kBarcodeTypeCount) continue;
    BYTE def[kBarcodeDefSize] = {};
    def[0] = 2;
    PutWord(def, 1, code->bHumanReadable ? 41 : 33);
    def[3] = 1;
    PutWord(def, 6, 10000);
    const BYTE pairs[4] = {1, 100, 2, 200};
    std::memcpy(def + 12, pairs, sizeof(pairs));
    std::memcpy(def + 20, pairs, sizeof(pairs));
    GetEngineCodeName(code, type, BarcodeNames[type]);
    if (AllowedBarcodeNames.GetSize() > 0) {
      bool allowed = false;
      for (INT_PTR j = 0; j < AllowedBarcodeNames.GetSize() && !allowed; ++j)
        allowed = AllowedBarcodeNames[j].CompareNoCase(BarcodeNames[type]) == 0;
      if (!allowed) continue;  // the name stays recorded
    }
    std::memcpy(BarcodeDefs[type], def, sizeof(def));
    BarcodeDefPtrs[type] = reinterpret_cast<const SBarcodeRec*>(BarcodeDefs[type]);
  }
  return 1;
}

int CDevVX::MapEngineCode(const SEngineCodeInfo* code, int types[7]) {
  if (!code) return 0;
  const WCHAR letter = static_cast<WCHAR>(code->wLetter);
  if (letter == kRssLetter) {
    for (int i = 0; i < kRssTypeCount; ++i) types[i] = kFirstRssType + i;
    return kRssTypeCount;
  }
  for (const SLetterType& t : kOfferedTypes) {
    if (t.letter == letter) {
      types[0] = t.type;
      return 1;
    }
  }
  return 0;
}

void CDevVX::MapBarcodeToEngineCode(const SBarcodeRec* barcode, SEngineCodeInfo* info) {
  if (!barcode || !info) return;
  // The barcode type is byte 1 of the record.
  const int type = reinterpret_cast<const BYTE*>(barcode)[1];
  if (type >= kFirstRssType && type < kFirstRssType + kRssTypeCount) {
    info->wLetter = kRssLetter;
    info->nSubType = kRssTypes[type - kFirstRssType].subType;
    return;
  }
  for (const SLetterType& t : kDrawingLetters) {
    if (t.type == type) {
      info->wLetter = t.letter;
      return;
    }
  }
}

LPCWSTR CDevVX::GetEngineCodeName(const SEngineCodeInfo* code, int type, WCHAR name[32]) {
  if (code && code->wLetter == kRssLetter && type >= kFirstRssType && type < kFirstRssType + kRssTypeCount)
    CopyName(name, kRssTypes[type - kFirstRssType].name, 32);
  else
    CopyName(name, code ? code->szName : nullptr, 32);
  return name;
}

void CDevVX::GetBarcodeTypeName(int type, CStringW& name) { name = GetRecordedBarcodeName(type); }

CStringW CDevVX::GetRecordedBarcodeName(int type) const {
  if (type < 1 || type >= kBarcodeTypeCount) return CStringW();
  return CStringW(BarcodeNames[type]);
}

// ---- Capability masks ---------------------------------------------------------------------

namespace {

// The range form: the low word 0xFFFF, the high word the negative of the largest value.
bool IsRangeMask(int mask, int& largest) {
  if ((static_cast<uint32_t>(mask) & 0xFFFFu) != 0xFFFFu) return false;
  largest = -static_cast<int>(static_cast<int16_t>(static_cast<uint32_t>(mask) >> 16));
  return true;
}

}  // namespace

int CDevVX::GetNthCapValue(int mask, int n) {
  if (n < 1) return -1;
  int largest = 0;
  if (IsRangeMask(mask, largest)) return n <= largest ? n : -1;
  int seen = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if (!(static_cast<uint32_t>(mask) & (1u << bit))) continue;
    if (++seen == n) return bit + 1;
  }
  return -1;
}

int CDevVX::GetCapValueAtMost(int mask, int limit) {
  if (limit < 1) return -1;
  if (limit > 32) limit = 32;
  int largest = 0;
  if (IsRangeMask(mask, largest)) return largest >= 1 ? std::min(limit, largest) : -1;
  for (int bit = limit - 1; bit >= 0; --bit)
    if (static_cast<uint32_t>(mask) & (1u << bit)) return bit + 1;
  return -1;
}
