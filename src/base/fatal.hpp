#pragma once
// A failed internal expectation ends the whole process at once: nothing is unwound.
#include <string_view>

namespace mrv {

[[noreturn]] void fatal(std::string_view message);

// Ends the process with `message` when `condition` is false.
inline void expect(bool condition, std::string_view message) {
    if (!condition) fatal(message);
}

}  // namespace mrv
