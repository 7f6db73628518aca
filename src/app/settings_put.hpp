#pragma once
// PUT /api/settings: the body merged over the saved settings, saved, and the fetch plan told.
#include "app/app_state.hpp"
#include "http/http.hpp"

namespace mrv::app {

http::Response put_settings(AppState& app, const http::Request& request);

// Whether a saved change takes effect only at the next start: a key read only at start differs.
bool needs_restart(const Settings& started, const Settings& saved);

}  // namespace mrv::app
