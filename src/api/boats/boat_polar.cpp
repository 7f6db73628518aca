/*
 * Samples one boat's speeds at one wind speed for each whole degree from 0 to 180 and writes them
 * as a single JSON object. get_boat_polar checks the query first, then sample_curve runs the speed
 * model and fills a PolarCurve, and only then is the text written from it. The sampled arrays
 * share one index, which is the wind angle in degrees, so they have to stay the same length and
 * order. Yes/no flags per sail are shortened to index ranges by ranges_json. The writers outside
 * the unnamed namespace add to an output the caller has already begun.
 */
#include "api/boats/boat_polar.hpp"

#include <array>
#include <vector>

#include "api/boats/boat_json.hpp"
#include "api/boats/boat_numbers.hpp"
#include "api/boats/boat_params.hpp"
#include "boat/speed_model.hpp"

namespace mrv::api {
namespace {

// Both ends count: 0 to 180 is 181 steps, so an array index is also the angle in degrees.
constexpr std::size_t kSteps = 181;

using StepFlags = std::array<bool, kSteps>;

// For a sail the options don't allow, speeds stays empty and both flag arrays stay false.
struct SailCurve {
    std::vector<double> speeds;
    StepFlags keep{};
    StepFlags bad{};
};

// Entry i of sails belongs to sail id i + 1. The vectors grow by one entry per step, while the
// flag arrays have their full size from the start and are written by step index.
struct PolarCurve {
    std::array<SailCurve, boat::kSailCount> sails;
    std::vector<double> envelope_speeds;
    std::vector<std::uint8_t> envelope_sails;
    StepFlags clamped{};
    std::vector<double> foil_factors;
    bool foil_active = false;
};

// Walks the angles once and asks the model three things at each: the speed under every sail, the
// best speed overall, and what the autosail would do with each allowed sail. The same options and
// clamp go into all three calls, so the curves, the envelope and the flags describe the same
// conditions.
PolarCurve sample_curve(const boat::Boat& b, float tws, boat::Options options, bool clamp, boat::SailMask allowed) {
    PolarCurve c;
    for (std::size_t i = 0; i < boat::kSailCount; ++i) {
        // Bit i of the mask stands for sail id i + 1: a mask of binary 101 lets sails 1 and 3
        // through.
        if ((allowed & (1u << i)) == 0) continue;
        c.sails[i].speeds.reserve(kSteps);
    }
    c.envelope_speeds.reserve(kSteps);
    c.envelope_sails.reserve(kSteps);
    c.foil_factors.reserve(kSteps);
    for (std::size_t step = 0; step < kSteps; ++step) {
        const float twa = static_cast<float>(step);
        const boat::SailSpeeds speeds = boat::sail_speeds(b, twa, tws, options, clamp);
        for (std::size_t i = 0; i < boat::kSailCount; ++i) {
            if ((allowed & (1u << i)) != 0) c.sails[i].speeds.push_back(r3(speeds.speeds[i]));
        }
        c.foil_factors.push_back(r3(speeds.foil));
        // One angle with a factor above 1 is enough, and later angles don't reset the flag. The
        // test uses the model's own value, not the one passed through r3.
        if (speeds.foil > 1.0f) c.foil_active = true;

        // Sail 0 forces no sail, so the model picks the sail itself and the result is the envelope
        // at this angle.
        const boat::BoatSpeed best = boat::boat_speed(b, twa, tws, options, 0, clamp);
        c.envelope_speeds.push_back(r3(best.speed));
        c.envelope_sails.push_back(boat::sail_id(best.sail));
        c.clamped[step] = best.capped;

        for (std::size_t i = 0; i < boat::kSailCount; ++i) {
            if ((allowed & (1u << i)) == 0) continue;
            const auto sail = static_cast<std::uint8_t>(i + 1);
            // Each allowed sail is tried as if it were the one now set, which shows where the
            // autosail would leave it up.
            const boat::SailChoice choice = boat::sail_choice(b, sail, twa, tws, options, clamp);
            // Where no sail gives any speed, both flags stay false, so those angles fall outside
            // the keep and bad ranges.
            const bool wind = choice.best_speed > 0.0f;
            c.sails[i].keep[step] = wind && !choice.changed;
            c.sails[i].bad[step] = wind && choice.bad;
        }
    }
    return c;
}

void number_array(JsonOut& out, const std::vector<double>& values) {
    out.begin_array();
    for (double v : values) out.number(v);
    out.end_array();
}

}  // namespace

// Turns flags into pairs of first and last index, both inclusive. The flags false, true, true,
// false, true open a run at 1, close it at index 3 as [1,2], and open another at 4 that ends as
// [4,4]. No true flag gives an empty array.
void ranges_json(JsonOut& out, std::span<const bool> flags) {
    out.begin_array();
    std::size_t first = 0;
    bool open = false;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] && !open) {
            first = i;
            open = true;
        } else if (!flags[i] && open) {
            out.begin_array().integer(static_cast<std::int64_t>(first)).integer(static_cast<std::int64_t>(i - 1));
            out.end_array();
            open = false;
        }
    }
    // A run that reaches the last flag meets no false to close it, so it is closed here. An open
    // run means there is at least one flag, so size() - 1 cannot wrap around.
    if (open) {
        out.begin_array().integer(static_cast<std::int64_t>(first));
        out.integer(static_cast<std::int64_t>(flags.size() - 1)).end_array();
    }
    out.end_array();
}

