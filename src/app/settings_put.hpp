#pragma once
// PUT /api/settings: the body merged over the saved settings, saved, and the fetch plan told.
#include "app/app_state.hpp"
#include "http/http.hpp"

namespace mrv::app {

http::Response put_settings(AppState& app, const http::Request& request);

}  // namespace mrv::app
