// A grey picture read from the binary PGM ("P5", 8 bits) the renderer writes: what the tests that
// look at a printed label read its ink from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

struct SPgmPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
  bool Black(int x, int y) const { return grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] < 128; }
};

// False when the bytes are no whole 8-bit binary PGM.
inline bool ReadPgm(const std::string& data, SPgmPicture& p) {
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  if (magic != "P5" || maxval != 255 || p.width <= 0 || p.height <= 0) return false;
  in.get();
  p.grey.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  in.read(reinterpret_cast<char*>(p.grey.data()), static_cast<std::streamsize>(p.grey.size()));
  return static_cast<size_t>(in.gcount()) == p.grey.size();
}

}  // namespace qvtest
