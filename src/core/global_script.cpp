/*
 * Holds the storage for the shared indices, zero from process start, and a reset that writes the
 * same zeros back, so picks made in one test cannot leak into the next.
 */
#include "core/global_script.h"

namespace stopline {

std::int32_t GlobalScript::Bus_Parking_Level_Index = 0;
std::int32_t GlobalScript::Taxi_Parking_Level_Index = 0;
std::int32_t GlobalScript::Bus_Simulation_Level_Index = 0;
std::int32_t GlobalScript::Taxi_Simulation_Level_Index = 0;
std::int32_t GlobalScript::Selected_Bus = 0;
std::int32_t GlobalScript::Selected_Taxi = 0;

void GlobalScript::reset() {
  Bus_Parking_Level_Index = Taxi_Parking_Level_Index = 0;
  Bus_Simulation_Level_Index = Taxi_Simulation_Level_Index = 0;
  Selected_Bus = Selected_Taxi = 0;
}

}  // namespace stopline
