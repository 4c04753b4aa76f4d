#pragma once
// Work the window's start does beside opening the window (reading the game's files, building
// the font atlas, making the sounds): on threads of its own, each result handed over through
// its future, which the game's thread waits for where it first needs it.
#include <future>

namespace stopline::window {

#ifdef __EMSCRIPTEN__
// The page has a few workers only, kept for the game's own threads: there the work is done
// where its result is first asked for.
inline constexpr std::launch kStartUpLaunch = std::launch::deferred;
#else
inline constexpr std::launch kStartUpLaunch = std::launch::async;
#endif

}  // namespace stopline::window
