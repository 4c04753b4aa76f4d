#pragma once
// The frame times a run may take, the same for --dt and a scenario's `dt:`. Above 0 is not
// enough: at a microsecond a scenario's ten-second wait is ten million frames, and below that
// a wait never ends in any time a player would give it. From a millisecond a day of game time
// is a finite 86.4 million frames; above a second the physics would drop steps (it runs at most
// eight 20 ms steps a frame).
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace stopline::app {

inline constexpr double kMinFrameTime = 0.001;
inline constexpr double kMaxFrameTime = 1.0;

// The bounds, for messages: "a frame time from 0.001 to 1 s".
inline std::string frameTimeBounds() { return fmt::format("a frame time from {} to {} s", kMinFrameTime, kMaxFrameTime); }

inline bool frameTimeAllowed(double dt) { return std::isfinite(dt) && dt >= kMinFrameTime && dt <= kMaxFrameTime; }

}  // namespace stopline::app
