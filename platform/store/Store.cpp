// The SQLite store of the layer: connection per process, schema, transactions, statements.
#include "platform/store/Store.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <thread>

#include "platform/files/Paths.h"
#include "platform/spooler/Identity.h"
#include "platform/store/StoreVfs.h"
#include "platform/store/WalCheck.h"
#include "platform/text/String.h"

namespace {

std::function<void()> g_keptLogReadHook;  // tests: runs after each reading of the kept journal

// Puts the names of the folder's files on the disk. The store's journal is named once, when it
// is made (here, or by SQLite in a new store), and kept: a durable commit then syncs the journal
// alone.
void SyncFolderOf(const std::string& path) {
  const int folder = open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}

// Makes the store's journal and its index ("-wal", "-shm") where they are missing, each with the
// store file's mode and (for root) its owner from the moment it has its name. SQLite would make
// them with the umask's mode and set the right one just after: a process of another user that
// opens one in between gets it read-only, and its job fails as access denied. Each is made under
// a name of its own and linked into place, so that no moment shows it with another mode.
void MakeCompanionFiles(const std::string& path, const struct stat& store) {
  bool made = false;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string name = path + suffix;
    struct stat st {};
    if (lstat(name.c_str(), &st) == 0 || errno != ENOENT) continue;
    const std::string temp = path + ".new" + suffix + "-" + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    const bool ready = fchmod(fd, store.st_mode & 0777) == 0 &&
                       (geteuid() != 0 || fchown(fd, store.st_uid, store.st_gid) == 0);
    close(fd);
    if (ready && link(temp.c_str(), name.c_str()) == 0) made = true;  // one that another process made first stays
    unlink(temp.c_str());
  }
  if (made) SyncFolderOf(path);
}

constexpr int kBusyTimeoutMs = 15000;
// The journal's pages after which a durable commit folds it into the database (a checkpoint),
// a few jobs' worth; about what a process that opens the store may have to read back.
constexpr int kCheckpointPages = 256;
// The journal's pages after which any commit folds it: a long run of commits without a durable
// one (a large job's spool data, settings) is folded as it goes. A job's own commits stay below
// it, as what the jobs before it leave is below kCheckpointPages.
constexpr int kMaxJournalPages = kCheckpointPages + kCheckpointPages / 2;
constexpr int kSchemaVersion = 1;
// The migrations CreateSchema runs on older stores, counted; a new one raises it, so that stores
// already marked current run the script again.
constexpr int kMigrationLevel = 2;

DWORD ErrorFor(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    case SQLITE_CONSTRAINT:
      return ERROR_ALREADY_EXISTS;
    default:
      return ERROR_CANTWRITE;
  }
}

// A write that failed for want of space (or of file size) is a full disk, whatever SQLite
// calls it. SQLite keeps the failed call's errno only sometimes, so a failed write also counts
// as one when the folder is nearly full or the process may not grow its files.
int SpaceAware(sqlite3* db, int rc) {
  if (!db || (rc & 0xff) != SQLITE_IOERR) return rc;
  const int e = sqlite3_system_errno(db);
  if (e == ENOSPC || e == EFBIG || e == EDQUOT) return SQLITE_FULL;
  if (rc != SQLITE_IOERR_WRITE) return rc;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return SQLITE_FULL;
  const char* file = sqlite3_db_filename(db, "main");
  struct statvfs fs {};
  if (file && *file && statvfs(file, &fs) == 0 && uint64_t{fs.f_bavail} * fs.f_frsize < (16u << 20)) return SQLITE_FULL;
  return rc;
}

// True when the database reads and has no table at all (a file of 0 bytes is such a database).
bool HoldsNoTable(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  const bool empty = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &stmt, nullptr) == SQLITE_OK &&
                     sqlite3_step(stmt) == SQLITE_DONE;
  sqlite3_finalize(stmt);
  return empty;
}

// True when a driver folder holds a file (DRIVERS\ENVIRONMENT\VERSION\files): drivers were
// installed into it.
bool HoldsDriverFiles(const std::string& folder) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it.depth() >= 2) it.disable_recursion_pending();
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) return true;
  }
  return false;
}

