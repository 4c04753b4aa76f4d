/*
 * Synthesises the game's sounds, mixes them to stereo and hands them to SDL. SoundBank builds the
 * clips in a start-up task and picks one by name; AudioBridge::sync compares what the engine is
 * playing with the voices it has started and passes the differences to Mixer; AudioDevice's
 * callback pulls mixed frames out. Mixer's voice list is where the game's side and SDL's callback
 * meet, so its methods lock the mutex before touching it. The device keeps a reference to the
 * mixer, which must outlive it.
 */
#include "app/window/audio_mixer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>

#include "app/window/start_up.h"
#include "platform/engine/audio.h"

// ALSA's own error handler writes its complaints ("ALSA lib pcm.c:...: Unknown PCM default")
// to standard error while SDL looks for a device; the game says in one line of its own when
// there is none. This one drops them.
#ifndef __EMSCRIPTEN__  // the browser's sound is Web Audio: no ALSA, and no dlopen to look for it with
extern "C" {
// The signature has to match ALSA's handler type: file, line, function, error code, format and the
// format's arguments.
static void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
}
#endif

namespace stopline::window {
namespace {

// Quiets ALSA for the process when SDL will use it (it loads the same library). The library
// stays loaded, so the handler stays set.
void quietAlsa() {
#ifndef __EMSCRIPTEN__
  // The static's initialiser runs once per process, even with several threads calling, so later
  // calls cost nothing.
  static const bool done = [] {
    // Opened at run time, so a machine without ALSA still runs the game; a missing library or
    // symbol just leaves the handler alone.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&dropAlsaMessage);
    return true;
  }();
  (void)done;
#endif
}

constexpr float kTau = 2 * std::numbers::pi_v<float>;

std::size_t samplesFor(double seconds) { return static_cast<std::size_t>(seconds * kSampleRate); }

// Attack and release ramps (seconds) on a note of `length` seconds, at time t.
float envelope(double t, double length, double attack, double release) {
  // With length 0.7, attack 0.015 and release 0.08 the gain climbs to 1 in 15 ms, holds until 0.62
  // s, is 0.5 at 0.66 and reaches 0 at 0.7. Starting and ending at zero is what avoids clicks.
  if (t < 0 || t > length) return 0;
  if (t < attack) return static_cast<float>(t / attack);
  if (t > length - release) return static_cast<float>(std::max(0.0, (length - t) / release));
  return 1;
}

// A deterministic noise source.
class Noise {
 public:
  float next() {
    // Unsigned overflow wraps, which is the modulus this generator relies on; a signed type would
    // make it undefined behaviour.
    state_ = state_ * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and give a value from -1 up to, but not including, 1.
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  }

