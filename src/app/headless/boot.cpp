#include "app/headless/boot.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <unistd.h>

#include "core/global_script.h"
#include "core/stored_keys.h"
#include "platform/appservices/app_services.h"
#include "platform/engine/browser_storage.h"
#include "platform/engine/log.h"
#include "platform/engine/url_opener.h"
#include "platform/scene/scene_loader.h"
#include "platform/vehicle/vehicle_package.h"

namespace stopline::app {

namespace {

// Where a temporary store goes: the folder TMPDIR names, else memory (/dev/shm) where there is
// such a folder, since the store goes with the session and the disk's syncs (a few tens of
// them a run) wait for everything else the machine is writing; else the system's own.
std::filesystem::path tempBase() {
  std::error_code ec;
#ifdef __linux__
  if (const char* tmpdir = std::getenv("TMPDIR"); !tmpdir || !*tmpdir)
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
#endif
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : base;
}

std::filesystem::path makeTempDir() {
  const std::filesystem::path base = tempBase();
  std::string pattern = (base / "stopline-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw BootError(fmt::format("cannot make a temporary folder for the preference store in {}", base.string()));
  return pattern;
}

}  // namespace

std::string GameSession::closeStore() {
  if (storeClosed_) return {};
  storeClosed_ = true;
  engine::PreferenceStore& store = engine_.prefs();
  if (store.close()) return {};
  const std::string message =
      fmt::format("Progress not saved: {} could not be saved to {} ({}). They were kept only while the game ran.",
                  describeStoredKeys(store.unsavedKeys()), store.file().string(),
                  store.saveProblem().empty() ? "the store could not be written" : store.saveProblem());
  engine::log::error(message);
  return message;
}

GameSession::~GameSession() {
  // The scenes the game read are freed on a thread of their own while the store saves and the
  // world goes (what they name stays in the asset library until then).
  std::thread freeing;
#ifndef __EMSCRIPTEN__  // the page's few workers are kept for the game's own threads
  if (assets_ && assets_->loader) {
    try {
      freeing = std::thread([loader = assets_->loader] { loader->forget(); });
    } catch (const std::system_error&) {
      // no thread to be had: they go with the rest
    }
  }
#endif
  closeStore();
  // Closes the store (and the SDK threads) before its folder goes.
  engine_.reset();
  if (freeing.joinable()) freeing.join();
  assets_.reset();
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

void GameSession::frame(double realDelta) {
  if (options_.deterministic) ads_->advance(realDelta);
  engine_.frame(realDelta);
  if (options_.deterministic)
    if (auto* services = engine_.service<appservices::AppServices>()) services->waitForChecks();
}

namespace {

#ifdef __EMSCRIPTEN__
constexpr std::launch kBootLaunch = std::launch::deferred;  // the page's few workers are the game's own
#else
constexpr std::launch kBootLaunch = std::launch::async;
#endif

}  // namespace

std::shared_future<std::shared_ptr<scene::GameAssets>> readGameAssetsAside(std::launch launch, const BootOptions& options) {
  const std::optional<int> readAheadAfter =
      options.readAhead && !options.startScene ? std::optional(options.firstScene) : std::nullopt;
  return std::async(launch, [readAheadAfter] {
           return std::make_shared<scene::GameAssets>(scene::readGameAssets(scene::defaultAssetsDir(), readAheadAfter));
         }).share();
}

std::unique_ptr<GameSession> bootGame(engine::Engine& engine, BootOptions options) {
  engine.reset();
  GlobalScript::reset();
  std::unique_ptr<GameSession> session(new GameSession(engine, std::move(options)));
  const BootOptions& o = session->options_;
  // The game's own files are read while the store opens.
  std::shared_future<std::shared_ptr<scene::GameAssets>> gameAssets = o.gameAssets;
  // A game that reads ahead starts reading its next scenes then too.
  if (!o.scenes && !gameAssets.valid()) gameAssets = readGameAssetsAside(kBootLaunch, o);

  try {
    if (o.prefs == BootOptions::Prefs::Temporary) {
      session->tempDir_ = makeTempDir();
      session->prefsFile_ = session->tempDir_ / "prefs.db";
    } else {
      session->prefsFile_ = engine::resolvePrefsPath(o.prefsPath);
    }
    if (o.prefs == BootOptions::Prefs::Temporary) {
      engine.setPrefs(engine::PreferenceStore::open(session->prefsFile_));
    } else {
      // The player's store: a damaged one is set aside and its last good copy restored, a
      // read-only one is read into memory, so the game always starts; the notice says what happened.
      // Folders are made only for the game's own default place; a store named on the command
      // line or in STOPLINE_PREFS goes into a folder that is there.
      engine::OpenedStore opened =
          engine::openPlayerStore(session->prefsFile_, engine::isDefaultPrefsPath(o.prefsPath));
      engine.setPrefs(std::move(opened.store));
      session->notice_ = opened.notice;
      if (engine::browser::storageRefused() && session->notice_.empty()) {
        session->notice_ = engine::browser::kStorageRefusedNotice;
        engine::log::errorf("{}", session->notice_);
      }
      if (!opened.notice.empty()) engine::log::errorf("{}", opened.notice);
    }
    for (const auto& [key, value] : o.initialPrefs) {
      if (const int* i = std::get_if<int>(&value))
        engine.prefs().setInt(key, *i);
      else
        engine.prefs().setFloat(key, std::get<float>(value));
    }
    engine.prefs().commit();
  } catch (const engine::PrefsError& e) {
    throw BootError(e.what());
  }

  auto ads = std::make_shared<adsdk::AdSdk>(engine.mainThread());
  adsdk::NetworkSettings network = o.network;
  network.clock = o.deterministic ? adsdk::NetworkClock::Driven : adsdk::NetworkClock::Real;
  ads->setNetwork(network);
  ads->setDeviceInfo(o.device);
  ads->setScreen({engine.screen().width, engine.screen().height, ads->screen().density});
  engine.setService(ads);
  session->ads_ = ads;

  auto services = std::make_shared<appservices::AppServices>();
  if (o.appServicesStatus) services->setCheckStatus(*o.appServicesStatus);
  engine.setService(services);

  if (o.openLinks)
    engine.setService(std::make_shared<engine::UrlOpener>());
  else
    engine.setService(std::make_shared<engine::UrlOpener>([](const std::string& url) {
      engine::log::infof("Opening {} (links are not opened in this run)", url);
      return true;
    }));

  // Rigid bodies, trigger volumes, animations, vehicles and follow cameras.
  vehicle::installVehicles(engine);

  if (o.scenes) {
    engine.setSceneList(*o.scenes);
    if (o.sceneSource) engine.setSceneSource(o.sceneSource);
  } else {
    std::shared_ptr<scene::GameAssets> assets;
    try {
      assets = gameAssets.get();
    } catch (const std::exception& e) {
      throw BootError(e.what());
    }
    scene::addGameAssets(engine, *assets);
    if (o.readAhead && !o.startScene) assets->loader->readAhead(scene::scenesAfter(assets->scenes, o.firstScene));
    session->assets_ = std::move(assets);
  }

  int first = o.firstScene;
  if (o.startScene) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*o.startScene, ec))
      throw BootError(fmt::format("{}: no such scene file", o.startScene->string()));
    auto scenes = engine.sceneList();
    scenes.push_back({o.startScene->stem().string(), std::filesystem::absolute(*o.startScene), {}});
    engine.setSceneList(std::move(scenes));
    first = static_cast<int>(engine.sceneList().size()) - 1;
  }

  engine.setWaitForLoads(o.deterministic);
  engine.time().timeScale = 1;
  try {
    engine.loadFirstScene(first);
  } catch (const std::exception& e) {
    throw BootError(fmt::format("the first scene could not be loaded: {}", e.what()));
  }
  return session;
}

}  // namespace stopline::app
