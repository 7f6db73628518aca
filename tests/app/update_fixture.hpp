#pragma once
// What the update tests share: the throwaway key pair and signatures made with it, and a window
// that records the scripts it runs.
#include <sodium.h>

#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "script_window.hpp"
#include "support/tls_fixture.hpp"
#include "update_test_key.hpp"

namespace mrv::app::update_test {

inline std::vector<unsigned char> from_base64(std::string_view text) {
    std::vector<unsigned char> out(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n", &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        std::abort();
    }
    out.resize(length);
    return out;
}

inline std::string to_base64(std::span<const unsigned char> bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

inline std::string to_base64(std::string_view text) {
    return to_base64(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

inline std::string second_line(std::string_view file) {
    const auto start = file.find('\n') + 1;
    return std::string(file.substr(start, file.find('\n', start) - start));
}

// A minisign key pair: its id, and the libsodium secret key (whose second half is the public key).
struct KeyPair {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};

    // The Base64 text of the public-key file, as the configuration holds it.
    [[nodiscard]] std::string public_key_base64() const {
        std::vector<unsigned char> bytes{'E', 'd'};
        bytes.insert(bytes.end(), id.begin(), id.end());
        bytes.insert(bytes.end(), secret.begin() + 32, secret.end());
        return to_base64(fmt::format("untrusted comment: minisign public key\n{}\n", to_base64(bytes)));
    }

    // A signature file's text: "ED" (over the BLAKE2b-512 hash) or "Ed" (over the bytes).
    [[nodiscard]] std::string sign(std::string_view data, std::string_view trusted, bool prehashed = true) const {
        std::array<unsigned char, crypto_sign_BYTES> sig{};
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        if (prehashed) {
            std::array<unsigned char, 64> hash{};
            crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
            crypto_sign_detached(sig.data(), nullptr, hash.data(), hash.size(), secret.data());
        } else {
            crypto_sign_detached(sig.data(), nullptr, bytes, data.size(), secret.data());
        }
        std::vector<unsigned char> line{'E',
                                        prehashed ? static_cast<unsigned char>('D') : static_cast<unsigned char>('d')};
        line.insert(line.end(), id.begin(), id.end());
        line.insert(line.end(), sig.begin(), sig.end());
        std::vector<unsigned char> global_message(sig.begin(), sig.end());
        global_message.insert(global_message.end(), trusted.begin(), trusted.end());
        std::array<unsigned char, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), secret.data());
        return fmt::format("untrusted comment: signature from minisign secret key\n{}\ntrusted comment: {}\n{}\n",
                           to_base64(line), trusted, to_base64(global));
    }
};

// The key pair that minisign made at configure time (its secret key file is not encrypted).
inline KeyPair test_key() {
    if (sodium_init() < 0) std::abort();
    const auto bytes = from_base64(second_line(kTestSecretKeyFile));
    // "Ed", the key derivation (none), "B2", salt 32, ops 8, mem 8, then the key id, the key, a checksum.
    constexpr std::size_t kKeyAt = 2 + 2 + 2 + 32 + 8 + 8;
    if (bytes.size() != kKeyAt + 8 + 64 + 32 || bytes[2] != 0 || bytes[3] != 0) std::abort();
    KeyPair pair;
    std::copy_n(bytes.begin() + kKeyAt, 8, pair.id.begin());
    std::copy_n(bytes.begin() + kKeyAt + 8, 64, pair.secret.begin());
    return pair;
}

// A key pair that no one trusts.
inline KeyPair other_key() {
    if (sodium_init() < 0) std::abort();
    KeyPair pair;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    crypto_sign_keypair(pk.data(), pair.secret.data());
    randombytes_buf(pair.id.data(), pair.id.size());
    return pair;
}

using RecordingWindow = test_window::ScriptWindow;

}  // namespace mrv::app::update_test
