#include "platform/engine/prefs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "support/full_disk.h"
#include "support/store_files.h"

namespace stopline::engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A fresh folder per test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "stopline-prefs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

// Runs SQL on a file with a plain SQLite connection, as another program would.
void sqliteExec(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  std::string detail = message ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << detail;
}

// ---------------------------------------------------------------------------------------------
// What the game sees through get/set, the same for a store on disk and one in memory.

enum class Backend { Memory, File };
void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Memory ? "Memory" : "File"); }

class PrefsSemantics : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    store_ = GetParam() == Backend::Memory ? PreferenceStore::inMemory()
                                           : PreferenceStore::open(dir_ / "prefs.db");
  }
  TempDir dir_;
  std::unique_ptr<PreferenceStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Backends, PrefsSemantics,
                         ::testing::Values(Backend::Memory, Backend::File),
                         [](const auto& info) {
                           return info.param == Backend::Memory ? "Memory" : "File";
                         });

TEST_P(PrefsSemantics, AbsentKeysReadAsTheirDefaults) {
  PreferenceStore& s = *store_;
  EXPECT_EQ(s.getInt("CoinNo"), 0);
  EXPECT_EQ(s.getInt("CoinNo", 500), 500);
  EXPECT_EQ(s.getFloat("musicvolume"), 0.0f);
  EXPECT_EQ(s.getFloat("musicvolume", 1.0f), 1.0f);
  EXPECT_FALSE(s.hasKey("CoinNo"));
  EXPECT_FALSE(s.hasKey("musicvolume"));
  EXPECT_TRUE(s.entries().empty());

  // A stored zero is a value, not an absent key: the fallback no longer applies.
  s.setInt("CoinNo", 0);
  s.setFloat("musicvolume", 0.0f);
  EXPECT_TRUE(s.hasKey("CoinNo"));
  EXPECT_EQ(s.getInt("CoinNo", 500), 0);
  EXPECT_TRUE(s.hasKey("musicvolume"));
  EXPECT_EQ(s.getFloat("musicvolume", 1.0f), 0.0f);

  s.setInt("CoinNo", 700);
  EXPECT_EQ(s.getInt("CoinNo"), 700);
  EXPECT_EQ(s.getInt("CoinNo", 500), 700);
  EXPECT_FALSE(s.hasKey("coinno"));
}

TEST_P(PrefsSemantics, KeysAreExactCaseSensitiveStrings) {
  PreferenceStore& s = *store_;
  // Purchase flags: prefix + decimal index. "isBusPurchased1" must not collide with
  // "isBusPurchased12", nor one prefix with another.
  for (int i = 0; i <= 20; ++i) {
    s.setInt("isBusPurchased" + std::to_string(i), 1000 + i);
    s.setInt("isTruckPurchased" + std::to_string(i), 2000 + i);
  }
  for (int i = 0; i <= 20; ++i) {
    EXPECT_EQ(s.getInt("isBusPurchased" + std::to_string(i)), 1000 + i) << i;
    EXPECT_EQ(s.getInt("isTruckPurchased" + std::to_string(i)), 2000 + i) << i;
  }
  EXPECT_FALSE(s.hasKey("isCarPurchased0"));
  EXPECT_FALSE(s.hasKey("isBusPurchased21"));
  EXPECT_FALSE(s.hasKey("isBusPurchased01"));

  struct Case {
    const char* key;
    int value;
  };
  const Case distinct[] = {
      {"levelselect", 1}, {"levelSelect", 2}, {"LevelSelect", 3},
      {"levelselect ", 4}, {"", 5},           {"nextbutton", 6},
      {"nextbuttonparking", 7},
  };
  for (const auto& c : distinct) s.setInt(c.key, c.value);
  for (const auto& c : distinct) EXPECT_EQ(s.getInt(c.key), c.value) << '"' << c.key << '"';
  EXPECT_EQ(s.entries().size(), 42u + std::size(distinct));

  // A key given as a view into a longer text is only the viewed characters.
  const std::string text = "nextbuttonparking";
  EXPECT_EQ(s.getInt(std::string_view(text).substr(0, 10)), 6);
  s.setInt(std::string_view(text).substr(0, 4), 9);
  EXPECT_EQ(s.getInt("next"), 9);
  EXPECT_EQ(s.getInt("nextbutton"), 6);
  // An empty view with no characters behind it is the empty key.
  s.setInt(std::string_view(), 12);
  EXPECT_EQ(s.getInt(""), 12);
}

TEST_P(PrefsSemantics, WritingTheOtherTypeReplacesTheValue) {
  PreferenceStore& s = *store_;
  s.setInt("k", 42);
  s.setFloat("k", 0.25f);
  EXPECT_TRUE(s.hasKey("k"));
  EXPECT_EQ(s.getFloat("k"), 0.25f);
  EXPECT_EQ(s.getInt("k"), 0);  // a float key reads as absent through getInt
  EXPECT_EQ(s.getInt("k", -7), -7);

  s.setInt("k", 42);
  EXPECT_EQ(s.getInt("k"), 42);
  EXPECT_EQ(s.getFloat("k"), 0.0f);  // and an int key through getFloat
  EXPECT_EQ(s.getFloat("k", 3.5f), 3.5f);

  // An int and a float with the same bit pattern are still different values.
  s.setFloat("k", std::bit_cast<float>(42));
  EXPECT_EQ(s.getInt("k", -1), -1);
  EXPECT_EQ(bitsOf(s.getFloat("k")), 42u);
  EXPECT_EQ(s.entries().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<float>(s.entries().at("k")));
}

