#pragma once
// Checkpoints for the road traffic: a vehicle passing a checkpoint switches groups of traffic
// on or off, by the checkpoint's tag, so traffic appears ahead of the player and goes behind.
// A checkpoint is never used up: passing it again repeats the same switches.
//
// Scene layout: the script sits above the player's vehicles (their contacts reach it);
// `Trafic`'s child 0 holds the seventeen traffic groups, addressed by index.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class PlayerScript : public engine::Script {
 public:
  engine::ObjectRef Trafic;

  void onTriggerEnter(engine::Object& checkpoint) override;

  static void describe(engine::TypeBuilder<PlayerScript>& t) {
    t.field("Trafic", &PlayerScript::Trafic);
    for (const Row& row : table()) t.reactsTo(row.tag);
  }

 private:
  // One checkpoint: the groups switched, in order (on or off).
  struct Switch {
    int group;
    bool on;
  };
  struct Row {
    std::string_view tag;
    std::vector<Switch> switches;
  };
  static const std::vector<Row>& table();
};

}  // namespace stopline
