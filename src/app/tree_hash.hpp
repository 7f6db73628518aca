#pragma once
// The install hash: SipHash-1-3 with a zero key over the feed of the page tree, then the rules
// tree, then the land tree (an empty tree feeds nothing). A tree feeds, for each directory, its files (path, length,
// bytes) and then its directories in turn.
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/packaged_tree.hpp"

namespace mrv::app {

// A running SipHash-1-3 over one stream of bytes, key 0.
class SipHasher13 {
public:
    SipHasher13();
    ~SipHasher13();
    SipHasher13(const SipHasher13&) = delete;
    SipHasher13& operator=(const SipHasher13&) = delete;

    void write(std::string_view bytes);
    void write_u64(std::uint64_t value);  // 8 bytes, little-endian
    // The hash of everything written; the hasher is spent.
    std::uint64_t finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Feeds a tree's files and directories.
void tree_hash(const TreeEntry& tree, SipHasher13& hasher);
// Feeds a file path: its components (split at "/" and "\"), then their folded length count.
void path_hash(std::string_view path, SipHasher13& hasher);

// The hash of the trees, as the install folder names it.
std::uint64_t install_hash(const TreeEntry& page, const TreeEntry& rules, const TreeEntry& land);
std::uint64_t install_hash(const TreeEntry& page, const TreeEntry& rules);

}  // namespace mrv::app
