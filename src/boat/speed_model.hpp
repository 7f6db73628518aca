#pragma once
// How fast a boat sails, on which sail, exactly as the game computes it: angle folding, axis
// bracketing, the bilinear table lookup, the foil and hull polish factors, the cap at the top
// speed, the best sail and the autosail choice. All in f32, in the game's order of operations.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"

namespace mrv::boat {

// An angle in degrees folded into 0..180 (the side of the wind does not change the speed).
float fold_twa(float twa);

// Where a value falls on an axis: between index - 1 and index, `weight` of the way to index.
// Below the first value (or not a number): (1, 0); at or beyond the last: (n - 1, 1).
struct AxisBracket {
    std::size_t index = 1;
    float weight = 0;
};

AxisBracket bracket_axis(std::span<const float> axis, float value);

// A sail's interpolated table speed at a point given by its two brackets.
float table_speed(const Boat& boat, Sail sail, const AxisBracket& twa, const AxisBracket& tws);

// The foils' factor: 1 without the foil option, the gain within both bands, blended on the ramps.
float foil_factor(const Boat& boat, float twa, float tws, Options options);

// What multiplies every table speed at a point: hull polish, foils, the polar's speed ratio.
float speed_factor(const Boat& boat, float foil, Options options);

struct SailSpeeds {
    std::array<float, kSailCount> speeds{};  // in id order, capped when asked
    std::array<float, kSailCount> raw{};  // the same before the cap
    float foil = 1;
    SailMask allowed = 0;  // the sails the options allow
};

// The speed of every sail, allowed or not.
SailSpeeds sail_speeds(const Boat& boat, float twa, float tws, Options options, bool cap);

struct BoatSpeed {
    float speed = 0;  // capped when asked
    float foil = 1;
    float vmg = 0;  // towards the wind
    float raw = 0;  // before the cap
    Sail sail = Sail::Jib;
    bool capped = false;  // the cap lowered the speed
};

// The speed on the given sail (allowed or not), or with sail id 0 on the fastest allowed sail.
BoatSpeed boat_speed(const Boat& boat, float twa, float tws, Options options, std::uint8_t sail, bool cap);

struct SailChoice {
    float best_speed = 0;
    float current_speed = 0;
    Sail sail = Sail::Jib;  // the sail to carry
    Sail best = Sail::Jib;  // the fastest allowed sail
    bool changed = false;
    bool bad = false;
};

// The game's autosail rule from the current sail (id 0 for none): the best sail is chosen on
// uncapped speeds, the change and bad tests compare capped speeds.
SailChoice sail_choice(const Boat& boat, std::uint8_t current, float twa, float tws, Options options, bool cap);

}  // namespace mrv::boat