// ---------------------------------------------------------------------------------------------
// The file across restarts.

TEST(PrefsFile, EveryValueSurvivesARestartBitForBit) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  const int ints[] = {0, 1, -1, 500, INT_MAX, INT_MIN};
  const float floats[] = {
      0.0f, -0.0f, 1.0f, 0.1f, -2.5e-3f, std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
  };
  {
    auto s = PreferenceStore::open(file);
    EXPECT_EQ(s->file(), file);
    for (size_t i = 0; i < std::size(ints); ++i) s->setInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(floats); ++i) {
      s->setFloat("f" + std::to_string(i), floats[i]);
    }
    s->setInt("CoinNo", 500);
    s->setInt("CoinNo", 300);      // an update of a saved key
    s->setInt("musicvolume", 1);   // replaced by a float below
    s->setFloat("musicvolume", 0.75f);
    s->setFloat("lifeline", 1.0f);  // replaced by an int below
    s->setInt("lifeline", 3);
  }
  for (int restart = 0; restart < 2; ++restart) {
    auto s = PreferenceStore::open(file);
    auto all = s->entries();
    ASSERT_EQ(all.size(), std::size(ints) + std::size(floats) + 3) << "restart " << restart;
    for (size_t i = 0; i < std::size(ints); ++i) {
      EXPECT_EQ(s->getInt("i" + std::to_string(i), 12345), ints[i]);
    }
    for (size_t i = 0; i < std::size(floats); ++i) {
      const std::string key = "f" + std::to_string(i);
      ASSERT_TRUE(std::holds_alternative<float>(all.at(key))) << key;
      EXPECT_EQ(bitsOf(s->getFloat(key)), bitsOf(floats[i])) << key;
    }
    EXPECT_EQ(s->getInt("CoinNo"), 300);
    EXPECT_EQ(s->getFloat("musicvolume"), 0.75f);
    EXPECT_EQ(s->getInt("musicvolume", -1), -1);
    EXPECT_EQ(s->getInt("lifeline"), 3);
    EXPECT_EQ(s->getFloat("lifeline", -1.0f), -1.0f);
    // A write after the restart is saved too.
    s->setInt("CoinNo", s->getInt("CoinNo") + 200);
    EXPECT_EQ(s->getInt("CoinNo"), 500);
    s->setInt("CoinNo", 300);
  }
}

// Every change of a frame is saved by one commit, in one transaction with the save number;
// a commit that SQLite refuses is reported once, and neither memory nor disk claims the new
// values; a write of the value already held does not go to the file at all.
TEST(PrefsFile, AFramesChangesAreSavedTogetherAndARefusedCommitIsTriedAgain) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  LogCapture log;
  auto s = PreferenceStore::open(file);
  s->setInt("CoinNo", 500);
  s->setFloat("musicvolume", 1.0f);
  EXPECT_EQ(s->unsaved(), 2u);
  EXPECT_TRUE(s->commit());
  EXPECT_EQ(s->unsaved(), 0u);
  EXPECT_EQ(s->saveNumber(), 1);
  EXPECT_TRUE(s->commit());  // nothing changed: no save
  EXPECT_EQ(s->saveNumber(), 1);

  // Another connection holds the write lock.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  s->setInt("CoinNo", 500);  // unchanged: nothing to save
  EXPECT_EQ(s->unsaved(), 0u);
  s->setInt("CoinNo", 700);
  s->setInt("isBusPurchased3", 1);
  EXPECT_FALSE(s->commit());
  EXPECT_EQ(s->getInt("CoinNo"), 700);  // the game goes on with it
  EXPECT_EQ(s->getInt("isBusPurchased3"), 1);
  EXPECT_EQ(s->unsavedKeys(), (std::vector<std::string>{"CoinNo", "isBusPurchased3"}));
  EXPECT_THAT(s->saveProblem(), HasSubstr("locked"));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_THAT(log.errors()[0], StartsWith(file.string() + ": cannot save now ("));
  EXPECT_FALSE(s->commit());  // too soon to try again: still one line
  EXPECT_EQ(log.errors().size(), 1u);
  {
    // Neither half of the purchase reached the file.
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM prefs WHERE key = 'isBusPurchased3'", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 0);
    sqlite3_finalize(q);
  }
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  s->setFloat("musicvolume", 0.5f);
  EXPECT_TRUE(s->close());  // closing tries once more, however soon
  EXPECT_EQ(s->unsaved(), 0u);
  EXPECT_TRUE(s->saveProblem().empty());
  s.reset();
  auto reopened = PreferenceStore::open(file);
  EXPECT_EQ(reopened->getInt("CoinNo"), 700);
  EXPECT_EQ(reopened->getInt("isBusPurchased3"), 1);
  EXPECT_EQ(reopened->getFloat("musicvolume"), 0.5f);
  EXPECT_EQ(reopened->saveNumber(), 2);
}

// Files the store must refuse, each left exactly as found.
struct DamagedCase {
  const char* name;
  void (*make)(const fs::path& file);
  const char* reason;  // part of the message after "<file>: "
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

void makeGarbage(const fs::path& file) {
  std::string bytes;
  for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) & 0xff));
  writeBytes(file, bytes);
}

