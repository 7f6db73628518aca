#include "boat/rules_text.hpp"

#include <system_error>

#include "base/text_file.hpp"

namespace mrv::boat {

Result<std::string> read_rules_text(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A size that cannot be had (no such file, a folder) is left to the reading, which says why.
    if (!ec && size > kMaxRulesFileBytes) {
        return fail("the file holds {} bytes, more than the {} MiB a rules file may hold", size,
                    kMaxRulesFileBytes / (1024 * 1024));
    }
    return read_text_file(path);
}

}  // namespace mrv::boat
