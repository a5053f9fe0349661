// Lays a parsed script out as the binary resource blob of a module (ResourceFormat.h): the
// string tables in blocks of 16 counted strings, the version resource in the VS_VERSIONINFO
// layout, and the index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qvrc/ResourceScript.h"

namespace qvrc {

class ResourceWriter {
 public:
  // FALSE with a message when two resources have the same type, name and language.
  static bool Build(const Script& script, std::vector<uint8_t>& blob, std::string& error);
  static std::vector<uint8_t> VersionBlock(const VersionInfo& info);
  // The block of the 16 strings id & ~15 .. (id & ~15) + 15 of one language.
  static std::vector<uint8_t> StringBlock(const Script& script, uint16_t language, uint16_t block);
};

}  // namespace qvrc
