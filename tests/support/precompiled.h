#pragma once
// Headers nearly every test file reads: parsed once for the test binary (a precompiled header)
// rather than once per test file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/prefs.h"
#include "platform/engine/registry.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
