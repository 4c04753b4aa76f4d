#pragma once
// Headers nearly every source file of the game reads: parsed once per library (a precompiled
// header) instead of once per file. Each file still includes what it uses itself.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/script.h"
#include "platform/engine/ui.h"
