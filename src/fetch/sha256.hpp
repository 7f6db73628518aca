#pragma once
// A SHA-256 digest fed piece by piece (OpenSSL), written as 64 lower-case hexadecimal digits.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace mrv::fetch {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // The digest of everything fed; the digest is then spent.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Whether the text is exactly 64 characters 0-9 or a-f.
bool is_sha256_hex(std::string_view text);

}  // namespace mrv::fetch