void makeShortText(const fs::path& file) { writeBytes(file, "CoinNo=500\nmusicvolume=1\n"); }

void makeForeignDatabase(const fs::path& file) {
  sqliteExec(file, "CREATE TABLE scores (name TEXT, points INTEGER);"
                   "INSERT INTO scores VALUES ('ann', 10);");
}

void makeNewerStore(const fs::path& file) { ASSERT_TRUE(test::writeNewerStore(file, 4)); }

// A flipped byte in the header's version: damage, not a newer game's store.
void makeDamagedVersion(const fs::path& file) {
  PreferenceStore::open(file)->setInt("CoinNo", 500);
  sqliteExec(file, "PRAGMA user_version = 16777218");
}

// A flipped bit that gives a small, plausible version: the contents still say 3.
void makeNewerHeaderOnly(const fs::path& file) {
  PreferenceStore::open(file)->setInt("CoinNo", 500);
  sqliteExec(file, "PRAGMA user_version = 7");
}

// The header of a store of the second layout, flipped to the third: it has no meta table.
void makeVersion2FlippedTo3(const fs::path& file) {
  sqliteExec(file, "PRAGMA application_id = 1398034508; PRAGMA user_version = 3;"
                   "CREATE TABLE prefs (\n  key TEXT PRIMARY KEY NOT NULL,\n"
                   "  kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),\n"
                   "  value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647),\n"
                   "  checksum INTEGER NOT NULL\n) WITHOUT ROWID;");
}

// The header of a store of this layout, flipped back to the second: it holds a meta table.
void makeVersion3FlippedTo2(const fs::path& file) {
  PreferenceStore::open(file)->setInt("CoinNo", 500);
  sqliteExec(file, "PRAGMA user_version = 2");
}

// One byte short, as a copy cut off or a disk that lost the end: the rows still read.
void makeCutShort(const fs::path& file) {
  {
    auto s = PreferenceStore::open(file);
    s->setInt("CoinNo", 2163);
  }
  std::string bytes = readBytes(file);
  bytes.pop_back();
  writeBytes(file, bytes);
}

// A flipped byte in a key that keeps the keys in order: SQLite finds nothing wrong, and the
// bus would read as not bought.
void makeFlippedKeyByte(const fs::path& file) {
  {
    auto s = PreferenceStore::open(file);
    s->setInt("isBusPurchased2", 1);
  }
  std::string bytes = readBytes(file);
  const auto at = bytes.find("isBusPurchased2");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 14] = '3';
  writeBytes(file, bytes);
}

void makeAlteredTable(const fs::path& file) {
  PreferenceStore::open(file)->setInt("CoinNo", 500);
  sqliteExec(file, "ALTER TABLE prefs ADD COLUMN note TEXT");
}

// Rows no version of the game writes, put in by hand.
void makeUnknownKind(const fs::path& file) {
  PreferenceStore::open(file)->setInt("CoinNo", 500);
  sqliteExec(file, "PRAGMA ignore_check_constraints = ON;"
                   "INSERT INTO prefs VALUES ('lifeline', 'text', 3, 0)");
}

void makeFractionalValue(const fs::path& file) {
  PreferenceStore::open(file)->setInt("CoinNo", 500);
  sqliteExec(file, "INSERT INTO prefs VALUES ('lifeline', 'int', 2.5, 0)");
}

// A flipped bit in a stored key: every page still reads, but the keys are out of order.
void makeKeysOutOfOrder(const fs::path& file) {
  {
    auto s = PreferenceStore::open(file);
    s->setInt("CoinNo", 500);
    s->setInt("lifeline", 3);
    s->setFloat("musicvolume", 1.0f);
  }
  std::string bytes = readBytes(file);
  const auto at = bytes.find("CoinNo");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find("CoinNo", at + 1), std::string::npos);
  bytes[at] = 'z';
  writeBytes(file, bytes);
}

