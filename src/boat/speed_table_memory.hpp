#pragma once
// The memory of the dense speed tables: megabytes written once, in full, right after they are
// taken. Taking them 4 KiB page by page costs more than computing the table on a virtual
// machine, so the system is asked (a hint it may ignore) to back them with huge pages.
#include <cstddef>
#include <vector>

#include "base/allocator.hpp"
#include "boat/speed_table_grid.hpp"

namespace mrv::boat {

// A list of kTableCells cells, each set to `fill`.
template <class T>
std::vector<T> new_table_list(T fill) {
    std::vector<T> list;
    list.reserve(kTableCells);
    advise_huge_pages(list.data(), kTableCells * sizeof(T));
    list.assign(kTableCells, fill);
    return list;
}

}  // namespace mrv::boat
