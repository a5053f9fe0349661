// Fuzzes CFileName's part operations: arbitrary UTF-16 text through the parts, the directory
// components and the part replacements. The parts must always make up the whole text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/FileName.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

void CheckParts(const CFileName& f) {
  CStringW joined = f.GetDrive() + f.GetDir() + f.GetName() + f.GetExt();
  Check(joined == CStringW(f));
  Check(f.GetDriveDir() + f.GetFileName() == CStringW(f));
  Check(f.GetDir(TRUE).GetLength() <= f.GetDir().GetLength());
  Check(!f.GetDrive().IsEmpty() == (f.HasDrive() != 0));
  Check(!f.GetExt().IsEmpty() == (f.HasExt() != 0));
  // The components make up the directory part.
  CStringW comps;
  for (int i = 0; i <= f.GetDir().GetLength(); ++i) {
    CStringW c = f.GetDirComponent(i);
    if (c.IsEmpty()) break;
    comps += c;
  }
  Check(comps == f.GetDir());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t op = data[0];
  const int index = data[1] % 8;
  data += 2;
  size -= 2;
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  // The text up to the first NUL is the path, the text after it the replacement.
  size_t cut = text.find(u'\0');
  std::u16string path = text.substr(0, cut);
  std::u16string other = cut == std::u16string::npos ? std::u16string() : text.substr(cut + 1);
  other = other.substr(0, other.find(u'\0'));

  CFileName f{CStringW(std::u16string_view(path))};
  CheckParts(f);
  CFileName fixed(f);
  fixed.FixParts();
  Check(fixed.GetDrive() == f.GetDrive() && fixed.GetDir() == f.GetDir() && fixed.GetName() == f.GetName() &&
        fixed.GetExt() == f.GetExt());
  CheckParts(fixed);

  // A text change behind the held lengths never leads outside the text.
  CFileName grown(fixed);
  grown += other.c_str();
  CheckParts(grown);
  if (fixed.GetLength() > 0) {
    CFileName shrunk(fixed);
    shrunk.Truncate(fixed.GetLength() / 2);
    CheckParts(shrunk);
  }

  CFileName g(fixed);
  const CStringW repl{std::u16string_view(other)};
  CStringW expected;
  switch (op % 6) {
    case 0:
      g.SetDrive(repl);
      expected = repl + f.GetDir() + f.GetName() + f.GetExt();
      break;
    case 1:
      g.SetDir(repl);
      expected = f.GetDrive() + repl + f.GetName() + f.GetExt();
      break;
    case 2:
      g.SetName(repl);
      expected = f.GetDriveDir() + repl + f.GetExt();
      break;
    case 3:
      g.SetExt(repl);
      expected = f.GetDriveDir() + f.GetName() + repl;
      break;
    case 4:
      g.SetFileName(repl);
      expected = f.GetDriveDir() + repl;
      break;
    default:
      g.SetDirComponent(repl, index);
      expected = CStringW();
      break;
  }
  if (op % 6 != 5) Check(CStringW(g) == expected);
  Check(!g.IsFixed() || op % 6 == 5);
  CheckParts(g);
  return 0;
}
