#pragma once
// Whether a downloaded GRIB2 message is the one asked for: its header read through the GRIB
// reader and held against the variable, level, cycle and lead of its file, its grid and its
// section lengths. A message that passes here cannot stop a later run load on its header.
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "fetch/cycle.hpp"
#include "fetch/variable.hpp"
#include "grib/sections.hpp"

namespace mrv::fetch {

// The message's header, or the first thing in it that is not what was asked for. Wind and
// pressure are held to their parameter and level exactly; the display fields, whose codes differ
// between centres, only refuse the parameter of another common variable.
Result<grib::GribSections> check_message_header(std::span<const std::uint8_t> bytes, const Variable& variable,
                                                Cycle cycle, std::uint32_t lead);

}  // namespace mrv::fetch
