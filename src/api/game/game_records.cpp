/*
 * Builds the descriptions by which the extension's JSON is read into the structs: each ties a key
 * to a member and to the form of its value. They nest: game_fleet_record() reads its boats with
 * fleet_boat_record(), which reads a boat's track with track_point_record(), as
 * game_track_record() does for its points. The records are function-local statics, built once on
 * first use even with several threads, so the references given out stay valid while the program
 * runs. Required keys fill plain members and optional ones std::optional, so an absent heading
 * stays distinct from 0.
 */
#include "api/game/game_records.hpp"

#include <utility>

namespace mrv::api {

namespace {
constexpr auto kSkip = json::UnknownKeys::ignore;
}  // namespace

std::string_view why_name(Why why) {
    switch (why) {
        case Why::none: return "none";
        case Why::closed: return "closed";
        case Why::left: return "left";
        case Why::silent: return "silent";
        case Why::quiet: return "quiet";
    }
    // Reached only by a value outside the five enumerators. As the switch has no default, a
    // compiler can warn when a new enumerator lacks its case.
    return "none";
}

// The words have to match those of why_name(), or a reason written out could not be read back; a
// new enumerator needs its entry in both. The caller gets a copy of the form, unlike the records,
// which are given by reference.
json::Form<Why> why_form() {
    static const auto form = json::word<Why>({{"none", Why::none},
                                              {"closed", Why::closed},
                                              {"left", Why::left},
                                              {"silent", Why::silent},
                                              {"quiet", Why::quiet}});
    return form;
}

// The order of the calls is part of the format, because in the array form a value is known only by
// its place. A key put in the middle would shift all those after it. calcTime is the 15th key and
// the last required one, which is where array_min(15) comes from: only source, the 16th, lies
// beyond it.
const json::Record<GameBoat>& game_boat_record() {
    static const auto record =
        json::Record<GameBoat>("GameBoat", kSkip)
            .optional("userId", &GameBoat::user_id, json::text())
            .optional("name", &GameBoat::name, json::text())
            .optional("race", &GameBoat::race, json::text())
            .required("lat", &GameBoat::lat, json::number())
            .required("lon", &GameBoat::lon, json::number())
            .optional("heading", &GameBoat::heading, json::number())
            .optional("speed", &GameBoat::speed, json::number())
            .optional("tws", &GameBoat::tws, json::number())
            .optional("twa", &GameBoat::twa, json::number())
            .optional("sail", &GameBoat::sail, json::integer<std::uint8_t>())
            .optional("autosail", &GameBoat::autosail, json::boolean())
            .optional("options", &GameBoat::options, json::list_of(json::text()))
            .optional("stamina", &GameBoat::stamina, json::number())
            .optional("gateGroupCounters", &GameBoat::gate_group_counters, json::list_of(json::integer<std::int32_t>()))
            .required("calcTime", &GameBoat::calc_time, json::date_time())
            .optional("source", &GameBoat::source, json::text())
            .array_min(15);
    return record;
}

// No array_min here: the last key, boat, is itself required. why takes any of the five words at
// this stage; post_extension() passes the status on to check_extension_status() before it is
// stored.
const json::Record<ExtensionStatus>& extension_status_record() {
    static const auto record = json::Record<ExtensionStatus>("ExtensionStatus", kSkip)
                                   .required("version", &ExtensionStatus::version, json::text())
                                   .required("gameOpen", &ExtensionStatus::game_open, json::boolean())
                                   .optional("why", &ExtensionStatus::why, why_form())
                                   .required("account", &ExtensionStatus::account, json::boolean())
                                   .optional("player", &ExtensionStatus::player, json::text())
                                   .required("boat", &ExtensionStatus::boat, json::boolean());
    return record;
}

// The first three values are the required ones, so [ts, lat, lon] makes a point and tag is the
// fourth. ts is a plain integer, while a boat's calcTime is read as a date and time.
const json::Record<TrackPoint>& track_point_record() {
    static const auto record = json::Record<TrackPoint>("TrackPoint", kSkip)
                                   .required("ts", &TrackPoint::ts, json::integer<std::int64_t>())
                                   .required("lat", &TrackPoint::lat, json::number())
                                   .required("lon", &TrackPoint::lon, json::number())
                                   .optional("tag", &TrackPoint::tag, json::text())
                                   .array_min(3);
    return record;
}

// Close to GameBoat but not interchangeable with it as an array: userId is required, there is no
// race, and twa comes before tws. calcTime is again the 15th key, with only track after it.
const json::Record<FleetBoat>& fleet_boat_record() {
    static const auto record =
        json::Record<FleetBoat>("FleetBoat", kSkip)
            .required("userId", &FleetBoat::user_id, json::text())
            .optional("name", &FleetBoat::name, json::text())
            .required("lat", &FleetBoat::lat, json::number())
            .required("lon", &FleetBoat::lon, json::number())
            .optional("heading", &FleetBoat::heading, json::number())
            .optional("speed", &FleetBoat::speed, json::number())
            .optional("twa", &FleetBoat::twa, json::number())
            .optional("tws", &FleetBoat::tws, json::number())
            .optional("sail", &FleetBoat::sail, json::integer<std::uint8_t>())
            .optional("kind", &FleetBoat::kind, json::text())
            .optional("state", &FleetBoat::state, json::text())
            .optional("rank", &FleetBoat::rank, json::integer<std::uint32_t>())
            .optional("team", &FleetBoat::team, json::boolean())
            .optional("followed", &FleetBoat::followed, json::boolean())
            .required("calcTime", &FleetBoat::calc_time, json::date_time())
            .optional("track", &FleetBoat::track, json::list_of<TrackPoint>(track_point_record()))
            .array_min(15);
    return record;
}

// boats is required, so a post without the key is not read as an empty fleet.
const json::Record<GameFleet>& game_fleet_record() {
    static const auto record = json::Record<GameFleet>("GameFleet", kSkip)
                                   .required("boats", &GameFleet::boats, json::list_of<FleetBoat>(fleet_boat_record()));
    return record;
}

// race is required here, though a GameBoat may come without one; only userId may be absent.
const json::Record<GameTrack>& game_track_record() {
    static const auto record =
        json::Record<GameTrack>("GameTrack", kSkip)
            .optional("userId", &GameTrack::user_id, json::text())
            .required("race", &GameTrack::race, json::text())
            .required("points", &GameTrack::points, json::list_of<TrackPoint>(track_point_record()));
    return record;
}

// An array of one value carries lastWindUpdate alone; the second place is the fine update's.
const json::Record<GameWind>& game_wind_record() {
    static const auto record = json::Record<GameWind>("GameWind", kSkip)
                                   .required("lastWindUpdate", &GameWind::last_wind_update, json::date_time())
                                   .optional("lastFineWindUpdate", &GameWind::last_fine_wind_update, json::date_time())
                                   .array_min(1);
    return record;
}

}  // namespace mrv::api
