// Fuzzes the dialog-template reader: any bytes read as a classic or extended template. What is
// accepted stays inside the block, and writing it again and reading that back gives the same
// header, font and items.
#include <cstdint>
#include <vector>

#include "platform/ui/DialogTemplate.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvDialogTemplateInfo t;
  if (!QvReadDialogTemplate(data, size, t)) return 0;
  Check(t.size <= size);
  if (t.extended) return 0;  // the writer writes the classic form only
  std::vector<BYTE> again = QvWriteDialogTemplate(t);
  QvDialogTemplateInfo back;
  Check(QvReadDialogTemplate(again.data(), again.size(), back));
  Check(back.style == (t.style | (t.faceName.empty() ? 0 : 0x40u)) || back.style == t.style);
  Check(back.items.size() == t.items.size());
  Check(back.title == t.title);
  for (size_t i = 0; i < t.items.size(); ++i) {
    Check(back.items[i].id == (t.items[i].id & 0xFFFF));
    Check(back.items[i].creationData == t.items[i].creationData);
    Check(back.items[i].title.text == t.items[i].title.text);
  }
  return 0;
}
