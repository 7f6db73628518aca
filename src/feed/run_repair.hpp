#pragma once
// When a run does not load from the messages its catalogue lists, each of those messages is read
// again on its own: the ones that do not read, are not what their row says, or stand on another
// grid than the rest lose their row and their file, so that the next pass fetches them again
// and the run loads with the leads before them in the meantime.
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"
#include "wind/run_messages.hpp"

namespace mrv::feed {

// One message of the run that was dropped, and why.
struct DroppedMessage {
    std::uint32_t lead = 0;
    std::string variable;  // its GRIB name
    std::string reason;
};

// Drops the messages of `messages` that cannot be part of the run (rows and files), logging
// each; the dropped ones, none when every message reads. An error when the catalogue fails.
Result<std::vector<DroppedMessage>> drop_unloadable_messages(fetch::Catalogue& catalogue, const fetch::Model& model,
                                                             fetch::Cycle cycle, const wind::RunMessages& messages);

// "UGRD at 6 h: why; VGRD at 6 h: why".
std::string dropped_text(const std::vector<DroppedMessage>& dropped);

}  // namespace mrv::feed
