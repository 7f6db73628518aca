// The settings file: read once at start (defaults when there is none), written whole through a
// temporary sibling.
#include <string_view>
#include <system_error>
#include <utility>

#include "app/file_writing.hpp"
#include "app/os_error.hpp"
#include "app/settings.hpp"
#include "base/text_file.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;

// symlink_status does not follow links, so a link whose target is gone counts as present and goes
// on to the read instead of quietly giving the defaults.
bool missing(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::not_found;
}

}  // namespace

Result<Settings> settings_read(const fs::path& path) {
    Settings settings;
    if (missing(path)) {
        settings = settings_default();
    } else {
        auto text = read_text_file(path);
        if (!text) return fail(std::move(text.error()).context("reading " + path.string()));
        auto read = settings_read_file(std::string_view(*text));
        if (!read) return fail(std::move(read.error()).context("reading " + path.string()));
        settings = std::move(*read);
    }
    // The defaults pass through here too: their undecided keep_gfs becomes false, as they name no
    // data folder.
    settings_normalise(settings);
    return settings;
}

Result<Settings> settings_load(const fs::path& path) {
    auto settings = settings_read(path);
    // A file that could not be read or parsed ends here, before the save, so its text is not
    // overwritten with defaults.
    if (!settings) return settings;
    if (auto saved = settings_save(*settings, path); !saved) return fail(std::move(saved.error()));
    return settings;
}

Result<void> settings_save(const Settings& settings, const fs::path& path) {
    fs::path temporary = path;
    // Only the last extension is replaced, so settings.json becomes settings.json.tmp in the same
    // folder, where a rename can take it over the file.
    temporary.replace_extension("json.tmp");
    if (auto written = write_file(temporary, settings_pretty(settings)); !written) {
        return fail(std::move(written.error()).context("writing " + temporary.string()));
    }
    std::error_code ec;
    // The former file stays untouched up to this step.
    fs::rename(temporary, path, ec);
    if (ec) return fail(os_error(ec).context("moving " + temporary.string() + " to " + path.string()));
    return {};
}

}  // namespace mrv::app
