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

namespace {

bool Append(CZplFieldEncoder::SField& field, int compression, CZplDeflater& deflater, size_t pictureBytes) {
  try {
    return CZplGraphicField::AppendField(field.text, field.rows.Rows(), field.rows.BytesPerRow(), field.rows.Height(),
                                         compression, deflater, pictureBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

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

bool CZplFieldEncoder::Encode(std::vector<SField>& fields, int compression, CZplDeflater& own, size_t pictureBytes) {
  bool ok = true;
  std::vector<SField*> alone;  // the hexadecimal fields, whose text depends on their rows alone
  for (SField& field : fields) {
    if (compression == ZPL_GF_ASCII) alone.push_back(&field);
    else ok = Append(field, compression, own, pictureBytes) && ok;
  }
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
