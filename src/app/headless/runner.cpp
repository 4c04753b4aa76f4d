/*
 * Boots a game for a scenario, plays its steps in order and reports the first one that fell short.
 * runScenario fills the boot options, starts the session and hands it to a Runner, whose play()
 * returns an empty result for success or a Shortfall that ends the run. The Runner advances the
 * game through frame() alone: a step queues a UI event, sets input or installs a driver, then runs
 * frames so that the game reacts. Addresses are resolved anew for each step and each look at a
 * condition, because objects can come and go between frames. The matching functions at the top
 * compare what was found with the literals written in the scenario.
 */
#include "app/headless/runner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "app/headless/boot.h"
#include "game/side_view_cameras.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/road_graph.h"
#include "platform/vehicle/vehicle_controller.h"

namespace stopline::app {

using engine::Button;
using engine::Component;
using engine::Object;
using engine::Value;

namespace {

constexpr double kTolerance = 1e-4;

// A NaN on either side makes the comparison false, so it matches nothing, not even another NaN.
bool near(double a, double b) { return std::fabs(a - b) <= kTolerance; }

// [x, y, z] or [r, g, b(, a)]: a colour written without alpha has alpha 1.
bool numbersMatch(const Literal& l, const std::vector<float>& values, float missingAlpha) {
  if (l.kind != Literal::Kind::List) return false;
  std::size_t n = values.size();
  // The lengths must agree, except that a value of four parts accepts a list of three. [1, 0, 0]
  // passes here for a colour, while a two-item list for a Vec3 fails because n is 3.
  if (l.items.size() != n && !(l.items.size() + 1 == n && n == 4)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // This default survives only on the pass beyond the end of a short list: for [1, 0, 0] against
    // a colour, the fourth pass compares the alpha with 1. A Vec3 needs all its items, so its
    // default is not used.
    double want = missingAlpha;
    if (i < l.items.size()) {
      auto x = l.items[i].asNumber();
      if (!x) return false;
      want = *x;
    }
    if (!near(values[i], want)) return false;
  }
  return true;
}

bool valueMatches(const Value& value, const engine::FieldInfo* field, const Literal& l);

// A literal that reads as an integer is compared by number and is not tried as a name. Any other
// scalar needs the enum's info to turn the name into a number; without info, or with an unknown
// name, nothing matches.
bool enumMatches(int value, const engine::EnumInfo* info, const Literal& l) {
  if (auto i = l.asInteger()) return *i == value;
  if (info && l.kind == Literal::Kind::Scalar)
    if (auto v = info->valueOf(l.scalar)) return *v == value;
  return false;
}

// A null object matches the null literal and nothing else. A live one matches by its bare name or
// its full path, so where several objects share a name only the path tells them apart.
bool objectMatches(const Object* o, const Literal& l) {
  if (!o) return l.kind == Literal::Kind::Null;
  return l.kind == Literal::Kind::Scalar && (o->name() == l.scalar || o->path() == l.scalar);
}

// The type held in the value decides how the literal is read, so the literal 3 matches an int 3 as
// well as a float 3.0. A literal of the wrong shape is a mismatch, not an error. The field info
// may be null; it is needed for enums stored as plain ints and for the elements of lists.
bool valueMatches(const Value& value, const engine::FieldInfo* field, const Literal& l) {
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return l.kind == Literal::Kind::Null;
        } else if constexpr (std::is_same_v<T, int>) {
          // An enum field can arrive as a bare int, and only the field info tells it from a
          // number. Without this branch a literal with the enum's name would fail asNumber and not
          // match.
          if (field && field->kind == engine::FieldKind::Enum) return enumMatches(x, field->enumInfo, l);
          auto n = l.asNumber();
          return n && near(x, *n);
        } else if constexpr (std::is_same_v<T, float>) {
          auto n = l.asNumber();
          return n && near(x, *n);
        } else if constexpr (std::is_same_v<T, bool>) {
          auto b = l.asBool();
          return b && *b == x;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return l.kind == Literal::Kind::Scalar && l.scalar == x;
        } else if constexpr (std::is_same_v<T, engine::EnumValue>) {
          return enumMatches(x.value, x.info, l);
        } else if constexpr (std::is_same_v<T, engine::Colour>) {
          return numbersMatch(l, {x.r, x.g, x.b, x.a}, 1.0f);
        } else if constexpr (std::is_same_v<T, engine::Vec3>) {
          return numbersMatch(l, {x.x, x.y, x.z}, 0.0f);
        } else if constexpr (std::is_same_v<T, engine::ObjectRef>) {
          return objectMatches(x.get(), l);
        } else if constexpr (std::is_same_v<T, engine::ComponentHandle>) {
          Component* c = x.get();
          // A component is compared through the object it sits on, so the scenario writes that
          // object's name or path.
          return objectMatches(c ? &c->object() : nullptr, l);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<engine::Resource>>) {
          if (!x) return l.kind == Literal::Kind::Null;
          return l.kind == Literal::Kind::Scalar && x->name == l.scalar;
        } else {
          // The remaining case is a list, matched item by item in order and in full. An empty list
          // matches an empty list literal, not null.
          if (l.kind != Literal::Kind::List || l.items.size() != x.size()) return false;
          // The element's info goes down with each item, so that a list of enums stored as ints
          // can still be matched by name.
          const engine::FieldInfo* element = field ? field->element.get() : nullptr;
          for (std::size_t i = 0; i < x.size(); ++i)
            if (!valueMatches(x[i], element, l.items[i])) return false;
          return true;
        }
      },
      value.v);
}

// Compares whatever an address led to. An address that ends on a component is judged by its
// object, as a component reference inside a value is, and the field info travels along for the
// value case.
bool resolvedMatches(const Resolved& r, const Literal& l) {
  switch (r.kind) {
    case Resolved::Kind::Empty: return l.kind == Literal::Kind::Null;
    case Resolved::Kind::Object:
    case Resolved::Kind::Component: return objectMatches(r.object, l);
    case Resolved::Kind::Resource: return l.kind == Literal::Kind::Scalar && r.resource->name == l.scalar;
    case Resolved::Kind::Value: return valueMatches(r.value, r.field, l);
  }
  return false;
}

// Looks in the entries rather than reading the key, so that an absent key can be told from a
// stored 0. A float is marked as such, which shows in the failure line when the game stored a key
// under the other type, as in "key = 2.5 (a float)".
std::string describePref(const engine::PreferenceStore& prefs, const std::string& key) {
  auto entries = prefs.entries();
  auto it = entries.find(key);
  if (it == entries.end()) return fmt::format("{} absent", key);
  if (const int* i = std::get_if<int>(&it->second)) return fmt::format("{} = {}", key, *i);
  return fmt::format("{} = {} (a float)", key, std::get<float>(it->second));
}

