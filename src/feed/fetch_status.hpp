#pragma once
// The fetch status: per model id (and "land"), whether it is fetched, the cycle its pass works
// on and how far it got, its last failure, and the work under way. Written only through
// update_model_status; read as copies taken under "fetch status".
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/named_lock.hpp"
#include "base/time_forms.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"

namespace mrv::feed {

struct PassProgress {
    std::string_view model;  // a model id or "land"
    std::optional<fetch::Cycle> cycle;
    std::string_view what;  // "wind", "display", "load", "land"
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::uint64_t bytes = 0;
    Instant since{};
    std::optional<std::uint32_t> hours;
    std::optional<std::uint32_t> to_hours;

    friend bool operator==(const PassProgress&, const PassProgress&) = default;
};

struct ModelStatus {
    bool enabled = false;
    std::optional<fetch::Cycle> cycle;
    std::uint64_t leads = 0;
    std::uint64_t expected = 0;
    bool complete = false;
    std::uint64_t display_leads = 0;
    std::optional<Instant> last_check;
    std::optional<Instant> last_loaded;
    std::optional<std::string> last_error;
    bool publishing = false;
    std::optional<PassProgress> pass;

    friend bool operator==(const ModelStatus&, const ModelStatus&) = default;
};

// Keys are static texts (model ids and "land"), ordered by their bytes.
struct FetchStatus {
    NamedMutex lock{"fetch status"};
    std::map<std::string_view, ModelStatus> entries;
};

// Finds or makes (with the defaults) the entry of `key` and applies `change` under the lock.
void update_model_status(FetchStatus& status, std::string_view key, const std::function<void(ModelStatus&)>& change);

// Every key present, in the order of the fields; absent values null; times in RFC 3339 UTC.
nlohmann::ordered_json pass_json(const PassProgress& pass);
nlohmann::ordered_json model_status_json(const ModelStatus& status);

// {"model": key, "error": text} for each entry with a last error, in key order.
nlohmann::ordered_json fetch_statuses(FetchStatus& status);

// The passes under way, in key order, then the on-demand job when `on_demand_current` gives
// one (asked after the lock is released).
std::vector<PassProgress> fetch_statuses_with_on_demand(
    FetchStatus& status, const std::function<std::optional<PassProgress>()>& on_demand_current = {});

// The answer of the fetch endpoint: passes, errors, the land source and whether the land
// index is still awaited.
nlohmann::ordered_json fetch_answer(std::span<const PassProgress> passes, nlohmann::ordered_json errors,
                                    const std::optional<std::string>& land, bool land_pending);

// How many of the catalogued leads hold every display field the model has at that lead.
std::uint64_t display_leads_count(const fetch::Model& model, std::span<const fetch::LeadVariables> leads);

// The last complete lead hour of the cycle in the catalogue (0 when none); none when the
// catalogue cannot be read.
std::optional<std::uint32_t> last_complete_lead(fetch::Catalogue& catalogue, const fetch::Model& model,
                                                fetch::Cycle cycle);

// One catalogued cycle for the runs endpoint; none when it has no complete lead.
std::optional<nlohmann::ordered_json> available_cycle_json(const fetch::Model& model, fetch::Cycle cycle,
                                                           std::span<const fetch::LeadVariables> leads);

}  // namespace mrv::feed

namespace mrv::feed {

// Bytes as whole megabytes (1 000 000 bytes), halves away from zero, saturating.
std::uint64_t land_megabytes(double bytes);

// The progress action of a download step: after each unit, the model's pass shows the step's
// counts; a download that tracks hours also shows the last complete lead of the cycle.
std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> pass_progress_action(
    FetchStatus& status, const fetch::Model& model, fetch::Cycle cycle, std::string_view what, Instant since,
    std::optional<std::uint32_t> to_hours, bool tracks_hours, fetch::Catalogue& catalogue);

}  // namespace mrv::feed
