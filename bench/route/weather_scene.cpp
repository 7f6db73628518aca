#include "bench/route/weather_scene.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "fetch/catalogue.hpp"
#include "fetch/wind_catalogue.hpp"
#include "grib_writer.hpp"
#include "wind/run_loading.hpp"
#include "wind/run_messages.hpp"

namespace mrv::bench {
namespace {

namespace fs = std::filesystem;

constexpr long kNi = 1440;
constexpr long kNj = 721;
constexpr const char* kDoneMark = "written";
constexpr double kRad = std::numbers::pi / 180.0;

std::vector<std::uint32_t> gfs_leads() {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h = 0; h <= 120; ++h) out.push_back(h);
    for (std::uint32_t h = 123; h <= 384; h += 3) out.push_back(h);
    return out;
}

double bump(double x, double centre, double width) {
    const double z = (x - centre) / width;
    return std::exp(-z * z);
}

struct Vortex {
    double lat;
    double lon;
    double radius;  // degrees
    double speed;  // m/s, the strongest tangential wind
    double pressure;  // Pa at the centre, relative
    double spin;  // +1 anticlockwise seen from above
};

// The weather systems at a time: each subtropical ocean's high, and lows born every 40 h at
// 60 degrees of longitude apart, moving east-north-east for six days.
std::vector<Vortex> systems(double hours) {
    std::vector<Vortex> out;
    // Highs (clockwise in the north): Azores, Pacific, and their southern sisters.
    const double drift = 3.0 * std::sin(hours / 60.0);
    for (double lon : {-35.0, -140.0, 80.0}) {
        out.push_back({34.0 + drift * 0.3, lon + drift, 14.0, 7.0, 1800.0, -1.0});
        out.push_back({-32.0, lon + 20.0 + drift, 14.0, 7.0, 1800.0, 1.0});
    }
    // Lows: born at 42 N or 45 S, moving 11 degrees of longitude and 1.5 of latitude a day.
    for (int born = -6; born <= 10; ++born) {
        const double birth = born * 40.0;
        const double age = hours - birth;
        if (age < 0.0 || age > 144.0) continue;
        const double strength = std::sin(std::numbers::pi * age / 144.0);
        for (int k = 0; k < 6; ++k) {
            const double lon0 = -75.0 + 60.0 * k + 17.0 * born;
            const double lon = lon0 + 11.0 * age / 24.0;
            out.push_back({42.0 + 1.5 * age / 24.0 + 3.0 * std::sin(born), lon, 7.0, 6.0 + 12.0 * strength,
                           -2500.0 * strength, 1.0});
            out.push_back({-45.0 - 1.5 * age / 24.0, lon + 30.0, 7.0, 6.0 + 12.0 * strength, -2500.0 * strength, -1.0});
        }
    }
    return out;
}

struct Weather {
    double u;  // m/s towards the east
    double v;  // m/s towards the north
    double msl;  // Pa
};

Weather weather_at(double lat, double lon, const std::vector<Vortex>& vortices) {
    const double a = std::fabs(lat);
    const double hemi = lat >= 0.0 ? 1.0 : -1.0;
    // Calms near the equator, trades, horse latitudes, westerlies, polar easterlies.
    Weather w;
    w.u = -8.0 * bump(a, 15.0, 9.0) + 10.0 * bump(a, 48.0, 10.0) - 2.0 * bump(a, 0.0, 4.0) - 3.0 * bump(a, 75.0, 8.0);
    w.v = hemi * (-3.5 * bump(a, 15.0, 9.0) + 2.0 * bump(a, 48.0, 10.0));
    w.msl = 101300.0 + 800.0 * bump(a, 32.0, 10.0) - 1200.0 * bump(a, 60.0, 10.0);
    const double c = std::cos(lat * kRad);
    for (const Vortex& x : vortices) {
        double dlon = std::remainder(lon - x.lon, 360.0);
        const double dx = dlon * c;
        const double dy = lat - x.lat;
        const double r2 = (dx * dx + dy * dy) / (x.radius * x.radius);
        if (r2 > 16.0) continue;
        const double r = std::sqrt(r2);
        const double vt = x.speed * r * std::exp(0.5 * (1.0 - r2));
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > 1e-9) {
            w.u += -x.spin * vt * dy / d;
            w.v += x.spin * vt * dx / d;
        }
        w.msl += x.pressure * std::exp(-0.5 * r2);
    }
    return w;
}

struct Message {
    std::uint32_t lead;
    const char* variable;
    const char* level;
    int category, number, surface;
};

std::string relative_path(const Message& m) {
    return fmt::format("archive/gfs/20260910_00/f{:03}/{}.grib2", m.lead, m.variable);
}

