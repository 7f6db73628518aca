#include "boat/stamina_coefficient.hpp"

namespace mrv::boat {
namespace {

// A step, not an interpolation: the y of the last point at or below the weight, the first y
// below the first point.
double step_value(const PointTable& table, double weight) {
    const auto points = table.points();
    double y = points.front().second;
    for (const TablePoint& p : points) {
        if (p.first <= weight) y = p.second;
    }
    return y;
}

}  // namespace

StaminaCoefficient stamina_coefficient(const GameRules& rules, const BoatEntry& entry) {
    if (entry.stamina_coefficient) return {*entry.stamina_coefficient, kStaminaFromOverride};
    if (entry.weight && rules.boat_by_weight) {
        return {step_value(*rules.boat_by_weight, *entry.weight), kStaminaFromWeight};
    }
    if (const auto it = rules.boat_by_polar_id.find(entry.polar_id); it != rules.boat_by_polar_id.end()) {
        return {it->second, kStaminaFromPolarId};
    }
    if (const auto it = rules.boat_by_class.find(entry.class_name); it != rules.boat_by_class.end()) {
        return {it->second, kStaminaFromClass};
    }
    return {rules.default_boat_coefficient, kStaminaAssumed};
}

}  // namespace mrv::boat
