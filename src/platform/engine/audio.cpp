/*
 * Keeps the record of what sounds, without playing anything itself. Sources report their starts,
 * stops and one-shots to Audio, which numbers the starts and the one-shots and holds weak
 * references to the playing sources. Activation starts a source marked `playOnActivate`;
 * deactivation, or reaching a known clip length without looping, stops it.
 */
#include "platform/engine/audio.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace stopline::engine {

void Audio::setListenerVolume(float volume) {
  // NaN (a broken slider value) counts as silence rather than poisoning every sound.
  listenerVolume_ = volume >= 0 ? std::min(volume, 1.0f) : 0.0f;
}

std::vector<PlayingSound> Audio::playing() const {
  std::vector<PlayingSound> out;
  for (auto& ref : playing_) {
    AudioSource* s = ref.get();
    if (!s || !s->playing_) continue;
    out.push_back({s->playId_, s->clip, s->volume, s->loop, s->object().path(), s->startedAt_, s->pitch});
  }
  return out;
}

void Audio::setClipLength(std::string_view clip, double seconds) { clipLengths_[std::string(clip)] = seconds; }

std::optional<double> Audio::clipLength(std::string_view clip) const {
  auto it = clipLengths_.find(clip);
  if (it == clipLengths_.end()) return std::nullopt;
  return it->second;
}

void Audio::started(AudioSource& source) {
  // The old entry goes first, so a restarted source is listed once and moves to the end of the
  // start order.
  std::erase_if(playing_, [&](const Ref<AudioSource>& r) { return !r || r.get() == &source; });
  playing_.emplace_back(&source);
  source.playId_ = nextPlayId_++;
}

void Audio::stopped(const AudioSource& source) {
  std::erase_if(playing_, [&](const Ref<AudioSource>& r) { return !r || r.get() == &source; });
}

void Audio::fired(OneShot shot) {
  // Replaces the 0 that playOneShot() passes. After the 33rd shot, serials 2 to 33 remain.
  shot.serial = nextSerial_++;
  oneShots_.push_back(std::move(shot));
  while (oneShots_.size() > kOneShotHistory) oneShots_.pop_front();
}

// ---- AudioSource ----------------------------------------------------------------------------

void AudioSource::play() {
  Object& o = object();
  if (!o.live() || o.pendingDestroy() || !isActiveAndEnabled()) return;
  playing_ = true;
  startedAt_ = o.engine().time().realTime;
  o.engine().audio().started(*this);
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  playId_ = 0;
  object().engine().audio().stopped(*this);
}

void AudioSource::playOneShot(const std::string& shotClip, float volumeScale) {
  Object& o = object();
  if (!o.live() || !isActiveAndEnabled()) return;
  o.engine().audio().fired({0, shotClip, volume * volumeScale, o.path(), o.engine().time().realTime});
}

void AudioSource::onActivate() {
  if (playOnActivate) play();
}

void AudioSource::onFrame() {
  if (!playing_ || loop) return;
  Engine& e = object().engine();
  auto length = e.audio().clipLength(clip);
  // Measured in real seconds, so a time scale of 0 does not hold the sound; a clip of unknown
  // length plays on until stopped.
  if (length && e.time().realTime - startedAt_ >= *length) stop();
}

void AudioSource::onDeactivate() { stop(); }

STOPLINE_REGISTER_COMPONENT(AudioSource)

}  // namespace stopline::engine
