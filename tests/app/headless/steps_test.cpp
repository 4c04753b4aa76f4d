// Each step of a scenario does what a player would do, and says so when it cannot.
#include "core/global_script.h"
#include "fixture.h"

namespace stopline::test::runner {
namespace {

using ::testing::HasSubstr;

class StepsTest : public RunnerTest {
 protected:
  // Runs the steps and expects every one to hold.
  void pass(std::string_view steps, app::RunOptions options = {}) {
    // The options come in by value and aren't used again here, so they can be moved on into run().
    auto r = run(scenario(steps), std::move(options));
    EXPECT_EQ(r.exitCode, app::kExitPassed) << r.message;
  }
  // Runs the steps and expects exactly this failure line.
  void failWith(std::string_view steps, const std::string& line) {
    auto r = run(scenario(steps));
    // An EXPECT rather than an ASSERT, so that a wrong exit code still lets the message be
    // compared and shown.
    EXPECT_EQ(r.exitCode, app::kExitStepFailed);
    // The whole message is compared, not a part of it: file, line, step number, step kind and
    // wording are all pinned.
    EXPECT_EQ(r.message, line);
  }
};

// The frame counter runs on through the scenario, so 60 frames and 3 more give 63. The closing
// wait: 0 only has to be accepted.
TEST_F(StepsTest, WaitAndFramesRunFramesOfTheFrameTime) {
  // 1/30 s by default: 2 s are 60 frames.
  pass(R"(- wait: 2
- expect: {value: {path: Canvas/Wheel:RunnerInput.Frames}, equals: 60}
- frames: 3
- expect: {value: {path: Canvas/Wheel:RunnerInput.Frames}, equals: 63}
- wait: 0)");
  // The file's dt, and --dt over it.
  std::string tenth = "name: t\ndt: 0.1\nsteps:\n  - wait: 1\n  - expect: {value: {path: Canvas/Wheel:RunnerInput.Frames}, equals: ";
  // The text stops just before the expected count, so each run appends its own number and the
  // closing brace. At the file's dt of 0.1, 1 s is 10 frames.
  auto fromFile = run(tenth + "10}\n");
  EXPECT_EQ(fromFile.exitCode, app::kExitPassed) << fromFile.message;
  app::RunOptions quarter;
  quarter.dt = 0.25;
  // The file still says 0.1, which would give 10 frames. Counting 4 (1 / 0.25) shows that the
  // option wins.
  auto fromCommandLine = run(tenth + "4}\n", quarter);
  EXPECT_EQ(fromCommandLine.exitCode, app::kExitPassed) << fromCommandLine.message;
}

// The count of 31 is one more than the 30 frames of 1 s. The second until finds its condition
// already true and runs no frame, so the count stays at 31.
TEST_F(StepsTest, UntilRunsFramesUntilTheConditionHolds) {
  // Later opens the panel 1 s after the press.
  pass(R"(- press: RunnerMenu.Later
- until: {active: RunnerMenu.Panel, within: 2}
- expect: {value: {path: Canvas/Wheel:RunnerInput.Frames}, equals: 31}
- until: {scene: Splash, within: 1}
- expect: {value: {path: Canvas/Wheel:RunnerInput.Frames}, equals: 31})");
  // Half a second runs out before the panel's 1 s is up, so the step reports the state it last
  // found.
  failWith(R"(- press: RunnerMenu.Later
- until: {active: RunnerMenu.Panel, within: 0.5})",
           "test.yaml:4: step 2 (until): expected RunnerMenu.Panel active within 0.5 s, got inactive");
  failWith("- until: {log: Panel opened, count: 1, within: 0.2}",
           "test.yaml:3: step 1 (until): expected 1 log line containing \"Panel opened\" within 0.2 s, got none");
}

// The steps share one game: the panel opens first, then OpenLevel changes both the field and the
// stored pref, and the last press, by path, leads to another scene.
TEST_F(StepsTest, PressClicksAClickableButtonBoundToTheOperation) {
  pass(R"(- press: RunnerMenu.Open
- expect: [{active: RunnerMenu.Panel}, {log: Panel opened, count: 1}]
- press: {call: RunnerMenu.OpenLevel, arg: 2}
- expect: [{value: RunnerMenu.Level, equals: 2}, {pref: level, equals: 2}]
- press: {path: Canvas/Next}
- expect: {scene: Second})");
  // Among the buttons bound to OpenLevel, only the one with the argument asked for counts.
  failWith("- press: {call: RunnerMenu.OpenLevel, arg: 5}",
           "test.yaml:3: step 1 (press): expected a clickable button bound to RunnerMenu.OpenLevel(5), got the "
           "button on 'Canvas/Level5', which is not interactable");
  // The failures tell apart a button that isn't interactable, no bound button at all, an inactive
  // button, and an object that exists but has no button.
  failWith("- press: RunnerMenu.SetVolume",
           "test.yaml:3: step 1 (press): expected a clickable button bound to RunnerMenu.SetVolume, got none");
  failWith("- press: {path: Canvas/Hidden}",
           "test.yaml:3: step 1 (press): expected a clickable button at path Canvas/Hidden, got the button on "
           "'Canvas/Hidden', which is inactive");
  failWith("- press: {path: Canvas/Coins}",
           "test.yaml:3: step 1 (press): expected a clickable button at path Canvas/Coins, got 'Canvas/Coins', "
           "which has no button");
}

TEST_F(StepsTest, SliderMovesTheValueAndRunsItsBindings) {
  // Each move is checked at the method the slider is bound to, and the first also on the slider
  // itself. A value of 3 arrives as 1, so it is held to the slider's range before the binding sees
  // it.
  pass(R"(- slider: {at: {path: Canvas/Volume}, value: 0.25}
- expect: [{value: RunnerMenu.Volume, equals: 0.25}, {value: {path: Canvas/Volume:Slider.value}, equals: 0.25}]
- slider: {at: {path: Canvas/Volume}, value: 3}
- expect: {value: RunnerMenu.Volume, equals: 1})");
  failWith("- slider: {at: {path: Canvas/Coins}, value: 0.5}",
           "test.yaml:3: step 1 (slider): expected a slider a player can move at path Canvas/Coins, got "
           "'Canvas/Coins', which has no slider");
}

// x and y are fractions of the rect: 200 + 0.25 * 400 = 300 and 100 + 0.5 * 200 = 200. The touch
// is still there right after the step and gone one frame later, with the pointer down for a single
// frame.
TEST_F(StepsTest, PickPressesAtAPointOfTheRect) {
  // Wheel: 400 x 200 at (200, 100) on a 1920 x 1080 screen.
  pass(R"(- pick: {at: {path: Canvas/Wheel}, x: 0.25, y: 0.5}
- expect:
  - {value: {path: Canvas/Wheel:RunnerInput.PointerX}, equals: 300}
  - {value: {path: Canvas/Wheel:RunnerInput.PointerY}, equals: 200}
  - {value: {path: Canvas/Wheel:RunnerInput.Touches}, equals: 1}
  - {value: RunnerMenu.Title, equals: wheel}
- frames: 1
- expect:
  - {value: {path: Canvas/Wheel:RunnerInput.PointerDownFrames}, equals: 1}
  - {value: {path: Canvas/Wheel:RunnerInput.Touches}, equals: 0})");
  failWith("- pick: {at: RunnerMenu.Panel}",
           "test.yaml:3: step 1 (pick): expected a UI rect on screen at RunnerMenu.Panel, got 'Canvas/Panel', which "
           "is inactive");
}

TEST_F(StepsTest, TouchRaisesATriggerEntryOfTheVehicle) {
  // A volume can be named by path or by tag. Zone is entered once each way, so its Open child
  // counts 2 hits, while Closed must stay at 0.
  pass(R"(- touch: {tag: finish, by: {path: Car}}
- expect: [{value: {path: Finish:RunnerMarker.Entered}, equals: Car}, {value: {path: Finish:RunnerMarker.Hits}, equals: 1}]
- touch: {at: {path: Zone}, by: {path: Car}}
- touch: {tag: zone, by: {path: Car}}
- expect:
  - {value: {path: Zone/Open:RunnerMarker.Hits}, equals: 2}
  - {value: {path: Zone/Closed:RunnerMarker.Hits}, equals: 0})");
  // The volume tagged "marker" is under the inactive panel.
  failWith("- touch: {tag: marker, by: {path: Car}}",
           "test.yaml:3: step 1 (touch): expected an active, enabled trigger volume tagged 'marker', got none");
  // The volume tagged finish is fine here, as the Car's entry above shows; it is the vehicle that
  // is refused.
  failWith("- touch: {tag: finish, by: {path: Parked}}",
           "test.yaml:3: step 1 (touch): expected an active vehicle at path Parked, got 'Parked', which is inactive");
}

TEST_F(StepsTest, FingersHoldTouchesForOneFrame) {
  // The two lifted fingers are among the 4 touches, not added to them. Touches falls to 0 after a
  // frame while Lifted keeps its 2, and a later step without lift leaves that number alone.
  pass(R"(- fingers: {count: 4, lift: [1, 3]}
- expect: [{value: {path: Canvas/Wheel:RunnerInput.Touches}, equals: 4}, {value: {path: Canvas/Wheel:RunnerInput.Lifted}, equals: 2}]
- frames: 1
- expect: [{value: {path: Canvas/Wheel:RunnerInput.Touches}, equals: 0}, {value: {path: Canvas/Wheel:RunnerInput.Lifted}, equals: 2}]
- fingers: {count: 2}
- expect: {value: {path: Canvas/Wheel:RunnerInput.Lifted}, equals: 2})");
}

TEST_F(StepsTest, AppStepsTellTheAdSdkTheAppLeftAndCameBack) {
  // The state is seen only through the log, and count: 1 asks for a single line for each change.
  pass(R"(- app: background
- expect: {log: app state background, count: 1}
- app: foreground
- expect: {log: app state foreground, count: 1})");
}

// After 0.4 s nothing has loaded; the next 0.2 s reach past the 0.5 s mark. Earning the reward
// leaves the rewarded ad on screen, so the scenario needs another ad step to take it down.
TEST_F(StepsTest, AdStepsActOnTheFullScreenAdOnScreen) {
  // Loads take 0.5 s of the runner's frame time by default.
  pass(R"(- press: RunnerAds.LoadInterstitial
- wait: 0.4
- expect: {log: interstitial loaded, count: 0}
- until: {log: interstitial loaded, within: 0.2}
- press: RunnerAds.ShowInterstitial
- expect: [{showing: interstitial}, {ad_loads: {interstitial: 1, rewarded: 0}}]
- ad: close
- expect: [{showing: none}, {log: interstitial closed}]
- press: RunnerAds.LoadRewarded
- until: {log: rewarded loaded, within: 1}
- press: RunnerAds.ShowRewarded
- ad: earn_reward
- expect: [{log: reward earned}, {showing: rewarded}]
- ad: fail_to_present
- expect: {showing: none})");
  failWith("- ad: close", "test.yaml:3: step 1 (ad): expected a full-screen ad on screen to close, got none");
  // The 1 s wait outlasts the 0.5 s load, so the ad is ready to show when it is asked for.
  failWith(R"(- press: RunnerAds.LoadInterstitial
- wait: 1
- press: RunnerAds.ShowInterstitial
- ad: earn_reward)",
           "test.yaml:6: step 4 (ad): expected a full-screen ad on screen to earn the reward of, got interstitial, "
           "which gives no reward");
}

