#pragma once
// Six process-wide ints shared by every scene: the level indices of the alternate game-scene
// handler (assigned by nothing, so 0 for the whole run) and the bus and taxi picked in the
// showrooms. They start at 0 with the process and are never stored.
#include <cstdint>

namespace stopline {

struct GlobalScript {
  static std::int32_t Bus_Parking_Level_Index;
  static std::int32_t Taxi_Parking_Level_Index;
  static std::int32_t Bus_Simulation_Level_Index;
  static std::int32_t Taxi_Simulation_Level_Index;
  static std::int32_t Selected_Bus;
  static std::int32_t Selected_Taxi;

  // Back to the values of a fresh process (tests).
  static void reset();
};

}  // namespace stopline
