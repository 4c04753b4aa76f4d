#pragma once
// The reference of what scene files and scenarios can name, made from the game itself: the
// script and component types with their fields and operations, the marker tags scripts react
// to, and the stored keys. `stopline --list WHAT` prints a part; docs/reference.md is the
// whole of it (a test keeps the page equal to `stopline --list reference`).
#include <string>
#include <string_view>

namespace stopline::app {

bool isListName(std::string_view what);
// "types, tags, prefs, reference"
std::string listNames();
// The part named (types, tags, prefs), or the whole page in Markdown (reference).
std::string listText(std::string_view what);

// For an unknown type's message: " (types: A, B, ...)", every registered type, or only those
// with an operation a button can call.
std::string knownTypesHint(bool withOperations);

}  // namespace stopline::app
