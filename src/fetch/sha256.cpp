/*
 * Wraps one OpenSSL digest context, so that data can be hashed in pieces without holding it whole.
 * The constructor starts the digest, each update adds to it in call order, and hex closes it and
 * spells the result out. An OpenSSL failure goes to fatal, so callers get no error value to check.
 */
#include "fetch/sha256.hpp"

#include <array>

#include <openssl/evp.h>

#include "base/fatal.hpp"

namespace mrv::fetch {

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) fatal("SHA-256 cannot start");
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) fatal("SHA-256 cannot take more bytes");
}

void Sha256::update(std::string_view bytes) {
    update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Sha256::hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1 || length != 32) fatal("SHA-256 cannot end");
    constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0xa7 becomes 'a' (0xa7 >> 4 = 10) and then '7', and 32
        // bytes give 64 digits.
        out.push_back(kDigits[digest[i] >> 4]);
        out.push_back(kDigits[digest[i] & 0x0f]);
    }
    return out;
}

// Upper-case digits are refused, so accepted text can be compared directly with what hex writes.
bool is_sha256_hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace mrv::fetch
