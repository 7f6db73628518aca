#pragma once
// A system error as the program's messages write it: "No such file or directory (os error 2)".
#include <system_error>

#include "base/error.hpp"

namespace mrv::app {

inline Error os_error(const std::error_code& code) {
    return Error::format("{} (os error {})", code.message(), code.value());
}

inline Error os_error(int errno_value) { return os_error(std::error_code(errno_value, std::generic_category())); }

}  // namespace mrv::app
