// mrv_bench_update_verify [REPETITIONS]: the time to verify a 100 MiB update package against its
// prehashed minisign signature, with a key pair made for the run.
#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/minisign_verify.hpp"
#include "bench/figures.hpp"

namespace {

std::string base64(const unsigned char* bytes, std::size_t n) {
    // The encoded length includes a closing zero byte: 3 bytes need 5, of which 4 are text.
    // Cutting at the first zero below drops it, since base64 text holds none.
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

std::string base64(const std::vector<unsigned char>& v) { return base64(v.data(), v.size()); }

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, static_cast<int>(std::strtol(argv[1], nullptr, 10))) : 10;
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure.
    if (sodium_init() < 0) return 1;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    // The same eight bytes go into the signature line and the key line, which ties the two
    // together.
    const std::array<unsigned char, 8> id{1, 2, 3, 4, 5, 6, 7, 8};

    std::vector<unsigned char> package(100U << 20);
    randombytes_buf(package.data(), package.size());
    std::array<unsigned char, 64> hash{};
    // Prehashed means that the signature covers this 64-byte BLAKE2b hash, made without a key, and
    // not the package itself.
    crypto_generichash(hash.data(), hash.size(), package.data(), package.size(), nullptr, 0);
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, hash.data(), hash.size(), sk.data());
    const std::string trusted = "timestamp:1 version:1.3.3";
    // The second signature covers the first one's 64 bytes followed by the comment's text without
    // its "trusted comment: " label: 64 + 25 = 89 bytes here.
    std::vector<unsigned char> global_message(sig.begin(), sig.end());
    global_message.insert(global_message.end(), trusted.begin(), trusted.end());
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), sk.data());

    // "ED" marks a prehashed signature. The line is 2 + 8 + 64 = 74 bytes, or 100 characters in
    // base64.
    std::vector<unsigned char> line{'E', 'D'};
    line.insert(line.end(), id.begin(), id.end());
    line.insert(line.end(), sig.begin(), sig.end());
    const std::string signature = fmt::format("untrusted comment: bench\n{}\ntrusted comment: {}\n{}\n", base64(line),
                                              trusted, base64(global.data(), global.size()));
    // The key line keeps "Ed" even though the signature is prehashed: 2 + 8 + 32 = 42 bytes, or 56
    // characters.
    std::vector<unsigned char> key_line{'E', 'd'};
    key_line.insert(key_line.end(), id.begin(), id.end());
    key_line.insert(key_line.end(), pk.begin(), pk.end());
    const std::string key_file = fmt::format("untrusted comment: bench key\n{}\n", base64(key_line));
    // The whole key file, comment line included, is encoded once more, so the key bytes are in
    // base64 twice.
    const std::string key = base64(reinterpret_cast<const unsigned char*>(key_file.data()), key_file.size());

    std::vector<double> ms;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // The package is already in memory, so no file reading is timed; the version passed is the
        // one written in the trusted comment.
        auto verified = mrv::app::verify_minisign(package, signature, key, "1.3.3");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Checked after the clock is read; one failed verification ends the run without printing a
        // figure.
        if (!verified) {
            std::fprintf(stderr, "%s\n", verified.error().chain().c_str());
            return 1;
        }
    }
    mrv::bench::print_figure("update_verify_ms", mrv::bench::Spread::of(ms), "ms", 1);
    return 0;
}
