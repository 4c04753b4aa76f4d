// Each condition, holding and falling short, with the words of the failure line; `not: true`
// inverts every one.
#include "fixture.h"

namespace stopline::test::runner {
namespace {

using ::testing::HasSubstr;

// Plays small scenarios and compares the exit code and the exact failure line with what a table
// expects. A Case gives a condition as scenario text; table() has check() wrap it in a scenario of
// its own and play it, so rows do not build on each other. The failure text is read only when
// holds is false. Banners and log lines need steps before the condition, so their tests write out
// a longer scenario. In a failure line the expected part restates the condition and the got part
// tells what the run found.
struct Case {
  const char* condition;
  bool holds;
  const char* failure;  // the part after "step 1 (expect): " when it falls short
};

class ConditionsTest : public RunnerTest {
 protected:
  app::RunResult check(const std::string& condition) {
    return run("name: t\nprefs: {CoinNo: 500, musicvolume: 0.5}\nsteps:\n  - expect: " + condition + "\n");
  }
  void table(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.condition);
      auto r = check(c.condition);
      if (c.holds) {
        EXPECT_EQ(r.exitCode, app::kExitPassed) << r.message;
      } else {
        EXPECT_EQ(r.exitCode, app::kExitStepFailed);
        EXPECT_EQ(r.message, std::string("test.yaml:4: step 1 (expect): ") + c.failure);
      }
    }
  }
};

TEST_F(ConditionsTest, SceneActiveAndTimeScale) {
  // With not, the expected part gains the word and the got part still states the plain fact, so a
  // failed row can read "expected not scene Splash, got scene Splash". Panel/A lies below the
  // inactive Panel and counts as inactive too.
  table({
      {"{scene: Splash}", true, ""},
      {"{scene: Second}", false, "expected scene Second, got scene Splash"},
      {"{scene: Splash, not: true}", false, "expected not scene Splash, got scene Splash"},
      {"{active: {path: Canvas/Play}}", true, ""},
      {"{active: RunnerMenu.Panel}", false, "expected RunnerMenu.Panel active, got inactive"},
      {"{inactive: RunnerMenu.Panel}", true, ""},
      {"{inactive: RunnerMenu.Panel, not: true}", false, "expected not RunnerMenu.Panel inactive, got inactive"},
      {"{inactive: RunnerMenu.Panel/A}", true, ""},
      {"{time_scale: 1}", true, ""},
      {"{time_scale: 0}", false, "expected time scale 0, got time scale 1"},
      {"{time_scale: 0, not: true}", true, ""},
  });
}

TEST_F(ConditionsTest, PrefsReadAsTheGameReadsThem) {
  // Floats compare with a tolerance: 0.50005 passes against the stored 0.5 and 0.6 does not.
  // Because a missing key reads 0, equals: 0 cannot tell it from a stored 0; absent can, and
  // absent: false holds for a key that is there.
  table({
      {"{pref: CoinNo, equals: 500}", true, ""},
      {"{pref: CoinNo, equals: 700}", false, "expected CoinNo = 700, got CoinNo = 500"},
      {"{pref: CoinNo, equals: 700, not: true}", true, ""},
      {"{pref: musicvolume, equals: 0.50005}", true, ""},
      {"{pref: musicvolume, equals: 0.6}", false, "expected musicvolume = 0.6, got musicvolume = 0.5 (a float)"},
      // An int key never written reads 0.
      {"{pref: Never, equals: 0}", true, ""},
      {"{pref: Never, equals: 3}", false, "expected Never = 3, got Never absent (reads 0)"},
      {"{pref: Never, absent: true}", true, ""},
      {"{pref: CoinNo, absent: true}", false, "expected CoinNo absent, got CoinNo = 500"},
      {"{pref: CoinNo, absent: false}", true, ""},
  });
}

