#include "app/install.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "app/app_identity.hpp"
#include "app/file_writing.hpp"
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

bool complete(const fs::path& folder) {
    return is_file(folder / "web" / "index.html") && is_file(folder / "rules" / "boats.json");
}

// Writes the tree's entries in stored order under the target; false when the hook stopped it.
Result<bool> extract(const TreeEntry& dir, const fs::path& target, const AfterFile& after_file) {
    for (const TreeEntry& entry : dir.entries) {
        const fs::path place = target / entry.path;
        if (entry.is_dir) {
            std::error_code ec;
            fs::create_directories(place, ec);
            if (ec) return fail(os_error(ec));
            auto inner = extract(entry, target, after_file);
            if (!inner || !*inner) return inner;
            continue;
        }
        if (auto written = write_file(place, entry.contents); !written) return fail(std::move(written.error()));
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
        const std::string_view pid_text = std::string_view(name).substr(prefix.size());
        int pid = 0;
        const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
        const bool parsed = error == std::errc() && end == pid_text.data() + pid_text.size() && pid > 0;
        const bool ours = parsed && pid == ::getpid();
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
    const fs::path folder = data_dir / "app" / install_folder_name(version, install_hash(page, rules));
    const InstalledTrees installed{folder / "web", folder / "rules"};
    if (complete(folder)) return installed;

    remove_leftovers(folder);
    const fs::path part =
        folder.parent_path() / fmt::format("{}{}{}", folder.filename().string(), kPartMark, ::getpid());
    const fs::path web = part / "web";
    const fs::path rules_dir = part / "rules";
    for (const fs::path& sub : {web, rules_dir}) {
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

    // Another copy of the program may have finished first: its folder is as good as ours.
    std::error_code ec;
    if (complete(folder)) {
        fs::remove_all(part, ec);
        return installed;
    }
    fs::remove_all(folder, ec);
    fs::rename(part, folder, ec);
    if (ec) {
        if (complete(folder)) {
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
    return install_trees(data_dir, app_version(), packaged_page(), packaged_rules());
}

}  // namespace mrv::app
