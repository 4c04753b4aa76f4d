/*
 * Owns the game world and runs it one frame at a time. createObject() and templates build objects,
 * enterWorld() makes them live and wakes their scripts, and frame() gives clocks, queued
 * callbacks, physics, scripts, sequences and the GUI their turns in a fixed order. destroy() and
 * loadScene() only leave a request, which frame() carries out at its end, so plain pointers stay
 * good while the frame's script phases run. Handlers can change the world under a loop, so the
 * loops that call them walk snapshots, weak references or fixed counts and check state again
 * before a call.
 */
#include "platform/engine/engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "platform/engine/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"

namespace stopline::engine {

// `ended` and `running` are separate because a sequence can be ended from inside its own body, for
// example by switching off its owner. Its state cannot be dropped while it runs, so it is only
// marked, and resume() drops it once control comes back.
struct Engine::RunningSequence {
  Ref<Script> script;
  ObjectRef owner;
  std::string handler;  // "sequence Loading", for error lines
  Sequence sequence;
  bool running = false;
  bool ended = false;
};

// `at` is in game time, so a call does not come closer while the time scale is 0. `afterFrame` is
// the frame that asked for it; the call runs in a later one.
struct Engine::DelayedCall {
  Ref<Script> script;
  std::string handler;
  double at = 0;
  uint64_t afterFrame = 0;
  std::function<void()> call;
  bool ended = false;
};

// `parsed` is null for a scene built by code and for a plain loadScene(), whose file is parsed
// only at the switch. `load` is set only for a background load, which is told when the switch is
// done.
struct Engine::PendingScene {
  int buildIndex = -1;
  std::shared_ptr<const ParsedScene> parsed;
  std::shared_ptr<SceneLoad> load;
};

namespace detail {
SlotTable<Object>& objectSlots() {
  static SlotTable<Object> table;
  return table;
}
SlotTable<Component>& componentSlots() {
  static SlotTable<Component> table;
  return table;
}
double gameTimeNow() { return engine().time().time; }
double realTimeNow() { return engine().time().realTime; }
uint64_t frameNow() { return engine().time().frameCount; }
}  // namespace detail

Engine& engine() {
  static Engine instance;
  return instance;
}

Engine::Engine() : prefs_(PreferenceStore::inMemory()), audio_(std::make_unique<Audio>()) {
  // The slot tables must outlive the engine, whose destructor releases the slots of the objects
  // still alive at exit: statics are destroyed in the reverse order of their construction, so
  // they are constructed here, before the engine is complete.
  detail::objectSlots();
  detail::componentSlots();
}

Engine::~Engine() { destroyAllSilently(); }

// Runs no deactivation handlers. Sequences and delayed calls go first, so whatever they hold is
// destroyed while the objects still exist. The slots are released before the objects are deleted,
// and null entries are skipped because `objects_` is indexed by slot and keeps gaps.
void Engine::destroyAllSilently() {
  sequences_.clear();
  delayed_.clear();
  for (auto& o : objects_) {
    if (!o) continue;
    for (auto& c : o->components_) detail::componentSlots().release(c->id_);
    detail::objectSlots().release(o->id_);
  }
  objects_.clear();
  roots_.clear();
  scripts_.clear();
}

void Engine::reset() {
  // Waits for background parses, so that none is still running on its thread when the state below
  // is cleared.
  for (auto& load : loads_)
    if (load->parsing_.valid()) load->parsing_.wait();
  destroyAllSilently();
  time_ = Time{};
  screen_ = Screen{};
  input_ = Input{};
  gui_.clear();
  mainThread_.clear();
  pendingDestroy_.clear();
  uiEvents_.clear();
  uiEventsRun_ = 0;
  triggerEntries_.clear();
  systems_.clear();
  componentListeners_.clear();
  // Repeats counted but not yet written are dropped here without their summary line.
  repeats_.clear();
  targetFrameRate_ = 0;
  scenes_.clear();
  source_.reset();
  pendingScene_.reset();
  loads_.clear();
  activeSceneName_.clear();
  activeSceneIndex_ = -1;
  sceneId_ = 0;
  waitForLoads_ = false;
  physicsAccumulator_ = 0;
  resources_.clear();
  prefs_ = PreferenceStore::inMemory();
  audio_ = std::make_unique<Audio>();
  // Cleared after the systems and component listeners: installAnimation() captures a plain
  // reference into its service in both, so the service has to outlast them.
  services_.clear();
  quitRequested_ = false;
}

void Engine::setPrefs(std::unique_ptr<PreferenceStore> prefs) { prefs_ = std::move(prefs); }

// ---- errors ---------------------------------------------------------------------------------

void Engine::reportError(const Component* component, std::string_view handler, std::string_view what) {
  if (component)
    logHandlerError(fmt::format("{} on '{}', {}: {}", component->typeName(), component->object().path(), handler, what));
  else
    logHandlerError(fmt::format("{}: {}", handler, what));
}

void Engine::reportScriptError(const Component* component, std::string_view handler, const ScriptError& error) {
  const FieldLabel& l = error.label();
  // The label names the component that owns the field behind the error, by slot and generation;
  // generation 0 means no owner. An owner that is gone gives null, and the error is reported under
  // the running component alone. When another component's field failed, the line names that owner
  // first and then the component whose handler ran.
  const Component* owner = l.ownerGeneration ? detail::componentSlots().get(l.ownerSlot, l.ownerGeneration) : nullptr;
  if (owner && owner != component) {
    if (component)
      logHandlerError(fmt::format("{} on '{}', {} of {} on '{}': {}", owner->typeName(), owner->object().path(), handler,
                                  component->typeName(), component->object().path(), error.what()));
    else
      logHandlerError(fmt::format("{} on '{}', {}: {}", owner->typeName(), owner->object().path(), handler, error.what()));
    return;
  }
  reportError(component, handler, error.what());
}

// A handler that fails the same way frame after frame (an every-frame handler with a missing
// reference) would write a line each frame: the first goes to the log, the repeats are counted
// and written as one line when they stop or every few seconds.
namespace {
// A line's kind: the line with every number (sign, digits, decimal point) as '#'.
std::string kindOfLine(std::string_view line) {
  std::string kind;
  kind.reserve(line.size());
  // "x is -3.5 after 12 steps." becomes "x is # after # steps.": a sign or a dot belongs to a
  // number only when a digit follows it, so the full stop stays. Lines that differ only in their
  // numbers thus count as the same error.
  for (std::size_t i = 0; i < line.size();) {
    auto digit = [&](std::size_t at) { return at < line.size() && line[at] >= '0' && line[at] <= '9'; };
    std::size_t j = i;
    if ((line[j] == '-' || line[j] == '+') && digit(j + 1)) ++j;
    if (!digit(j)) {
      kind += line[i++];
      continue;
    }
    while (digit(j) || (line[j] == '.' && digit(j + 1))) ++j;
    kind += '#';
    i = j;
  }
  return kind;
}
}  // namespace

void Engine::logHandlerError(const std::string& line) {
  constexpr double kRepeatSummarySeconds = 5;
  std::string kind = kindOfLine(line);
  auto it = repeats_.find(kind);
  // A line counts as a repeat when its kind came in this frame or the one before. An error first
  // seen in frame 10 is logged, in frame 11 it is only counted, and after five real seconds one
  // line gives the count, which starts again from 0.
  if (it != repeats_.end() && it->second.lastFrame + 1 >= time_.frameCount) {
    it->second.lastFrame = time_.frameCount;
    it->second.last = line;
    ++it->second.again;
    if (time_.realTime - it->second.summarisedAt >= kRepeatSummarySeconds) {
      log::errorf("{} (again {} {})", line, it->second.again, it->second.again == 1 ? "time" : "times");
      it->second.again = 0;
      it->second.summarisedAt = time_.realTime;
    }
    return;
  }
  log::errorf("{}", line);
  repeats_[std::move(kind)] = Repeat{time_.frameCount, 0, time_.realTime, line};
}

void Engine::flushRepeats(bool all) {
  for (auto it = repeats_.begin(); it != repeats_.end();) {
    // An error last seen in frame 10 is kept at the end of frame 10 and removed at the end of
    // frame 11. One that never repeated leaves without a line, since its only occurrence is
    // already in the log.
    if (!all && it->second.lastFrame >= time_.frameCount) {  // it came this frame: it goes on
      ++it;
      continue;
    }
    if (it->second.again > 0)
      log::errorf("{} (again {} {})", it->second.last, it->second.again, it->second.again == 1 ? "time" : "times");
    it = repeats_.erase(it);
  }
}

// ---- objects --------------------------------------------------------------------------------

Object& Engine::createObject(std::string name, Object* parent) {
  auto owned = std::unique_ptr<Object>(new Object(*this));
  Object& o = *owned;
  o.name_ = std::move(name);
  o.id_ = detail::objectSlots().insert(&o);
  // The position in `objects_` is the slot index, which lets releaseTree() free an object knowing
  // only its id. The vector grows when the table hands out a new highest index.
  if (objects_.size() <= o.id_.index) objects_.resize(o.id_.index + 1);
  objects_[o.id_.index] = std::move(owned);
  o.sceneId_ = parent ? parent->sceneId_ : sceneId_;
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
  } else {
    roots_.push_back(&o);
  }
  return o;
}

