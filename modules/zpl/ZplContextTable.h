// The process-wide table of the ZPL engine's open contexts. Every context gets its own handle,
// never given out again, so a handle that was disabled (or never given) finds nothing.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "abi/EngineApi.h"

class CZplEngineContext;

class CZplContextTable {
 public:
  static CZplContextTable& Instance();

  HENGINECTX Add(std::shared_ptr<CZplEngineContext> context);
  // The context of a handle, kept alive for the caller even when another thread removes it.
  std::shared_ptr<CZplEngineContext> Find(HENGINECTX handle);
  std::shared_ptr<CZplEngineContext> Remove(HENGINECTX handle);
  size_t Count();

 private:
  std::mutex mutex_;
  HENGINECTX next_ = 0x5A0001;
  std::map<HENGINECTX, std::shared_ptr<CZplEngineContext>> contexts_;
};
