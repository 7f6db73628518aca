#pragma once
// Files sent from disk as they are: the whole file, or one byte range of it (206), or 416 for a
// range that lies past its end. The content type comes from the file name's extension.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>

#include "http/http.hpp"

namespace mrv::http {

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
struct WholeFile {};
struct Unsatisfiable {};
using RangeChoice = std::variant<WholeFile, ByteRange, Unsatisfiable>;

// What a Range header asks of a file of `size` bytes: one range of "bytes=a-b", "bytes=a-" or
// "bytes=-n"; a header that does not read, or asks several ranges, is ignored (the whole file).
RangeChoice choose_range(std::optional<std::string_view> range, std::uint64_t size);

std::string_view content_type_for(const std::filesystem::path& file);

// The answer with the file (a regular file), honouring the request's Range; 404 when it cannot be
// read.
Response file_answer(const std::filesystem::path& file, const Request& request);

}  // namespace mrv::http
