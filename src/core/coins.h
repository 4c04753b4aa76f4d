#pragma once
// Paying the player: "CoinNo" grows by a reward (a won level's 200, a rewarded video's 100).
// The count is a 32-bit int, so it stops at the largest one rather than wrapping round to a
// negative count; when a reward meets that ceiling one line says so.
#include "platform/engine/prefs.h"

namespace stopline {

void addCoins(engine::PreferenceStore& prefs, int reward);

}  // namespace stopline