 private:
  // A fixed start gives the same noise, and so the same clips, on every run.
  uint32_t state_ = 0x5eed;
};

// MIDI note 69 is 440 Hz and twelve semitones double the pitch, so 57 gives 220 Hz.
float noteHz(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

std::string lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

SoundClip synthesiseHorn() {
  // Two reedy tones a major third apart, as a car or bus horn sounds.
  SoundClip c{"horn", {}};
  const double length = 0.7;
  c.samples.resize(samplesFor(length));
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    float s = 0;
    for (float f : {392.0f, 494.0f}) {
      const float ph = kTau * f * static_cast<float>(t);
      // tanh flattens the peaks, which adds the reedy overtones, and bounds each tone to 1. The
      // sum stays within 2 and the sample within 0.44.
      s += std::tanh(2.5f * (std::sin(ph) + 0.4f * std::sin(2 * ph) + 0.2f * std::sin(3 * ph)));
    }
    c.samples[i] = 0.22f * s * envelope(t, length, 0.015, 0.08);
  }
  return c;
}

SoundClip synthesiseBrakeHiss() {
  // Air let out of the brakes: bright noise that dies away, with a faint squeal.
  SoundClip c{"brake", {}};
  const double length = 0.9;
  c.samples.resize(samplesFor(length));
  Noise noise;
  float previous = 0;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const float n = noise.next();
    // Slow changes mostly cancel and fast ones grow: a steady input n comes out as 0.15 n, one
    // that flips sign each sample as 1.85 n.
    const float bright = n - 0.85f * previous;  // a gentle high-pass
    previous = n;
    const float squeal = 0.08f * std::sin(kTau * 2300.0f * static_cast<float>(t));
    const float decay = static_cast<float>(std::exp(-t * 4.0));
    c.samples[i] = (0.3f * bright + squeal) * decay * envelope(t, length, 0.01, 0.1);
  }
  return c;
}

SoundClip synthesiseMusicLoop() {
  // Four bars at 120 beats a minute, C - G - Am - F: a bass on each beat, a soft chord and an
  // arpeggio in eighths. Every note ends inside the loop, so it repeats without a click.
  SoundClip c{"music", {}};
  constexpr double kBeat = 0.5;
  constexpr int kBars = 4;
  const double length = kBars * 4 * kBeat;
  c.samples.assign(samplesFor(length), 0.0f);
  const int chords[kBars][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
  auto addNote = [&](int midi, double start, double duration, float volume, int shape) {
    const float f = noteHz(midi);
    // Notes are added into the buffer, so overlapping ones sum. Clipping `to` to the buffer's size
    // keeps a note that would run past the loop from writing outside it.
    const std::size_t from = samplesFor(start), to = std::min(c.samples.size(), samplesFor(start + duration));
    for (std::size_t i = from; i < to; ++i) {
      const double t = static_cast<double>(i - from) / kSampleRate;
      const float ph = kTau * f * static_cast<float>(t);
      float s = 0;
      switch (shape) {
        case 0: s = std::sin(ph); break;                                                          // bass
        // asin(sin) is a triangle wave between -π/2 and π/2; the factor brings it to ±1.
        case 1: s = 2.0f / std::numbers::pi_v<float> * std::asin(std::sin(ph)); break;            // pad
        default: s = std::sin(ph) * static_cast<float>(std::exp(-t * 6.0)) + 0.3f * std::sin(2 * ph) * static_cast<float>(std::exp(-t * 9.0));
      }
      c.samples[i] += volume * s * envelope(t, duration, 0.005, 0.04);
    }
  };
  for (int bar = 0; bar < kBars; ++bar) {
    const double barStart = bar * 4 * kBeat;
    const auto& chord = chords[bar];
    // Each part stops short of its slot so its release is over before the next note: bass notes
    // last 0.45 s of a 0.5 s beat, chords 1.98 s of a 2 s bar, and the arpeggio's 0.2375 s of 0.25
    // s.
    for (int beat = 0; beat < 4; ++beat) addNote(chord[0] - 24, barStart + beat * kBeat, kBeat * 0.9, 0.30f, 0);
    for (int note : chord) addNote(note, barStart, 4 * kBeat - 0.02, 0.06f, 1);
    const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int e = 0; e < 8; ++e) addNote(chord[pattern[e]] + 12, barStart + e * kBeat / 2, kBeat / 2 * 0.95, 0.12f, 2);
  }
  return c;
}

SoundClip synthesiseEngineHum() {
  // A diesel idle: whole cycles in one second, so the loop is seamless.
  SoundClip c{"engine", {}};
  c.samples.resize(samplesFor(1.0));
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    const float s = std::sin(kTau * 45 * t) + 0.5f * std::sin(kTau * 90 * t) + 0.25f * std::sin(kTau * 135 * t) +
                    0.15f * std::sin(kTau * 180 * t);
    // A 6 Hz swing between half and full loudness. Its rate must stay a whole number, like the
    // tones' frequencies, or the one-second loop would jump at the seam.
    const float throb = 0.75f + 0.25f * std::sin(kTau * 6 * t);
    c.samples[i] = 0.12f * s * throb;
  }
  return c;
}

SoundClip synthesiseChime() {
  SoundClip c{"chime", {}};
  const double length = 0.3;
  c.samples.resize(samplesFor(length));
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const float ft = static_cast<float>(t);
    const float s = std::sin(kTau * 880 * ft) + 0.5f * std::sin(kTau * 1320 * ft);
    c.samples[i] = 0.2f * s * static_cast<float>(std::exp(-t * 10)) * envelope(t, length, 0.003, 0.05);
  }
  return c;
}

SoundClip synthesiseHit() {
  // A knock on the body: a low thump that falls in pitch, over a short burst of rattle.
  SoundClip c{"hit", {}};
  const double length = 0.45;
  c.samples.resize(samplesFor(length));
  Noise noise;
  double phase = 0;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // The pitch slides from 165 Hz towards 55 Hz, so the phase is summed sample by sample.
    // Multiplying the current frequency by t would bend the pitch wrongly.
    phase += kTau * (55.0 + 110.0 * std::exp(-t * 18)) / kSampleRate;
    const float thump = static_cast<float>(std::sin(phase) * std::exp(-t * 9));
    const float rattle = 0.5f * noise.next() * static_cast<float>(std::exp(-t * 30));
    c.samples[i] = 0.6f * std::tanh(1.8f * (thump + rattle)) * envelope(t, length, 0.002, 0.05);
  }
  return c;
}

