/*
 * Fits a programme to the rest of a held route, sails it beside the route's own orders and writes
 * the comparison as JSON. `program_body` does the computing and returns a `ProgramRun`;
 * `programme_json` then builds the answer from it, using the two smaller writers for the orders
 * and the outcomes.
 */
#include "api/routes/program_run.hpp"

#include <limits>

#include "api/routes/route_answer.hpp"
#include "api/time_text.hpp"
#include "boat/options.hpp"
#include "search/boat_setup.hpp"

namespace mrv::api {

using Json = nlohmann::ordered_json;

ProgramRun program_body(const ProgramJob& job) {
    const HeldRoute& r = *job.route;
    const search::BoatSetup setup =
        search::BoatSetup::make(r.boat, r.options, search::BoatFlags::from_request(r.flags), true);
    const bool autosail = (r.options & boat::kOptionAutosail) != 0;
    // The fit and the replay both begin from this cut route and its own start state, not from the
    // held route's start.
    const plans::KeptRoute& rest = job.rest;
    plans::FittedProgram fit = plans::fit_program(rest.points, rest.start_time, autosail, job.hours, job.points);
    const gates::GateGroup* finish = r.finish_line ? &*r.finish_line : nullptr;
    // Has to come before the return, which moves `fit` away.
    const plans::Replay replay = plans::replay(setup, job.wind, rest, rest.start, r.destination_lat, r.destination_lon,
                                               r.destination_radius, finish, fit);
    return ProgramRun{replay, std::move(fit), autosail};
}

Json program_orders_json(const plans::FittedProgram& fit) {
    Json out = Json::array();
    for (const plans::FittedOrder& o : fit.orders) {
        Json j;
        j["t"] = time_text(o.time);
        j["steer"] = o.kind == search::OrderKind::heading ? "heading" : "twa";
        j["twa"] = rounded(o.twa, 1);
        j["heading"] = rounded(o.heading, 1);
        // The sign of the angle gives the tack: -40 is port, 40 starboard, and 0 counts as
        // starboard.
        j["tack"] = o.twa < 0 ? "port" : "starboard";
        j["sail"] = o.sail;
        j["maneuvers"] = maneuver_names(o.maneuver);
        out.push_back(std::move(j));
    }
    return out;
}

Json outcome_json(const plans::MarkCheck& outcome) {
    Json o;
    // `value` has two meanings: an instant when the mark was reached, else the distance still to
    // go.
    if (outcome.reached) {
        o["arrival"] = time_text(outcome.value);
    } else {
        o["toGo"] = rounded(outcome.value, 1);
    }
    return o;
}

Json programme_json(const ProgramRun& run, double hours) {
    const plans::FittedProgram& fit = run.fit;
    const plans::Replay& replay = run.replay;
    Json o;
    o["points"] = program_orders_json(fit);
    // The first order is not counted, so 16 orders give 15; the empty case is apart because 0 - 1
    // would wrap round in an unsigned size.
    o["programmed"] = fit.orders.empty() ? 0 : fit.orders.size() - 1;
    o["budget"] = fit.max_orders;
    o["hours"] = hours;
    o["tolerance"] = fit.tolerance;
    o["until"] = time_text(fit.end);
    o["fits"] = fit.fits;
    o["autosail"] = run.autosail;
    o["full"] = outcome_json(replay.route);
    o["program"] = outcome_json(replay.program);
    o["hand"] = time_text(replay.at);
    o["behind"] = rounded(replay.behind, 2);
    o["apart"] = rounded(replay.apart, 2);
    o["drift"] = rounded(replay.drift, 2);
    // Two arrivals are needed, as otherwise a `value` is a distance. A programme arriving 1800 s
    // after the route gives 30.0, an earlier one a negative number; the NaN is written out as null
    // by the JSON library.
    const bool both = replay.route.reached && replay.program.reached;
    o["minutes"] =
        both ? rounded((replay.program.value - replay.route.value) / 60, 1) : std::numeric_limits<double>::quiet_NaN();
    return o;
}

}  // namespace mrv::api
