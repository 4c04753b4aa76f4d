#pragma once
// A fresh engine per test with an ad SDK on the driven network clock registered as the
// engine's service, and helpers to make an ad manager and answer the network by hand.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/adsdk/adsdk.h"
#include "platform/engine/prefs.h"
#include "support/ad_sdk.h"
#include "support/engine_test.h"

namespace stopline::test {

class AdsManagerTest : public EngineTest {
 protected:
  using AdFormat = adsdk::AdFormat;
  using AdPosition = adsdk::AdPosition;
  using AdSizeKind = adsdk::AdSizeKind;

  void SetUp() override {
    EngineTest::SetUp();
    sdk = installDrivenAdSdk(eng());
  }
  void TearDown() override {
    eng().reset();
    sdk.reset();
  }

  // A manager on a new object, created now (its start-up runs here).
  AdsManager& makeManager(const std::function<void(AdsManager&)>& settings = {}) {
    auto& object = make("AdsManager");
    auto& manager = object.addComponent<AdsManager>();
    if (settings) settings(manager);
    enter(object);
    return manager;
  }

  // A manager whose SDK start-up has completed and whose start-up loads have all been
  // answered (filled unless the network says otherwise).
  AdsManager& started(const std::function<void(AdsManager&)>& settings = {}) {
    auto& manager = makeManager(settings);
    answer();  // initialisation: the start-up loads go out
    answer();  // the start-up loads
    return manager;
  }

  // Answers every request made so far and runs one frame, in which their callbacks run.
  void answer() {
    sdk->completePendingRequests();
    frame();
  }

  int loads(AdFormat format) const { return sdk->loadRequests(format); }

  // The ad-unit ids of the unanswered requests of that format, oldest first.
  std::vector<std::string> pendingIds(AdFormat format) const {
    std::vector<std::string> ids;
    for (const auto& r : sdk->pendingRequests())
      if (r.format == format) ids.push_back(r.adUnitId);
    return ids;
  }

  std::optional<AdFormat> showing() const {
    auto ad = sdk->showing();
    return ad ? std::optional<AdFormat>(ad->format) : std::nullopt;
  }

  engine::PreferenceStore& prefs() { return eng().prefs(); }

  // Calls a registered operation by name, as a button would.
  void press(AdsManager& manager, const std::string& op) {
    const auto* type = engine::TypeRegistry::instance().find("AdsManager");
    ASSERT_NE(type, nullptr);
    const auto* info = type->op(op);
    ASSERT_NE(info, nullptr) << op;
    info->call(manager, {});
  }

  std::shared_ptr<adsdk::AdSdk> sdk;
};

}  // namespace stopline::test
