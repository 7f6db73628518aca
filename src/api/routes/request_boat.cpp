/*
 * Turns the boat fields of a request into a checked RequestBoat, makes from it the state a search
 * starts in, and tests points against the latitude limits, the land and a model's box. Failures
 * are returned as API errors: request_boat stops at the first bad field, and the three checks
 * return an empty optional when the point passes. boat_start takes the sail and tack as they
 * stand, so request_boat has to have accepted them first.
 */
#include "api/routes/request_boat.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "api/routes/parse_side.hpp"
#include "base/text_forms.hpp"
#include "base/unicode_trim.hpp"
#include "boat/sail.hpp"
#include "land/land_index.hpp"

namespace mrv::api {
namespace {

// The text trimmed; none when it leaves the choice to the search (empty or exactly "auto").
std::optional<std::string_view> fixed_choice(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string_view t = trim_unicode(*text);
    // The match is exact, so "Auto" is not a free choice: it goes on to the sail or tack parser as
    // a name.
    if (t.empty() || t == "auto") return std::nullopt;
    return t;
}

}  // namespace

http::ApiResult<RequestBoat> request_boat(const boat::Rules& rules, const RequestBoatParams& p) {
    RequestBoat out;
    out.boat = boat::boat_by_id(rules, p.boat);
    if (!out.boat) {
        return std::unexpected(
            http::not_found(fmt::format("no boat {} in the rules (GET /api/boats lists them)", p.boat)));
    }
    auto options = boat::parse_options(p.options);
    if (!options) return std::unexpected(http::bad_request(options.error().message()));
    // Set before the sail is read, because allowed_sails below works from out.options.
    out.options = *options;

    if (const auto sail_text = fixed_choice(p.sail)) {
        const std::optional<boat::Sail> sail = boat::parse_sail(*sail_text);
        if (!sail) return std::unexpected(http::bad_request(fmt::format("unknown sail {}", *sail_text)));
        // A sail with a known name is still refused when its bit is missing from the mask the
        // options allow.
        if ((boat::allowed_sails(out.options) & boat::sail_bit(*sail)) == 0) {
            return std::unexpected(
                http::bad_request(fmt::format("the {} needs the {} option", boat::sail_label(*sail),
                                              boat::display_options(boat::sail_required_options(*sail)))));
        }
        out.sail = boat::sail_id(*sail);
    }
    if (const auto tack_text = fixed_choice(p.tack)) {
        // Absent, empty and "auto" never get here and leave kTackFree, so a side of `any` can be
        // refused.
        switch (api::parse_side(*tack_text)) {
            case boat::Side::port: out.tack = kTackPort; break;
            case boat::Side::starboard: out.tack = kTackStarboard; break;
            case boat::Side::any:
                return std::unexpected(
                    http::bad_request(fmt::format("bad tack {}: port, starboard or auto", *tack_text)));
        }
    }
    const double stamina = p.stamina.value_or(100);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(stamina >= 0 && stamina <= 100)) {
        return std::unexpected(
            http::bad_request(fmt::format("bad stamina {}: percent, 0 to 100", plain_number(stamina))));
    }
    // The percentage was checked first, so 140 is refused even with no_stamina set.
    out.stamina = p.no_stamina ? 100 : stamina;
    out.no_stamina = p.no_stamina;
    return out;
}

std::optional<http::ApiError> check_coverage(const fetch::Model& model, std::span<const NamedPoint> points) {
    if (!model.coverage) return std::nullopt;
    const fetch::Coverage& box = *model.coverage;
    for (const NamedPoint& p : points) {
        // Wraps the longitude into -180 up to but not including 180. 190 gives fmod(370, 360) =
        // 10, so -170; -190 gives -10, lifted to 350, so 170.
        double lon = std::fmod(p.lon + 180, 360);
        if (lon < 0) lon += 360;
        lon -= 180;
        const bool lat_in = box.south <= p.lat && p.lat <= box.north;
        // West greater than east means the box crosses the 180° meridian. With west 170 and east
        // -170, 175 passes the first test and -175 the second, while 0 fails both.
        const bool lon_in =
            box.west <= box.east ? (box.west <= lon && lon <= box.east) : (lon >= box.west || lon <= box.east);
        if (lat_in && lon_in) continue;
        return http::bad_request(
            fmt::format("the {} {:.2f}, {:.2f} is outside {} ({}° to {}° N, {}° to {}° E): route on a "
                        "global model",
                        p.name, p.lat, p.lon, model.label, plain_number(box.south), plain_number(box.north),
                        plain_number(box.west), plain_number(box.east)));
    }
    return std::nullopt;
}

search::FrontPoint boat_start(const RequestBoat& boat, double time, double lat, double lon) {
    search::FrontPoint p;
    p.time = time;
    p.lat = lat;
    p.lon = lon;
    p.heading = 0;
    // The sign has to agree with p.tack below: negative on port, positive on starboard. A free
    // tack gets 90 and true.
    p.twa = boat.tack == kTackPort ? -90 : 90;
    p.penalty_left = 0;
    p.penalty_ratio = 1;
    p.stamina = std::clamp(boat.stamina, 0.0, 100.0);
    p.sail = boat.sail != 0 ? boat.sail : 1;
    p.tack = boat.tack != kTackPort;
    return p;
}

std::optional<http::ApiError> bad_position(std::string_view which, double lat, double lon) {
    // NaN latitude fails the comparisons and is refused. Any finite longitude passes, even 540, as
    // check_coverage wraps it.
    if (lat >= -85 && lat <= 85 && std::isfinite(lon)) return std::nullopt;
    return http::bad_request(fmt::format("bad {}: latitude within \u00b185\u00b0, finite longitude", which));
}

std::optional<http::ApiError> start_on_land(const land::LandIndex* land, double lat, double lon) {
    if (land == nullptr || !land->land_at(lat, lon)) return std::nullopt;
    return http::bad_request(
        fmt::format("the boat's position {:.4f}, {:.4f} is on land ({})", lat, lon, land->source()));
}

}  // namespace mrv::api
