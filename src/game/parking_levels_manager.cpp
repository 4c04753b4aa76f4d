/*
 * Reacts to tagged contacts on its object. Two tags each switch on a pair of cameras and the image
 * both views share, then start a sequence that switches them off again. A third tag paints the
 * object red.
 */
#include "game/parking_levels_manager.h"

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/render.h"

namespace stopline {

void tintRed(engine::Object& object) {
  auto* renderer = object.getComponent<engine::MeshRenderer>();
  if (!renderer) throw engine::ScriptError(fmt::format("'{}' has no renderer to tint", object.path()));
  renderer->ownMaterial().color = {1, 0, 0, 1};
}

void ParkingLevelsManager::onTriggerEnter(engine::Object& other) {
  if (other.tag() == "ForwardCam") {
    RawImage->setActive(true);
    ForwardCam->setActive(true);
    ForwardCam2->setActive(true);
    startSequence("forward", forward());
  }
  if (other.tag() == "BackCam") {
    RawImage->setActive(true);
    BackCam1->setActive(true);
    BackCam2->setActive(true);
    startSequence("back", back());
  }
  // The tint goes on this script's own object, not on the one that touched it, and nothing here
  // takes it off again.
  if (other.tag() == "ParkingCollision") tintRed(object());
}

engine::Sequence ParkingLevelsManager::forward() {
  // onTriggerEnter() has already switched the view on; the sequence waits three real seconds and
  // then hides it.
  co_await engine::waitRealSeconds(3);
  RawImage->setActive(false);
  ForwardCam->setActive(false);
  ForwardCam2->setActive(false);
}

engine::Sequence ParkingLevelsManager::back() {
  co_await engine::waitRealSeconds(3);
  RawImage->setActive(false);
  BackCam1->setActive(false);
  BackCam2->setActive(false);
}

STOPLINE_REGISTER_SCRIPT(ParkingLevelsManager)

}  // namespace stopline
