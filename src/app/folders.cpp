/*
 * Works out the per-user folders from the environment at each call; config_dir, default_data_dir
 * and log_dir all go through xdg_base and add the identifier to what it gives. Those only build
 * paths: a folder is made when create_folder is called on one.
 */
#include "app/folders.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "app/app_identity.hpp"
#include "app/os_error.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;

// An XDG base folder: the variable when it holds an absolute path (a relative one is ignored, as
// the XDG rules say), else the fallback beneath the home folder.
Result<fs::path> xdg_base(const char* variable, const fs::path& under_home) {
    // An empty variable counts as unset, and HOME is looked at only when the variable gives no
    // usable path.
    if (const char* value = std::getenv(variable); value && *value) {
        const fs::path path(value);
        if (path.is_absolute()) return path;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) return fail("HOME is not set");
    const fs::path home_path(home);
    if (!home_path.is_absolute()) return fail("HOME is not an absolute path: {}", home);
    return home_path / under_home;
}

}  // namespace

Result<fs::path> config_dir() {
    auto base = xdg_base("XDG_CONFIG_HOME", ".config");
    if (!base) return fail(std::move(base.error()).context("the config directory"));
    return *base / kIdentifier;
}

Result<fs::path> default_data_dir() {
    auto base = xdg_base("XDG_DATA_HOME", fs::path(".local") / "share");
    if (!base) return fail(std::move(base.error()).context("the data directory"));
    return *base / kIdentifier;
}

Result<fs::path> log_dir() {
    // The same base as the default data folder: with XDG_DATA_HOME=/srv/d the logs lie under
    // /srv/d, in the identifier's folder.
    auto base = xdg_base("XDG_DATA_HOME", fs::path(".local") / "share");
    if (!base) return fail(std::move(base.error()).context("the log directory"));
    return *base / kIdentifier / "logs";
}

fs::path lab_dir(const fs::path& data_dir) { return data_dir / "lab"; }

Result<void> create_folder(const fs::path& path) {
    std::error_code ec;
    // A folder that is already there is no error.
    fs::create_directories(path, ec);
    if (ec) return fail(os_error(ec).context("creating " + path.string()));
    return {};
}

}  // namespace mrv::app
