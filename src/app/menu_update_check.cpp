#include "app/menu_update_check.hpp"

#include "app/update_check.hpp"

namespace mrv::app {

void check_updates_from_menu(AppState& app) {
    // A state built without the update service (some tests) has nothing to check.
    if (app.updates) update_check_task(app.updates);
}

}  // namespace mrv::app
