#pragma once
// A directory tree carried inside the program: each directory's entries in byte order of their
// names, files and directories mixed; each entry's path relative to the tree's root.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::app {

struct TreeEntry {
    std::string path;  // "/" between components; empty for the root
    bool is_dir = false;
    std::string_view contents;  // a file's bytes
    std::vector<TreeEntry> entries;  // a directory's entries
};

// One row of a packed tree's index, in the order of a walk that lists a directory, then each of
// its entries (a directory's row followed by its own).
struct PackedRow {
    bool is_dir;
    const char* path;
    std::uint64_t offset;  // a file's place in the blob
    std::uint64_t size;  // a file's length, or a directory's number of entries
};

// The tree a packed index describes over its blob.
TreeEntry tree_from_rows(std::span<const PackedRow> rows, const unsigned char* blob);

// The trees this build carries: the page, the rules and the land index (its one file
// gzip-compressed, "land-f.bin.gz").
const TreeEntry& packaged_page();
const TreeEntry& packaged_rules();
const TreeEntry& packaged_land();

}  // namespace mrv::app