// Why a button cannot be pressed now, or empty when it can.
std::string whyNotClickable(const Button& b) {
  // The reasons are tried in this order and only the first is told: a disabled button on an
  // inactive object is reported as inactive.
  if (!b.object().activeInHierarchy()) return fmt::format("the button on '{}', which is inactive", b.object().path());
  if (!b.enabled()) return fmt::format("the button on '{}', which is disabled", b.object().path());
  if (!b.interactable) return fmt::format("the button on '{}', which is not interactable", b.object().path());
  return {};
}

std::string bannerWords(const adsdk::BannerInfo& b) {
  return fmt::format("a {} {} banner at {}", b.visible ? "shown" : "hidden", adsdk::toString(b.size),
                     adsdk::toString(b.position));
}

// A condition's outcome, in the words of the failure line.
struct Outcome {
  bool holds = false;
  bool undetermined = false;  // what it looks at is not there: it holds neither way
  std::string expected;
  std::string got;
};

// A step that fell short: "expected ..., got ...".
struct Shortfall {
  std::string text;
};

// Plays one scenario on one session. It keeps references to the scenario, the session and the
// session's engine, and a plain pointer to the screen, so all of them must outlive it. The screen
// is null when nothing is drawn.
class Runner {
 public:
  Runner(const Scenario& scenario, GameSession& session, double dt, ScenarioScreen* screen,
         std::function<void(const std::string&)> onStep)
      : scenario_(scenario), session_(session), engine_(session.engine()), dt_(dt), screen_(screen),
        onStep_(std::move(onStep)) {}
  int played() const { return played_; }

  // The first step that fell short, if any.
  std::optional<std::pair<const Step*, std::string>> run() {
    for (const Step& step : scenario_.steps) {
      // Counted before the step is played, so a failing step is included: when the third of five
      // steps falls short, played() gives 3.
      ++played_;
      if (onStep_)
        onStep_(fmt::format("step {} ({}) at {:.2f} s, line {}", step.number, stepKindName(step.kind),
                            engine_.time().time, step.line));
      std::optional<Shortfall> shortfall;
      // An exception ends the run as an ordinary shortfall, so the caller can still name the step
      // and its line. ResolveError has its own wording, as there the address is at fault and not
      // the step.
      try {
        shortfall = play(step);
      } catch (const ResolveError& e) {
        shortfall = Shortfall{fmt::format("expected its address to name something, got {}", e.what())};
      } catch (const std::exception& e) {
        shortfall = Shortfall{fmt::format("expected the step to run, got an error: {}", e.what())};
      }
      // The pointer refers to an element of the scenario's own list and stays valid as long as the
      // scenario does. The steps after this one are not played.
      if (shortfall) return std::make_pair(&step, shortfall->text);
    }
    return std::nullopt;
  }

 private:
  void frame() {
    // The session moves first and the screen is told afterwards, so it sees the state this frame
    // produced.
    session_.frame(dt_);
    if (screen_) screen_->frameDone();
  }

  // The frames that make up `seconds` of frame time (a sum of frame times lands a hair off).
  int framesFor(double seconds) const {
    // Rounds up, so a part of a frame costs a whole one: 1.01 s at 0.02 s a frame is 50.5 and
    // gives 51. The small subtraction absorbs rounding error: (0.1 + 0.2) / 0.1 is
    // 3.0000000000000004 in doubles, which would otherwise become 4 frames.
    double n = std::ceil(seconds / dt_ - 1e-6);
    // Written as a negation so that a NaN, for which each comparison is false, also gives no
    // frames.
    if (!(n > 0)) return 0;
    // Converting a double beyond the range of int is undefined behaviour, so a huge time is capped
    // at the largest int instead.
    return n >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
  }

  static Shortfall shortOf(const std::string& expected, const std::string& got) {
    return Shortfall{fmt::format("expected {}, got {}", expected, got)};
  }

  // What an address names instead of an object, or empty when it names one.
  static std::optional<std::string> notAnObject(const Address& a, const Resolved& r) {
    // Empty is tested first, so that a reference that is not set is told apart from an address
    // that leads to a plain value or a resource.
    if (r.kind == Resolved::Kind::Empty) return fmt::format("{} not set", a.text);
    if (!r.object) return fmt::format("{} = {}, which is not an object", a.text, describeResolved(r));
    return std::nullopt;
  }
  // When this returns nothing, r.object is not null. The callers depend on that and use the object
  // without another check.
  static std::optional<Shortfall> objectAt(const Address& a, const Resolved& r, const std::string& expected) {
    if (auto got = notAnObject(a, r)) return shortOf(expected, *got);
    return std::nullopt;
  }

  template <typename T>
  static T* componentOf(const Resolved& r) {
    // A component named by the address itself is taken if it is of type T. Otherwise the object is
    // asked for one, so an address of an object, or of some other component on it, works too.
    if (auto* t = dynamic_cast<T*>(r.component)) return t;
    return r.object ? r.object->getComponent<T>() : nullptr;
  }

