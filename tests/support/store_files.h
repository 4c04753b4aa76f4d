#pragma once
// Store files as other versions of the game write them, for tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <sqlite3.h>

#include "platform/engine/prefs.h"

namespace stopline::test {

// The checksum a `meta` row carries: FNV-1a over the name, a zero, 'm' and the value's eight
// bytes, little end first.
inline std::int64_t metaRowChecksum(std::string_view name, std::int64_t value) {
  std::uint32_t h = 2166136261u;
  auto mix = [&](unsigned char c) { h = (h ^ c) * 16777619u; };
  for (char c : name) mix(static_cast<unsigned char>(c));
  mix(0);
  mix('m');
  auto u = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(u >> (8 * i)));
  return static_cast<std::int64_t>(h);
}

// A sound store as a later version of the game writes it: its header and its meta table both
// say `version`. Returns false when SQLite refused.
inline bool writeNewerStore(const std::filesystem::path& file, int version) {
  engine::PreferenceStore::open(file)->setInt("CoinNo", 500);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  const std::string sql = fmt::format("UPDATE meta SET value = {0}, checksum = {1} WHERE name = 'version'; "
                                      "PRAGMA user_version = {0}",
                                      version, metaRowChecksum("version", version));
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

}  // namespace stopline::test
