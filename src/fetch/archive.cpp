/*
 * Places fetched messages in a folder tree and clears old cycles out of it again. Paths are built
 * from a key alone, and a write fills a part file under a lock picked by the target path, then
 * takes the final name in one rename. Pruning rebuilds the same paths from the catalogue's cycles,
 * so both sides depend on the layout in archive_path.
 */
#include "fetch/archive.hpp"

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/named_lock.hpp"

namespace mrv::fetch {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono;

Error system_error(const std::error_code& ec) { return Error(ec.message()); }

// Writes of one target path take the same lock; a handful of stripes keeps unrelated paths
// mostly apart without a registry that grows.
struct PathStripe {
    NamedMutex lock{"archive write lock"};
};

NamedMutex& path_lock(const fs::path& path) {
    static std::array<PathStripe, 32> stripes;
    // The path is normalised first, so "a/./b" and "a/b" meet on one lock. Two unrelated paths may
    // share a stripe, which only makes one wait for the other.
    return stripes[std::hash<std::string>{}(path.lexically_normal().string()) % stripes.size()].lock;
}

fs::path normal_absolute(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    return a.lexically_normal();
}

}  // namespace

// The key's model must be set, since its id names a folder. A cycle of 5 March 2024 06:00 with
// lead 6 ends in 20240305/06/f006; the widths are minimums, so lead 1000 gives f1000.
fs::path archive_path(const fs::path& data_dir, const FileKey& key) {
    const auto day = floor<days>(key.cycle);
    const year_month_day ymd{day};
    const auto hour = duration_cast<hours>(key.cycle - day).count();
    return data_dir / "archive" / std::string(key.model->id) / key.product /
           fmt::format("{:04}{:02}{:02}", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())) /
           fmt::format("{:02}", hour) / fmt::format("f{:03}", key.lead);
}

std::string relative_path_text(const fs::path& data_dir, const fs::path& file) {
    const fs::path dir = normal_absolute(data_dir);
    const fs::path whole = normal_absolute(file);
    auto d = dir.begin();
    auto f = whole.begin();
    // Whole parts are compared, not characters, so /srv/data is no prefix of /srv/database.
    while (d != dir.end() && f != whole.end() && *d == *f) {
        ++d;
        ++f;
    }
    // A trailing separator of the folder reads as one empty last part.
    if (d != dir.end() && d->empty() && std::next(d) == dir.end()) d = dir.end();
    // Only a fully matched folder is cut off: /srv/data and /srv/data/archive/x give archive/x,
    // while /tmp/x starts again from its root.
    fs::path::iterator from = d == dir.end() ? f : whole.begin();
    std::string text;
    for (auto it = from; it != whole.end(); ++it) {
        // The root part is already "/", so no second slash follows it.
        if (!text.empty() && !text.ends_with('/')) text += '/';
        text += it->string();
    }
    return text;
}

fs::path canonical_data_dir(const fs::path& data_dir) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::absolute(data_dir, ec), ec);
    if (ec) return normal_absolute(data_dir);
    return canonical;
}

Result<void> write_archive_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const fs::path parent = path.parent_path();
    if (parent.empty()) return fail("path has no parent");
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return fail(system_error(ec).context(fmt::format("creating {}", parent.string())));
    fs::path part = path;
    part.replace_extension("part");

    // Held until the function returns, so the part file is filled and renamed under one lock.
    auto held = path_lock(path).lock();
    {
        std::FILE* out = std::fopen(part.c_str(), "wb");
        const auto failed_write = [&](int err) {
            return fail(system_error(std::error_code(err, std::generic_category()))
                            .context(fmt::format("writing {}", part.string())));
        };
        if (!out) return failed_write(errno);
        const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        // Saved here because fclose may overwrite errno.
        const int write_errno = errno;
        // Closing flushes the buffer, so a full disk may show only now. fclose stands first in the
        // test so that the file is closed after a failed write too.
        if (std::fclose(out) != 0 || !written) return failed_write(written ? errno : write_errno);
    }
    fs::rename(part, path, ec);
    if (ec) return fail(system_error(ec).context(fmt::format("renaming {} to {}", part.string(), path.string())));
    return {};
}

Result<void> remove_dir_if_empty(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return {};
    std::vector<fs::path> ds_store;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return fail(system_error(ec));
        if (it->path().filename() == ".DS_Store") {
            ds_store.push_back(it->path());
        } else {
            return {};
        }
    }
    // A failed increment turns the iterator into the end one, which stops the loop before its own
    // check; the error is caught here, before anything is deleted.
    if (ec) return fail(system_error(ec));
    for (const fs::path& p : ds_store) {
        fs::remove(p, ec);
        if (ec) return fail(system_error(ec));
    }
    fs::remove(dir, ec);
    if (ec) return fail(system_error(ec));
    return {};
}

Result<PruneCounts> prune_before(const fs::path& data_dir, Catalogue& catalogue, const Model& model,
                                 std::chrono::sys_seconds before) {
    PruneCounts counts;
    for (const std::string_view product : model.products) {
        auto cycles = catalogue.cycles(model.id, product);
        if (!cycles) return std::unexpected(std::move(cycles.error()));
        for (const Cycle cycle : *cycles) {
            if (cycle >= before) continue;
            auto rows = catalogue.messages(model.id, product, cycle);
            if (!rows) return std::unexpected(std::move(rows.error()));
            for (const MessageRow& row : *rows) {
                // Rows go before files, so a failure part way leaves no row pointing at a file
                // already deleted.
                if (auto removed = catalogue.remove(row); !removed) return fail(std::move(removed.error()));
                counts.bytes += row.bytes;
            }
            // Lead 0 is only a filler: parent_path drops the lead folder and leaves the hour
            // folder.
            const fs::path hour_dir =
                archive_path(data_dir, FileKey{&model, std::string(product), cycle, 0}).parent_path();
            std::error_code ec;
            if (fs::exists(hour_dir, ec)) {
                fs::remove_all(hour_dir, ec);
                if (ec) return fail(system_error(ec));
            }
            if (auto swept = remove_dir_if_empty(hour_dir.parent_path()); !swept) return fail(std::move(swept.error()));
            counts.messages += rows->size();
            counts.cycles += 1;
        }
        // A second sweep over the dates on disk also reaches empty ones that no pruned cycle
        // belonged to.
        const fs::path product_dir = data_dir / "archive" / std::string(model.id) / std::string(product);
        std::error_code ec;
        fs::directory_iterator it(product_dir, ec);
        // A product without a readable folder has nothing to sweep.
        if (ec) continue;
        // Collected first, so that no folder is removed while its parent is being listed.
        std::vector<fs::path> date_dirs;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code type_ec;
            if (it->is_directory(type_ec) && !type_ec) date_dirs.push_back(it->path());
        }
        for (const fs::path& date_dir : date_dirs) {
            if (auto swept = remove_dir_if_empty(date_dir); !swept) return fail(std::move(swept.error()));
        }
    }
    return counts;
}

}  // namespace mrv::fetch
