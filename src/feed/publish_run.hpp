#pragma once
// Puts a downloaded GFS cycle into the wind store the map and the router read: only what the
// catalogue holds beyond the stored run is decoded, the store keeps its newest runs, and the
// fetch status records when a run was last loaded.
#include <cstdint>

#include "base/error.hpp"
#include "feed/feed_state.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/cycle.hpp"

namespace mrv::feed {

enum class PublishMode : std::uint8_t {
    NewestPartial = 0,  // the newest cycle, as far as its leads have come
    NewestComplete = 1,  // the newest cycle, every planned lead in
    RunBefore = 2,  // the cycle the game sails until the newest is blended in
};

// Blocking: lists and decodes with no lock held. Success also when nothing needed doing (the
// stored run already holds the wanted leads, or the cycle is older than every kept run).
Result<void> publish_run(FeedState& state, fetch::Catalogue& catalogue, fetch::Cycle cycle, std::uint64_t wanted_leads,
                         bool msl_wanted, PublishMode mode);

}  // namespace mrv::feed
