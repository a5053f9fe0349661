// Tests of the SQLite store: where it lives, transactions, several roots and several processes.
#include "platform/store/Store.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/files/Paths.h"
#include "platform/store/WalCheck.h"
#include "tests/support/QvprintRun.h"
#include "tests/support/TestSupport.h"

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { UseRoot(root_); }
  void TearDown() override { QvStore::Instance().Close(); }
  static void UseRoot(const qvtest::TempDir& dir) {
    QvSetSystemRoot(dir.Path());
    QvStore::Instance().Close();
  }
  // Meta rows under test keys (plain words, written into the statement as text).
  static void Put(const std::string& key, int64_t value) {
    QvStore::Instance().Write([&](QvStore& s) {
      std::string sql = "INSERT INTO meta(key, value) VALUES('" + key + "', ?1) "
                        "ON CONFLICT(key) DO UPDATE SET value=excluded.value";
      s.Prepare(sql.c_str()).Bind(1, value).Run();
    });
  }
  // The value of a meta key, -1 when missing.
  static int64_t Get(const std::string& key) {
    return QvStore::Instance().Read([&](QvStore& s) -> int64_t {
      std::string sql = "SELECT value FROM meta WHERE key='" + key + "'";
      auto q = s.Prepare(sql.c_str());
      return q.Step() ? q.Int(0) : -1;
    });
  }
  // Runs SQL on the root's database through a connection of its own, as another process would.
  static void Raw(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
  }
  // The first column of the first row a query answers, through a connection of its own.
  static std::string Answer(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    std::string first;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        if (const unsigned char* text = sqlite3_column_text(q, 0)) first = reinterpret_cast<const char*>(text);
      sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return first;
  }
  static bool HasColumn(const char* table, const char* column) {
    return QvStore::Instance().Read([&](QvStore& s) {
      std::string sql = std::string("SELECT COUNT(*) FROM pragma_table_info('") + table + "') WHERE name='" + column + "'";
      auto q = s.Prepare(sql.c_str());
      return q.Step() && q.Int(0) == 1;
    });
  }
  qvtest::TempDir root_;
};

TEST_F(StoreTest, LivesInTheSystemRootAsWalDatabase) {
  Put("probe", 1);
  EXPECT_EQ(QvStore::Instance().Path(), root_.Path() + "/system.db");
  EXPECT_TRUE(std::filesystem::exists(root_.File("system.db")));
  std::u16string mode = QvStore::Instance().Read([](QvStore& s) {
    auto q = s.Prepare("PRAGMA journal_mode");
    q.Step();
    std::vector<BYTE> b = q.Blob(0);
    return std::u16string(b.begin(), b.end());
  });
  EXPECT_EQ(mode, u"wal");
}

TEST_F(StoreTest, FailedTransactionLeavesNothingBehindAndNestedOnesJoinTheOuter) {
  Put("kept", 1);
  EXPECT_THROW(QvStore::Instance().Write([](QvStore&) {
    Put("kept", 2);
    Put("lost", 3);  // a nested write belongs to the outer transaction ...
    throw std::runtime_error("abandon");
  }),
               std::runtime_error);
  EXPECT_EQ(Get("kept"), 1);  // ... and goes with it
  EXPECT_EQ(Get("lost"), -1);
  // The store is usable again after the rollback.
  Put("after", 4);
  EXPECT_EQ(Get("after"), 4);
}

TEST_F(StoreTest, StoreErrorsCarryAPlatformCode) {
  try {
    QvStore::Instance().Write([](QvStore& s) { s.Exec("INSERT INTO no_such_table VALUES(1)"); });
    FAIL() << "no error";
  } catch (const QvStoreError& e) {
    EXPECT_NE(e.Code(), 0u);
  }
}

TEST_F(StoreTest, EachRootHasItsOwnStoreAndDataPersistsAcrossReopen) {
  Put("where", 1);
  qvtest::TempDir other;
  UseRoot(other);
  EXPECT_EQ(Get("where"), -1);
  Put("where", 2);
  UseRoot(root_);
  EXPECT_EQ(Get("where"), 1);
  UseRoot(other);
  EXPECT_EQ(Get("where"), 2);
}

