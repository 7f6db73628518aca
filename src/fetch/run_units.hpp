#pragma once
// Running a list of units with a few in flight on one thread, cataloguing each unit's rows as
// its result arrives, and the step of a fetch pass that stops when its model leaves the plan.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/fetch_unit.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/plan.hpp"
#include "fetch/task.hpp"

namespace mrv::fetch {

struct StepOutcome {
    std::vector<Unit> not_published;  // by (cycle, lead), stable
    std::vector<Unit> failed_units;  // by (cycle, lead), stable
    std::uint64_t fetched = 0;
    std::uint64_t failed = 0;
    std::uint64_t bytes = 0;
};

// Called after each unit with (done, total, bytes).
using StepProgress = std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)>;

// Called as each unit's result arrives: for each message that failed (with its variable's GRIB
// name), and for a unit that failed whole (with an empty name).
using StepFailure = std::function<void(const FileKey&, std::string_view variable, const Error&)>;

// At most max(workers, 1) units in flight; results handled in order of completion. The first
// failed catalogue insert ends the run with its error, abandoning the units in flight.
Task<Result<StepOutcome>> run_units(std::vector<Unit> units, const FetchClient& client, std::filesystem::path data_dir,
                                    Catalogue& catalogue, std::size_t workers, StepProgress progress,
                                    StepFailure failure = {});

struct Cancelled {};
using StepResult = std::variant<StepOutcome, Cancelled>;

// run_units raced against `still_planned`, asked at once and then every second: when it says
// no, the step ends as cancelled and the downloads in flight are abandoned.
Task<Result<StepResult>> fetch_step(std::vector<Unit> units, const FetchClient& client, std::filesystem::path data_dir,
                                    Catalogue& catalogue, std::size_t workers, StepProgress progress,
                                    std::function<bool()> still_planned, StepFailure failure = {});

}  // namespace mrv::fetch
