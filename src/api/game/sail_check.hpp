#pragma once
// The posted sail judged against the boat's polar the way the game's autosail judges it, and
// the time since which a sail has stayed wrong.
#include <cstdint>
#include <optional>
#include <string>

#include "api/game/game_records.hpp"
#include "base/time_forms.hpp"
#include "boat/boat.hpp"

namespace mrv::api {

struct SailCheck {
    bool wrong = false;  // the autosail would change the sail and the boat's autosail is not on
    std::string boat;  // the model's id
    std::uint8_t sail = 0;
    std::uint8_t best = 0;
    double loss_pct = 0;
    double tolerance_pct = 0;
    bool game_flag = false;
    double twa = 0;  // without its sign
    double tws = 0;
    Instant calc_time{};
    std::optional<Instant> since;  // while wrong: the first wrong post's calcTime
};

// The angle the model is read at: |twa| folded into 0..180, in 32 bits.
float folded_twa(double twa);

// round((x - 1) * 1000) / 10, halves away from zero: a factor as a percentage above 1.
double percent_above_one(double factor);

// The speed lost on the current sail against the best, in percent to one decimal: the ratio in
// 32 bits, the rest in 64.
double loss_percent(float best_speed, float current_speed);

// The check of a posted boat on the model, or none when the post lacks what it needs or the
// posted sail makes no speed with these options.
std::optional<SailCheck> sail_check(const GameBoat& posted, const std::string& boat_id, const boat::Boat& model);

// Stores the check, carrying `since` over from a stored wrong check of the same sail and model.
void update_sail_check(std::optional<SailCheck>& last, std::optional<SailCheck> check);

}  // namespace mrv::api
