/*
 * Stands between a caller's values and the search, which relies on them being finite and in range.
 * The two checks stop at the first bad value and return a message naming it. check_search_input
 * changes nothing, while sound_settings returns a copy in which some out-of-range values are
 * pulled to a bound and others are refused. passable_marks rewrites gates that contain lines of no
 * length, which cannot be crossed, into marks that can be reached.
 */
#include "search/search_input.hpp"

#include <algorithm>
#include <cmath>

#include "gates/gate_line.hpp"

namespace mrv::search {
namespace {

// The smallest circle a point gate is passed within, when the gate targets' radius is smaller.
constexpr double kMinPointRadius = 0.01;

// Finiteness is tested on its own because a NaN compares false with any limit and would slip
// through the range test.
Result<void> check_position(std::string_view what, double lat, double lon) {
    if (!std::isfinite(lat) || std::fabs(lat) > 90) return fail("{}: latitude {} is not within ±90°", what, lat);
    if (!std::isfinite(lon) || std::fabs(lon) > kMaxSearchLongitude) {
        return fail("{}: longitude {} is not within ±{}°", what, lon, kMaxSearchLongitude);
    }
    return {};
}

// Zero is accepted; only negative and non-finite radii fail.
Result<void> check_radius(std::string_view what, double radius) {
    if (!std::isfinite(radius) || radius < 0) return fail("{}: radius {} NM is not a distance", what, radius);
    return {};
}

// The pointer is tested before the list, and both ends of each line must be valid positions, so
// code after this check may use front() freely.
Result<void> check_group(std::string_view what, const gates::GateGroup& group) {
    if (!group.lines || group.lines->empty()) return fail("{}: the gate group \"{}\" has no line", what, group.name);
    for (const gates::GateLine& line : *group.lines) {
        if (auto r = check_position(what, line.from.lat, line.from.lon); !r) return r;
        if (auto r = check_position(what, line.to.lat, line.to.lon); !r) return r;
    }
    return {};
}

Result<void> finite(std::string_view name, double value) {
    if (!std::isfinite(value)) return fail("{}: {} is not a number", name, value);
    return {};
}

Result<void> not_negative(std::string_view name, double value) {
    if (!std::isfinite(value) || value < 0) return fail("{}: {} is not 0 or more", name, value);
    return {};
}

Result<void> positive(std::string_view name, double value) {
    if (!std::isfinite(value) || value <= 0) return fail("{}: {} is not above 0", name, value);
    return {};
}

// Reads through the lines pointer, so the caller must have ruled out null.
bool has_point_line(const gates::GateGroup& g) {
    return std::any_of(g.lines->begin(), g.lines->end(),
                       [](const gates::GateLine& l) { return l.normal_length == 0.0; });
}

}  // namespace

Result<void> check_search_input(const SearchStart& start, std::span<const gates::SearchMark> marks) {
    const FrontPoint& s = start.start;
    if (auto r = check_position("start", s.lat, s.lon); !r) return r;
    // These values need only be finite; no range is imposed on them here. The name in each pair
    // goes into the message.
    for (const auto& [name, value] : {std::pair{"start time", s.time},
                                      {"start heading", s.heading},
                                      {"start twa", s.twa},
                                      {"start stamina", s.stamina},
                                      {"start penalty", s.penalty_left},
                                      {"start penalty ratio", s.penalty_ratio}}) {
        if (auto r = finite(name, value); !r) return r;
    }
    // Checked even when there are marks, because search gives this radius to its gate targets.
    if (auto r = check_radius("destination", start.destination_radius); !r) return r;
    // With marks, search replaces the destination's position by that of each target, so the
    // caller's own may hold anything.
    if (marks.empty() && !start.destination_gate) {
        if (auto r = check_position("destination", start.destination_lat, start.destination_lon); !r) return r;
    }
    if (start.destination_gate) {
        if (auto r = check_group("destination", *start.destination_gate); !r) return r;
    }
    if (start.passed_gate) {
        if (auto r = check_group("passed gate", *start.passed_gate); !r) return r;
    }
    for (const gates::GateGroup& g : start.obstacles) {
        if (auto r = check_group("obstacle", g); !r) return r;
    }
    for (std::size_t k = 0; k < marks.size(); ++k) {
        // Counted from 1 in messages, so the first mark is "mark 1".
        const std::string what = fmt::format("mark {}", k + 1);
        if (const gates::Waypoint* w = std::get_if<gates::Waypoint>(&marks[k])) {
            if (auto r = check_position(what, w->lat, w->lon); !r) return r;
            if (auto r = check_radius(what, w->radius); !r) return r;
        } else if (auto r = check_group(what, std::get<gates::GateGroup>(marks[k])); !r) {
            return r;
        }
    }
    return {};
}

Result<SearchSettings> sound_settings(const SearchSettings& settings) {
    SearchSettings s = settings;
    if (s.steps.empty() || s.steps.size() > 8) return fail("steps: 1 to 8 tiers");
    // Starting from 0 forces the first tier to end after 0.
    double previous_end = 0;
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        const StepTier& tier = s.steps[i];
        if (!std::isfinite(tier.step) || tier.step < kMinStepSeconds) {
            return fail("steps: a step of {} s is not a time of {} s or more", tier.step, kMinStepSeconds);
        }
        const bool last = i + 1 == s.steps.size();
        // Written as a negation so that a NaN end fails too. Only the last tier may be endless:
        // ends of 3600, 7200 and infinity pass, while 3600 followed by 3600 does not.
        if (!(tier.until > previous_end) || (!last && !std::isfinite(tier.until))) {
            return fail("steps: the tiers' ends must increase ({} s)", tier.until);
        }
        previous_end = tier.until;
    }
    // A first step of 0 or less leaves the schedule in force; one below the clock's reach too.
    if (std::isnan(s.first_step)) return fail("firstStep: {} is not a number", s.first_step);
    if (s.first_step > 0 && s.first_step < kMinStepSeconds) s.first_step = 0;
    // Zero is refused for these four, unlike the group after them.
    for (const auto& [name, value] : {std::pair{"twaStep", s.twa_step},
                                      {"fineStep", s.fine_step},
                                      {"boxMargin", s.box_margin},
                                      {"sectorStep", s.sector_step}}) {
        // The helper returns a Result<void>, so its error has to be wrapped anew for this
        // function's result type.
        if (auto r = positive(name, value); !r) return std::unexpected(std::move(r.error()));
    }
    for (const auto& [name, value] : {std::pair{"fineSpan", s.fine_span},
                                      {"substep", s.substep},
                                      {"orderCost", s.order_cost},
                                      {"passGrace", s.pass_grace},
                                      {"reachGrace", s.reach_grace},
                                      {"markStep", s.mark_step},
                                      {"markHold", s.mark_hold},
                                      {"tolerance", s.tolerance}}) {
        if (auto r = not_negative(name, value); !r) return std::unexpected(std::move(r.error()));
    }
    // Substeps and mark steps shorter than the clock's reach would never end a step.
    if (s.substep > 0 && s.substep < kMinStepSeconds)
        return fail("substep: {} s is below {} s", s.substep, kMinStepSeconds);
    // Zero passes, but a positive value under the minimum is an error here, where first_step is
    // quietly set to 0.
    if (s.mark_step > 0 && s.mark_step < kMinStepSeconds) {
        return fail("markStep: {} s is below {} s", s.mark_step, kMinStepSeconds);
    }
    // Must come before the clamp, which would hand a NaN back unchanged; an infinite fan simply
    // lands on a bound.
    if (std::isnan(s.fan)) return fail("fan: {} is not a number", s.fan);
    s.fan = std::clamp(s.fan, kMinFan, kMaxFan);
    for (const auto& [name, bound] : {std::pair{"latMin", s.lat_min}, {"latMax", s.lat_max}}) {
        // The negated comparison also turns away NaN, so the comparison of the two bounds below
        // works on real numbers.
        if (bound && !(std::fabs(*bound) <= 90)) return fail("{}: {} is not a latitude within ±90°", name, *bound);
    }
    // Equal bounds are refused as well: 40 and 40 would leave a band of no height.
    if (s.lat_min && s.lat_max && !(*s.lat_min < *s.lat_max)) {
        return fail("latMin {} is not below latMax {}", *s.lat_min, *s.lat_max);
    }
    // The counts are clamped as a route request's are: the archive names cells in 32 bits.
    s.max_sectors = std::clamp(s.max_sectors, kMinSectors, kMaxSectors);
    // Relies on max_sectors having been clamped just before, since it is the upper bound here and
    // for the growth. Clamping in another order could let a raw limit through.
    s.sectors = std::clamp(s.sectors, kMinSectors, s.max_sectors);
    s.sector_growth = std::clamp<std::uint64_t>(s.sector_growth, 1, s.max_sectors);
    s.labels = std::clamp<std::uint64_t>(s.labels, 1, kMaxLabels);
    return s;
}