// The same of the current root's driver folder.
bool DriversInstalled() {
  DWORD err = 0;
  const std::string folder = QvPathToLinux(u"C:\\Windows\\System32\\spool\\DRIVERS", false, &err);
  return !err && !folder.empty() && HoldsDriverFiles(folder);
}

[[noreturn]] void Fail(sqlite3* db, int rc, const char* what) {
  rc = SpaceAware(db, rc);
  std::string msg = what;
  if (db) {
    msg += ": ";
    msg += sqlite3_errmsg(db);
  }
  throw QvStoreError(ErrorFor(rc), msg);
}

// The tables of the store. Names and texts are UTF-16 blobs; "folded" columns hold the
// case-folded form that uniqueness and lookups use.
constexpr char kSchema[] = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value);

CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  class BLOB NOT NULL DEFAULT x'',
  volatile INTEGER NOT NULL DEFAULT 0,
  written INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS reg_values(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, folded));

CREATE TABLE IF NOT EXISTS drivers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  environment BLOB NOT NULL,
  env_folded BLOB NOT NULL,
  version INTEGER NOT NULL,
  driver_path BLOB NOT NULL,
  data_file BLOB NOT NULL,
  config_file BLOB NOT NULL,
  help_file BLOB NOT NULL,
  dependent_files BLOB NOT NULL,
  monitor BLOB NOT NULL,
  default_datatype BLOB NOT NULL,
  UNIQUE(folded, env_folded));

CREATE TABLE IF NOT EXISTS printers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name BLOB NOT NULL,
  folded BLOB NOT NULL UNIQUE,
  share BLOB NOT NULL,
  port BLOB NOT NULL,
  driver BLOB NOT NULL,
  comment BLOB NOT NULL,
  location BLOB NOT NULL,
  devmode BLOB,
  sep_file BLOB NOT NULL,
  print_processor BLOB NOT NULL,
  datatype BLOB NOT NULL,
  parameters BLOB NOT NULL,
  attributes INTEGER NOT NULL,
  priority INTEGER NOT NULL,
  default_priority INTEGER NOT NULL,
  start_time INTEGER NOT NULL,
  until_time INTEGER NOT NULL,
  status INTEGER NOT NULL DEFAULT 0,
  job_history INTEGER NOT NULL DEFAULT 100,
  ended_jobs INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS printer_admins(
  printer INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  principal BLOB NOT NULL,
  folded BLOB NOT NULL,
  PRIMARY KEY(printer, folded));
CREATE TABLE IF NOT EXISTS printer_data(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(printer, folded));

CREATE TABLE IF NOT EXISTS forms(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name BLOB NOT NULL,
  folded BLOB NOT NULL UNIQUE,
  flags INTEGER NOT NULL,
  cx INTEGER NOT NULL, cy INTEGER NOT NULL,
  left INTEGER NOT NULL, top INTEGER NOT NULL, right INTEGER NOT NULL, bottom INTEGER NOT NULL);

CREATE TABLE IF NOT EXISTS jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  document BLOB NOT NULL,
  user BLOB NOT NULL,
  datatype BLOB NOT NULL,
  output BLOB NOT NULL,
  status INTEGER NOT NULL,
  pages INTEGER NOT NULL DEFAULT 0,
  bytes INTEGER NOT NULL DEFAULT 0,
  submitted INTEGER NOT NULL,
  error INTEGER NOT NULL DEFAULT 0,
  owner_pid INTEGER NOT NULL DEFAULT 0,
  owner_start INTEGER NOT NULL DEFAULT 0,
  sent INTEGER NOT NULL DEFAULT 0);
-- The jobs that have not ended (status & (PRINTED | DELETED | ERROR) = 0), by printer: what the
-- printer queries and the start-up check read, however many ended jobs the store keeps.
CREATE INDEX IF NOT EXISTS jobs_open ON jobs(printer) WHERE (status & 386) = 0;
-- A printer's jobs in the order they came: its listing, its oldest ended jobs, its deletion.
CREATE INDEX IF NOT EXISTS jobs_printer ON jobs(printer, id);
CREATE TABLE IF NOT EXISTS job_data(
  job INTEGER NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY(job, seq));

CREATE TABLE IF NOT EXISTS events(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time INTEGER NOT NULL,
  log BLOB NOT NULL,
  source BLOB NOT NULL,
  type INTEGER NOT NULL,
  category INTEGER NOT NULL,
  event_id INTEGER NOT NULL,
  user BLOB NOT NULL,
  strings BLOB NOT NULL,
  data BLOB NOT NULL,
  message_file_found INTEGER NOT NULL);
)SQL";

