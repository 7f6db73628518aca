/*
 * Builds the surroundings of a RunLookup for tests. LookupData owns a temporary directory, the
 * catalogue in it, the stores and their locks; a test first adds catalogue rows, with or without
 * real files, then asks lookup() for an object over those parts. Two clocks move separately:
 * set_now changes the present the lookup sees, advance the monotonic time of the others' cache.
 * Free helpers turn hours after kDay into cycles and instants, and make runs in memory that need
 * no files.
 */
#pragma once
// What the run lookup reads, made for a test: a data directory with a real SQLite catalogue
// and GRIB2 files written through ecCodes, a GFS run store, the other models' cache with a
// clock the test moves, and a fixed present.
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "api/weather/others_cache.hpp"
#include "api/weather/run_lookup.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/model.hpp"
#include "fetch/shared_catalogue.hpp"
#include "grib_writer.hpp"
#include "support/fetch_shorthand.hpp"
#include "wind/run.hpp"
#include "wind/wind_store.hpp"

namespace mrv::api::testing_support {

using namespace std::chrono;

inline const fetch::Cycle kDay = sys_days(year(2026) / 9 / 10);

inline fetch::Cycle cycle_at(int hours_after_day) { return kDay + hours(hours_after_day); }
// Seconds since 1970 of a time some hours after 2026-09-10 00:00 UTC.
inline double at(double hours_after_day) { return double(kDay.time_since_epoch().count()) + hours_after_day * 3600; }
// Parts of an hour are allowed: instant_at(13.5) is 13:30 UTC on kDay.
inline Instant instant_at(double hours_after_day) {
    return Instant(duration_cast<nanoseconds>(duration<double>(at(hours_after_day))));
}

using test_support::every;
using test_support::model;

// A run made in memory on a small grid, a west wind of 15 kt everywhere.
inline wind::SharedRun memory_run(fetch::Cycle cycle, std::vector<std::uint32_t> leads, std::string model = "gfs",
                                  wind::LatLonGrid grid = {4, 3, 10, 0, 1, 1}) {
    // Counted before leads is moved into the call below. Each array needs one value for each lead
    // at each grid point: two leads on 12 points make 24.
    const std::size_t n = leads.size() * grid.points();
    // The eastward component is 1500 for 15 kt, so speeds are in hundredths of a knot; it is
    // positive because a west wind blows towards the east.
    auto run = wind::check_leads(cycle, grid, std::move(leads), std::vector<std::int16_t>(n, 1500),
                                 std::vector<std::int16_t>(n, 0), std::vector<std::int16_t>(n, 1325));
    if (!run) throw std::runtime_error(run.error().chain());
    // The name must be set here, as the run is const once shared.
    run->model = std::move(model);
    return std::make_shared<const wind::Run>(std::move(*run));
}

class LookupData {
public:
    // The cache's clock captures this and reads monotonic_ on each call, so advance() takes effect
    // without touching the cache. It also ties the cache to this object's address, which is why
    // copying is deleted.
    explicit LookupData(OthersCache::DecodeFn decode = nullptr)
        : others_([this] { return monotonic_; }, std::move(decode)) {
        // mkdtemp replaces the six X's in place and creates the directory, so it needs a writable
        // string that is copied to dir_ only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "mrv-api-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        dir_ = pattern;
        auto c = fetch::Catalogue::open(fetch::catalogue_path(dir_));
        if (!c) throw std::runtime_error(c.error().chain());
        catalogue_.emplace(std::move(*c));
    }
    LookupData(const LookupData&) = delete;
    LookupData& operator=(const LookupData&) = delete;
    ~LookupData() {
        // The catalogue is released before its directory is removed, and remove_all takes an error
        // code so that the destructor does not throw.
        catalogue_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The present is passed as a function on this object: a later set_now() also reaches lookups
    // already made, and the fixture must outlive them.
    RunLookup lookup() {
        return {dir_, *catalogue_, runs_lock_, store_, others_lock_, others_, [this] { return now_; }};
    }

    const std::filesystem::path& dir() const { return dir_; }
    wind::WindStore& store() { return store_; }
    OthersCache& others() { return others_; }
    const NamedMutex& others_lock() { return others_lock_; }
    void set_now(Instant now) { now_ = now; }
    void advance(std::chrono::duration<double> by) { monotonic_ += duration_cast<OthersCache::Clock::duration>(by); }

    // A catalogue row without its file.
    void record(std::string_view model, fetch::Cycle cycle, std::uint32_t lead, std::string_view variable) {
        // The row has the path the file would have, so write_message can share it, but with record
        // alone nothing exists there. The fetch time is the cycle itself.
        fetch::MessageRow row{.model = std::string(model),
                              .product = std::string(product_of(model)),
                              .cycle = cycle,
                              .lead_h = lead,
                              .variable = std::string(variable),
                              .level = variable == "PRMSL" ? "mean sea level" : "10 m above ground",
                              .path = relative(model, cycle, lead, variable),
                              .bytes = 1,
                              .source = "test",
                              .msg_num = 1,
                              .offset = 0,
                              .fetched_at = cycle};
        catalogue_->with([&](fetch::Catalogue& c) {
            auto r = c.insert(row);
            if (!r) ADD_FAILURE() << r.error().chain();
        });
    }

    // Wind components and pressure of each lead, each written as a GRIB2 file on a 30° grid and
    // catalogued.
    void write_run(std::string_view model, fetch::Cycle cycle, const std::vector<std::uint32_t>& leads) {
        for (std::uint32_t lead : leads) {
            for (std::string_view variable : {"UGRD", "VGRD", "PRMSL"}) write_message(model, cycle, lead, variable);
        }
    }
    // Only the catalogue rows of a run's leads: enough for the cycle choices.
    void record_run(std::string_view model, fetch::Cycle cycle, const std::vector<std::uint32_t>& leads) {
        for (std::uint32_t lead : leads) {
            for (std::string_view variable : {"UGRD", "VGRD", "PRMSL"}) record(model, cycle, lead, variable);
        }
    }

    // Makes every later catalogue read fail, as a damaged catalogue would.
    void break_catalogue() {
        // A second connection to the same file drops the table, so the catalogue object stays open
        // and only its queries fail.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(fetch::catalogue_path(dir_).c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, "DROP TABLE messages", nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        // sqlite3_free accepts null, which message still is when the statement succeeded.
        sqlite3_free(message);
        sqlite3_close(db);
    }

private:
    // Takes the model's first product. The id must be a known one, as the result of the search is
    // dereferenced unchecked.
    static std::string_view product_of(std::string_view model) { return fetch::model_by_id(model)->products.front(); }
    // One place forms the path for both the row and the file, so they agree. Lead 6 of UGRD ends
    // in f006/UGRD.grib2.
    static std::string relative(std::string_view model, fetch::Cycle cycle, std::uint32_t lead,
                                std::string_view variable) {
        return fmt::format("archive/{}/{}/f{:03}/{}.grib2", model, cycle_text(cycle), lead, variable);
    }

    void write_message(std::string_view model, fetch::Cycle cycle, std::uint32_t lead, std::string_view variable) {
        grib_writer::MessageRecipe s;
        const year_month_day date(floor<days>(cycle));
        // The cycle is split into its date and the hours since midnight: cycle_at(12) gives 2026,
        // 9, 10, 12, 0, 0.
        s.reference = {int(date.year()),
                       int(unsigned(date.month())),
                       int(unsigned(date.day())),
                       int(duration_cast<hours>(cycle - floor<days>(cycle)).count()),
                       0,
                       0};
        s.forecast_time = lead;
        // Twelve columns of 30° go once round the globe, and seven rows from 90° down reach -90°,
        // so any position lies within the grid.
        s.ni = 12, s.nj = 7, s.di = s.dj = 30;
        s.la1 = 90, s.lo1 = 0;
        double base = 0;
        if (variable == "UGRD") s.number = 2;
        if (variable == "VGRD") s.number = 3;
        if (variable == "PRMSL") {
            // In GRIB2 this is pressure reduced to mean sea level, a surface without a height, so
            // the level value is cleared. The base lifts the waves to about 101000 Pa.
            s.category = 3, s.number = 1, s.surface = 101, s.level_value.reset();
            base = 101000;
        }
        // The last argument varies with lead and parameter, so it must follow the choice of number
        // above: at lead 6 it is 8 for UGRD, 9 for VGRD and 7 for PRMSL, which keeps a lead's
        // three fields apart.
        s.values = grib_writer::wavy_values(s.ni, s.nj, 12, double(lead) + double(s.number));
        for (double& x : s.values) x += base;
        const auto path = dir_ / relative(model, cycle, lead, variable);
        std::filesystem::create_directories(path.parent_path());
        auto r = grib_writer::write_file(s, path);
        if (!r) ADD_FAILURE() << r.error().chain();
        // The row is added even if writing failed, but that failure has already been reported.
        record(model, cycle, lead, variable);
    }

    std::filesystem::path dir_;
    std::optional<fetch::SharedCatalogue> catalogue_;
    NamedSharedMutex runs_lock_{"runs lock"};
    wind::WindStore store_{hours(6)};
    NamedMutex others_lock_{"others lock"};
    // Declared before others_, whose clock reads it, so it is initialised first.
    OthersCache::Clock::time_point monotonic_{};
    OthersCache others_;
    // 13:00 UTC on kDay unless a test calls set_now().
    Instant now_ = instant_at(13);
};

}  // namespace mrv::api::testing_support
