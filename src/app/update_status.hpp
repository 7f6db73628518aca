#pragma once
// What the page is told about updates: the status record, its compact JSON, and the eight
// changes that alone move it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/time_forms.hpp"

namespace mrv::app {

// The update a check found, as the page shows it.
struct UpdateSummary {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> date;  // the manifest's `pub_date` as written
};

struct InstallProgress {
    std::uint64_t got = 0;
    std::optional<std::uint64_t> total;  // the package's announced length
};

struct UpdateStatus {
    std::string current;
    std::string channel;
    std::optional<UpdateSummary> available;
    bool at_start = false;
    bool checking = false;
    std::optional<Instant> last_check;
    std::optional<InstallProgress> installing;
    std::optional<std::string> error;
    // Where a verified package waits for the user to install it: this build runs no installer.
    std::optional<std::string> staged;
};

// The status as the page reads it, keys in their fixed order; `lastCheck` in UTC with "Z".
nlohmann::ordered_json update_status_json(const UpdateStatus& status);

// The status and what it is made from: checks overlap, so `checking` is whether any is running.
struct StatusCell {
    UpdateStatus status;
    int checks_running = 0;
};

using UpdateChange = std::function<void(StatusCell&)>;

UpdateChange check_started();
UpdateChange update_found(UpdateSummary summary, bool at_start);
UpdateChange no_update();
UpdateChange check_failed(std::string error);
UpdateChange check_ended(Instant now);
UpdateChange install_started();
UpdateChange install_progress(InstallProgress progress);
UpdateChange install_failed(std::string error);
UpdateChange install_staged(std::string path);

}  // namespace mrv::app
