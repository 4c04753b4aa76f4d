// Scenes: the scene list, loads at the end of the frame, survivors, background loads with
// progress and the activation gate, and loads that cannot happen.
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/engine/engine.h"
#include "support/engine_test.h"

namespace stopline::test {
namespace {

using engine::Engine;
using engine::Object;
using engine::ObjectRef;
using engine::ParsedScene;
using engine::SceneEntry;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A scene "file" is just the name of its one root object; "broken" files fail to parse. A
// parse can be held until the test releases it, to see a load in progress.
class FakeSource : public engine::SceneSource {
 public:
  // The only ParsedScene type that parse makes. The unchecked cast in instantiate relies on each
  // scene it is given having come from this source.
  struct Parsed : ParsedScene {
    std::string root;
  };
  explicit FakeSource(Journal& journal) : journal_(journal) {}

  // The calling thread is noted before any waiting, so parsedOn() can already answer while the
  // parse is held. A held parse blocks whichever thread called it.
  std::shared_ptr<const ParsedScene> parse(const SceneEntry& entry) const override {
    std::unique_lock lock(mutex_);
    parsedOn_ = std::this_thread::get_id();
    // Waiting gives up the mutex, which lets release() and parsedOn() in while a parse is held.
    // The condition is checked first, so a parse that nobody holds goes straight on, and it is
    // checked again after each wake-up.
    released_.wait(lock, [this] { return !held_; });
    // For broken.yaml the exception text is "broken.yaml:3: bad object", which the error tests
    // expect word for word after the scene's name.
    if (entry.file.string().starts_with("broken")) throw std::runtime_error(entry.file.string() + ":3: bad object");
    auto p = std::make_shared<Parsed>();
    // The root takes the file's stem and not the scene's name: garage.yaml gives "garage" in lower
    // case, while the scene is called Garage.
    p->root = entry.file.stem().string();
    return p;
  }
  // The thread id is stored without the mutex, so building has to stay on the thread that later
  // reads it. The background load test checks that it does.
  void instantiate(const ParsedScene& scene, Engine& engine) const override {
    instantiatedOn_ = std::this_thread::get_id();
    engine.createObject(static_cast<const Parsed&>(scene).root).addComponent<Recorder>(journal_);
  }

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      // The flag changes under the mutex so that a parse which has just found held_ set, but is
      // not yet asleep, cannot miss the notification that follows.
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }
  std::thread::id parsedOn() const {
    std::lock_guard lock(mutex_);
    return parsedOn_;
  }
  std::thread::id instantiatedOn() const { return instantiatedOn_; }

 private:
  Journal& journal_;
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  bool held_ = false;
  // Mutable because parse and instantiate are const overrides and still have to record where they
  // ran.
  mutable std::thread::id parsedOn_, instantiatedOn_;
};

// Splash (0), MainMenu (1) and GameScene (2) are built in code, each with one root named
// after the scene, plus a child "Panel"; Garage (3) and Broken (4) come from "files".
class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    source = std::make_shared<FakeSource>(journal);
    auto built = [this](const char* root) {
      // The builder runs later, when its scene is loaded, and keeps only the pointer to the name.
      // That holds because the names passed in below are string literals.
      return [this, root](Engine& e) {
        Object& r = e.createObject(root);
        r.addComponent<Recorder>(journal);
        // The explicit label keeps the panels of the three scenes apart in the journal, since the
        // objects are all called "Panel".
        e.createObject("Panel", &r).addComponent<Recorder>(journal, std::string(root) + "/Panel");
      };
    };
    // An entry's position is its build index, so reordering the list breaks the tests that load by
    // number. Roots are found by the builder's name, not the scene's: MainMenu has the root "Menu"
    // and GameScene has "Game".
    eng().setSceneList({{"Splash", {}, built("Splash")},
                        {"MainMenu", {}, built("Menu")},
                        {"GameScene", {}, built("Game")},
                        {"Garage", "garage.yaml", {}},
                        {"Broken", "broken.yaml", {}}});
    eng().setSceneSource(source);
  }
  // If an assertion ends a test while a parse is held, the parsing thread would wait for ever.
  // This body runs before the members and the base fixture are destroyed, so the parse can finish
  // first.
  ~SceneTest() override { source->release(); }

  std::shared_ptr<FakeSource> source;
};

