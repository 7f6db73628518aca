#pragma once
// A held route's first hours as the game's programme, checked by sailing both the route's own
// orders and the programme on the route's wind; and the programme's answer.
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "api/routes/held_route.hpp"
#include "plans/program_fit.hpp"
#include "plans/replay.hpp"
#include "plans/route_from.hpp"
#include "wind/wind_source.hpp"

namespace mrv::api {

struct ProgramJob {
    wind::WindSource wind;
    std::shared_ptr<const HeldRoute> route;
    plans::KeptRoute rest;  // the route from the instant programmed from, with the boat there
    double hours = 24;
    std::uint64_t points = 15;
};

struct ProgramRun {
    plans::Replay replay;
    plans::FittedProgram fit;
    bool autosail = false;
};

// The fit and the two sailings; heavy: run it on the blocking pool.
ProgramRun program_body(const ProgramJob& job);

// One object per order: t, steer, twa, heading, tack, sail, maneuvers.
nlohmann::ordered_json program_orders_json(const plans::FittedProgram& fit);

// {"arrival": instant} when the sailing arrived, else {"toGo": NM}.
nlohmann::ordered_json outcome_json(const plans::MarkCheck& outcome);

// The programme's answer.
nlohmann::ordered_json programme_json(const ProgramRun& run, double hours);

}  // namespace mrv::api
