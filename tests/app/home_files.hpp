#pragma once
// Files of a test's home: writing, reading, hashing, and the state of a folder tree.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <openssl/evp.h>

namespace mrv::app::test {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string sha256_hex(const fs::path& path) {
    const std::string bytes = read_bytes(path);
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// Every path under the folder with its kind, size and last change, to see that nothing was
// written.
inline std::map<std::string, std::string> tree_state(const fs::path& root) {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto time = fs::last_write_time(entry.path()).time_since_epoch().count();
        state[fs::relative(entry.path(), root).string()] =
            entry.is_directory() ? fmt::format("dir {}", time)
                                 : fmt::format("file {} {}", fs::file_size(entry.path()), time);
    }
    return state;
}

// The day's log file (UTC).
inline fs::path todays_log(const fs::path& log_dir) {
    const std::chrono::year_month_day day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    return log_dir / fmt::format("marovane.{:04}-{:02}-{:02}.log", static_cast<int>(day.year()),
                                 static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

}  // namespace mrv::app::test