TEST_F(SceneTest, AnImmediateLoadReplacesTheSceneAtTheEndOfTheFrame) {
  // Unlike loadScene, this takes effect at once: the name and index are checked before any frame
  // has run.
  eng().loadFirstScene();
  EXPECT_EQ(eng().activeSceneName(), "Splash");
  EXPECT_EQ(eng().activeSceneIndex(), 0);
  frame();
  journal.take();
  ObjectRef splash = eng().findByPath("Splash")->ref();
  int firstScene = eng().sceneId();

  Recorder& splashScript = *splash->getComponent<Recorder>();
  // The load is asked for in the middle of a frame, from a script of the scene that will go. The
  // old scene still gets the rest of that frame, its gui entries included, before it is taken
  // down.
  splashScript.onFrameDo = [this] { eng().loadScene(1); };
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("Splash.frame", "Splash/Panel.frame", "Splash.gui", "Splash/Panel.gui",
                                          "Splash/Panel.deactivate", "Splash.deactivate",  // old scene, bottom-up
                                          "Menu.create", "Menu.activate", "Menu/Panel.create", "Menu/Panel.activate"));
  EXPECT_FALSE(splash);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  EXPECT_EQ(eng().activeSceneIndex(), 1);
  EXPECT_GT(eng().sceneId(), firstScene);
  // The new scripts were created and activated at the end of the previous frame, but their "first"
  // entries only come now, ahead of their first "frame" entries.
  frame();
  EXPECT_THAT(journal.take(), ElementsAre("Menu.first", "Menu/Panel.first", "Menu.frame", "Menu/Panel.frame",
                                          "Menu.gui", "Menu/Panel.gui"));

  eng().loadScene("GameScene");
  frame();
  EXPECT_EQ(eng().activeSceneName(), "GameScene");
  // Reloading the scene that is loaded makes it afresh.
  ObjectRef game = eng().findByPath("Game")->ref();
  eng().loadScene("GameScene");
  frame();
  EXPECT_FALSE(game);
  EXPECT_NE(eng().findByPath("Game"), nullptr);
}

TEST_F(SceneTest, SurvivorsStayWhileTheOldSceneGoesWithItsDeactivationHandlers) {
  eng().loadFirstScene();
  // The music player: made by a splash script, kept across scenes, holding a reference into
  // the splash scene.
  Object& music = make("Music");
  Object& speaker = make("Speaker", music);
  record(music);
  record(speaker);
  enter(music);
  eng().keepAcrossScenes(speaker);  // marks the root
  EXPECT_TRUE(music.survivesSceneChange());
  ObjectRef splashPanel = eng().findByPath("Splash/Panel")->ref();
  Object* hiddenPanel = eng().findByPath("Splash/Panel");
  // This journals a Splash/Panel.deactivate of its own, which the take() below throws away. Any
  // such entry after the load would therefore be a second one.
  hiddenPanel->setActive(false);  // an inactive object of the old scene: no deactivation again
  frame();
  journal.take();

  eng().loadScene("MainMenu");
  frame();
  auto entries = journal.take();
  EXPECT_THAT(entries, ::testing::IsSupersetOf({"Splash.deactivate", "Menu.create", "Menu.activate"}));
  EXPECT_THAT(entries, ::testing::Not(::testing::Contains("Splash/Panel.deactivate")));
  EXPECT_THAT(entries, ::testing::Not(::testing::Contains("Music.deactivate")));
  EXPECT_THAT(entries, ::testing::Not(::testing::Contains("Music.create")));
  EXPECT_FALSE(splashPanel);
  // Comparing addresses shows that the child is the same object as before and not a copy made for
  // the new scene.
  EXPECT_EQ(eng().findByPath("Music/Speaker"), &speaker);

  // Survivors come first among the roots, and keep getting their moments.
  auto roots = eng().roots();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], &music);
  EXPECT_EQ(roots[1]->name(), "Menu");
  frame();
  EXPECT_THAT(journal.take(), ::testing::IsSupersetOf({"Music.frame", "Speaker.frame", "Menu.frame"}));

  // keepAcrossScenes was called once, before the first change, and its mark has to last through
  // this second one too.
  eng().loadScene("GameScene");
  frame();
  EXPECT_EQ(eng().findByPath("Music"), &music);
  EXPECT_EQ(eng().findByPath("Menu"), nullptr);
}

