// fuzz-links: mrv_base
// fuzz-sources: src/http/request_path.cpp src/http/url_decode.cpp
// libFuzzer target: any bytes as a request path. Decoded segments are never empty, ".", "..",
// nor hold a slash, a backslash or NUL; a path resolved under a folder (one holding a link to its
// parent) always lies inside that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "http/request_path.hpp"

namespace {

std::filesystem::path g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "mrv-path-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path top = pattern;
    g_root = std::filesystem::canonical(top) / "web";
    std::filesystem::create_directories(g_root / "assets");
    std::ofstream(top / "secret.txt") << "secret";
    std::ofstream(g_root / "index.html") << "page";
    std::ofstream(g_root / "assets" / "app.js") << "script";
    std::filesystem::create_directory_symlink(top, g_root / "up");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = "/";
    path.append(reinterpret_cast<const char*>(data), size);

    if (const auto segments = mrv::http::decode_path_segments(path)) {
        for (const std::string& s : *segments) {
            if (s.empty() || s == "." || s == ".." ||
                s.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
                std::abort();
            }
        }
    }
    if (const auto place = mrv::http::resolve_under(g_root, path)) {
        const std::string text = place->string();
        const std::string root = g_root.string();
        if (text != root && !text.starts_with(root + "/")) std::abort();
    }
    return 0;
}
