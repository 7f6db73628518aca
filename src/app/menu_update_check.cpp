#include "app/menu_update_check.hpp"

#include "base/log.hpp"

namespace mrv::app {

void check_updates_from_menu(AppState&) {
    // The update service does not exist yet: the entry is answered and noted, nothing more.
    logger("mrv_app_lib::actions")->info("no update check: this build has no update service");
}

}  // namespace mrv::app
