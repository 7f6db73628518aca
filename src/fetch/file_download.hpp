#pragma once
// Downloads of the maker's files with the API core's client: a published SHA-256, and a file
// streamed to disk through a part file, checked for its length and digest, then moved into
// place. Both block their thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "fetch/http_client.hpp"

namespace mrv::fetch {

// A digest file is a line or two; more is a wrong address.
inline constexpr std::uint64_t kMaxDigestBody = 1u << 20;

// "{address} answered 404 Not Found"; a code without a standard phrase reads
// "<unknown status code>" in its place.
std::string answered_text(std::string_view address, long status);

// The digest an address publishes: the first word of its text, in lower case, 64 hexadecimal
// digits. None when the address answers 404 (no digest published).
Result<std::optional<std::string>> fetch_sha256(const HttpClient& client, const std::string& address);

// Bytes written so far and the length the answer announced, if any.
using DownloadProgress = std::function<void(std::uint64_t bytes, std::optional<std::uint64_t> announced)>;

// The file's name followed by ".part", beside it.
std::filesystem::path part_path(const std::filesystem::path& path);

// Streams the answer into the part file while hashing it, checks the announced length and the
// expected digest, then renames the part file to `path`. On a failure after the part file was
// made, the part file is removed. Gives the bytes written.
Result<std::uint64_t> download_file(const HttpClient& client, const std::string& address,
                                    const std::filesystem::path& path, const std::optional<std::string>& digest,
                                    const DownloadProgress& progress);

}  // namespace mrv::fetch
