// The model table of the ZPL engine.
#include "modules/zpl/ZplModels.h"

#include <algorithm>
#include <cstdint>

namespace {

// A 4-inch 203 dpi printer (8 dots/mm, 832-dot head) and a 4-inch 300 dpi printer (1248-dot head).
const SZplModel kModels[] = {
    {u"TL203", 203, 832, 100, 60, 1041, 9910, 1016, 1524, 2, 8, 4},
    {u"TL300", 300, 1248, 100, 60, 1056, 9910, 1016, 1524, 2, 6, 4},
};

// Only a to z are folded, by the fixed distance of 32 to their capitals; accented and other
// letters must match exactly.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

}  // namespace

const SZplModel& CZplModels::Find(std::u16string_view name) {
  for (const SZplModel& m : kModels)
    if (SameNoCase(name, m.pszName)) return m;
  return Default();
}

const SZplModel& CZplModels::Default() { return kModels[0]; }

int CZplModels::Count() { return static_cast<int>(sizeof(kModels) / sizeof(kModels[0])); }

const SZplModel& CZplModels::At(int index) {
  // An index outside the table gives the first model instead of failing, so a caller has a valid
  // entry in any case.
  return (index >= 0 && index < Count()) ? kModels[index] : Default();
}

int CZplModels::LongestLabel(const SZplModel& model) {
  constexpr int64_t kMaxLabelDots = 32000;
  // At 203 dpi this is 8128000 / 203 = 40039 tenths, well above the table's 9910; a resolution of
  // 0 skips the division and leaves the model's limit.
  const int64_t tenths = model.nDpi > 0 ? kMaxLabelDots * 254 / model.nDpi : 0;
  return static_cast<int>(std::max<int64_t>(tenths, model.nMaxLength));
}

int CZplModels::ToDots(const SZplModel& model, int tenthsOfMm) {
  const int64_t v = static_cast<int64_t>(tenthsOfMm) * model.nDpi;
  // Division cuts toward zero, so the half (127 of 254) is added to the magnitude: 100 tenths at
  // 203 dpi give 80 dots, -100 give -80.
  return static_cast<int>(v >= 0 ? (v + 127) / 254 : -((-v + 127) / 254));
}
