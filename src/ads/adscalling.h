#pragma once
// The interstitial network setting the main menu's loading break reads, and two ad buttons: a
// test video ad (a copy of the resource "VideoAd") and a rewarded ad without a reward button
// of its own (the last reward button's choice decides what it grants).
#include "platform/engine/registry.h"
#include "platform/engine/script.h"

namespace stopline {

class adscalling : public engine::Script {
 public:
  enum class AdType { Admobthenother = 0, Otherthenadmob = 1, AdmobONLY = 2, OtherONLY = 3 };

  AdType AdNetwork = AdType::Admobthenother;

  void adscall();
  void rewardedadcall();

  static void describe(engine::TypeBuilder<adscalling>& t) {
    t.field("AdNetwork", &adscalling::AdNetwork).op("adscall", &adscalling::adscall).op("rewardedadcall", &adscalling::rewardedadcall);
  }
};

}  // namespace stopline

STOPLINE_ENUM(stopline::adscalling::AdType, "Admobthenother", "Otherthenadmob", "AdmobONLY", "OtherONLY")
