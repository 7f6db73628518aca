/*
 * Rebuilds a directory tree from a flat index by recursion; file contents remain views into the
 * blob, which must outlive the tree.
 */
#include "app/packaged_tree.hpp"

#include "base/fatal.hpp"

namespace mrv::app {
namespace {

// `at` is shared by the whole recursion: each call takes one row, and a directory's call returns
// with `at` past all its descendants.
TreeEntry read_entry(std::span<const PackedRow> rows, std::size_t& at, const unsigned char* blob) {
    if (at >= rows.size()) fatal("a packed tree's index ends inside a directory");
    const PackedRow& row = rows[at++];
    TreeEntry entry{.path = row.path, .is_dir = row.is_dir, .contents = {}, .entries = {}};
    if (!row.is_dir) {
        entry.contents = std::string_view(reinterpret_cast<const char*>(blob) + row.offset, row.size);
        return entry;
    }
    entry.entries.reserve(row.size);
    for (std::uint64_t i = 0; i < row.size; ++i) entry.entries.push_back(read_entry(rows, at, blob));
    return entry;
}

}  // namespace

TreeEntry tree_from_rows(std::span<const PackedRow> rows, const unsigned char* blob) {
    std::size_t at = 0;
    return read_entry(rows, at, blob);
}

}  // namespace mrv::app
