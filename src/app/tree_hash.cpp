/*
 * Reduces directory trees to one 64-bit number with OpenSSL's SipHash. `install_hash` passes one
 * hasher through the trees in turn, `tree_hash` walks each tree, and `path_hash` feeds the file
 * paths. The order of entries and of trees is part of the result, so a change in the walk changes
 * the hash.
 */
#include "app/tree_hash.hpp"

#include <array>
#include <bit>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "base/fatal.hpp"

namespace mrv::app {

// Owns both OpenSSL handles. The free functions accept null, so an Impl whose set-up stopped
// halfway can still be destroyed.
struct SipHasher13::Impl {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* ctx = nullptr;
    ~Impl() {
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
};

SipHasher13::SipHasher13() : impl_(std::make_unique<Impl>()) {
    impl_->mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    if (!impl_->mac) fatal("SipHash is not available");
    impl_->ctx = EVP_MAC_CTX_new(impl_->mac);
    if (!impl_->ctx) fatal("SipHash is not available");
    std::array<unsigned char, 16> key{};
    // The 8-byte size must match the buffer in `finish`. The parameters hold pointers to these
    // locals, which must therefore stay in scope until EVP_MAC_init has read them.
    std::size_t size = 8;
    unsigned int c_rounds = 1;
    unsigned int d_rounds = 3;
    const std::array<OSSL_PARAM, 4> params{
        OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
        OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
        OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_MAC_init(impl_->ctx, key.data(), key.size(), params.data()) != 1) fatal("SipHash-1-3 cannot start");
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
SipHasher13::~SipHasher13() = default;

void SipHasher13::write(std::string_view bytes) {
    // Boundaries between writes leave no trace in the stream, so callers feed lengths to mark
    // them.
    if (bytes.empty()) return;
    if (EVP_MAC_update(impl_->ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
        fatal("SipHash-1-3 update");
    }
}

void SipHasher13::write_u64(std::uint64_t value) {
    std::array<char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    write(std::string_view(bytes.data(), bytes.size()));
}

std::uint64_t SipHasher13::finish() {
    std::array<unsigned char, 8> out{};
    std::size_t written = 0;
    if (EVP_MAC_final(impl_->ctx, out.data(), &written, out.size()) != 1 || written != out.size()) {
        fatal("SipHash-1-3 final");
    }
    std::uint64_t value = 0;
    // Lowest byte first, as in `write_u64`: bytes 01 02 and six zeros give 0x0201.
    for (std::size_t i = 0; i < out.size(); ++i) value |= std::uint64_t{out[i]} << (8 * i);
    return value;
}

void path_hash(std::string_view path, SipHasher13& hasher) {
    std::uint64_t count = 0;
    bool after_separator = false;
    std::size_t start = 0;
    // Runs one step past the end so that the last component is closed without a trailing
    // separator.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
        const std::string_view component = path.substr(start, i - start);
        // "a/./b" and "a//b" feed the same as "a/b", but the leading "." of "./a" is kept.
        const bool skipped = component.empty() || (component == "." && after_separator);
        if (!skipped) {
            hasher.write(component);
            // The fold tells apart paths whose joined bytes agree: "a/bc" ends at
            // 0x9000000000000000, "ab/c" at 0x6000000000000000.
            count = std::rotr(count + component.size(), 2);
        }
        after_separator = true;
        start = i + 1;
    }
    hasher.write_u64(count);
}

void tree_hash(const TreeEntry& tree, SipHasher13& hasher) {
    // Files go first wherever directories stand among them. A directory's own path is not fed, so
    // an empty one adds nothing.
    for (const TreeEntry& entry : tree.entries) {
        if (entry.is_dir) continue;
        path_hash(entry.path, hasher);
        hasher.write_u64(entry.contents.size());
        hasher.write(entry.contents);
    }
    for (const TreeEntry& entry : tree.entries) {
        if (entry.is_dir) tree_hash(entry, hasher);
    }
}

std::uint64_t install_hash(const TreeEntry& page, const TreeEntry& rules, const TreeEntry& land) {
    SipHasher13 hasher;
    tree_hash(page, hasher);
    tree_hash(rules, hasher);
    tree_hash(land, hasher);
    return hasher.finish();
}

std::uint64_t install_hash(const TreeEntry& page, const TreeEntry& rules) { return install_hash(page, rules, {}); }

}  // namespace mrv::app