// The order matters: the slot comes first because listeners take references to the component, and
// field labels are bound before any handler can fail on a field. A script added to an object that
// is already live and active is created and activated at once; otherwise it waits for
// activateTree().
void Engine::registerComponent(Component& c) {
  c.id_ = detail::componentSlots().insert(&c);
  for (auto& listener : componentListeners_) listener(c);
  if (const TypeInfo* t = c.type())
    for (auto& f : t->fields)
      if (f.bindLabel) f.bindLabel(c);
  auto* s = dynamic_cast<Script*>(&c);
  if (!s) return;
  scripts_.push_back(Ref<Script>(s));
  if (c.object().live_ && c.object().activeInHierarchy()) {
    ensureCreated(*s);
    activateScript(*s);
  }
}

// The whole tree is marked live before the first handler runs, because findByPath() and
// forEachObject() skip objects that are not live. Under an inactive root no handler runs yet.
void Engine::enterWorld(Object& root) {
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->live_ = true;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  if (root.activeInHierarchy()) activateTree(root);
}

void Engine::ensureCreated(Script& s) {
  if (s.created_) return;
  // Set before the handler runs, so a handler that leads back here, or one that fails, is not run
  // a second time.
  s.created_ = true;
  guard(&s, "when created", [&] { s.onCreate(); });
}