// Null and an empty array differ: null means no current sail, an empty array means a current sail
// that is kept at no angle.
void active_ranges(JsonOut& out, std::optional<boat::Sail> sail, std::span<const bool> keep) {
    if (!sail) {
        out.null();
        return;
    }
    ranges_json(out, keep);
}

// Adds keys only, with no braces of its own, so the caller must have an object open and must close
// it. The speed answer uses it too, which keeps the two answers alike.
void best_vmg_json(JsonOut& out, const boat::BestVmg& best) {
    out.key("top").begin_object();
    out.key("twa").number(r1(best.top_twa));
    out.key("speed").number(r3(best.top_speed));
    out.key("sail").integer(boat::sail_id(best.top_sail));
    out.key("clamped").boolean(best.top_capped);
    out.end_object();
    out.key("bestVmg").begin_object();
    out.key("upwind").begin_object();
    out.key("twa").number(r1(best.up_twa));
    out.key("vmg").number(r3(best.up_vmg));
    out.key("speed").number(r3(best.up_speed));
    out.key("sail").integer(boat::sail_id(best.up_sail));
    out.end_object();
    out.key("downwind").begin_object();
    out.key("twa").number(r1(best.down_twa));
    out.key("vmg").number(r3(best.down_vmg));
    out.key("speed").number(r3(best.down_speed));
    out.key("sail").integer(boat::sail_id(best.down_sail));
    out.end_object();
    out.end_object();
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Values are taken as text and parsed later, one by one, in get_boat_polar.
const json::Record<BoatQuery>& polar_query_record() {
    static const auto record = json::Record<BoatQuery>("BoatPolarQuery", json::UnknownKeys::ignore)
                                   .optional("tws", &BoatQuery::tws, json::text())
                                   .optional("options", &BoatQuery::options, json::text())
                                   .optional("sail", &BoatQuery::sail, json::text())
                                   .optional("clamp", &BoatQuery::clamp, json::text());
    return record;
}

// The first check that fails decides the error, in the order query, boat, tws, options, clamp,
// sail. Nothing is sampled or written until all have passed.
http::ApiResult<std::string> get_boat_polar(const boat::Rules& rules, std::string_view id, std::string_view query) {
    auto record = read_boat_query(query, polar_query_record());
    if (!record) return std::unexpected(std::move(record.error()));
    auto found = boat_for_id(rules, id);
    if (!found) return std::unexpected(std::move(found.error()));
    auto tws = parse_tws_param(record->tws);
    if (!tws) return std::unexpected(std::move(tws.error()));
    auto options = parse_options_param(record->options);
    if (!options) return std::unexpected(std::move(options.error()));
    auto clamp = parse_clamp_param(record->clamp);
    if (!clamp) return std::unexpected(std::move(clamp.error()));
    // Needs the parsed options, so it must come after them.
    auto sail = parse_sail_param(record->sail, *options);
    if (!sail) return std::unexpected(std::move(sail.error()));

    const boat::Boat& b = **found;
    const boat::SailMask allowed = boat::allowed_sails(*options);
    const PolarCurve curve = sample_curve(b, *tws, *options, *clamp, allowed);
    const boat::BestVmg best = boat::best_vmg(b, *tws, *options, *clamp);

    JsonOut out;
    out.reserve(16384);
    out.begin_object();
    boat_answer_head(out, b, *tws, *options, *clamp);
    out.key("maxSpeed");
    optional_number(out, f32_json_number(b.max_speed));

    out.key("sails").begin_array();
    for (std::size_t i = 0; i < boat::kSailCount; ++i) {
        if ((allowed & (1u << i)) == 0) continue;
        const auto s = static_cast<boat::Sail>(i + 1);
        out.begin_object();
        sail_fields(out, s);
        out.key("speeds");
        number_array(out, curve.sails[i].speeds);
        out.key("keep");
        ranges_json(out, curve.sails[i].keep);
        out.key("bad");
        ranges_json(out, curve.sails[i].bad);
        out.end_object();
    }
    out.end_array();

    out.key("envelope").begin_object();
    out.key("speeds");
    number_array(out, curve.envelope_speeds);
    out.key("sails").begin_array();
    for (std::uint8_t sail_id : curve.envelope_sails) out.integer(sail_id);
    out.end_array();
    out.key("clamped").begin_array();
    for (bool c : curve.clamped) out.boolean(c);
    out.end_array();
    out.end_object();

    best_vmg_json(out, best);

    out.key("foil");
    // The object needs both the foil option and a boat whose gain is above 1. Inside it, active
    // can still be false when no sampled angle got a factor above 1.
    if ((*options & boat::kOptionFoil) != 0 && b.foil_gain > 1.0f) {
        out.begin_object();
        out.key("active").boolean(curve.foil_active);
        foil_fields(out, b);
        out.key("factor");
        number_array(out, curve.foil_factors);
        out.end_object();
    } else {
        out.null();
    }

    out.key("currentSail");
    if (*sail) {
        out.integer(boat::sail_id(**sail));
    } else {
        out.null();
    }
    out.key("hysteresis");
    // The current sail is read only when there is one. The empty span merely fills the argument,
    // as active_ranges then writes null without looking at it.
    active_ranges(out, *sail,
                  *sail ? std::span<const bool>(curve.sails[boat::sail_index(**sail)].keep) : std::span<const bool>());
    out.key("autoSailChangeTolerance").number(f32_json_number(b.change_above));
    out.key("badSailTolerance").number(f32_json_number(b.bad_above));
    out.end_object();
    return out.take();
}

}  // namespace mrv::api