  // Plays one step to its end, including the frames it needs. Empty means it succeeded; exceptions
  // from resolving or from the game are left to run().
  std::optional<Shortfall> play(const Step& s) {
    switch (s.kind) {
      case Step::Kind::Wait:
        for (int i = framesFor(s.seconds); i > 0; --i) frame();
        return std::nullopt;
      case Step::Kind::Frames:
        for (int i = 0; i < s.frames; ++i) frame();
        return std::nullopt;
      case Step::Kind::Until: {
        const Condition& c = s.conditions.at(0);
        // The condition is looked at before the first frame, so one that holds already costs no
        // time, and again after each frame. With 1 s at 0.02 s a frame that is at most 51 looks,
        // and a time of 0 still gives one. The last outcome supplies the failure text.
        Outcome o = evaluate(c);
        for (int i = framesFor(s.seconds); !o.holds && i > 0; --i) {
          frame();
          o = evaluate(c);
        }
        if (o.holds) return std::nullopt;
        return shortOf(fmt::format("{} within {} s", o.expected, s.seconds), o.got);
      }
      case Step::Kind::Press: return press(s);
      case Step::Kind::Slider: return slider(s);
      case Step::Kind::Pick: return pick(s);
      case Step::Kind::Touch: return touch(s);
      case Step::Kind::DriveTo: return driveTo(s);
      case Step::Kind::Drive: return drive(s);
      case Step::Kind::Fingers: {
        auto& touches = engine_.input().touches;
        // Fingers left over from earlier input are dropped first, so the game sees exactly the
        // number the step asks for.
        touches.clear();
        const auto& screen = engine_.screen();
        for (int i = 0; i < s.count; ++i) {
          engine::Touch t;
          t.fingerId = i;
          // Spreads the fingers evenly at half the screen's height, with a gap at both edges:
          // three fingers on a width of 800 stand at 200, 400 and 600.
          t.position = {static_cast<float>(screen.width) * static_cast<float>(i + 1) / static_cast<float>(s.count + 1),
                        static_cast<float>(screen.height) / 2};
          // Fingers are picked by their index from 0. The listed ones end in the same frame in
          // which the others rest, and an index outside the count has no effect.
          bool lifted = std::find(s.lift.begin(), s.lift.end(), i) != s.lift.end();
          t.phase = lifted ? engine::Touch::Phase::Ended : engine::Touch::Phase::Stationary;
          touches.push_back(t);
        }
        frame();
        // The touches last for one frame. Left in place, they would be seen again by the frames of
        // the next step.
        engine_.input().touches.clear();
        return std::nullopt;
      }
      case Step::Kind::App:
        session_.ads().setAppState(s.appState);
        frame();
        return std::nullopt;
      case Step::Kind::Ad: {
        auto& ads = session_.ads();
        // Read before the action, because the failure text needs the ad's format and whether it
        // was rewardable.
        auto showing = ads.showing();
        const char* action = s.adAction == Step::AdAction::Close        ? "to close"
                             : s.adAction == Step::AdAction::EarnReward ? "to earn the reward of"
                                                                        : "to fail to present";
        if (!showing) return shortOf(fmt::format("a full-screen ad on screen {}", action), "none");
        bool done = s.adAction == Step::AdAction::Close        ? ads.closeAd()
                    : s.adAction == Step::AdAction::EarnReward ? ads.earnReward()
                                                               : ads.failToPresent();
        // The ad refused the action. For a reward, the rewardable flag separates the two causes:
        // an ad that can give one has given it already, and any other has none to give.
        if (!done)
          return shortOf(fmt::format("a full-screen ad on screen {}", action),
                         fmt::format("{}{}", adsdk::toString(showing->format),
                                     s.adAction == Step::AdAction::EarnReward
                                         ? (showing->rewardable ? ", whose reward was earned already" : ", which gives no reward")
                                         : ", which refused"));
        frame();
        return std::nullopt;
      }
      case Step::Kind::Screenshot: {
        // A headless run fails this step rather than passing over it, so a scenario with
        // screenshots cannot pass without its pictures. No frame is run here: the picture is asked
        // for as things stand.
        if (!screen_)
          return shortOf(fmt::format("a window to draw {} from", s.file),
                         "a headless run, where nothing is drawn (play it in the window: ./play --scenario FILE)");
        if (auto why = screen_->screenshot(s.file)) return shortOf(fmt::format("{} written", s.file), *why);
        return std::nullopt;
      }
      case Step::Kind::SetPref:
        // The type of the value picks the setter, because the store keeps ints and floats apart.
        // No frame follows, so the game gets its first chance to react in a later step.
        for (const auto& [key, value] : s.prefs) {
          if (const int* i = std::get_if<int>(&value))
            engine_.prefs().setInt(key, *i);
          else
            engine_.prefs().setFloat(key, std::get<float>(value));
        }
        return std::nullopt;
      case Step::Kind::Expect:
        // All conditions are judged at the same moment, with no frame between them. Only the first
        // that does not hold is reported.
        for (const Condition& c : s.conditions) {
          Outcome o = evaluate(c);
          if (!o.holds) return shortOf(o.expected, o.got);
        }
        return std::nullopt;
    }
    return std::nullopt;
  }

  // ---- the UI ----

  bool argMatches(const engine::Binding& b, const Step& s) const {
    // A step that gives no argument accepts a binding with any argument. Below this line the step
    // does have one, and its operation says how to read it.
    if (!s.pressArg) return true;
    const Literal& l = *s.pressArg;
    const Value& v = b.arg;
    switch (s.pressOp->arg) {
      case engine::ArgKind::None: return true;
      case engine::ArgKind::Int: {
        auto want = l.asInteger();
        const int* have = std::get_if<int>(&v.v);
        // A binding that holds no int counts as 0, so the literal 0 matches it and 1 does not. A
        // literal that is not an integer matches nothing.
        return want && *want == (have ? *have : 0);
      }
      case engine::ArgKind::Float: {
        auto want = l.asNumber();
        double have = 0;
        // A float argument may be held as an int in the binding. Both are widened to double, so a
        // bound int 2 matches the literal 2.0; a binding with neither counts as 0.
        if (auto* f = std::get_if<float>(&v.v)) have = *f;
        else if (auto* i = std::get_if<int>(&v.v)) have = *i;
        return want && near(have, *want);
      }
      case engine::ArgKind::String: {
        const std::string* have = std::get_if<std::string>(&v.v);
        return (have ? *have : std::string()) == l.scalar;
      }
    }
    return false;
  }

  // What lies over an object so that no player can reach it, or empty: a full-screen ad on
  // screen, or the privacy panel while it is up (unless the object is on the panel).
  std::string coveredBy(const Object& target) const {
    // The ad is tested first and settles the matter at once, since no object is exempt from it,
    // while the panel spares the objects that are on it.
    if (auto ad = session_.ads().showing())
      return fmt::format("the {} ad on screen, which covers the whole screen (close it first: ad: close)",
                         adsdk::toString(ad->format));
    std::string cover;
    engine_.forEachObject([&](Object& o) {
      // The walk over the objects cannot be stopped from here, so once a cover is found the
      // remaining visits return at once.
      if (!cover.empty()) return;
      for (auto* privacy : o.getComponents<BackCamRawImage>()) {
        const Object* panel = privacy->Privacy_Panel.get();
        if (!panel || !panel->activeInHierarchy()) continue;
        bool onPanel = false;
        // Climbs from the target itself through its parents, so the panel counts as being on the
        // panel, as do its descendants at any depth.
        for (const Object* p = &target; p && !onPanel; p = p->parent()) onPanel = p == panel;
        if (!onPanel) {
          cover = fmt::format("the privacy panel '{}', which covers the screen (accept or close it first)", panel->path());
          return;
        }
      }
    });
    return cover;
  }

