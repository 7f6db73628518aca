#pragma once
// Whether a folder named in the settings can hold the program's data: a full path without NUL,
// within the system's lengths, that exists (it is made when missing) and can be written. The
// error says why not in the user's words.
#include <string_view>

#include "base/error.hpp"

namespace mrv::app {

Result<void> prepare_data_folder(std::string_view path);

}  // namespace mrv::app
