/*
 * Decides whether a package may be accepted under a minisign key. The key and signature texts are
 * first decoded into fixed-size fields, with their shape checked before a byte is copied. Then
 * come the key ids, the signature over the package, the global signature over the trusted comment
 * and, if asked for, the version named in that comment. The order matters: the comment's content
 * is used only after its own signature has held. The first check that fails ends the call with its
 * reason.
 */
#include "app/minisign_verify.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "app/semantic_version.hpp"

namespace mrv::app {
namespace {

constexpr std::size_t kKeyIdBytes = 8;

// Accepts the standard alphabet and skips spaces, tabs and line ends; other characters make it
// fail, also after the data. The text's own length is room enough, as 4 characters give at most 3
// bytes. Empty text gives an empty vector and not nullopt, so callers must check the size.
std::optional<std::vector<unsigned char>> base64_bytes(std::string_view text) {
    std::vector<unsigned char> out(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// The lines are views into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a final
// line feed starts no further line, while empty lines in between are kept and count as positions.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

struct PublicKey {
    std::array<unsigned char, kKeyIdBytes> id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// Base64 is undone twice: once for the whole file, then for its second line. That line must give 2
// + 8 + 32 = 42 bytes: the letters "Ed", the key id and the key. The exact size check is what
// keeps the copies below within bounds.
Result<PublicKey> read_public_key(std::string_view base64_file) {
    auto file = base64_bytes(base64_file);
    if (!file) return fail("the update public key is not Base64");
    const std::string text(file->begin(), file->end());
    const auto lines = lines_of(text);
    if (lines.size() < 2 || !starts_with(lines[0], "untrusted comment:")) {
        return fail("the update public key is not a minisign public key");
    }
    auto bytes = base64_bytes(lines[1]);
    if (!bytes || bytes->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || (*bytes)[0] != 'E' ||
        (*bytes)[1] != 'd') {
        return fail("the update public key is not a minisign Ed25519 key");
    }
    PublicKey key;
    std::memcpy(key.id.data(), bytes->data() + 2, kKeyIdBytes);
    std::memcpy(key.key.data(), bytes->data() + 2 + kKeyIdBytes, key.key.size());
    return key;
}

// A decoded signature file. It owns its bytes and comment, since the text they were read from ends
// with read_signature.
struct Signature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the bytes
    std::array<unsigned char, kKeyIdBytes> key_id{};
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global{};
};

// The first words tell the two accepted forms apart: text that does not begin with the comment
// line is taken as Base64 of the file. Either way the same four lines are then required, with the
// signature in the second, the trusted comment in the third and the global signature in the
// fourth.
Result<Signature> read_signature(std::string_view given) {
    std::string text(given);
    if (!starts_with(given, "untrusted comment:")) {
        auto decoded = base64_bytes(given);
        if (!decoded) return fail("the update signature is neither a minisign signature nor its Base64");
        text.assign(decoded->begin(), decoded->end());
    }
    const auto lines = lines_of(text);
    constexpr std::string_view kTrusted = "trusted comment: ";
    if (lines.size() < 4 || !starts_with(lines[0], "untrusted comment:") || !starts_with(lines[2], kTrusted)) {
        return fail("the update signature is not a minisign signature");
    }
    auto bytes = base64_bytes(lines[1]);
    // The second line holds 2 + 8 + 64 = 74 bytes. Unlike in the public key, the second letter may
    // also be "D", which selects the hashed form.
    if (!bytes || bytes->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || (*bytes)[0] != 'E' ||
        ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) {
        return fail("the update signature is not a minisign Ed25519 signature");
    }
    auto global = base64_bytes(lines[3]);
    if (!global || global->size() != crypto_sign_BYTES) {
        return fail("the update signature's global signature is not valid");
    }
    Signature sig;
    sig.prehashed = (*bytes)[1] == 'D';
    std::memcpy(sig.key_id.data(), bytes->data() + 2, kKeyIdBytes);
    std::memcpy(sig.signature.data(), bytes->data() + 2 + kKeyIdBytes, sig.signature.size());
    // The prefix, with its space, is cut off because the global signature covers only the text
    // after it; one byte more or less would make that check fail.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::memcpy(sig.global.data(), global->data(), sig.global.size());
    return sig;
}

// If both parse, their normalised texts are compared; if either does not, the strings must be
// equal as given.
bool same_version(std::string_view a, std::string_view b) {
    auto va = parse_semantic_version(a);
    auto vb = parse_semantic_version(b);
    if (va && vb) return va->text() == vb->text();
    return a == b;
}

}  // namespace

// In "timestamp:1 version:1.3.3" the first field ends at 11 and does not match, the second starts
// at 12 and gives "1.3.3". The first match wins, and a bare "version:" gives an empty string, not
// nullopt.
std::optional<std::string> signed_version_of(std::string_view trusted_comment) {
    constexpr std::string_view kField = "version:";
    std::size_t at = 0;
    while (at < trusted_comment.size()) {
        const auto start = trusted_comment.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        auto end = trusted_comment.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = trusted_comment.size();
        const auto field = trusted_comment.substr(start, end - start);
        if (starts_with(field, kField)) return std::string(field.substr(kField.size()));
        at = end;
    }
    return std::nullopt;
}

Result<void> verify_minisign(std::span<const unsigned char> package, std::string_view signature,
                             std::string_view public_key, std::optional<std::string_view> signed_version) {
    // Must come before other libsodium calls; it returns 1 when the library is already started, so
    // only negative values are failures.
    if (sodium_init() < 0) return fail("libsodium cannot start");
    auto key = read_public_key(public_key);
    if (!key) return fail(std::move(key.error()));
    auto sig = read_signature(signature);
    if (!sig) return fail(std::move(sig.error()));
    // Equal ids prove nothing by themselves. This check gives a wrong key its own message instead
    // of a failed signature.
    if (sig->key_id != key->id) return fail("the update was signed with another key than this program trusts");

    // Starts as a failure, so only a 0 from libsodium lets the package pass.
    int verified = -1;
    if (sig->prehashed) {
        // The longest output, 64 bytes, with no key is the BLAKE2b-512 hash that the signature
        // covers in this form.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(sig->signature.data(), hash.data(), hash.size(), key->key.data());
    } else {
        verified = crypto_sign_verify_detached(sig->signature.data(), package.data(), package.size(), key->key.data());
    }
    if (verified != 0) return fail("the update's signature does not match the downloaded package");

    // The trusted comment is trusted only once the global signature holds.
    std::vector<unsigned char> global_message(sig->signature.begin(), sig->signature.end());
    // The message is the 64 signature bytes followed directly by the comment, so a comment of 25
    // bytes gives 89. This ties the comment to this one signature.
    global_message.insert(global_message.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global.data(), global_message.data(), global_message.size(),
                                    key->key.data()) != 0) {
        return fail("the update signature's trusted comment does not match its global signature");
    }

    // Without a version from the caller, the comment need not name one.
    if (signed_version) {
        auto named = signed_version_of(sig->trusted_comment);
        if (!named) {
            return fail(
                "The update signature does not specify the version it was signed for, which "
                "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
                "`requireSignedVersion`.");
        }
        if (!same_version(*named, *signed_version)) {
            return fail(
                "The update was signed for version {} but the update endpoint announced version {}. The "
                "endpoint response may have been tampered with to force installing a different release.",
                *named, *signed_version);
        }
    }
    return {};
}

}  // namespace mrv::app