  // The click is queued, so it runs when the engine handles its UI events and not in the middle of
  // this step. The callers have checked the button by then, so this itself reports no shortfall.
  std::optional<Shortfall> click(Button& b) {
    // Holds a Ref and not the raw pointer, and looks it up when the event runs: if the button is
    // gone by then, nothing is clicked.
    engine_.queueUiEvent([ref = engine::Ref<Button>(&b)] {
      if (Button* button = ref.get()) button->click();
    });
    frame();
    return std::nullopt;
  }

  // Has two forms. With an address, that one button is checked and clicked. Without one, every
  // object is searched for a button bound to the named operation, and the first that is clickable
  // and uncovered is clicked.
  std::optional<Shortfall> press(const Step& s) {
    if (s.at) {
      std::string expected = fmt::format("a clickable button at {}", s.at->text);
      Resolved r = resolve(*s.at, engine_);
      if (auto missing = objectAt(*s.at, r, expected)) return missing;
      Button* b = componentOf<Button>(r);
      if (!b) return shortOf(expected, fmt::format("'{}', which has no button", r.object->path()));
      if (auto why = whyNotClickable(*b); !why.empty()) return shortOf(expected, why);
      // Tested after the button's own state, so a disabled button under the panel is reported as
      // disabled. The button's object is what counts, which may differ from a component the
      // address named.
      if (auto cover = coveredBy(b->object()); !cover.empty())
        return shortOf(fmt::format("{} a player can reach", expected),
                       fmt::format("the button on '{}', under {}", b->object().path(), cover));
      return click(*b);
    }

    std::string call = fmt::format("{}.{}", s.pressType->name, s.pressOp->name);
    if (s.pressArg) call += fmt::format("({})", s.pressArg->describe());
    std::string expected = fmt::format("a clickable button bound to {}", call);
    // The search keeps three results for the message: the button to click, the first clickable one
    // that is covered, and in unclickable the reason against the first that cannot be pressed.
    Button* found = nullptr;
    Button* covered = nullptr;  // the first clickable one, when every clickable one is covered
    std::string unclickable, cover;
    engine_.forEachObject([&](Object& o) {
      if (found) return;
      for (Button* b : o.getComponents<Button>()) {
        bool bound = false;
        for (const auto& binding : b->onClick.bindings) {
          Component* target = binding.target.get();
          // A binding counts only with a live target of the step's type, the same operation and a
          // matching argument. One such binding is enough, whatever else the button calls.
          if (target && s.pressType->isInstance(*target) && binding.op == s.pressOp->name && argMatches(binding, s))
            bound = true;
        }
        if (!bound) continue;
        if (b->clickable()) {
          // A covered button does not end the search, because another one bound to the same
          // operation may be free. If one on the page is under the privacy panel and a later one
          // is on the panel, the later one is clicked.
          if (std::string c = coveredBy(b->object()); !c.empty()) {
            if (!covered) covered = b, cover = std::move(c);
            continue;
          }
          found = b;
          return;
        }
        if (unclickable.empty()) unclickable = whyNotClickable(*b);
      }
    });
    // A covered button is reported ahead of one that is not clickable: it was closer to working,
    // and the cover tells what has to be closed first.
    if (!found && covered)
      return shortOf(fmt::format("{} a player can reach", expected),
                     fmt::format("the button on '{}', under {}", covered->object().path(), cover));
    if (!found) return shortOf(expected, unclickable.empty() ? "none" : unclickable);
    return click(*found);
  }

  // The slider must be on an active object, enabled and interactable before it is moved. The
  // address may name the slider itself or any object that carries one.
  std::optional<Shortfall> slider(const Step& s) {
    std::string expected = fmt::format("a slider a player can move at {}", s.at->text);
    Resolved r = resolve(*s.at, engine_);
    if (auto missing = objectAt(*s.at, r, expected)) return missing;
    engine::Slider* slider = componentOf<engine::Slider>(r);
    if (!slider) return shortOf(expected, fmt::format("'{}', which has no slider", r.object->path()));
    if (!slider->object().activeInHierarchy())
      return shortOf(expected, fmt::format("the slider on '{}', which is inactive", slider->object().path()));
    if (!slider->enabled() || !slider->interactable)
      return shortOf(expected, fmt::format("the slider on '{}', which is {}", slider->object().path(),
                                           slider->enabled() ? "not interactable" : "disabled"));
    // Queued like a click: the value is copied into the event, and the slider is looked up again
    // when the event runs.
    engine_.queueUiEvent([ref = engine::Ref<engine::Slider>(slider), value = s.value] {
      if (engine::Slider* sl = ref.get()) sl->setValue(value);
    });
    frame();
    return std::nullopt;
  }

  std::optional<Shortfall> pick(const Step& s) {
    std::string expected = fmt::format("a UI rect on screen at {}", s.at->text);
    Resolved r = resolve(*s.at, engine_);
    if (auto missing = objectAt(*s.at, r, expected)) return missing;
    engine::UIRect* rect = componentOf<engine::UIRect>(r);
    if (!rect) return shortOf(expected, fmt::format("'{}', which has no UI rect", r.object->path()));
    Object& o = rect->object();
    if (!o.activeInHierarchy()) return shortOf(expected, fmt::format("'{}', which is inactive", o.path()));
    // A button is optional here. Where the object has one it must be clickable and will be
    // clicked; a rect without one just gets the pointer and the touch, for scripts that read the
    // input.
    Button* button = o.getComponent<Button>();
    if (button)
      if (auto why = whyNotClickable(*button); !why.empty()) return shortOf(expected, why);
    if (auto cover = coveredBy(o); !cover.empty())
      return shortOf(fmt::format("{} a player can reach", expected), fmt::format("'{}', under {}", o.path(), cover));

    engine::Rect screen = rect->screenRect();
    // The step's x and y are fractions of the rect, so 0.5 and 0.5 give its centre. With the rect
    // starting at 100 and 200 wide, an x of 0.25 gives 150.
    engine::Vec2 point{screen.x + s.x * screen.width, screen.y + s.y * screen.height};
    auto& input = engine_.input();
    input.pointer = point;
    input.pointerDown = true;
    // Pointer and touch are set together, at the same point, so a script that reads either sees
    // the press. The button's click below is queued for the same frame.
    input.touches = {engine::Touch{0, point, engine::Touch::Phase::Began}};
    if (button) {
      engine_.queueUiEvent([ref = engine::Ref<Button>(button)] {
        if (Button* b = ref.get()) b->click();
      });
    }
    frame();
    // The press lasts for one frame. The pointer is released but stays at the point where it was.
    input.pointerDown = false;
    input.touches.clear();
    return std::nullopt;
  }