void Engine::activateScript(Script& s) {
  if (s.activated_ || !s.enabled() || !s.object().activeInHierarchy()) return;
  // Set before the handler too: if onActivate() switches its own object off, deactivateScript()
  // already sees an activated script and runs the matching onDeactivate().
  s.activated_ = true;
  guard(&s, "when activated", [&] { s.onActivate(); });
}

void Engine::deactivateScript(Script& s) {
  if (!s.activated_) return;
  s.activated_ = false;
  guard(&s, "when deactivated", [&] { s.onDeactivate(); });
}

void Engine::activateTree(Object& root) {
  // The objects that are active now, top-down. Handlers may switch objects on and off as
  // they run, so each object and script is checked again when its turn comes.
  std::vector<ObjectRef> order;
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // An object switched off hides its whole subtree, so its children are not even pushed.
    if (!o->activeSelf_) continue;
    order.push_back(o->ref());
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  for (auto& ref : order) {
    Object* o = ref.get();
    if (!o || !o->live_ || !o->activeInHierarchy()) continue;
    // A copy of weak references, because a handler may add components to this object and move the
    // list being walked.
    std::vector<Ref<Script>> scripts;
    for (auto& c : o->components_)
      if (auto* s = dynamic_cast<Script*>(c.get())) scripts.emplace_back(s);
    for (auto& sref : scripts) {
      Script* s = sref.get();
      if (!s || !o->activeInHierarchy()) continue;
      ensureCreated(*s);
      if (sref.get()) activateScript(*s);
    }
  }
}

// With `leaving` the handlers run although the objects are still active, as destruction and scene
// changes need. Without it only scripts of objects no longer active in the hierarchy are
// deactivated, so the caller must have switched the object off first. Sequences owned by an object
// end before its handlers run.
void Engine::deactivateTree(Object& root, bool leaving) {
  // Bottom-up: children before their parent.
  std::vector<ObjectRef> order;
  std::vector<std::pair<Object*, bool>> stack{{&root, false}};
  while (!stack.empty()) {
    auto [o, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      order.push_back(o->ref());
      continue;
    }
    // Each object goes back on the stack marked as expanded, beneath its children, so it is listed
    // after them: a root with children A and B gives A, B, root.
    stack.push_back({o, true});
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back({*it, false});
  }
  for (auto& ref : order) {
    Object* o = ref.get();
    if (!o) continue;
    endSequencesOwnedBy(*o);
    std::vector<Ref<Script>> scripts;
    for (auto& c : o->components_)
      if (auto* s = dynamic_cast<Script*>(c.get())) scripts.emplace_back(s);
    for (auto& sref : scripts)
      if (Script* s = sref.get(); s && (leaving || !o->activeInHierarchy())) deactivateScript(*s);
  }
}

