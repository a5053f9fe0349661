// Graphic fields encoded on a few threads, each taking the next field that is left.
#include "modules/zpl/ZplFieldEncoder.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <thread>

#include "modules/zpl/ZplDevMode.h"
#include "modules/zpl/ZplGraphicField.h"
#include "modules/zpl/ZplText.h"

namespace {

bool Append(CZplFieldEncoder::SField& field, int compression, CZplDeflater& deflater, size_t pictureBytes) {
  try {
    return CZplGraphicField::AppendField(field.text, field.rows.Rows(), field.rows.BytesPerRow(), field.rows.Height(),
                                         compression, deflater, pictureBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// A field whose Z64 text takes fewer characters than half its bytes is no photo (line art).
constexpr size_t kPhotoTextPerByte = 2;
// A dark part that outnumbers its white dots by fewer than one dot in this many of the field's
// saves too little to be tried.
constexpr size_t kDarkPartShare = 64;

}  // namespace

bool CZplFieldEncoder::OverBox(SField& field, CZplDeflater& deflater, size_t pictureBytes) {
  const CZplBitmap& image = field.rows;
  const size_t total = static_cast<size_t>(image.BytesPerRow()) * static_cast<size_t>(image.Height());
  if (image.IsEmpty() || field.text.size() * kPhotoTextPerByte < total) return true;
  RECT part{};
  if (!CZplGraphicField::DarkestPart(image.Rows(), image.BytesPerRow(), image.Height(), image.Width(), part)) return true;
  // A filled square is drawn a dot larger by some readers: the box is kept oblong, a row short of
  // a square (that row then goes as it is).
  if (part.right - part.left == part.bottom - part.top) --part.bottom;
  if (part.bottom <= part.top) return true;
  long long excess = 0;
  for (int y = part.top; y < part.bottom; ++y)
    for (int x = part.left; x < part.right; ++x) excess += image.Pixel(x, y) ? 1 : -1;
  if (excess <= 0 || static_cast<size_t>(excess) * kDarkPartShare < total * 8) return true;
  try {
    std::vector<uint8_t> rows(image.Rows(), image.Rows() + total);
    CZplGraphicField::ReversePart(rows.data(), image.BytesPerRow(), part);
    std::string text = "^FR";
    if (!CZplGraphicField::AppendField(text, rows.data(), image.BytesPerRow(), image.Height(), ZPL_GF_Z64, deflater,
                                       pictureBytes))
      return false;
    const long long w = part.right - part.left, h = part.bottom - part.top;
    std::string box = "^FO" + CZplText::Pair(field.x + part.left, field.y + part.top) + "^GB" + CZplText::Pair(w, h) +
                      "," + CZplText::Num(std::min(w, h)) + "^FS\n";
    if (box.size() + text.size() < field.text.size()) {
      field.text = std::move(text);
      field.box = std::move(box);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int CZplFieldEncoder::Threads() {
  if (const char* set = std::getenv("QV_ZPL_THREADS")) {
    const int n = std::atoi(set);
    if (n >= 1 && n <= 16) return n;
  }
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int available = sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(available, 1, kMaxThreads);
}

bool CZplFieldEncoder::Encode(std::vector<SField>& fields, int compression, CZplDeflater& own, size_t pictureBytes,
                              bool overBox) {
  bool ok = true;
  std::vector<SField*> alone;  // the hexadecimal fields, whose text depends on their rows alone
  for (SField& field : fields) {
    if (compression == ZPL_GF_ASCII) alone.push_back(&field);
    else ok = Append(field, compression, own, pictureBytes) && ok;
  }
  if (ok && overBox && compression == ZPL_GF_Z64 && fields.size() == 1) ok = OverBox(fields[0], own, pictureBytes);
  const size_t threads = std::min(alone.size(), static_cast<size_t>(Threads()));
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&](CZplDeflater& deflater) {
    for (size_t i = next++; i < alone.size(); i = next++)
      if (!Append(*alone[i], compression, deflater, pictureBytes)) failed = true;
  };
  {
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) {
      if (helpers_.size() < t) helpers_.push_back(std::make_unique<CZplDeflater>());
      try {
        helpers.emplace_back(work, std::ref(*helpers_[t - 1]));
      } catch (const std::system_error&) {
        break;  // no more threads: the fields left are encoded by those running
      }
    }
    work(own);
  }
  return ok && !failed;
}