  // ---- markers ----

  static bool isOpenTrigger(const Object& o) {
    // An enabled volume on an inactive object does not count. On an active one, a single enabled
    // volume is enough.
    if (!o.activeInHierarchy()) return false;
    for (auto* v : o.getComponents<engine::TriggerVolume>())
      if (v->enabled()) return true;
    return false;
  }

  // Goes depth first: the root itself, then the whole subtree of each child in order. An address
  // can thus name a group, and its first open trigger is the one used.
  static Object* firstOpenTriggerIn(Object& root) {
    if (isOpenTrigger(root)) return &root;
    for (Object* child : root.children())
      if (Object* found = firstOpenTriggerIn(*child)) return found;
    return nullptr;
  }

  // The trigger volume a touch or drive_to step names: by tag, or the first in a subtree.
  std::optional<Shortfall> targetOf(const Step& s, Object*& trigger, std::string& name) {
    // On success the trigger is not null, and the name holds the tag or the address text for later
    // messages.
    trigger = nullptr;
    std::string expected;
    if (!s.tag.empty()) {
      expected = fmt::format("an active, enabled trigger volume tagged '{}'", s.tag);
      name = s.tag;
      engine_.forEachObject([&](Object& o) {
        // The first open trigger in the engine's order wins. Those that carry the tag but are
        // closed are passed over, so a marker that was switched off does not hide one that is
        // still on.
        if (!trigger && o.tag() == s.tag && isOpenTrigger(o)) trigger = &o;
      });
    } else {
      expected = fmt::format("an active, enabled trigger volume at {}", s.at->text);
      name = s.at->text;
      Resolved r = resolve(*s.at, engine_);
      if (auto missing = objectAt(*s.at, r, expected)) return missing;
      trigger = firstOpenTriggerIn(*r.object);
    }
    if (!trigger) return shortOf(expected, "none");
    return std::nullopt;
  }

  // The vehicle a step drives: `by`, or the first active vehicle controller (the player's).
  std::optional<Shortfall> vehicleOf(const Step& s, Object*& vehicle) {
    vehicle = nullptr;
    if (s.by) {
      std::string wanted = fmt::format("an active vehicle at {}", s.by->text);
      Resolved r = resolve(*s.by, engine_);
      if (auto missing = objectAt(*s.by, r, wanted)) return missing;
      // Any active object is accepted here, with or without a controller. That is enough for a
      // touch; the driving steps ask for the controller afterwards.
      vehicle = r.object;
      if (!vehicle->activeInHierarchy()) return shortOf(wanted, fmt::format("'{}', which is inactive", vehicle->path()));
      return std::nullopt;
    }
    const engine::TypeInfo* controller = engine::TypeRegistry::instance().find("VehicleController");
    Component* c = controller ? firstLive(*controller, engine_) : nullptr;
    if (!c || !c->isActiveAndEnabled()) return shortOf("an active vehicle controller (the player's vehicle)", "none");
    vehicle = &c->object();
    return std::nullopt;
  }

  std::optional<Shortfall> touch(const Step& s) {
    Object* trigger = nullptr;
    Object* vehicle = nullptr;
    std::string name;
    if (auto why = targetOf(s, trigger, name)) return why;
    if (auto why = vehicleOf(s, vehicle)) return why;
    // Reports the contact directly, wherever the two objects are: the vehicle is not moved and no
    // road is needed. The frame that follows gives the game time to act on it.
    engine_.raiseTriggerEntry(*vehicle, *trigger);
    frame();
    return std::nullopt;
  }

  // ---- driving ----

  std::optional<Shortfall> drivenController(const Step& s, vehicle::VehicleController*& controller) {
    Object* o = nullptr;
    if (auto why = vehicleOf(s, o)) return why;
    // The controller must be on the vehicle's object itself: one on a parent or a child is not
    // looked for.
    controller = o->getComponent<vehicle::VehicleController>();
    if (!controller) return shortOf(fmt::format("a vehicle controller on '{}'", o->path()), "none");
    return std::nullopt;
  }

  // Holds the inputs for the step's time.
  std::optional<Shortfall> drive(const Step& s) {
    vehicle::VehicleController* controller = nullptr;
    if (auto why = drivenController(s, controller)) return why;
    vehicle::DriverInput in{s.throttle, s.brake, s.steer, false};
    // The driver gives the same inputs each time it is asked. They are copied into it, so it does
    // not depend on this method's locals.
    controller->setDriver([in](vehicle::VehicleController&, float) { return in; });
    // The frames below can load a scene or destroy the vehicle, so the controller is reached
    // through a Ref afterwards and its driver is cleared only if it still exists.
    engine::Ref<vehicle::VehicleController> ref(controller);
    for (int i = framesFor(s.seconds); i > 0; --i) frame();
    if (auto* c = ref.get()) c->setDriver(nullptr);
    return std::nullopt;
  }

