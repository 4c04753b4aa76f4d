// The game's sound as a player hears it: the real game played by scenario steps, and after each
// frame what the window does with its audio (the engine's record copied into the mixer) and
// one frame's worth of the mix pulled, as the audio device pulls it, into a recording. The
// recordings are measured in windows of one frame (RMS): a horn press and a hit on an obstacle
// are heard, nothing before them, and the volume setting at 0 silences everything.
//
// The game is deterministic, so the same steps with and without the horn and the hit record
// the same mix until the press; what the press adds is the difference of the two recordings.
// No display is needed: nothing is drawn.
//
// The last leg, the mixer to the sound card, is SDL's: with its `disk` driver
// (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=path) the audio device writes what it pulls from the
// mixer into a file, at the pace a sound card would take it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/headless/boot.h"
#include "app/headless/runner.h"
#include "app/window/audio_mixer.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace stopline::window {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr int kFrameSamples = 1470;  // stereo frames of the mix in one game frame (44.1 kHz / 30)
static_assert(kFrameSamples == static_cast<int>(kSampleRate * kFrame + 0.5));

struct Recording {
  std::vector<float> mix;                  // interleaved stereo, one game frame after another
  std::map<int, std::size_t> stepStarts;   // scenario step number -> frame window it starts at
  std::string failure;                     // the run's message when a step fell short

  std::size_t windows() const { return mix.size() / (2 * kFrameSamples); }
  // RMS of one frame window; with `minus`, of the difference from that recording.
  double rms(std::size_t window, const Recording* minus = nullptr) const {
    double sum = 0;
    for (std::size_t i = window * 2 * kFrameSamples; i < (window + 1) * 2 * kFrameSamples; ++i) {
      const double s = mix[i] - (minus ? minus->mix[i] : 0.0f);
      sum += s * s;
    }
    return std::sqrt(sum / (2 * kFrameSamples));
  }
  std::size_t step(int number) const { return stepStarts.at(number); }
};

// After each frame: the window's audio path, and one frame of the mix into the recording.
class Recorder : public app::ScenarioScreen {
 public:
  Recorder(app::GameSession& session, Recording& out) : session_(session), out_(out) {}
  void frameDone() override {
    bridge_.sync(session_.engine().audio());
    const std::size_t at = out_.mix.size();
    out_.mix.resize(at + 2 * kFrameSamples);
    mixer_.mix(out_.mix.data() + at, kFrameSamples);
  }
  std::optional<std::string> screenshot(const std::filesystem::path&) override { return "nothing is drawn here"; }

 private:
  app::GameSession& session_;
  Recording& out_;
  SoundBank bank_;
  Mixer mixer_;
  AudioBridge bridge_{bank_, mixer_};
};

// The first bus parking level: the volume setting in the main menu's settings (`volume`,
// step 4), then at the bay the horn button (`horn`, step 17), a wait, a touch of an obstacle
// (`hit`, step 19) and a wait. Each of the three takes one frame, as `frames: 1` does.
constexpr int kVolumeStep = 4, kHornStep = 17, kHitStep = 19, kLastStep = 20;

std::string scenario(double volume, bool horn, bool hit) {
  return R"(name: the horn and a hit, heard
prefs: {RemoveAds: 1, privacy: 1}
steps:
  - until: {scene: MainMenu, within: 10}
  - frames: 2
  - press: UIManager.SettingPanelOn
  - slider: {at: {path: Canvas/SettingPnl/Box/Volume}, value: )" + std::to_string(volume) + R"(}
  - press: {path: Canvas/SettingPnl/Box/Close}
  - press: UIManager.SelectACarOn
  - press: UIManager.BusSelectionOn
  - press: BusDataAssetChanger.SelectBus
  - press: UIManager.BusParkingLvlOn
  - press: {call: BusParkingLvlSelection.OpenLevel, arg: 0}
  - until: {scene: GameScene, within: 8}
  - wait: 1.5
  - drive_to: {tag: busparkingareaon, within: 40}
  - frames: 1
  - press: GameLevelsManager.OkayButtonBus
  - frames: 15
  - )" + std::string(horn ? "press: {path: Canvas/Hud/Horn}" : "frames: 1") + R"(
  - frames: 40
  - )" + std::string(hit ? "touch: {tag: ParkingCollision}" : "frames: 1") + R"(
  - frames: 30
)";
}

Recording play(const std::string& yaml) {
  Recording rec;
  app::RunOptions o;
  o.screen = [&rec](app::GameSession& s) { return std::make_unique<Recorder>(s, rec); };
  o.onStep = [&rec](const std::string& line) {
    // "step 9 (press) at 12.40 s, line 14"
    const int number = std::stoi(line.substr(5));
    rec.stepStarts.emplace(number, rec.windows());
  };
  engine::log::quiet(true);
  const app::RunResult r = app::runScenarioText(yaml, "game_sound", o);
  engine::log::quiet(false);
  engine::engine().reset();
  if (r.exitCode != app::kExitPassed) rec.failure = r.message;
  return rec;
}

class GameSoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    quiet_ = new Recording(play(scenario(1, false, false)));
    loud_ = new Recording(play(scenario(1, true, true)));
  }
  static void TearDownTestSuite() {
    delete quiet_;
    delete loud_;
    quiet_ = loud_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(quiet_->failure, "");
    ASSERT_EQ(loud_->failure, "");
    ASSERT_EQ(quiet_->windows(), loud_->windows());
    ASSERT_EQ(loud_->step(kHornStep), quiet_->step(kHornStep));
    ASSERT_EQ(loud_->step(kHitStep), quiet_->step(kHitStep));
  }
  static Recording* quiet_;  // the same steps without the horn and the hit
  static Recording* loud_;
};
Recording* GameSoundTest::quiet_ = nullptr;
Recording* GameSoundTest::loud_ = nullptr;

