#pragma once
// The update check: asks the maker's manifest whether a newer version is out, records the
// answer in the shared record, tells the page, and answers the user who asked from the menu.
#include <memory>

#include "app/updates.hpp"

namespace mrv::app {

// Chooses and parses the manifest's address, builds the record, and starts the loop of checks
// when there is an address.
std::shared_ptr<Updates> updates_start(asio::io_context& io, UpdaterConfig config, std::string_view channel,
                                       std::string_view update_url);

// One check; `at_start` marks the first after start, `interactive` shows dialogs.
void update_check(Updates& updates, bool at_start, bool interactive);

// The menu's check (`check-updates`): runs on a task of its own, with dialogs.
void update_check_task(const std::shared_ptr<Updates>& updates);

// The first check after the configured wait, then one a period after the end of each.
void update_loop(const std::shared_ptr<Updates>& updates);

}  // namespace mrv::app