  // The autopilot drives there through the physics, until the vehicle enters the volume.
  std::optional<Shortfall> driveTo(const Step& s) {
    // A place on the ground has no volume to enter, so it is handled apart, with a distance as its
    // test.
    if (s.point) return driveToPoint(s);
    Object* trigger = nullptr;
    std::string name;
    if (auto why = targetOf(s, trigger, name)) return why;
    vehicle::VehicleController* controller = nullptr;
    if (auto why = drivenController(s, controller)) return why;
    auto* physics = engine::PhysicsWorld::of(engine_);
    auto* volume = trigger->getComponent<engine::TriggerVolume>();
    if (!physics || !volume) return shortOf("the physics world", "none");

    const std::string goal = fmt::format("{} reached within {} s", name, s.seconds);
    Object& car = controller->object();
    // The volume's centre is given in the trigger's own space, so it is scaled and rotated before
    // the position is added. With the trigger at (10, 0, 5), no rotation, a scale of 2 and a
    // centre of (1, 0, 0), the target is (12, 0, 5).
    engine::Vec3 target = trigger->position() + trigger->rotation().rotate(volume->center.scaled(trigger->lossyScale()));
    std::string whyNot;
    auto route = vehicle::planRoute(vehicle::RoadGraph::collect(engine_), car.position(), controller->forward(), target,
                                    fmt::format("'{}'", car.path()), name, whyNot);
    if (!route) return shortOf(fmt::format("a road to {}", name), whyNot);

    // Put into words here because the route is moved into the autopilot on the next line, after
    // which its names can no longer be relied on.
    const std::string way = fmt::format("the road from '{}' to '{}'", route->from, route->to);
    // Shared, because the driver closure has to keep the autopilot alive for as long as it is
    // installed, and copies of the closure must steer with the same one.
    auto pilot = std::make_shared<vehicle::Autopilot>(*controller, std::move(*route));
    controller->setDriver([pilot](vehicle::VehicleController& v, float dt) { return pilot->drive(v, dt); });
    bool entered = false;
    // References are kept for the two objects because entering some marker on the way may change
    // the scene. A raw pointer could not show that its object is gone.
    engine::ObjectRef carRef = car.ref(), triggerRef = trigger->ref();
    int listener = physics->addEntryListener([&](Object& body, Object& t) {
      // Both sides are compared, so neither another vehicle entering this trigger nor this vehicle
      // entering another one ends the drive.
      if (&body == carRef.get() && &t == triggerRef.get()) entered = true;
    });
    engine::Ref<vehicle::VehicleController> ref(controller);
    for (int i = framesFor(s.seconds); i > 0 && !entered; --i) frame();
    // The listener writes to a local of this method, so it is taken off as soon as the loop is
    // done and before the result is looked at.
    physics->removeEntryListener(listener);
    if (auto* c = ref.get()) c->setDriver(nullptr);
    if (entered) return std::nullopt;

    // The objects are fetched again after the frames. If the vehicle or the volume has gone
    // without an entry being seen, no distance can be given and the message says so.
    Object* stillCar = carRef.get();
    Object* stillTrigger = triggerRef.get();
    auto* stillVolume = stillTrigger ? stillTrigger->getComponent<engine::TriggerVolume>() : nullptr;
    if (!stillCar || !stillVolume) return shortOf(goal, fmt::format("{} or its vehicle was gone before it was reached", name));
    // Measured only for the message: success was decided by the entry alone. The message then
    // gives x and z, the position on the ground.
    float shortBy = physics->distanceToTrigger(*stillVolume, stillCar->position());
    const engine::Vec3 at = stillCar->position();
    return shortOf(goal, fmt::format("did not reach {} in {} s, stopped {:.0f} m short at ({:.0f}, {:.0f}) on {}", name,
                                     s.seconds, shortBy, at.x, at.z, way));
  }

  // The autopilot drives to a place on the ground, until the vehicle is within 2 m of it
  // (whatever markers it passes on the way get their contacts, as the player's would).
  std::optional<Shortfall> driveToPoint(const Step& s) {
    vehicle::VehicleController* controller = nullptr;
    if (auto why = drivenController(s, controller)) return why;
    Object& car = controller->object();
    // The step's second number is z, not y. The height is set to 0 and plays no part in the
    // distance below.
    const engine::Vec3 target{(*s.point)[0], 0, (*s.point)[1]};
    const std::string name = fmt::format("({}, {})", target.x, target.z);
    std::string whyNot;
    auto route = vehicle::planRoute(vehicle::RoadGraph::collect(engine_), car.position(), controller->forward(), target,
                                    fmt::format("'{}'", car.path()), name, whyNot);
    if (!route) return shortOf(fmt::format("a road to {}", name), whyNot);
    auto pilot = std::make_shared<vehicle::Autopilot>(*controller, std::move(*route));
    controller->setDriver([pilot](vehicle::VehicleController& v, float dt) { return pilot->drive(v, dt); });
    engine::ObjectRef carRef = car.ref();
    engine::Ref<vehicle::VehicleController> ref(controller);
    // The distance on the ground: 3 m off in x and 4 m in z give 5, whatever the height. It reads
    // through carRef each time, so it must only be called while the vehicle exists.
    auto away = [&] {
      const engine::Vec3 d = carRef->position() - target;
      return std::sqrt(d.x * d.x + d.z * d.z);
    };
    bool there = false;
    // The order of the tests matters: the vehicle's existence is checked before away() reads its
    // position. The test comes before the frame, so a vehicle already within 2 m is there without
    // moving.
    for (int i = framesFor(s.seconds); i > 0 && carRef && !(there = away() < 2); --i) frame();
    if (auto* c = ref.get()) c->setDriver(nullptr);
    if (there) return std::nullopt;
    if (!carRef) return shortOf(fmt::format("{} reached within {} s", name, s.seconds), "the vehicle was gone");
    const engine::Vec3 at = carRef->position();
    return shortOf(fmt::format("{} reached within {} s", name, s.seconds),
                   fmt::format("stopped {:.0f} m short at ({:.0f}, {:.0f})", away(), at.x, at.z));
  }

  // ---- conditions ----

  Outcome evaluate(const Condition& c) {
    // Looks once and then applies the negation. What cannot be determined does not hold with or
    // without "not", so a misspelt address cannot make a negated condition pass.
    Outcome o;
    try {
      o = look(c);
    } catch (const ResolveError& e) {
      // The exception left look() before its outcome was returned, so the expected half is worked
      // out again from the condition alone.
      o.expected = expectation(c);
      o.got = e.what();
      o.undetermined = true;
    }
    if (c.negate) {
      o.expected = "not " + o.expected;
      if (!o.undetermined) o.holds = !o.holds;
    }
    return o;
  }

  // "> 500 and at most 900"
  static std::string comparisons(const Condition& c) {
    std::vector<std::string> parts;
    for (const Comparison& cmp : c.compare) parts.push_back(cmp.describe());
    return fmt::format("{}", fmt::join(parts, " and "));
  }
  static bool compares(const Condition& c, double have) {
    // All comparisons must hold together: with "> 500" and "at most 900", 700 passes and 950 fails
    // on the second.
    return std::all_of(c.compare.begin(), c.compare.end(), [&](const Comparison& cmp) { return cmp.holds(have); });
  }

  // The expected half of a condition whose address could not be followed.
  static std::string expectation(const Condition& c) {
    switch (c.kind) {
      case Condition::Kind::Active: return fmt::format("{} active", c.address->text);
      case Condition::Kind::Inactive: return fmt::format("{} inactive", c.address->text);
      case Condition::Kind::Value:
        return c.equals ? fmt::format("{} = {}", c.address->text, c.equals->describe())
                        : fmt::format("{} {}", c.address->text, comparisons(c));
      case Condition::Kind::Text: return fmt::format("{} showing \"{}\"", c.address->text, c.equals->scalar);
      // The other kinds are worded in look(). This plain name stays in the message when look()
      // throws, for instance when an address of a Near condition cannot be followed.
      default: return std::string(conditionKindName(c.kind));
    }
  }

