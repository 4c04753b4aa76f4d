#include "platform/engine/errors.h"

#include <string>

namespace stopline::engine {

MissingReference::MissingReference(const char* field)
    : ScriptError(std::string(field) + " is not set (or its object was destroyed)") {}

IndexOutOfRange::IndexOutOfRange(const char* field, long long index, std::size_t size)
    : ScriptError("index " + std::to_string(index) + " is outside " + field + " (" + std::to_string(size) +
                  (size == 1 ? " element)" : " elements)")) {}

}  // namespace stopline::engine