// A store big enough to span several pages, with one of its table pages overwritten.
void makeCorruptPage(const fs::path& file) {
  {
    auto s = PreferenceStore::open(file);
    for (int i = 0; i < 400; ++i) s->setInt("isBusPurchased" + std::to_string(i), i);
  }
  std::string bytes = readBytes(file);
  ASSERT_GE(bytes.size(), 4u * 4096u);
  for (size_t i = 2 * 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
  writeBytes(file, bytes);
}

class PrefsDamaged : public ::testing::TestWithParam<DamagedCase> {};

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsDamaged,
    ::testing::Values(
        DamagedCase{"Garbage", makeGarbage, "not a preference store"},
        DamagedCase{"ShortText", makeShortText, "not a preference store"},
        DamagedCase{"ForeignDatabase", makeForeignDatabase, "not a preference store"},
        DamagedCase{"NewerVersion", makeNewerStore, "newer version"},
        DamagedCase{"DamagedVersion", makeDamagedVersion, "damaged (its header gives store version 16777218"},
        DamagedCase{"NewerHeaderOnly", makeNewerHeaderOnly, "its header gives store version 7, its contents version 3"},
        DamagedCase{"Version2FlippedTo3", makeVersion2FlippedTo3, "its header gives store version 3, which its tables are not"},
        DamagedCase{"Version3FlippedTo2", makeVersion3FlippedTo2, "its header gives store version 2, which its tables are not"},
        DamagedCase{"CutShortByOneByte", makeCutShort, "not a whole number of 4096-byte pages"},
        DamagedCase{"FlippedKeyByte", makeFlippedKeyByte, "key \"isBusPurchased3\" fails its checksum"},
        DamagedCase{"AlteredTable", makeAlteredTable, "damaged"},
        DamagedCase{"UnknownKind", makeUnknownKind, "damaged"},
        DamagedCase{"FractionalValue", makeFractionalValue, "damaged (key \"lifeline\""},
        DamagedCase{"KeysOutOfOrder", makeKeysOutOfOrder, "damaged"},
        DamagedCase{"CorruptPage", makeCorruptPage, "damaged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(PrefsDamaged, OpenThrowsNamingTheFileAndLeavesItUntouched) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  GetParam().make(file);
  if (HasFatalFailure()) return;
  const std::string before = readBytes(file);
  ASSERT_FALSE(before.empty());

  for (int attempt = 0; attempt < 2; ++attempt) {  // a second start is refused the same way
    try {
      PreferenceStore::open(file);
      ADD_FAILURE() << "opened a damaged file";
    } catch (const PrefsError& e) {
      EXPECT_THAT(e.what(), StartsWith(file.string() + ": "));
      EXPECT_THAT(e.what(), HasSubstr(GetParam().reason));
    }
  }
  EXPECT_EQ(readBytes(file), before);
}

// ---------------------------------------------------------------------------------------------
// The player's store at start-up: the game always starts, and nothing is lost.

std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PlayerStore, ADamagedStoreIsSetAsideAndTheLastGoodCopyRestored) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  {
    auto s = PreferenceStore::open(file);
    s->setInt("CoinNo", 2163);
    s->setInt("isBusPurchased2", 1);
  }  // closing brings the good copy up to date
  ASSERT_TRUE(fs::exists(PreferenceStore::goodCopyOf(file)));
  makeFlippedKeyByte(file);  // the same damage as above, now to the player's own store
  const std::string damaged = readBytes(file);

  OpenedStore opened = openPlayerStore(file);
  EXPECT_EQ(opened.store->getInt("CoinNo"), 2163);
  EXPECT_EQ(opened.store->getInt("isBusPurchased2"), 1);
  EXPECT_THAT(opened.notice, HasSubstr("The saved progress was damaged ("));
  EXPECT_THAT(opened.notice, HasSubstr("fails its checksum"));
  EXPECT_THAT(opened.notice, ::testing::MatchesRegex(".*the last good copy, from [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}, was restored"));
  // The damaged file is kept, under a name with the time.
  fs::path aside;
  for (const auto& f : filesIn(dir.path()))
    if (f.string().find("prefs.db.damaged-") == 0 && f.extension() != ".db-wal") aside = dir.path() / f;
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(readBytes(aside), damaged);
  EXPECT_THAT(opened.notice, HasSubstr(aside.string()));
  opened.store->setInt("CoinNo", 2363);  // and the restored store saves again
  opened.store.reset();
  EXPECT_EQ(PreferenceStore::open(file)->getInt("CoinNo"), 2363);
}

TEST(PlayerStore, WithoutAGoodCopyADamagedStoreStartsFreshAndIsStillKept) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  makeCutShort(file);
  fs::remove(PreferenceStore::goodCopyOf(file));
  OpenedStore opened = openPlayerStore(file);
  EXPECT_TRUE(opened.store->entries().empty());
  EXPECT_THAT(opened.notice, HasSubstr("not a whole number of 4096-byte pages"));
  EXPECT_THAT(opened.notice, HasSubstr("with no good copy to restore the game starts with fresh progress"));
  const auto files = filesIn(dir.path());
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const fs::path& f) { return f.string().find("prefs.db.damaged-") == 0; }),
            1);
}

TEST(PlayerStore, ANewerGamesStoreIsLeftAloneAndRefused) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  makeNewerStore(file);
  const std::string before = readBytes(file);
  try {
    openPlayerStore(file);
    ADD_FAILURE() << "opened a newer game's store";
  } catch (const PrefsError& e) {
    EXPECT_EQ(e.kind(), PrefsError::Kind::Newer);
  }
  EXPECT_EQ(readBytes(file), before);
}

TEST(PlayerStore, AStoreOfTheFirstLayoutGetsItsChecksumsAndKeepsItsValues) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  sqliteExec(file, "PRAGMA application_id = 1398034508; PRAGMA user_version = 1;"
                   "CREATE TABLE prefs (\n  key TEXT PRIMARY KEY NOT NULL,\n"
                   "  kind TEXT NOT NULL CHECK (kind IN ('int', 'float')),\n"
                   "  value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647)\n) WITHOUT ROWID;"
                   "INSERT INTO prefs VALUES ('CoinNo', 'int', 900), ('musicvolume', 'float', 1056964608);");
  {
    OpenedStore opened = openPlayerStore(file);
    EXPECT_EQ(opened.notice, "");
    EXPECT_EQ(opened.store->getInt("CoinNo"), 900);
    EXPECT_EQ(opened.store->getFloat("musicvolume"), 0.5f);
  }
  auto again = PreferenceStore::open(file);
  EXPECT_EQ(again->getInt("CoinNo"), 900);
}

