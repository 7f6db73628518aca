/*
 * Finds and loads the land index named by a setting. A null SharedLand is a success that means
 * routing without land; it comes from "none", or from the default "f" when its file is not there.
 */
#include "api/land_loading.hpp"

#include <chrono>
#include <string>
#include <system_error>

#include "base/log.hpp"

namespace mrv::api {

// A name such as "f" becomes land/land-f.bin under the data folder, while "x.bin" is taken as a
// path as it stands, without the data folder.
std::filesystem::path land_index_path(const std::filesystem::path& data_dir, std::string_view land) {
    if (land.size() >= 4 && land.ends_with(".bin")) return std::filesystem::path(land);
    return data_dir / "land" / ("land-" + std::string(land) + ".bin");
}

Result<SharedLand> load_land_index(const std::filesystem::path& data_dir, std::string_view land) {
    if (land == "none") return SharedLand{};
    const std::filesystem::path path = land_index_path(data_dir, land);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Only "f" is excused here. Another missing index goes on to the read below, whose error is
    // returned.
    if ((ec || !std::filesystem::exists(status)) && land == "f") {
        // The default index may arrive later from the file host; routes go on without land.
        logger("mrv_api")->warn(
            "no land index at {} (mrv-route land build, or the storage's): routes ignore the land until it is in",
            path.string());
        return SharedLand{};
    }
    const auto began = std::chrono::steady_clock::now();
    auto index = route::LandIndex::read(path.string());
    if (!index) return fail(std::move(index.error()));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    logger("mrv_api")->info("land {} from {} in {:.2f} s", index->source(), path.string(), took.count());
    return std::make_shared<const route::LandIndex>(std::move(*index));
}

}  // namespace mrv::api
