/*
 * Judges the sail of one posted boat and dates a run of wrong verdicts. sail_check refuses
 * incomplete posts, folds the wind angle, asks boat::sail_choice for the best sail and turns the
 * speeds and the model's threshold into percentages. It leaves `since` empty; update_sail_check
 * fills that in from the previously stored check.
 */
#include "api/game/sail_check.hpp"

#include <cmath>

#include "boat/options.hpp"
#include "boat/speed_model.hpp"

namespace mrv::api {

namespace {

// The largest double that rounds to 180 as a float.
constexpr double kFoldLimit = 180.00000762939453;

}  // namespace

// Past the limit, -190 stays -190 after fmod and becomes 170 by adding 360, while 190 becomes 170
// by reflection.
float folded_twa(double twa) {
    if (std::abs(twa) <= kFoldLimit) return static_cast<float>(std::abs(twa));
    float angle = std::fmod(static_cast<float>(twa), 360.0f);
    if (angle < 0) angle += 360.0f;
    if (angle > 180.0f) angle = 360.0f - angle;
    return angle;
}

double percent_above_one(double factor) { return std::round((factor - 1) * 1000) / 10; }

// Speeds 10 and 8 give a ratio of 1.25, so 1 - 0.8 and a loss of 20.0.
double loss_percent(float best_speed, float current_speed) {
    const float ratio = best_speed / current_speed;
    return std::round((1 - 1 / static_cast<double>(ratio)) * 1000) / 10;
}

std::optional<SailCheck> sail_check(const GameBoat& posted, const std::string& boat_id, const boat::Boat& model) {
    if (!posted.sail || *posted.sail < 1 || *posted.sail > 7 || !posted.twa || !posted.tws || !posted.options) {
        return std::nullopt;
    }
    boat::Options options = 0;
    for (const auto& entry : *posted.options) {
        if (entry == "autosail") continue;
        if (auto parsed = boat::parse_options(entry)) options = static_cast<boat::Options>(options | *parsed);
    }
    const auto choice =
        boat::sail_choice(model, *posted.sail, folded_twa(*posted.twa), static_cast<float>(*posted.tws), options, true);
    // Negated so that NaN is refused along with zero, before loss_percent divides by this speed.
    if (!(choice.current_speed > 0)) return std::nullopt;
    SailCheck check;
    check.loss_pct = loss_percent(choice.best_speed, choice.current_speed);
    check.tolerance_pct = percent_above_one(static_cast<double>(model.change_above));
    check.wrong = choice.changed && posted.autosail != true;
    check.game_flag = choice.bad;
    check.boat = boat_id;
    check.sail = *posted.sail;
    check.best = static_cast<std::uint8_t>(choice.best);
    check.twa = std::abs(*posted.twa);
    check.tws = *posted.tws;
    check.calc_time = posted.calc_time;
    return check;
}

void update_sail_check(std::optional<SailCheck>& last, std::optional<SailCheck> check) {
    if (check && check->wrong) {
        // A right check or none stored in between breaks the run, and the next wrong one starts
        // again at its own calc_time.
        const bool same_run =
            last && last->wrong && last->sail == check->sail && last->boat == check->boat && last->since;
        check->since = same_run ? last->since : std::optional<Instant>(check->calc_time);
    }
    last = std::move(check);
}

}  // namespace mrv::api
