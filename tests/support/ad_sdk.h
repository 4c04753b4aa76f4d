#pragma once
// The ad network stand-in as the engine's ad service, on a clock that only the test moves, so
// loads complete in the same frame on every run.
#include <memory>

#include "platform/adsdk/adsdk.h"
#include "platform/engine/engine.h"

namespace stopline::test {

inline std::shared_ptr<adsdk::AdSdk> installDrivenAdSdk(engine::Engine& engine) {
  auto sdk = std::make_shared<adsdk::AdSdk>(engine.mainThread());
  sdk->setNetwork({.fill = true, .loadSeconds = 0.5, .clock = adsdk::NetworkClock::Driven});
  engine.setService(sdk);
  return sdk;
}

}  // namespace stopline::test
