#include "boat/rules_text.hpp"

#include <system_error>

#include "base/bounded_read.hpp"
#include "base/utf8.hpp"

namespace mrv::boat {

Result<std::string> read_rules_text(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A size that cannot be had (no such file, a folder) is left to the reading, which says why.
    if (!ec && size > kMaxRulesFileBytes) {
        return fail("the file holds {} bytes, more than the {} MiB a rules file may hold", size,
                    kMaxRulesFileBytes / (1024 * 1024));
    }
    // The size reported is only a first answer: a pipe or a device reports none.
    auto read = read_at_most(path, kMaxRulesFileBytes);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!read->complete) {
        return fail("the file holds more than the {} MiB a rules file may hold", kMaxRulesFileBytes / (1024 * 1024));
    }
    if (!is_utf8(read->bytes)) return fail("stream did not contain valid UTF-8");
    return std::move(read->bytes);
}

}  // namespace mrv::boat
