/*
 * Has four threads insert and read through one SharedCatalogue, whose with() passes the catalogue
 * to a callback and returns the callback's result. Each thread writes its own leads, so the final
 * count shows whether an insert was lost.
 */
#include "fetch/shared_catalogue.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(SharedCatalogue, ThreadsTakeTurnsOnOneConnection) {
    test_support::TempDir tmp("mrv-fetch");
    auto opened = Catalogue::open(catalogue_path(tmp.path()));
    ASSERT_TRUE(opened) << opened.error().chain();
    SharedCatalogue shared(std::move(*opened));
    const sys_seconds cycle = sys_days{2025y / 6 / 1};

    constexpr int kThreads = 4, kRows = 50;
    {
        // The threads join when this vector is destroyed at the end of the block, so the count
        // below runs after the last insert.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied because the loop goes on changing it while the thread runs.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRows; ++i) {
                    // Leads do not overlap between threads: row 7 of thread 2 is lead 2 * 50 + 7 =
                    // 107, and together they cover 0 to 199.
                    const MessageRow r{.model = "gfs",
                                       .product = "0p25",
                                       .cycle = cycle,
                                       .lead_h = static_cast<std::uint32_t>(t * kRows + i),
                                       .variable = "UGRD",
                                       .level = "10 m above ground",
                                       .path = "p",
                                       .bytes = 1,
                                       .source = "aws",
                                       .msg_num = 1,
                                       .offset = 0,
                                       .fetched_at = cycle};
                    auto inserted = shared.with([&](Catalogue& c) { return c.insert(r); });
                    EXPECT_TRUE(inserted) << inserted.error().chain();
                    auto leads = shared.with([&](Catalogue& c) { return c.leads("gfs", "0p25", cycle); });
                    EXPECT_TRUE(leads) << leads.error().chain();
                }
            });
        }
    }
    auto leads = shared.with([&](Catalogue& c) { return c.leads("gfs", "0p25", cycle); });
    ASSERT_TRUE(leads);
    EXPECT_EQ(leads->size(), std::size_t{kThreads * kRows});
}

}  // namespace
}  // namespace mrv::fetch
