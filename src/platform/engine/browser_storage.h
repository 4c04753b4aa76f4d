#pragma once
// The player's store in the browser. The page keeps the store's folder in the browser's
// persistent storage (IndexedDB, through emscripten's file system) and reads it back before
// the game starts; each write to the store is carried through to that storage, coalesced, at
// most a second later. On the desktop these do nothing: the store's file is on disk.
#include <string_view>

namespace stopline::engine::browser {

// A write reached the store's files (a saved value, a good copy): the page writes the folder
// through to the browser's storage soon.
void storeWritten();

// The browser refused its storage this visit (a private window, storage turned off): the game
// plays on, and nothing it saves outlives the page.
bool storageRefused();

// What the player is told, once, when the storage is refused.
inline constexpr std::string_view kStorageRefusedNotice =
    "This browser does not let the game keep its progress (a private window, or storage turned off): "
    "you can play, but coins and unlocked levels will be gone when the page closes.";

}  // namespace stopline::engine::browser
