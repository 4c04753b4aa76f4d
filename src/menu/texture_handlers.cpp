/*
 * On the first frame, uses the stored choice directly as an index into `CarMats` and puts that
 * material on the object's own renderer.
 */
#include "menu/texture_handlers.h"

#include "platform/engine/engine.h"
#include "platform/engine/prefs.h"

namespace stopline {

const BodyMaterialKind BusTextureHandler::Kind{"truckselect"};
const BodyMaterialKind CarTextureHandler::Kind{"Carselect"};

void BodyTextureHandler::onFirstFrame() {
  mr = object().getComponent<engine::MeshRenderer>();
  mr->setMaterial(CarMats[engine().prefs().getInt(kind_.choiceKey)]);
}

STOPLINE_REGISTER_SCRIPT(BusTextureHandler)
STOPLINE_REGISTER_SCRIPT(CarTextureHandler)

}  // namespace stopline
