// Tests of the SQLite store: where it lives, transactions, several roots and several processes.
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/files/Paths.h"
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

}  // namespace
