/*
 * Computes a boat's speed and best sail for a grid of wind angles and wind speeds and writes both
 * grids as JSON. get_boat_table checks the steps, builds the two axes with table_axis, and refuses
 * a grid that is too large before it asks the model for a cell. In both grids a row is an angle
 * and a column is a wind speed, in the order of the twa and tws arrays in the answer.
 */
#include "api/boats/boat_table.hpp"

#include <fmt/format.h>

#include "api/boats/boat_json.hpp"
#include "api/boats/boat_numbers.hpp"
#include "api/boats/boat_params.hpp"
#include "api/boats/json_out.hpp"
#include "boat/speed_model.hpp"

namespace mrv::api {
namespace {

// Keeps two cases apart: text that cannot be read is passed on as an error, while a missing
// parameter takes the fallback.
http::ApiResult<float> number_or(std::string_view name, std::optional<std::string_view> text, float fallback) {
    auto value = parse_number_param(name, text);
    if (!value) return std::unexpected(std::move(value.error()));
    return value->value_or(fallback);
}

// Axis values go through r3 only here, on the way out. The model is asked with the unrounded
// floats.
void number_array(JsonOut& out, const std::vector<float>& values) {
    out.begin_array();
    for (float v : values) out.number(r3(v));
    out.end_array();
}

}  // namespace

// Multiplies instead of adding step again and again, so rounding errors don't pile up along the
// axis. A step of 45 up to 180.001 gives 0, 45, 90, 135 and 180. The step must be above zero, or
// the loop would not end.
std::vector<float> table_axis(float step, float last) {
    std::vector<float> axis;
    for (std::uint32_t k = 0;; ++k) {
        const float value = static_cast<float>(k) * step;
        // Written as a negation so that a NaN value also stops the loop.
        if (!(value <= last)) break;
        axis.push_back(value);
    }
    return axis;
}

const json::Record<BoatQuery>& table_query_record() {
    static const auto record = json::Record<BoatQuery>("BoatTableQuery", json::UnknownKeys::ignore)
                                   .optional("twaStep", &BoatQuery::twa_step, json::text())
                                   .optional("twsStep", &BoatQuery::tws_step, json::text())
                                   .optional("twsMax", &BoatQuery::tws_max, json::text())
                                   .optional("options", &BoatQuery::options, json::text())
                                   .optional("clamp", &BoatQuery::clamp, json::text());
    return record;
}

http::ApiResult<std::string> get_boat_table(const boat::Rules& rules, std::string_view id, std::string_view query) {
    auto record = read_boat_query(query, table_query_record());
    if (!record) return std::unexpected(std::move(record.error()));
    auto found = boat_for_id(rules, id);
    if (!found) return std::unexpected(std::move(found.error()));
    auto options = parse_options_param(record->options);
    if (!options) return std::unexpected(std::move(options.error()));
    auto clamp = parse_clamp_param(record->clamp);
    if (!clamp) return std::unexpected(std::move(clamp.error()));
    auto twa_step = number_or("twaStep", record->twa_step, 5.0f);
    if (!twa_step) return std::unexpected(std::move(twa_step.error()));
    auto tws_step = number_or("twsStep", record->tws_step, 1.0f);
    if (!tws_step) return std::unexpected(std::move(tws_step.error()));
    auto tws_max = number_or("twsMax", record->tws_max, 40.0f);
    if (!tws_max) return std::unexpected(std::move(tws_max.error()));
    // Every comparison with NaN is false, so the negated form rejects NaN along with values out of
    // range. It also guarantees the positive steps that table_axis needs.
    if (!(*twa_step >= 0.5f && *twa_step <= 45.0f && *tws_step >= 0.25f && *tws_step <= 10.0f && *tws_max >= 1.0f &&
          *tws_max <= 70.0f)) {
        return std::unexpected(
            http::bad_request("twaStep must be 0.5 to 45°, twsStep 0.25 to 10 kt, twsMax 1 to 70 kt"));
    }
    // The extra 0.001 keeps the end value when float rounding puts the product just above it. A
    // step that doesn't divide 180 stops short: 7 ends at 175.
    const std::vector<float> twa_axis = table_axis(*twa_step, 180.001f);
    const std::vector<float> tws_axis = table_axis(*tws_step, *tws_max + 0.001f);
    // The range check alone isn't enough: steps of 0.5 and 0.25 up to 70 kt give 361 × 281 =
    // 101441 cells. The defaults give 37 × 41 = 1517.
    if (twa_axis.size() * tws_axis.size() > kMaxTableCells) {
        return std::unexpected(http::bad_request(fmt::format("{} × {} cells is more than {}: use larger steps",
                                                             twa_axis.size(), tws_axis.size(), kMaxTableCells)));
    }

    const boat::Boat& b = **found;
    std::vector<std::vector<double>> speed(twa_axis.size());
    std::vector<std::vector<std::uint8_t>> sail(twa_axis.size());
    float max = 0.0f;
    for (std::size_t i = 0; i < twa_axis.size(); ++i) {
        speed[i].reserve(tws_axis.size());
        sail[i].reserve(tws_axis.size());
        for (float tws : tws_axis) {
            // Sail 0 forces no sail, so each cell holds the best speed and the sail that reaches
            // it.
            const boat::BoatSpeed cell = boat::boat_speed(b, twa_axis[i], tws, *options, 0, *clamp);
            speed[i].push_back(r3(cell.speed));
            sail[i].push_back(boat::sail_id(cell.sail));
            // Compares the model's speeds before r3. Starting from 0, a grid without any speed
            // reports 0.
            if (cell.speed > max) max = cell.speed;
        }
    }

    JsonOut out;
    // About ten bytes per cell is only a starting size, and the text still grows if it needs more.
    out.reserve(1024 + twa_axis.size() * tws_axis.size() * 10);
    out.begin_object();
    // No single wind speed applies to a whole grid, so the head gets none.
    boat_answer_head(out, b, std::nullopt, *options, *clamp);
    out.key("maxSpeed");
    optional_number(out, f32_json_number(b.max_speed));
    out.key("twa");
    number_array(out, twa_axis);
    out.key("tws");
    number_array(out, tws_axis);
    out.key("speed").begin_array();
    for (const auto& row : speed) {
        out.begin_array();
        for (double v : row) out.number(v);
        out.end_array();
    }
    out.end_array();
    out.key("sail").begin_array();
    for (const auto& row : sail) {
        out.begin_array();
        for (std::uint8_t sail_id : row) out.integer(sail_id);
        out.end_array();
    }
    out.end_array();
    out.key("max").number(r3(max));
    out.end_object();
    return out.take();
}

}  // namespace mrv::api
