// What a resource script describes, after parsing: resources with their data, string-table
// entries and the version information, all still in source form (the writer lays them out).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvrc {

inline constexpr uint16_t kDefaultLanguage = 0x0409;

// A resource type or name: an id or a text.
struct ResName {
  bool isName = false;
  uint16_t id = 0;
  std::u16string name;
};

struct Resource {
  ResName type;
  ResName name;
  uint16_t language = kDefaultLanguage;
  std::vector<uint8_t> data;
  int line = 0;
};

struct VersionInfo {
  uint16_t language = kDefaultLanguage;
  uint16_t fileVersion[4] = {0, 0, 0, 0};
  uint16_t productVersion[4] = {0, 0, 0, 0};
  uint32_t fileFlagsMask = 0x3F;
  uint32_t fileFlags = 0;
  uint32_t fileOs = 0x00040004;  // 32-bit Windows on NT
  uint32_t fileType = 2;         // a dynamic library
  uint32_t fileSubtype = 0;
  struct StringTable {
    std::u16string key;  // language and code page as 8 hexadecimal digits, "040904B0"
    std::vector<std::pair<std::u16string, std::u16string>> values;
  };
  std::vector<StringTable> stringTables;
  bool hasVarFileInfo = false;
  std::vector<uint32_t> translations;  // language in the low word, code page in the high word
};

struct Script {
  std::vector<Resource> resources;
  std::map<std::pair<uint16_t, uint16_t>, std::u16string> strings;  // (language, id) -> text
  std::optional<VersionInfo> version;
  std::vector<std::string> dependencies;  // every file read besides the script itself
  // The names the script itself #define's (not those of the headers it includes), in the order
  // first defined, with their last values.
  std::vector<std::pair<std::string, uint32_t>> names;
};

}  // namespace qvrc
