/*
 * Turns YAML asset files into named textures, materials, data assets and templates, and adds them
 * to a library that hands them out by name. loadFiles() and loadText() both end in loadSources(),
 * which reads the documents on several threads, claims the names in file order, and then fills
 * textures, the other resources and templates in that order. While this runs, BatchLookup answers
 * name lookups from the batch as well as from the library, so entries may refer to each other
 * whatever their order. Mistakes collect in one Diagnostics, and the library's maps change only
 * after throwIfAny() has passed, so a batch with mistakes adds nothing. Pixel generation and the
 * freeing of the parsed YAML run on threads of their own, which are joined before what they use
 * goes away. The make... functions at the end draw the generated images.
 */
#include "platform/scene/asset_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <fstream>
#include <functional>
#include <thread>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/scene/yaml_util.h"

namespace stopline::scene {

using engine::Material;
using engine::Resource;
using engine::Texture;

namespace {

// A resource that has its name but not yet its fields. `parser` points at the TreeParser of the
// entry's file, owned by loadSources(), so mistakes found later are still reported against the
// right file.
struct StagedResource {
  std::shared_ptr<Resource> resource;
  std::string kind;
  YAML::Node fields;
  TreeParser* parser = nullptr;
};

// A template of the batch and how far it has come. Expanding marks the ones whose objects are
// being parsed right now; meeting one of them again means that it contains itself.
struct StagedTemplate {
  std::shared_ptr<FileTemplate> tmpl;
  YAML::Node node;
  TreeParser* parser = nullptr;
  enum class State { Waiting, Expanding, Done, Failed } state = State::Waiting;
};

// What a batch of asset files sees: the library as loaded so far, plus the batch itself.
class BatchLookup : public AssetLookup {
 public:
  explicit BatchLookup(const AssetLibrary& library) : library_(library) {}

  // Holds the batch's templates too, so a lookup by name finds both; `templates` adds the state
  // needed to expand them.
  std::map<std::string, std::shared_ptr<Resource>, std::less<>> resources;
  std::map<std::string, StagedTemplate, std::less<>> templates;
  std::map<std::string, std::string, std::less<>> definedAt;  // name -> "FILE:LINE"

  std::shared_ptr<Resource> resource(std::string_view name) const override {
    if (auto it = resources.find(name); it != resources.end()) return it->second;
    return library_.find(name);
  }

  // Gives the finished tree of a template, expanding a batch template on first use. That way a
  // template may contain one written further down or in a later file. On failure `whyNot` says
  // why.
  const Tree* templateTree(std::string_view name, std::string& whyNot) const override {
    auto it = templates.find(name);
    if (it == templates.end()) {
      if (const Tree* loaded = library_.templateTree(name, whyNot)) return loaded;
      // The name belongs to something other than a file template, so the library's reason in
      // `whyNot` stands and is not replaced by the "unknown template" text below.
      if (auto r = resource(name); r && !std::dynamic_pointer_cast<FileTemplate>(r)) return nullptr;
      std::vector<std::string> names;
      for (auto& [n, t] : templates) names.push_back(n);
      whyNot = "unknown template '" + std::string(name) + "'" + suggestion(name, names);
      return nullptr;
    }
    // The lookup interface is const, but expanding on demand has to change the entry. The
    // reference stays good through nested expansions because they add nothing to the map.
    auto& staged = const_cast<StagedTemplate&>(it->second);
    if (staged.state == StagedTemplate::State::Waiting) expand(staged);
    switch (staged.state) {
      case StagedTemplate::State::Done: return &staged.tmpl->tree;
      // With A containing B and B containing A, expanding_ is [A, B] when A is asked for again,
      // and the message reads "A -> B -> A".
      case StagedTemplate::State::Expanding:
        whyNot = fmt::format("template '{}' contains a copy of itself ({} -> {})", name,
                             fmt::join(expanding_, " -> "), name);
        return nullptr;
      // Only Failed gets here, as expand() leaves an entry either Done or Failed. The user of the
      // template gets a short pointer, since the mistakes themselves were reported where the
      // template is written.
      default:
        whyNot = "template '" + std::string(name) + "' has mistakes (see its own lines)";
        return nullptr;
    }
  }

  // No name comes twice: claim() refuses a batch name that the library already has.
  std::vector<std::string> names() const override {
    auto out = library_.names();
    for (auto& [n, r] : resources) out.push_back(n);
    return out;
  }

  // Parses the template's object into a fresh tree. Parsing may ask templateTree() for other
  // templates and so come back here, one level deeper for each nested template.
  void expand(StagedTemplate& staged) const {
    // Set before parsing starts; otherwise a template that contains itself would still look
    // Waiting and be expanded without end.
    staged.state = StagedTemplate::State::Expanding;
    expanding_.push_back(staged.tmpl->name);
    Tree tree;
    int root = staged.parser->parseObject(staged.node, tree, -1);
    expanding_.pop_back();
    // The tree starts empty, so a root that was parsed well has index 0. Any other result marks
    // the template as Failed.
    if (root != 0) {
      staged.state = StagedTemplate::State::Failed;
      return;
    }
    staged.parser->resolve(tree, {0}, tree.nodes[0].name);
    staged.tmpl->tree = std::move(tree);
    // AssetLibrary::templateTree() hands out only trees marked ready, so this follows the move of
    // the finished tree.
    staged.tmpl->ready = true;
    staged.state = StagedTemplate::State::Done;
  }

