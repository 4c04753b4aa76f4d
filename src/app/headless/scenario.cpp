/*
 * Turns the YAML text of a scenario into a Scenario of checked steps and conditions, throwing
 * ScenarioError at the first mistake it finds. loadScenario reads the file and hands its text to
 * parseScenario, which gives a Reader the file name it needs for messages. Reader::read first runs
 * the text through quoteIndexedAddresses, lets yaml-cpp build the node tree, refuses repeated
 * keys, then reads the top-level entries and after them the steps. Repeats are unrolled here, by
 * writing each round's values into the shared node tree and reading the body again. Addresses,
 * field types and operations are checked during reading too, so such a mistake shows before a step
 * runs.
 */
#include "app/headless/scenario.h"

#include <ranges>
#include <functional>
#include <array>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "app/headless/reference.h"
#include "app/headless/frame_time.h"
#include "core/stored_keys.h"
#include <yaml-cpp/yaml.h>

namespace stopline::app {

using engine::FieldInfo;
using engine::FieldKind;

// The reverse of the table in stepKinds(): a new kind needs a line in both. The switch has no
// default, so a compiler that checks switches over enums can point out a kind left out here; "?"
// is what a value outside the enum gets.
std::string_view stepKindName(Step::Kind kind) {
  switch (kind) {
    case Step::Kind::Wait: return "wait";
    case Step::Kind::Frames: return "frames";
    case Step::Kind::Until: return "until";
    case Step::Kind::Press: return "press";
    case Step::Kind::Slider: return "slider";
    case Step::Kind::Pick: return "pick";
    case Step::Kind::Touch: return "touch";
    case Step::Kind::DriveTo: return "drive_to";
    case Step::Kind::Drive: return "drive";
    case Step::Kind::Fingers: return "fingers";
    case Step::Kind::App: return "app";
    case Step::Kind::Ad: return "ad";
    case Step::Kind::SetPref: return "set_pref";
    case Step::Kind::Screenshot: return "screenshot";
    case Step::Kind::Expect: return "expect";
  }
  return "?";
}

// Must spell each kind exactly as conditionKinds() does. condition() finds the kind by the table
// and then skips the key equal to this name; with two spellings it would refuse the kind's own key
// as an unknown qualifier.
std::string_view conditionKindName(Condition::Kind kind) {
  switch (kind) {
    case Condition::Kind::Scene: return "scene";
    case Condition::Kind::Active: return "active";
    case Condition::Kind::Inactive: return "inactive";
    case Condition::Kind::Pref: return "pref";
    case Condition::Kind::Value: return "value";
    case Condition::Kind::Text: return "text";
    case Condition::Kind::TimeScale: return "time_scale";
    case Condition::Kind::Log: return "log";
    case Condition::Kind::Banner: return "banner";
    case Condition::Kind::NoBanner: return "no_banner";
    case Condition::Kind::Showing: return "showing";
    case Condition::Kind::AdLoads: return "ad_loads";
    case Condition::Kind::Near: return "near";
  }
  return "?";
}

// Gives the value back the way a scenario writes it, for use in messages: quotes stay only where
// the file had them, and lists are built by calling this for each item, so a 1 and a quoted a come
// out as [1, "a"]. A null, also inside a list, reads as "nothing".
std::string Literal::describe() const {
  switch (kind) {
    case Kind::Null: return "nothing";
    case Kind::Scalar: return quoted ? fmt::format("\"{}\"", scalar) : scalar;
    case Kind::List: {
      std::vector<std::string> parts;
      for (auto& i : items) parts.push_back(i.describe());
      return fmt::format("[{}]", fmt::join(parts, ", "));
    }
  }
  return "";
}

namespace {

// Maps the key of a step to its kind. The order matters only to readers: namesOf lists the names
// in this order in the errors about unknown steps.
const std::vector<std::pair<std::string_view, Step::Kind>>& stepKinds() {
  static const std::vector<std::pair<std::string_view, Step::Kind>> kinds{
      {"wait", Step::Kind::Wait},       {"frames", Step::Kind::Frames},    {"until", Step::Kind::Until},
      {"press", Step::Kind::Press},     {"slider", Step::Kind::Slider},    {"pick", Step::Kind::Pick},
      {"touch", Step::Kind::Touch},     {"drive_to", Step::Kind::DriveTo}, {"drive", Step::Kind::Drive},
      {"fingers", Step::Kind::Fingers}, {"app", Step::Kind::App},          {"ad", Step::Kind::Ad},
      {"set_pref", Step::Kind::SetPref}, {"screenshot", Step::Kind::Screenshot}, {"expect", Step::Kind::Expect},
  };
  return kinds;
}

const std::vector<std::pair<std::string_view, Condition::Kind>>& conditionKinds() {
  static const std::vector<std::pair<std::string_view, Condition::Kind>> kinds{
      {"scene", Condition::Kind::Scene},       {"active", Condition::Kind::Active},
      {"inactive", Condition::Kind::Inactive}, {"pref", Condition::Kind::Pref},
      {"value", Condition::Kind::Value},       {"text", Condition::Kind::Text},
      {"time_scale", Condition::Kind::TimeScale}, {"log", Condition::Kind::Log},
      {"banner", Condition::Kind::Banner},     {"no_banner", Condition::Kind::NoBanner},
      {"showing", Condition::Kind::Showing},   {"ad_loads", Condition::Kind::AdLoads},
      {"near", Condition::Kind::Near},
  };
  return kinds;
}

// The qualifiers each condition takes besides `not`.
std::vector<std::string_view> qualifiersOf(Condition::Kind kind) {
  // condition() adds "not" and the caller's own keys to this list, so neither belongs here. A kind
  // that falls to the default takes no qualifier of its own, and another key beside it is refused.
  switch (kind) {
    case Condition::Kind::Pref: return {"equals", "absent", "greater", "less", "at_least", "at_most"};
    case Condition::Kind::Value: return {"equals", "greater", "less", "at_least", "at_most"};
    case Condition::Kind::Text: return {"equals"};
    case Condition::Kind::Log: return {"count"};
    case Condition::Kind::Banner: return {"visible"};
    case Condition::Kind::Near: return {"to", "within"};
    default: return {};
  }
}

// An empty result means that the key is no comparison at all; condition() relies on that to use
// this call as one of its tests on the qualifier's name.
std::optional<Comparison::Op> comparisonOp(std::string_view key) {
  if (key == "greater") return Comparison::Op::Greater;
  if (key == "less") return Comparison::Op::Less;
  if (key == "at_least") return Comparison::Op::AtLeast;
  if (key == "at_most") return Comparison::Op::AtMost;
  return std::nullopt;
}

// Works for both kind tables because it reads only the first member of each pair; the kind itself
// is bound but not used.
template <typename List>
std::string namesOf(const List& list) {
  std::vector<std::string> names;
  for (auto& [name, kind] : list) names.emplace_back(name);
  return fmt::format("{}", fmt::join(names, ", "));
}

std::optional<long long> parseInteger(std::string_view s) {
  // std::from_chars takes a minus sign but no plus, so a leading plus is dropped first: "+5" reads
  // as 5.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12abc" and "2.5" are no integers. A number too large for
  // long long sets ec and is refused here too, rather than wrapped.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> parseNumber(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // strtod reads up to a terminating zero, which a string_view does not promise, hence the copy.
  std::string text(s);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Checks that nothing is left over after the number, and that it is finite: strtod also accepts
  // "nan" and "inf", and turns "1e999" into infinity, all of which end here as no number.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  // strtod skips leading blanks without a word, so " 5" would pass the test above. front() may be
  // called because an empty text has already returned.
  if (std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  return v;
}

// Accepts the words in upper or lower case, so "Yes" and "ON" are true. Digits are not booleans
// here: "1" gives an empty result and the caller reports it.
std::optional<bool> parseBoolean(std::string_view s) {
  std::string l(s);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
  if (l == "true" || l == "yes" || l == "on") return true;
  if (l == "false" || l == "no" || l == "off") return false;
  return std::nullopt;
}

// The cast matters: isalnum is undefined for a negative char, which a byte of a UTF-8 letter is
// where char is signed.
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "[digits]" right after a name: the index of an address, not the start of a flow list.
std::size_t indexBracketEnd(std::string_view text, std::size_t at) {
  // Returns the position just after the closing bracket, or 0 when there is no index; 0 cannot be
  // a real result because a name must come first. For "Cars[5]" and at = 4 the digits end at 6 and
  // the result is 7. "Cars[]" and a bracket after a blank both give 0. The caller must keep `at`
  // inside the text.
  if (at == 0 || text[at] != '[' || !isIdentChar(text[at - 1])) return 0;
  std::size_t i = at + 1;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return (i > at + 1 && i < text.size() && text[i] == ']') ? i + 1 : 0;
}

// Addresses with an index, such as Cars[5], are fine plain scalars in block style, but in a
// flow map ({by: Cars[5]}) YAML would read the bracket as the start of a list. Such a scalar
// inside a flow collection is put in quotes before the file is parsed. Lines stay where they
// are, so every line number still points into the file as written.
std::string quoteIndexedAddresses(std::string_view text) {
  // Copies the text in one pass and changes only indexed scalars inside flow collections. In {by:
  // Cars[5]} the bracket is met at depth 1 with "{by: Cars" already copied; the scan back stops
  // after ": ", the scan forward stops at "}", and the output is cut back and continued with
  // "Cars[5]" in quotes.
  std::string out;
  out.reserve(text.size() + 16);
  // Counts the flow brackets still open; 0 means block style. Whatever could hold brackets without
  // opening a list (comments, quoted texts, indices) has to be copied whole before the counting at
  // the end of the loop, or the depth would go wrong for the rest of the file.
  int depth = 0;
  std::size_t i = 0;
  // Tells a comment sign or quote that opens something from one inside a word: the apostrophe of
  // "don't" starts no quoted text and the sign in "a#b" starts no comment.
  auto atTokenStart = [&](std::size_t at) {
    if (at == 0) return true;
    char p = text[at - 1];
    return p == ' ' || p == '\t' || p == '\n' || p == '\r' || p == '[' || p == '{' || p == ',';
  };
  while (i < text.size()) {
    char c = text[i];
    if (c == '#' && atTokenStart(i)) {  // a comment, to the end of the line
      std::size_t end = text.find('\n', i);
      if (end == std::string_view::npos) end = text.size();
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    // Looks for the closing quote on the same line and copies the text whole when it is there.
    // Without one, the quote falls through to the end of the loop and is copied like any other
    // character.
    if ((c == '"' || c == '\'') && atTokenStart(i)) {  // a quoted scalar on one line
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '\n') {
        // In double quotes a backslash takes the next character with it, so an escaped quote does
        // not end the text. The jump by two can land past the end of the input, which is why the
        // test after the loop checks the bounds again.
        if (c == '"' && text[j] == '\\') {
          j += 2;
          continue;
        }
        if (text[j] == c) {
          // Single-quoted YAML has no backslash escapes; two single quotes in a row stand for one,
          // so the pair is stepped over.
          if (c == '\'' && j + 1 < text.size() && text[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      if (j < text.size() && text[j] == c) {
        out.append(text.substr(i, j + 1 - i));
        i = j + 1;
        continue;
      }
    }
    std::size_t indexEnd = indexBracketEnd(text, i);
    // Copying the index in one piece keeps its bracket away from the depth count; otherwise a
    // plain "at: Cars[5]" would be counted as a flow list.
    if (indexEnd && depth == 0) {  // block style: a plain scalar as it is
      out.append(text.substr(i, indexEnd - i));
      i = indexEnd;
      continue;
    }
    if (indexEnd) {
      // Find the scalar around the bracket and quote it whole.
      std::size_t start = out.size();
      // The scalar began before its bracket and is already in the output, so this walks back there
      // until a flow sign, a line break or the ": " after a key. A blank alone does not stop it:
      // "Red Cars[5]" is quoted as one text.
      while (start > 0) {
        char p = out[start - 1];
        if (p == '{' || p == '[' || p == ',' || p == '\n') break;
        if (p == ' ' && start >= 2 && out[start - 2] == ':') break;
        --start;
      }
      while (start < out.size() && (out[start] == ' ' || out[start] == '\t')) ++start;
      std::size_t j = i;
      while (j < text.size()) {
        // Steps over later indices of the same scalar. In Rows[1].Cells[2] the closing bracket of
        // either index would otherwise end the scan and leave half of the address outside the
        // quotes.
        if (std::size_t e = indexBracketEnd(text, j)) {
          j = e;
          continue;
        }
        char d = text[j];
        if (d == ',' || d == '}' || d == ']' || d == '\n' || d == '\r') break;
        if (d == '#' && (text[j - 1] == ' ' || text[j - 1] == '\t')) break;
        if (d == ':' && j + 1 < text.size() && (text[j + 1] == ' ' || text[j + 1] == '\n')) break;
        ++j;
      }
      std::size_t stop = j;
      while (stop > i && (text[stop - 1] == ' ' || text[stop - 1] == '\t')) --stop;
      std::string scalar = out.substr(start) + std::string(text.substr(i, stop - i));
      out.resize(start);
      out += '"';
      for (char ch : scalar) {
        // The scalar was plain and now stands in double quotes, where a quote or a backslash has a
        // meaning of its own; escaping both keeps the value as it was.
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
      }
      out += '"';
      // Goes on from the end of the scalar and not from j, so blanks behind it are copied by the
      // main loop.
      i = stop;
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    // A closing bracket in block text has no partner in the count; the guard keeps it from pushing
    // the depth below 0, which would make the next real flow collection look like block style.
    if ((c == ']' || c == '}') && depth > 0) --depth;
    out += c;
    ++i;
  }
  return out;
}

// Reads one scenario out of a YAML node tree. The file name is its only member and serves the
// messages. The helpers take the key node along with the value node, so that an error about a
// missing value still has a line to point at. A failed check throws, so no half-read Scenario gets
// out.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Being noreturn, it lets functions that return a value, such as prefValue and address, end in a
  // call to it, and lets code after a failed check count on the check having held.
  [[noreturn]] void fail(const YAML::Node& at, const std::string& message) const {
    throw ScenarioError(fmt::format("{}:{}: {}", file_, lineOf(at), message));
  }
  [[noreturn]] void failLine(int line, const std::string& message) const {
    throw ScenarioError(fmt::format("{}:{}: {}", file_, line, message));
  }
  static int lineOf(const YAML::Node& n) { return n.Mark().line >= 0 ? n.Mark().line + 1 : 1; }

  // Every map of the file, at any depth (the top level, a step, a condition, prefs): a key
  // written twice is a mistake, whichever of the two was meant.
  void noKeyTwice(const YAML::Node& node) const {
    // Goes down through lists and map values until it meets plain values, with a fresh set of seen
    // keys for each map; the same key in two different steps is therefore fine.
    if (node.IsSequence()) {
      for (const auto& item : node) noKeyTwice(item);
      return;
    }
    if (!node.IsMap()) return;
    std::map<std::string, int> seen;
    for (auto it = node.begin(); it != node.end(); ++it) {
      const std::string k = it->first.IsScalar() ? it->first.Scalar() : std::string();
      // emplace leaves an existing entry alone, so on a repeat at->second still holds the line of
      // the first one, which the message names.
      if (auto [at, fresh] = seen.emplace(k, lineOf(it->first)); !fresh)
        fail(it->first, fmt::format("'{}' is written twice (first on line {})", k, at->second));
      noKeyTwice(it->second);
    }
  }

  // A time in seconds a run waits for: above 0 (or 0 where `zeroAllowed`), at most a day.
  double seconds(const YAML::Node& key, const YAML::Node& v, const std::string& what, bool zeroAllowed) const {
    // The day itself is still allowed: 86400 passes and 86401 does not. A wait may be 0, while the
    // limit of an until may not, because only the wait passes zeroAllowed.
    double n = number(key, v, what);
    if (zeroAllowed ? n < 0 : n <= 0) fail(v, what + (zeroAllowed ? " must not be negative" : " must be above 0 seconds"));
    if (n > kMaxSeconds) fail(v, fmt::format("{} must be at most a day ({} s), got {}", what, kMaxSeconds, v.Scalar()));
    return n;
  }
  static constexpr double kMaxSeconds = 86400;
  // At the default frame time of 1/30 s this is about 33333 s of game time, a little over nine
  // hours.
  static constexpr int kMaxFrames = 1000000;

  // Reads the top-level keys in whatever order the file has them. The steps are only remembered on
  // the way and read at the end, so a mistake in the name, the prefs or the ads is reported before
  // one in a step.
  Scenario read(std::string_view yaml) {
    YAML::Node root;
    try {
      root = YAML::Load(quoteIndexedAddresses(yaml));
    } catch (const YAML::Exception& e) {
      failLine(e.mark.line >= 0 ? e.mark.line + 1 : 1, e.msg);
    }
    // Comes before the test for a map so that an empty file, or one of comments alone, is told
    // what it needs and not that it has the wrong shape.
    if (!root.IsDefined() || root.IsNull()) failLine(1, "the file is empty: a scenario needs 'name' and 'steps'");
    noKeyTwice(root);
    if (!root.IsMap()) fail(root, "a scenario is a map with 'name' and 'steps'");

    Scenario s;
    s.file = file_;
    bool haveName = false, haveSteps = false;
    YAML::Node steps;
    for (auto it = root.begin(); it != root.end(); ++it) {
      const YAML::Node key = it->first;
      const YAML::Node value = it->second;
      std::string k = key.Scalar();
      if (k == "name") {
        s.name = scalar(key, value, "name");
        haveName = true;
      } else if (k == "dt") {
        s.dt = number(key, value, "dt");
        if (!frameTimeAllowed(*s.dt)) fail(value, fmt::format("dt must be {}, got {}", frameTimeBounds(), value.Scalar()));
      } else if (k == "prefs") {
        s.prefs = prefValues(key, value, "prefs");
      } else if (k == "ads") {
        readAds(s, key, value);
      } else if (k == "app_services") {
        // "status" is the only key mapEntries lets through, so the callback need not look at the
        // name.
        mapEntries(key, value, "app_services", {"status"}, [&](const std::string&, const YAML::Node& kn, const YAML::Node& v) {
          s.appServicesStatus = integer(kn, v, "app_services status");
        });
      } else if (k == "steps") {
        steps = value;
        haveSteps = true;
      } else {
        fail(key, fmt::format("unknown key '{}' (a scenario takes name, dt, prefs, ads, app_services, steps)", k));
      }
    }
    if (!haveName) failLine(1, "missing 'name'");
    if (!haveSteps) failLine(1, "missing 'steps'");
    // A "steps:" with nothing after it is allowed and gives a scenario with no steps; a missing
    // key has already failed above. Only another kind of value, such as a map or a text, is
    // refused.
    if (!steps.IsNull() && !steps.IsSequence()) fail(steps, "steps must be a list");
    // Passed on by reference so that numbering runs through the repeats: if the first entry
    // repeats two steps over three values, they become steps 1 to 6 and the next entry is step 7.
    int position = 0;
    if (steps.IsSequence())
      for (const auto& node : steps) readSteps(node, position, {}, s.steps);
    return s;
  }

 private:
  // ---- plain values ----

  const YAML::Node& where(const YAML::Node& key, const YAML::Node& value) const {
    // With "key:" and no value the key is the better place to point at. The result refers to one
    // of the two arguments, so both must live as long as it is used.
    return value.IsNull() ? key : value;
  }

  std::string scalar(const YAML::Node& key, const YAML::Node& v, std::string_view what) const {
    if (!v.IsScalar()) fail(where(key, v), fmt::format("{} must be a single value", what));
    return v.Scalar();
  }

  double number(const YAML::Node& key, const YAML::Node& v, std::string_view what) const {
    auto n = v.IsScalar() ? parseNumber(v.Scalar()) : std::nullopt;
    if (!n) fail(where(key, v), fmt::format("{} must be a number", what));
    return *n;
  }

  int integer(const YAML::Node& key, const YAML::Node& v, std::string_view what) const {
    // Parsed as long long first so that two mistakes get two messages: 2.5 is not a whole number,
    // while 3000000000 is one but does not fit an int.
    auto n = v.IsScalar() ? parseInteger(v.Scalar()) : std::nullopt;
    if (!n) fail(where(key, v), fmt::format("{} must be a whole number", what));
    if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
      fail(where(key, v), fmt::format("{} is out of range for an int", what));
    return static_cast<int>(*n);
  }

  bool boolean(const YAML::Node& key, const YAML::Node& v, std::string_view what) const {
    auto b = v.IsScalar() ? parseBoolean(v.Scalar()) : std::nullopt;
    if (!b) fail(where(key, v), fmt::format("{} must be true or false", what));
    return *b;
  }

  // The common loop over a map with known keys. An empty `allowed` means that names are free, as
  // for prefs, and the visitor must judge them itself. With a list given, a visitor may treat its
  // last else as the one name left, so a key added to the list needs its own branch there. Entries
  // are visited in file order, and a null value is refused as not a map.
  template <typename Visit>
  void mapEntries(const YAML::Node& key, const YAML::Node& v, std::string_view what,
                  const std::vector<std::string_view>& allowed, Visit&& visit) const {
    if (!v.IsMap()) fail(where(key, v), fmt::format("{} must be a map", what));
    std::set<std::string> seen;
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::string k = it->first.Scalar();
      if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), k) == allowed.end())
        fail(it->first, fmt::format("unknown key '{}' in {} (it takes {})", k, what, fmt::join(allowed, ", ")));
      if (!seen.insert(k).second) fail(it->first, fmt::format("'{}' is written twice in {}", k, what));
      visit(k, it->first, it->second);
    }
  }

  // Pref values: an integer makes an int key, any other number a float key.
  std::vector<std::pair<std::string, engine::PrefValue>> prefValues(const YAML::Node& key, const YAML::Node& v,
                                                                    std::string_view what) const {
    std::vector<std::pair<std::string, engine::PrefValue>> out;
    // "prefs:" with nothing after it is an empty set, not an error. set_pref, which needs an
    // entry, checks for that after the call.
    if (v.IsNull()) return out;
    mapEntries(key, v, what, {}, [&](const std::string& k, const YAML::Node& kn, const YAML::Node& value) {
      out.emplace_back(k, prefValue(kn, value, k));
    });
    return out;
  }

  engine::PrefValue prefValue(const YAML::Node& key, const YAML::Node& v, const std::string& name) const {
    // An integer makes an int key, another number a float key; a key the game keeps must get
    // the type the game reads it as.
    const auto kind = storedKindOf(name);
    if (v.IsScalar()) {
      // The integer test has to come first, because parseNumber accepts "3" as well and would make
      // every int key a float. So 3 gives an int and 3.0 a float, and a key with a known stored
      // type is refused when the written form does not match it.
      if (auto i = parseInteger(v.Scalar())) {
        if (kind == StoredKind::Float)
          fail(v, fmt::format("the game keeps {} as a float: write {}.0", name, v.Scalar()));
        if (*i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
          fail(v, fmt::format("{} is out of range for an int", name));
        return static_cast<int>(*i);
      }
      if (auto f = parseNumber(v.Scalar())) {
        if (kind == StoredKind::Int)
          fail(v, fmt::format("the game keeps {} as an int, got {}", name, v.Scalar()));
        return static_cast<float>(*f);
      }
    }
    fail(where(key, v), fmt::format("the value of {} must be an int or a float", name));
  }

  void readAds(Scenario& s, const YAML::Node& key, const YAML::Node& v) const {
    // Settings that are not written stay as the Scenario was constructed. Inside memory_mb the
    // same holds for each of the two sizes, so one can be given without the other.
    mapEntries(key, v, "ads", {"fill", "load_seconds", "memory_mb"},
               [&](const std::string& k, const YAML::Node& kn, const YAML::Node& value) {
                 if (k == "fill") {
                   s.adsFill = boolean(kn, value, "ads fill");
                 } else if (k == "load_seconds") {
                   s.adsLoadSeconds = number(kn, value, "ads load_seconds");
                   if (*s.adsLoadSeconds < 0) fail(value, "ads load_seconds must not be negative");
                 } else {
                   mapEntries(kn, value, "memory_mb", {"graphics", "system"},
                              [&](const std::string& m, const YAML::Node& mk, const YAML::Node& mv) {
                                int mb = integer(mk, mv, "memory_mb " + m);
                                if (mb < 0) fail(mv, "memory sizes must not be negative");
                                (m == "graphics" ? s.graphicsMemoryMb : s.systemMemoryMb) = mb;
                              });
                 }
               });
  }

  Literal literal(const YAML::Node& key, const YAML::Node& v) const {
    Literal l;
    if (v.IsNull()) return l;
    if (v.IsScalar()) {
      l.kind = Literal::Kind::Scalar;
      l.scalar = v.Scalar();
      // yaml-cpp gives a quoted scalar the tag "!" and a plain one "?". The difference is kept for
      // describe(), so a message shows "5" with its quotes when that is how it was written.
      l.quoted = v.Tag() == "!";
      return l;
    }
    if (v.IsSequence()) {
      l.kind = Literal::Kind::List;
      // Items of a list have no key, so each stands in for its own; an error about a map among
      // them then points at that item's line.
      for (const auto& item : v) l.items.push_back(literal(item, item));
      return l;
    }
    fail(where(key, v), "a value to compare with cannot be a map");
  }

  // ---- addresses ----

  Address address(const YAML::Node& key, const YAML::Node& v) const {
    // Takes a plain name or a map with the single key "path". The parsers know nothing of the
    // file, so their AddressError is caught and raised again with the line. A value of any other
    // shape reaches the last line and is told the two forms.
    try {
      if (v.IsScalar()) return parseAddress(v.Scalar());
      if (v.IsMap() && v.size() == 1 && v.begin()->first.Scalar() == "path") {
        const YAML::Node p = v.begin()->second;
        if (!p.IsScalar()) fail(where(v.begin()->first, p), "path must be a path such as Canvas/MainMenu/Play");
        return parsePathAddress(p.Scalar());
      }
    } catch (const AddressError& e) {
      fail(where(key, v), e.what());
    }
    fail(where(key, v), "an address is a name such as UIManager.MainMenu, or {path: Canvas/MainMenu}");
  }

  Address objectAddress(const YAML::Node& key, const YAML::Node& v) const {
    Address a = address(key, v);
    // Refuses what is known to be a list or a value. An address whose meaning could not be settled
    // (Unknown) passes, since nothing here shows it to be wrong.
    if (a.names != Address::Names::Object && a.names != Address::Names::Component && a.names != Address::Names::Unknown)
      fail(where(key, v), fmt::format("'{}' names {}, not an object",
                                      a.text, a.names == Address::Names::List ? "a list" : "a value"));
    return a;
  }

  // Checks a literal against a field's type, so that a mistake shows before the run.
  void checkLiteral(const YAML::Node& at, const FieldInfo& f, const Literal& l, const std::string& what) const {
    // Does not return, because fail throws. The cases below depend on it: the loop over an array's
    // items, for example, runs only once the literal is known to be a list.
    auto bad = [&](const std::string& expected) {
      fail(at, fmt::format("{} holds {}, so equals must be {}, not {}", what, f.typeDescription(), expected, l.describe()));
    };
    bool isScalar = l.kind == Literal::Kind::Scalar;
    switch (f.kind) {
      case FieldKind::Int:
        if (!isScalar || !parseInteger(l.scalar)) bad("a whole number");
        break;
      case FieldKind::Float:
        if (!isScalar || !parseNumber(l.scalar)) bad("a number");
        break;
      case FieldKind::Bool:
        if (!isScalar || !parseBoolean(l.scalar)) bad("true or false");
        break;
      case FieldKind::String:
        // A null is refused as well, so a comparison with the empty text has to be written with
        // quotes.
        if (!isScalar) bad("a text");
        break;
      case FieldKind::Enum:
        // Names are looked up in the enum, but a number passes without a check that some name
        // belongs to it.
        if (!isScalar || (!parseInteger(l.scalar) && !f.enumInfo->valueOf(l.scalar)))
          bad(fmt::format("one of {} (or a number)", fmt::join(f.enumInfo->names, ", ")));
        break;
      case FieldKind::Colour:
        if (l.kind != Literal::Kind::List || l.items.size() < 3 || l.items.size() > 4 ||
            std::any_of(l.items.begin(), l.items.end(),
                        [](const Literal& i) { return i.kind != Literal::Kind::Scalar || !parseNumber(i.scalar); }))
          bad("[r, g, b] or [r, g, b, a]");
        break;
      case FieldKind::Vec3:
        if (l.kind != Literal::Kind::List || l.items.size() != 3 ||
            std::any_of(l.items.begin(), l.items.end(),
                        [](const Literal& i) { return i.kind != Literal::Kind::Scalar || !parseNumber(i.scalar); }))
          bad("[x, y, z]");
        break;
      case FieldKind::ObjectRef:
      case FieldKind::ComponentRef:
      case FieldKind::Resource:
        // For a reference both null and a plain name pass; a list is the only other shape a
        // literal can have.
        if (l.kind == Literal::Kind::List) bad("null or a name");
        break;
      case FieldKind::Array:
        if (l.kind != Literal::Kind::List) bad("a list");
        // Checks each item against the element type, so a nested array is followed down as far as
        // it goes. For a list of ints, [1, x] fails on x, with " element" added to the name in the
        // message.
        for (auto& item : l.items) checkLiteral(at, *f.element, item, what + " element");
        break;
      case FieldKind::Event: break;
    }
  }

  // ---- conditions ----

  Condition condition(const YAML::Node& node, const std::vector<std::string_view>& extra = {}) const {
    // Reads the map in two passes. Which qualifiers are allowed depends on the kind, and the kind
    // may be written after them, as in {equals: 1, pref: KEY}; so the first pass only finds the
    // kind and the second reads the rest. The switch at the end then reads the kind's own value
    // and checks that the parts fit together.
    if (!node.IsMap() || node.size() == 0)
      fail(node, fmt::format("a condition is a map such as {{scene: MainMenu}} (kinds: {})", namesOf(conditionKinds())));
    Condition c;
    c.line = lineOf(node);
    YAML::Node kindKey, kindValue;
    bool found = false;
    for (auto it = node.begin(); it != node.end(); ++it) {
      std::string k = it->first.Scalar();
      for (auto& [name, kind] : conditionKinds())
        if (k == name) {
          // At this point c.kind still holds the kind found before, so the message can name both.
          if (found) fail(it->first, fmt::format("a condition names one kind, but this one names {} and {}",
                                                 conditionKindName(c.kind), k));
          found = true;
          c.kind = kind;
          kindKey = it->first;
          kindValue = it->second;
        }
    }
    if (!found)
      fail(node.begin()->first, fmt::format("unknown condition '{}' (kinds: {})", node.begin()->first.Scalar(),
                                            namesOf(conditionKinds())));
    std::string kindName(conditionKindName(c.kind));
    auto allowed = qualifiersOf(c.kind);
    allowed.push_back("not");
    for (auto& e : extra) allowed.push_back(e);

    // Kept beside the parsed literal because the checks on equals have to wait until the address
    // is known, and they should still point at the line where equals stands.
    std::optional<YAML::Node> equalsKey, equalsValue;
    for (auto it = node.begin(); it != node.end(); ++it) {
      std::string k = it->first.Scalar();
      if (k == kindName) continue;
      if (std::find(allowed.begin(), allowed.end(), k) == allowed.end())
        fail(it->first, fmt::format("unknown key '{}' in a {} condition (it takes {})", k, kindName, fmt::join(allowed, ", ")));
      // Keys in `extra` belong to the caller, which reads them itself: "within" in an until step
      // is the time limit of the step.
      if (std::find(extra.begin(), extra.end(), k) != extra.end()) continue;
      const YAML::Node v = it->second;
      if (k == "not") {
        c.negate = boolean(it->first, v, "not");
      } else if (k == "equals") {
        equalsKey = it->first;
        equalsValue = v;
        c.equals = literal(it->first, v);
      } else if (k == "absent") {
        c.absent = boolean(it->first, v, "absent");
      } else if (k == "count") {
        c.count = integer(it->first, v, "count");
        if (*c.count < 0) fail(v, "count must not be negative");
      } else if (k == "visible") {
        c.visible = boolean(it->first, v, "visible");
      } else if (auto op = comparisonOp(k)) {
        Comparison cmp;
        cmp.op = *op;
        cmp.number = number(it->first, v, k);
        // The text is kept next to the number so that messages show the bound as the file has it,
        // such as "at least 1.50". Each comparison adds an entry, so at_least: 1 together with
        // less: 5 gives two.
        cmp.written = v.Scalar();
        c.compare.push_back(cmp);
      } else if (k == "to") {
        c.to = objectAddress(it->first, v);
      } else if (k == "within") {
        c.number = number(it->first, v, "within");
        if (!(c.number > 0)) fail(v, "within must be above 0 (metres)");
      }
    }
    if (c.equals && !c.compare.empty())
      fail(node, fmt::format("a {} condition takes equals or comparisons (greater, less, at_least, at_most), not both", kindName));

    const YAML::Node& v = kindValue;
    switch (c.kind) {
      case Condition::Kind::Scene:
        c.text = scalar(kindKey, v, "scene");
        break;
      case Condition::Kind::Active:
      case Condition::Kind::Inactive:
        c.address = objectAddress(kindKey, v);
        break;
      case Condition::Kind::Pref:
        c.text = scalar(kindKey, v, "pref");
        // The two sides are equal when both are given or neither is, and either case is a mistake.
        // Giving "absent" counts whatever its value, so absent: false also rules out equals.
        if ((c.equals.has_value() || !c.compare.empty()) == c.absent.has_value())
          fail(kindKey, "a pref condition takes either equals: VALUE, a comparison (greater, less, at_least, at_most: "
                        "NUMBER) or absent: true");
        if (c.equals && (c.equals->kind != Literal::Kind::Scalar || !parseNumber(c.equals->scalar)))
          fail(where(*equalsKey, *equalsValue), "a pref holds an int or a float: equals must be a number");
        break;
      case Condition::Kind::Value: {
        c.address = address(kindKey, v);
        if (!c.equals && c.compare.empty())
          fail(kindKey, "a value condition needs equals: VALUE or a comparison (greater, less, at_least, at_most: NUMBER)");
        if (!c.equals) {
          // A comparison is of numbers: a field that holds something else is a mistake now.
          const bool numeric = c.address->names == Address::Names::GlobalInt ||
                               (c.address->names == Address::Names::Value && c.address->field &&
                                (c.address->field->kind == FieldKind::Int || c.address->field->kind == FieldKind::Float));
          const bool unknown = c.address->names == Address::Names::Unknown ||
                               (c.address->names == Address::Names::Value && !c.address->field);
          // Only a field known to hold something other than a number is refused. When the address
          // or its field type is not known at this point, the comparison is let through.
          if (!numeric && !unknown)
            fail(kindKey, fmt::format("{} does not hold a number, so it cannot be compared with greater, less, "
                                      "at_least or at_most",
                                      c.address->text));
          break;
        }
        const YAML::Node& at = where(*equalsKey, *equalsValue);
        // The literal can be checked only where the field's type is known. A global int has no
        // field to ask, so the branch below tests it directly, and an unknown address gets no
        // check here.
        if ((c.address->names == Address::Names::Value || c.address->names == Address::Names::List) && c.address->field)
          checkLiteral(at, *c.address->field, *c.equals, c.address->text);
        else if (c.address->names == Address::Names::GlobalInt &&
                 (c.equals->kind != Literal::Kind::Scalar || !parseInteger(c.equals->scalar)))
          fail(at, fmt::format("{} is an int, so equals must be a whole number", c.address->text));
        break;
      }
      case Condition::Kind::Text:
        c.address = objectAddress(kindKey, v);
        if (!c.equals || c.equals->kind != Literal::Kind::Scalar)
          fail(kindKey, "a text condition needs equals: \"TEXT\"");
        break;
      case Condition::Kind::TimeScale:
        c.number = number(kindKey, v, "time_scale");
        break;
      case Condition::Kind::Near:
        c.address = objectAddress(kindKey, v);
        if (!c.to || !(c.number > 0)) fail(kindKey, "a near condition needs to: ADDRESS and within: METRES");
        break;
      case Condition::Kind::Log:
        c.text = scalar(kindKey, v, "log");
        break;
      case Condition::Kind::Banner:
        // Two forms: {banner: top} gives just the position, while the map form can add a size and
        // whether it is visible. The map is read after the qualifiers, so a "visible" inside it
        // replaces one written beside the kind.
        if (v.IsScalar()) {
          c.position = position(v, v.Scalar());
        } else {
          bool havePosition = false;
          mapEntries(kindKey, v, "banner", {"position", "size", "visible"},
                     [&](const std::string& k, const YAML::Node& kn, const YAML::Node& value) {
                       if (k == "position") {
                         c.position = position(value, scalar(kn, value, "position"));
                         havePosition = true;
                       } else if (k == "size") {
                         std::string name = scalar(kn, value, "size");
                         c.size = adsdk::parseAdSizeKind(name);
                         if (!c.size)
                           fail(value, fmt::format("unknown banner size '{}' (standard, smart, medium-rectangle, adaptive)", name));
                       } else {
                         c.visible = boolean(kn, value, "visible");
                       }
                     });
          if (!havePosition) fail(kindKey, "a banner condition needs a position");
        }
        break;
      case Condition::Kind::NoBanner:
        c.position = position(where(kindKey, v), scalar(kindKey, v, "no_banner"));
        break;
      case Condition::Kind::Showing: {
        std::string name = scalar(kindKey, v, "showing");
        // "none" leaves c.showing empty, which is how the condition says that no full-screen ad
        // shows. A banner is a valid ad format but does not fill the screen, so it is refused
        // along with unknown names.
        if (name != "none") {
          c.showing = adsdk::parseAdFormat(name);
          if (!c.showing || *c.showing == adsdk::AdFormat::Banner)
            fail(v, fmt::format("unknown full-screen format '{}' (interstitial, rewarded, rewarded-interstitial, app-open, none)", name));
        }
        break;
      }
      case Condition::Kind::AdLoads:
        // The keys are ad formats, so the names are left free and checked here, which lets the
        // message list the formats. A count of 0 is allowed and differs from leaving the format
        // out, which puts nothing in the list.
        mapEntries(kindKey, v, "ad_loads", {}, [&](const std::string& k, const YAML::Node& kn, const YAML::Node& value) {
          auto format = adsdk::parseAdFormat(k);
          if (!format)
            fail(kn, fmt::format("unknown ad format '{}' (interstitial, rewarded, rewarded-interstitial, app-open, banner)", k));
          int n = integer(kn, value, "a load count");
          if (n < 0) fail(value, "a load count must not be negative");
          c.loads.emplace_back(*format, n);
        });
        if (c.loads.empty()) fail(kindKey, "ad_loads needs at least one format: {interstitial: 1}");
        break;
    }
    return c;
  }

  adsdk::AdPosition position(const YAML::Node& at, const std::string& name) const {
    auto p = adsdk::parseAdPosition(name);
    if (!p) fail(at, fmt::format("unknown banner position '{}' (top, bottom, top-left, top-right, bottom-left, bottom-right)", name));
    return *p;
  }

  // ---- steps ----

  // A step, or the steps a repeat expands to, in order.
  void readSteps(const YAML::Node& node, int& position, const std::string& note, std::vector<Step>& out) const {
    // A repeat takes no number itself; only the steps it expands to do. The position goes up
    // before the step is read, so numbers start at 1 and an error inside the step already names
    // the right one.
    if (node.IsMap() && node.size() == 1 && node.begin()->first.Scalar() == "repeat") {
      readRepeat(node.begin()->first, node.begin()->second, position, note, out);
      return;
    }
    Step step = readStep(node, ++position);
    step.repeat = note;
    out.push_back(std::move(step));
  }

  // repeat: {with: {NAME: [values...], ...}, steps: [...]}: the steps once per value, with
  // ${NAME} in any text of them replaced by that round's value (every list as long as the first).
  void readRepeat(const YAML::Node& key, const YAML::Node& v, int& position, const std::string& outer,
                  std::vector<Step>& out) const {
    // Names the repeat by the number its first step will get, as the repeat has none of its own.
    const std::string what = fmt::format("step {} (repeat)", position + 1);
    std::vector<std::pair<std::string, std::vector<std::string>>> names;
    YAML::Node body;
    bool haveWith = false, haveSteps = false;
    mapEntries(key, v, what, {"with", "steps"}, [&](const std::string& f, const YAML::Node& kn, const YAML::Node& value) {
      if (f == "steps") {
        if (!value.IsSequence() || value.size() == 0) fail(where(kn, value), what + ": steps must be a list of steps");
        body = value;
        haveSteps = true;
        return;
      }
      haveWith = true;
      mapEntries(kn, value, what + ": with", {}, [&](const std::string& name, const YAML::Node& nk, const YAML::Node& list) {
        // A list, or a text of words (one round per word: what an outer repeat can hand on).
        std::vector<std::string> values;
        // Splitting on blanks lets an outer repeat feed an inner one: if ROW is "a b" in one round
        // and "c d" in the next, an inner list written as ${ROW} runs for a and b, then for c and
        // d.
        if (list.IsScalar()) {
          std::istringstream words(list.Scalar());
          for (std::string word; words >> word;) values.push_back(word);
        } else if (list.IsSequence()) {
          for (const auto& item : list) {
            if (!item.IsScalar()) fail(item, fmt::format("{}: with {}: each value is a number or a text", what, name));
            values.push_back(item.Scalar());
          }
        }
        if (values.empty())
          fail(where(nk, list), fmt::format("{}: with {} must be a list of values (or a text of words)", what, name));
        // The first list sets the number of rounds, and the others must match it, because each
        // round takes the value at the same index from every list.
        if (!names.empty() && values.size() != names.front().second.size())
          fail(nk, fmt::format("{}: with {} has {} values, but {} has {}; every list gives one value a round", what, name,
                               values.size(), names.front().first, names.front().second.size()));
        names.emplace_back(name, std::move(values));
      });
    });
    if (!haveWith || names.empty()) fail(key, what + ": a repeat needs with: {NAME: [values...]}");
    if (!haveSteps) fail(key, what + ": a repeat needs steps: [...]");

    // The names the repeats inside the body give: theirs to fill.
    std::set<std::string> inner;
    // Held in a std::function so that it can call itself. Without these names, the check below
    // would refuse a ${NAME} that belongs to an inner repeat and is filled only when that repeat
    // is read.
    std::function<void(const YAML::Node&)> innerNames = [&](const YAML::Node& n) {
      if (n.IsSequence())
        for (const auto& item : n) innerNames(item);
      if (!n.IsMap()) return;
      for (auto it = n.begin(); it != n.end(); ++it) {
        if (it->first.Scalar() == "repeat" && it->second.IsMap() && it->second["with"].IsMap())
          for (auto w = it->second["with"].begin(); w != it->second["with"].end(); ++w) inner.insert(w->first.Scalar());
        innerNames(it->second);
      }
    };
    innerNames(body);

    // Every text of the body that names a value, with its text as written.
    std::vector<std::pair<YAML::Node, std::string>> texts;
    // Gathers handles to the text nodes, not copies of them: a yaml-cpp Node shares its data with
    // the tree, so writing to one later changes the body. Only the values of maps are visited, so
    // a ${NAME} in a key is neither checked nor filled.
    std::function<void(YAML::Node)> collect = [&](YAML::Node n) {
      if (n.IsScalar()) {
        const std::string text = n.Scalar();
        for (std::size_t at = text.find("${"); at != std::string::npos; at = text.find("${", at + 2)) {
          const std::size_t end = text.find('}', at);
          // For "${ROW}" at 0 the brace is at 5 and the name is the 3 characters from 2. A "${"
          // that is not closed gives an empty name, which ends in the error below instead of being
          // passed over.
          const std::string name = end == std::string::npos ? "" : text.substr(at + 2, end - at - 2);
          if (!inner.count(name) && std::none_of(names.begin(), names.end(), [&](auto& p) { return p.first == name; })) {
            std::vector<std::string> known;  // (not views::keys: emscripten's library lacks it)
            for (const auto& p : names) known.push_back(p.first);
            fail(n, fmt::format("{}: '{}' names no value of the repeat (it has {})", what, text.substr(at),
                                fmt::join(known, ", ")));
          }
        }
        if (text.find("${") != std::string::npos) texts.emplace_back(n, text);
      } else if (n.IsSequence()) {
        for (auto item : n) collect(item);
      } else if (n.IsMap()) {
        for (auto it = n.begin(); it != n.end(); ++it) collect(it->second);
      }
    };
    collect(body);

    const std::size_t rounds = names.front().second.size();
    for (std::size_t round = 0; round < rounds; ++round) {
      std::vector<std::string> bound;
      for (auto& [name, values] : names) bound.push_back(fmt::format("{}={}", name, values[round]));
      // Becomes Step::repeat and tells the rounds apart, such as "repeat 2 of 3: X=b". Inside
      // another repeat, the outer note is put in front with "; " between them.
      std::string note = fmt::format("repeat {} of {}: {}", round + 1, rounds, fmt::join(bound, ", "));
      if (!outer.empty()) note = outer + "; " + note;
      for (auto& [node, text] : texts) {
        // Starts from the text as written each round. The node still holds the last round's
        // values, with no placeholder left in it to fill.
        std::string filled = text;
        for (auto& [name, values] : names)
          for (std::size_t at; (at = filled.find("${" + name + "}")) != std::string::npos;)
            filled.replace(at, name.size() + 3, values[round]);
        // Assigning a text to a node writes through the shared handle into the tree, which is how
        // readSteps below gets to see this round's values in the body.
        YAML::Node n = node;
        n = filled;
      }
      for (const auto& stepNode : body) readSteps(stepNode, position, note, out);
    }
    // Puts the placeholders back. When this repeat stands inside another, its body is read again
    // in the outer round that follows, and collect must find the names there once more.
    for (auto& [node, text] : texts) {
      YAML::Node n = node;
      n = text;
    }
  }

  // Reads one step that is not a repeat; its texts are already filled in. `what` carries the
  // number and the kind, as in "step 3 (drive_to)", and starts the messages about its contents.
  // Settings that are not written keep the values Step is constructed with, unless a case sets its
  // own.
  Step readStep(const YAML::Node& node, int position) const {
    if (!node.IsMap() || node.size() != 1)
      fail(node, fmt::format("step {}: a step is a map with one key, such as 'wait: 2' (steps: {})", position,
                             namesOf(stepKinds())));
    Step s;
    s.number = position;
    s.line = lineOf(node);
    const YAML::Node key = node.begin()->first;
    const YAML::Node v = node.begin()->second;
    std::string k = key.Scalar();
    bool found = false;
    for (auto& [name, kind] : stepKinds())
      if (k == name) {
        s.kind = kind;
        found = true;
      }
    if (!found) fail(key, fmt::format("step {}: unknown step '{}' (steps: {})", position, k, namesOf(stepKinds())));
    std::string what = fmt::format("step {} ({})", position, k);

    switch (s.kind) {
      case Step::Kind::Wait:
        s.seconds = seconds(key, v, what + ": the seconds to wait", true);
        break;
      case Step::Kind::Frames:
        s.frames = integer(key, v, what + ": the number of frames");
        if (s.frames < 0) fail(v, what + ": the number of frames must not be negative");
        if (s.frames > kMaxFrames) fail(v, fmt::format("{}: the number of frames must be at most {}", what, kMaxFrames));
        break;
      case Step::Kind::Until: {
        // The limit is 60 s unless "within" is written. It stands in the same map as the
        // condition, so it is picked out here and named to condition() as an extra key, which
        // would otherwise refuse it.
        s.seconds = 60;
        if (v.IsMap())
          for (auto it = v.begin(); it != v.end(); ++it)
            if (it->first.Scalar() == "within") {
              s.seconds = seconds(it->first, it->second, what + ": within", false);
            }
        s.conditions.push_back(condition(where(key, v), {"within"}));
        break;
      }
      case Step::Kind::Press:
        readPress(s, key, v, what);
        break;
      case Step::Kind::Slider: {
        // Flags are needed because a plain float cannot show whether it was given: value: 0 is a
        // real setting and not a missing one.
        bool haveAt = false, haveValue = false;
        mapEntries(key, v, what, {"at", "value"}, [&](const std::string& f, const YAML::Node& kn, const YAML::Node& value) {
          if (f == "at") {
            s.at = objectAddress(kn, value);
            haveAt = true;
          } else {
            s.value = static_cast<float>(number(kn, value, what + ": value"));
            haveValue = true;
          }
        });
        if (!haveAt || !haveValue) fail(key, what + ": a slider step needs at: ADDRESS and value: NUMBER");
        break;
      }
      case Step::Kind::Pick: {
        mapEntries(key, v, what, {"at", "x", "y"}, [&](const std::string& f, const YAML::Node& kn, const YAML::Node& value) {
          if (f == "at") {
            s.at = objectAddress(kn, value);
          } else {
            // x and y are optional and keep the defaults of Step; only the address has to be
            // there, and its optional shows that without a flag.
            double n = number(kn, value, what + ": " + f);
            if (n < 0 || n > 1) fail(value, fmt::format("{}: {} is a fraction of the rect, from 0 to 1", what, f));
            (f == "x" ? s.x : s.y) = static_cast<float>(n);
          }
        });
        if (!s.at) fail(key, what + ": a pick step needs at: ADDRESS (of a UI rect)");
        break;
      }
      case Step::Kind::Touch:
      case Step::Kind::DriveTo: {
        std::vector<std::string_view> keys{"tag", "at", "by"};
        // Both kinds share the code below, but a touch happens without a drive, so "within" and
        // "point" are left off its list and mapEntries refuses them there.
        if (s.kind == Step::Kind::DriveTo) keys.insert(keys.end(), {"within", "point"});
        s.seconds = 90;
        mapEntries(key, v, what, keys, [&](const std::string& f, const YAML::Node& kn, const YAML::Node& value) {
          if (f == "point") {
            if (!value.IsSequence() || value.size() != 2) fail(where(kn, value), what + ": point must be [x, z] (metres)");
            s.point = std::array<float, 2>{static_cast<float>(number(kn, value[0], what + ": point x")),
                                           static_cast<float>(number(kn, value[1], what + ": point z"))};
          } else if (f == "tag") s.tag = scalar(kn, value, what + ": tag");
          else if (f == "at") s.at = objectAddress(kn, value);
          else if (f == "by") s.by = objectAddress(kn, value);
          else {
            s.seconds = seconds(kn, value, what + ": within", false);
          }
        });
        // Counts the ways the goal was named, and exactly one is right: none leaves nothing to go
        // to, two might disagree. An empty tag counts as not given. For a touch the point is empty
        // here, so the same sum serves both kinds.
        const int named = int(!s.tag.empty()) + int(s.at.has_value()) + int(s.point.has_value());
        if (named != 1)
          fail(key, what + (s.kind == Step::Kind::DriveTo
                                ? ": name the goal with one of tag: TAG, at: ADDRESS or point: [x, z]"
                                : ": name the trigger volume with either tag: TAG or at: ADDRESS"));
        break;
      }
      case Step::Kind::Drive: {
        bool haveSeconds = false;
        mapEntries(key, v, what, {"throttle", "steer", "brake", "seconds", "by"},
                   [&](const std::string& f, const YAML::Node& kn, const YAML::Node& value) {
                     if (f == "by") {
                       s.by = objectAddress(kn, value);
                       return;
                     }
                     // Read ahead of the branches because the four keys left all take a number;
                     // each branch then only has its own range to check.
                     double n = number(kn, value, what + ": " + f);
                     if (f == "seconds") {
                       s.seconds = seconds(kn, value, what + ": seconds", false);
                       haveSeconds = true;
                     } else if (f == "steer") {
                       if (n < -1 || n > 1) fail(value, what + ": steer goes from -1 (left) to 1 (right)");
                       s.steer = static_cast<float>(n);
                     } else {
                       if (n < 0 || n > 1) fail(value, fmt::format("{}: {} goes from 0 to 1", what, f));
                       (f == "throttle" ? s.throttle : s.brake) = static_cast<float>(n);
                     }
                   });
        if (!haveSeconds) fail(key, what + ": a drive step needs seconds: HOW_LONG");
        break;
      }
      case Step::Kind::Fingers: {
        bool haveCount = false;
        // The fingers to lift can be checked only against the count, and "lift" may be written
        // first. The node is kept so that the check after the map can still point at its line.
        YAML::Node liftNode;
        mapEntries(key, v, what, {"count", "lift"}, [&](const std::string& f, const YAML::Node& kn, const YAML::Node& value) {
          if (f == "count") {
            s.count = integer(kn, value, what + ": count");
            if (s.count < 0 || s.count > 10) fail(value, what + ": count must be from 0 to 10 fingers");
            haveCount = true;
          } else {
            liftNode = value;
            if (!value.IsSequence()) fail(where(kn, value), what + ": lift is a list of finger indices, such as [1]");
            for (const auto& i : value) s.lift.push_back(integer(i, i, what + ": a finger index"));
          }
        });
        if (!haveCount) fail(key, what + ": a fingers step needs count: N");
        // Fingers are numbered from 0, so with count: 2 the indices 0 and 1 pass and 2 is refused.
        for (int i : s.lift)
          if (i < 0 || i >= s.count)
            fail(liftNode, fmt::format("{}: finger {} is not one of the {} fingers (0 to {})", what, i, s.count, s.count - 1));
        break;
      }
      case Step::Kind::App: {
        std::string state = scalar(key, v, what);
        if (state == "background") s.appState = adsdk::AppState::Background;
        else if (state == "foreground") s.appState = adsdk::AppState::Foreground;
        else fail(v, fmt::format("{}: '{}' is not background or foreground", what, state));
        break;
      }
      case Step::Kind::Ad: {
        std::string action = scalar(key, v, what);
        if (action == "close") s.adAction = Step::AdAction::Close;
        else if (action == "earn_reward") s.adAction = Step::AdAction::EarnReward;
        else if (action == "fail_to_present") s.adAction = Step::AdAction::FailToPresent;
        else fail(v, fmt::format("{}: '{}' is not close, earn_reward or fail_to_present", what, action));
        break;
      }
      case Step::Kind::Screenshot:
        if (!v.IsScalar() || v.Scalar().empty()) fail(where(key, v), what + ": screenshot names a PNG file, such as shots/bay.png");
        s.file = v.Scalar();
        break;
      case Step::Kind::SetPref:
        s.prefs = prefValues(key, v, what);
        if (s.prefs.empty()) fail(key, what + ": set_pref needs at least one KEY: VALUE");
        break;
      case Step::Kind::Expect:
        // One condition may be written without a list. With no value at all, where() hands over
        // the key, which is not a map, and condition() reports the missing condition on that line.
        if (v.IsSequence()) {
          if (v.size() == 0) fail(v, what + ": an empty list of conditions");
          for (const auto& c : v) s.conditions.push_back(condition(c));
        } else {
          s.conditions.push_back(condition(where(key, v)));
        }
        break;
    }
    return s;
  }

  void readPress(Step& s, const YAML::Node& key, const YAML::Node& v, const std::string& what) const {
    // Splits at the last dot, so a type name may hold dots itself: A.B.Run is operation Run of
    // type A.B. A dot at either end would leave one half empty and is refused. The type is looked
    // up while the file is read, so the types have to be registered by then.
    auto readCall = [&](const YAML::Node& at, const std::string& text) {
      auto dot = text.rfind('.');
      if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        fail(at, fmt::format("{}: '{}' is not Script.Operation", what, text));
      std::string type = text.substr(0, dot), op = text.substr(dot + 1);
      s.pressType = engine::TypeRegistry::instance().find(type);
      if (!s.pressType)
        fail(at, fmt::format("{}: unknown script or component type '{}'{}", what, type, knownTypesHint(true)));
      s.pressOp = s.pressType->op(op);
      if (!s.pressOp) {
        std::vector<std::string> ops;
        for (auto& o : s.pressType->ops) ops.push_back(o.name);
        fail(at, fmt::format("{}: {} has no operation '{}'{}", what, type, op,
                             ops.empty() ? std::string() : fmt::format(" (it has {})", fmt::join(ops, ", "))));
      }
    };
    if (v.IsScalar()) {
      readCall(v, v.Scalar());
      return;
    }
    if (!v.IsMap()) fail(where(key, v), what + ": press Script.Operation, {call: Script.Operation, arg: A} or {path: PATH}");
    // "arg" may come before "call", and what it may be depends on the operation. So it is stored
    // as a plain literal here, with its node for the message, and checked after the whole map has
    // been read.
    std::optional<YAML::Node> argNode;
    bool haveCall = false;
    mapEntries(key, v, what, {"call", "arg", "path", "at"}, [&](const std::string& f, const YAML::Node& kn, const YAML::Node& value) {
      if (f == "call") {
        readCall(where(kn, value), scalar(kn, value, what + ": call"));
        haveCall = true;
      } else if (f == "arg") {
        argNode = where(kn, value);
        s.pressArg = literal(kn, value);
      } else if (f == "path") {
        try {
          s.at = parsePathAddress(scalar(kn, value, what + ": path"));
        } catch (const AddressError& e) {
          fail(value, e.what());
        }
      } else {
        s.at = objectAddress(kn, value);
      }
    });
    // A press goes either to an operation or to an object in the scene, so one of the two must be
    // there and not both.
    int forms = (haveCall ? 1 : 0) + (s.at ? 1 : 0);
    if (forms != 1) fail(key, what + ": press either call: Script.Operation or path: PATH");
    if (s.pressArg && !haveCall) fail(*argNode, what + ": arg goes with call");
    if (s.pressArg) {
      const Literal& a = *s.pressArg;
      bool ok = a.kind == Literal::Kind::Scalar;
      // The checks above make sure that there was a call, so pressOp is set. The first case needs
      // no break because fail does not return. A string argument accepts any single value, a
      // number included, as it is passed on as text.
      switch (s.pressOp->arg) {
        case engine::ArgKind::None:
          fail(*argNode, fmt::format("{}: {} takes no argument", what, s.pressOp->name));
        case engine::ArgKind::Int: ok = ok && parseInteger(a.scalar).has_value(); break;
        case engine::ArgKind::Float: ok = ok && parseNumber(a.scalar).has_value(); break;
        case engine::ArgKind::String: break;
      }
      if (!ok)
        fail(*argNode, fmt::format("{}: {} takes {}, not {}", what, s.pressOp->name, engine::argKindName(s.pressOp->arg),
                                   a.describe()));
    }
  }

  std::string file_;
};

}  // namespace

// The bound itself belongs to AtLeast and AtMost only: with a number of 3, a value of 3 holds for
// at_least and at_most but not for greater or less.
bool Comparison::holds(double value) const {
  switch (op) {
    case Op::Greater: return value > number;
    case Op::Less: return value < number;
    case Op::AtLeast: return value >= number;
    case Op::AtMost: return value <= number;
  }
  return false;
}

std::string Comparison::describe() const {
  switch (op) {
    case Op::Greater: return "> " + written;
    case Op::Less: return "< " + written;
    case Op::AtLeast: return "at least " + written;
    case Op::AtMost: return "at most " + written;
  }
  return written;
}

// These three use the same parsers as the checks made while reading, so a literal that passed as a
// number there converts here as well. Quotes make no difference: "5" converts like 5. A list or a
// null gives nothing, and 2.0 is a number but not an integer.
std::optional<long long> Literal::asInteger() const {
  return kind == Kind::Scalar ? parseInteger(scalar) : std::nullopt;
}
std::optional<double> Literal::asNumber() const { return kind == Kind::Scalar ? parseNumber(scalar) : std::nullopt; }
std::optional<bool> Literal::asBool() const { return kind == Kind::Scalar ? parseBoolean(scalar) : std::nullopt; }

// `file` is only a name for the messages and is not opened, so text from any source can be read
// under any name.
Scenario parseScenario(std::string_view yaml, const std::string& file) { return Reader(file).read(yaml); }

Scenario loadScenario(const std::filesystem::path& file) {
  std::error_code ec;
  // Asked first because on some systems a folder opens as a stream without an error and would then
  // look like an empty file. The error_code form does not throw: for a path that does not exist it
  // says false, and the failed open below gives the reason.
  if (std::filesystem::is_directory(file, ec))
    throw ScenarioError(fmt::format("{}: is a folder, not a scenario file", file.string()));
  // Binary mode hands over the bytes as they are, Windows line ends included;
  // quoteIndexedAddresses takes the carriage return into account.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScenarioError(fmt::format("{}: cannot read the scenario file ({})", file.string(), std::strerror(errno)));
  std::stringstream text;
  text << in.rdbuf();
  return parseScenario(text.str(), file.string());
}

}  // namespace stopline::app