// No player reaches a button under a full-screen ad or under the privacy panel.
TEST_F(StepsTest, PressAndPickRefuseWhatAFullScreenAdOrThePrivacyPanelCovers) {
  const std::string underAd = R"(- press: RunnerAds.LoadInterstitial
- wait: 1
- press: RunnerAds.ShowInterstitial
)";
  failWith(underAd + "- press: RunnerMenu.Open",
           "test.yaml:6: step 4 (press): expected a clickable button bound to RunnerMenu.Open a player can reach, got "
           "the button on 'Canvas/Play', under the interstitial ad on screen, which covers the whole screen (close it "
           "first: ad: close)");
  failWith(underAd + "- pick: {at: {path: Canvas/Wheel}, x: 0.5, y: 0.5}",
           "test.yaml:6: step 4 (pick): expected a UI rect on screen at path Canvas/Wheel a player can reach, got "
           "'Canvas/Wheel', under the interstitial ad on screen, which covers the whole screen (close it first: ad: "
           "close)");
  // The same press succeeds once the ad is closed, so only the ad stood in its way.
  pass(underAd + "- ad: close\n- press: RunnerMenu.Open\n- expect: {active: RunnerMenu.Panel}");

  // The panel's own buttons are reached: of two bound to Open, the one on the panel is pressed.
  failWith("- press: {path: Canvas/AskConsent}\n- press: {path: Canvas/Next}",
           "test.yaml:4: step 2 (press): expected a clickable button at path Canvas/Next a player can reach, got the "
           "button on 'Canvas/Next', under the privacy panel 'Canvas/Consent', which covers the screen (accept or "
           "close it first)");
  pass("- press: {path: Canvas/AskConsent}\n- press: RunnerMenu.Open\n- expect: {log: Panel opened, count: 1}");
}

