/*
 * Unpacks the trees carried in the program into a folder named after the version and the trees'
 * hash, and gives the paths inside it. install_trees first asks complete whether that folder is
 * already whole; if not, extract fills a sibling named after this process, and a rename puts it in
 * place in one step. Because the final name appears only through that rename, several copies of
 * the program can install at once: one that comes later finds a complete folder, drops its own
 * work and uses the other's.
 */
#include "app/install.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "app/app_identity.hpp"
#include "app/file_writing.hpp"
#include "app/gzip_inflate.hpp"
#include "app/os_error.hpp"
#include "app/tree_hash.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartMark = ".part-";

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

constexpr std::string_view kGzip = ".gz";

// The land index file the land tree installs, when it holds one.
std::optional<fs::path> land_file(const fs::path& folder, const TreeEntry& land) {
    // Only the top level of the tree is searched. The name is cut the way extract cuts it, so
    // land-f.bin.gz in the tree gives land/land-f.bin, the path where extract writes the file.
    for (const TreeEntry& entry : land.entries) {
        if (entry.is_dir) continue;
        std::string name = entry.path;
        if (name.ends_with(kGzip)) name.resize(name.size() - kGzip.size());
        if (name == "land-f.bin") return folder / "land" / name;
    }
    return std::nullopt;
}

// These marker files stand for the whole folder. The land file counts only when the land tree
// holds one; otherwise a build without it would be extracted again at every start.
bool complete(const fs::path& folder, const std::optional<fs::path>& land) {
    return is_file(folder / "web" / "index.html") && is_file(folder / "rules" / "boats.json") &&
           (!land || is_file(*land));
}

// Writes the tree's entries in stored order under the target; false when the hook stopped it.
// With `inflate`, a file packed as NAME.gz is written inflated as NAME.
Result<bool> extract(const TreeEntry& dir, const fs::path& target, const AfterFile& after_file, bool inflate = false) {
    for (const TreeEntry& entry : dir.entries) {
        fs::path place = target / entry.path;
        if (entry.is_dir) {
            std::error_code ec;
            fs::create_directories(place, ec);
            if (ec) return fail(os_error(ec));
            // Entry paths run from the root of the tree, not from their parent, so the recursion
            // keeps the same target.
            auto inner = extract(entry, target, after_file, inflate);
            // An error and a stop both go straight up through every level.
            if (!inner || !*inner) return inner;
            continue;
        }
        if (inflate && entry.path.ends_with(kGzip)) {
            auto bytes = gzip_inflate(entry.contents);
            if (!bytes) return fail(std::move(bytes.error()).context("inflating " + entry.path));
            // Drops the last extension only: land-f.bin.gz becomes land-f.bin.
            place.replace_extension();
            if (auto written = write_file(place, *bytes); !written) return fail(std::move(written.error()));
        } else if (auto written = write_file(place, entry.contents); !written) {
            return fail(std::move(written.error()));
        }
        if (after_file && !after_file(place)) return false;
    }
    return true;
}

// The siblings of earlier starts that did not finish: ours by name, and those of processes that
// are gone.
void remove_leftovers(const fs::path& folder) {
    const std::string prefix = folder.filename().string() + std::string(kPartMark);
    std::error_code ec;
    fs::directory_iterator it(folder.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        // What follows the mark must be a whole positive number: a tail such as 12x counts as not
        // parsed, and that folder is removed.
        const std::string_view pid_text = std::string_view(name).substr(prefix.size());
        int pid = 0;
        const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
        const bool parsed = error == std::errc() && end == pid_text.data() + pid_text.size() && pid > 0;
        // This runs before the new sibling is made, so one with our process number is from an
        // earlier attempt, and its files would mix with the new ones.
        const bool ours = parsed && pid == ::getpid();
        // Signal 0 sends nothing and only tests for the process. ESRCH means that it does not
        // exist; another failure, such as EPERM, means that it does, so its folder stays.
        const bool gone = !parsed || (::kill(pid, 0) != 0 && errno == ESRCH);
        if (ours || gone) {
            std::error_code removed;
            fs::remove_all(it->path(), removed);
        }
    }
}

}  // namespace

std::string install_folder_name(std::string_view version, std::uint64_t hash) {
    return fmt::format("{}-{:016x}", version, hash);
}

Result<InstalledTrees> install_trees(const fs::path& data_dir, std::string_view version, const TreeEntry& page,
                                     const TreeEntry& rules, const AfterFile& after_file) {
    return install_trees(data_dir, version, page, rules, TreeEntry{}, after_file);
}

Result<InstalledTrees> install_trees(const fs::path& data_dir, std::string_view version, const TreeEntry& page,
                                     const TreeEntry& rules, const TreeEntry& land, const AfterFile& after_file) {
    const fs::path folder = data_dir / "app" / install_folder_name(version, install_hash(page, rules, land));
    const InstalledTrees installed{folder / "web", folder / "rules", land_file(folder, land)};
    if (complete(folder, installed.land)) return installed;

    remove_leftovers(folder);
    // A sibling shares the final folder's parent, so the rename need not cross file systems.
    const fs::path part =
        folder.parent_path() / fmt::format("{}{}{}", folder.filename().string(), kPartMark, ::getpid());
    const fs::path web = part / "web";
    const fs::path rules_dir = part / "rules";
    const fs::path land_dir = part / "land";
    std::vector<fs::path> subs{web, rules_dir};
    if (!land.entries.empty()) subs.push_back(land_dir);
    for (const fs::path& sub : subs) {
        std::error_code ec;
        fs::create_directories(sub, ec);
        if (ec) return fail(os_error(ec).context("creating " + sub.string()));
    }
    auto page_done = extract(page, web, after_file);
    if (!page_done) return fail(std::move(page_done.error()).context("writing the page to " + web.string()));
    if (!*page_done) return fail("the extraction was stopped");
    auto rules_done = extract(rules, rules_dir, after_file);
    if (!rules_done) return fail(std::move(rules_done.error()).context("writing the rules to " + rules_dir.string()));
    if (!*rules_done) return fail("the extraction was stopped");
    auto land_done = extract(land, land_dir, after_file, /*inflate=*/true);
    if (!land_done) return fail(std::move(land_done.error()).context("writing the land index to " + land_dir.string()));
    if (!*land_done) return fail("the extraction was stopped");

    // Another copy of the program may have finished first: its folder is as good as ours.
    std::error_code ec;
    if (complete(folder, installed.land)) {
        fs::remove_all(part, ec);
        return installed;
    }
    // An incomplete folder under the final name would make the rename fail, since a folder can
    // replace only an empty one.
    fs::remove_all(folder, ec);
    fs::rename(part, folder, ec);
    if (ec) {
        // Another copy may have moved its folder in between the removal and the rename.
        if (complete(folder, installed.land)) {
            std::error_code removed;
            fs::remove_all(part, removed);
            return installed;
        }
        return fail(os_error(ec).context("moving " + part.string() + " to " + folder.string()));
    }
    logger("mrv_app_lib")->info("the page and the rules of {} written to {}", version, folder.string());
    return installed;
}

Result<InstalledTrees> install_page_and_rules(const fs::path& data_dir) {
    return install_trees(data_dir, app_version(), packaged_page(), packaged_rules(), packaged_land());
}

}  // namespace mrv::app