// An enum can be given by name or by number: Vehicles is Taxi, and equals: 1 holds for it. Volume
// is 0, where 0.00009 still passes and 0.001 does not, so the tolerance lies between the two.
TEST_F(ConditionsTest, ValuesAndTexts) {
  // A text must match as a whole, so "50" does not match "500". An object without a text fails the
  // condition even with not: there is nothing to compare, and not must not turn that into a pass.
  table({
      {"{value: RunnerMenu.Level, equals: 0}", true, ""},
      {"{value: RunnerMenu.Volume, equals: 0.00009}", true, ""},
      {"{value: RunnerMenu.Volume, equals: 0.001}", false, "expected RunnerMenu.Volume = 0.001, got 0"},
      {"{value: RunnerMenu.Vehicles, equals: Bus}", false, "expected RunnerMenu.Vehicles = Bus, got Taxi"},
      {"{value: RunnerMenu.Vehicles, equals: 1}", true, ""},
      {"{value: RunnerMenu.Vehicles, equals: Bus, not: true}", true, ""},
      {"{value: RunnerMenu.Tint, equals: [0.25, 0.5, 0.7]}", false,
       "expected RunnerMenu.Tint = [0.25, 0.5, 0.7], got (0.25, 0.5, 0.75, 1)"},
      {"{value: RunnerMenu.Items[0], equals: B}", false, "expected RunnerMenu.Items[0] = B, got 'Canvas/Panel/A'"},
      {"{value: RunnerMenu.Title, equals: \"menu\"}", true, ""},
      {"{text: RunnerMenu.Coins, equals: \"500\"}", true, ""},
      {"{text: {path: Canvas/Coins}, equals: \"50\"}", false, "expected path Canvas/Coins showing \"50\", got \"500\""},
      {"{text: {path: Canvas/Coins}, equals: \"50\", not: true}", true, ""},
      {"{text: RunnerMenu.Panel, equals: x}", false,
       "expected RunnerMenu.Panel showing \"x\", got 'Canvas/Panel', which has no text"},
      {"{text: RunnerMenu.Panel, equals: x, not: true}", false,
       "expected not RunnerMenu.Panel showing \"x\", got 'Canvas/Panel', which has no text"},
  });
}

// Numbers compare with greater, less, at_least and at_most; several in one condition all hold
// (a range); a key never written reads 0; an enum, a text or an object is no number.
TEST_F(ConditionsTest, NumbersCompare) {
  // At the boundary, 500 is not greater than 500 but is at least 500. When one bound of a range
  // fails, the message still names both, as in "at least 100 and < 500". With not, the combined
  // result is inverted, so greater: 500 then holds for 500.
  table({
      {"{pref: CoinNo, greater: 499}", true, ""},
      {"{pref: CoinNo, greater: 500}", false, "expected CoinNo > 500, got CoinNo = 500"},
      {"{pref: CoinNo, at_least: 500}", true, ""},
      {"{pref: CoinNo, at_most: 499.5}", false, "expected CoinNo at most 499.5, got CoinNo = 500"},
      {"{pref: CoinNo, less: 501}", true, ""},
      {"{pref: CoinNo, at_least: 100, less: 500}", false, "expected CoinNo at least 100 and < 500, got CoinNo = 500"},
      {"{pref: CoinNo, greater: 500, not: true}", true, ""},
      {"{pref: musicvolume, greater: 0.25, at_most: 0.5}", true, ""},
      {"{pref: Never, less: 0}", false, "expected Never < 0, got Never absent (reads 0)"},
      {"{pref: Never, at_least: 0}", true, ""},
      {"{value: RunnerMenu.Level, at_least: 0}", true, ""},
      {"{value: RunnerMenu.Volume, greater: 0}", false, "expected RunnerMenu.Volume > 0, got 0"},
      {"{value: RunnerMenu.Volume, less: 0.5}", true, ""},
  });
  // What cannot be compared is refused when the file is read.
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"{pref: CoinNo, greater: lots}", "greater must be a number"},
      {"{pref: CoinNo, equals: 5, greater: 4}", "takes equals or comparisons (greater, less, at_least, at_most), not both"},
      {"{pref: CoinNo, absent: true, less: 4}", "a pref condition takes either equals: VALUE, a comparison"},
      {"{value: RunnerMenu.Title, greater: 1}", "RunnerMenu.Title does not hold a number"},
      {"{value: RunnerMenu.Vehicles, at_most: 1}", "RunnerMenu.Vehicles does not hold a number"},
      {"{text: RunnerMenu.Coins, greater: 1}", "unknown key 'greater' in a text condition"},
  };
  // These end with kExitInvalid and not kExitStepFailed. Vehicles shows the difference between the
  // operators: equals accepts a number for an enum, at_most does not.
  for (const auto& [condition, message] : refused) {
    SCOPED_TRACE(condition);
    auto r = check(condition);
    EXPECT_EQ(r.exitCode, app::kExitInvalid);
    EXPECT_THAT(r.message, HasSubstr(message));
  }
}

