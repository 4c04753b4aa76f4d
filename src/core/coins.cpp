/*
 * Adds a reward to the stored coin count, capped at INT_MAX.
 */
#include "core/coins.h"

#include <climits>
#include <cstdint>

#include "platform/engine/log.h"

namespace stopline {

void addCoins(engine::PreferenceStore& prefs, int reward) {
  const int coins = prefs.getInt("CoinNo");
  // Widened first, since 2147483600 + 100 overflows an int; here it compares as 2147483700 and is
  // capped.
  const std::int64_t sum = static_cast<std::int64_t>(coins) + reward;
  if (sum > INT_MAX) {
    engine::log::infof("Coins: {} + {} is more than the largest count; the coins stay at {}", coins, reward, INT_MAX);
    prefs.setInt("CoinNo", INT_MAX);
    return;
  }
  prefs.setInt("CoinNo", static_cast<int>(sum));
}

}  // namespace stopline
