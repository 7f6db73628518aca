#pragma once
// Loading runs from the catalogued message files: a whole run, the leads that arrived since a
// run was loaded, and the newest complete GFS runs into a store at start.
#include <cstddef>
#include <filesystem>

#include "base/error.hpp"
#include "wind/message_catalogue.hpp"
#include "wind/run.hpp"
#include "wind/run_messages.hpp"
#include "wind/wind_store.hpp"

namespace mrv::wind {

// Decodes the messages and builds their run, named for their model.
Result<Run> load_run(RunMessages messages);

// The run extended by the messages' leads beyond its own, when the messages begin with the
// run's leads and agree with it on pressure; otherwise the messages loaded afresh. The run
// itself is left as it is.
Result<Run> add_leads(const Run& run, RunMessages messages);

// Loads the newest complete GFS cycles of the catalogue, at most `limit` of them looked at,
// skipping those already in the store; a cycle that fails is logged and passed over. The
// number of runs loaded, or the catalogue's error.
Result<std::size_t> load_runs(WindStore& store, const std::filesystem::path& data_dir, MessageCatalogue& catalogue,
                              std::size_t limit);

}  // namespace mrv::wind
