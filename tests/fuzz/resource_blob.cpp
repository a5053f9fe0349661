// Fuzzes the reading of a module's compiled resources: the blob index, lookups, every string
// of every string table, and queries into version blocks (the input itself, and each version
// resource of the blob).
#include <cstdint>
#include <vector>

#include "platform/modules/ResourceBlob.h"
#include "platform/modules/ResourceFormat.h"
#include "platform/modules/Version.h"

namespace {

volatile uint32_t g_sink;

void Touch(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += b[i];
  g_sink = sum;
}

void QueryVersion(const uint8_t* block, size_t size) {
  static const char16_t* const kQueries[] = {
      u"\\", u"", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904B0\\FileVersion",
      u"\\StringFileInfo\\040904b0\\kvoDriverType", u"\\StringFileInfo", u"\\\\StringFileInfo\\\\040904B0",
  };
  for (const char16_t* q : kQueries) {
    void* value = nullptr;
    UINT len = 0;
    if (!QvVerQueryValueBounded(block, size, q, &value, &len) || !value) continue;
    const auto* v = static_cast<const uint8_t*>(value);
    // Every value lies inside the block (a text's len counts characters, so its bytes do too).
    if (len && (v < block || len > size || v > block + size - len)) __builtin_trap();
    Touch(value, len);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The blob is read from an aligned buffer, as the loader reads it.
  std::vector<uint8_t> bytes(data, data + size);
  QueryVersion(bytes.data(), bytes.size());

  QvResourceBlob blob;
  if (!blob.Parse(bytes)) return 0;
  for (const QvResourceEntry& e : blob.Entries()) {
    Touch(blob.Data(e), e.size);
    DWORD err = 0;
    const QvResourceEntry* found = blob.Find(e.type, e.name, e.language, &err);
    if (!found || !blob.Owns(found)) __builtin_trap();
    if (!e.type.isName && e.type.id == qvres::kTypeString) {
      for (UINT i = 0; i < qvres::kStringsPerBlock; ++i) {
        const WCHAR* text = nullptr;
        int length = 0;
        if (QvStringFromBlock(blob.Data(e), e.size, i, &text, &length)) Touch(text, static_cast<size_t>(length) * 2);
      }
    }
    if (!e.type.isName && e.type.id == qvres::kTypeVersion) {
      std::vector<uint8_t> block(blob.Data(e), blob.Data(e) + e.size);
      QueryVersion(block.data(), block.size());
    }
  }
  DWORD err = 0;
  blob.Find(QvResId::FromArg(u"TXT"), QvResId::FromArg(u"#1"), 0x0407, &err);
  return 0;
}