TEST_F(ConditionsTest, AdsOnScreenAndLoadsMade) {
  // No ad has been asked for in these runs, so the load counts are 0 and the screen is empty. One
  // ad_loads condition may name several kinds; if one count is off, the message lists each kind
  // named, in the order given.
  table({
      {"{showing: none}", true, ""},
      {"{showing: interstitial}", false, "expected interstitial on screen, got no full-screen ad on screen"},
      {"{showing: app-open, not: true}", true, ""},
      {"{ad_loads: {interstitial: 0, banner: 0}}", true, ""},
      {"{ad_loads: {interstitial: 1, app-open: 0}}", false,
       "expected 1 interstitial load request, 0 app-open load requests, got 0 interstitial, 0 app-open"},
      {"{no_banner: top-left}", true, ""},
      {"{banner: {position: top-left}}", false, "expected a shown banner at top-left, got no banner at top-left"},
  });
}

TEST_F(ConditionsTest, BannersBySizePositionAndVisibility) {
  // The last step is meant to fail. Steps run in order and the run stops at the first that falls
  // short, so a failure at step 5 also proves the four before it. They cover the short form with
  // only a position, a size that does not match, and visible written either beside the banner or
  // inside it.
  auto shown = run(scenario(R"(- press: RunnerAds.ShowBanner
- expect:
  - {banner: {position: bottom-left, size: medium-rectangle}}
  - {banner: bottom-left}
  - {banner: {position: bottom-left, size: standard}, not: true}
  - {no_banner: top-left}
  - {ad_loads: {banner: 1}}
- press: RunnerAds.HideBanner
- expect:
  - {banner: {position: bottom-left, size: medium-rectangle}, visible: false}
  - {banner: {position: bottom-left, visible: false}}
- expect: {no_banner: bottom-left})"));
  EXPECT_EQ(shown.exitCode, app::kExitStepFailed);
  EXPECT_EQ(shown.message,
            "test.yaml:14: step 5 (expect): expected no banner at bottom-left, got a hidden medium-rectangle banner "
            "at bottom-left");
}

TEST_F(ConditionsTest, LogLinesCountFromTheStartOfTheScenario) {
  // Two presses write two lines. Without count one matching line is enough, and any part of a line
  // matches, as "Panel" does. With count the number must be exact, so count: 1 is false for two
  // lines and passes with not.
  auto twice = run(scenario(R"(- press: RunnerMenu.Open
- press: RunnerMenu.Open
- expect: [{log: Panel opened, count: 2}, {log: "Panel"}, {log: Panel opened, count: 1, not: true}]
- expect: {log: Panel opened, count: 3})"));
  EXPECT_EQ(twice.message, "test.yaml:6: step 4 (expect): expected 3 log lines containing \"Panel opened\", got 2 such lines");
  // The lines of an earlier run are not this run's.
  auto fresh = run(scenario("- expect: {log: Panel opened, count: 0}"));
  EXPECT_EQ(fresh.exitCode, app::kExitPassed) << fresh.message;
  // Leaving out count asks for at least one line, so a run that logged none fails, where count: 0
  // passed just above.
  auto none = run(scenario("- expect: {log: Panel opened}"));
  EXPECT_EQ(none.message, "test.yaml:3: step 1 (expect): expected a log line containing \"Panel opened\", got none");
}

}  // namespace
}  // namespace stopline::test::runner
