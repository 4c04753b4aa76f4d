#pragma once
// Everything of the ad SDK stand-in, for code that uses several parts of it.
#include "platform/adsdk/ad_event.h"
#include "platform/adsdk/ad_sdk.h"
#include "platform/adsdk/ad_types.h"
#include "platform/adsdk/banner_view.h"
#include "platform/adsdk/full_screen_ads.h"
