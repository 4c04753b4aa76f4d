#pragma once
// What a script handler throws when it uses a reference that is not set (or no longer exists)
// or indexes past an array. The engine catches these at the boundary of each handler, button
// operation and sequence step, logs one error line and lets everything else go on.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace stopline::engine {

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MissingReference : public ScriptError {
 public:
  explicit MissingReference(const char* field);
};

class IndexOutOfRange : public ScriptError {
 public:
  IndexOutOfRange(const char* field, long long index, std::size_t size);
};

}  // namespace stopline::engine
