#pragma once
// The stored object a CREATE statement makes, for reading its compilation
// errors: CREATE [OR REPLACE] [[NON]EDITIONABLE] [[NO] FORCE] [EDITIONING]
// PROCEDURE | FUNCTION | PACKAGE [BODY] | TRIGGER | TYPE [BODY] | VIEW
// [schema.]name. The server keeps such an object's source from its kind's
// keyword on, and counts error lines and positions from there.
// Pure functions. Thread: any.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::oracle::oci {

struct CompiledObject {
    std::string name;            // as the dictionary holds it: upper case unless quoted
    std::string type;            // USER_ERRORS.TYPE: "PROCEDURE", "PACKAGE BODY", ...
    std::size_t sourceStart = 0; // offset of the kind's keyword
};

std::optional<CompiledObject> compiledObjectOf(std::string_view cp932Statement);

// The statement offset of 1-based `line` and `position` of the object's
// source; line 0 (no line known) gives the source's start. Clamped to the
// statement.
std::size_t sourceOffset(std::string_view statement, const CompiledObject& object, int line,
                         int position);

} // namespace tarnwick::oracle::oci