Object& Engine::instantiate(const Template& tmpl, Object* parent, const Vec3& position, const Quat& rotation) {
  Object& o = tmpl.build(*this, parent);
  // The pose is set before the object enters the world, so creation and activation handlers
  // already see it. Under a parent that is not live yet, the object waits and enters together with
  // that parent.
  o.setPosition(position);
  o.setRotation(rotation);
  if (!parent || parent->live_) enterWorld(o);
  return o;
}

// Only marks and queues the object; a second call is ignored. Its handlers go on running until
// applyDestructions() at the end of the frame.
void Engine::destroy(Object& object) {
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  pendingDestroy_.push_back(object.ref());
}

// The flag goes on the root, because a scene change looks only at roots: keeping a child keeps the
// whole tree it belongs to.
void Engine::keepAcrossScenes(Object& object) { object.root().survives_ = true; }

// Survivors come before the current scene's roots, so findByPath() tries a kept object before a
// scene object of the same name.
std::vector<Object*> Engine::roots() const {
  std::vector<Object*> out;
  out.reserve(roots_.size());
  for (auto* r : roots_)
    if (r->survives_) out.push_back(r);
  for (auto* r : roots_)
    if (!r->survives_) out.push_back(r);
  return out;
}

void Engine::forEachObject(const std::function<void(Object&)>& visit) const {
  std::vector<Object*> stack;
  auto rs = roots();
  for (auto it = rs.rbegin(); it != rs.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (!o->live_) continue;
    visit(*o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
}

// For "A/B/C" the root must be named A, and findChild() is then asked for B and C in turn. If the
// path breaks off below one root, the search goes on with the next root of that name. Inactive
// objects are found too.
Object* Engine::findByPath(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (Object* r : roots()) {
    if (!r->live_ || r->name_ != first) continue;
    Object* o = r;
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    while (o && !rest.empty()) {
      auto next = rest.find('/');
      o = o->findChild(rest.substr(0, next));
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    if (o) return o;
  }
  return nullptr;
}

// Frees the tree, children first, but does not unlink its top: the caller must first take `o` out
// of its parent's children or out of `roots_`, or a dangling pointer would stay there.
void Engine::releaseTree(Object& o) {
  for (Object* ch : std::vector<Object*>(o.children_)) releaseTree(*ch);
  for (auto& c : o.components_) detail::componentSlots().release(c->id_);
  auto id = o.id_;
  detail::objectSlots().release(id);
  objects_[id.index].reset();
}

// Two passes, so that deactivation handlers run while all the objects to be destroyed still exist.
// Both go by index because a handler may add to the list and move its storage.
void Engine::applyDestructions() {
  // Deactivation handlers may destroy more objects; those go in the same pass.
  for (std::size_t i = 0; i < pendingDestroy_.size(); ++i) {
    Object* o = pendingDestroy_[i].get();
    if (!o) continue;
    if (o->live_) deactivateTree(*o, true);
  }
  for (std::size_t i = 0; i < pendingDestroy_.size(); ++i) {
    Object* o = pendingDestroy_[i].get();
    // Empty when an ancestor earlier in the list has already taken this object with it.
    if (!o) continue;
    if (o->parent_) {
      auto& siblings = o->parent_->children_;
      siblings.erase(std::find(siblings.begin(), siblings.end(), o));
    } else {
      roots_.erase(std::find(roots_.begin(), roots_.end(), o));
    }
    releaseTree(*o);
  }
  pendingDestroy_.clear();
}

// ---- the frame ------------------------------------------------------------------------------

void Engine::queueUiEvent(std::function<void()> event) { uiEvents_.push_back(std::move(event)); }

void Engine::raiseTriggerEntry(Object& collider, Object& trigger) {
  triggerEntries_.emplace_back(collider.ref(), trigger.ref());
}

void Engine::addSystem(Phase phase, std::function<void(Engine&)> system) {
  systems_[phase].push_back(std::move(system));
}

void Engine::addComponentListener(std::function<void(Component&)> listener) {
  componentListeners_.push_back(std::move(listener));
}

// Plain pointers are enough here, since destruction waits for the end of the frame. A handler may
// still switch off a script later in the list, so the callers check the flags again before each
// call.
void Engine::snapshotScripts(std::vector<Script*>& out, bool (*eligible)(const Script&)) const {
  out.clear();
  for (auto& ref : scripts_)
    if (Script* s = ref.get(); s && eligible(*s)) out.push_back(s);
}

void Engine::frame(double realDelta) {
  // 1. time
  time_.frameCount++;
  time_.unscaledDeltaTime = static_cast<float>(realDelta);
  time_.deltaTime = static_cast<float>(realDelta) * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.realTime += realDelta;

  // 2. callbacks handed over by other threads
  for (auto& callback : mainThread_.take()) guard(nullptr, "main-thread callback", callback);

  // 3. input and UI events
  auto events = std::move(uiEvents_);
  // An event queued by one of these events lands in the emptied list and waits for the next frame.
  uiEvents_.clear();
  for (auto& event : events) {
    ++uiEventsRun_;
    guard(nullptr, "UI event", event);
  }

  // 4. fixed physics steps, then the trigger entries they produced
  if (auto it = systems_.find(Phase::Physics); it != systems_.end()) {
    // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. A frame of
    // 1 second would owe 50 steps; it runs 8 and forgets the rest, so slow frames cannot pile up
    // ever more physics work.
    physicsAccumulator_ += time_.deltaTime;
    int steps = 0;
    while (physicsAccumulator_ >= time_.fixedDeltaTime && steps < 8) {
      for (auto& system : it->second) system(*this);
      physicsAccumulator_ -= time_.fixedDeltaTime;
      ++steps;
    }
    if (steps == 8) physicsAccumulator_ = 0;  // a very long frame: drop the backlog
  }
  dispatchTriggers();

  // 5. first frames, of the scripts active when the phase begins
  std::vector<Script*> batch;
  // Borrows the memory kept from the last frame for this frame's lists; it is handed back after
  // the GUI pass.
  batch.swap(snapshot_);
  snapshotScripts(batch, [](const Script& s) { return s.activated_ && !s.started_; });
  for (Script* s : batch) {
    if (!s->activated_ || s->started_) continue;
    s->started_ = true;
    guard(s, "first frame", [s] { s->onFirstFrame(); });
  }

  // 6. every frame
  snapshotScripts(batch, [](const Script& s) { return s.activated_ && s.started_; });
  for (Script* s : batch)
    if (s->activated_) guard(s, "every frame", [s] { s->onFrame(); });

  // 7. timed sequences and delayed calls that are due
  runSequences();
  runDelayedCalls();

  // 8. follow cameras and other late systems
  if (auto it = systems_.find(Phase::LateFrame); it != systems_.end())
    for (auto& system : it->second) system(*this);

  // 9. GUI pass (the front-end draws the frame after this returns)
  gui_.clear();
  snapshotScripts(batch, [](const Script& s) { return s.activated_ && s.started_; });
  for (Script* s : batch)
    if (s->activated_) guard(s, "GUI pass", [this, s] { s->onGui(gui_); });
  batch.swap(snapshot_);

  // 10. end of frame: destructions, then a scene change
  if (auto it = systems_.find(Phase::EndOfFrame); it != systems_.end())
    for (auto& system : it->second) system(*this);
  applyDestructions();
  // Comes before applySceneChange(), so a background load found ready here can switch in this same
  // frame.
  pollLoads();
  applySceneChange();
  flushRepeats(false);  // errors that did not come back this frame: their count, if any
  std::erase_if(scripts_, [](const Ref<Script>& r) { return !r; });
  // Last: every change the frame made to the store, saved together before the next frame, so
  // that one player action (a win, a purchase) is saved whole or not at all.
  prefs_->commit();
}

void Engine::dispatchTriggers() {
  auto entries = std::move(triggerEntries_);
  triggerEntries_.clear();
  for (auto& [colliderRef, triggerRef] : entries) {
    Object* collider = colliderRef.get();
    Object* trigger = triggerRef.get();
    // The entry was queued during the physics steps, and either object may have been switched off
    // or destroyed since.
    if (!collider || !trigger || !trigger->activeInHierarchy() || !collider->activeInHierarchy()) continue;
    // A trigger whose volumes are all disabled is silent; one enabled volume is enough, and an
    // object without any volume component still counts.
    auto volumes = trigger->getComponents<TriggerVolume>();
    if (!volumes.empty() && std::none_of(volumes.begin(), volumes.end(), [](auto* v) { return v->enabled(); }))
      continue;
    auto notify = [this](Object& on, Object& other) {
      std::vector<Ref<Script>> scripts;
      for (auto& c : on.components_)
        if (auto* s = dynamic_cast<Script*>(c.get())) scripts.emplace_back(s);
      ObjectRef otherRef = other.ref();
      for (auto& sref : scripts) {
        Script* s = sref.get();
        Object* o = otherRef.get();
        if (s && o && s->activated_) guard(s, "trigger entry", [s, o] { s->onTriggerEnter(*o); });
      }
    };
    notify(*trigger, *collider);
    // After the trigger's own scripts, those on the collider and on each of its ancestors are
    // told, so a script on the root hears about a collider deep in its tree.
    for (Object* o = colliderRef.get(); o; o = o->parent_)
      if (Object* t = triggerRef.get()) notify(*o, *t);
  }
}

// ---- sequences ------------------------------------------------------------------------------

bool Engine::due(const Wake& w) const {
  constexpr double kEpsilon = 1e-6;  // sums of frame times land a hair short of round numbers
  // invoke() records the current frame, so a call with 0 seconds made in frame 7 runs in frame 8
  // at the earliest, however early in frame 7 it was made.
  if (time_.frameCount <= w.afterFrame) return false;
  switch (w.kind) {
    case Wake::Kind::NextFrame: return true;
    case Wake::Kind::GameTime: return time_.time + kEpsilon >= w.at;
    case Wake::Kind::RealTime: return time_.realTime + kEpsilon >= w.at;
  }
  return false;
}

void Engine::startSequence(Script& script, Object& owner, std::string_view name, Sequence sequence) {
  if (!sequence) return;
  if (!owner.live_ || !owner.activeInHierarchy()) {
    log::errorf("{} on '{}': sequence {} cannot start, because '{}' is inactive", script.typeName(),
                script.object().path(), name, owner.path());
    return;
  }
  auto rs = std::make_unique<RunningSequence>();
  rs->script = Ref<Script>(&script);
  rs->owner = owner.ref();
  rs->handler = "sequence " + std::string(name);
  rs->sequence = std::move(sequence);
  RunningSequence& r = *rs;
  // Listed before its first run, so that a body which switches off its own owner is found and
  // ended. The sequence runs up to its first wait inside this call; `r` stays valid when the list
  // grows, because each entry has its own allocation.
  sequences_.push_back(std::move(rs));
  resume(r);
}

void Engine::resume(RunningSequence& r) {
  r.running = true;
  bool ok = guard(r.script.get(), r.handler, [&] { r.sequence.resume(); });
  r.running = false;
  if (!ok || r.ended || r.sequence.done()) {
    r.ended = true;
    r.sequence = Sequence();
  }
}

void Engine::endSequencesOwnedBy(const Object& object) {
  ObjectRef ref = object.ref();
  for (auto& r : sequences_) {
    if (r->ended || !(r->owner == ref)) continue;
    r->ended = true;
    if (!r->running) r->sequence = Sequence();  // a running one is dropped when it yields
  }
}

// Matches the script that started the sequence, where endSequencesOwnedBy() matches the owning
// object; the two can belong to different objects.
void Engine::stopSequences(const Script& script) {
  Ref<Script> ref(&script);
  for (auto& r : sequences_) {
    if (r->ended || !(r->script == ref)) continue;
    r->ended = true;
    if (!r->running) r->sequence = Sequence();
  }
}

std::size_t Engine::runningSequences() const {
  return static_cast<std::size_t>(std::count_if(sequences_.begin(), sequences_.end(), [](auto& r) {
    return !r->ended && r->script && r->owner;
  }));
}

std::vector<std::string> Engine::runningSequenceNames() const {
  std::vector<std::string> names;
  for (auto& r : sequences_)
    if (!r->ended && r->script && r->owner) names.push_back(r->handler.substr(std::string_view("sequence ").size()));
  return names;
}

void Engine::runSequences() {
  const std::size_t count = sequences_.size();  // sequences started now wait for the next frame
  for (std::size_t i = 0; i < count; ++i) {
    RunningSequence& r = *sequences_[i];
    if (r.ended) continue;
    if (!r.script || !r.owner) {  // its script or owner was destroyed
      r.ended = true;
      r.sequence = Sequence();
      continue;
    }
    if (due(r.sequence.wake())) resume(r);
  }
  // Ended entries are erased only after the loop, so the indices above stay valid while sequences
  // start and stop others.
  std::erase_if(sequences_, [](const std::unique_ptr<RunningSequence>& r) { return r->ended && !r->running; });
}

void Engine::invoke(Script& script, std::string_view name, double seconds, std::function<void()> call) {
  auto d = std::make_unique<DelayedCall>();
  d->script = Ref<Script>(&script);
  d->handler = "delayed call " + std::string(name);
  d->at = time_.time + seconds;
  d->afterFrame = time_.frameCount;
  d->call = std::move(call);
  delayed_.push_back(std::move(d));
}

void Engine::runDelayedCalls() {
  const std::size_t count = delayed_.size();
  for (std::size_t i = 0; i < count; ++i) {
    DelayedCall& d = *delayed_[i];
    if (d.ended) continue;
    Script* s = d.script.get();
    if (!s) {
      d.ended = true;
      continue;
    }
    if (!due({Wake::Kind::GameTime, d.at, d.afterFrame})) continue;
    // Marked ended and moved out before it runs, so it cannot run twice, even if it fails. Only a
    // destroyed script loses its call; an inactive one still gets it.
    d.ended = true;
    auto call = std::move(d.call);
    guard(s, d.handler, call);
  }
  std::erase_if(delayed_, [](const std::unique_ptr<DelayedCall>& d) { return d->ended; });
}

// ---- scenes ---------------------------------------------------------------------------------

void Engine::setSceneList(std::vector<SceneEntry> scenes) { scenes_ = std::move(scenes); }

int Engine::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Unlike loadScene(), this switches at once and throws on failure. It must not be called from a
// handler, because the switch frees the objects of the current scene.
void Engine::loadFirstScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size()))
    throw std::out_of_range("no scene at build index " + std::to_string(buildIndex));
  const SceneEntry& e = scenes_[buildIndex];
  std::shared_ptr<const ParsedScene> parsed;
  if (!e.build) {
    if (!source_) throw std::logic_error("no scene source to load " + e.file.string());
    parsed = source_->parse(e);
  }
  switchTo(buildIndex, parsed);
}

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
    log::errorf("Cannot load scene: build index {} is not in the scene list", buildIndex);
    return;
  }
  // Only the last request of a frame counts, since each one replaces the one before. The file is
  // read in applySceneChange().
  pendingScene_ = std::make_unique<PendingScene>(PendingScene{buildIndex, nullptr, nullptr});
}