 private:
  const AssetLibrary& library_;
  mutable std::vector<std::string> expanding_;
};

// Reads a size into `out`, which is written only on success. A missing key returns false without a
// message, so callers check it with `require` first; 0 or 8193 is reported here.
bool positiveSize(TreeParser& p, const MapReader& map, std::string_view key, int& out) {
  if (!map.has(key)) return false;
  auto v = readInt(map.value(key));
  if (!v || *v <= 0 || *v > 8192) {
    p.error(map.value(key), fmt::format("'{}' is a size in pixels from 1 to 8192, got {}", key, describe(map.value(key))));
    return false;
  }
  out = *v;
  return true;
}

// Checks a texture's entry. Its pixels (a generated image, a render target's) are left to
// `pixelWork`, which may run on another thread: nothing reads them until the batch is loaded.
void fillTexture(TreeParser& p, Texture& t, const YAML::Node& entry, const YAML::Node& fields,
                 const std::filesystem::path& folder, std::vector<std::function<void()>>& pixelWork) {
  MapReader map(&p, fields, "a Texture",
                {"name", "wrap", "file", "generate", "size", "width", "height", "color", "renderTarget"});
  if (map.has("wrap")) {
    const YAML::Node w = map.value("wrap");
    if (w.IsScalar() && w.Scalar() == "Repeat")
      t.wrap = Texture::Wrap::Repeat;
    else if (w.IsScalar() && w.Scalar() == "Clamp")
      t.wrap = Texture::Wrap::Clamp;
    else
      p.error(w, "'wrap' is Repeat or Clamp, got " + describe(w));
  }
  // Counts the sources given, so that none (0) and a mix such as 'file' with 'generate' (2) are
  // refused by the same test.
  const int sources = (map.has("file") ? 1 : 0) + (map.has("generate") ? 1 : 0) + (map.has("renderTarget") ? 1 : 0);
  if (sources != 1) {
    p.error(entry, "a Texture needs exactly one of 'file', 'generate' or 'renderTarget'");
    return;
  }
  // Reports each key that does not fit the chosen source and then carries on, so that further
  // mistakes in the entry are listed in the same run.
  auto refuse = [&](std::initializer_list<std::string_view> keys, std::string_view why) {
    for (auto key : keys)
      if (map.has(key)) p.error(map.keyNode(key), fmt::format("'{}' does not go with {}", key, why));
  };
  auto require = [&](std::string_view key, std::string_view why) {
    if (map.has(key)) return true;
    p.error(entry, fmt::format("{} needs '{}'", why, key));
    return false;
  };
  if (map.has("file")) {
    refuse({"size", "width", "height", "color"}, "'file'");
    const YAML::Node f = map.value("file");
    if (!f.IsScalar() || f.Scalar().empty()) {
      p.error(f, "'file' is the path of an image, got " + describe(f));
      return;
    }
    std::string whyNot;
    // Images from files are loaded here and not in `pixelWork`, because a failure has to be
    // reported at the entry's line. A relative path starts at the asset file's folder; an absolute
    // one replaces the folder.
    if (!loadImage(t, folder / f.Scalar(), whyNot)) p.error(f, whyNot);
    return;
  }
  int width = 0, height = 0;
  if (map.has("renderTarget")) {
    refuse({"size", "color"}, "'renderTarget'");
    auto b = readBool(map.value("renderTarget"));
    if (!b || !*b) {
      p.error(map.value("renderTarget"), "'renderTarget' is true (or leave it out), got " + describe(map.value("renderTarget")));
      return;
    }
    // Both are asked before the test below, so an entry lacking width and height gets both
    // messages rather than only the first.
    const bool hasWidth = require("width", "a render target"), hasHeight = require("height", "a render target");
    if (!hasWidth || !hasHeight || !positiveSize(p, map, "width", width) || !positiveSize(p, map, "height", height)) return;
    t.renderTarget = true;
    t.width = width;
    t.height = height;
    // The task refers to the texture itself, which the batch keeps alive until the worker has been
    // joined. Its size is set above, before the worker starts, and the target begins as opaque
    // black.
    pixelWork.push_back([&t] { t.pixels.assign(static_cast<std::size_t>(t.width) * t.height, engine::Colour{0, 0, 0, 1}); });
    return;
  }
  const YAML::Node g = map.value("generate");
  // A value that is not a scalar becomes an empty kind, matches none of the names below and ends
  // in the last branch's message.
  const std::string kind = g.IsScalar() ? g.Scalar() : std::string();
  if (kind == "colour-wheel") {
    refuse({"width", "height", "color"}, "'generate: colour-wheel'");
    int size = 0;
    // `size` is copied, since the local is gone when the task runs. The texture's width and height
    // are set by the drawing function too, so they are not valid before the pixel work is done.
    if (require("size", "'generate: colour-wheel'") && positiveSize(p, map, "size", size))
      pixelWork.push_back([&t, size] { makeColourWheel(t, size); });
  } else if (kind == "steering-wheel") {
    refuse({"width", "height", "color"}, "'generate: steering-wheel'");
    int size = 0;
    if (require("size", "'generate: steering-wheel'") && positiveSize(p, map, "size", size))
      pixelWork.push_back([&t, size] { makeSteeringWheel(t, size); });
  } else if (kind == "guide-arrow") {
    refuse({"width", "height", "color"}, "'generate: guide-arrow'");
    int size = 0;
    if (require("size", "'generate: guide-arrow'") && positiveSize(p, map, "size", size))
      pixelWork.push_back([&t, size] { makeGuideArrow(t, size); });
  } else if (kind == "road-ns" || kind == "road-ew") {
    refuse({"width", "height", "color"}, "'generate: " + kind + "'");
    int size = 0;
    if (require("size", "'generate: " + kind + "'") && positiveSize(p, map, "size", size))
      pixelWork.push_back([&t, size, northSouth = kind == "road-ns"] { makeRoadLines(t, size, northSouth); });
  } else if (kind == "solid") {
    refuse({"size"}, "'generate: solid'");
    const bool hasWidth = require("width", "'generate: solid'"), hasHeight = require("height", "'generate: solid'"),
               hasColour = require("color", "'generate: solid'");
    if (!hasWidth || !hasHeight || !hasColour || !positiveSize(p, map, "width", width) || !positiveSize(p, map, "height", height)) return;
    auto c = readColour(map.value("color"));
    if (!c) {
      p.error(map.value("color"), "'color' is [r, g, b] or [r, g, b, a], each from 0 to 1, got " + describe(map.value("color")));
      return;
    }
    t.width = width;
    t.height = height;
    // The colour is copied into the task because `c` ends with this function, long before the
    // worker may get to it.
    pixelWork.push_back([&t, colour = *c] { t.pixels.assign(static_cast<std::size_t>(t.width) * t.height, colour); });
  } else {
    p.error(g, "'generate' is colour-wheel, steering-wheel, guide-arrow, road-ns, road-ew or solid, got " + describe(g));
  }
}

// Runs after the textures' entries have been checked, but possibly while their pixels are still
// being drawn. It therefore only stores a pointer to a texture and reads neither its size nor its
// pixels.
void fillMaterial(TreeParser& p, const AssetLookup& lookup, Material& m, const YAML::Node& fields) {
  MapReader map(&p, fields, "a Material", {"name", "color", "mainTexture", "colours", "worldTile", "shading"});
  if (map.has("shading")) {
    const YAML::Node v = map.value("shading");
    if (v.IsScalar() && (v.Scalar() == "flat" || v.Scalar() == "smooth"))
      m.flatShading = v.Scalar() == "flat";
    else
      p.error(v, "'shading' is flat or smooth, got " + describe(v));
  }
  if (map.has("worldTile")) {
    auto v = readFloat(map.value("worldTile"));
    if (!v || *v < 0)
      p.error(map.value("worldTile"), "'worldTile' is a length in metres, 0 or more, got " + describe(map.value("worldTile")));
    else
      m.worldTile = *v;
  }
  if (map.has("color")) {
    if (auto c = readColour(map.value("color")))
      m.color = *c;
    else
      p.error(map.value("color"), "'color' is [r, g, b] or [r, g, b, a], each from 0 to 1, got " + describe(map.value("color")));
  }
  if (map.has("mainTexture")) {
    const YAML::Node v = map.value("mainTexture");
    // An explicit null is accepted and leaves the material's texture as it was created.
    if (!v.IsNull()) {
      auto r = v.IsScalar() ? lookup.resource(v.Scalar()) : nullptr;
      auto texture = std::dynamic_pointer_cast<Texture>(r);
      // This test comes first: `r` is null for a list or map as well, which would otherwise be
      // reported as an unknown resource.
      if (!v.IsScalar())
        p.error(v, "'mainTexture' is the name of a Texture, got " + describe(v));
      else if (!r)
        p.error(v, "unknown resource '" + v.Scalar() + "' for Material.mainTexture" + suggestion(v.Scalar(), lookup.names()));
      else if (!texture)
        p.error(v, "Material.mainTexture expects a Texture, but '" + v.Scalar() + "' is a " + resourceKind(*r));
      else
        m.mainTexture = texture;
    }
  }
  if (map.has("colours")) {
    const YAML::Node colours = map.value("colours");
    if (!colours.IsMap()) {
      p.error(colours, "'colours' maps property names to colours, got " + describe(colours));
    } else {
      // Unlike a material's own keys, these names are free: each becomes a key of m.colours. A bad
      // colour is reported and the remaining ones are still read.
      MapReader props(&p, colours, "'colours'");
      for (const auto& [key, keyNode, value] : props.entries()) {
        if (auto c = readColour(value))
          m.colours[key] = *c;
        else
          p.error(value, "colour '" + key + "' is [r, g, b] or [r, g, b, a], each from 0 to 1, got " + describe(value));
      }
    }
  }
}

// Fills a registered kind of resource through its field descriptions, so a new kind needs no code
// here. Each field is handled on its own, and a mistake in one does not hide those in the next.
void fillDataAsset(TreeParser& p, const engine::ResourceTypeInfo& info, Resource& r, const YAML::Node& fields) {
  MapReader map(&p, fields, info.name);
  std::vector<std::string> names;
  for (auto& f : info.fields) names.push_back(f.info.name);
  for (const auto& [key, keyNode, value] : map.entries()) {
    // The name was already read and set when the entry was staged.
    if (key == "name") continue;
    const engine::ResourceField* field = info.field(key);
    if (!field) {
      p.error(keyNode, info.name + " has no field '" + key + "'" + suggestion(key, names));
      continue;
    }
    ValuePlan plan;
    if (!p.parseValue(field->info, info.name + "." + key, value, plan, false, lineOf(keyNode))) continue;
    // A setter may refuse a value by throwing. That becomes a message at the value's line instead
    // of ending the whole load.
    try {
      field->set(r, valueOf(plan, {}, {}));
    } catch (const std::exception& e) {
      p.error(value, e.what());
    }
  }
}

// Reads the bytes unchanged. A file that cannot be read throws at once instead of joining the list
// of mistakes, and as loadFiles() reads all its files first, nothing has been parsed by then.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file.string(), 1, "cannot read the file");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file's text as YAML, or where and why it is not.
struct ReadDocument {
  YAML::Node node;
  int errorLine = 0;  // 1-based; 0: read
  std::string error;
  std::exception_ptr failure;  // anything else (out of memory): rethrown on the caller's thread
};

// The files' texts read as YAML, several at a time on their own threads (each document is
// independent of the others); what they mean is checked afterwards in file order, so the
// mistakes are listed in the same order whatever thread read a file.
std::vector<ReadDocument> readDocuments(const std::vector<AssetLibrary::Source>& sources) {
  // Sized up front and not resized afterwards: each thread writes only the element of the document
  // it took, so no lock is needed.
  std::vector<ReadDocument> documents(sources.size());
  auto readOne = [&](std::size_t s) {
    try {
      documents[s].node = YAML::Load(sources[s].text);
    } catch (const YAML::Exception& e) {
      documents[s].errorLine = e.mark.line + 1;
      documents[s].error = e.msg;
    } catch (...) {
      // An exception that left a helper thread would end the program, so it is kept for
      // loadSources() to rethrow.
      documents[s].failure = std::current_exception();
    }
  };
#ifdef __EMSCRIPTEN__
  const std::size_t threads = 1;  // the page's few workers are kept for the game's own
#else
  // This count includes the calling thread. Ten files on an eight-core machine give 4, two files
  // give 2; hardware_concurrency() may return 0 for "unknown", which counts as 1.
  const std::size_t threads = std::min<std::size_t>({sources.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
#endif
  // The longest texts first, so that the last one to start is a short one.
  std::vector<std::size_t> order(sources.size());
  for (std::size_t s = 0; s < order.size(); ++s) order[s] = s;
  // Sorts indices, not sources, so each document keeps its place in the result. Texts of 5, 90 and
  // 20 bytes are read in the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sources[a].text.size() > sources[b].text.size(); });
  // Hands out positions in `order`. The increment is atomic, so no two threads get the same one,
  // and a thread stops once its number is past the end.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < order.size(); i = next++) readOne(order[i]);
  };
  std::vector<std::thread> helpers;
  try {
    // Starts at 1 because the calling thread does its share below.
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // no more threads to be had: the ones there are read the rest
  }
  // Reads alongside the helpers, so the work gets done even when no helper could be started.
  work();
  // The helpers use this function's locals by reference, so they have to end before it returns.
  for (auto& h : helpers) h.join();  // their documents are complete
  return documents;
}

// Runs the textures' pixel work on a thread of its own (where there is one to be had) while
// the batch goes on; finish(), or leaving, waits for it.
class PixelWorker {
 public:
  // Covers the way out through an exception: destroying a std::thread that is still joinable would
  // end the program. A failure kept in failure_ is dropped here, as a destructor is no place to
  // throw it.
  ~PixelWorker() {
    if (thread_.joinable()) thread_.join();
  }
  // `work` is used by reference from the other thread, so it must neither change nor go away
  // before finish() or the destructor has joined.
  void start(const std::vector<std::function<void()>>& work) {
#ifndef __EMSCRIPTEN__
    try {
      thread_ = std::thread([this, &work] {
        try {
          for (const auto& w : work) w();
        } catch (...) {
          // Written by the worker and read only after the join in finish(), which is what makes it
          // visible there without a lock.
          failure_ = std::current_exception();  // out of memory: said on the loading thread
        }
      });
      return;
    } catch (const std::system_error&) {
      // no thread to be had: done here
    }
#endif
    // Done on the calling thread, so an exception leaves start() directly rather than waiting for
    // finish().
    for (const auto& w : work) w();
  }
  void finish() {
    if (thread_.joinable()) thread_.join();
    // The stored exception is cleared as it is thrown, so a second finish() would not throw it
    // again.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::thread thread_;
  std::exception_ptr failure_;
};

}  // namespace

void AssetLibrary::loadFiles(const std::vector<std::filesystem::path>& files) {
  std::vector<Source> sources;
  // Each file brings its own folder, against which its image paths are resolved. All the files
  // form one batch and may refer to each other in either direction.
  for (const auto& f : files) sources.push_back({f.string(), readFile(f), f.parent_path()});
  loadSources(sources);
}

// A batch of one source. `fileName` only names the text in messages; image paths start at
// `folder`.
void AssetLibrary::loadText(std::string_view text, const std::string& fileName, const std::filesystem::path& folder) {
  loadSources({{fileName, std::string(text), folder}});
}

AssetLibrary::~AssetLibrary() {
  // A joinable thread must not be destroyed, so the last batch's freeing is waited for.
  if (freeing_.joinable()) freeing_.join();
}

// Loads a batch as a whole or not at all. Names are claimed first, then contents are filled in,
// then mistakes are thrown together, and only after that does the library change.
void AssetLibrary::loadSources(const std::vector<Source>& sources) {
  // freeing_ is assigned again at the end, and assigning to a thread that is still joinable ends
  // the program.
  if (freeing_.joinable()) freeing_.join();
  Diagnostics diag;
  BatchLookup batch(*this);
  // Held by pointer so that a parser keeps its address while the vector grows; the staged entries
  // point at them.
  std::vector<std::unique_ptr<TreeParser>> parsers;
  std::vector<StagedResource> staged;
  std::vector<std::string> templateOrder;
  std::vector<std::pair<std::string, std::string>> order;  // (name, kind) in file order
  std::vector<std::size_t> sourceOf;                        // of each staged resource

  // Reserves a name for the batch or reports where it is taken. Resources and templates share one
  // set of names, so a Material and a template cannot both be called "road". Callers claim last,
  // after their other checks, so a refused entry does not occupy a name.
  auto claim = [&](TreeParser& p, const YAML::Node& at, const std::string& name) {
    if (byName_.count(name)) {
      p.error(at, "resource '" + name + "' is already loaded");
      return false;
    }
    if (auto it = batch.definedAt.find(name); it != batch.definedAt.end()) {
      p.error(at, "resource '" + name + "' is defined twice (first at " + it->second + ")");
      return false;
    }
    batch.definedAt[name] = p.file() + ":" + std::to_string(lineOf(at));
    return true;
  };

  std::vector<ReadDocument> documents = readDocuments(sources);
  for (std::size_t s = 0; s < sources.size(); ++s) {
    parsers.push_back(std::make_unique<TreeParser>(batch, sources[s].fileName, diag));
    TreeParser& p = *parsers.back();
    // Handled in file order, whichever thread met it. Unlike a YAML mistake, which is listed while
    // the next file goes on, such a failure ends the load.
    if (documents[s].failure) std::rethrow_exception(documents[s].failure);
    if (documents[s].errorLine) {
      p.error(documents[s].errorLine, documents[s].error);
      continue;
    }
    const YAML::Node doc = documents[s].node;
    if (!doc.IsMap()) {
      p.error(doc, "an asset file is a map with 'resources:' and/or 'templates:'");
      continue;
    }
    MapReader top(&p, doc, "an asset file", {"resources", "templates"});
    if (top.has("resources")) {
      const YAML::Node list = top.value("resources");
      // A key with nothing under it is null and counts as an empty list.
      if (!list.IsSequence() && !list.IsNull()) p.error(list, "'resources' is a list of '- Kind: {name: ..., ...}'");
      if (list.IsSequence())
        for (const auto& item : list) {
          // The single key is the kind and its value the fields. The size is checked before
          // begin() is used, so an empty map is refused without looking at an entry it does not
          // have.
          const bool single = item.IsMap() && item.size() == 1;
          if (!single || !item.begin()->first.IsScalar() || !item.begin()->second.IsMap()) {
            p.error(item, "a resource is written '- Kind: {name: ..., ...}', got " + describe(item));
            continue;
          }
          const YAML::Node kindNode = item.begin()->first;
          const YAML::Node fields = item.begin()->second;
          const std::string kind = kindNode.Scalar();
          std::shared_ptr<Resource> r;
          if (kind == "Texture") {
            r = std::make_shared<Texture>();
          } else if (kind == "Material") {
            r = std::make_shared<Material>();
          } else if (kind == "Template") {
            p.error(kindNode, "templates are written under 'templates:'");
            // A registered type that has no `create` cannot be made from a file and is reported
            // like an unknown kind.
            continue;
          } else if (auto* info = engine::TypeRegistry::instance().findResource(kind); info && info->create) {
            r = info->create();
          } else {
            p.error(kindNode, "unknown resource kind '" + kind + "' (Texture, Material, or a registered data asset)");
            continue;
          }
          MapReader named(nullptr, fields);
          const YAML::Node name = named.value("name");
          if (!named.has("name") || !name.IsScalar() || name.Scalar().empty()) {
            // Points at the name when there is one that cannot be used, otherwise at the whole
            // entry.
            p.error(named.has("name") ? name : item, "a resource needs a 'name'");
            continue;
          }
          if (!claim(p, name, name.Scalar())) continue;
          r->name = name.Scalar();
          batch.resources[r->name] = r;
          // Filling waits until all files have been walked, because a field may name something
          // defined further on.
          staged.push_back({r, kind, fields, &p});
          // Runs in step with `staged`: entry i of one belongs to entry i of the other, so the two
          // must be appended together. It leads to the folder for a texture's image path.
          sourceOf.push_back(s);
          order.emplace_back(r->name, kind);
        }
    }
    if (top.has("templates")) {
      const YAML::Node list = top.value("templates");
      if (!list.IsSequence() && !list.IsNull()) p.error(list, "'templates' is a list of objects");
      if (list.IsSequence())
        for (const auto& item : list) {
          MapReader named(nullptr, item);
          const YAML::Node name = named.value("name");
          if (!item.IsMap() || !named.has("name") || !name.IsScalar() || name.Scalar().empty()) {
            p.error(item, "a template is an object with a 'name' (its name), got " + describe(item));
            continue;
          }
          if (!claim(p, name, name.Scalar())) continue;
          auto t = std::make_shared<FileTemplate>();
          t->name = name.Scalar();
          batch.resources[t->name] = t;
          // Entered under both maps: `resources` for lookups by name, `templates` for the
          // expansion state.
          batch.templates[t->name] = StagedTemplate{t, item, &p};
          templateOrder.push_back(t->name);
          order.emplace_back(t->name, "Template");
        }
    }
  }

  // Every name exists now, so the entries can refer to each other. Textures first: materials
  // show them. Their pixels are made beside the rest of the batch's work.
  std::vector<std::function<void()>> pixelWork;
  // Declared after `pixelWork`, `staged` and `batch`, so it is destroyed before them. If something
  // below throws, its destructor joins the worker while the tasks and textures still exist.
  PixelWorker pixels;
  // Pass 0 takes the textures and collects their pixel tasks; pass 1 takes everything else. The
  // worker starts in between, when the list of tasks is complete and no longer changes.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) pixels.start(pixelWork);
    for (std::size_t i = 0; i < staged.size(); ++i) {
      auto& e = staged[i];
      const bool texture = e.kind == "Texture";
      // In pass 0 this skips what is not a texture, in pass 1 what is.
      if ((pass == 0) != texture) continue;
      if (texture)
        fillTexture(*e.parser, static_cast<Texture&>(*e.resource), e.fields, e.fields, sources[sourceOf[i]].folder,
                    pixelWork);
      else if (e.kind == "Material")
        fillMaterial(*e.parser, batch, static_cast<Material&>(*e.resource), e.fields);
      else
        fillDataAsset(*e.parser, *engine::TypeRegistry::instance().findResource(e.kind), *e.resource, e.fields);
    }
  }
  for (const auto& name : templateOrder) {
    auto& t = batch.templates.at(name);
    // One that an earlier template contains has been expanded by then, or has failed, and must not
    // be parsed a second time.
    if (t.state == StagedTemplate::State::Waiting) batch.expand(t);
  }
  // Comes before the library is touched, so what it publishes has its pixels. A failure of the
  // worker is thrown here, ahead of any listed mistakes.
  pixels.finish();
  diag.throwIfAny();

  // Keeps the order in which names were claimed: file by file, and within a file the resources
  // before the templates. addTo() later follows the same order.
  for (const auto& [name, kind] : order) {
    auto r = batch.resources.at(name);
    byName_[name] = r;
    order_.push_back(r);
    if (auto t = std::dynamic_pointer_cast<FileTemplate>(r)) templates_[name] = t;
  }

  // What the batch holds is in the library now. The files' YAML (every reference to it) is
  // freed on a thread of its own, so that whoever waits for the library goes on.
  struct Read {
    std::vector<ReadDocument> documents;
    std::vector<StagedResource> staged;
    std::map<std::string, StagedTemplate, std::less<>> templates;
  };
  // The templates here share their FileTemplate objects with the library, so dropping these
  // entries frees the YAML nodes but not the expanded trees.
  auto read = std::make_unique<Read>(Read{std::move(documents), std::move(staged), std::move(batch.templates)});
#ifndef __EMSCRIPTEN__
  try {
    // Ownership moves into the thread, which touches nothing of the library. The next
    // loadSources() or the destructor joins it.
    freeing_ = std::thread([read = std::move(read)]() mutable { read.reset(); });
  } catch (const std::system_error&) {
    // no thread to be had: freed here
  }
#endif
}

// Adds a resource made in code. Mistakes are thrown at once, as there is no file line to report.
// It is not entered in templates_, so templateTree() answers its name with a reason instead of a
// tree.
void AssetLibrary::add(std::shared_ptr<Resource> resource) {
  if (!resource || resource->name.empty()) throw std::invalid_argument("a resource needs a name");
  if (byName_.count(resource->name)) throw std::invalid_argument("resource '" + resource->name + "' is already loaded");
  byName_[resource->name] = resource;
  order_.push_back(resource);
}

std::shared_ptr<Resource> AssetLibrary::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Null both for an unknown name and for a resource that is not a template.
std::shared_ptr<const engine::Template> AssetLibrary::findTemplate(std::string_view name) const {
  return std::dynamic_pointer_cast<const engine::Template>(find(name));
}

void AssetLibrary::addTo(engine::Engine& engine) const {
  for (const auto& r : order_) engine.addResource(r);
}

// The returned tree belongs to the library's template, so the pointer is good only as long as that
// template lives. `whyNot` is written only when the result is null.
const Tree* AssetLibrary::templateTree(std::string_view name, std::string& whyNot) const {
  if (auto it = templates_.find(name); it != templates_.end() && it->second->ready) return &it->second->tree;
  if (auto r = find(name)) {
    whyNot = "'" + std::string(name) + "' is a " + resourceKind(*r) + ", not a template written in a file";
    return nullptr;
  }
  std::vector<std::string> names;
  for (auto& [n, t] : templates_) names.push_back(n);
  whyNot = "unknown template '" + std::string(name) + "'" + suggestion(name, names);
  return nullptr;
}

std::vector<std::string> AssetLibrary::names() const {
  std::vector<std::string> out;
  for (auto& [n, r] : byName_) out.push_back(n);
  return out;
}

// ---- textures -------------------------------------------------------------------------------

void makeSteeringWheel(Texture& t, int size) {
  // Works in units of the wheel's radius, from -1 to 1 with the centre at 0, so the shape is the
  // same at any size. What no test below matches stays transparent.
  t.width = size;
  t.height = size;
  t.pixels.assign(static_cast<std::size_t>(size) * size, engine::Colour{0, 0, 0, 0});
  const engine::Colour rim{0.12f, 0.12f, 0.14f, 0.92f}, grip{0.85f, 0.2f, 0.15f, 0.95f}, hub{0.3f, 0.31f, 0.34f, 0.95f};
  const float c = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Measured at the pixel's centre: with size 256, column 0 gives (0.5 - 128) / 128, about
      // -0.996.
      const float dx = (x + 0.5f - c) / c, dy = (y + 0.5f - c) / c;
      const float r = std::sqrt(dx * dx + dy * dy);
      engine::Colour& px = t.pixels[static_cast<std::size_t>(y) * size + x];
      // |dx| < 0.12 sets the width of the mark; the dy test only tells the top of the rim from the
      // bottom. Of the spokes, one band from dy -0.09 to 0.05 makes the left and right ones, and
      // |dx| < 0.08 below the centre makes the third.
      if (r <= 1 && r >= 0.78f) px = (dy > 0.93f * r && std::fabs(dx) < 0.12f) ? grip : rim;  // the rim, marked at the top
      else if (r < 0.22f) px = hub;
      else if (r < 0.78f && ((dy < 0.05f && std::fabs(dy) < 0.09f) || (dy < 0 && std::fabs(dx) < 0.08f))) px = hub;  // three spokes
    }
}

// An arrow pointing up (to higher rows): a head and a shaft in yellow with a dark rim.
void makeGuideArrow(Texture& t, int size) {
  t.width = size;
  t.height = size;
  // Drawing happens after the entry has been checked, so this replaces a 'wrap' given there.
  t.wrap = Texture::Wrap::Clamp;
  t.pixels.assign(static_cast<std::size_t>(size) * size, engine::Colour{0, 0, 0, 0});
  const engine::Colour fill{1, 0.8f, 0.08f, 1}, rim{0.12f, 0.08f, 0.02f, 0.95f};
  // How far inside the arrow a point is (negative: outside), in half-sizes.
  auto inside = [](float u, float v) {
    // The head: apex (0, 0.92), base corners (±0.78, 0.02); the shaft: |u| < 0.3 down to -0.9.
    const float nx = 0.9f, ny = 0.78f, nl = std::sqrt(nx * nx + ny * ny);  // the side's inward normal
    // Distance from the slanted side, with |u| covering left and right at once. At (0, 0.5) it is
    // 0.78 * 0.42 / 1.191, about 0.275.
    const float side = ((-nx * std::fabs(u)) - ny * (v - 0.92f)) / nl;
    const float head = std::min(side, v - 0.02f);
    const float shaft = std::min({0.3f - std::fabs(u), v + 0.9f, 0.1f - v});
    // Within a shape the nearest edge counts, hence the minimum above; a point in either shape is
    // in the arrow, hence the maximum.
    return std::max(head, shaft);
  };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
      const float d = inside(u, v);
      engine::Colour& px = t.pixels[static_cast<std::size_t>(y) * size + x];
      // The outer 0.07 of the shape is the dark rim. The point (0, 0.5) has d of about 0.275 and
      // is filled; (0.7, 0.1) has about 0.008 and is rim.
      if (d >= 0.07f) px = fill;
      else if (d >= 0) px = rim;
    }
}

