#pragma once
// A data directory for display fields: a real SQLite catalogue and GRIB2 files written through
// ecCodes on a small grid, with runs made in memory on the same grid.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetch/catalogue.hpp"
#include "fetch/model.hpp"
#include "fetch/shared_catalogue.hpp"
#include "fetch/variable.hpp"
#include "grib_writer.hpp"
#include "support/temp_dir.hpp"
#include "wind/run.hpp"

namespace mrv::test_support {

inline const fetch::Cycle kFieldCycle = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10) + std::chrono::hours(6);

// Four columns by three rows: 10°N to 8°N, 0° to 3°E.
inline const wind::LatLonGrid kFieldGrid{4, 3, 10, 0, 1, 1};

inline wind::SharedRun field_run(std::string model, std::vector<std::uint32_t> leads,
                                 wind::LatLonGrid grid = kFieldGrid, bool pressure = true) {
    const std::size_t n = leads.size() * grid.points();
    std::optional<std::vector<std::int16_t>> msl;
    if (pressure) msl = std::vector<std::int16_t>(n, 1325);
    auto run = wind::check_leads(kFieldCycle, grid, std::move(leads), std::vector<std::int16_t>(n, 1500),
                                 std::vector<std::int16_t>(n, 0), std::move(msl));
    if (!run) throw std::runtime_error(run.error().chain());
    run->model = std::move(model);
    return std::make_shared<const wind::Run>(std::move(*run));
}

class FieldData {
public:
    FieldData() {
        auto c = fetch::Catalogue::open(fetch::catalogue_path(dir()));
        if (!c) throw std::runtime_error(c.error().chain());
        catalogue_.emplace(std::move(*c));
    }

    const std::filesystem::path& dir() const { return dir_.path(); }
    fetch::SharedCatalogue& shared() { return *catalogue_; }

    // Writes one message of the variable (by key) at the lead, every value `value`, and
    // catalogues it. `recipe` tunes the message (another grid, another reference time).
    void write(std::string_view model_id, std::uint32_t lead, std::string_view key, double value,
               grib_writer::MessageRecipe recipe = base_recipe()) {
        const auto variable = fetch::variable_by_key(key);
        if (!variable) throw std::runtime_error("unknown key");
        const fetch::Model* model = fetch::model_by_id(model_id);
        recipe.forecast_time = lead;
        if (recipe.values.empty()) recipe.values.assign(std::size_t(recipe.ni * recipe.nj), value);
        const std::string relative =
            std::string(model_id) + "/" + std::string(variable->alias) + "-" + std::to_string(lead) + ".grib2";
        std::filesystem::create_directories((dir() / relative).parent_path());
        auto written = grib_writer::write_file(recipe, dir() / relative);
        if (!written) ADD_FAILURE() << written.error().chain();
        fetch::MessageRow row{.model = std::string(model_id),
                              .product = std::string(model->products.front()),
                              .cycle = kFieldCycle,
                              .lead_h = lead,
                              .variable = std::string(variable->grib_name),
                              .level = std::string(variable->level),
                              .path = relative,
                              .bytes = 1,
                              .source = "test",
                              .msg_num = 1,
                              .offset = 0,
                              .fetched_at = kFieldCycle};
        catalogue_->with([&](fetch::Catalogue& c) {
            auto r = c.insert(row);
            if (!r) ADD_FAILURE() << r.error().chain();
        });
    }

    // A message on kFieldGrid at the fixture's cycle; a constant field decodes to its value as
    // a 32-bit float exactly.
    static grib_writer::MessageRecipe base_recipe() {
        grib_writer::MessageRecipe recipe;
        recipe.ni = 4;
        recipe.nj = 3;
        recipe.la1 = 10;
        recipe.lo1 = 0;
        recipe.di = 1;
        recipe.dj = 1;
        return recipe;
    }

private:
    test_support::TempDir dir_{"mrv-fields"};
    std::optional<fetch::SharedCatalogue> catalogue_;  // closed before its folder is removed
};

}  // namespace mrv::test_support
