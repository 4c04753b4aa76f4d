#pragma once
// The window's sound: clips synthesised at start-up (no sound files ship with the game), a
// mixer that plays them at the engine's volumes, and the SDL audio device that pulls from it.
//
// What plays is what the engine's audio record says (platform/engine/audio.h): AudioBridge
// copies it into the mixer after every frame, so the headless runner and the window hear the
// same game. Clip names map to sounds by what they contain: "music"/"bgm"/"song"/"theme" the music
// loop, "horn"/"hooter" the horn, "brake" the brake hiss, "engine" an engine hum,
// "hit"/"crash"/"bump"/"thud" a knock on the body, "door" the doors' hiss, "reverse"/"beep" a
// reversing beeper, "indicator"/"blinker"/"tick" the indicators' relay; any other name (a
// stop's "chime") plays a short chime, so no sound the game asks for is silently lost.
#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace stopline::engine {
class Audio;
}

namespace stopline::window {

constexpr int kSampleRate = 44100;

// A mono sound at kSampleRate.
struct SoundClip {
  std::string name;
  std::vector<float> samples;
  double seconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

SoundClip synthesiseHorn();
SoundClip synthesiseBrakeHiss();
SoundClip synthesiseMusicLoop();
SoundClip synthesiseEngineHum();
SoundClip synthesiseChime();
SoundClip synthesiseHit();
SoundClip synthesiseDoors();
SoundClip synthesiseReverseBeeper();
SoundClip synthesiseIndicator();

// The synthesised sounds, made once. They are made on a thread of their own from the bank's
// start, while the window draws its first frames; the first sound asked for waits for them.
class SoundBank {
 public:
  using Sounds = std::map<std::string, std::shared_ptr<const SoundClip>>;
  SoundBank();
  ~SoundBank();
  SoundBank(const SoundBank&) = delete;
  SoundBank& operator=(const SoundBank&) = delete;
  // The sound for an engine clip name (see above); never null.
  std::shared_ptr<const SoundClip> forClip(std::string_view clipName) const;
  // Every sound by its own name ("music", "horn", "brake", "engine", "chime", "hit", "doors",
  // "beeper", "indicator").
  const Sounds& all() const;

 private:
  std::shared_future<Sounds> sounds_;
};

// Voices over clips, mixed to interleaved float stereo. Thread-safe: the game's thread starts,
// stops and changes voices, the audio device's thread mixes.
class Mixer {
 public:
  using VoiceId = uint64_t;

  VoiceId play(std::shared_ptr<const SoundClip> clip, float volume, bool loop);
  void stop(VoiceId voice);
  void stopAll();
  void setVolume(VoiceId voice, float volume);
  // Playback speed (0.25..4): an engine's hum rises with its revs.
  void setPitch(VoiceId voice, float pitch);
  bool playing(VoiceId voice) const;
  std::size_t voiceCount() const;
  // The listener volume: scales everything.
  void setMasterVolume(float volume);
  float masterVolume() const;

  // Adds `frames` stereo frames of every voice into `out` (cleared first), soft-limited to -1..1.
  void mix(float* out, int frames);

 private:
  struct Voice {
    VoiceId id;
    std::shared_ptr<const SoundClip> clip;
    float volume;
    bool loop;
    std::size_t cursor = 0;
    float pitch = 1;
    double position = 0;  // in samples, fractional at another pitch
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  VoiceId nextId_ = 1;
  float master_ = 1;
};

// Keeps a mixer playing what the engine's audio record says.
class AudioBridge {
 public:
  AudioBridge(const SoundBank& bank, Mixer& mixer) : bank_(bank), mixer_(mixer) {}
  // After each frame: the listener volume, sources that started, changed or stopped, and the
  // one-shots fired since the last sync. Tells the engine how long each clip it plays is (the
  // length of the sound that clip maps to), so sources that do not loop end with their sound.
  void sync(engine::Audio& audio);

 private:
  const SoundBank& bank_;
  Mixer& mixer_;
  std::map<uint64_t, Mixer::VoiceId> voices_;  // engine play id -> voice
  uint64_t lastShot_ = 0;
};

// The SDL audio device (44.1 kHz stereo float) pulling from a mixer. When there is no device
// (SDL_AUDIODRIVER=dummy, no sound card, an error) the game runs silent.
class AudioDevice {
 public:
  explicit AudioDevice(Mixer& mixer);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  bool open() const { return device_ != 0; }

 private:
  static void callback(void* self, uint8_t* stream, int bytes);
  Mixer& mixer_;
  uint32_t device_ = 0;
  bool subsystem_ = false;
};

}  // namespace stopline::window