// The records of ended jobs are kept within a bound: the newest job_history of each printer.
// ended_jobs counts a printer's ended jobs as jobs end, come back or go, and when it passes the
// bound the oldest ended jobs go with their data, whichever call ended the job. The triggers are
// made after the migrations, which add the columns they use to older stores.
constexpr char kTriggers[] = R"SQL(
DROP TRIGGER IF EXISTS jobs_ended_insert;
DROP TRIGGER IF EXISTS jobs_ended_update;
DROP TRIGGER IF EXISTS jobs_ended_reopen;
DROP TRIGGER IF EXISTS jobs_ended_delete;
DROP TRIGGER IF EXISTS printers_job_history;
CREATE TRIGGER jobs_ended_insert AFTER INSERT ON jobs WHEN (new.status & 386) != 0
BEGIN UPDATE printers SET ended_jobs = ended_jobs + 1 WHERE id = new.printer; END;
CREATE TRIGGER jobs_ended_update AFTER UPDATE OF status ON jobs
  WHEN (old.status & 386) = 0 AND (new.status & 386) != 0
BEGIN UPDATE printers SET ended_jobs = ended_jobs + 1 WHERE id = new.printer; END;
CREATE TRIGGER jobs_ended_reopen AFTER UPDATE OF status ON jobs
  WHEN (old.status & 386) != 0 AND (new.status & 386) = 0
BEGIN UPDATE printers SET ended_jobs = ended_jobs - 1 WHERE id = new.printer; END;
CREATE TRIGGER jobs_ended_delete AFTER DELETE ON jobs WHEN (old.status & 386) != 0
BEGIN UPDATE printers SET ended_jobs = ended_jobs - 1 WHERE id = old.printer; END;
-- Not recursive: the deletions below lower ended_jobs without running this again.
CREATE TRIGGER printers_job_history AFTER UPDATE OF ended_jobs, job_history ON printers
  WHEN new.ended_jobs > new.job_history
BEGIN
  DELETE FROM jobs WHERE id IN (SELECT id FROM jobs WHERE printer = new.id AND (status & 386) != 0
                                ORDER BY id LIMIT new.ended_jobs - new.job_history);
END;
)SQL";

// What a current store has in meta under 'schema_script': a hash (FNV-1a, 63 bits) of the script
// above, the schema version and the migration level. A store that has it needs none of them run.
constexpr int64_t ScriptId() {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
  for (char c : std::string_view(kSchema)) mix(static_cast<unsigned char>(c));
  for (char c : std::string_view(kTriggers)) mix(static_cast<unsigned char>(c));
  for (int v : {kSchemaVersion, kMigrationLevel})
    for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(v >> (8 * i)));
  return static_cast<int64_t>(h >> 1);
}
constexpr int64_t kScriptId = ScriptId();

}  // namespace

// ---------------------------------------------------------------------------------------------
// QvStatement

QvStatement::QvStatement(sqlite3* db, const char* sql) : db_(db) {
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  if (rc != SQLITE_OK) Fail(db, rc, "prepare");
}

QvStatement::~QvStatement() {
  if (store_)
    store_->GiveBack(stmt_);
  else
    sqlite3_finalize(stmt_);
}

QvStatement& QvStatement::Bind(int index, int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

QvStatement& QvStatement::Bind(int index, std::u16string_view text) {
  return BindBlob(index, text.data(), text.size() * sizeof(char16_t));
}

QvStatement& QvStatement::BindBlob(int index, const void* data, size_t size) {
  static const char kEmpty = 0;
  // A zero-length blob is still a blob (not NULL), so NOT NULL columns accept it.
  int rc = sqlite3_bind_blob64(stmt_, index, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

QvStatement& QvStatement::BindNull(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) Fail(db_, rc, "bind");
  return *this;
}

bool QvStatement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(db_, rc, "step");
}

void QvStatement::Run() {
  while (Step()) {
  }
}

void QvStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool QvStatement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int64_t QvStatement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::u16string QvStatement::Text(int column) const {
  const void* p = sqlite3_column_blob(stmt_, column);
  size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt_, column));
  std::u16string s(n / sizeof(char16_t), u'\0');  // an odd trailing byte is not a code unit
  if (p && !s.empty()) std::memcpy(s.data(), p, s.size() * sizeof(char16_t));
  return s;
}

