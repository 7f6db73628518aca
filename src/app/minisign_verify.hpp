#pragma once
// Checks a package against a minisign signature with libsodium: "Ed" signatures cover the
// bytes, "ED" ones their BLAKE2b-512 hash, and the global signature covers the signature with
// its trusted comment.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv::app {

// The public key as the configuration holds it: the Base64 text of a minisign public-key file.
// The signature: the text of a minisign signature file, or the Base64 of that text.
// With `signed_version`, the trusted comment must name that version ("version:1.3.3" among its
// fields), as the refusal texts say.
Result<void> verify_minisign(std::span<const unsigned char> package, std::string_view signature,
                             std::string_view public_key, std::optional<std::string_view> signed_version);

// The fields of a trusted comment, split at spaces and tabs: the value of "version:...", if any.
std::optional<std::string> signed_version_of(std::string_view trusted_comment);

}  // namespace mrv::app
