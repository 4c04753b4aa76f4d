#pragma once
// The engine: the world of scene objects, the frame loop, time, timed sequences, scenes and
// the services the game's scripts reach (preference store, log, main-thread queue).
// One engine per process, reached through engine(); tests reset it between cases.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/object.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline::engine {

class PreferenceStore;
class Audio;

struct Time {
  float timeScale = 1;
  float deltaTime = 0;          // this frame's game time: real delta × time scale
  float unscaledDeltaTime = 0;  // this frame's real time
  double time = 0;              // game seconds since start
  double realTime = 0;          // real seconds since start
  uint64_t frameCount = 0;      // frames begun since start
  float fixedDeltaTime = 1.0f / 50.0f;
};

struct Screen {
  int width = 1920;
  int height = 1080;
};

// A touch on the screen (the mouse counts as one touch in the window).
struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended, Canceled };
  int fingerId = 0;
  Vec2 position;  // screen pixels from the lower-left corner
  Phase phase = Phase::Began;
};

// A game controller, as the window reads it (stick and triggers, dead zones applied).
struct Gamepad {
  bool connected = false;
  float steer = 0;     // -1 left .. 1 right
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1
  bool handbrake = false;
};

struct Input {
  std::vector<Touch> touches;
  Gamepad gamepad;
  std::set<std::string, std::less<>> keys;  // held keys by lower-case name: "w", "up", "space"
  bool keyHeld(std::string_view name) const { return keys.find(name) != keys.end(); }
  Vec2 pointer;  // screen pixels from the lower-left corner
  bool pointerDown = false;
};

// A template of objects (a vehicle model, a marker, a panel) that copies can be made of.
class Template : public Resource {
 public:
  // Builds the copy's objects under `parent` (or as a root), not yet in the world.
  virtual Object& build(Engine& engine, Object* parent) const = 0;
};

// What a scene file becomes once parsed (off the main thread); the loader's own type.
class ParsedScene {
 public:
  virtual ~ParsedScene() = default;
};

struct SceneEntry {
  std::string name;
  std::filesystem::path file;
  // Scenes built in code (tests): used instead of the file when set.
  std::function<void(Engine&)> build;
};

// Turns scene files into objects; provided by the scene-file loader.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // Thread-safe: runs on a worker thread for background loads. Throws on a bad file.
  virtual std::shared_ptr<const ParsedScene> parse(const SceneEntry& entry) const = 0;
  // Main thread: creates the scene's objects (not yet in the world).
  virtual void instantiate(const ParsedScene& scene, Engine& engine) const = 0;
};

