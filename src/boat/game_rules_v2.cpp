/*
 * Builds the game rules from a vr-v2 document. The JSON is read into structs that mirror the
 * file's nesting, then the recovery values are checked, the shape names become enum values and the
 * number-keyed objects become tables. Only when all of this has succeeded is the GameRules record
 * put together, so a caller never gets a half-built one. Parts the file may leave out end up as
 * empty optionals, empty maps or factors of 1.
 */
#include <optional>
#include <string>
#include <utility>

#include "base/json_reader.hpp"
#include "base/text_forms.hpp"
#include "boat/game_rules_versions.hpp"

namespace mrv::boat {
namespace {

using json::Record;
using json::RepeatedKeys;
using json::UnknownKeys;

// The file's records. Every record skips keys it does not list and takes the last of a key
// given twice.
struct V2Recovery {
    // Points regained in one period; the two times below are the lengths of that period in
    // minutes, at low and at high wind.
    double points = 0;
    double lo_wind = 0;
    double hi_wind = 0;
    double lo_time = 0;
    double hi_time = 0;
};
struct V2Points {
    double tack = 0;
    double gybe = 0;
    double sail = 0;
};
// The winds scale the base points of a maneuver. The boats table, by weight, may be absent, and
// then the rules carry no weight table.
struct V2Consumption {
    V2Points points;
    NumberKeyedObject winds;
    std::optional<NumberKeyedObject> boats;
};
struct V2Stamina {
    V2Recovery recovery;
    // Carried into the rules as read, with no check in this builder.
    std::optional<std::pair<double, double>> tiredness;
    V2Consumption consumption;
    NumberKeyedObject impact;
};
// The shape stays text here, so that the builder can quote an unknown name in its own message.
struct V2Curve {
    std::string shape;
};
struct V2Curves {
    V2Curve penalty;
    V2Curve recovery;
};
// The coefficients sit one level down in the file, under a `values` key, hence this wrapper.
struct V2Values {
    NumberKeyedObject values;
};
// Both are factors on a sail change, so 1 would leave its duration or cost as it was.
struct V2Furler {
    double sail_change_time = 0;
    double sail_change_cost = 0;
};
struct V2Jacket {
    NumberKeyedObject winds;
};
struct V2Lounge {
    double recovery_time = 0;
};
// Each option is separate: a file may give one and leave out the others.
struct V2Options {
    std::optional<V2Furler> magic_furler;
    std::optional<V2Jacket> vrtex_jacket;
    std::optional<V2Lounge> comfort_lounge;
};
struct V2File {
    std::string version;
    std::optional<std::string> description;
    V2Stamina stamina;
    V2Curves curves;
    std::optional<V2Values> boat_coefficient_by_polar_id;
    std::optional<V2Options> options;
};

// Keeps the policy for unknown and repeated keys in one place for the records of this version.
template <class T>
Record<T> v2_record(std::string name) {
    return Record<T>(std::move(name), UnknownKeys::ignore, RepeatedKeys::last_wins);
}

// The form shared by the objects that map a number, written as a key, to a value. They are read as
// they stand here and become tables or coefficients later in game_rules_from_v2.
json::Form<NumberKeyedObject> number_keyed() { return json::map_of(json::number()); }

// Built from the innermost record outwards, since each outer record takes the inner ones as forms.
// All are static, so this work is done once, on the first call.
const Record<V2File>& v2_file_record() {
    static const auto recovery = v2_record<V2Recovery>("V2Recovery")
                                     .required("points", &V2Recovery::points, json::number())
                                     .required("loWind", &V2Recovery::lo_wind, json::number())
                                     .required("hiWind", &V2Recovery::hi_wind, json::number())
                                     .required("loTime", &V2Recovery::lo_time, json::number())
                                     .required("hiTime", &V2Recovery::hi_time, json::number());
    static const auto points = v2_record<V2Points>("V2Points")
                                   .required("tack", &V2Points::tack, json::number())
                                   .required("gybe", &V2Points::gybe, json::number())
                                   .required("sail", &V2Points::sail, json::number());
    // The minimum of 2 covers points and winds, so the array form may stop before the optional
    // boats.
    static const auto consumption = v2_record<V2Consumption>("V2Consumption")
                                        .required("points", &V2Consumption::points, points)
                                        .required("winds", &V2Consumption::winds, number_keyed())
                                        .optional("boats", &V2Consumption::boats, number_keyed())
                                        .array_min(2);
    static const auto stamina =
        v2_record<V2Stamina>("V2Stamina")
            .required("recovery", &V2Stamina::recovery, recovery)
            .optional("tiredness", &V2Stamina::tiredness, json::pair_of(json::number(), json::number()))
            .required("consumption", &V2Stamina::consumption, consumption)
            .required("impact", &V2Stamina::impact, number_keyed());
    static const auto curve = v2_record<V2Curve>("V2Curve").required("shape", &V2Curve::shape, json::text());
    static const auto curves = v2_record<V2Curves>("V2Curves")
                                   .required("penalty", &V2Curves::penalty, curve)
                                   .required("recovery", &V2Curves::recovery, curve);
    static const auto values = v2_record<V2Values>("V2Values").required("values", &V2Values::values, number_keyed());
    static const auto furler = v2_record<V2Furler>("V2Furler")
                                   .required("sailChangeTime", &V2Furler::sail_change_time, json::number())
                                   .required("sailChangeCost", &V2Furler::sail_change_cost, json::number());
    static const auto jacket = v2_record<V2Jacket>("V2Jacket").required("winds", &V2Jacket::winds, number_keyed());
    static const auto lounge =
        v2_record<V2Lounge>("V2Lounge").required("recoveryTime", &V2Lounge::recovery_time, json::number());
    // With no required member, the array form may even be empty.
    static const auto options = v2_record<V2Options>("V2Options")
                                    .optional("magicFurler", &V2Options::magic_furler, furler)
                                    .optional("vrtexJacket", &V2Options::vrtex_jacket, jacket)
                                    .optional("comfortLounge", &V2Options::comfort_lounge, lounge)
                                    .array_min(0);
    // The minimum of 4 reaches up to curves: in array form the optional description still takes
    // its place, because required values follow it. A missing `options` key gives none.
    static const auto file =
        v2_record<V2File>("V2File")
            .required("version", &V2File::version, json::text())
            .optional("description", &V2File::description, json::text())
            .required("stamina", &V2File::stamina, stamina)
            .required("curves", &V2File::curves, curves)
            .optional("boatCoefficientByPolarId", &V2File::boat_coefficient_by_polar_id, values)
            .defaulted("options", &V2File::options, json::non_null<V2Options>(options), std::nullopt)
            .array_min(4);
    return file;
}

// A table of the file under its key path as context.
Result<PointTable> table(const NumberKeyedObject& object, std::string_view key) {
    // Adding the key path tells apart tables that would otherwise fail with the same message, such
    // as the two tables of winds.
    return with_context(point_table_from_object(object), key);
}

}  // namespace

// Checks run from the cheap ones on plain values to the building of tables, and the first failure
// is returned.
Result<GameRules> game_rules_from_v2(const nlohmann::ordered_json& document) {
    auto read = json::read_json_value(document, v2_file_record());
    if (!read) return fail(read.error().to_error().context("reading the vr-v2 format (a `stamina` object)"));
    V2File& f = *read;
    // Refers into the read result, which lives to the end of the function; the recovery values are
    // copied and never moved, so the reference stays good for the return below.
    const V2Recovery& r = f.stamina.recovery;

    // Equal winds fail as well, although curve_fraction itself could treat them as a step.
    if (!(r.hi_wind > r.lo_wind)) return fail("stamina.recovery.loWind must be below hiWind");
    // Zero is refused along with negative values: recovery is a number of points per period, and
    // neither a period of no length nor a gain of nothing gives a usable rate.
    if (!(r.points > 0) || !(r.lo_time > 0) || !(r.hi_time > 0)) {
        return fail("stamina.recovery needs positive points and times");
    }

    // Starts as the default shape, but both accepted names set it explicitly and any other name
    // returns. A polynomial therefore never comes from this version.
    CurveShape penalty_shape;
    if (f.curves.penalty.shape == "smootherstep") {
        penalty_shape = CurveShape::smootherstep();
    } else if (f.curves.penalty.shape == "raisedCosine") {
        penalty_shape = CurveShape::raised_cosine();
    } else {
        return fail("curves.penalty.shape {}: smootherstep or raisedCosine", quoted_literal(f.curves.penalty.shape));
    }

    // Has no initial value on purpose of the branches below: each one sets it or returns, and a
    // new branch must do the same.
    RecoveryShape recovery_shape;
    if (f.curves.recovery.shape == "smootherstep") {
        recovery_shape = RecoveryShape::Smootherstep;
    } else if (f.curves.recovery.shape == "raisedCosine") {
        recovery_shape = RecoveryShape::RaisedCosine;
    } else if (f.curves.recovery.shape == "penaltyCurve") {
        // Stores the link, not a copy of the shape: curve_fraction takes the penalty shape as an
        // argument and follows it when this value is set.
        recovery_shape = RecoveryShape::PenaltyCurve;
    } else {
        return fail("curves.recovery.shape {}: smootherstep, raisedCosine or penaltyCurve",
                    quoted_literal(f.curves.recovery.shape));
    }

    // Stays empty when the file has no coefficients by polar id.
    PolarIdCoefficients by_polar_id;
    if (f.boat_coefficient_by_polar_id) {
        auto ids = table_keys_polar_id(f.boat_coefficient_by_polar_id->values);
        if (!ids) return fail(std::move(ids.error()));
        by_polar_id = std::move(*ids);
    }

    // The tables are built in sequence, each under its full key path, so a bad entry in the impact
    // table is reported before one in the winds.
    auto impact = table(f.stamina.impact, "stamina.impact");
    if (!impact) return fail(std::move(impact.error()));
    auto wind_factor = table(f.stamina.consumption.winds, "stamina.consumption.winds");
    if (!wind_factor) return fail(std::move(wind_factor.error()));
    std::optional<PointTable> by_weight;
    // Absence and failure differ here: no boats object leaves the optional empty, while one that
    // does not form a table fails the whole read.
    if (f.stamina.consumption.boats) {
        auto t = table(*f.stamina.consumption.boats, "stamina.consumption.boats");
        if (!t) return fail(std::move(t.error()));
        by_weight = std::move(*t);
    }
    // Filled only when the jacket option is present. It is a full replacement table for the wind
    // factor, not a factor on top of it.
    std::optional<PointTable> jacket_winds;
    const std::optional<V2Options>& options = f.options;
    if (options && options->vrtex_jacket) {
        auto t = table(options->vrtex_jacket->winds, "options.vrtexJacket.winds");
        if (!t) return fail(std::move(t.error()));
        jacket_winds = std::move(*t);
    }

    // The options the file gives, each or none.
    const V2Furler* furler = options && options->magic_furler ? &*options->magic_furler : nullptr;
    // Null when the option is absent. The pointer looks into the read result, so it must not
    // outlive this function; only the numbers behind it are copied out.
    const V2Lounge* lounge = options && options->comfort_lounge ? &*options->comfort_lounge : nullptr;
    const V2Points& costs = f.stamina.consumption.points;
    // Factors fall back to 1 for a missing option: a furler with a sail change time of 0.8 gives
    // 0.8, no furler gives 1. This version has no coefficients by class, so that map is empty and
    // the default coefficient is 1.
    return GameRules{
        .version = std::move(f.version),
        .description = std::move(f.description),
        .penalty_shape = std::move(penalty_shape),
        .recovery = {r.points, r.lo_wind, r.hi_wind, r.lo_time, r.hi_time, recovery_shape},
        .costs = {costs.tack, costs.gybe, costs.sail},
        .wind_factor = std::move(*wind_factor),
        .impact = std::move(*impact),
        .boat_by_weight = std::move(by_weight),
        .boat_by_polar_id = std::move(by_polar_id),
        .boat_by_class = {},
        .default_boat_coefficient = 1,
        .tiredness = f.stamina.tiredness,
        .furler_time = furler ? furler->sail_change_time : 1,
        .furler_cost = furler ? furler->sail_change_cost : 1,
        .jacket_winds = std::move(jacket_winds),
        .lounge_recovery_time = lounge ? lounge->recovery_time : 1,
        .text = {},  // the reader of the file sets it
    };
}

}  // namespace mrv::boat
