#pragma once
// Starting the game the way a player's process starts: a preference store, the platform
// services (the ad SDK stand-in), the game's assets and scene list, then the first scene (the
// splash) with time scale 1. Both front-ends boot through here: the headless runner with a
// fresh temporary store and a network driven by its frame time, the window with the player's
// store and a network that runs in real time.
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/adsdk/ad_sdk.h"
#include "platform/adsdk/ad_types.h"
#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"

namespace stopline::scene {
struct GameAssets;
}

namespace stopline::app {

// The game could not start (a damaged preference store, scenes that do not load...).
class BootError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

struct BootOptions {
  enum class Prefs {
    Temporary,   // a fresh store in a temporary folder, removed when the session ends
    PlayerFile,  // the player's store: resolvePrefsPath(prefsPath)
  };
  Prefs prefs = Prefs::Temporary;
  std::optional<std::filesystem::path> prefsPath;  // PlayerFile: --prefs; empty: the default place
  // Written into the store before the first scene loads, in this order.
  std::vector<std::pair<std::string, engine::PrefValue>> initialPrefs;

  // Deterministic runs: scene loads finish within the frame that asked for them, and the
  // simulated ad network moves on by each frame's time instead of the wall clock.
  bool deterministic = true;
  // Links (the menu's web and mail buttons) open in the desktop's browser; otherwise they are
  // only logged, so a test or a headless run never starts a browser.
  bool openLinks = false;
  adsdk::NetworkSettings network;  // the clock is chosen by `deterministic`
  adsdk::DeviceInfo device;
  // The status the app-services dependency check completes with (0: every dependency there).
  // Kept for the app-services stand-in; empty: its own default.
  std::optional<int> appServicesStatus;

  // The scenes to boot instead of the game's assets (tests), with the source that reads their
  // files (null when they are all built in code).
  std::optional<std::vector<engine::SceneEntry>> scenes;
  std::shared_ptr<engine::SceneSource> sceneSource;
  int firstScene = 0;
  // A scene file to start in instead of the first scene: added to the game's scene list under
  // its file name (without the extension), so the game's own scenes still load from it.
  std::optional<std::filesystem::path> startScene;
  // The game's assets, being read on another thread (readGameAssetsAside: the window reads them
  // while it opens); when not valid they are read at boot. Not with `scenes`.
  std::shared_future<std::shared_ptr<scene::GameAssets>> gameAssets;
  // The game's scenes after the first are read on threads of their own from the start, so each
  // is read by the time the game asks for it (a player's game, a run from the command line).
  // Only with the game's own assets and its own first scene.
  bool readAhead = false;
};

// A running game. Ending it tears the world down (engine reset) and removes the temporary
// preference folder.
class GameSession {
 public:
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  engine::Engine& engine() const { return engine_; }
  adsdk::AdSdk& ads() const { return *ads_; }
  const BootOptions& options() const { return options_; }
  // The store's file (in the temporary folder for a temporary store).
  const std::filesystem::path& prefsFile() const { return prefsFile_; }
  // What the player must be told about their saved progress at start (a damaged store set
  // aside and restored, a read-only one), in one line; empty when there is nothing to say.
  const std::string& notice() const { return notice_; }
  // Saves what is left and closes the store. When something could not be saved (a full disk
  // all along), one plain line in the log says what, and the same text is returned for the
  // window to show; empty when everything was saved. Ending the session closes it too.
  std::string closeStore();

  // One frame of `realDelta` seconds: in deterministic runs the ad network first moves on by the
  // same time (so its callbacks are in the queue the frame takes), then the engine's frame.
  void frame(double realDelta);

 private:
  friend std::unique_ptr<GameSession> bootGame(engine::Engine& engine, BootOptions options);
  GameSession(engine::Engine& engine, BootOptions options) : engine_(engine), options_(std::move(options)) {}

  engine::Engine& engine_;
  BootOptions options_;
  std::string notice_;
  bool storeClosed_ = false;
  std::shared_ptr<adsdk::AdSdk> ads_;
  std::shared_ptr<scene::GameAssets> assets_;
  std::filesystem::path tempDir_;
  std::filesystem::path prefsFile_;
};

// Resets the engine and the process-wide state to those of a fresh process and starts the game
// in its first scene. Throws BootError.
std::unique_ptr<GameSession> bootGame(engine::Engine& engine, BootOptions options);

// Starts reading the game's own assets on a thread of their own, for BootOptions::gameAssets
// (bootGame puts them into the engine: resources, the scene source and the scene list). A game
// that reads ahead (`options.readAhead`, from its list's first scene) has the scenes after its
// first read ahead from the start too (readGameAssets).
std::shared_future<std::shared_ptr<scene::GameAssets>> readGameAssetsAside(std::launch launch, const BootOptions& options);

}  // namespace stopline::app