// The three messages of a lead, written together from one pass over the grid.
Result<void> write_lead(const fs::path& dir, std::uint32_t lead) {
    const std::vector<Vortex> vortices = systems(lead);
    std::vector<double> u(kNi * kNj), v(kNi * kNj), msl(kNi * kNj);
    for (long r = 0; r < kNj; ++r) {
        const double lat = 90.0 - 0.25 * double(r);
        for (long c = 0; c < kNi; ++c) {
            const double lon = std::remainder(0.25 * double(c), 360.0);
            const Weather w = weather_at(lat, lon, vortices);
            u[r * kNi + c] = w.u;
            v[r * kNi + c] = w.v;
            msl[r * kNi + c] = w.msl;
        }
    }
    const Message messages[] = {{lead, "UGRD", "10 m above ground", 2, 2, 103},
                                {lead, "VGRD", "10 m above ground", 2, 3, 103},
                                {lead, "PRMSL", "mean sea level", 3, 1, 101}};
    std::vector<double>* values[] = {&u, &v, &msl};
    for (int i = 0; i < 3; ++i) {
        const Message& m = messages[i];
        grib_writer::MessageSpec s;
        s.reference = {2026, 9, 10, 0, 0, 0};
        s.forecast_time = m.lead;
        s.ni = kNi, s.nj = kNj, s.di = s.dj = 0.25, s.la1 = 90, s.lo1 = 0;
        s.category = m.category, s.number = m.number, s.surface = m.surface;
        if (m.surface == 101) s.level_value.reset();
        s.packing = grib_writer::Packing::complex;
        s.bits_per_value = 12;
        s.values = std::move(*values[i]);
        const fs::path path = dir / relative_path(m);
        fs::create_directories(path.parent_path());
        if (auto w = grib_writer::write_file(s, path); !w) return w;
    }
    return {};
}

}  // namespace

bool ensure_weather(const fs::path& dir) {
    if (fs::exists(dir / kDoneMark)) return true;
    std::printf("writing the scene's 627 messages into %s (once)\n", dir.c_str());
    std::fflush(stdout);
    fs::remove_all(dir);
    const std::vector<std::uint32_t> leads = gfs_leads();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    {
        std::vector<std::jthread> writers;
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
            writers.emplace_back([&] {
                for (std::size_t i; (i = next++) < leads.size() && !failed;) {
                    if (auto r = write_lead(dir, leads[i]); !r) {
                        std::fprintf(stderr, "%s\n", r.error().chain().c_str());
                        failed = true;
                    }
                }
            });
        }
    }
    if (failed) return false;
    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(dir));
    if (!catalogue) {
        std::fprintf(stderr, "%s\n", catalogue.error().chain().c_str());
        return false;
    }
    for (std::uint32_t lead : leads) {
        const Message messages[] = {{lead, "UGRD", "10 m above ground", 2, 2, 103},
                                    {lead, "VGRD", "10 m above ground", 2, 3, 103},
                                    {lead, "PRMSL", "mean sea level", 3, 1, 101}};
        for (const Message& m : messages) {
            fetch::MessageRow row{.model = "gfs",
                                  .product = "0p25",
                                  .cycle = kSceneCycle,
                                  .lead_h = m.lead,
                                  .variable = m.variable,
                                  .level = m.level,
                                  .path = relative_path(m),
                                  .bytes = fs::file_size(dir / relative_path(m)),
                                  .source = "bench",
                                  .msg_num = 1,
                                  .offset = 0,
                                  .fetched_at = kSceneCycle};
            if (auto r = catalogue->insert(row); !r) {
                std::fprintf(stderr, "%s\n", r.error().chain().c_str());
                return false;
            }
        }
    }
    std::ofstream(dir / kDoneMark) << "627 messages\n";
    return true;
}

wind::SharedRun load_weather(const fs::path& dir) {
    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(dir));
    if (!catalogue) {
        std::fprintf(stderr, "%s\n", catalogue.error().chain().c_str());
        return nullptr;
    }
    fetch::WindCatalogue view(*catalogue);
    auto messages = wind::run_messages(dir, view, view.gfs(), kSceneCycle);
    if (!messages) {
        std::fprintf(stderr, "%s\n", messages.error().chain().c_str());
        return nullptr;
    }
    auto run = wind::load_run(std::move(*messages));
    if (!run) {
        std::fprintf(stderr, "%s\n", run.error().chain().c_str());
        return nullptr;
    }
    return std::make_shared<const wind::Run>(std::move(*run));
}

}  // namespace mrv::bench
