/*
 * Checks a data folder's path step by step and makes the folder once the text passes. The checks
 * on the text come first, so a path refused for its form never touches the disk; then the folder
 * is created, and last it is tested for being a folder that can be written.
 */
#include "app/data_folder.hpp"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <unistd.h>

#include "app/os_error.hpp"
#include "base/text_forms.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;

// PATH_MAX counts the terminating NUL.
constexpr std::size_t kLongestPath = PATH_MAX - 1;
constexpr std::size_t kLongestName = NAME_MAX;

}  // namespace

Result<void> prepare_data_folder(std::string_view text) {
    // A NUL would end the path early at the system calls, which would then act on a shorter path.
    if (text.find('\0') != std::string_view::npos) return fail("the data folder's path holds a NUL character");
    if (text.size() > kLongestPath) {
        return fail("the data folder's path is {} bytes long: this system allows {} at most", text.size(),
                    kLongestPath);
    }
    const fs::path path(text);
    if (!path.is_absolute()) {
        return fail("the data folder {} is not a full path: give one that begins with /", quoted_literal(text));
    }
    for (const fs::path& name : path) {
        if (name.native().size() > kLongestName) {
            return fail("the data folder's path holds a name of {} bytes: this system allows {} at most",
                        name.native().size(), kLongestName);
        }
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec)
        return fail(os_error(ec).context(fmt::format("the data folder {} cannot be created", quoted_literal(text))));
    if (!fs::is_directory(path, ec)) return fail("the data folder {} is not a folder", quoted_literal(text));
    // Making files in a folder takes both the write and the search permission on it.
    if (::access(path.c_str(), W_OK | X_OK) != 0) {
        return fail(os_error(errno).context(fmt::format("the data folder {} cannot be written", quoted_literal(text))));
    }
    return {};
}

}  // namespace mrv::app
