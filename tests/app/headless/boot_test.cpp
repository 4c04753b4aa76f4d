// Booting as a player's process starts: a fresh store (or the player's), the services, the
// first scene; and nothing left behind when the session ends.
#include "app/headless/boot.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/global_script.h"
#include "fixture.h"
#include "platform/appservices/app_services.h"
#include "platform/engine/prefs.h"
#include "support/full_disk.h"
#include "support/store_files.h"

namespace stopline::test::runner {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Boots the game in two ways: app::bootGame returns a session that the test holds and ends itself,
// while app::runScenarioText plays a scenario given as text and returns an exit code and a
// message. The checks follow a store from its creation, through the writes of a run, to what is
// left on disk once the session or run is over. Stores that a test names itself lie in dir_, which
// is emptied before each test and removed after it.
class BootTest : public RunnerTest {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process share the name, so the folder is emptied before it is made again.
    dir_ = fs::temp_directory_path() / ("stopline-boot-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Names no store, so a boot with these options gets a temporary one.
  app::BootOptions options() const {
    app::BootOptions o;
    o.scenes = fixtureScenes();
    return o;
  }
  fs::path dir_;
};

TEST_F(BootTest, AFreshRunGetsATemporaryStoreThatGoesWithIt) {
  GlobalScript::Selected_Taxi = 3;  // left over from an earlier run in this process
  app::BootOptions o = options();
  // One int and one float, so the comparison with PrefValue below also covers the type; 0.5 is
  // exact in binary and needs no tolerance.
  o.initialPrefs = {{"CoinNo", 900}, {"musicvolume", 0.5f}};
  o.appServicesStatus = 3;
  auto session = app::bootGame(engine::engine(), o);

  // A copy of the path, still needed after the session that gave it is gone.
  fs::path file = session->prefsFile();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(engine::engine().prefs().file(), file);
  auto entries = engine::engine().prefs().entries();
  EXPECT_EQ(entries.at("CoinNo"), engine::PrefValue(900));
  EXPECT_EQ(entries.at("musicvolume"), engine::PrefValue(0.5f));
  // The field was set to 3 before the boot, so a 0 here can only come from the boot resetting it.
  EXPECT_EQ(GlobalScript::Selected_Taxi, 0);
  EXPECT_EQ(engine::engine().activeSceneName(), "Splash");
  EXPECT_EQ(engine::engine().time().timeScale, 1.0f);
  // Compares addresses: the engine must hand out the session's own object, not a second one.
  EXPECT_EQ(engine::engine().service<adsdk::AdSdk>(), &session->ads());
  EXPECT_EQ(session->ads().network().clock, adsdk::NetworkClock::Driven);
  ASSERT_NE(engine::engine().service<appservices::AppServices>(), nullptr);
  EXPECT_EQ(static_cast<int>(engine::engine().service<appservices::AppServices>()->checkStatus()), 3);

  session.reset();
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

// A temporary store goes where TMPDIR says, else into memory where the system has a folder for
// it (it goes with the session: nothing is lost, and no sync waits for the disk).
TEST_F(BootTest, ATemporaryStoreGoesWhereTmpdirSaysElseIntoMemory) {
  // A later setenv may invalidate the pointer from getenv, so the text is copied at once and the
  // pointer serves afterwards only to tell set from unset.
  const char* was = std::getenv("TMPDIR");
  const std::string saved = was ? was : "";
  const fs::path own = fs::path(::testing::TempDir()) / "stopline_tmpdir";
  fs::create_directories(own);
  struct Case {
    std::optional<std::string> tmpdir;
    fs::path expected;
  };
  std::vector<Case> cases = {{own.string(), own}};
  // The case without TMPDIR is tried only where /dev/shm exists and can be written; elsewhere the
  // test covers the TMPDIR case alone.
  if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) cases.push_back({std::nullopt, "/dev/shm"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir.value_or("unset"));
    if (c.tmpdir)
      ::setenv("TMPDIR", c.tmpdir->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    auto session = app::bootGame(engine::engine(), options());
    const fs::path folder = session->prefsFile().parent_path();
    // The file sits in a folder made for its session, so the chosen place is two levels above the
    // file.
    EXPECT_EQ(folder.parent_path(), c.expected);
    session.reset();
    EXPECT_FALSE(fs::exists(folder));
  }
  // A variable that was unset is unset again, not left as an empty string, which would be a
  // different state for later tests.
  if (was)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  fs::remove_all(own);
}

TEST_F(BootTest, ThePlayersStoreKeepsWhatTheRunWrote) {
  // The first two runs share these options, so the folder created between them is what turns the
  // refusal into a pass.
  app::RunOptions run;
  run.prefsPath = dir_ / "profile" / "prefs.db";
  run.scenes = fixtureScenes();
  // A store named on the command line goes into a folder that is there: none is made for it.
  auto refused = app::runScenarioText("name: t\nsteps: []\n", "t.yaml", run);
  EXPECT_EQ(refused.exitCode, app::kExitCannotStart);
  EXPECT_THAT(refused.message, HasSubstr("the folder " + (dir_ / "profile").string() + " does not exist"));
  EXPECT_FALSE(fs::exists(dir_ / "profile"));
  fs::create_directory(dir_ / "profile");

  auto r = app::runScenarioText("name: t\nprefs: {CoinNo: 900}\nsteps:\n  - set_pref: {RemoveAds: 1}\n", "t.yaml", run);
  ASSERT_EQ(r.exitCode, app::kExitPassed) << r.message;
  // Opened from disk after the run has ended, so both values, one from the prefs block and one
  // from a step, must have reached the file.
  auto store = engine::PreferenceStore::open(*run.prefsPath);
  EXPECT_EQ(store->getInt("CoinNo"), 900);
  EXPECT_EQ(store->getInt("RemoveAds"), 1);
  store.reset();

  // A fresh run does not see it.
  auto fresh = run;
  fresh.prefsPath.reset();
  auto again = app::runScenarioText("name: t\nsteps:\n  - expect: {pref: RemoveAds, absent: true}\n", "t.yaml", fresh);
  EXPECT_EQ(again.exitCode, app::kExitPassed) << again.message;
}

// A disk that fills during play: the game goes on, and when it closes one plain line (the
// window shows the same text) says what could not be saved.
TEST_F(BootTest, AtCloseTheGameSaysWhatAFullDiskKeptFromBeingSaved) {
  app::BootOptions o;
  o.prefs = app::BootOptions::Prefs::PlayerFile;
  o.prefsPath = dir_ / "prefs.db";
  o.scenes = fixtureScenes();
  auto session = app::bootGame(engine::engine(), o);
  // The store is opened and one frame played while writes still succeed; the disk fills only after
  // that.
  session->frame(1.0 / 30);
  test::FullDisk disk;
  test::FullDisk::full = true;
  // Captures from here on, after the boot, so the counts below cover only what is logged once the
  // disk is full.
  engine::LogCapture log;
  engine::engine().prefs().setInt("CoinNo", 1200);
  engine::engine().prefs().setInt("UnlockLevel2", 1);
  session->frame(1.0 / 30);
  EXPECT_EQ(engine::engine().prefs().getInt("CoinNo"), 1200);
  EXPECT_EQ(engine::engine().prefs().saveProblem(), "the disk is full");
  const std::string message = session->closeStore();
  EXPECT_EQ(message, "Progress not saved: the coins and the levels reached could not be saved to " +
                         (dir_ / "prefs.db").string() + " (the disk is full). They were kept only while the game ran.");
  EXPECT_EQ(log.count(message), 1u);
  // The session ends while disk is still in scope, so the store cannot be saved late, and the
  // second close must not repeat the message.
  session.reset();
  EXPECT_EQ(log.count("Progress not saved"), 1u);  // said once
}

TEST_F(BootTest, ADamagedStoreNoLongerStopsTheGameButANewerGamesStoreDoes) {
  {
    // The block closes the stream, so the text is on disk before the run opens the file.
    std::ofstream damaged(dir_ / "damaged.db");
    damaged << "this is not a preference store";
  }
  app::RunOptions run;
  run.prefsPath = dir_ / "damaged.db";
  run.scenes = fixtureScenes();
  // The scenario does the checking: it passes only if the damage was logged and the store the game
  // went on with has no CoinNo.
  auto r = app::runScenarioText(
      "name: t\nsteps:\n  - expect: {log: \"The saved progress was damaged\"}\n  - expect: {pref: CoinNo, absent: true}\n",
      "t.yaml", run);
  EXPECT_EQ(r.exitCode, app::kExitPassed) << r.message;
  int aside = 0;
  // Finding the text at position 0 means the name starts with it; the rest of the name is left
  // open.
  for (const auto& e : fs::directory_iterator(dir_))
    if (e.path().filename().string().find("damaged.db.damaged-") == 0) ++aside;
  EXPECT_EQ(aside, 1);

  // Asserted because without this file the run would simply create a store, and the refusal
  // expected below would not come.
  ASSERT_TRUE(test::writeNewerStore(dir_ / "newer.db", 7));
  run.prefsPath = dir_ / "newer.db";
  auto refused = app::runScenarioText("name: t\nsteps: []\n", "t.yaml", run);
  EXPECT_EQ(refused.exitCode, app::kExitCannotStart);
  EXPECT_THAT(refused.message, HasSubstr("t.yaml: the game could not start: "));
  EXPECT_THAT(refused.message, HasSubstr("written by a newer version of the game"));

  app::RunOptions noScenes;
  // An empty list leaves no first scene to load, and as no store is named, the refusal cannot come
  // from one.
  noScenes.scenes = std::vector<engine::SceneEntry>{};
  auto empty = app::runScenarioText("name: t\nsteps: []\n", "t.yaml", noScenes);
  EXPECT_EQ(empty.exitCode, app::kExitCannotStart);
  EXPECT_THAT(empty.message, HasSubstr("the first scene could not be loaded"));
}

}  // namespace
}  // namespace stopline::test::runner
