/*
 * Turns JSON text into closures through declarative forms, built once and shared by later calls; a
 * reading error comes back as a failed Result.
 */
#include "land/closures.hpp"

#include <utility>

#include "base/json_reader.hpp"

namespace mrv::land {
namespace {

// A vertex: an array of exactly two numbers, longitude first.
json::Form<geometry::LonLat> lon_lat() {
    // Being static, the pair form outlives this call, so the lambda can use it without capturing
    // it.
    static const auto pair = json::pair_of(json::number(), json::number());
    return json::Form<geometry::LonLat>(pair.expecting(), [](json::Source& s, geometry::LonLat& out) {
        std::pair<double, double> p;
        if (!pair.read(s, p)) return false;
        out = {p.first, p.second};
        return true;
    });
}

// Returning a reference is sound because the list is a static, initialised on the first call even
// when threads race.
const json::Form<std::vector<Closure>>& closures_form() {
    static const auto closure = json::Record<Closure>("Closure", json::UnknownKeys::ignore)
                                    .required("name", &Closure::name, json::text())
                                    .required("polygon", &Closure::polygon, json::list_of(lon_lat()))
                                    .optional("source", &Closure::source, json::text())
                                    .array_min(2);  // the source may be left off
    static const auto list = json::list_of<Closure>(closure);
    return list;
}

}  // namespace

Result<std::vector<Closure>> read_closures(std::string_view text) {
    auto closures = json::read_json(text, closures_form());
    // The reader's own error type is converted here, so callers see only the common one.
    if (!closures) return fail(closures.error().to_error());
    return std::move(*closures);
}

}  // namespace mrv::land