TEST(PlayerStore, AReadOnlyStoreOrFolderIsReadIntoMemoryAndSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through read-only permissions";
  TempDir dir;
  const fs::path folder = dir / "data";
  fs::create_directory(folder);
  const fs::path file = folder / "prefs.db";
  PreferenceStore::open(file)->setInt("CoinNo", 700);
  for (const auto& f : filesIn(folder))
    if (f != "prefs.db") fs::remove(folder / f);  // only the store itself is left

  struct Case {
    const char* name;
    fs::perms file, folder;
    const char* why;
  };
  for (const Case& c : {Case{"store read-only", fs::perms::owner_read, fs::perms::owner_all, "prefs.db is read-only"},
                        Case{"folder read-only", fs::perms::owner_read | fs::perms::owner_write,
                             fs::perms::owner_read | fs::perms::owner_exec, "the folder"}}) {
    SCOPED_TRACE(c.name);
    fs::permissions(file, c.file);
    fs::permissions(folder, c.folder);
    OpenedStore opened = openPlayerStore(file);
    EXPECT_EQ(opened.store->getInt("CoinNo"), 700);
    EXPECT_FALSE(opened.store->saves());
    EXPECT_THAT(opened.notice, StartsWith("Progress will not be saved this time: "));
    EXPECT_THAT(opened.notice, HasSubstr(c.why));
    EXPECT_NO_THROW(opened.store->setInt("CoinNo", 900));  // kept for the session
    EXPECT_EQ(opened.store->getInt("CoinNo"), 900);
    opened.store.reset();
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(filesIn(folder), std::vector<fs::path>{"prefs.db"});  // no stray -wal or -shm
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  }
  // A folder that cannot be made: an empty store in memory.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  OpenedStore none = openPlayerStore(folder / "sub" / "prefs.db", /*createFolders=*/true);
  EXPECT_FALSE(none.store->saves());
  EXPECT_THAT(none.notice, HasSubstr("cannot create the folder"));
  fs::permissions(folder, fs::perms::owner_all);
}

// ---------------------------------------------------------------------------------------------
// Progress never goes back at start-up.

// The player's store with a few saves, closed as the game closes it (the good copy up to date).
void playSaves(const fs::path& file, int from, int to) {
  OpenedStore opened = openPlayerStore(file);
  for (int n = from; n <= to; ++n) {
    opened.store->setInt("CoinNo", 500 + 200 * n);
    opened.store->setInt("UnlockLevel2", n);
    opened.store->commit();
  }
}

std::int64_t saveNumberOf(const fs::path& file) { return PreferenceStore::open(file, PrefsAccess::ReadOnly)->saveNumber(); }

fs::path onlyFileStartingWith(const fs::path& dir, const std::string& prefix) {
  fs::path found;
  for (const auto& f : filesIn(dir))
    if (f.string().starts_with(prefix) && !f.string().ends_with("-wal")) {
      EXPECT_TRUE(found.empty()) << "two files start with " << prefix;
      found = dir / f;
    }
  return found;
}

TEST(PlayerStore, AStoreOlderEmptierOrMissingBesideItsGoodCopyIsRestoredFromIt) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file, const fs::path& older);
    const char* says;
    const char* keptAs;  // the prefix of the file set aside, if any
  };
  const Case cases[] = {
      {"zero bytes", [](const fs::path& f, const fs::path&) { writeBytes(f, ""); }, "The saved progress was empty", nullptr},
      {"missing", [](const fs::path& f, const fs::path&) { fs::remove(f); }, "The saved progress was missing", nullptr},
      {"an older copy put back", [](const fs::path& f, const fs::path& older) { fs::copy_file(older, f, fs::copy_options::overwrite_existing); },
       "older than its last good copy (save 2, the copy has save 5)", "prefs.db.older-"},
      {"a fresh store put in its place",
       [](const fs::path& f, const fs::path&) {
         fs::remove(f);
         PreferenceStore::open(f);
       },
       "older than its last good copy (save 0, the copy has save 5)", "prefs.db.older-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    playSaves(file, 1, 2);
    fs::copy_file(file, dir / "older.db");
    playSaves(file, 3, 5);
    ASSERT_EQ(saveNumberOf(PreferenceStore::goodCopyOf(file)), 5);
    c.make(file, dir / "older.db");
    const std::string replaced = fs::exists(file) ? readBytes(file) : "";

    OpenedStore opened = openPlayerStore(file);
    EXPECT_THAT(opened.notice, HasSubstr(c.says));
    EXPECT_THAT(opened.notice, HasSubstr("was restored"));
    EXPECT_EQ(opened.store->getInt("CoinNo"), 1500);
    EXPECT_EQ(opened.store->getInt("UnlockLevel2"), 5);
    EXPECT_EQ(opened.store->saveNumber(), 5);
    if (c.keptAs) {
      EXPECT_EQ(readBytes(onlyFileStartingWith(dir.path(), c.keptAs)), replaced);
    }
    opened.store->setInt("CoinNo", 1700);
    opened.store.reset();
    EXPECT_EQ(saveNumberOf(PreferenceStore::goodCopyOf(file)), 6);  // and it goes on from there
    EXPECT_EQ(openPlayerStore(file).notice, "");
  }
}