TEST_F(StoreTest, ACorruptDatabaseIsRefusedWithAnError) {
  QvStore::Instance().Close();
  qvtest::WriteFile(root_.File("system.db"), std::string(8192, 'x'));
  try {
    Get("anything");
    FAIL() << "a corrupt store was read";
  } catch (const QvStoreError& e) {
    EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
  }
}

// Two processes increment one counter in read-modify-write transactions: no update is lost,
// whatever the interleaving, and a forked child opens its own connection.
TEST_F(StoreTest, TwoProcessesUpdateOneValueWithoutLosingAnUpdate) {
  Put("counter", 0);  // the parent's connection is open when the children are forked
  constexpr int kRounds = 150;
  auto work = [] {
    for (int i = 0; i < kRounds; ++i)
      QvStore::Instance().Write([](QvStore& s) {
        auto q = s.Prepare("SELECT value FROM meta WHERE key='counter'");
        int64_t v = q.Step() ? q.Int(0) : 0;
        s.Prepare("UPDATE meta SET value=?1 WHERE key='counter'").Bind(1, v + 1).Run();
      });
  };
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        work();
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(Get("counter"), 2 * kRounds);
}

// Statements are kept for reuse: one prepared again comes back reset with no bindings left, two
// of the same text can be open at once, and a store opened anew prepares its own.
TEST_F(StoreTest, ReusedStatementsStartClean) {
  QvStore::Instance().Read([](QvStore& s) {
    const char* sql = "SELECT ?1";
    {
      auto q = s.Prepare(sql);
      q.Bind(1, 5);
      ASSERT_TRUE(q.Step());
      EXPECT_EQ(q.Int(0), 5);
    }  // left mid-way, with a row still to read
    auto first = s.Prepare(sql);
    ASSERT_TRUE(first.Step());
    EXPECT_TRUE(first.IsNull(0));
    auto second = s.Prepare(sql);  // the same text while the first is in use
    second.Bind(1, 9);
    ASSERT_TRUE(second.Step());
    EXPECT_EQ(second.Int(0), 9);
    EXPECT_TRUE(first.IsNull(0));
    EXPECT_FALSE(first.Step());
  });
  Put("kept", 3);
  qvtest::TempDir other;
  UseRoot(other);
  EXPECT_EQ(Get("kept"), -1);
  Put("kept", 4);
  UseRoot(root_);
  EXPECT_EQ(Get("kept"), 3);
}