// One tile of a two-lane road's markings, for a road as wide as the tile laid on with
// `worldTile`: the tile's edges are the road's centre line (dashed), its edge lines lie 0.5 m
// inside the road's sides. Transparent elsewhere, over the asphalt's colour. `northSouth`:
// the lines run along the tile's rows (a road along z); otherwise along its columns.
void makeRoadLines(Texture& t, int size, bool northSouth) {
  t.width = size;
  t.height = size;
  // The pattern relies on repeating: each tile edge carries half of the centre line, and the
  // neighbouring tile supplies the other half.
  t.wrap = Texture::Wrap::Repeat;
  t.pixels.assign(static_cast<std::size_t>(size) * size, engine::Colour{1, 1, 1, 0});
  const engine::Colour white{0.95f, 0.95f, 0.92f, 1};
  const float line = 0.014f;  // of the tile: about 0.17 m on a 12 m road
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // a: across the road (0 and 1 are the centre line), b: along it.
      const float a = (northSouth ? x + 0.5f : y + 0.5f) / size;
      const float b = (northSouth ? y + 0.5f : x + 0.5f) / size;
      // Folds the tile so that both edges count as the centre line: a = 0.99 gives 0.01. The
      // largest value, 0.5, is the side of the road.
      const float fromCentre = std::min(a, 1 - a);
      // Four dashes to a tile, each followed by a gap of the same length: b from 0 to 0.125 is
      // painted, 0.125 to 0.25 is not. On a 12 m tile that is 1.5 m each.
      const bool dash = fromCentre < line / 2 && std::fmod(b * 4, 1.0f) < 0.5f;
      // 0.5 - 0.5 / 12 is about 0.458, which is 5.5 m from the centre on a 12 m road. The 12 is
      // fixed, so on another width the margin scales along: 0.25 m on a 6 m road.
      const bool edge = std::fabs(fromCentre - (0.5f - 0.5f / 12)) < line / 2;
      if (dash || edge) t.pixels[static_cast<std::size_t>(y) * size + x] = white;
    }
}

