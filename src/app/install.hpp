#pragma once
// The packaged page, rules and land index written into the data folder, in
// `app/<version>-<hash>`, once per build: a folder whose marker files are there is taken as
// complete and left alone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/packaged_tree.hpp"
#include "base/error.hpp"

namespace mrv::app {

struct InstalledTrees {
    std::filesystem::path web;
    std::filesystem::path rules;
    // The land index the program carries (`land/land-f.bin`), when its land tree holds one.
    std::optional<std::filesystem::path> land;
};

// The install folder's name: the version, "-" and the hash in 16 lower-case hex digits.
std::string install_folder_name(std::string_view version, std::uint64_t hash);

// Called after each file written; false stops the extraction there, as a killed start would.
using AfterFile = std::function<bool(const std::filesystem::path&)>;

// Makes sure the trees are in the data folder: the page in `web`, the rules in `rules` and the
// land tree in `land`, its NAME.gz files inflated to NAME. A missing folder is extracted into a
// temporary sibling and renamed into place when complete, so an interrupted start never leaves
// a folder that looks complete.
Result<InstalledTrees> install_trees(const std::filesystem::path& data_dir, std::string_view version,
                                     const TreeEntry& page, const TreeEntry& rules, const TreeEntry& land,
                                     const AfterFile& after_file = {});
// The same without land.
Result<InstalledTrees> install_trees(const std::filesystem::path& data_dir, std::string_view version,
                                     const TreeEntry& page, const TreeEntry& rules, const AfterFile& after_file = {});

// The packaged trees of this build, at the running version.
Result<InstalledTrees> install_page_and_rules(const std::filesystem::path& data_dir);

}  // namespace mrv::app
