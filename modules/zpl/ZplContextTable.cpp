// The ZPL engine's context table.
#include "modules/zpl/ZplContextTable.h"

#include "modules/zpl/ZplEngineContext.h"

// Keeps open contexts in one map under one mutex, so handles are numbered, found and removed
// safely from several threads; callers share ownership of what they find.
CZplContextTable& CZplContextTable::Instance() {
  static CZplContextTable table;
  return table;
}

HENGINECTX CZplContextTable::Add(std::shared_ptr<CZplEngineContext> context) {
  std::lock_guard<std::mutex> lock(mutex_);
  const HENGINECTX handle = next_++;
  // Set before the context enters the map, so whoever finds it there sees its handle.
  context->SetHandle(handle);
  contexts_.emplace(handle, std::move(context));
  return handle;
}

std::shared_ptr<CZplEngineContext> CZplContextTable::Find(HENGINECTX handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = contexts_.find(handle);
  return it == contexts_.end() ? nullptr : it->second;
}

std::shared_ptr<CZplEngineContext> CZplContextTable::Remove(HENGINECTX handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = contexts_.find(handle);
  if (it == contexts_.end()) return nullptr;
  // Moved out before the erase, so a last reference dies with the caller's pointer, after the lock
  // is released.
  std::shared_ptr<CZplEngineContext> context = std::move(it->second);
  contexts_.erase(it);
  return context;
}

size_t CZplContextTable::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return contexts_.size();
}
