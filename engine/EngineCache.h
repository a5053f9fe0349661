// The process-wide cache of loaded printer-language engines: one engine (a loaded module or the
// dummy engine) per upper-case family name, loaded once and kept until the process ends.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/Win.h"

class CLumoraDriverEngine;

class CEngineCache {
 public:
  CEngineCache();
  // The engines and their modules are deliberately kept: every device of the process may still
  // hold one, and unloading printer-language modules while the process ends serves nobody.
  ~CEngineCache();
  CEngineCache(const CEngineCache&) = delete;
  CEngineCache& operator=(const CEngineCache&) = delete;

  // The engine of the family; null when the family has none yet.
  CLumoraDriverEngine* Lookup(const CStringW& family) const;
  // The engine of the family, made by load when the family has none yet. The whole first load
  // runs under the cache's lock, so two devices that open the first printer of a family at the
  // same time load its module once; later lookups of other families wait for it. load must
  // answer an engine (the dummy engine at the least).
  CLumoraDriverEngine* GetOrLoad(const CStringW& family,
                                 const std::function<std::unique_ptr<CLumoraDriverEngine>()>& load);
  // Puts an engine in under the family (replacing the pointer of an earlier one, which stays
  // alive) and keeps it for the rest of the process.
  void Insert(const CStringW& family, std::unique_ptr<CLumoraDriverEngine> engine);
  INT_PTR GetCount() const;

  // Runs a task once per family and process, under the cache's lock (a report that a family
  // fell back to the dummy engine, say); TRUE when it ran now.
  BOOL OncePerFamily(const CStringW& family, int topic, const std::function<void()>& task);

 private:
  struct SState;
  void InsertLocked(const CStringW& family, std::unique_ptr<CLumoraDriverEngine> engine);

  mutable std::recursive_mutex m_lock;
  SState* m_state;  // never freed: the engines it keeps live until the process ends
};

// The process's engine cache (made when the module is attached, in the order of the module's
// process-wide objects).
extern CEngineCache g_engineCache;
