#pragma once
// What a script handler throws when it uses a reference that is not set (or no longer exists)
// or indexes past an array. The engine catches these at the boundary of each handler, button
// operation and sequence step, logs one error line and lets everything else go on.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace stopline::engine {

// What an error line says about a handle or a list: the field it is bound to, its place in a
// list field, and whose field it is (a component, or a catalogue entry), so that the line names
// the script that owns the field rather than the one that used it.
struct FieldLabel {
  const char* field = nullptr;
  long long index = -1;                           // an entry of a list field
  uint32_t ownerSlot = 0, ownerGeneration = 0;    // the component whose field it is (0: none)
  const char* entryKind = nullptr;                // or the catalogue entry's kind ("Bus")...
  const std::string* entryName = nullptr;         // ...and name (the entry's own, read when it is reported)

  bool named() const { return field != nullptr; }
  // "busName", "Lock_Images[2]"; `fallback` when it is bound to no field.
  std::string describe(const char* fallback) const;
};

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ScriptError(const std::string& what, const FieldLabel& label) : std::runtime_error(what), label_(label) {}
  const FieldLabel& label() const { return label_; }

 private:
  FieldLabel label_;
};

class MissingReference : public ScriptError {
 public:
  explicit MissingReference(const char* field);
  MissingReference(const FieldLabel& label, const char* fallback);
};

class IndexOutOfRange : public ScriptError {
 public:
  IndexOutOfRange(const char* field, long long index, std::size_t size);
  IndexOutOfRange(const FieldLabel& label, const char* fallback, long long index, std::size_t size);
};

}  // namespace stopline::engine
