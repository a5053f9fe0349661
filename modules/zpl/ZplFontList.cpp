// Reading the driver's font list and writing the answer of the ZPL engine.
#include "modules/zpl/ZplFontList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "abi/EngineApi.h"
#include "platform/base/ByteReader.h"

namespace {

// Finds which of the faces a job sent are absent from the driver's list and writes names back as a
// counted block. NotListed ignores ASCII case when it compares, yet returns each name as it was
// sent. Both methods work on fixed-size fields of 16-bit characters and keep no state.
constexpr size_t kFieldBytes = 2 * ENGINE_FONT_NAME_CHARS;

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return text;
}

}  // namespace

std::optional<std::vector<std::u16string>> CZplFontList::NotListed(const void* list, size_t size,
                                                                   const std::vector<std::u16string>& sent) {
  QvByteReader reader(list, size);
  uint32_t flag = 0, count = 0;
  if (!reader.U32(flag) || !reader.U32(count)) return std::nullopt;
  // Dividing the bytes left, rather than multiplying the count, cannot overflow, and it ensures
  // that every field the loop takes lies inside the block.
  if (count > reader.Remaining() / kFieldBytes) return std::nullopt;
  std::vector<std::u16string> held;
  for (uint32_t i = 0; i < count; ++i) {
    QvByteReader field(reader.Here(), kFieldBytes);
    reader.Skip(kFieldBytes);
    std::u16string name;
    // A name ends at its first zero or fills the whole field without one.
    uint16_t c = 0;
    while (name.size() < ENGINE_FONT_NAME_CHARS && field.U16(c) && c != 0) name += static_cast<char16_t>(c);
    held.push_back(Folded(std::move(name)));
  }
  std::vector<std::u16string> out;
  for (const std::u16string& name : sent)
    if (std::find(held.begin(), held.end(), Folded(name)) == held.end()) out.push_back(name);
  return out;
}

void CZplFontList::WriteAnswer(const std::vector<std::u16string>& names, void* answer) {
  auto* bytes = static_cast<uint8_t*>(answer);
  const int32_t count = static_cast<int32_t>(names.size());
  std::memcpy(bytes, &count, sizeof(count));
  for (size_t i = 0; i < names.size(); ++i) {
    char16_t field[ENGINE_FONT_NAME_CHARS] = {};
    // A 120-character name keeps 99; the zeroed array supplies the terminator and padding.
    const size_t n = std::min<size_t>(names[i].size(), ENGINE_FONT_NAME_CHARS - 1);
    std::copy(names[i].begin(), names[i].begin() + static_cast<std::ptrdiff_t>(n), field);
    std::memcpy(bytes + 4 + i * sizeof(field), field, sizeof(field));
  }
}
