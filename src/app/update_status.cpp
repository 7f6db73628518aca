/*
 * Writes the update status as JSON and makes the changes that move it. Each change is only a
 * callable: nothing happens until it is applied to a StatusCell, which push_update_status does
 * under the status lock. check_started and check_ended must come in pairs, because they count the
 * running checks.
 */
#include "app/update_status.hpp"

#include <utility>

namespace mrv::app {
namespace {

using Json = nlohmann::ordered_json;

// An empty value becomes null, so the key is still written.
template <class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

nlohmann::ordered_json update_status_json(const UpdateStatus& status) {
    Json out = Json::object();
    out["current"] = status.current;
    out["channel"] = status.channel;
    if (status.available) {
        Json available = Json::object();
        available["version"] = status.available->version;
        available["notes"] = or_null(status.available->notes);
        available["date"] = or_null(status.available->date);
        out["available"] = std::move(available);
    } else {
        out["available"] = nullptr;
    }
    out["atStart"] = status.at_start;
    out["checking"] = status.checking;
    out["lastCheck"] = status.last_check ? Json(rfc3339(*status.last_check)) : Json(nullptr);
    if (status.installing) {
        Json installing = Json::object();
        installing["got"] = status.installing->got;
        installing["total"] = or_null(status.installing->total);
        out["installing"] = std::move(installing);
    } else {
        out["installing"] = nullptr;
    }
    out["error"] = or_null(status.error);
    // Only once a package is staged, so that every other status reads as before.
    if (status.staged) out["staged"] = *status.staged;
    return out;
}

UpdateChange check_started() {
    return [](StatusCell& cell) {
        ++cell.checks_running;
        cell.status.checking = true;
    };
}

UpdateChange update_found(UpdateSummary summary, bool at_start) {
    // `at_start` sticks: once one find has set it, a later find with false leaves it true. The
    // summary is copied, not moved, because a std::function may be called more than once.
    return [summary = std::move(summary), at_start](StatusCell& cell) {
        cell.status.available = summary;
        cell.status.at_start = cell.status.at_start || at_start;
        cell.status.error.reset();
    };
}

UpdateChange no_update() {
    return [](StatusCell& cell) {
        cell.status.available.reset();
        cell.status.error.reset();
    };
}

UpdateChange check_failed(std::string error) {
    // `available` is left alone, so an update found earlier stays on show beside the error.
    return [error = std::move(error)](StatusCell& cell) { cell.status.error = error; };
}

UpdateChange check_ended(Instant now) {
    return [now](StatusCell& cell) {
        // Another check may still be running: the status says so until the last one ends.
        if (cell.checks_running > 0) --cell.checks_running;
        // With two checks running, the first end takes the count from 2 to 1 and `checking` stays
        // true; the second takes it to 0 and clears it.
        cell.status.checking = cell.checks_running > 0;
        cell.status.last_check = now;
    };
}

UpdateChange install_started() {
    return [](StatusCell& cell) {
        // Empty progress, not an empty optional: the page sees an `installing` object with `got` 0
        // before the first byte arrives. The path of an earlier staged package is dropped as well.
        cell.status.installing = InstallProgress{};
        cell.status.error.reset();
        cell.status.staged.reset();
    };
}

UpdateChange install_progress(InstallProgress progress) {
    return [progress](StatusCell& cell) { cell.status.installing = progress; };
}

UpdateChange install_failed(std::string error) {
    return [error = std::move(error)](StatusCell& cell) {
        cell.status.installing.reset();
        cell.status.error = error;
    };
}

UpdateChange install_staged(std::string path) {
    return [path = std::move(path)](StatusCell& cell) {
        cell.status.installing.reset();
        cell.status.error.reset();
        cell.status.staged = path;
    };
}

}  // namespace mrv::app