// The handle of a background scene load.
class SceneLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  // The activation gate: while closed, the load holds at progress 0.9 and the loaded scene
  // does not replace the current one.
  bool allowSceneActivation() const { return allowActivation_; }
  void setAllowSceneActivation(bool allow) { allowActivation_ = allow; }
  int buildIndex() const { return buildIndex_; }

 private:
  friend class Engine;
  int buildIndex_ = -1;
  float progress_ = 0;
  bool done_ = false;
  bool allowActivation_ = true;
  bool failed_ = false;
  std::future<std::shared_ptr<const ParsedScene>> parsing_;
  std::shared_ptr<const ParsedScene> parsed_;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Destroys every object without running handlers and starts afresh: time, scenes,
  // sequences, queue, services, audio; the preference store becomes an empty in-memory one.
  void reset();

  // ---- the frame ----
  // Runs one frame of `realDelta` seconds in the order of docs/engine.md.
  void frame(double realDelta);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Screen& screen() { return screen_; }
  Input& input() { return input_; }
  const Gui& gui() const { return gui_; }
  MainThreadQueue& mainThread() { return mainThread_; }

  // Runs in the UI phase of the next frame (button clicks, slider drags).
  void queueUiEvent(std::function<void()> event);
  // How many UI events have run since the start: the player's presses and drags. An event
  // counts as it starts, so a handler it runs already sees itself counted.
  std::uint64_t uiEventsRun() const { return uiEventsRun_; }
  // A collider starts to overlap a trigger volume: buffered, dispatched after the physics
  // steps of the next frame (also how tests raise a contact).
  void raiseTriggerEntry(Object& collider, Object& trigger);
  // Engine subsystems (physics, follow cameras, audio) hook into the frame here.
  enum class Phase { Physics, LateFrame, EndOfFrame };
  void addSystem(Phase phase, std::function<void(Engine&)> system);
  // Told about every component added to an object from now on (engine systems keep handles
  // to the components they run). Engine::reset removes the listeners.
  void addComponentListener(std::function<void(Component&)> listener);

  // ---- objects ----
  // Creates an object under `parent` (null: a root of the current scene). It does not run
  // handlers until it enters the world.
  Object& createObject(std::string name, Object* parent = nullptr);
  // Makes a freshly built subtree live: runs creation and activation, top-down, for every
  // object active in the hierarchy. Scene loads and template copies do this for you.
  void enterWorld(Object& root);
  // A copy of a template, live at once, at the given world pose.
  Object& instantiate(const Template& tmpl, Object* parent, const Vec3& position, const Quat& rotation);
  // Marks the object (and its subtree) for destruction at the end of this frame.
  void destroy(Object& object);
  // The object's root survives every later scene change.
  void keepAcrossScenes(Object& object);
  // Root objects in hierarchy order: survivors first, then the current scene's.
  std::vector<Object*> roots() const;
  // Depth-first, in hierarchy order, over live objects.
  void forEachObject(const std::function<void(Object&)>& visit) const;
  Object* findByPath(std::string_view path) const;

  template <typename T>
  T* findFirst(bool activeOnly = true) const {
    T* firstAny = nullptr;
    T* found = nullptr;
    forEachObject([&](Object& o) {
      if (found) return;
      for (auto* c : o.getComponents<T>()) {
        if (c->isActiveAndEnabled()) { found = c; return; }
        if (!firstAny) firstAny = c;
      }
    });
    return found ? found : (activeOnly ? nullptr : firstAny);
  }

  // ---- sequences and delayed calls ----
  void startSequence(Script& script, Object& owner, std::string_view name, Sequence sequence);
  void stopSequences(const Script& script);
  void invoke(Script& script, std::string_view name, double seconds, std::function<void()> call);
  std::size_t runningSequences() const;
  // The names of the sequences still running, in the order they were started.
  std::vector<std::string> runningSequenceNames() const;

  // ---- scenes ----
  void setSceneList(std::vector<SceneEntry> scenes);
  const std::vector<SceneEntry>& sceneList() const { return scenes_; }
  void setSceneSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }
  // Loads the scene now, before any frame (start-up). Throws on a bad scene.
  void loadFirstScene(int buildIndex = 0);
  // Replaces the current scene at the end of this frame. Unknown: logs an error, stays.
  void loadScene(int buildIndex);
  void loadScene(std::string_view name);
  // Loads the scene's file on a worker thread; null (and an error line) when unknown.
  std::shared_ptr<SceneLoad> loadSceneInBackground(int buildIndex);
  std::shared_ptr<SceneLoad> loadSceneInBackground(std::string_view name);
  // The active scene's own name and build index: a scene loaded under a second name (another
  // entry with the same file) reports the first entry that has its file.
  const std::string& activeSceneName() const { return activeSceneName_; }
  int activeSceneIndex() const { return activeSceneIndex_; }
  int sceneId() const { return sceneId_; }
  // Deterministic runs: the end of each frame waits for background parses to finish.
  void setWaitForLoads(bool wait) { waitForLoads_ = wait; }

  // ---- resources (stay loaded for the whole run) ----
  void addResource(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> findResource(std::string_view name) const;
  template <typename T>
  std::shared_ptr<T> resource(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(findResource(name));
  }

  // ---- services ----
  PreferenceStore& prefs() { return *prefs_; }
  // The listener volume and what plays (audio.h); back to a fresh state with reset().
  Audio& audio() { return *audio_; }
  void setPrefs(std::unique_ptr<PreferenceStore> prefs);
  // Platform services (the ad SDK, app services, the URL opener...), one per type.
  template <typename T>
  T* service() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <typename T>
  void setService(std::shared_ptr<T> service) {
    services_[typeid(T)] = std::shared_ptr<void>(service, service.get());
  }
  // The frame rate the game asks for (the game scene asks for 30); 0: the display's own rate.
  // The window paces its frame loop to it; headless runs step by their frame time.
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps < 0 ? 0 : fps; }
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Runs `body` as one handler: a script error (an unset reference, an index past an array)
  // or any other exception is logged as one error line naming the script, the handler and the
  // field; the handler stops there and everything else goes on. Returns false when it threw.
  template <typename Body>
  bool guard(const Component* component, std::string_view handler, Body&& body) {
    try {
      body();
      return true;
    } catch (const ScriptError& e) {
      reportScriptError(component, handler, e);
      return false;
    } catch (const std::exception& e) {
      reportError(component, handler, e.what());
      return false;
    }
  }
  void reportError(const Component* component, std::string_view handler, std::string_view what);
  // A missing reference or an index past a list: reported on the script whose field it is,
  // naming the handler (and the script it ran in, when that is another).
  void reportScriptError(const Component* component, std::string_view handler, const ScriptError& error);
  // Writes the counts of repeated error lines still pending (the end of a run).
  void flushRepeats(bool all = true);

 private:
  friend class Object;
  friend class Script;
  struct RunningSequence;
  struct DelayedCall;
  struct PendingScene;

  void activateTree(Object& root);
  // `leaving`: the subtree is being destroyed, so every activated script is deactivated.
  void deactivateTree(Object& root, bool leaving = false);
  void activateScript(Script& s);
  void deactivateScript(Script& s);
  void registerComponent(Component& c);
  void releaseTree(Object& object);
  void endSequencesOwnedBy(const Object& object);
  void runSequences();
  void runDelayedCalls();
  void dispatchTriggers();
  void applyDestructions();
  void applySceneChange();
  void pollLoads();
  void switchTo(int buildIndex, const std::shared_ptr<const ParsedScene>& parsed);
  int indexOf(std::string_view name) const;
  void snapshotScripts(std::vector<Script*>& out, bool (*eligible)(const Script&)) const;
  void resume(RunningSequence& sequence);
  bool due(const Wake& wake) const;
  void ensureCreated(Script& s);
  void destroyAllSilently();

  Time time_;
  Screen screen_;
  Input input_;
  Gui gui_;
  MainThreadQueue mainThread_;
  std::vector<std::unique_ptr<Object>> objects_;  // owned here, by slot index
  std::vector<Object*> roots_;
  std::vector<Ref<Script>> scripts_;  // every script in creation order
  std::vector<std::unique_ptr<RunningSequence>> sequences_;
  std::vector<std::unique_ptr<DelayedCall>> delayed_;
  std::vector<ObjectRef> pendingDestroy_;
  std::vector<std::function<void()>> uiEvents_;
  std::uint64_t uiEventsRun_ = 0;
  std::vector<std::pair<ObjectRef, ObjectRef>> triggerEntries_;
  std::map<Phase, std::vector<std::function<void(Engine&)>>> systems_;
  std::vector<std::function<void(Component&)>> componentListeners_;
  int targetFrameRate_ = 0;
  struct Repeat {
    uint64_t lastFrame = 0;   // the frame it last came in
    int again = 0;            // repeats not yet written
    double summarisedAt = 0;  // real time of the last line about it
    std::string last;         // its latest line, numbers and all
  };
  // By kind: the line with its numbers left out, so that a body put back at a new place each
  // time, or a count that grows, is still one repeated line.
  std::map<std::string, Repeat, std::less<>> repeats_;
  void logHandlerError(const std::string& line);
  std::vector<SceneEntry> scenes_;
  std::shared_ptr<SceneSource> source_;
  std::unique_ptr<PendingScene> pendingScene_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  std::string activeSceneName_;
  int activeSceneIndex_ = -1;
  int sceneId_ = 0;
  bool waitForLoads_ = false;
  double physicsAccumulator_ = 0;
  std::map<std::string, std::shared_ptr<Resource>, std::less<>> resources_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::unique_ptr<Audio> audio_;
  std::map<std::type_index, std::shared_ptr<void>> services_;
  bool quitRequested_ = false;
  uint64_t nextSequenceId_ = 1;
  std::vector<Script*> snapshot_;
};

// The process's engine.
Engine& engine();

}  // namespace stopline::engine