SoundClip synthesiseDoors() {
  // A bus's doors: a pneumatic hiss that swells and fades, with a soft clunk as they meet.
  SoundClip c{"doors", {}};
  const double length = 1.2;
  c.samples.resize(samplesFor(length));
  Noise noise;
  float previous = 0;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const float n = noise.next();
    const float hiss = n - 0.6f * previous;
    previous = n;
    // Half a sine over the first second, loudest at 0.5 s. The min holds it at the sine's end,
    // about zero, so the hiss does not return under the clunk that starts at 1.0 s.
    const float swell = static_cast<float>(std::sin(std::numbers::pi * std::min(t / 1.0, 1.0)));
    const double sinceClunk = t - 1.0;
    const float clunk = sinceClunk > 0 ? static_cast<float>(std::sin(kTau * 70 * sinceClunk) * std::exp(-sinceClunk * 25)) : 0;
    c.samples[i] = (0.25f * hiss * swell + 0.4f * clunk) * envelope(t, length, 0.02, 0.05);
  }
  return c;
}

SoundClip synthesiseReverseBeeper() {
  // A reversing warning: a 1 kHz beep for half of each second, a whole second to loop on.
  SoundClip c{"beeper", {}};
  c.samples.resize(samplesFor(1.0));
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const float tone = std::sin(kTau * 1000 * static_cast<float>(t));
    // The envelope is given a length of 0.5 s in a clip of 1 s, so it returns 0 for the second
    // half: that is the pause between beeps.
    c.samples[i] = 0.25f * std::tanh(3 * tone) * envelope(t, 0.5, 0.005, 0.01);
  }
  return c;
}

SoundClip synthesiseIndicator() {
  // The indicators' relay: a tick and a tock each 0.8 s, to loop on while they flash.
  SoundClip c{"indicator", {}};
  c.samples.resize(samplesFor(0.8));
  Noise noise;
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    float s = 0;
    // The two clicks sit half a loop apart, so they stay evenly spaced when the clip repeats. Each
    // lasts 30 ms, by when the decay is below 1 % and the cut is not heard.
    for (auto [at, hz] : {std::pair{0.0, 2600.0}, std::pair{0.4, 2000.0}}) {
      const double u = t - at;
      if (u >= 0 && u < 0.03) s += static_cast<float>((std::sin(kTau * hz * u) + 0.3 * noise.next()) * std::exp(-u * 160));
    }
    c.samples[i] = 0.5f * s;
  }
  return c;
}

// ---- SoundBank -------------------------------------------------------------------------------

SoundBank::SoundBank()
    : sounds_(std::async(kStartUpLaunch, [] {
        Sounds sounds;
        for (SoundClip clip : {synthesiseMusicLoop(), synthesiseHorn(), synthesiseBrakeHiss(), synthesiseEngineHum(),
                               synthesiseChime(), synthesiseHit(), synthesiseDoors(), synthesiseReverseBeeper(),
                               synthesiseIndicator()}) {
          // The key is copied first because the move on the next line takes clip.name along with
          // the samples.
          std::string name = clip.name;
          sounds.emplace(name, std::make_shared<const SoundClip>(std::move(clip)));
        }
        return sounds;
      }).share()) {}

SoundBank::~SoundBank() { sounds_.wait(); }  // the synthesis never outlives the bank

// Waits until the synthesis is done, so an early caller may block here. The reference stays valid
// as long as the bank.
const SoundBank::Sounds& SoundBank::all() const { return sounds_.get(); }

std::shared_ptr<const SoundClip> SoundBank::forClip(std::string_view clipName) const {
  const Sounds& sounds = all();
  const std::string n = lower(clipName);
  auto has = [&](std::string_view part) { return n.find(part) != std::string::npos; };
  // The first match wins, so the order of these tests is part of the result: "Engine_Brake" plays
  // the brake, not the engine. The names given to at() must equal the clips' own names, as at()
  // throws for an unknown key. A name that matches nothing gets the chime.
  if (has("music") || has("bgm") || has("song") || has("theme")) return sounds.at("music");
  if (has("horn") || has("hooter")) return sounds.at("horn");
  if (has("brake") || has("skid") || has("tyre") || has("squeal")) return sounds.at("brake");
  if (has("engine") || has("motor")) return sounds.at("engine");
  if (has("hit") || has("crash") || has("bump") || has("thud")) return sounds.at("hit");
  if (has("door")) return sounds.at("doors");
  if (has("reverse") || has("beep")) return sounds.at("beeper");
  if (has("indicator") || has("blinker") || has("tick")) return sounds.at("indicator");
  return sounds.at("chime");
}

// ---- Mixer -----------------------------------------------------------------------------------

Mixer::VoiceId Mixer::play(std::shared_ptr<const SoundClip> clip, float volume, bool loop) {
  std::lock_guard lock(mutex_);
  // An id is handed out even for a null or empty clip, which adds no voice; stop, setVolume and
  // setPitch do nothing for such an id, nor for one whose voice has ended.
  const VoiceId id = nextId_++;
  if (clip && !clip->samples.empty()) voices_.push_back({id, std::move(clip), std::clamp(volume, 0.0f, 1.0f), loop});
  return id;
}

