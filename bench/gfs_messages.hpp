#pragma once
// A GFS-shaped run at 0.25 degrees for the cycle of 2026-09-10 00 UTC as the benchmarks write
// it: 209 leads (hourly to 120 h, then every 3 h to 384 h), each with 10 m wind and sea-level
// pressure, complex-packed GRIB2 files at the archive's paths, recorded in a catalogue.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/error.hpp"
#include "fetch/catalogue.hpp"
#include "grib_writer.hpp"

namespace mrv::bench {

inline const std::chrono::sys_seconds kGfsCycle = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10);
constexpr long kGfsNi = 1440;
constexpr long kGfsNj = 721;
// Left beside the messages once they and their catalogue are whole.
constexpr const char* kGfsDoneMark = "written";

inline std::vector<std::uint32_t> gfs_leads() {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h = 0; h <= 120; ++h) out.push_back(h);
    for (std::uint32_t h = 123; h <= 384; h += 3) out.push_back(h);
    return out;
}

struct GfsMessage {
    std::uint32_t lead;
    const char* variable;
    const char* level;
    int category, number, surface;
};

// A lead's three messages: the wind's two components, then the pressure.
inline std::array<GfsMessage, 3> gfs_lead_messages(std::uint32_t lead) {
    return {{{lead, "UGRD", "10 m above ground", 2, 2, 103},
             {lead, "VGRD", "10 m above ground", 2, 3, 103},
             {lead, "PRMSL", "mean sea level", 3, 1, 101}}};
}

// Every lead's messages, lead by lead.
inline std::vector<GfsMessage> gfs_run_messages() {
    std::vector<GfsMessage> out;
    for (std::uint32_t lead : gfs_leads()) {
        for (const GfsMessage& m : gfs_lead_messages(lead)) out.push_back(m);
    }
    return out;
}

inline std::string gfs_relative_path(const GfsMessage& m) {
    return fmt::format("archive/gfs/20260910_00/f{:03}/{}.grib2", m.lead, m.variable);
}

// Writes a message's file under `dir`: `values` are kGfsNi x kGfsNj, rows from the north.
inline Result<void> write_gfs_message(const std::filesystem::path& dir, const GfsMessage& m,
                                      std::vector<double> values) {
    grib_writer::MessageRecipe s;
    s.reference = {2026, 9, 10, 0, 0, 0};
    s.forecast_time = m.lead;
    s.ni = kGfsNi, s.nj = kGfsNj, s.di = s.dj = 0.25, s.la1 = 90, s.lo1 = 0;
    s.category = m.category, s.number = m.number, s.surface = m.surface;
    if (m.surface == 101) s.level_value.reset();
    s.packing = grib_writer::Packing::complex;
    s.bits_per_value = 12;
    s.values = std::move(values);
    const std::filesystem::path path = dir / gfs_relative_path(m);
    std::filesystem::create_directories(path.parent_path());
    return grib_writer::write_file(s, path);
}

// Runs job(0) to job(count - 1) on every processor, until one fails; false if one did (its
// error printed).
inline bool run_on_every_processor(std::size_t count, const std::function<Result<void>(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
            workers.emplace_back([&] {
                for (std::size_t i; (i = next++) < count && !failed;) {
                    if (auto r = job(i); !r) {
                        std::fprintf(stderr, "%s\n", r.error().chain().c_str());
                        failed = true;
                    }
                }
            });
        }
    }
    return !failed;
}

// Records the written messages in the catalogue under `dir`, then leaves the mark that they
// are whole.
inline bool catalogue_gfs_messages(const std::filesystem::path& dir, const std::vector<GfsMessage>& messages) {
    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(dir));
    if (!catalogue) {
        std::fprintf(stderr, "%s\n", catalogue.error().chain().c_str());
        return false;
    }
    for (const GfsMessage& m : messages) {
        fetch::MessageRow row{.model = "gfs",
                              .product = "0p25",
                              .cycle = kGfsCycle,
                              .lead_h = m.lead,
                              .variable = m.variable,
                              .level = m.level,
                              .path = gfs_relative_path(m),
                              .bytes = std::filesystem::file_size(dir / gfs_relative_path(m)),
                              .source = "bench",
                              .msg_num = 1,
                              .offset = 0,
                              .fetched_at = kGfsCycle};
        if (auto r = catalogue->insert(row); !r) {
            std::fprintf(stderr, "%s\n", r.error().chain().c_str());
            return false;
        }
    }
    std::ofstream(dir / kGfsDoneMark) << messages.size() << " messages\n";
    return true;
}

}  // namespace mrv::bench