void Engine::loadScene(std::string_view name) {
  int index = indexOf(name);
  if (index < 0) {
    log::errorf("Scene '{}' couldn't be loaded because it is not in the scene list", name);
    return;
  }
  loadScene(index);
}

std::shared_ptr<SceneLoad> Engine::loadSceneInBackground(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size())) {
    log::errorf("Cannot load scene: build index {} is not in the scene list", buildIndex);
    return nullptr;
  }
  auto load = std::make_shared<SceneLoad>();
  load->buildIndex_ = buildIndex;
  const SceneEntry& e = scenes_[buildIndex];
  if (!e.build && source_) {
    // The thread gets its own handle to the source and a copy of the entry, so changes to the
    // engine's scene list do not reach it. A scene built by code has nothing to parse, and
    // pollLoads() treats it as ready.
    load->parsing_ = std::async(std::launch::async, [source = source_, entry = e] { return source->parse(entry); });
  }
  loads_.push_back(load);
  return load;
}

std::shared_ptr<SceneLoad> Engine::loadSceneInBackground(std::string_view name) {
  int index = indexOf(name);
  if (index < 0) {
    log::errorf("Scene '{}' couldn't be loaded because it is not in the scene list", name);
    return nullptr;
  }
  return loadSceneInBackground(index);
}