// A game killed after `frames` frames, each saving "k<n>" and "frame": its WAL holds them all
// (nothing checkpointed them), its good copy only the first.
void killedAfterFrames(const fs::path& file, int frames) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    OpenedStore opened = openPlayerStore(file);
    for (int n = 0; n < frames; ++n) {
      opened.store->setInt("k" + std::to_string(n), n);
      opened.store->setInt("frame", n);
      opened.store->commit();
    }
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
}

// The values of a store are those of one whole frame: frame n with every k up to n.
int wholeFrame(const PreferenceStore& s) {
  const int frame = s.getInt("frame", -1);
  for (int i = 0; i <= frame; ++i) EXPECT_EQ(s.getInt("k" + std::to_string(i), -1), i) << "frame " << frame;
  EXPECT_FALSE(s.hasKey("k" + std::to_string(frame + 1)));
  return frame;
}

TEST(PlayerStore, ADamagedWalIsKeptAsideAndReportedAndTheNewestSoundSaveOpens) {
  constexpr std::size_t kFrame = 24 + 4096;  // a WAL frame: its header and one page
  struct Case {
    const char* name;
    void (*damage)(std::string& wal);
  };
  const Case cases[] = {
      {"cut short by a frame", [](std::string& w) { w.resize(w.size() - kFrame); }},
      {"cut short inside a frame", [](std::string& w) { w.resize(w.size() - 1000); }},
      {"a flipped byte in the last frame", [](std::string& w) { w[w.size() - 100] ^= 0x10; }},
      {"a zeroed header", [](std::string& w) { std::fill(w.begin(), w.begin() + 32, '\0'); }},
      {"junk in the middle", [](std::string& w) { std::fill(w.begin() + static_cast<long>(w.size() / 2), w.begin() + static_cast<long>(w.size() / 2) + 64, '\x5a'); }},
      {"deleted", [](std::string& w) { w.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    const fs::path wal = file.string() + "-wal";
    killedAfterFrames(file, 20);
    std::string bytes = readBytes(wal);
    ASSERT_GT(bytes.size(), 20 * kFrame);
    c.damage(bytes);
    if (bytes.empty())
      fs::remove(wal);
    else
      writeBytes(wal, bytes);

    OpenedStore opened = openPlayerStore(file);
    const int frame = wholeFrame(*opened.store);
    EXPECT_LT(frame, 19);
    EXPECT_THAT(opened.notice, HasSubstr("The saved progress lost its last"));
    EXPECT_THAT(opened.notice, HasSubstr("of 20"));
    const fs::path kept = onlyFileStartingWith(dir.path(), "prefs.db.damaged-");
    ASSERT_FALSE(kept.empty());
    EXPECT_THAT(opened.notice, HasSubstr(kept.string()));
    if (!bytes.empty()) {
      EXPECT_EQ(readBytes(kept.string() + "-wal"), bytes);
    }
    opened.store.reset();
    // The good copy now holds that save, and the next start says nothing more.
    EXPECT_EQ(saveNumberOf(PreferenceStore::goodCopyOf(file)), frame + 1);
    EXPECT_EQ(openPlayerStore(file).notice, "");
  }

  // Undamaged, the WAL of a killed game gives every frame, without a word.
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  killedAfterFrames(file, 20);
  OpenedStore opened = openPlayerStore(file);
  EXPECT_EQ(opened.notice, "");
  EXPECT_EQ(wholeFrame(*opened.store), 19);
}

TEST(PrefsFile, TheGoodCopyIsNeverReplacedByAnEarlierSave) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  playSaves(file, 1, 2);
  fs::copy_file(file, dir / "older.db");
  playSaves(file, 3, 5);
  fs::copy_file(dir / "older.db", file, fs::copy_options::overwrite_existing);
  {
    auto s = PreferenceStore::open(file);  // not the player's start-up: nothing is restored
    s->setInt("CoinNo", 7);
    EXPECT_TRUE(s->commit());
    EXPECT_EQ(s->saveNumber(), 3);
    EXPECT_FALSE(s->writeGoodCopy());
  }
  EXPECT_EQ(saveNumberOf(PreferenceStore::goodCopyOf(file)), 5);
}

TEST(PlayerStore, ADamagedGoodCopyIsKeptAsideAndWrittenAnew) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  playSaves(file, 1, 3);
  const fs::path good = PreferenceStore::goodCopyOf(file);
  std::string bytes = readBytes(good);
  bytes.resize(bytes.size() - 7);
  writeBytes(good, bytes);

  OpenedStore opened = openPlayerStore(file);
  EXPECT_THAT(opened.notice, StartsWith("The last good copy was damaged ("));
  EXPECT_EQ(opened.store->getInt("CoinNo"), 1100);
  const fs::path kept = onlyFileStartingWith(dir.path(), "prefs.db.good.damaged-");
  EXPECT_EQ(readBytes(kept), bytes);
  EXPECT_THAT(opened.notice, HasSubstr(kept.string()));
  EXPECT_EQ(PreferenceStore::open(good, PrefsAccess::ReadOnly)->getInt("CoinNo"), 1100);

  // Both damaged: the store starts fresh, and both are kept.
  opened.store.reset();
  writeBytes(file, "not a store");
  fs::remove(file.string() + "-wal");
  writeBytes(good, "not a copy");
  opened = openPlayerStore(file);
  EXPECT_TRUE(opened.store->entries().empty());
  EXPECT_THAT(opened.notice, HasSubstr("with no good copy to restore the game starts with fresh progress; the last good "
                                       "copy was damaged"));
}