TEST_F(StepsTest, TheAdsKeySetsTheSimulatedNetwork) {
  // These scenarios go straight to run() because ads is a key beside steps, which the helpers take
  // no text for. Without fill the request still counts as one load, though nothing has loaded
  // after 2 s.
  auto noFill = run(R"(name: t
ads: {fill: false}
steps:
  - press: RunnerAds.LoadInterstitial
  - wait: 2
  - expect: [{log: interstitial loaded, count: 0}, {ad_loads: {interstitial: 1}}]
)");
  EXPECT_EQ(noFill.exitCode, app::kExitPassed) << noFill.message;
  // The checks fall on both sides of load_seconds: none at 1.9 s, one by 2.1 s.
  auto slow = run(R"(name: t
ads: {load_seconds: 2, memory_mb: {graphics: 512, system: 2048}}
steps:
  - press: RunnerAds.LoadInterstitial
  - wait: 1.9
  - expect: {log: interstitial loaded, count: 0}
  - wait: 0.2
  - expect: {log: interstitial loaded, count: 1}
)");
  EXPECT_EQ(slow.exitCode, app::kExitPassed) << slow.message;
}

TEST_F(StepsTest, SetPrefWritesIntsAndFloatsNow) {
  // The value 2.0 is stored as a float yet equals the integer 2, since the comparison goes by
  // number.
  pass(R"(- set_pref: {CoinNo: 900, musicvolume: 0.5, whole: 2.0}
- expect:
  - {pref: CoinNo, equals: 900}
  - {pref: musicvolume, equals: 0.5}
  - {pref: whole, equals: 2})");
  // Read back as the store has them: an int key and two float keys.
  auto r = run(scenario(R"(- set_pref: {whole: 2.0}
- expect: {pref: whole, equals: 3})"));
  EXPECT_EQ(r.message, "test.yaml:4: step 2 (expect): expected whole = 3, got whole = 2 (a float)");
}

TEST_F(StepsTest, ExpectReportsTheFirstConditionThatFails) {
  // The first condition holds and the last two don't, yet only the time scale is reported:
  // checking follows the list's order.
  failWith("- expect: [{scene: Splash}, {time_scale: 0}, {scene: Nowhere}]",
           "test.yaml:3: step 1 (expect): expected time scale 0, got time scale 1");
}

TEST_F(StepsTest, GlobalScriptIntsStartAtZeroAndFollowTheGame) {
  // A static outlives a run, so a nonzero value is planted to show that the run itself puts it
  // back to 0 before the first step.
  GlobalScript::Selected_Bus = 4;  // left over from an earlier run in this process
  pass(R"(- expect: {value: GlobalScript.Selected_Bus, equals: 0}
- press: {call: RunnerMenu.PickBus, arg: 2}
- expect: {value: GlobalScript.Selected_Bus, equals: 2})");
}

}  // namespace
}  // namespace stopline::test::runner