std::vector<BYTE> QvStatement::Blob(int column) const {
  const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
  size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt_, column));
  return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
}

// ---------------------------------------------------------------------------------------------
// QvStore

QvStore& QvStore::Instance() {
  static QvStore* store = [] {
    QvStore* s = new QvStore;  // lives to process exit, after every static user
    pthread_atfork(&QvStore::BeforeFork, &QvStore::AfterForkInParent, &QvStore::AfterForkInChild);
    std::atexit(&QvStore::CloseAtExit);
    return s;
  }();
  return *store;
}

void QvStore::BeforeFork() {
  QvStore& s = Instance();
  s.lock_.lock();  // held across the fork: no other thread is inside the store meanwhile
  if (s.depth_ == 0 && s.db_ && s.pid_ == static_cast<long>(getpid())) {
    s.DropCache(true);
    sqlite3_close_v2(s.db_);
    s.db_ = nullptr;
    s.path_.clear();
  }
}

// The connection closes at exit without folding the journal into the database (its syncs would
// cost every process two); the next process reads back what the journal holds, a few jobs' worth
// and at most about kMaxJournalPages, as every checkpoint empties it. A connection that another
// thread is using, or that is inside a transaction, stays as it is.
void QvStore::CloseAtExit() {
  QvStore& s = Instance();
  std::unique_lock<std::recursive_mutex> g(s.lock_, std::try_to_lock);
  if (g.owns_lock() && s.depth_ == 0) s.Close();
}

void QvStore::AfterForkInParent() { Instance().lock_.unlock(); }

// The child's only thread has a new thread id, which a recursive lock taken before the fork
// does not recognise as its owner: the child starts with a fresh lock instead.
void QvStore::AfterForkInChild() { new (&Instance().lock_) std::recursive_mutex(); }

bool QvStore::RootHasDrivers(const std::string& rootFolder) {
  return HoldsDriverFiles(rootFolder + "/Windows/System32/spool/DRIVERS");
}

void QvStore::SetKeptLogReadHook(std::function<void()> hook) { g_keptLogReadHook = std::move(hook); }

std::string QvStore::RootFolder() { return QvSystemRootLinux(); }

std::string QvStore::Path() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return path_;
}

void QvStore::Close() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  const bool own = db_ && pid_ == static_cast<long>(getpid());
  DropCache(own);
  if (own) sqlite3_close_v2(db_);
  db_ = nullptr;  // a connection inherited over fork is abandoned, never closed by the child
  path_.clear();
}

void QvStore::EnsureOpen() {
  std::string path = RootFolder();
  if (path.empty() || path.back() != '/') path += '/';
  path += "system.db";
  if (db_ && pid_ == static_cast<long>(getpid()) && path == path_) return;
  const bool own = db_ && pid_ == static_cast<long>(getpid());
  DropCache(own);
  if (own) sqlite3_close_v2(db_);
  db_ = nullptr;
  path_.clear();
  Open(path);
}