  // Judges the condition at this moment without running a frame. Both halves of the message are
  // filled even when it holds, because evaluate() may turn it round and then need them.
  Outcome look(const Condition& c) {
    Outcome o;
    o.expected = expectation(c);
    switch (c.kind) {
      case Condition::Kind::Scene:
        o.expected = fmt::format("scene {}", c.text);
        o.got = engine_.activeSceneName().empty() ? "no scene" : fmt::format("scene {}", engine_.activeSceneName());
        o.holds = engine_.activeSceneName() == c.text;
        break;
      case Condition::Kind::Active:
      case Condition::Kind::Inactive: {
        Resolved r = resolve(*c.address, engine_);
        if (auto got = notAnObject(*c.address, r)) {
          o.got = *got;
          o.undetermined = true;
          break;
        }
        bool active = r.object->activeInHierarchy();
        o.got = active ? "active" : "inactive";
        // One comparison serves both kinds: for an inactive object, Active gives false == true and
        // fails, while Inactive gives false == false and holds.
        o.holds = active == (c.kind == Condition::Kind::Active);
        break;
      }
      case Condition::Kind::Pref: {
        const auto& prefs = engine_.prefs();
        o.got = describePref(prefs, c.text);
        if (c.absent) {
          o.expected = fmt::format("{} {}", c.text, *c.absent ? "absent" : "present");
          // Holds when presence is the opposite of what absent says: with absent true and no such
          // key, false != true holds. A key stored as 0 is present.
          o.holds = prefs.hasKey(c.text) != *c.absent;
          break;
        }
        o.expected = c.equals ? fmt::format("{} = {}", c.text, c.equals->scalar) : fmt::format("{} {}", c.text, comparisons(c));
        auto entries = prefs.entries();
        auto it = entries.find(c.text);
        double have = 0;  // a key never written reads 0
        if (it != entries.end())
          have = std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : std::get<float>(it->second);
        // Tells the reader that the 0 compared here is the value of a missing key, and was not
        // stored by the game.
        if (it == entries.end()) o.got += " (reads 0)";
        if (!c.equals) {
          o.holds = compares(c, have);
          break;
        }
        auto want = c.equals->asNumber();
        o.holds = want && near(have, *want);
        break;
      }
      case Condition::Kind::Value: {
        Resolved r = resolve(*c.address, engine_);
        o.got = describeResolved(r);
        // Equality works for whatever the address leads to, including null, names and lists. The
        // comparisons further down need a number.
        if (c.equals) {
          o.holds = resolvedMatches(r, *c.equals);
          break;
        }
        std::optional<double> have;
        if (r.kind == Resolved::Kind::Value) {
          // An enum is stored as an int but has no meaningful order, so it is kept out of the
          // comparisons. A bool is not taken as a number either.
          if (const int* i = std::get_if<int>(&r.value.v); i && !(r.field && r.field->kind == engine::FieldKind::Enum))
            have = *i;
          else if (const float* f = std::get_if<float>(&r.value.v))
            have = *f;
        }
        if (!have) o.got += ", which is not a number";
        o.holds = have && compares(c, *have);
        break;
      }
      case Condition::Kind::Text: {
        Resolved r = resolve(*c.address, engine_);
        if (auto got = notAnObject(*c.address, r)) {
          o.got = *got;
          o.undetermined = true;
          break;
        }
        engine::Text* text = componentOf<engine::Text>(r);
        if (!text) {
          // An object without a text is undetermined, as a missing object is, so "not showing"
          // does not pass on something that could show no text at all.
          o.got = fmt::format("'{}', which has no text", r.object->path());
          o.undetermined = true;
          break;
        }
        o.got = fmt::format("\"{}\"", text->text);
        // The whole text must be equal, including case and spaces; a part of it is not enough.
        o.holds = text->text == c.equals->scalar;
        break;
      }
      case Condition::Kind::Near: {
        o.expected = fmt::format("{} within {} m of {}", c.address->text, c.number, c.to->text);
        Resolved a = resolve(*c.address, engine_), b = resolve(*c.to, engine_);
        if (auto got = notAnObject(*c.address, a)) {
          o.got = *got;
          o.undetermined = true;
          break;
        }
        if (auto got = notAnObject(*c.to, b)) {
          o.got = *got;
          o.undetermined = true;
          break;
        }
        const engine::Vec3 d = a.object->position() - b.object->position();
        // The height is left out: objects 3 m apart in x, 4 m in z and 100 m in y are 5 m apart
        // here. A distance equal to the limit still holds.
        const double apart = std::sqrt(d.x * d.x + d.z * d.z);
        o.got = fmt::format("{:.1f} m apart", apart);
        o.holds = apart <= c.number;
        break;
      }
      case Condition::Kind::TimeScale:
        o.expected = fmt::format("time scale {}", c.number);
        o.got = fmt::format("time scale {}", engine_.time().timeScale);
        o.holds = near(engine_.time().timeScale, c.number);
        break;
      case Condition::Kind::Log: {
        int n = 0;
        // The history was cleared before the game was booted, so lines written during the start
        // count as well. A line is counted once, however often it contains the text.
        for (const auto& line : engine::log::history())
          if (line.text.find(c.text) != std::string::npos) ++n;
        // A given count must be met exactly, so a count of 0 asserts that no such line was
        // written. Without a count, one line or more will do.
        if (c.count) {
          o.expected = fmt::format("{} log line{} containing \"{}\"", *c.count, *c.count == 1 ? "" : "s", c.text);
          o.holds = n == *c.count;
        } else {
          o.expected = fmt::format("a log line containing \"{}\"", c.text);
          o.holds = n > 0;
        }
        o.got = n == 0 ? std::string("none") : fmt::format("{} such line{}", n, n == 1 ? "" : "s");
        break;
      }
      case Condition::Kind::Banner: {
        o.expected = fmt::format("a {} {}banner at {}", c.visible ? "shown" : "hidden",
                                 c.size ? fmt::format("{} ", adsdk::toString(*c.size)) : std::string(),
                                 adsdk::toString(c.position));
        auto banner = session_.ads().bannerAt(c.position);
        o.got = banner ? bannerWords(*banner) : fmt::format("no banner at {}", adsdk::toString(c.position));
        // The size matters only if the condition gives one, while visibility is always compared: a
        // hidden banner at the right place does not satisfy a condition for a shown one.
        o.holds = banner && (!c.size || banner->size == *c.size) && banner->visible == c.visible;
        break;
      }
      case Condition::Kind::NoBanner: {
        o.expected = fmt::format("no banner at {}", adsdk::toString(c.position));
        auto banner = session_.ads().bannerAt(c.position);
        o.got = banner ? bannerWords(*banner) : o.expected;
        // A banner that is there but hidden still counts as a banner, so this condition fails on
        // it.
        o.holds = !banner;
        break;
      }
      case Condition::Kind::Showing: {
        auto showing = session_.ads().showing();
        auto words = [](std::optional<adsdk::AdFormat> f) {
          return f ? fmt::format("{} on screen", adsdk::toString(*f)) : std::string("no full-screen ad on screen");
        };
        o.expected = words(c.showing);
        o.got = words(showing ? std::optional<adsdk::AdFormat>(showing->format) : std::nullopt);
        // With no format given, the condition asks for a screen without a full-screen ad.
        // Otherwise one must be up and of that very format.
        o.holds = c.showing ? (showing && showing->format == *c.showing) : !showing;
        break;
      }
      case Condition::Kind::AdLoads: {
        std::vector<std::string> want, have;
        o.holds = true;
        // The formats are all gone through even after a mismatch, so the message sets the full
        // expected list against the full list of counts. Each must be exact: 3 requests where 2
        // are expected fail.
        for (const auto& [format, n] : c.loads) {
          int made = session_.ads().loadRequests(format);
          want.push_back(fmt::format("{} {} load request{}", n, adsdk::toString(format), n == 1 ? "" : "s"));
          have.push_back(fmt::format("{} {}", made, adsdk::toString(format)));
          if (made != n) o.holds = false;
        }
        o.expected = fmt::format("{}", fmt::join(want, ", "));
        o.got = fmt::format("{}", fmt::join(have, ", "));
        break;
      }
    }
    return o;
  }

