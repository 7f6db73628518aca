#pragma once
// The install of the pending update: the download with its progress, the signature check and,
// since this build runs no installer, the verified package kept in the data folder.
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/updates.hpp"

namespace mrv::app {

// Starts the install on a task of its own unless one runs already (the request then joins it).
void start_update_install(const std::shared_ptr<Updates>& updates);

// The install task itself.
void update_install(Updates& updates);

// The file name a package is kept under: the URL's last path segment, when it is a plain name.
std::string package_file_name(std::string_view url, std::string_view version);

}  // namespace mrv::app