// Works on a copy, so the caller's marks stay as they were. Order and number of marks are kept:
// each gate is left alone, thinned out or swapped for a waypoint in its own place.
std::vector<gates::SearchMark> passable_marks(std::span<const gates::SearchMark> marks, double gate_radius) {
    std::vector<gates::SearchMark> out(marks.begin(), marks.end());
    for (gates::SearchMark& mark : out) {
        const gates::GateGroup* g = std::get_if<gates::GateGroup>(&mark);
        // The tests for null and empty must precede has_point_line, which dereferences the
        // pointer. Groups that fail them pass through unchanged.
        if (g == nullptr || !g->lines || g->lines->empty() || !has_point_line(*g)) continue;
        std::vector<gates::GateLine> lines;
        for (const gates::GateLine& l : *g->lines) {
            if (l.normal_length > 0.0) lines.push_back(l);
        }
        // With nothing but points, the first one stands for the whole group and the others are
        // dropped.
        if (lines.empty()) {
            const gates::GateLine& point = g->lines->front();
            // A gate_radius of 0 becomes 0.01, while 0.5 stays 0.5. The new waypoint is complete
            // before the assignment destroys the group that g points to, so neither g nor point
            // may be used afterwards.
            mark = gates::Waypoint{point.from.lat, point.from.lon, std::max(gate_radius, kMinPointRadius)};
        } else {
            // The remaining lines go into a new list because the old one is shared and may be in
            // use elsewhere. A group with two real lines and one point keeps its name and the two
            // lines.
            mark = gates::GateGroup{g->name, std::make_shared<const std::vector<gates::GateLine>>(std::move(lines))};
        }
    }
    return out;
}

}  // namespace mrv::search