// The angle gives the hue, with red to the right (column side) and yellow-green towards higher
// rows; the distance from the centre gives the saturation, from white to the full colour at the
// rim.
void makeColourWheel(Texture& t, int size) {
  t.width = size;
  t.height = size;
  t.pixels.assign(static_cast<std::size_t>(size) * size, engine::Colour{0, 0, 0, 0});
  const float centre = size / 2.0f, radius = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
      const float r = std::sqrt(dx * dx + dy * dy) / radius;
      // Leaves the corners outside the circle transparent.
      if (r > 1) continue;
      float hue = std::atan2(dy, dx) * 180.0f / 3.14159265f;
      // atan2 gives -180 to 180 degrees; the lower half is moved up so that hues run from 0 to
      // 360.
      if (hue < 0) hue += 360;
      // HSV with value 1: a hue sector, blended towards white as saturation falls.
      const float h = hue / 60.0f;
      const float f = h - std::floor(h);
      // `p` is the weakest channel, `q` falls and `u` rises across the sector. At the centre s is
      // 0 and all three are 1, which makes white.
      const float s = r, p = 1 - s, q = 1 - s * f, u = 1 - s * (1 - f);
      float rgb[3];
      // Hue 90 at the rim has h = 1.5, so sector 1 with f = 0.5 gives (0.5, 1, 0). The remainder
      // matters when a tiny negative angle plus 360 rounds to exactly 360: h is then 6 and wraps
      // to sector 0, red.
      switch (static_cast<int>(h) % 6) {
        case 0: rgb[0] = 1, rgb[1] = u, rgb[2] = p; break;
        case 1: rgb[0] = q, rgb[1] = 1, rgb[2] = p; break;
        case 2: rgb[0] = p, rgb[1] = 1, rgb[2] = u; break;
        case 3: rgb[0] = p, rgb[1] = q, rgb[2] = 1; break;
        case 4: rgb[0] = u, rgb[1] = p, rgb[2] = 1; break;
        default: rgb[0] = 1, rgb[1] = p, rgb[2] = q; break;
      }
      t.pixels[static_cast<std::size_t>(y) * size + x] = {rgb[0], rgb[1], rgb[2], 1};
    }
}

}  // namespace stopline::scene