TEST(PlayerStore, OneGamePerStoreAndTheLockDiesWithItsProcess) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  playSaves(file, 1, 2);
  OpenedStore first = openPlayerStore(file);
  OpenedStore second = openPlayerStore(file);
  EXPECT_TRUE(first.store->saves());
  EXPECT_FALSE(second.store->saves());
  EXPECT_EQ(second.notice, "Another game is already playing with this saved progress (" + file.string() +
                               "); this one plays without saving");
  EXPECT_EQ(second.store->getInt("CoinNo"), 900);  // it plays with the progress as it was
  second.store->setInt("CoinNo", 1100);
  second.store.reset();
  first.store->setInt("CoinNo", 1300);
  first.store.reset();
  EXPECT_EQ(PreferenceStore::open(file)->getInt("CoinNo"), 1300);

  // A game killed while it holds the store leaves no lock behind.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    OpenedStore held = openPlayerStore(file);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(openPlayerStore(file).notice, "");
}

TEST(PlayerStore, AFullDiskKeepsTheGameGoingAndSavesOnceThereIsRoom) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  playSaves(file, 1, 2);
  test::FullDisk disk;
  LogCapture log;

  // Filled during play: the win stays in memory, one line says so, and closing says what.
  {
    OpenedStore opened = openPlayerStore(file);
    test::FullDisk::full = true;
    opened.store->setInt("CoinNo", 1100);
    opened.store->setInt("UnlockLevel2", 3);
    EXPECT_FALSE(opened.store->commit());
    EXPECT_FALSE(opened.store->commit());
    EXPECT_EQ(opened.store->getInt("CoinNo"), 1100);
    EXPECT_THAT(opened.store->saveProblem(), StartsWith("the disk is full"));
    EXPECT_EQ(log.count("cannot save now (the disk is full"), 1u);
    EXPECT_FALSE(opened.store->close());
    EXPECT_EQ(opened.store->unsavedKeys(), (std::vector<std::string>{"CoinNo", "UnlockLevel2"}));
  }
  test::FullDisk::full = false;
  EXPECT_EQ(PreferenceStore::open(file)->getInt("CoinNo"), 900);

  // Full at start: the game starts with the saved progress, and saves once there is room.
  test::FullDisk::full = true;
  OpenedStore opened = openPlayerStore(file);
  EXPECT_THAT(opened.notice, StartsWith("Progress is not being saved for now: the disk holding " + file.string() + " is full"));
  EXPECT_TRUE(opened.store->saves());
  EXPECT_EQ(opened.store->getInt("CoinNo"), 900);
  opened.store->setInt("CoinNo", 1100);
  EXPECT_FALSE(opened.store->commit());
  test::FullDisk::full = false;
  EXPECT_TRUE(opened.store->close());
  opened.store.reset();
  EXPECT_EQ(PreferenceStore::open(file)->getInt("CoinNo"), 1100);
}

TEST(PlayerStore, AFolderThatIsNotThereIsMadeOnlyWhenAsked) {
  TempDir dir;
  const fs::path file = dir / "no" / "such" / "prefs.db";
  try {
    openPlayerStore(file);
    ADD_FAILURE() << "made the folders of a store named by hand";
  } catch (const PrefsError& e) {
    EXPECT_THAT(e.what(), HasSubstr("the folder " + file.parent_path().string() + " does not exist"));
  }
  EXPECT_FALSE(fs::exists(dir / "no"));
  EXPECT_EQ(openPlayerStore(file, /*createFolders=*/true).notice, "");
  EXPECT_TRUE(fs::exists(file));
}

TEST(PlayerStore, ErrorLinesCarryNoRawBytesFromTheFile) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  {
    auto s = PreferenceStore::open(file);
    s->setInt("Coin\xff\x01No", 1);
  }
  sqliteExec(file, "UPDATE prefs SET checksum = checksum + 1");
  try {
    PreferenceStore::open(file);
    ADD_FAILURE();
  } catch (const PrefsError& e) {
    EXPECT_THAT(e.what(), HasSubstr("key \"Coin\\xFF\\x01No\" fails its checksum"));
  }
}

TEST(PrefsFile, UnusablePathsThrowNamingTheFile) {
  TempDir dir;
  const fs::path isFolder = dir / "folder.db";
  fs::create_directory(isFolder);
  const fs::path blocker = dir / "blocker";
  writeBytes(blocker, "x");
  const fs::path underFile = blocker / "prefs.db";

  for (const fs::path& file : {isFolder, underFile}) {
    try {
      PreferenceStore::open(file);
      ADD_FAILURE() << "opened " << file;
    } catch (const PrefsError& e) {
      EXPECT_THAT(e.what(), StartsWith(file.string() + ": "));
    }
  }
  EXPECT_TRUE(fs::is_directory(isFolder));
  EXPECT_EQ(readBytes(blocker), "x");
}

// An empty file (a first start cut short before the store was set up) holds nothing to lose
// and becomes a new store.
TEST(PrefsFile, EmptyFileBecomesANewStore) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  writeBytes(file, "");
  {
    auto s = PreferenceStore::open(file);
    EXPECT_TRUE(s->entries().empty());
    s->setInt("CoinNo", 500);
  }
  EXPECT_EQ(PreferenceStore::open(file)->getInt("CoinNo"), 500);
}

