/*
 * Builds the game rules from a vr-v1 document in two stages. The JSON is first read into plain
 * structs that mirror the file's layout, then the ranges are checked and the values are moved or
 * converted into the shared GameRules form. What this version cannot express, such as options or
 * coefficients by weight, gets an empty or neutral value, so users of the rules need not know the
 * version.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_reader.hpp"
#include "boat/game_rules_versions.hpp"

namespace mrv::boat {
namespace {

using json::Record;
using json::RepeatedKeys;
using json::UnknownKeys;

// The file's records. Every record skips keys it does not list and takes the last of a key
// given twice; its array form holds all of its values.
struct V1PenaltyCurve {
    // Highest power first, the order in which curve_fraction evaluates them; the order is passed
    // on unchanged.
    std::vector<double> coefficients;
    double lws = 0;
    double hws = 0;
};
// Gives the factor on penalty durations as intercept + slope * stamina.
struct V1Line {
    double slope = 0;
    double intercept = 0;
};
struct V1Costs {
    double tack = 0;
    double gybe = 0;
    double sail_change = 0;
};
struct V1Points {
    // Pairs of wind in knots and the factor on stamina costs at that wind.
    std::vector<std::pair<double, double>> points;
};
struct V1BoatCoefficients {
    double default_coefficient = 0;
    ClassCoefficients classes;
};
// Minutes to regain one point: the minimum applies at or below lws, the maximum at or above hws.
// These thresholds are separate from those of the penalty curve.
struct V1Recovery {
    double min_minutes_per_point = 0;
    double max_minutes_per_point = 0;
    double lws = 0;
    double hws = 0;
};
struct V1File {
    std::string version;
    std::optional<std::string> description;
    V1PenaltyCurve penalty_curve;
    V1Line stamina_multiplier;
    V1Costs stamina_costs;
    V1Points wind_factor;
    V1BoatCoefficients boat_coefficients;
    V1Recovery recovery;
};

// Gives the records of this version one policy for unknown and repeated keys, so that a change
// here applies to them all.
template <class T>
Record<T> v1_record(std::string name) {
    return Record<T>(std::move(name), UnknownKeys::ignore, RepeatedKeys::last_wins);
}

// The inner records are declared before the file's record, which takes them as the forms of its
// keys. Statics in a function are initialized in the order control reaches them, so keep the inner
// ones first.
const Record<V1File>& v1_file_record() {
    static const auto penalty_curve =
        v1_record<V1PenaltyCurve>("V1PenaltyCurve")
            .required("coefficients", &V1PenaltyCurve::coefficients, json::list_of(json::number()))
            .required("lws", &V1PenaltyCurve::lws, json::number())
            .required("hws", &V1PenaltyCurve::hws, json::number());
    static const auto line = v1_record<V1Line>("V1Line")
                                 .required("slope", &V1Line::slope, json::number())
                                 .required("intercept", &V1Line::intercept, json::number());
    static const auto costs = v1_record<V1Costs>("V1Costs")
                                  .required("tack", &V1Costs::tack, json::number())
                                  .required("gybe", &V1Costs::gybe, json::number())
                                  .required("sailChange", &V1Costs::sail_change, json::number());
    static const auto points =
        v1_record<V1Points>("V1Points")
            .required("points", &V1Points::points, json::list_of(json::pair_of(json::number(), json::number())));
    static const auto coefficients =
        v1_record<V1BoatCoefficients>("V1BoatCoefficients")
            .required("default", &V1BoatCoefficients::default_coefficient, json::number())
            .required("classes", &V1BoatCoefficients::classes, json::map_of(json::number()));
    static const auto recovery = v1_record<V1Recovery>("V1Recovery")
                                     .required("minMinutesPerPoint", &V1Recovery::min_minutes_per_point, json::number())
                                     .required("maxMinutesPerPoint", &V1Recovery::max_minutes_per_point, json::number())
                                     .required("lws", &V1Recovery::lws, json::number())
                                     .required("hws", &V1Recovery::hws, json::number());
    static const auto file = v1_record<V1File>("V1File")
                                 .required("version", &V1File::version, json::text())
                                 .optional("description", &V1File::description, json::text())
                                 .required("penaltyCurve", &V1File::penalty_curve, penalty_curve)
                                 .required("staminaMultiplier", &V1File::stamina_multiplier, line)
                                 .required("staminaCosts", &V1File::stamina_costs, costs)
                                 .required("windFactor", &V1File::wind_factor, points)
                                 .required("boatCoefficients", &V1File::boat_coefficients, coefficients)
                                 .required("recovery", &V1File::recovery, recovery);
    return file;
}

}  // namespace

// The checks run in a fixed order and the first failure is returned, so a file with several
// problems reports one at a time.
Result<GameRules> game_rules_from_v1(const nlohmann::ordered_json& document) {
    auto read = json::read_json_value(document, v1_file_record());
    if (!read) return fail(read.error().to_error().context("reading the vr-v1 format (a `penaltyCurve` object)"));
    // A mutable reference, because the strings, lists and maps are moved out of the read result
    // below. Do not read a moved field again after that.
    V1File& f = *read;

    // Without coefficients the evaluation loop would never run, and the curve would stay at 0 up
    // to the high threshold.
    if (f.penalty_curve.coefficients.empty()) return fail("the penalty curve has no coefficients");
    // Equal bounds are refused too. The negated form also turns away a NaN, for which every
    // comparison is false.
    if (!(f.penalty_curve.hws > f.penalty_curve.lws)) return fail("penaltyCurve.lws must be below hws");
    if (!(f.recovery.hws > f.recovery.lws)) return fail("recovery.lws must be below hws");

    // The stamina multiplier is a straight line over the clamped stamina 0..100.
    const V1Line& line = f.stamina_multiplier;
    // Two end points are enough to hold a straight line: slope -0.015 and intercept 2 give 2 at
    // stamina 0 and 2 - 1.5 = 0.5 at stamina 100.
    auto impact = point_table({{0.0, line.intercept}, {100.0, line.intercept + 100.0 * line.slope}});
    if (!impact) return fail(std::move(impact.error()));
    // The key is added as context because these points come straight from the file, unlike the two
    // computed above.
    auto wind_factor = with_context(point_table(std::move(f.wind_factor.points)), "windFactor");
    if (!wind_factor) return fail(std::move(wind_factor.error()));

    const V1Recovery& r = f.recovery;
    // The file states minutes per single point, so recovery gets 1 point per period and the
    // minutes become the period: 5 and 15 minutes mean one point every 5 minutes in low wind and
    // every 15 in high wind. Recovery follows the penalty polynomial, which curve_fraction
    // stretches over the recovery thresholds. The option factors are 1, which leaves durations and
    // costs unchanged.
    return GameRules{
        .version = std::move(f.version),
        .description = std::move(f.description),
        .penalty_shape =
            CurveShape::polynomial(std::move(f.penalty_curve.coefficients), f.penalty_curve.lws, f.penalty_curve.hws),
        .recovery = {1, r.lws, r.hws, r.min_minutes_per_point, r.max_minutes_per_point, RecoveryShape::PenaltyCurve},
        .costs = {f.stamina_costs.tack, f.stamina_costs.gybe, f.stamina_costs.sail_change},
        .wind_factor = std::move(*wind_factor),
        .impact = std::move(*impact),
        .boat_by_weight = std::nullopt,
        .boat_by_polar_id = {},
        .boat_by_class = std::move(f.boat_coefficients.classes),
        .default_boat_coefficient = f.boat_coefficients.default_coefficient,
        .tiredness = std::nullopt,
        .furler_time = 1,
        .furler_cost = 1,
        .jacket_winds = std::nullopt,
        .lounge_recovery_time = 1,
        .text = {},  // the reader of the file sets it
    };
}

}  // namespace mrv::boat
