/*
 * Checks the points of a sail programme and turns them into the opening setting and a list of
 * timed orders. check_sail_points walks them once in order, carrying the previous time along, so
 * the orders come out sorted without a sort. The first point is the setting at the start, and each
 * later one becomes an order with its own time. Refusals name the point by its index, counted from
 * 0.
 */
#include "api/routes/sail_points.hpp"

#include <chrono>
#include <cmath>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/time_text.hpp"
#include "base/unicode_trim.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"
#include "geometry/wrap.hpp"

namespace mrv::api {
namespace {

std::string joined_names(boat::Options options) {
    std::string out;
    for (std::string_view name : boat::option_names(options)) {
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

// 0 no change, 8 auto, else the sail the options allow.
http::ApiResult<std::uint8_t> point_sail(std::size_t i, const std::optional<std::string>& text, std::uint8_t options) {
    // Missing and blank text both mean no change. A known sail can still be refused when the
    // boat's options do not allow it, and the message then lists the options it needs.
    if (!text) return std::uint8_t{0};
    const std::string_view t = trim_unicode(*text);
    if (t.empty()) return std::uint8_t{0};
    if (t == "auto") return search::kSailModeAuto;
    const std::optional<boat::Sail> sail = boat::parse_sail(t);
    if (!sail) return std::unexpected(http::bad_request(fmt::format("point {}: unknown sail {}", i, t)));
    if ((boat::allowed_sails(options) & boat::sail_bit(*sail)) == 0) {
        return std::unexpected(
            http::bad_request(fmt::format("point {}: the {} needs the {} option", i, boat::sail_label(*sail),
                                          joined_names(boat::sail_required_options(*sail)))));
    }
    return boat::sail_id(*sail);
}

// Used for the refusal text only; a time that cannot be turned into an instant shows as "?".
std::string seconds_text(double t) {
    const auto at = instant_of_seconds(t);
    if (!at) return "?";
    return fmt::format("{:%Y-%m-%d %H:%M:%S} UTC", std::chrono::floor<std::chrono::seconds>(*at));
}

}  // namespace

http::ApiResult<SailProgramme> check_sail_points(std::span<const PointBody> points, std::uint8_t options, double start,
                                                 double end, Instant now) {
    if (points.size() > kMaxSailPoints) {
        return std::unexpected(http::bad_request(fmt::format("{} points: at most {}", points.size(), kMaxSailPoints)));
    }
    SailProgramme out;
    double previous = start;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointBody& p = points[i];
        const auto one_of = [i] {
            return std::unexpected(
                http::bad_request(fmt::format("point {}: one of twa (\u2212180 to 180) or heading", i)));
        };
        search::OrderKind kind = search::OrderKind::twa;
        double value = 0;
        if (p.twa) {
            // The range is tested before wrapping, so 190 is refused and not folded to -170.
            // Giving a heading as well is refused too.
            if (!(std::isfinite(*p.twa) && std::fabs(*p.twa) <= 180) || p.heading) return one_of();
            value = geometry::wrap180(*p.twa);
            // -180 and 180 are the same angle, and this leaves one form of it, 180.
            if (value == -180) value = 180;
        } else {
            if (!p.heading || !std::isfinite(*p.heading)) return one_of();
            kind = search::OrderKind::heading;
            // A heading has no range check: any finite value is folded, so 370 becomes 10.
            value = geometry::wrap360(*p.heading);
        }
        auto sail = point_sail(i, p.sail, options);
        if (!sail) return std::unexpected(std::move(sail.error()));
        // The first point applies from the start, so its time is not read even if given.
        if (i == 0) {
            out.first_kind = kind;
            out.first_value = value;
            if (p.sail) out.first_sail = *sail;
            continue;
        }
        if (!p.time) return std::unexpected(http::bad_request(fmt::format("point {}: its time", i)));
        auto at = parse_time_param(*p.time, now);
        if (!at) return std::unexpected(std::move(at.error()));
        const double t = seconds_of(*at);
        // Equal times pass, with a microsecond of slack for rounding, but the end itself does not.
        // For a start of 1000 and an end of 4600, 1000 is accepted and 4600 refused.
        if (!(previous - 0.000001 <= t && t < end)) {
            return std::unexpected(http::bad_request(
                fmt::format("point {} at {}: after the one before, before the end", i, seconds_text(t))));
        }
        previous = t;
        out.orders.push_back({kind, value, t, *sail});
    }
    if (points.empty()) return std::unexpected(http::bad_request("one point at least: the setting at the start"));
    return out;
}

}  // namespace mrv::api
