/*
 * Builds the answer for a file on disk without reading its contents: the response only names the
 * path and the bytes to send. `file_answer` takes the size, `choose_range` turns the Range header
 * into one of three outcomes, and the status, headers and `FileBody` follow from that. The size is
 * read once, so the range check, Content-Range and body length agree with each other.
 */
#include "http/file_answer.hpp"

#include <array>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "base/ascii_trim.hpp"

namespace mrv::http {

namespace {
// The whole text must be digits that fit 64 bits. A sign, trailing text or an overflow gives none,
// which `choose_range` treats as a header to ignore.
std::optional<std::uint64_t> read_count(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
    {".html", "text/html"},       {".htm", "text/html"},
    {".js", "text/javascript"},   {".mjs", "text/javascript"},
    {".css", "text/css"},         {".json", "application/json"},
    {".map", "application/json"}, {".svg", "image/svg+xml"},
    {".png", "image/png"},        {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},      {".gif", "image/gif"},
    {".webp", "image/webp"},      {".ico", "image/x-icon"},
    {".woff", "font/woff"},       {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},         {".wasm", "application/wasm"},
    {".txt", "text/plain"},       {".webmanifest", "application/manifest+json"},
}};
}  // namespace

RangeChoice choose_range(std::optional<std::string_view> range, std::uint64_t size) {
    if (!range) return WholeFile{};
    std::string_view asked = trim_blanks(*range);
    constexpr std::string_view unit = "bytes=";
    // A comma means several ranges, which are answered with the whole file.
    if (!asked.starts_with(unit) || asked.find(',') != std::string_view::npos) return WholeFile{};
    asked = trim_blanks(asked.substr(unit.size()));
    const std::size_t dash = asked.find('-');
    if (dash == std::string_view::npos) return WholeFile{};
    const std::string_view first_text = trim_blanks(asked.substr(0, dash));
    const std::string_view last_text = trim_blanks(asked.substr(dash + 1));
    if (first_text.empty()) {
        // The last n bytes.
        const auto n = read_count(last_text);
        if (!n) return WholeFile{};
        if (*n == 0 || size == 0) return Unsatisfiable{};
        // Asking for more than there is gives the whole file as a range: "bytes=-500" of 200 bytes
        // yields offset 0, length 200, while of 1000 bytes it yields offset 500, length 500.
        const std::uint64_t length = std::min(*n, size);
        return ByteRange{size - length, length};
    }
    const auto first = read_count(first_text);
    if (!first) return WholeFile{};
    // Guards the subtraction for an empty file, where `size - 1` would wrap round.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        const auto given = read_count(last_text);
        // A reversed range such as "bytes=9-5" counts as unreadable, not as unsatisfiable.
        if (!given || *given < *first) return WholeFile{};
        last = std::min(last, *given);
    }
    // This must precede the length below, which relies on `first` not passing `last`. An empty
    // file ends here for any start.
    if (*first >= size) return Unsatisfiable{};
    // Both ends are inclusive, hence the 1: "bytes=2-99" of 10 bytes has `last` cut to 9 and gives
    // offset 2, length 8.
    return ByteRange{*first, last - *first + 1};
}

std::string_view content_type_for(const std::filesystem::path& file) {
    // Lower-cased because the table's keys are, so "A.PNG" is found too.
    const std::string extension = ascii_lower(file.extension().string());
    for (const auto& [ext, type] : kTypes) {
        if (ext == extension) return type;
    }
    return "application/octet-stream";
}

Response file_answer(const std::filesystem::path& file, const Request& request) {
    Response response;
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    // A missing file shows in `ec`; the second test turns away what has a size but is not a
    // regular file.
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        response.status = 404;
        return response;
    }
    response.headers.set("Accept-Ranges", "bytes");
    const RangeChoice choice = choose_range(request.headers.find("Range"), size);
    if (std::holds_alternative<Unsatisfiable>(choice)) {
        response.status = 416;
        // A 416 has no range to report, so the star stands in its place and the client learns the
        // real size.
        response.headers.set("Content-Range", fmt::format("bytes */{}", size));
        return response;
    }
    response.headers.set("Content-Type", std::string(content_type_for(file)));
    if (const auto* range = std::get_if<ByteRange>(&choice)) {
        response.status = 206;
        // Content-Range names the last byte inclusively: offset 2 and length 8 of 10 bytes read
        // "bytes 2-9/10".
        response.headers.set("Content-Range",
                             fmt::format("bytes {}-{}/{}", range->offset, range->offset + range->length - 1, size));
        response.file = FileBody{file, range->offset, range->length};
    } else {
        response.file = FileBody{file, 0, size};
    }
    return response;
}

}  // namespace mrv::http
