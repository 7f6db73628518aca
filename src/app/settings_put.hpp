#pragma once
// PUT /api/settings: the body merged over the saved settings, saved, and the fetch plan told.
#include "api/http.hpp"
#include "app/app_state.hpp"

namespace mrv::app {

api::Response put_settings(AppState& app, const api::Request& request);

}  // namespace mrv::app