void QvStore::Open(const std::string& path) {
  // The root's folders are made when missing.
  std::string folder = path.substr(0, path.rfind('/'));
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    std::string part = folder.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      throw QvStoreError(ERROR_PATH_NOT_FOUND, "cannot create " + part);
  }
  struct stat existing {};
  const bool existed = stat(path.c_str(), &existing) == 0;
  // A root with drivers installed had its store when they were: without it, it is damaged (its
  // printers and their settings are gone), not new.
  if (!existed && errno == ENOENT && DriversInstalled())
    throw QvStoreError(ERROR_REGISTRY_CORRUPT, path + " is missing, though the root has drivers installed: the store "
                                                      "was deleted; put it back, or remove the root's drivers folder "
                                                      "to start the root anew");
  if (existed) MakeCompanionFiles(path, existing);
  // SQLite counts every allocation it makes under a mutex of its own for statistics nothing here
  // reads: some 16,000 locks a print. Only a process whose SQLite has not started can turn that
  // off, which it does before its first store opens.
  static const bool noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)noMemoryStatistics;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, QvStoreVfs());
  if (rc != SQLITE_OK) {
    std::string msg = "open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    throw QvStoreError(ErrorFor(rc), msg);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // The journal is not folded into the store at every close: a checkpoint comes with a durable
  // commit after kCheckpointPages, whichever process commits then (Commit). So the journal and
  // its index stay when the last connection closes (SQLite removes them only after a fold at the
  // close): made once, with the store's own mode and owner, they are never made again by a
  // process of another user.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The store folds the journal itself (Commit), knowing the pages it held after each commit.
  journalPages_ = 0;
  sqlite3_wal_hook(
      db,
      [](void* store, sqlite3*, const char*, int pages) {
        static_cast<QvStore*>(store)->journalPages_ = pages;
        return SQLITE_OK;
      },
      this);
  // A job's spool data goes when the job ends: the commit that deleted it gives the space back.
  sqlite3_update_hook(
      db,
      [](void* store, int op, const char*, const char* table, sqlite3_int64) {
        if (op == SQLITE_DELETE && std::strcmp(table, "job_data") == 0) static_cast<QvStore*>(store)->freedJobData_ = true;
      },
      this);
  db_ = db;
  pid_ = static_cast<long>(getpid());
  try {
    CheckKeptLog(path);
    // A store file without a table in a root that has drivers installed was emptied or cut short,
    // not made new: taken for a new store, it would lose every printer of the root without a word.
    if (existed && HoldsNoTable(db_) && DriversInstalled())
      throw QvStoreError(ERROR_REGISTRY_CORRUPT,
                         path + " holds no tables, though the root has drivers installed: it was emptied or cut short");
    EnterWalMode();
    // A commit syncs nothing (MarkDurable asks for it); a checkpoint syncs the journal, then the
    // store, so a crash of the machine loses at most the commits since the last sync, never the
    // store's soundness.
    Exec("PRAGMA synchronous=NORMAL");
    journalAtDurable_ = JournalGeneration();
    // The journal that stays is emptied when it has been folded into the store.
    Exec("PRAGMA journal_size_limit=0");
    Exec("PRAGMA foreign_keys=ON");
    Exec("PRAGMA cache_size=-256");
    // Freed pages can be given back (ReclaimFreePages): a new store is made so; an older one
    // becomes so when it is first rebuilt to give its space back.
    Exec("PRAGMA auto_vacuum=INCREMENTAL");
    if (!SchemaIsCurrent()) CreateSchema();
    if (!existed) SyncFolderOf(path);  // the new store and the journal SQLite made for it
  } catch (...) {
    DropCache(true);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
  path_ = path;
}

// The journal kept between processes holds the commits since the last checkpoint: one damaged
// byte in it would drop every commit after it without a word (SQLite ends the journal where a
// frame's checksum fails, as it must for a torn last write). A whole commit after a frame that
// fails is such damage. A reading may cross another process's writes, though: it copies the file
// a page at a time while the other writes, and a journal being started again then reads as its
// new header, old frames and new ones, a damage that is not on the disk. So a damage is read
// once more under the write lock, and only one that two readings in a row show in the same bytes
// is taken: a connection that may only read takes no lock (its BEGIN IMMEDIATE succeeds without
// one), and a writer that holds the lock past the busy wait keeps writing.
void QvStore::CheckKeptLog(const std::string& path) {
  static constexpr size_t kMaxCheckedBytes = 64u << 20;
  const auto readLog = [&path] {
    std::string log;
    const int fd = open((path + "-wal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return log;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      log.resize(std::min<size_t>(static_cast<size_t>(st.st_size), kMaxCheckedBytes));
      size_t got = 0;
      while (got < log.size()) {
        const ssize_t n = pread(fd, log.data() + got, log.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      log.resize(got);
    }
    close(fd);
    if (g_keptLogReadHook) g_keptLogReadHook();
    return log;
  };
  // The first reading, the only one of a sound journal, goes a frame at a time: a long journal
  // is never held whole.
  const auto streamedDamageAt = [&path] {
    const int fd = open((path + "-wal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return kWalNoDamage;
    const auto readAt = [fd](std::string& bytes, size_t count, off_t at) {
      bytes.resize(count);
      size_t got = 0;
      while (got < count) {
        const ssize_t n = pread(fd, bytes.data() + got, count - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      bytes.resize(got);
      return got == count;
    };
    size_t at = kWalNoDamage;
    struct stat st {};
    std::string header;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && readAt(header, kWalHeaderBytes, 0)) {
      const size_t size = std::min<size_t>(static_cast<size_t>(st.st_size), kMaxCheckedBytes);
      const size_t frameBytes = QvWalFrameBytes(header);
      if (frameBytes != 0)
        at = QvWalDroppedCommitsAt(header, (size - kWalHeaderBytes) / frameBytes, [&](size_t i, std::string& frame) {
          return readAt(frame, frameBytes, static_cast<off_t>(kWalHeaderBytes + i * frameBytes));
        });
    }
    close(fd);
    if (g_keptLogReadHook) g_keptLogReadHook();
    return at;
  };
  // The damage of a reading that the next one repeats; none where each reading differs (a
  // journal that changes under every reading is being written by a process that reads it).
  const auto repeatedDamageAt = [&readLog] {
    std::string log = readLog();
    for (int reading = 0; reading < 4; ++reading) {
      const size_t at = QvWalDroppedCommitsAt(log);
      if (at == kWalNoDamage) return at;
      std::string again = readLog();
      if (again == log) return at;
      log = std::move(again);
    }
    return kWalNoDamage;
  };
  size_t at = streamedDamageAt();
  if (at == kWalNoDamage) return;
  try {
    Exec("BEGIN IMMEDIATE");
    at = repeatedDamageAt();
    Rollback();
  } catch (const QvStoreError&) {
    Rollback();
    at = repeatedDamageAt();
  }
  if (at == kWalNoDamage) return;
  throw QvStoreError(ERROR_REGISTRY_CORRUPT,
                     path + "-wal, the store's journal, is damaged at byte " + std::to_string(at) +
                         ": the commits after it would be lost; keep a copy of the store and its journal as they are");
}

// WAL lets readers and one writer of several processes work at once. The switch takes the
// exclusive lock, and a process that finds another switching the same fresh store at that moment
// is answered "locked" at once, without the busy handler's wait: it waits and tries again, as
// long as the busy timeout allows.
void QvStore::EnterWalMode() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (int waitMs = 1;; waitMs = std::min(waitMs * 2, 50)) {
    try {
      Exec("PRAGMA journal_mode=WAL");
      return;
    } catch (const QvStoreError& e) {
      if (e.Code() != ERROR_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  }
}

// A read without a transaction of its own: a fresh, damaged or older store answers false (and
// CreateSchema then creates, refuses or upgrades it under the write lock).
bool QvStore::SchemaIsCurrent() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key='schema_script'", -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return false;
  }
  const bool current = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_INTEGER &&
                       sqlite3_column_int64(stmt, 0) == kScriptId;
  sqlite3_finalize(stmt);
  return current;
}

// Runs the script, the migrations of older stores and the first rows of a new one, in one write
// transaction; then marks the store current. A migration added here raises kMigrationLevel.
void QvStore::CreateSchema() {
  Exec("BEGIN IMMEDIATE");
  try {
    Exec(kSchema);
    bool fresh = true;
    {
      QvStatement q(db_, "SELECT value FROM meta WHERE key='schema'");
      fresh = !q.Step();
      if (!fresh && q.Int(0) > kSchemaVersion)
        throw QvStoreError(ERROR_REGISTRY_CORRUPT, "store written by a newer layer");
    }
    // Stores made before jobs knew their owning process gain the columns.
    {
      QvStatement q(db_, "SELECT COUNT(*) FROM pragma_table_info('jobs') WHERE name='owner_pid'");
      if (q.Step() && q.Int(0) == 0) {
        Exec("ALTER TABLE jobs ADD COLUMN owner_pid INTEGER NOT NULL DEFAULT 0");
        Exec("ALTER TABLE jobs ADD COLUMN owner_start INTEGER NOT NULL DEFAULT 0");
      }
    }
    // Stores made before a spooled job's record counted the bytes sent to its port as well as
    // those spooled gain the column; their older jobs say 0 sent.
    {
      QvStatement q(db_, "SELECT COUNT(*) FROM pragma_table_info('jobs') WHERE name='sent'");
      if (q.Step() && q.Int(0) == 0) Exec("ALTER TABLE jobs ADD COLUMN sent INTEGER NOT NULL DEFAULT 0");
    }
    // Stores made before ended jobs were kept within a bound gain its columns, with the count
    // of what they hold; the bound then applies from the next job's end on.
    {
      QvStatement q(db_, "SELECT COUNT(*) FROM pragma_table_info('printers') WHERE name='job_history'");
      if (q.Step() && q.Int(0) == 0) {
        Exec("ALTER TABLE printers ADD COLUMN job_history INTEGER NOT NULL DEFAULT 100");
        Exec("ALTER TABLE printers ADD COLUMN ended_jobs INTEGER NOT NULL DEFAULT 0");
        Exec("UPDATE printers SET ended_jobs = (SELECT COUNT(*) FROM jobs WHERE jobs.printer = printers.id AND "
             "(jobs.status & 386) != 0)");
      }
    }
    Exec(kTriggers);
    if (fresh) {
      // The server's administrators of a new store: the user who made it, and root.
      std::u16string admins = QvProcessUser();
      if (admins != u"root") admins += u"\nroot";
      QvStatement(db_, "INSERT OR IGNORE INTO meta(key, value) VALUES('server_admins', ?1)").Bind(1, admins).Run();
    }
    QvStatement(db_, "INSERT OR IGNORE INTO meta(key, value) VALUES('schema', ?1)").Bind(1, kSchemaVersion).Run();
    QvStatement(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('schema_script', ?1)").Bind(1, kScriptId).Run();
    Exec("COMMIT");
  } catch (...) {
    Rollback();
    throw;
  }
}

void QvStore::Begin(bool write) {
  EnsureOpen();
  durable_ = false;
  Exec(write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

sqlite3_stmt* QvStore::TakeCached(const char* sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end() || it->second.empty()) return nullptr;
  sqlite3_stmt* stmt = it->second.back();
  it->second.pop_back();
  --cached_;
  return stmt;
}

// A statement comes back reset, its bindings cleared. The cache keeps a bounded number; one of
// a connection that has gone since is finalised.
void QvStore::GiveBack(sqlite3_stmt* stmt) noexcept {
  constexpr size_t kMaxCached = 128;
  if (!stmt) return;
  fullScanSteps_ += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (sqlite3_db_handle(stmt) != db_ || cached_ >= kMaxCached) {
    sqlite3_finalize(stmt);
    return;
  }
  try {
    cache_[sqlite3_sql(stmt)].push_back(stmt);
    ++cached_;
  } catch (...) {
    sqlite3_finalize(stmt);
  }
}

// Before the connection closes its statements are finalised; a connection inherited over fork
// is abandoned with them.
void QvStore::DropCache(bool finalize) noexcept {
  if (finalize)
    for (auto& [sql, stmts] : cache_)
      for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
  cache_.clear();
  cached_ = 0;
}

// A durable transaction's commit is followed by a sync of the journal that holds it (the safety
// level cannot change inside a transaction, so the commit itself does not sync). The journal is
// synced through a descriptor of its own: SQLite's sync would also sync the folder once a
// connection, which the journal's name, there since MakeCompanionFiles synced it in, does not
// need.
//
// A durable commit also folds the journal into the store once it holds kCheckpointPages, and the
// fold's sync of the journal (before it copies the pages) is the commit's: the journal, then the
// store, two syncs where the commit alone takes one. The fold empties the journal, and the next
// commit, which writes its header again, syncs it: a commit whose journal was begun since the
// process's last durable commit (or its opening) does not fold it as well, so that no job pays
// for both (a later durable commit folds it). A job of a store in steady use so syncs the store
// at most twice. Any commit folds a journal of kMaxJournalPages.
void QvStore::Commit() {
  Exec("COMMIT");
  bool fold = journalPages_ >= kMaxJournalPages;
  if (freedJobData_) {
    freedJobData_ = false;
    fold = ReclaimFreePages() || fold;
  }
  const bool durable = durable_;
  durable_ = false;
  if (durable && !fold && journalPages_ >= kCheckpointPages) {
    const uint64_t generation = JournalGeneration();
    fold = generation != 0 && generation == journalAtDurable_;
  }
  // Folded whole, the commit is in the store, synced after the journal.
  const bool folded = fold && Fold();
  if (!durable) return;
  journalAtDurable_ = JournalGeneration();
  if (folded) {
    ++durableSyncs_;
    return;
  }
  const char* file = sqlite3_db_filename(db_, "main");
  if (!file || !*file) return;
  const int fd = open((std::string(file) + "-wal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int synced = fd < 0 ? -1 : fdatasync(fd);
  const int error = errno;
  if (fd >= 0) close(fd);
  if (synced == 0) ++durableSyncs_;
  if (synced != 0)
    throw QvStoreError(error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_CANTWRITE,
                       std::string("sync of the store's journal: ") + std::strerror(error));
}

// The journal is folded into the store and emptied, which also cuts the store file to its pages;
// another process reading or writing an older view is not waited for: the fold then stops where
// it must (a later one goes on), and is not whole.
bool QvStore::Fold() noexcept {
  sqlite3_busy_timeout(db_, 0);
  const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (rc != SQLITE_OK) return false;
  journalPages_ = 0;
  return true;
}

// Which journal the store's log holds: its checkpoint count and first salt, which change each
// time it is started again; 0 for a log without a header.
uint64_t QvStore::JournalGeneration() const {
  const char* file = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
  if (!file || !*file) return 0;
  const int fd = open((std::string(file) + "-wal").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char header[kWalHeaderBytes];
  const ssize_t n = pread(fd, header, sizeof(header), 0);
  close(fd);
  return n == static_cast<ssize_t>(sizeof(header)) ? QvWalGeneration(std::string_view(header, sizeof(header))) : 0;
}

// A label's job frees a few pages, which the next job takes again; a large job's data (a long
// stream, many copies) would leave the store that much larger for good. Past a megabyte of free
// pages they go back: an incremental store moves its last pages into the free ones and is cut
// at the checkpoint that follows; an older store is rebuilt once, and is incremental from then on.
bool QvStore::ReclaimFreePages() noexcept {
  constexpr int64_t kReclaimPages = 256;
  try {
    auto pragma = [&](const char* sql) {
      QvStatement q(db_, sql);
      return q.Step() ? q.Int(0) : 0;
    };
    if (pragma("PRAGMA freelist_count") < kReclaimPages) return false;
    Exec(pragma("PRAGMA auto_vacuum") == 2 ? "PRAGMA incremental_vacuum" : "VACUUM");
    return true;
  } catch (const QvStoreError&) {
    // Another process reads or writes the store: its space comes back after a later commit.
    return false;
  }
}

void QvStore::Rollback() noexcept {
  durable_ = false;
  freedJobData_ = false;
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

QvStatement QvStore::Prepare(const char* sql) {
  if (sqlite3_stmt* stmt = TakeCached(sql)) return QvStatement(*this, db_, stmt);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) Fail(db_, rc, "prepare");
  return QvStatement(*this, db_, stmt);
}

// One statement runs as a cached statement; a script of several through sqlite3_exec.
void QvStore::Exec(const char* sql) {
  sqlite3_stmt* stmt = TakeCached(sql);
  const char* tail = nullptr;
  int rc = stmt ? SQLITE_OK : sqlite3_prepare_v2(db_, sql, -1, &stmt, &tail);
  if (rc == SQLITE_OK && stmt && (!tail || !*tail)) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) return GiveBack(stmt);
    const DWORD code = ErrorFor(SpaceAware(db_, rc));
    const std::string msg = std::string(sql).substr(0, 40) + ": " + sqlite3_errmsg(db_);
    GiveBack(stmt);
    throw QvStoreError(code, msg);
  }
  sqlite3_finalize(stmt);
  char* err = nullptr;
  rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = std::string(sql).substr(0, 40) + ": " + (err ? err : "");
    sqlite3_free(err);
    throw QvStoreError(ErrorFor(SpaceAware(db_, rc)), msg);
  }
}

int64_t QvStore::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int QvStore::Changes() const { return sqlite3_changes(db_); }

int64_t QvStore::FullScanSteps() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return fullScanSteps_;
}

int64_t QvStore::DurableSyncs() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return durableSyncs_;
}

void QvStore::ReleaseCache() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (db_ && depth_ == 0) sqlite3_db_release_memory(db_);
}

std::u16string QvStoreFold(std::u16string_view text) {
  std::u16string out(text);
  for (auto& ch : out) ch = QvFoldCase(ch);
  return out;
}
