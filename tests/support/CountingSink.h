// A printer for output-buffer tests: it takes as many bytes as it has room for and keeps them.
#pragma once

#include <algorithm>
#include <string>

#include "spool/DstBuffer.h"

namespace qvtest {

class CCountingSink : public CDstBufferSink {
 public:
  int WriteToPrinter(const BYTE* bytes, int count) override {
    const int taken = std::min(count, room);
    received.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(taken));
    room -= taken;
    return taken;
  }
  CFile* GetDiagOutputFile() override { return nullptr; }
  std::string received;
  int room = 1 << 30;
};

}  // namespace qvtest
