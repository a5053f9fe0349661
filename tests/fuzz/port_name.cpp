// Fuzzes the spooler's readers of outside text: printer port names and stored name lists.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/spooler/Port.h"
#include "platform/spooler/PrinterHandle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An odd last byte is dropped: 5 bytes give two UTF-16 units.
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);

  QvPort::Address a;
  if (QvPort::Parse(text, a)) {
    switch (a.kind) {
      case QvPort::Kind::Socket:
        if (a.host.empty() || a.port == 0) abort();
        break;
      case QvPort::Kind::File:
      case QvPort::Kind::Device:
        // An accepted path must be absolute and free of NULs, which would cut it short as a C
        // string.
        if (a.path.empty() || a.path[0] != '/' || a.path.find('\0') != std::string::npos) abort();
        break;
    }
  }

  size_t total = 0;
  for (const auto& name : QvDecodeNameList(text)) {
    if (name.empty() || name.find(u'\0') != std::u16string::npos) abort();
    // The extra unit stands for the name's terminator: "ab", NUL, "c", NUL counts 3 + 2 = 5, just
    // the text's size, while an unterminated "ab" counted as a name would exceed its 2.
    total += name.size() + 1;
  }
  if (total > text.size()) abort();
  return 0;
}
