/*
 * Turns a checkpoint contact into on/off switches for traffic groups. The tag of the object hit is
 * compared with the rows of one table, and a match sets the active state of the listed children
 * under `Trafic`'s child 0. The same table feeds the tags declared in describe(), so a new row
 * reaches both.
 */
#include "missions/player_script.h"

#include "platform/engine/engine.h"

namespace stopline {

namespace {
constexpr bool On = true, Off = false;
}

// The checkpoints, tested in this order; the switches of a row run in the order written.
const std::vector<PlayerScript::Row>& PlayerScript::table() {
  // A group that a row leaves out keeps its state: T1on turns 3 on and 6, 7 and 8 off, while 9 to
  // 11 stay as T8 left them. Indexes run from 0 to 16.
  static const std::vector<Row> rows = {
      {"T1", {{3, On}, {4, On}}},
      {"T1on", {{3, On}, {6, Off}, {7, Off}, {8, Off}}},
      {"T1off", {{3, Off}}},
      {"T2", {{1, On}, {4, On}}},
      {"T2on", {{1, On}, {4, On}}},
      {"T2off", {{0, Off}, {1, Off}, {4, On}}},
      {"T3", {{0, On}, {4, On}}},
      {"T3on", {{0, On}}},
      {"T3off", {{0, Off}}},
      {"T4", {{2, On}, {4, On}}},
      {"T4on", {{2, On}, {4, On}}},
      {"T4off", {{2, Off}, {4, On}}},
      {"T5", {{0, On}, {1, On}, {2, On}, {3, On}, {4, On}}},
      {"T5on", {{5, On}, {4, On}}},
      {"T5off", {{5, Off}, {4, On}}},
      {"T6off", {{0, Off}, {1, Off}, {2, Off}, {3, Off}, {4, Off}, {5, Off}}},
      {"T6on", {{0, On}, {1, On}, {5, On}}},
      {"T7", {{7, On}, {6, On}, {12, On}, {13, On}, {14, On}, {15, On}}},
      {"T8", {{7, On}, {8, On}, {9, On}, {10, On}, {11, On}}},
      {"T17on", {{16, On}}},
      {"T17off", {{16, Off}}},
      {"path8", {{7, On}}},
      {"path8off", {{7, Off}}},
      {"Easy1On", {{7, On}}},
      {"Easy1Off", {{7, Off}}},
      {"Easy2On", {{6, On}, {12, On}, {13, On}, {14, On}, {15, On}}},
      {"Easy2Off", {{6, Off}, {12, Off}, {13, Off}, {14, Off}, {15, Off}}},
      {"Easy3On", {{8, On}, {9, On}, {10, On}, {11, On}}},
      {"Easy3Off", {{8, Off}, {9, Off}, {10, Off}, {11, Off}}},
      {"Easy4On", {{4, On}}},
      {"Easy4Off", {{4, Off}}},
  };
  return rows;
}

void PlayerScript::onTriggerEnter(engine::Object& checkpoint) {
  for (const Row& row : table()) {
    // The scan goes on after a match, so two rows sharing a tag would both run.
    if (checkpoint.tag() != row.tag) continue;
    for (const Switch& s : row.switches) Trafic->child(0).child(s.group).setActive(s.on);
  }
}

STOPLINE_REGISTER_SCRIPT(PlayerScript)

}  // namespace stopline
