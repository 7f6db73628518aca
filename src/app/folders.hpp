#pragma once
// The per-user folders, after the XDG rules: the configuration folder under $XDG_CONFIG_HOME
// (else ~/.config), the data and log folders under $XDG_DATA_HOME (else ~/.local/share), each
// joined with the program's identifier.
#include <filesystem>
#include <optional>

#include "base/error.hpp"

namespace mrv::app {

Result<std::filesystem::path> config_dir();
Result<std::filesystem::path> default_data_dir();
// The default data folder's `logs`.
Result<std::filesystem::path> log_dir();
// The lab plugins' folder beneath a data folder.
std::filesystem::path lab_dir(const std::filesystem::path& data_dir);

// Makes the folder and its missing parents; the error names the path ("creating /x: ...").
Result<void> create_folder(const std::filesystem::path& path);

}  // namespace mrv::app
