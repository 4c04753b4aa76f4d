/*
 * Reads the game's YAML files into an asset library, a scene list and parsed scenes.
 * readGameAssets sets the order: the scene list, then the asset files, then the scenes read ahead,
 * since scenes are parsed against the finished library. SceneDocuments may parse a scene's YAML on
 * other threads before that, and SceneLoader uses the result if the text still matches.
 * SceneLoader caches scenes by file name and text under readMutex_, and threads wanting the same
 * one share a single future.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/scene/yaml_util.h"

namespace stopline::scene {
namespace {

std::string readFile(const std::filesystem::path& file, const char* what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file.string(), 1, std::string("cannot read the ") + what);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A lookup with nothing in it, for files that name no resources (the scene list).
class NoAssets : public AssetLookup {
 public:
  std::shared_ptr<engine::Resource> resource(std::string_view) const override { return nullptr; }
  const Tree* templateTree(std::string_view name, std::string& whyNot) const override {
    whyNot = "unknown template '" + std::string(name) + "'";
    return nullptr;
  }
  std::vector<std::string> names() const override { return {}; }
};

// A missing folder counts as an empty one, and subfolders are not searched. Directory iteration
// has no fixed order, so the sort is what makes the load order, and the order of mistakes, the
// same on each run.
std::vector<std::filesystem::path> yamlFilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".yaml") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

SceneDocuments::SceneDocuments(const std::vector<std::filesystem::path>& files) {
#ifdef __EMSCRIPTEN__
  (void)files;  // the page's few workers are kept for the game's own threads
#else
  std::lock_guard lock(mutex_);
  for (const auto& file : files) {
    if (reading_.count(file.string())) continue;
    try {
      // The right side is evaluated first, so if no thread can be started the map gets no entry;
      // an empty future there would break the destructor's wait.
      reading_[file.string()] = std::async(std::launch::async, [file] {
        auto doc = std::make_unique<Document>();
        try {
          doc->text = readFile(file, "scene file");
          doc->readable = true;
        } catch (const SceneError&) {
          return doc;  // said when the file is parsed
        }
        try {
          doc->yaml = YAML::Load(doc->text);
        } catch (const YAML::Exception& e) {
          doc->errorLine = e.mark.line + 1;
          doc->error = e.msg;
        }
        return doc;
      });
    } catch (const std::system_error&) {
      // no thread to be had: the file is read when it is parsed
    }
  }
#endif
}

SceneDocuments::~SceneDocuments() {
  std::lock_guard lock(mutex_);
  for (auto& [file, reading] : reading_) reading.wait();
}

// Hands a document over once and removes it from the map. Null means the caller has to parse the
// text itself: the file was not read early, could not be read, or has changed since.
std::unique_ptr<SceneDocuments::Document> SceneDocuments::take(const std::string& file, std::string_view text) {
  std::future<std::unique_ptr<Document>> reading;
  {
    std::lock_guard lock(mutex_);
    auto it = reading_.find(file);
    if (it == reading_.end()) return nullptr;
    reading = std::move(it->second);
    reading_.erase(it);
  }
  // Waits outside the lock, so a slow file does not hold up a thread taking another.
  auto doc = reading.get();
  if (!doc->readable || doc->text != text) return nullptr;
  return doc;
}

SceneLoader::SceneLoader(std::shared_ptr<const AssetLibrary> assets, std::shared_ptr<SceneDocuments> documents)
    : assets_(std::move(assets)), documents_(std::move(documents)) {
  // readText dereferences assets_, so a loader given no library gets an empty one.
  if (!assets_) assets_ = std::make_shared<AssetLibrary>();
}

// The reads ahead use this object from other threads, so they must end before its members are
// destroyed.
SceneLoader::~SceneLoader() { waitForReadsAhead(); }

void SceneLoader::waitForReadsAhead() const {
  std::vector<std::future<void>> ahead;
  {
    std::lock_guard lock(readMutex_);
    // Taken out under the lock but waited for without it: the reads lock readMutex_ themselves in
    // parseFile, so waiting with it held would deadlock.
    ahead.swap(ahead_);
  }
  for (auto& a : ahead) a.wait();
}

void SceneLoader::forget() const {
  waitForReadsAhead();
  // Declared before the lock and so destroyed after the unlock: scenes that go with the map are
  // freed without holding up other threads.
  std::map<std::string, Read> read;
  std::lock_guard lock(readMutex_);
  read.swap(read_);
  aheadFiles_.clear();
}

void SceneLoader::readAhead(const std::vector<std::filesystem::path>& files) const {
#ifdef __EMSCRIPTEN__
  (void)files;  // the page's few workers are kept for the game's own threads
#else
  // A file name goes into aheadFiles_ once, so asking again for the same file starts no second
  // read until forget() clears the set.
  std::lock_guard lock(readMutex_);
  for (const auto& file : files)
    if (aheadFiles_.insert(file.string()).second)
      ahead_.push_back(std::async(std::launch::async, [this, file] {
        try {
          parseFile(file);
        } catch (const std::exception&) {
          // said when the file is parsed for a load
        }
      }));
#endif
}

std::shared_ptr<const engine::ParsedScene> SceneLoader::parse(const engine::SceneEntry& entry) const {
  return parseFile(entry.file);
}

std::shared_ptr<const ParsedFileScene> SceneLoader::parseFile(const std::filesystem::path& file) const {
  // Read on every call, since the cache only counts while the text is the same; an edited file is
  // therefore parsed anew.
  std::string text = readFile(file, "scene file");
  const std::string name = file.string();
  std::shared_future<std::shared_ptr<const ParsedFileScene>> scene;
  std::promise<std::shared_ptr<const ParsedFileScene>> reading;
  bool mine = false;
  {
    std::lock_guard lock(readMutex_);
    if (auto it = read_.find(name); it != read_.end() && it->second.text == text) {
      scene = it->second.scene;  // read already, or being read on another thread
    } else {
      // Published before parsing starts, so a second thread with the same text waits for this one
      // instead of parsing too. A reading of older text is replaced; threads waiting on it hold
      // their own copy of its future.
      scene = reading.get_future().share();
      read_[name] = {text, scene};
      mine = true;
    }
  }
  if (mine) {
    // The file's YAML is freed after the scene is handed over: whoever waits for it (a load)
    // goes on while this thread frees it.
    YAML::Node yaml;
    try {
      reading.set_value(readText(text, name, yaml));
    } catch (...) {
      // Whoever waits for this reading hears of the mistake; it is not kept for the next one.
      reading.set_exception(std::current_exception());
      std::lock_guard lock(readMutex_);
      // The text is compared because another thread may by now have stored a reading of different
      // text under this name, which must stay.
      if (auto it = read_.find(name); it != read_.end() && it->second.text == text) read_.erase(it);
    }
  }
  return scene.get();
}

std::shared_ptr<const ParsedFileScene> SceneLoader::parseText(std::string_view text, const std::string& fileName) const {
  YAML::Node yaml;
  return readText(text, fileName, yaml);
}

// The YAML is returned through doc so that it outlives this call and parseFile can free it after
// publishing the scene. A syntax error is thrown at once, as there is no document to go on with;
// mistakes in the content are gathered in diag and thrown together.
std::shared_ptr<const ParsedFileScene> SceneLoader::readText(std::string_view text, const std::string& fileName,
                                                             YAML::Node& doc) const {
  if (auto early = documents_ ? documents_->take(fileName, text) : nullptr) {
    if (early->errorLine) throw SceneError(fileName, early->errorLine, early->error);
    doc = early->yaml;
  } else {
    try {
      doc = YAML::Load(std::string(text));
    } catch (const YAML::Exception& e) {
      throw SceneError(fileName, e.mark.line + 1, e.msg);
    }
  }
  Diagnostics diag;
  TreeParser parser(*assets_, fileName, diag);
  auto scene = std::make_shared<ParsedFileScene>();
  scene->file = fileName;
  scene->assets = assets_;
  if (!doc.IsMap()) {
    parser.error(doc, "a scene file is a map with 'objects:' (a list of objects)");
    diag.throwIfAny();
  }
  MapReader top(&parser, doc, "a scene file", {"scene", "objects"});
  if (top.has("scene") && !top.value("scene").IsScalar())
    parser.error(top.value("scene"), "'scene' is a title, got " + describe(top.value("scene")));
  if (!top.has("objects")) {
    parser.error(doc, "a scene file needs 'objects:' (a list of objects)");
  } else {
    const YAML::Node objects = top.value("objects");
    // A null value, from an 'objects:' with nothing after it, passes here without a mistake and
    // leaves the tree without objects.
    if (objects.IsSequence()) {
      for (const auto& o : objects) parser.parseObject(o, scene->tree, -1);
    } else if (!objects.IsNull()) {
      parser.error(objects, "'objects' is a list of objects, got " + describe(objects));
    }
  }
  parser.resolve(scene->tree, scene->tree.roots);
  diag.throwIfAny();
  return scene;
}

// Accepts only scenes of this loader's own type; another kind of ParsedScene is a programming
// error, hence logic_error and not SceneError.
void SceneLoader::instantiate(const engine::ParsedScene& scene, engine::Engine& engine) const {
  const auto* file = dynamic_cast<const ParsedFileScene*>(&scene);
  if (!file) throw std::logic_error("the scene loader was given a scene it did not read");
  buildTree(file->tree, file->tree.roots, engine, nullptr);
}

std::vector<engine::SceneEntry> readSceneList(const std::filesystem::path& file) {
  const std::string fileName = file.string();
  YAML::Node doc;
  try {
    doc = YAML::Load(readFile(file, "scene list"));
  } catch (const YAML::Exception& e) {
    throw SceneError(fileName, e.mark.line + 1, e.msg);
  }
  NoAssets none;
  Diagnostics diag;
  TreeParser p(none, fileName, diag);
  std::vector<engine::SceneEntry> scenes;
  MapReader top(&p, doc, "the scene list", {"scenes"});
  const YAML::Node list = top.value("scenes");
  if (!doc.IsMap() || !top.has("scenes") || !list.IsSequence()) {
    p.error(doc, "the scene list is a map with 'scenes:', a list of {name: ..., file: ...}");
    diag.throwIfAny();
  }
  // A faulty entry is noted and skipped, so one run reports the mistakes of the whole list; the
  // throw after the loop keeps a partial list from being returned.
  for (const auto& item : list) {
    if (!item.IsMap()) {
      p.error(item, "a scene is {name: ..., file: ...}, got " + describe(item));
      continue;
    }
    MapReader entry(&p, item, "a scene", {"name", "file"});
    if (!entry.has("name") || !entry.has("file")) {
      p.error(item, "a scene needs a 'name' and a 'file'");
      continue;
    }
    const YAML::Node name = entry.value("name"), path = entry.value("file");
    if (!name.IsScalar() || name.Scalar().empty()) {
      p.error(name, "'name' is the scene's name, got " + describe(name));
      continue;
    }
    if (!path.IsScalar() || path.Scalar().empty()) {
      p.error(path, "'file' is a scene file, got " + describe(path));
      continue;
    }
    if (std::any_of(scenes.begin(), scenes.end(), [&](auto& s) { return s.name == name.Scalar(); })) {
      p.error(name, "the scene name '" + name.Scalar() + "' is in the list twice");
      continue;
    }
    // Paths count from the list's own folder, not the working folder: 'town.yaml' in
    // assets/scenes/scenes.yaml means assets/scenes/town.yaml.
    std::filesystem::path sceneFile = file.parent_path() / path.Scalar();
    if (!std::filesystem::is_regular_file(sceneFile)) {
      p.error(path, "no scene file '" + sceneFile.string() + "'");
      continue;
    }
    scenes.push_back({name.Scalar(), sceneFile, {}});
  }
  diag.throwIfAny();
  return scenes;
}

// Drops the file name and its folder: /usr/bin/game leaves /usr, which gives
// /usr/share/stopline/assets.
std::filesystem::path installedAssetsDir(const std::filesystem::path& executable) {
  return executable.parent_path().parent_path() / "share" / "stopline" / "assets";
}

std::filesystem::path defaultAssetsDir() {
  // An installed game finds its assets beside its binary (bin/../share/stopline/assets), wherever
  // it was installed and whatever the working folder; a build in the source tree uses the tree's.
  static const std::filesystem::path dir = [] {
    // With the error code passed, a system without /proc does not throw here but falls through to
    // the folder fixed at build time.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      auto installed = installedAssetsDir(self);
      if (std::filesystem::is_directory(installed, ec)) return installed;
    }
    return std::filesystem::path(STOPLINE_ASSETS_DIR);
  }();
  return dir;
}

// Gives the other scenes' files in list order, including those listed before 'first', without the
// file of 'first' itself and without repeats. Files A, B, A, C with first 1 give A, C; an index
// out of range gives an empty list.
std::vector<std::filesystem::path> scenesAfter(const std::vector<engine::SceneEntry>& scenes, int first) {
  std::vector<std::filesystem::path> next;
  if (first < 0 || first >= static_cast<int>(scenes.size())) return next;
  for (int i = 0; i < static_cast<int>(scenes.size()); ++i) {
    const auto& file = scenes[i].file;
    if (i != first && file != scenes[first].file && std::find(next.begin(), next.end(), file) == next.end())
      next.push_back(file);
  }
  return next;
}

GameAssets readGameAssets(const std::filesystem::path& assetsDir, std::optional<int> readAheadAfter) {
  // The scene list first (it is small), so that the scenes read ahead are read as YAML beside
  // the asset files; a mistake in it is still said after the asset files' mistakes.
  std::vector<engine::SceneEntry> scenes;
  std::exception_ptr listFailure;
  try {
    scenes = readSceneList(assetsDir / "scenes" / "scenes.yaml");
  } catch (...) {
    listFailure = std::current_exception();
  }
  std::vector<std::filesystem::path> ahead;
  std::shared_ptr<SceneDocuments> documents;
  // Without an index nothing is read ahead, and 'documents' stays null, which readText allows for.
  if (readAheadAfter && !listFailure) {
    ahead = scenesAfter(scenes, *readAheadAfter);
    documents = std::make_shared<SceneDocuments>(ahead);
  }
  GameAssets game;
  game.library = std::make_shared<AssetLibrary>();
  auto files = yamlFilesIn(assetsDir / "resources");
  auto templates = yamlFilesIn(assetsDir / "templates");
  files.insert(files.end(), templates.begin(), templates.end());
  // Resources and templates go in as one batch, so they can refer to each other across the two
  // folders.
  game.library->loadFiles(files);
  if (listFailure) std::rethrow_exception(listFailure);
  game.scenes = std::move(scenes);
  game.loader = std::make_shared<SceneLoader>(game.library, std::move(documents));
  // Must come after loadFiles: these reads use the library from other threads, so it may no longer
  // change.
  game.loader->readAhead(ahead);
  return game;
}

void addGameAssets(engine::Engine& engine, const GameAssets& assets) {
  assets.library->addTo(engine);
  engine.setSceneList(assets.scenes);
  engine.setSceneSource(assets.loader);
}

// Passes no scene index, so nothing is read ahead and a scene is parsed when it is asked for.
GameAssets loadGameAssets(engine::Engine& engine, const std::filesystem::path& assetsDir) {
  GameAssets game = readGameAssets(assetsDir);
  addGameAssets(engine, game);
  return game;
}

}  // namespace stopline::scene