namespace {
// A scene file with several mistakes reports one per line; each becomes its own error line.
void logLoadFailure(std::string_view scene, std::string_view what) {
  std::size_t start = 0;
  while (start <= what.size()) {
    std::size_t end = what.find('\n', start);
    std::string_view line = what.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty()) log::errorf("Scene '{}' couldn't be loaded: {}", scene, line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}
}  // namespace

void Engine::pollLoads() {
  for (auto& load : loads_) {
    if (load->done_ || load->failed_) continue;
    if (load->parsing_.valid()) {
      // Blocking here makes the frame in which a scene is ready independent of how fast the
      // parsing thread runs.
      if (waitForLoads_) load->parsing_.wait();
      if (load->parsing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
      try {
        // get() leaves the future invalid, so later frames skip this block and go straight to the
        // activation check. Progress then rests at 0.9 until activation is allowed, and becomes 1
        // after the switch.
        load->parsed_ = load->parsing_.get();
      } catch (const std::exception& e) {
        logLoadFailure(scenes_[load->buildIndex_].name, e.what());
        load->failed_ = true;
        continue;
      }
    }
    load->progress_ = 0.9f;
    // Only one scene can be pending, so a loadScene() made this frame goes first and a ready load
    // tries again next frame.
    if (load->allowActivation_ && !pendingScene_)
      pendingScene_ = std::make_unique<PendingScene>(PendingScene{load->buildIndex_, load->parsed_, load});
  }
  std::erase_if(loads_, [](const std::shared_ptr<SceneLoad>& l) { return l->failed_; });
}

void Engine::applySceneChange() {
  if (!pendingScene_) return;
  // Taken out before the switch, so a loadScene() called by a handler during the switch is kept
  // for the next frame. If the file cannot be parsed, the current scene stays.
  auto pending = std::move(pendingScene_);
  const SceneEntry& e = scenes_[pending->buildIndex];
  std::shared_ptr<const ParsedScene> parsed = pending->parsed;
  if (!e.build && !parsed) {
    try {
      if (!source_) throw std::logic_error("no scene source");
      parsed = source_->parse(e);
    } catch (const std::exception& ex) {
      logLoadFailure(e.name, ex.what());
      return;
    }
  }
  switchTo(pending->buildIndex, parsed);
  if (pending->load) {
    pending->load->progress_ = 1.0f;
    pending->load->done_ = true;
    std::erase(loads_, pending->load);
  }
}

void Engine::switchTo(int buildIndex, const std::shared_ptr<const ParsedScene>& parsed) {
  // The old scene goes, survivors stay: deactivation handlers first, while everything is
  // still there, then the objects themselves.
  std::vector<Object*> leaving;
  for (Object* r : roots_)
    if (!r->survives_) leaving.push_back(r);
  // With the mark already set, a destroy() on one of these roots from a deactivation handler does
  // nothing, and the root is not queued a second time.
  for (Object* r : leaving) r->pendingDestroy_ = true;
  for (Object* r : leaving)
    if (r->live_) deactivateTree(*r, true);
  for (Object* r : leaving) {
    roots_.erase(std::find(roots_.begin(), roots_.end(), r));
    releaseTree(*r);
  }
  // Drops references to objects that went with the old scene. What remains was destroyed by the
  // handlers above but belongs to survivors, and goes at the next applyDestructions().
  std::erase_if(pendingDestroy_, [](const ObjectRef& r) { return !r; });

  // Raised before the build, because createObject() stamps new roots with the current number.
  ++sceneId_;
  const SceneEntry& e = scenes_[buildIndex];
  // A scene reached under a second name ("Main Menu", "GamePlay") is the scene it is: the
  // first entry of the list with the same file names it, whatever name loaded it.
  activeSceneIndex_ = buildIndex;
  if (!e.file.empty())
    for (std::size_t i = 0; i < scenes_.size(); ++i)
      if (scenes_[i].file == e.file) {
        activeSceneIndex_ = static_cast<int>(i);
        break;
      }
  activeSceneName_ = scenes_[static_cast<std::size_t>(activeSceneIndex_)].name;
  std::size_t before = roots_.size();
  if (e.build)
    e.build(*this);
  else
    source_->instantiate(*parsed, *this);
  // New roots stand after the survivors, from `before` on. They are copied as references because
  // handlers that run on entering may add roots and move the list; a root that is already live is
  // not entered twice.
  std::vector<ObjectRef> fresh;
  for (std::size_t i = before; i < roots_.size(); ++i) fresh.push_back(roots_[i]->ref());
  for (auto& ref : fresh)
    if (Object* r = ref.get(); r && !r->live_) enterWorld(*r);
}

// ---- resources ------------------------------------------------------------------------------

void Engine::addResource(std::shared_ptr<Resource> resource) {
  // Copied first, because the handle is moved away in the next statement. A resource added under a
  // name already in use replaces the earlier one.
  std::string name = resource->name;
  resources_[name] = std::move(resource);
}

std::shared_ptr<Resource> Engine::findResource(std::string_view name) const {
  auto it = resources_.find(name);
  return it == resources_.end() ? nullptr : it->second;
}

}  // namespace stopline::engine
