#pragma once
// Audio: the listener volume, audio sources and the record of what plays.
//
// The engine keeps no sound data of its own. A clip is a name ("music", "horn"); the window
// front-end maps names to sound files and mixes what this record says is playing, the headless
// runner and tests read the same record. Everything here is main-thread only: the front-end
// copies what it needs after each frame and feeds its mixer from that copy.
//
//   engine().audio().listenerVolume()        0 silent .. 1 full; scales every sound
//   engine().audio().playing()               the sources playing now (music, engines)
//   engine().audio().recentOneShots()        the last kOneShotHistory one-shots, oldest first
//
// What a player hears of a sound = its `volume` × the listener volume.
//
// The listener volume starts at 1.0, keeps its value across scene changes and goes back to
// 1.0 with Engine::reset (a fresh process). Looping sounds have no end; a sound that does not
// loop ends after its clip's length when the length is known (setClipLength, told by the
// front-end once it has loaded the file), and otherwise plays until stopped.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline::engine {

class AudioSource;

// A source playing now.
struct PlayingSound {
  uint64_t id = 0;          // new for each start: a source that restarts gets a new id
  std::string clip;
  float volume = 1;         // the source's volume, before the listener volume
  bool loop = false;
  std::string source;       // path of the source's object, "MusicPlayer"
  double startedAt = 0;     // real seconds since start
  float pitch = 1;          // playback speed: 2 plays an octave higher (an engine revving)
};

// A sound fired once over whatever else plays (horn, brake).
struct OneShot {
  uint64_t serial = 0;      // 1, 2, 3... in the order they were fired
  std::string clip;
  float volume = 1;         // the source's volume × the volume scale, before the listener volume
  std::string source;
  double firedAt = 0;       // real seconds since start
};

class Audio {
 public:
  static constexpr std::size_t kOneShotHistory = 32;

  float listenerVolume() const { return listenerVolume_; }
  // Clamped to 0..1.
  void setListenerVolume(float volume);

  // The sources playing now, in the order they started.
  std::vector<PlayingSound> playing() const;
  // The last kOneShotHistory one-shots, oldest first; the mixer plays those whose serial it
  // has not seen yet.
  const std::deque<OneShot>& recentOneShots() const { return oneShots_; }
  uint64_t oneShotCount() const { return nextSerial_ - 1; }

  // Clip lengths in seconds, for sounds that do not loop.
  void setClipLength(std::string_view clip, double seconds);
  std::optional<double> clipLength(std::string_view clip) const;

 private:
  friend class AudioSource;
  void started(AudioSource& source);
  void stopped(const AudioSource& source);
  void fired(OneShot shot);

  float listenerVolume_ = 1;
  std::vector<Ref<AudioSource>> playing_;
  std::deque<OneShot> oneShots_;
  uint64_t nextSerial_ = 1;
  uint64_t nextPlayId_ = 1;
  std::map<std::string, double, std::less<>> clipLengths_;
};

// Plays a clip on its object. A source plays only while its object is active (and the source
// enabled): switching the object off stops it, and a source with `playOnActivate` starts again
// each time its object is switched on, the first time when the object is created.
class AudioSource : public Script {
 public:
  std::string clip;
  bool loop = false;
  bool playOnActivate = false;
  float volume = 1;  // 0..1
  float pitch = 1;   // playback speed, changed while it plays (a vehicle's engine)

  bool isPlaying() const { return playing_; }
  // Starts the clip from its beginning (restarts it when it plays). Does nothing on a source
  // that is inactive, not yet in the world, or on an object about to be destroyed.
  void play();
  void stop();
  // Fires `shotClip` once at volume × volumeScale, over whatever the source plays.
  void playOneShot(const std::string& shotClip, float volumeScale = 1);

  // The id of the current play (0 when stopped).
  uint64_t playId() const { return playId_; }
  double startedAt() const { return startedAt_; }

  static void describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnActivate", &AudioSource::playOnActivate)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        // Read: whether it plays. Written (by a button or a scenario): play or stop.
        .property("playing", &AudioSource::isPlaying, &AudioSource::setPlaying)
        .op("play", &AudioSource::play)
        .op("stop", &AudioSource::stop);
  }

  void onActivate() override;
  void onFrame() override;
  void onDeactivate() override;

 private:
  friend class Audio;
  void setPlaying(bool on) { on ? play() : stop(); }
  bool playing_ = false;
  uint64_t playId_ = 0;
  double startedAt_ = 0;
};

}  // namespace stopline::engine
