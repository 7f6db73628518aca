/*
 * Gives each coast archive found on disk at the time of the call a route of its own, whose handler
 * keeps a copy of the file's path.
 */
#include "api/files/tile_files.hpp"

#include <string>
#include <system_error>

#include "api/files/coast_archives.hpp"
#include "http/file_answer.hpp"

namespace mrv::api {

void add_tile_files(http::Router& router, const std::filesystem::path& data_dir) {
    for (const std::string_view name : kCoastArchives) {
        const std::filesystem::path file = data_dir / "map" / name;
        std::error_code ec;
        // A failed look counts as a missing file, so it skips this archive without stopping the
        // others.
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        router.add(http::Method::get, "/tiles/" + std::string(name),
                   http::answer_now([file](const http::Request& request) { return http::file_answer(file, request); }),
                   {.compress = false});
    }
}

}  // namespace mrv::api
