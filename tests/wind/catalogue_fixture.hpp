#pragma once
// A data directory in a fresh temporary folder with a catalogue held in memory, and GRIB2 files
// written through ecCodes for the messages recorded in it.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include "base/log_capture.hpp"
#include "fake_catalogue.hpp"
#include "grib_writer.hpp"
#include "support/temp_dir.hpp"
#include "wind/utc_time.hpp"

namespace mrv::wind::fixture {

using namespace std::chrono;

inline UtcTime cycle_at(int day, int hour) { return sys_days(year(2026) / 9 / day) + hours(hour); }

// What the fields of a message look like.
struct Shape {
    long ni = 12, nj = 7;
    double step = 30;
    grib_writer::Packing packing = grib_writer::Packing::simple;
};

inline std::string level_of(std::string_view variable) {
    return variable == "PRMSL" ? "mean sea level" : "10 m above ground";
}

class DataDir {
public:
    const std::filesystem::path& dir() const { return dir_.path(); }
    FakeCatalogue& view() { return catalogue_; }

    // The path, relative to the data directory, of a message's file.
    static std::string relative(UtcTime cycle, std::uint32_t lead, std::string_view variable) {
        return fmt::format("archive/gfs/{}/f{:03}/{}.grib2", cycle_text(cycle), lead, variable);
    }

    // Records a message without writing its file.
    void record(UtcTime cycle, std::uint32_t lead, std::string_view variable, std::string level = "",
                std::string model = "gfs", std::string product = "0p25") {
        catalogue_.insert({.model = std::move(model),
                           .product = std::move(product),
                           .cycle = cycle,
                           .lead = lead,
                           .variable = std::string(variable),
                           .level = level.empty() ? level_of(variable) : std::move(level),
                           .path = relative(cycle, lead, variable),
                           .bytes = 1});
    }

    // Writes a message's file (a smooth field that differs by lead and variable) and records it.
    void add(UtcTime cycle, std::uint32_t lead, std::string_view variable, Shape shape = {}) {
        grib_writer::MessageRecipe s;
        const year_month_day date(floor<days>(cycle));
        s.reference = {int(date.year()),
                       int(unsigned(date.month())),
                       int(unsigned(date.day())),
                       int(duration_cast<hours>(cycle - floor<days>(cycle)).count()),
                       0,
                       0};
        s.forecast_time = lead;
        s.ni = shape.ni, s.nj = shape.nj, s.di = s.dj = shape.step;
        s.la1 = 90, s.lo1 = 0;
        s.packing = shape.packing;
        double base = 0;
        if (variable == "UGRD") s.number = 2;
        if (variable == "VGRD") s.number = 3;
        if (variable == "PRMSL") {
            s.category = 3, s.number = 1, s.surface = 101, s.level_value.reset();
            base = 101000;
        }
        s.values = grib_writer::wavy_values(shape.ni, shape.nj, 12, double(lead) + double(s.number));
        for (double& x : s.values) x += base;
        const auto path = dir() / relative(cycle, lead, variable);
        std::filesystem::create_directories(path.parent_path());
        auto r = grib_writer::write_file(s, path);
        if (!r) ADD_FAILURE() << r.error().chain();
        record(cycle, lead, variable);
    }

    // Every listed lead with wind, and pressure when asked.
    void add_leads(UtcTime cycle, std::initializer_list<std::uint32_t> leads, bool msl = true, Shape shape = {}) {
        for (std::uint32_t lead : leads) {
            add(cycle, lead, "UGRD", shape);
            add(cycle, lead, "VGRD", shape);
            if (msl) add(cycle, lead, "PRMSL", shape);
        }
    }

    std::filesystem::path file(UtcTime cycle, std::uint32_t lead, std::string_view variable) const {
        return dir() / relative(cycle, lead, variable);
    }

private:
    test_support::TempDir dir_{"mrv-wind"};
    FakeCatalogue catalogue_;
};

using mrv::testing_support::LogCapture;

}  // namespace mrv::wind::fixture