TEST_F(SceneTest, ADestructionAndASceneChangeInTheSameFrameBothHappen) {
  eng().loadFirstScene();
  Object& survivor = make("Survivor");
  Object& doomed = make("Doomed", survivor);
  record(doomed);
  enter(survivor);
  eng().keepAcrossScenes(survivor);
  frame();
  journal.take();
  eng().destroy(doomed);
  // Splash now has two reasons to go in one frame, its own destruction and the scene change, yet
  // its script may hear of it only once.
  eng().destroy(*eng().findByPath("Splash"));  // also going with the scene: deactivated once
  eng().loadScene(1);
  frame();
  auto entries = journal.take();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Splash.deactivate"), 1);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "Doomed.deactivate"), 1);
  // Surviving the scene change does not shield a child that was destroyed explicitly: the survivor
  // stays and Doomed leaves it.
  EXPECT_EQ(survivor.childCount(), 0u);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
}

TEST_F(SceneTest, ALoadThatCannotHappenLogsAnErrorAndTheSceneStays) {
  eng().loadFirstScene();
  ObjectRef splash = eng().findByPath("Splash")->ref();
  eng().loadScene("Nowhere");
  eng().loadScene(9);
  // Names have to match exactly, so the space makes "Main Menu" unknown here. A background request
  // that cannot be met returns null instead of a load to watch.
  EXPECT_EQ(eng().loadSceneInBackground("Main Menu"), nullptr);
  EXPECT_EQ(eng().loadSceneInBackground(-1), nullptr);
  frame();
  // This name passes the lookup, and the load fails only when the file is parsed. The frame before
  // it keeps its error last in the expected order.
  eng().loadScene("Broken");  // in the list, but its file is bad
  frame();
  EXPECT_THAT(errors(), ElementsAre("Scene 'Nowhere' couldn't be loaded because it is not in the scene list",
                                    "Cannot load scene: build index 9 is not in the scene list",
                                    "Scene 'Main Menu' couldn't be loaded because it is not in the scene list",
                                    "Cannot load scene: build index -1 is not in the scene list",
                                    "Scene 'Broken' couldn't be loaded: broken.yaml:3: bad object"));
  EXPECT_TRUE(splash);
  EXPECT_EQ(eng().activeSceneName(), "Splash");
  // A bad index for the first scene throws instead of logging. The list has five entries, 0 to 4,
  // so 5 is the first index past its end.
  EXPECT_THROW(eng().loadFirstScene(5), std::out_of_range);
}

TEST_F(SceneTest, ABackgroundLoadHoldsAtNineTenthsWhileTheGateIsClosed) {
  eng().loadFirstScene();
  auto load = eng().loadSceneInBackground("GameScene");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->buildIndex(), 2);
  load->setAllowSceneActivation(false);
  EXPECT_EQ(load->progress(), 0.0f);
  // GameScene is built in code, so there is no file to wait for and the first frame already brings
  // progress from 0 to 0.9. The other nineteen show that it then stays there.
  for (int i = 0; i < 20; ++i) {
    frame();
    ASSERT_EQ(load->progress(), 0.9f);  // exactly: scripts compare with 0.9f
    ASSERT_FALSE(load->isDone());
    ASSERT_EQ(eng().activeSceneName(), "Splash");
  }
  journal.take();
  load->setAllowSceneActivation(true);
  // Opening the gate only permits the change; the scene is swapped in by the next frame.
  frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(eng().activeSceneName(), "GameScene");
  EXPECT_THAT(journal.take(), ::testing::IsSupersetOf({"Splash.deactivate", "Game.create", "Game.activate"}));
}

