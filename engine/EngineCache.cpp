// The process-wide engine cache.
#include "engine/EngineCache.h"

#include <set>
#include <utility>
#include <vector>

#include "engine/LumoraDriverEngine.h"

// Keeps one current engine per family behind a single lock that the public methods take before
// touching the shared state. GetOrLoad and Insert both store through InsertLocked, which expects
// the lock to be held already. The map holds plain pointers and nothing here deletes an engine, so
// a pointer handed out stays usable after its family's entry is replaced.
struct CEngineCache::SState {
  // Family name (compared exactly; the names put in are upper case) to engine.
  CMap<CStringW, LPCWSTR, CLumoraDriverEngine*, CLumoraDriverEngine*> engines{10};
  // Engines whose family entry was replaced: still alive for the devices that hold them.
  std::vector<CLumoraDriverEngine*> replaced;
  std::set<std::pair<std::u16string, int>> done;
};

CEngineCache::CEngineCache() : m_state(new SState) {}

CEngineCache::~CEngineCache() = default;

CLumoraDriverEngine* CEngineCache::Lookup(const CStringW& family) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CLumoraDriverEngine* engine = nullptr;
  return m_state->engines.Lookup(family.GetString(), engine) ? engine : nullptr;
}

CLumoraDriverEngine* CEngineCache::GetOrLoad(const CStringW& family,
                                             const std::function<std::unique_ptr<CLumoraDriverEngine>()>& load) {
  // The lock is recursive, so load may call back into the cache on this thread.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CLumoraDriverEngine* engine = nullptr;
  if (m_state->engines.Lookup(family.GetString(), engine) && engine) return engine;
  std::unique_ptr<CLumoraDriverEngine> loaded = load();
  // A failed load stores nothing, so the next call for the family tries again.
  if (!loaded) return nullptr;
  engine = loaded.get();
  InsertLocked(family, std::move(loaded));
  return engine;
}

void CEngineCache::Insert(const CStringW& family, std::unique_ptr<CLumoraDriverEngine> engine) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  InsertLocked(family, std::move(engine));
}

void CEngineCache::InsertLocked(const CStringW& family, std::unique_ptr<CLumoraDriverEngine> engine) {
  if (!engine) return;
  CLumoraDriverEngine* earlier = nullptr;
  // Inserting the engine already stored must not list it as replaced.
  if (m_state->engines.Lookup(family.GetString(), earlier) && earlier && earlier != engine.get())
    m_state->replaced.push_back(earlier);
  m_state->engines.SetAt(family.GetString(), engine.release());
}

INT_PTR CEngineCache::GetCount() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Counts families; replaced engines are not included.
  return m_state->engines.GetCount();
}

BOOL CEngineCache::OncePerFamily(const CStringW& family, int topic, const std::function<void()>& task) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The pair is recorded before the task runs, so a nested call with the same family and topic
  // returns FALSE instead of recursing.
  if (!m_state->done.emplace(family.Str(), topic).second) return FALSE;
  task();
  return TRUE;
}