// Opening a store whose schema is current takes no write lock: a process starts and reads while
// another one writes.
TEST_F(StoreTest, ACurrentStoreOpensWhileAnotherProcessWrites) {
  Put("probe", 7);
  QvStore::Instance().Close();
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(root_.File("system.db").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  int64_t value = -2;
  EXPECT_NO_THROW(value = Get("probe"));
  EXPECT_EQ(value, 7);
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
}

// Stores that are not current get the schema script and the migrations at open: one made before
// jobs knew their owner (no marker), one marked by another script with a table missing, and one
// written by a newer layer, which is refused.
TEST_F(StoreTest, StoresThatAreNotCurrentAreUpgradedOrRefused) {
  struct SCase {
    const char* name;
    const char* sql;  // run on the store after it was made
    bool refused;
  } cases[] = {
      {"older", "DELETE FROM meta WHERE key='schema_script'; DROP TABLE jobs;"
                "CREATE TABLE jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer INTEGER NOT NULL, document BLOB NOT NULL,"
                " user BLOB NOT NULL, datatype BLOB NOT NULL, output BLOB NOT NULL, status INTEGER NOT NULL,"
                " pages INTEGER NOT NULL DEFAULT 0, bytes INTEGER NOT NULL DEFAULT 0, submitted INTEGER NOT NULL,"
                " error INTEGER NOT NULL DEFAULT 0);",
       false},
      {"another script", "UPDATE meta SET value=12345 WHERE key='schema_script'; DROP TABLE events;", false},
      {"newer layer", "UPDATE meta SET value=99 WHERE key='schema'; UPDATE meta SET value=1 WHERE key='schema_script';",
       true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::TempDir root;
    UseRoot(root);
    Put("probe", 1);
    QvStore::Instance().Close();
    Raw(root.File("system.db"), c.sql);
    if (c.refused) {
      try {
        Get("probe");
        ADD_FAILURE() << "opened";
      } catch (const QvStoreError& e) {
        EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
      }
      continue;
    }
    EXPECT_EQ(Get("probe"), 1);
    EXPECT_TRUE(HasColumn("jobs", "owner_pid"));
    EXPECT_TRUE(HasColumn("jobs", "owner_start"));
    EXPECT_TRUE(HasColumn("events", "message_file_found"));
    const int64_t marker = Get("schema_script");
    EXPECT_NE(marker, -1);
    EXPECT_NE(marker, 12345);
    // Marked current now: the next open leaves the store as it is.
    QvStore::Instance().Close();
    EXPECT_EQ(Get("schema_script"), marker);
  }
  UseRoot(root_);
}

// Several processes that open one fresh store at the same moment all succeed: one makes the
// schema, the others wait for it, and every write arrives.
TEST_F(StoreTest, ProcessesOpeningAFreshStoreAtOnceAllSucceed) {
  constexpr int kChildren = 6;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[kChildren];
  for (int i = 0; i < kChildren; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      try {
        Put("child" + std::to_string(i), i);
      } catch (...) {
        _exit(2);
      }
      _exit(0);
    }
  }
  close(gate[0]);
  close(gate[1]);  // every child starts now
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int i = 0; i < kChildren; ++i) EXPECT_EQ(Get("child" + std::to_string(i)), i);
  EXPECT_EQ(Get("schema"), 1);
}

// A process that ends leaves the write-ahead log to the next, which reads what it holds: the log
// is neither folded into the database nor removed at every exit (two syncs and a new file a
// process), and it keeps the store's mode (made so from the start, never with the umask's mode
// that another user could not write). Commits fold it into the database after a bounded number
// of pages, so that what a process reads back when it opens the store stays small.
TEST_F(StoreTest, TheWriteAheadLogStaysBetweenProcessesWithTheStoresMode) {
  qvtest::TempDir root;
  for (int run = 0; run < 2; ++run) {
    // Only install makes the root; a later command uses it.
    const qvtest::SQvprintResult r = qvtest::RunQvprint(root.Path(), {run == 0 ? "install" : "printers"}, root.File("run"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(root.File("system.db")));
    // The first made the store: its commits are in the log it left.
    std::error_code ec;
    if (run == 0) EXPECT_GT(std::filesystem::file_size(root.File("system.db-wal"), ec), 0u);
    EXPECT_TRUE(std::filesystem::exists(root.File("system.db-wal")));
    if (run == 0) ASSERT_EQ(chmod(root.File("system.db").c_str(), 0666), 0);
  }
  // The journal and its index made after the store's mode changed take that mode. What the log
  // holds is folded into the store first: a log removed unfolded takes its commits with it.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(root.File("system.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::filesystem::remove(root.File("system.db-wal"));
  std::filesystem::remove(root.File("system.db-shm"));
  ASSERT_EQ(qvtest::RunQvprint(root.Path(), {"printers"}, root.File("run")).code, 0);
  for (const char* companion : {"system.db-wal", "system.db-shm"}) {
    struct stat st {};
    ASSERT_EQ(stat(root.File(companion).c_str(), &st), 0) << companion;
    EXPECT_EQ(st.st_mode & 0777, 0666u) << companion;
  }

  // Each commit of its own process, as jobs are: every one is read by the next process, and the
  // log never holds more than about a thousand pages' worth of them (the checkpoint's bound).
  constexpr int kCommits = 1200;
  for (int i = 0; i < kCommits; ++i) {
    if (i % 100 == 0 || i == kCommits - 1) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        try {
          Put("p" + std::to_string(i), i);
        } catch (...) {
          _exit(2);
        }
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      QvStore::Instance().Close();
      EXPECT_EQ(Get("p" + std::to_string(i)), i);
    } else {
      Put("p" + std::to_string(i), i);
    }
    std::error_code ec;
    ASSERT_LE(std::filesystem::file_size(root_.File("system.db-wal"), ec), uintmax_t{400} * 4120) << i;
  }
}

