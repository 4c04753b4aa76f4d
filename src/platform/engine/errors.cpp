/*
 * Builds the text of script errors in layers: the field's name and index, then what went wrong,
 * then the catalogue entry it belongs to. Constructors taking a label also pass it to ScriptError,
 * so a catcher can read the owner's slot; those taking a plain name leave that label empty.
 */
#include "platform/engine/errors.h"

#include <string>

namespace stopline::engine {

std::string FieldLabel::describe(const char* fallback) const {
  std::string out = field ? field : fallback;
  // Zero is a real place and only negatives mean no index: field "stops" with index 0 gives
  // "stops[0]".
  if (index >= 0) out += "[" + std::to_string(index) + "]";
  return out;
}

namespace {
std::string notSet(const std::string& what) { return what + " is not set (or its object was destroyed)"; }
std::string outside(const std::string& what, long long index, std::size_t size) {
  return "index " + std::to_string(index) + " is outside " + what + " (" + std::to_string(size) +
         (size == 1 ? " element)" : " elements)");
}
// A catalogue entry's field: the entry is named first.
std::string inEntry(const FieldLabel& l, const std::string& what) {
  if (!l.entryKind || !l.entryName) return what;
  // The name is copied into the message, while the label kept in the error still points at the
  // entry's own string.
  return std::string(l.entryKind) + " '" + *l.entryName + "': " + what;
}
}  // namespace

MissingReference::MissingReference(const char* field) : ScriptError(notSet(field)) {}
MissingReference::MissingReference(const FieldLabel& label, const char* fallback)
    : ScriptError(inEntry(label, notSet(label.describe(fallback))), label) {}

IndexOutOfRange::IndexOutOfRange(const char* field, long long index, std::size_t size)
    : ScriptError(outside(field, index, size)) {}
IndexOutOfRange::IndexOutOfRange(const FieldLabel& label, const char* fallback, long long index, std::size_t size)
    : ScriptError(inEntry(label, outside(label.describe(fallback), index, size)), label) {}

}  // namespace stopline::engine
