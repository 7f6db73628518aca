/*
 * Turns a land setting into a file path and reads that file into a shared, read-only index. A
 * successful result holding a null pointer means there is no index, while a failed read is an
 * error, and callers must tell the two apart. load_start_land builds on load_land_index,
 * substitutes the packaged copy for a missing default, and records the origin that
 * land_download_wanted later checks.
 */
#include "feed/land_loading.hpp"

#include <chrono>
#include <string>
#include <system_error>

#include "base/log.hpp"

namespace mrv::feed {

std::filesystem::path land_index_path(const std::filesystem::path& data_dir, std::string_view land) {
    // Such a setting is used as given, not below data_dir, while "f" becomes land/land-f.bin
    // inside it.
    if (land.size() >= 4 && land.ends_with(".bin")) return std::filesystem::path(land);
    return data_dir / "land" / ("land-" + std::string(land) + ".bin");
}

namespace {

bool present(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

Result<SharedLand> read_index(const std::filesystem::path& path) {
    const auto began = std::chrono::steady_clock::now();
    auto index = land::LandIndex::read(path.string());
    if (!index) return fail(std::move(index.error()));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    logger("mrv_api")->info("land {} from {} in {:.2f} s", index->source(), path.string(), took.count());
    return std::make_shared<const land::LandIndex>(std::move(*index));
}

}  // namespace

Result<LoadedLand> load_start_land(const std::filesystem::path& data_dir, std::string_view land,
                                   const std::optional<std::filesystem::path>& packaged) {
    // Only a missing file brings in the packaged index; one that is present but does not load is
    // reported as an error below.
    if (land == "f" && packaged && !present(land_index_path(data_dir, land))) {
        auto index = read_index(*packaged);
        if (!index) return std::unexpected(std::move(index.error()).context("reading the packaged land index"));
        return LoadedLand{std::move(*index), LandOrigin::packaged};
    }
    auto index = load_land_index(data_dir, land);
    if (!index) return fail(std::move(index.error()));
    // The null test comes first because "f" can also come back without an index. The origin is
    // worked out before the pointer is moved into the result.
    const LandOrigin origin = !*index       ? LandOrigin::none
                              : land == "f" ? LandOrigin::downloaded
                                            : LandOrigin::configured;
    return LoadedLand{std::move(*index), origin};
}

Result<SharedLand> load_land_index(const std::filesystem::path& data_dir, std::string_view land) {
    if (land == "none") return SharedLand{};
    const std::filesystem::path path = land_index_path(data_dir, land);
    // Only "f" may be missing; any other setting goes on to read_index, whose error the caller
    // gets.
    if (!present(path) && land == "f") {
        // The default index may arrive later from the file host; until then routes that want land
        // are refused.
        logger("mrv_api")->warn(
            "no land index at {} (tools/land/build-natural-earth, or the storage's): routes wait for it unless "
            "they ask for noLand",
            path.string());
        return SharedLand{};
    }
    return read_index(path);
}

}  // namespace mrv::feed