// A process killed at any moment of its commits (plain and durable ones) leaves a store that
// passes SQLite's integrity check and holds every commit it had finished: the next process reads
// the log it left.
TEST_F(StoreTest, AProcessKilledDuringItsCommitsLeavesASoundStore) {
  Put("start", 1);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(done[0]);
      for (int i = 0;; ++i) {
        try {
          QvStore::Instance().Write([&](QvStore& s) {
            const std::string key = "r" + std::to_string(round) + "-" + std::to_string(i);
            s.Prepare(("INSERT INTO meta(key, value) VALUES('" + key + "', zeroblob(3000))").c_str()).Run();
            if (i % 3 == 0) s.MarkDurable();
          });
        } catch (...) {
          _exit(2);
        }
        if (write(done[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    }
    close(done[1]);
    usleep(static_cast<useconds_t>(20000 + round * 15000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    int last = -1, i = 0;
    while (read(done[0], &i, sizeof i) == sizeof i) last = i;
    close(done[0]);
    // Read as another program would, through SQLite alone.
    EXPECT_EQ(Answer(root_.File("system.db"), "PRAGMA integrity_check"), "ok");
    // Every finished commit is there: the rows of the round are 0 to at least `last`.
    const std::string rows =
        Answer(root_.File("system.db"), ("SELECT COUNT(*) FROM meta WHERE key LIKE 'r" + std::to_string(round) + "-%'").c_str());
    EXPECT_GE(std::stoi(rows), last + 1);
    EXPECT_LE(std::stoi(rows), last + 2);
  }
  EXPECT_EQ(Get("start"), 1);
}

// A user who may not write the store reads its journal without the write lock (its BEGIN
// IMMEDIATE takes none), while another process may be writing it: readings that crossed those
// writes can show a damage that is not on the disk, and it is not told; a damage that the next
// reading shows alike is.
TEST_F(StoreTest, AUserWithoutTheWriteLockIsToldOnlyOfADamageThatIsOnTheDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read the store as another user";
  for (int i = 0; i < 3; ++i) Put("k" + std::to_string(i), i);
  QvStore::Instance().Close();
  const std::string wal = root_.File("system.db-wal");
  const std::string sound = qvtest::ReadFile(wal);
  std::string damaged = sound;
  damaged[kWalHeaderBytes + kWalFrameHeaderBytes + 100] ^= 0x40;  // the first frame's page
  ASSERT_EQ(QvWalDroppedCommitsAt(damaged), kWalHeaderBytes);
  ASSERT_EQ(chmod(root_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(wal.c_str(), 0666), 0);
  for (const bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "damaged on the disk" : "a reading that crossed a writer");
    qvtest::WriteFile(wal, damaged);
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
      // The first two readings see the damage; the journal on the disk is then as the writer left it.
      int readings = 0;
      QvStore::SetKeptLogReadHook([&] {
        if (++readings == 2 && !onDisk) qvtest::WriteFile(wal, sound);
      });
      // Told: 7. Not told (what else this user's read of the store meets is not the matter here):
      // 0 when the journal was read again.
      try {
        Get("k0");
      } catch (const QvStoreError& e) {
        if (std::string(e.what()).find("the store's journal, is damaged") != std::string::npos) _exit(7);
      }
      _exit(readings >= 3 ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), onDisk ? 7 : 0);
  }
}

}  // namespace
