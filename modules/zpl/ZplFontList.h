// The exchange of the ZPL engine with the driver's list of the fonts a printer holds (escape
// SYNCDOWNLOADEDFONTS): reading the list the driver hands over and writing the answer that names
// the faces a job sent beyond it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CZplFontList {
 public:
  // The names of `sent`, in their order, that the driver's list (the escape's input block of
  // `size` bytes: flag, count, then names in fields of 100 characters) does not hold, compared
  // regardless of case; none when the block is shorter than its header or its count says.
  static std::optional<std::vector<std::u16string>> NotListed(const void* list, size_t size,
                                                              const std::vector<std::u16string>& sent);
  // Writes the escape's answer block: the count, then each name cut to 99 characters in a field
  // of 100; the block has room for `names.size()` names.
  static void WriteAnswer(const std::vector<std::u16string>& names, void* answer);
};
