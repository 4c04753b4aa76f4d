#pragma once
// Promotion tiles shown one at a time, the next every 4 s of game time. The tile shown last is
// one index for every Crosspromo in every scene of the run.
#include <cstdint>

#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class Crosspromo : public engine::Script {
 public:
  engine::Array<engine::ObjectRef> croosprmoton;

  void onActivate() override;

  // The shared index, back to a fresh process's (tests).
  static void reset() { no = 0; }
  static std::int32_t shown() { return no; }

  static void describe(engine::TypeBuilder<Crosspromo>& t) { t.field("croosprmoton", &Crosspromo::croosprmoton); }

 private:
  engine::Sequence rotate();
  static std::int32_t no;
};

}  // namespace stopline
