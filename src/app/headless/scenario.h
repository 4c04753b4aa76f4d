#pragma once
// A scenario file: what the headless runner plays, step by step, against the game's scenes.
// Reading one checks the whole file before anything runs: keys, types, step and condition
// forms, and every address against the type registry. A mistake is a ScenarioError
// "FILE:LINE: message".
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/headless/address.h"
#include "platform/adsdk/ad_types.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"

namespace stopline::app {

class ScenarioError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// A value written in the file, kept as written: its meaning depends on what it is compared
// with (a field's type, a pref's type, an operation's argument).
struct Literal {
  enum class Kind { Null, Scalar, List };
  Kind kind = Kind::Null;
  std::string scalar;          // Scalar: the text as written
  bool quoted = false;         // Scalar: written in quotes (always a string)
  std::vector<Literal> items;  // List
  std::string describe() const;
  // The scalar read as a whole number, a number or true/false; empty when it is not one.
  std::optional<long long> asInteger() const;
  std::optional<double> asNumber() const;
  std::optional<bool> asBool() const;
};

// A number comparison of a pref or value condition: {pref: CoinNo, greater: 500}.
struct Comparison {
  enum class Op { Greater, Less, AtLeast, AtMost };
  Op op = Op::Greater;
  double number = 0;
  std::string written;  // the number as written, for messages
  bool holds(double value) const;
  std::string describe() const;  // "> 500", "at least 3"
};

struct Condition {
  enum class Kind { Scene, Active, Inactive, Pref, Value, Text, TimeScale, Log, Banner, NoBanner, Showing, AdLoads, Near };
  Kind kind = Kind::Scene;
  int line = 0;
  bool negate = false;               // not: true
  std::string text;                  // scene name, pref key, log text
  std::optional<Address> address;    // active, inactive, value, text
  std::optional<Literal> equals;     // pref, value, text
  std::vector<Comparison> compare;   // pref, value: greater, less, at_least, at_most (all must hold)
  std::optional<bool> absent;        // pref
  std::optional<int> count;          // log
  double number = 0;                 // time_scale; near: within (metres)
  std::optional<Address> to;         // near: the other object
  adsdk::AdPosition position = adsdk::AdPosition::Top;  // banner, no_banner
  std::optional<adsdk::AdSizeKind> size;                 // banner: empty for any size
  bool visible = true;                                   // banner
  std::optional<adsdk::AdFormat> showing;                // showing: empty for none
  std::vector<std::pair<adsdk::AdFormat, int>> loads;    // ad_loads
};

struct Step {
  enum class Kind { Wait, Frames, Until, Press, Slider, Pick, Touch, DriveTo, Drive, Fingers, App, Ad, SetPref, Screenshot, Expect };
  Kind kind = Kind::Wait;
  int line = 0;
  int number = 0;  // 1-based position in `steps`, repeats expanded
  std::string repeat;  // in a repeat: which round, with its values ("repeat 2 of 4: level=1")

  double seconds = 0;  // wait; until and drive_to: within; drive: how long
  int frames = 0;      // frames
  std::vector<Condition> conditions;  // until (one), expect (one or more)

  // press: by the operation a button is bound to, or the button on an object
  const engine::TypeInfo* pressType = nullptr;
  const engine::OpInfo* pressOp = nullptr;
  std::optional<Literal> pressArg;
  std::optional<Address> at;  // press (path/at), slider, pick, touch (at), drive_to (at)
  float value = 0;            // slider
  float x = 0.5f, y = 0.5f;   // pick

  std::string tag;            // touch, drive_to
  std::optional<std::array<float, 2>> point;  // drive_to: a place on the ground, [x, z]
  std::optional<Address> by;  // touch, drive_to, drive: the vehicle

  float throttle = 0, steer = 0, brake = 0;  // drive

  int count = 0;               // fingers
  std::vector<int> lift;       // fingers

  adsdk::AppState appState = adsdk::AppState::Foreground;  // app
  enum class AdAction { Close, EarnReward, FailToPresent } adAction = AdAction::Close;  // ad
  std::vector<std::pair<std::string, engine::PrefValue>> prefs;                          // set_pref
  std::string file;  // screenshot: the PNG to write (relative to the working folder)
};

struct Scenario {
  std::string file;  // as given, for messages
  std::string name;
  std::optional<double> dt;
  std::vector<std::pair<std::string, engine::PrefValue>> prefs;
  std::optional<bool> adsFill;
  std::optional<double> adsLoadSeconds;
  std::optional<int> graphicsMemoryMb, systemMemoryMb;
  std::optional<int> appServicesStatus;
  std::vector<Step> steps;
};

std::string_view stepKindName(Step::Kind kind);
std::string_view conditionKindName(Condition::Kind kind);

// Throws ScenarioError "FILE:LINE: message".
Scenario parseScenario(std::string_view yaml, const std::string& file);
Scenario loadScenario(const std::filesystem::path& file);

}  // namespace stopline::app
