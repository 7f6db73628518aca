// The wind store reads the real catalogue through this view: its answers must be the catalogue's,
// over one connection or a shared one.
#include "fetch/wind_catalogue.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "fetch/lead_hours.hpp"
#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

const sys_seconds kWindCycle = sys_days{2025y / 6 / 1};

// Path and size both carry the lead, so an answer shows which row it came from: lead 3 gives
// archive/f3 and 103 bytes.
MessageRow row(Cycle cycle, std::uint32_t lead, std::string variable, std::string level = "10 m above ground") {
    return {.model = "gfs",
            .product = "0p25",
            .cycle = cycle,
            .lead_h = lead,
            .variable = std::move(variable),
            .level = std::move(level),
            .path = "archive/f" + std::to_string(lead),
            .bytes = 100 + lead,
            .source = "aws",
            .msg_num = 1,
            .offset = 0,
            .fetched_at = cycle};
}

// Takes the interface, so the same expectations run against either kind of connection. They depend
// on the five rows the test below inserts.
void check_view(wind::MessageCatalogue& view) {
    auto found = view.lookup("gfs", "0p25", kWindCycle, 3, "VGRD", "10 m above ground");
    ASSERT_TRUE(found) << found.error().chain();
    EXPECT_EQ(*found, (wind::MessageFile{"archive/f3", 103}));
    // A row that does not exist is a successful lookup with an empty result, so the call and its
    // content are checked separately.
    auto absent = view.lookup("gfs", "0p25", kWindCycle, 3, "VGRD", "80 m above ground");
    ASSERT_TRUE(absent) << absent.error().chain();
    EXPECT_FALSE(*absent);

    auto leads = view.leads("gfs", "0p25", kWindCycle);
    ASSERT_TRUE(leads) << leads.error().chain();
    // Leads come in ascending order with their variables sorted by name, although the rows were
    // inserted in another order. The row of the next cycle does not show up here.
    EXPECT_EQ(*leads, (std::vector<wind::CataloguedLead>{{0, {"PRMSL", "UGRD"}}, {3, {"UGRD", "VGRD"}}}));

    // The inventory spans cycles, so it also has the row six hours later, after those of the first
    // cycle.
    auto inventory = view.inventory("gfs", "0p25");
    ASSERT_TRUE(inventory) << inventory.error().chain();
    EXPECT_EQ(*inventory, (std::vector<wind::InventoryRow>{{kWindCycle, 0, "PRMSL", "mean sea level"},
                                                           {kWindCycle, 0, "UGRD", "10 m above ground"},
                                                           {kWindCycle, 3, "UGRD", "10 m above ground"},
                                                           {kWindCycle, 3, "VGRD", "10 m above ground"},
                                                           {kWindCycle + 6h, 0, "UGRD", "10 m above ground"}}));

    EXPECT_TRUE(view.known_variable("PRMSL", "mean sea level"));
    EXPECT_FALSE(view.known_variable("UGRD", "80 m above ground"));
    const wind::WindModel gfs = view.gfs();
    EXPECT_EQ(gfs.id, "gfs");
    EXPECT_EQ(gfs.product, "0p25");
    ASSERT_NE(gfs.lead_hours, nullptr);
    // The list is copied into the view's own container type so that the two can be compared.
    const LeadList want = gfs_lead_hours(6);
    EXPECT_EQ(gfs.lead_hours(6), wind::LeadHours(want.begin(), want.end()));
}

TEST(WindCatalogue, AnswersAsTheCatalogueOverOneConnectionOrAShared) {
    test_support::TempDir tmp("mrv-fetch");
    auto opened = Catalogue::open(catalogue_path(tmp.path()));
    ASSERT_TRUE(opened) << opened.error().chain();
    // The rows go in out of order on purpose. Sorted answers then have to come from the catalogue
    // or the view, not from the order of insertion.
    for (const MessageRow& r : {row(kWindCycle, 3, "VGRD"), row(kWindCycle, 0, "UGRD"), row(kWindCycle, 3, "UGRD"),
                                row(kWindCycle, 0, "PRMSL", "mean sea level"), row(kWindCycle + 6h, 0, "UGRD")}) {
        ASSERT_TRUE(opened->insert(r));
    }
    {
        SCOPED_TRACE("one connection");
        WindCatalogue plain(*opened);
        check_view(plain);
    }
    // The move empties opened, so the view built on it was confined to the block above and is gone
    // by now.
    SharedCatalogue shared(std::move(*opened));
    SCOPED_TRACE("a shared connection");
    WindCatalogue view(shared);
    check_view(view);
}

}  // namespace
}  // namespace mrv::fetch