// Restores the process umask on every way out of a test.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t old_;
};

TEST(PrefsFile, StoreAndNewFoldersAreOwnerOnly) {
  TempDir dir;
  const fs::path existing = dir / "data";
  fs::create_directory(existing);
  ::chmod(existing.c_str(), 0755);
  const fs::path file = existing / "stopline" / "profile" / "prefs.db";

  UmaskGuard permissive(0);  // whatever the player's umask, nothing is group/world readable
  auto s = PreferenceStore::open(file, PrefsAccess::ReadWrite, /*createFolders=*/true);
  s->setInt("CoinNo", 500);
  s->commit();

  EXPECT_EQ(modeOf(existing), 0755u) << "a folder that was there is left alone";
  EXPECT_EQ(modeOf(existing / "stopline"), 0700u);
  EXPECT_EQ(modeOf(existing / "stopline" / "profile"), 0700u);
  EXPECT_EQ(modeOf(file), 0600u);
  for (const char* companion : {"-wal", "-shm", ".lock"}) {
    const fs::path p = file.string() + companion;
    ASSERT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(modeOf(p), 0600u) << p;
  }
}

// ---------------------------------------------------------------------------------------------
// A game killed at any moment: nothing written before its last completed frame is lost.

bool readInt(int fd, int& out) {
  char* at = reinterpret_cast<char*>(&out);
  size_t got = 0;
  while (got < sizeof out) {
    ssize_t n = ::read(fd, at + got, sizeof out - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

TEST(PrefsCrash, KilledWriterLosesNoReportedFrame) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  constexpr int kKillAfterFrame = 300;
  constexpr int kMaxFrames = 1'000'000;

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The "game": one frame sets k<n> and then frame = n, then reports n as done.
    ::close(fds[0]);
    int code = 2;  // ran through every frame without being killed
    try {
      auto store = PreferenceStore::open(file);
      for (int n = 0; n < kMaxFrames; ++n) {
        store->setInt("k" + std::to_string(n), n);
        store->setInt("frame", n);
        store->commit();  // the end of the frame
        if (::write(fds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
          code = 3;
          break;
        }
      }
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  ::close(fds[1]);

  int lastReported = -1;
  bool killed = false;
  for (;;) {
    // Guards against a stuck child only; no timing is measured.
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 120'000) == 0) {
      ADD_FAILURE() << "the writer stopped reporting frames";
      ::kill(pid, SIGKILL);
      killed = true;
    }
    int n = 0;
    if (!readInt(fds[0], n)) break;  // the writer is gone
    EXPECT_EQ(n, lastReported + 1);
    lastReported = n;
    if (n >= kKillAfterFrame && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
      // Keep reading: frames finished before the kill landed are still in the pipe.
    }
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "writer exited on its own with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  ASSERT_GE(lastReported, kKillAfterFrame);

  auto s = PreferenceStore::open(file);
  const int frame = s->getInt("frame", -1);
  EXPECT_GE(frame, lastReported);
  for (int i = 0; i <= frame; ++i) {
    ASSERT_EQ(s->getInt("k" + std::to_string(i), -1), i) << "lost k" << i << " of frame " << frame;
  }
  // A frame is saved whole or not at all: nothing of the frame after the last one saved.
  EXPECT_FALSE(s->hasKey("k" + std::to_string(frame + 1)));
  EXPECT_EQ(s->entries().size(), static_cast<size_t>(frame) + 2);
}

// ---------------------------------------------------------------------------------------------
// Where the store lives.

class EnvGuard {
 public:
  EnvGuard() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  static void set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  static constexpr const char* kNames[] = {"STOPLINE_PREFS", "XDG_DATA_HOME", "HOME"};

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(PrefsPath, CommandLineThenEnvironmentThenDataHome) {
  struct Case {
    const char* name;
    const char* cli;
    const char* prefsEnv;
    const char* dataHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"cli wins over all", "/cli/p.db", "/env/p.db", "/xdg", "/home/ann", "/cli/p.db"},
      {"relative cli kept as given", "p.db", "/env/p.db", "/xdg", "/home/ann", "p.db"},
      {"env over data home", nullptr, "/env/p.db", "/xdg", "/home/ann", "/env/p.db"},
      {"empty env is unset", nullptr, "", "/xdg", "/home/ann", "/xdg/stopline/prefs.db"},
      {"data home", nullptr, nullptr, "/xdg", "/home/ann", "/xdg/stopline/prefs.db"},
      {"no data home", nullptr, nullptr, nullptr, "/home/ann",
       "/home/ann/.local/share/stopline/prefs.db"},
      {"empty data home", nullptr, nullptr, "", "/home/ann",
       "/home/ann/.local/share/stopline/prefs.db"},
      {"relative data home ignored", nullptr, nullptr, "rel/data", "/home/ann",
       "/home/ann/.local/share/stopline/prefs.db"},
  };
  EnvGuard guard;
  for (const auto& c : cases) {
    EnvGuard::set("STOPLINE_PREFS", c.prefsEnv);
    EnvGuard::set("XDG_DATA_HOME", c.dataHome);
    EnvGuard::set("HOME", c.home);
    std::optional<fs::path> cli;
    if (c.cli) cli = fs::path(c.cli);
    EXPECT_EQ(resolvePrefsPath(cli), fs::path(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace stopline::engine
