/*
 * Checks who shares a scratch archive: successive leases on one thread get the same one, set up
 * anew each time, another thread gets its own, and a second lease while one is held aborts.
 */
#include "search/internal/cell_archive_slot.hpp"
#include "archive_settings.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace mrv::search {
namespace {

using search_fixture::archive_settings;

TEST(ScratchArchiveLease, OneArchivePerThreadKeptAcrossChunks) {
    const SearchSettings s = archive_settings(1, 1);
    CellArchive* first = nullptr;
    {
        ScratchArchiveLease lease(1440, s, 1);
        first = &lease.archive();
        // 1440 sectors to the circle are 0.25 degrees wide, so 880 span 220 degrees; at 360, the
        // same span takes 220.
        EXPECT_EQ(lease.archive().sectors(), 880u);
    }
    {
        ScratchArchiveLease lease(360, s, 3);  // set up again for the next stage
        EXPECT_EQ(&lease.archive(), first);
        EXPECT_EQ(lease.archive().sectors(), 220u);
        EXPECT_EQ(lease.archive().levels(), 3u);
    }
    CellArchive* other = nullptr;
    std::thread([&] {
        ScratchArchiveLease lease(1440, s, 1);
        other = &lease.archive();
    }).join();
    EXPECT_NE(other, first);
}

TEST(ScratchArchiveLeaseDeathTest, SecondBorrowOnOneThread) {
    EXPECT_DEATH(
        {
            ScratchArchiveLease lease(1440, archive_settings(1, 1), 1);
            ScratchArchiveLease again(1440, archive_settings(1, 1), 1);
        },
        "already borrowed");
}

}  // namespace
}  // namespace mrv::search