TEST_F(SceneTest, ABackgroundLoadParsesOffTheMainThreadAndBuildsOnIt) {
  eng().loadFirstScene();
  // Holding has to come before the load is asked for, or the parse might be over before the five
  // frames are checked.
  source->hold();
  auto load = eng().loadSceneInBackground("Garage");
  ASSERT_NE(load, nullptr);
  frames(5);
  EXPECT_EQ(load->progress(), 0.0f);  // still parsing
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(eng().activeSceneName(), "Splash");

  // Release comes before waiting is switched on. The other way round, frame() would wait for a
  // parse that only this thread can let go.
  source->release();
  eng().setWaitForLoads(true);  // the next end of frame waits for the parse
  frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(eng().activeSceneName(), "Garage");
  ASSERT_NE(eng().findByPath("garage"), nullptr);
  EXPECT_NE(source->parsedOn(), std::this_thread::get_id());
  EXPECT_EQ(source->instantiatedOn(), std::this_thread::get_id());
}

TEST_F(SceneTest, ABackgroundLoadOfABadFileLogsAnErrorAndNeverCompletes) {
  eng().loadFirstScene();
  // With waiting on, the failure arrives within the three frames however slowly the parsing thread
  // runs. The single expected error also shows that the later frames do not try again.
  eng().setWaitForLoads(true);
  auto load = eng().loadSceneInBackground("Broken");
  frames(3);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(eng().activeSceneName(), "Splash");
  EXPECT_THAT(errors(), ElementsAre("Scene 'Broken' couldn't be loaded: broken.yaml:3: bad object"));
}

TEST_F(SceneTest, AnImmediateLoadOfAFileSceneParsesItAtTheEndOfTheFrame) {
  eng().loadFirstScene();
  // An immediate load needs no setWaitForLoads: one frame is enough to parse the file, build the
  // scene and make it active.
  eng().loadScene("Garage");
  EXPECT_EQ(eng().activeSceneName(), "Splash");
  frame();
  EXPECT_EQ(eng().activeSceneName(), "Garage");
  EXPECT_THAT(journal.take(), ::testing::IsSupersetOf({"garage.create", "garage.activate"}));
}

}  // namespace
}  // namespace stopline::test

namespace stopline::test {
namespace {

// Starts from the plain fixture because the test needs a scene list of its own, with two entries
// that share a file.
class SceneNamesTest : public EngineTest {};

TEST_F(SceneNamesTest, ASceneLoadedUnderASecondNameReportsItsOwnNameAndIndex) {
  auto menu = [](engine::Engine& e) { e.createObject("Menu"); };
  eng().setSceneList({{"Splash", {}, [](engine::Engine& e) { e.createObject("Splash"); }},
                      {"MainMenu", "main_menu.yaml", menu},
                      {"Main Menu", "main_menu.yaml", menu},
                      {"Lobby", {}, menu}});
  eng().setWaitForLoads(true);
  eng().loadFirstScene(0);
  // "Main Menu" is entry 2 but has the same file as entry 1, so the loaded scene reports the first
  // entry's name and index, MainMenu and 1.
  eng().loadScene("Main Menu");
  frame();
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  EXPECT_EQ(eng().activeSceneIndex(), 1);
  EXPECT_NE(eng().findByPath("Menu"), nullptr);
  auto load = eng().loadSceneInBackground("Main Menu");
  ASSERT_TRUE(load);
  frames(3);
  EXPECT_EQ(eng().activeSceneName(), "MainMenu");
  // A scene of its own, built in code, keeps its name.
  eng().loadScene("Lobby");
  frame();
  EXPECT_EQ(eng().activeSceneName(), "Lobby");
}

}  // namespace
}  // namespace stopline::test