// What the horn and the hit add to the game's mix, window by window: nothing before the press;
// the horn from the press's frame for its 0.7 s, loud over the music and the engine; nothing
// between the horn's end and the hit; the knock from the touch's frame.
TEST_F(GameSoundTest, TheHornAndAHitAreHeardFromTheirFramesAndNothingBefore) {
  const Recording& q = *quiet_;
  const Recording& l = *loud_;
  const std::size_t horn = l.step(kHornStep), hit = l.step(kHitStep);
  for (std::size_t w = 0; w < horn; ++w) ASSERT_EQ(l.rms(w, &q), 0) << "window " << w << ", before the horn";

  double background = 0;
  for (std::size_t w = horn - 15; w < horn; ++w) background = std::max(background, l.rms(w));
  ASSERT_GT(background, 0.0) << "the music and the engine play in the bay";
  struct Span {
    const char* what;
    std::size_t from, to;  // windows
    double added;          // RMS the sound adds, at least
  } heard[] = {
      {"the horn", horn + 1, horn + 19, 0.1},  // 0.7 s: 21 frames, their first and last fading
      {"the hit", hit + 1, hit + 4, 0.05},
  };
  for (const Span& s : heard) {
    SCOPED_TRACE(s.what);
    for (std::size_t w = s.from; w < s.to; ++w) EXPECT_GT(l.rms(w, &q), s.added) << "window " << w;
  }
  // Over the game's own sound at the same moment (the music, the engine) the horn stands out.
  for (std::size_t w = horn + 2; w < horn + 18; ++w) EXPECT_GT(l.rms(w), 1.25 * q.rms(w)) << "window " << w;
  // The horn has ended well before the hit; the hit fades within its frames.
  for (std::size_t w = horn + 24; w < hit; ++w) EXPECT_EQ(l.rms(w, &q), 0) << "window " << w << ", between";
  for (std::size_t w = hit + 20; w < l.windows(); ++w) EXPECT_EQ(l.rms(w, &q), 0) << "window " << w << ", after the hit";
}

// The volume setting at 0 (the settings slider in the main menu): from then on nothing is heard
// at all, neither the music nor the engine, the horn or the hit; before it the menu's music is.
TEST_F(GameSoundTest, TheVolumeSettingAtZeroSilencesEverythingAfterIt) {
  const Recording muted = play(scenario(0, true, true));
  ASSERT_EQ(muted.failure, "");
  const std::size_t set = muted.step(kVolumeStep);
  double before = 0;
  for (std::size_t w = 0; w < set; ++w) before = std::max(before, muted.rms(w));
  EXPECT_GT(before, 0.01) << "the menu's music before the volume is set";
  // The slider's step is one frame: the frame after it is mixed at the new volume.
  for (std::size_t w = set + 1; w < muted.windows(); ++w) ASSERT_EQ(muted.rms(w), 0) << "window " << w;
  EXPECT_EQ(muted.step(kHornStep), loud_->step(kHornStep));
  EXPECT_GT(muted.windows(), muted.step(kLastStep));
}

// The audio device on SDL's disk driver: the horn the mixer plays is in the file it writes, from
// its start; with the listener volume at 0 the file holds only silence. Each device is opened
// with the mixer already set up, and closed once the file holds the horn's length, so nothing
// depends on when the driver's thread runs.
TEST(AudioDevice, WritesTheMixToSdlsDiskDriverAndNothingAtVolumeZero) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("stopline-disk-audio-" + std::to_string(::getpid()) + ".raw");
  // The driver for this test only: the other tests (in this process too) keep theirs.
  struct Env {
    std::string name;
    std::optional<std::string> was;
    Env(std::string n, const std::string& value) : name(std::move(n)) {
      if (const char* v = std::getenv(name.c_str())) was = v;
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~Env() { was ? ::setenv(name.c_str(), was->c_str(), 1) : ::unsetenv(name.c_str()); }
  } driver{"SDL_AUDIODRIVER", "disk"}, output{"SDL_DISKAUDIOFILE", file.string()};
  const SoundBank bank;
  const auto horn = bank.all().at("horn");
  const std::size_t hornBytes = horn->samples.size() * 2 * sizeof(float);

  // What the device wrote with the horn playing at this listener volume.
  auto record = [&](float volume) {
    std::error_code ec;
    fs::remove(file, ec);
    Mixer mixer;
    mixer.setMasterVolume(volume);
    mixer.play(horn, 1, false);
    std::vector<float> samples;
    {
      AudioDevice device(mixer);
      if (!device.open() || std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "") != "disk") return samples;
      // The driver writes as a sound card plays: the horn's 0.7 s takes about that long.
      for (int i = 0; i < 500 && (!fs::exists(file, ec) || fs::file_size(file, ec) < hornBytes); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples.resize(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    fs::remove(file, ec);
    return samples;
  };
  auto rms = [](const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  };

  const std::vector<float> loud = record(1);
  if (loud.empty()) GTEST_SKIP() << "SDL has no disk audio driver here";
  ASSERT_GE(loud.size(), horn->samples.size() * 2);
  // Window by window (1/30 s) over the horn's length, but its fade-in and fade-out.
  for (std::size_t w = 1; w + 1 < horn->samples.size() / kFrameSamples; ++w)
    EXPECT_GT(rms(loud, w * 2 * kFrameSamples, (w + 1) * 2 * kFrameSamples), 0.1) << "window " << w;

  const std::vector<float> muted = record(0);
  ASSERT_GE(muted.size(), horn->samples.size() * 2);
  EXPECT_EQ(rms(muted, 0, muted.size()), 0);
}

}  // namespace
}  // namespace stopline::window
