/*
 * Compares a message's header with the request and with itself. check_message_header reads the
 * sections once and passes them through the checks in a fixed order: lengths, parameter, level,
 * times, grid. The first check that fails supplies the error, and the sections are returned only
 * when all have passed. strict_level decides how tight the parameter and level checks are: a
 * variable it knows must match exactly, while another is held more loosely.
 */
#include "fetch/message_check.hpp"

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "grib/field.hpp"

namespace mrv::fetch {
namespace {

// The surface (code table 4.5) and value a run's own fields must carry.
struct Level {
    std::uint8_t surface;
    // Empty when the surface alone decides and a value in the message is not looked at.
    std::optional<double> value;
};

// Having an entry here also marks a variable as strict: check_parameter asks only whether there is
// one, check_level compares its contents.
std::optional<Level> strict_level(std::string_view grib_name) {
    if (grib_name == "UGRD" || grib_name == "VGRD") return Level{103, 10.0};
    if (grib_name == "PRMSL") return Level{101, std::nullopt};
    return std::nullopt;
}

// The names the GRIB reader gives the common variables' parameters.
bool common_name(std::string_view name) {
    for (const Variable& v : kVariables) {
        if (v.grib_name == name) return true;
    }
    return false;
}

// Accepting PRES for PRMSL is no loophole for pressure at other heights, because check_level still
// demands surface 101.
Result<void> check_parameter(const grib::GribSections& s, const Variable& variable) {
    const std::string name = grib::parameter_name(s.discipline, s.category, s.number);
    if (name == variable.grib_name) return {};
    // Some centres write the pressure at mean sea level as plain pressure on that surface.
    if (variable.grib_name == "PRMSL" && name == "PRES") return {};
    // The name differs by now. A strict variable refuses any other name; a display field refuses
    // only a name from the common table, so a centre's own unlisted code passes.
    if (strict_level(variable.grib_name) || common_name(name)) {
        return fail("the message holds {}, expected {}", name, variable.grib_name);
    }
    return {};
}

std::string level_text(std::uint8_t surface, const std::optional<double>& value) {
    if (!value) return fmt::format("surface type {}", surface);
    return fmt::format("surface type {} at {}", surface, *value);
}

Result<void> check_level(const grib::GribSections& s, const Variable& variable) {
    const auto wanted = strict_level(variable.grib_name);
    if (!wanted) return {};
    // A wanted value that the message lacks counts as a mismatch. The small tolerance absorbs
    // floating-point rounding.
    const bool value_ok = !wanted->value || (s.level && std::abs(*s.level - *wanted->value) < 1e-6);
    if (s.surface == wanted->surface && value_ok) return {};
    return fail("the message is on {}, expected {} ({})", level_text(s.surface, s.level),
                level_text(wanted->surface, wanted->value), variable.level);
}

Result<void> check_times(const grib::GribSections& s, Cycle cycle, std::uint32_t lead) {
    if (s.reference_time != cycle) {
        return fail("the message is of the cycle {}, not {}", cycle_text(s.reference_time), cycle_text(cycle));
    }
    // Point-in-time and interval products carry the lead the reader can tell for sure.
    if (s.product_template != 0 && s.product_template != 8) return {};
    auto at = grib::lead_of(s);
    if (!at) return fail(std::move(at.error()).context("the message's lead"));
    // Compared in seconds so that a lead between whole hours is not rounded into a match: 12600 s
    // against 3 h (10800 s) fails and is reported in seconds. The lead is widened to 64 bits
    // before it is multiplied.
    const auto seconds = at->count();
    if (seconds != std::int64_t(lead) * 3600) {
        if (seconds % 3600 == 0) return fail("the message is for lead {} h, expected {} h", seconds / 3600, lead);
        return fail("the message is for lead {} s, expected {} h", seconds, lead);
    }
    return {};
}

Result<void> check_grid(const grib::GribSections& s) {
    std::uint64_t points = 0;
    // The product is computed with an overflow check, so a wrapped value cannot happen to equal
    // the declared count. A grid of 1440 x 721 must declare 1038240 points.
    if (s.ni == 0 || s.nj == 0 || __builtin_mul_overflow(std::uint64_t(s.ni), std::uint64_t(s.nj), &points) ||
        points != s.grid_points) {
        return fail("the grid declares {} points for {} x {}", s.grid_points, s.ni, s.nj);
    }
    // Written as !(x > 0) because comparisons with NaN are false, so NaN is refused along with
    // zero and negative steps; isfinite then catches infinity.
    if (!(s.di > 0) || !(s.dj > 0) || !std::isfinite(s.di) || !std::isfinite(s.dj)) {
        return fail("the grid's steps {} x {} are not usable", s.di, s.dj);
    }
    // 255: no bitmap, every point carries a value.
    if (s.bitmap == 255 ? s.values_count != points : s.values_count > points) {
        // With a bitmap, fewer values than points is normal, since masked points carry none; more
        // values than points is not.
        return fail("the data section holds {} values for a grid of {} points", s.values_count, points);
    }
    return {};
}

Result<void> check_lengths(const grib::GribSections& s, std::uint64_t length) {
    // Must come before the sum below, which means nothing without a data section.
    if (s.data_at == 0) return fail("the message has no data section");
    // The 4 bytes are the "7777" end marker of GRIB2. With data at byte 200 and 1000 bytes long,
    // the message must be exactly 1204 bytes, so a cut-off download and trailing bytes both fail.
    if (s.data_at + s.data_length + 4 != length) {
        return fail("the sections end at byte {}, the message at byte {}", s.data_at + s.data_length + 4, length);
    }
    return {};
}

}  // namespace

Result<grib::GribSections> check_message_header(std::span<const std::uint8_t> bytes, const Variable& variable,
                                                Cycle cycle, std::uint32_t lead) {
    auto read = grib::read_sections(bytes);
    if (!read) return fail(std::move(read.error()).context("the message's sections do not read"));
    const grib::GribSections& s = *read;
    // Lengths go first so that a cut-off message is reported as such and not as a wrong field.
    if (auto r = check_lengths(s, bytes.size()); !r) return fail(std::move(r.error()));
    if (auto r = check_parameter(s, variable); !r) return fail(std::move(r.error()));
    if (auto r = check_level(s, variable); !r) return fail(std::move(r.error()));
    if (auto r = check_times(s, cycle, lead); !r) return fail(std::move(r.error()));
    if (auto r = check_grid(s); !r) return fail(std::move(r.error()));
    return std::move(*read);
}

}  // namespace mrv::fetch
