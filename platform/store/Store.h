// The layer's persistent store: one SQLite database (system.db in the system root's folder) that
// holds the registry, the spooler's drivers, printers, printer data, forms and jobs, and the
// event log. Several processes may use one root at once (WAL journal, busy timeout); every
// change runs in one transaction, so a value is never half-written. A commit is safe from a
// crash of its process at once; it reaches the disk itself (safe from a crash of the machine)
// at the next checkpoint, or at once for a transaction marked durable. The journal stays
// between processes: a process that ends leaves it to the next checkpoint.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/types/WinTypes.h"

struct sqlite3;
struct sqlite3_stmt;
class QvStore;

// A store failure, carrying the platform error code that the calling function reports.
class QvStoreError : public std::runtime_error {
 public:
  QvStoreError(DWORD code, const std::string& what) : std::runtime_error(what), code_(code) {}
  DWORD Code() const { return code_; }

 private:
  DWORD code_;
};

// One prepared statement; finalised when it goes, or handed back to the store's cache when the
// store prepared it. Texts are bound and read as UTF-16 blobs (byte-exact, whatever the code
// units hold).
class QvStatement {
 public:
  QvStatement(sqlite3* db, const char* sql);
  QvStatement(QvStore& store, sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt), store_(&store) {}
  ~QvStatement();
  QvStatement(const QvStatement&) = delete;
  QvStatement& operator=(const QvStatement&) = delete;

  QvStatement& Bind(int index, int64_t value);
  QvStatement& Bind(int index, std::u16string_view text);
  QvStatement& BindBlob(int index, const void* data, size_t size);
  QvStatement& BindNull(int index);
  // Runs one step: true when a row is ready, false when done. Failures throw QvStoreError.
  bool Step();
  // Runs to completion (statements that return no rows).
  void Run();
  void Reset();

  bool IsNull(int column) const;
  int64_t Int(int column) const;
  std::u16string Text(int column) const;
  std::vector<BYTE> Blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  QvStore* store_ = nullptr;  // the store whose cache takes the statement back
};

class QvStore {
 public:
  // The process's store. Functions of the layer use it through Write and Read.
  static QvStore& Instance();

  // Runs f(store) inside one write transaction (taken at once, waiting for other writers up
  // to the busy timeout): committed when f returns, rolled back when it throws. Nested calls on
  // the same thread join the outer transaction.
  template <class F>
  auto Write(F&& f) -> decltype(f(*this)) {
    std::unique_lock<std::recursive_mutex> g(lock_);
    if (depth_ > 0) return Nested(f);
    Begin(true);
    return Finish(f);
  }
  // Runs f(store) inside one read transaction: a consistent view of the store.
  template <class F>
  auto Read(F&& f) -> decltype(f(*this)) {
    std::unique_lock<std::recursive_mutex> g(lock_);
    if (depth_ > 0) return Nested(f);
    Begin(false);
    return Finish(f);
  }

  // Runs f(store), which runs a single statement, without a transaction of its own: SQLite runs
  // a lone statement in a read transaction of its own, a view as consistent as Read's, without
  // Read's BEGIN and COMMIT. Inside a transaction it joins it.
  template <class F>
  auto ReadOne(F&& f) -> decltype(f(*this)) {
    std::unique_lock<std::recursive_mutex> g(lock_);
    if (depth_ == 0) EnsureOpen();
    return Nested(f);
  }

  // Inside Write only: the transaction is on the disk when Write returns (the journal is synced
  // after its commit). For what must outlive a crash of the machine once the caller is told it
  // is done, as a job's end; other commits need no sync of their own.
  void MarkDurable() { durable_ = true; }

  // Inside Write/Read/ReadOne only. Statements are prepared once per connection and kept for reuse.
  QvStatement Prepare(const char* sql);
  void Exec(const char* sql);
  int64_t LastInsertId() const;
  int Changes() const;
  // The rows and index entries that the store's statements have stepped through in full scans
  // since the process began: a query that finds its rows through an index adds none.
  int64_t FullScanSteps();
  // The syncs of durable commits this process made (MarkDurable), for tests and benchmarks.
  int64_t DurableSyncs();
  // Gives back the memory of the cache's pages that no statement holds: outside a transaction,
  // after bulk data that is written or read once (a job's spool data), which would otherwise fill
  // the cache and stay there.
  void ReleaseCache();

  // The database file in use (opened on first use); empty before.
  std::string Path();
  // Closes the connection; the next use opens the store of the then-current system root.
  void Close();

  // The folder that holds system.db: the system root's Linux folder.
  static std::string RootFolder();
  // Whether the root in `rootFolder` (as install lays it out) holds installed driver files: such
  // a root had its store made when they were installed.
  static bool RootHasDrivers(const std::string& rootFolder);
  // Tests: runs after each reading of the journal that the store's opening checks for damage.
  static void SetKeptLogReadHook(std::function<void()> hook);

 private:
  friend class QvStatement;
  QvStore() = default;
  // Fork handlers: the connection is closed before a fork (unless a transaction is running),
  // so that no child inherits it; SQLite's locking does not survive being copied.
  static void BeforeFork();
  static void AfterForkInParent();
  static void AfterForkInChild();
  static void CloseAtExit();
  void EnsureOpen();
  void Open(const std::string& path);
  bool SchemaIsCurrent();
  void CheckKeptLog(const std::string& path);
  void EnterWalMode();
  void CreateSchema();
  void Begin(bool write);
  void Commit();
  void Rollback() noexcept;
  // Gives the pages that a commit freed of job data back to the file system, once there are
  // enough of them to matter (true: the journal is to be folded, which cuts the store file); a
  // store that cannot do it now does it after a later commit.
  bool ReclaimFreePages() noexcept;
  uint64_t JournalGeneration() const;
  // Folds the journal into the store whole: true when it did (the journal synced, then the store).
  bool Fold() noexcept;
  // The statement cache of the open connection: SQL text to prepared statements not in use.
  sqlite3_stmt* TakeCached(const char* sql);
  void GiveBack(sqlite3_stmt* stmt) noexcept;
  void DropCache(bool finalize) noexcept;

  template <class F>
  auto Nested(F& f) -> decltype(f(*this)) {
    ++depth_;
    struct Depth {
      int& d;
      ~Depth() { --d; }
    } restore{depth_};
    return f(*this);
  }
  template <class F>
  auto Finish(F& f) -> decltype(f(*this)) {
    bool inside = true;  // depth_ counts this transaction until f has returned
    ++depth_;
    try {
      if constexpr (std::is_void_v<decltype(f(*this))>) {
        f(*this);
        --depth_, inside = false;
        Commit();
      } else {
        auto result = f(*this);
        --depth_, inside = false;
        Commit();
        return result;
      }
    } catch (...) {
      if (inside) --depth_;
      Rollback();
      throw;
    }
  }

  std::recursive_mutex lock_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> cache_;
  size_t cached_ = 0;
  int64_t fullScanSteps_ = 0;
  int64_t durableSyncs_ = 0;
  std::string path_;
  long pid_ = 0;   // the process that opened db_ (a forked child opens its own)
  int depth_ = 0;  // transaction nesting on the thread that holds lock_
  bool durable_ = false;  // the running transaction's commit syncs
  bool freedJobData_ = false;  // the running transaction deleted job data
  int journalPages_ = 0;       // the pages the journal held after the connection's last commit
  uint64_t journalAtDurable_ = 0;  // the journal as the last durable commit (or the opening) left it
};

// Text helpers of the store: the one case-insensitive key form of a name (QvFoldCase).
std::u16string QvStoreFold(std::u16string_view text);