  const Scenario& scenario_;
  GameSession& session_;
  engine::Engine& engine_;
  double dt_;
  ScenarioScreen* screen_;
  std::function<void(const std::string&)> onStep_;
  int played_ = 0;
};

}  // namespace

// The steps' outcome, a bad frame time and a failed start all come back as a RunResult with its
// own exit code. The steps change the session and not the scenario, so the same scenario can be
// played again.
RunResult runScenario(const Scenario& scenario, const RunOptions& options) {
  // Old lines are dropped before recording starts, as log conditions would otherwise count lines
  // from an earlier run.
  engine::log::clearHistory();
  engine::log::keepHistory(true);
  // Its destructor ends the recording on each way out, early returns included. It is declared
  // before the session and so destroyed after it, which also clears the lines logged while the
  // session closes.
  struct HistoryOff {
    ~HistoryOff() {
      engine::log::keepHistory(false);
      engine::log::clearHistory();
    }
  } historyOff;

  BootOptions boot;
  // Without a path the boot options keep their own choice of preferences, and the player's file is
  // not asked for.
  if (options.prefsPath) {
    boot.prefs = BootOptions::Prefs::PlayerFile;
    boot.prefsPath = options.prefsPath;
  }
  boot.initialPrefs = scenario.prefs;
  boot.deterministic = true;
  // These settings are optional in the scenario, and one that is not given leaves the default of
  // the boot options in place.
  if (scenario.adsFill) boot.network.fill = *scenario.adsFill;
  if (scenario.adsLoadSeconds) boot.network.loadSeconds = *scenario.adsLoadSeconds;
  if (scenario.graphicsMemoryMb) boot.device.graphicsMemoryMb = *scenario.graphicsMemoryMb;
  if (scenario.systemMemoryMb) boot.device.systemMemoryMb = *scenario.systemMemoryMb;
  boot.appServicesStatus = scenario.appServicesStatus;
  boot.scenes = options.scenes;
  boot.sceneSource = options.sceneSource;
  boot.startScene = options.startScene;
  boot.readAhead = options.readAhead;

  // The caller's frame time goes before the scenario's, and the default comes last: with 0.01 from
  // the options and 0.02 from the scenario, 0.01 is used.
  double dt = options.dt ? *options.dt : scenario.dt ? *scenario.dt : kDefaultFrameTime;
  // Later code divides by the frame time, so zero must not get through. The negated test turns
  // away a NaN as well as a negative number, and does so before anything is booted.
  if (!(dt > 0)) return {kExitInvalid, fmt::format("{}: the frame time must be above 0 seconds", scenario.file)};

  std::unique_ptr<GameSession> session;
  try {
    session = bootGame(engine::engine(), std::move(boot));
  } catch (const std::exception& e) {
    return {kExitCannotStart, fmt::format("{}: the game could not start: {}", scenario.file, e.what())};
  }

  std::unique_ptr<ScenarioScreen> screen;
  // The screen is made from the booted session, so this has to follow the boot. Without a maker it
  // stays null, and the runner takes that as a headless run.
  if (options.screen) screen = options.screen(*session);
  Runner runner(scenario, *session, dt, screen.get(), options.onStep);
  auto failed = runner.run();
  session->engine().flushRepeats();  // the counts of error lines still repeating at the end
  const double played = session->engine().time().realTime;
  screen.reset();  // the window's view of the world goes before the world
  if (failed) {
    // The step lies in the scenario's own list, so the reference is good although the runner has
    // finished.
    const Step& step = *failed->first;
    return {kExitStepFailed,
            fmt::format("{}:{}: step {} ({}{}): {}", scenario.file, step.line, step.number, stepKindName(step.kind),
                        step.repeat.empty() ? "" : ", " + step.repeat, failed->second),
            played, runner.played()};
  }
  return {kExitPassed, {}, played, runner.played()};
}

// Text that does not parse comes back as an invalid scenario with the parser's own message, before
// any game is started.
RunResult runScenarioText(std::string_view yaml, const std::string& file, const RunOptions& options) {
  Scenario scenario;
  try {
    scenario = parseScenario(yaml, file);
  } catch (const ScenarioError& e) {
    return {kExitInvalid, e.what()};
  }
  return runScenario(scenario, options);
}

// Differs from the text form only in where the scenario comes from; a ScenarioError from loading
// is reported with the same exit code.
RunResult runScenarioFile(const std::filesystem::path& file, const RunOptions& options) {
  Scenario scenario;
  try {
    scenario = loadScenario(file);
  } catch (const ScenarioError& e) {
    return {kExitInvalid, e.what()};
  }
  return runScenario(scenario, options);
}

}  // namespace stopline::app
