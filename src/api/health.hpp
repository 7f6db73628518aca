#pragma once
// GET /api/health: that the API runs, its version, and which land index it has.
#include <functional>
#include <optional>
#include <string>

#include "http/router.hpp"

namespace mrv::api {

// The loaded land index's source text (or where it came from: `land_from`), or none when no index
// is loaded.
using LandDescription = std::function<std::optional<std::string>()>;

inline constexpr std::string_view kApiVersion = "0.1.0";

// {"status":"ok","version":"0.1.0","land": source text or null,"landFrom": where from or null}
http::Response get_health(const LandDescription& land, const LandDescription& from = {});

// Registers GET /api/health.
void add_health_route(http::Router& router, LandDescription land, LandDescription from = {});

}  // namespace mrv::api
