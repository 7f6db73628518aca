#include "bench/route/weather_scene.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/gfs_messages.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/wind_catalogue.hpp"
#include "geometry/geodesy.hpp"
#include "wind/run_loading.hpp"
#include "wind/run_messages.hpp"

namespace mrv::bench {
namespace {

namespace fs = std::filesystem;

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
    const double c = std::cos(lat * geometry::kDegToRad);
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

// The three messages of a lead, written together from one pass over the grid.
Result<void> write_lead(const fs::path& dir, std::uint32_t lead) {
    const std::vector<Vortex> vortices = systems(lead);
    std::vector<double> u(kGfsNi * kGfsNj), v(kGfsNi * kGfsNj), msl(kGfsNi * kGfsNj);
    for (long r = 0; r < kGfsNj; ++r) {
        const double lat = 90.0 - 0.25 * double(r);
        for (long c = 0; c < kGfsNi; ++c) {
            const double lon = std::remainder(0.25 * double(c), 360.0);
            const Weather w = weather_at(lat, lon, vortices);
            const auto at = static_cast<std::size_t>(r * kGfsNi + c);
            u[at] = w.u;
            v[at] = w.v;
            msl[at] = w.msl;
        }
    }
    std::vector<double>* values[] = {&u, &v, &msl};
    const auto messages = gfs_lead_messages(lead);
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto w = write_gfs_message(dir, messages[i], std::move(*values[i])); !w) return w;
    }
    return {};
}

}  // namespace

bool ensure_weather(const fs::path& dir) {
    if (fs::exists(dir / kGfsDoneMark)) return true;
    std::printf("writing the scene's 627 messages into %s (once)\n", dir.c_str());
    std::fflush(stdout);
    fs::remove_all(dir);
    const std::vector<std::uint32_t> leads = gfs_leads();
    if (!run_on_every_processor(leads.size(), [&](std::size_t i) { return write_lead(dir, leads[i]); })) return false;
    return catalogue_gfs_messages(dir, gfs_run_messages());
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
