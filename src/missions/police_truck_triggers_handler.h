#pragma once
// The police mission's second half: the prison doors hold the van while they open; the last
// marker ends the mission: the ending camera shows the prisoners walking in, then the final
// overlay, the ad break and the win panel with the car-driving progress and the coins.
#include "platform/engine/handles.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/sequence.h"

namespace stopline {

class PoliceTruckTriggersHandler : public engine::Script {
 public:
  engine::ObjectRef WinPoonel, andeengCimara, NawaPadeFinal, JailkAndarWalyGhundayJoChalKJailKiTaraJaynGyUnkaParentObject,
      TouchControlButtons;

  // Every contact runs the prison sequence on its own.
  void onTriggerEnter(engine::Object& other) override;

  static void describe(engine::TypeBuilder<PoliceTruckTriggersHandler>& t);

 private:
  engine::Sequence prison(engine::ObjectRef marker);
};

}  // namespace stopline
