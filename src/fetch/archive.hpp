#pragma once
// The archive: one file per fetched message (and the inventories) under
// data/archive/{model}/{product}/{YYYYMMDD}/{HH}/f{lead:03}, each file written through a part
// file and renamed into place; whole cycles let go with their catalogue rows.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/file_key.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {

struct PruneCounts {
    std::uint64_t cycles = 0;
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;

    friend bool operator==(const PruneCounts&, const PruneCounts&) = default;
};

// The lead folder of a key. Touches no file.
std::filesystem::path archive_path(const std::filesystem::path& data_dir, const FileKey& key);

// The file's path relative to the data directory, parts joined by "/"; a file outside it keeps
// its whole path. Both paths are taken absolute and normalised first, so a relative and an
// absolute data directory give the same text.
std::string relative_path_text(const std::filesystem::path& data_dir, const std::filesystem::path& file);

// The data directory as the fetch entry points use it: absolute, symbolic links resolved as
// far as it exists. Taken once per step, so every path built from it has the same prefix.
std::filesystem::path canonical_data_dir(const std::filesystem::path& data_dir);

// Writes the bytes to a part file beside the path and renames it over the path, so the path
// holds either its old file or the whole new one. Writes of one path from several threads are
// serialised, so no write can rename another's half-written part file into place. Blocking:
// the asynchronous callers run it on their loop's blocking pool.
Result<void> write_archive_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Lets go every catalogued cycle of the model strictly before `before`: rows first, then the
// cycle's hour folder, then date folders left empty.
Result<PruneCounts> prune_before(const std::filesystem::path& data_dir, Catalogue& catalogue, const Model& model,
                                 std::chrono::sys_seconds before);

// Removes the folder when it holds nothing but ".DS_Store" files; a folder that cannot be
// listed is left alone.
Result<void> remove_dir_if_empty(const std::filesystem::path& dir);

}  // namespace mrv::fetch