void Mixer::stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::stopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

void Mixer::setVolume(VoiceId voice, float volume) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.id == voice) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

void Mixer::setPitch(VoiceId voice, float pitch) {
  std::lock_guard lock(mutex_);
  // The lower limit keeps the step through the clip above zero, so a voice that does not loop
  // always reaches its end.
  for (auto& v : voices_)
    if (v.id == voice) v.pitch = std::clamp(pitch, 0.25f, 4.0f);
}

bool Mixer::playing(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

std::size_t Mixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void Mixer::setMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = std::clamp(volume, 0.0f, 1.0f);
}

float Mixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void Mixer::mix(float* out, int frames) {
  // `out` holds left and right samples in turn, two floats per frame. It is cleared first because
  // voices are added to it, and with no voices it must be silence.
  std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
  // Held for the whole mix, so a play or stop from the game waits until this buffer is done.
  std::lock_guard lock(mutex_);
  for (auto& v : voices_) {
    const auto& samples = v.clip->samples;
    const float gain = v.volume * master_;
    // Steps through the clip at the voice's pitch (1: sample by sample).
    const double n = static_cast<double>(samples.size());
    for (int f = 0; f < frames; ++f) {
      // The fraction is kept when a loop wraps: in a clip of 100 samples, position 101.5 goes on
      // at 1.5, which holds the pitch steady across the seam. A voice that does not loop leaves
      // the rest of the buffer to the others.
      if (v.position >= n) {
        if (!v.loop) break;
        v.position = std::fmod(v.position, n);
      }
      const float s = samples[static_cast<std::size_t>(v.position)] * gain;
      out[2 * f] += s;
      out[2 * f + 1] += s;
      v.position += v.pitch;
    }
    v.cursor = static_cast<std::size_t>(std::min(v.position, n));
  }
  // Finished voices go only after the loop above, which is still iterating over the vector.
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.cursor >= v.clip->samples.size(); });
  // Limits the sum smoothly to ±1 instead of clipping it: voices adding up to 1.5 come out as
  // about 0.91.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::tanh(out[i]);
}

// ---- AudioBridge -----------------------------------------------------------------------------

void AudioBridge::sync(engine::Audio& audio) {
  mixer_.setMasterVolume(audio.listenerVolume());
  std::set<uint64_t> now;
  for (const auto& sound : audio.playing()) {
    now.insert(sound.id);
    if (!audio.clipLength(sound.clip)) audio.setClipLength(sound.clip, bank_.forClip(sound.clip)->seconds());
    auto it = voices_.find(sound.id);
    // A sound stays in voices_ for as long as the engine lists it, even if its voice has already
    // run out, so it is not started a second time. Volume and pitch follow the engine on each
    // sync; the loop flag is read only at the start.
    if (it == voices_.end()) it = voices_.emplace(sound.id, mixer_.play(bank_.forClip(sound.clip), sound.volume, sound.loop)).first;
    else mixer_.setVolume(it->second, sound.volume);
    mixer_.setPitch(it->second, sound.pitch);
  }
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (now.count(it->first)) {
      ++it;
      continue;
    }
    mixer_.stop(it->second);
    // erase returns the next iterator, so this path must not advance it again.
    it = voices_.erase(it);
  }
  for (const auto& shot : audio.recentOneShots()) {
    // The list can repeat shots from earlier syncs, so only serials above the last one played
    // count: after 7, a list of 6, 7, 8 plays just 8. This needs the list in rising order.
    // One-shots are not tracked and end by themselves in the mixer.
    if (shot.serial <= lastShot_) continue;
    mixer_.play(bank_.forClip(shot.clip), shot.volume, false);
    lastShot_ = shot.serial;
  }
}

// ---- AudioDevice -----------------------------------------------------------------------------

AudioDevice::AudioDevice(Mixer& mixer) : mixer_(mixer) {
  // Has to come before SDL starts its audio, which is when ALSA is probed and would complain.
  quietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "stopline: no audio (%s); playing silent\n", SDL_GetError());
    return;
  }
  // Set only after success, so the destructor quits the subsystem exactly when this object started
  // it.
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::callback;
  // SDL keeps this pointer, so the object must stay at its address while the device is open.
  want.userdata = this;
  SDL_AudioSpec have{};
  // Allowing no changes (the last 0) makes SDL convert for the hardware, so the callback can rely
  // on stereo floats at kSampleRate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "stopline: no audio device (%s); playing silent\n", SDL_GetError());
    return;
  }
  // SDL opens devices paused; from here on the callback may run.
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  // Closing comes first: once it returns the callback no longer runs, so nothing touches the mixer
  // through this object.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::callback(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<AudioDevice*>(self);
  // SDL counts bytes and mix counts frames of two floats: 8192 bytes are 1024 frames.
  device->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace stopline::window
