/*
 * Routes the page's calls about settings, the running program and its window. Handlers that need
 * only the shared state answer at once through `http::answer_now`. Window actions are posted to
 * the window instead, and their reply is sent later, once the action has run there. Handlers that
 * use the state capture the shared AppState, so it lives at least as long as they do.
 */
#include "app/settings_router.hpp"

#include <string>
#include <utility>

#include "app/app_identity.hpp"
#include "app/folders.hpp"
#include "app/settings_put.hpp"
#include "http/api_error.hpp"

namespace mrv::app {
namespace {

using http::Method;
using http::Reply;
using http::Request;
using http::Response;

// The return value is copied while `held` is still alive, so callers get one consistent snapshot
// and can serialize or compare it without keeping other threads from the settings.
Settings saved_settings(AppState& app) {
    auto held = app.settings_lock.lock();
    return app.settings;
}

Response no_content() {
    Response response;
    response.status = 204;
    return response;
}

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

Response get_app(AppState& app) {
    const Settings saved = saved_settings(app);
    auto window = app.window.get();
    std::optional<std::string> default_data;
    if (auto dir = default_data_dir()) default_data = dir->string();

    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    info["app"] = true;
    info["version"] = app_version();
    info["platform"] = "linux";
    info["port"] = app.port;
    // Read from the settings used at start, not from `saved`: a port saved since then does not
    // appear here.
    info["wantedPort"] = app.started.port;
    info["dataDir"] = app.data_dir.string();
    info["defaultDataDir"] = text_or_null(default_data);
    info["logDir"] = app.log_dir.string();
    info["settingsPath"] = app.settings_path.string();
    info["land"] = text_or_null(feed::land_description(app.api->feed));
    // Compared afresh on each call, so saving the earlier values back makes this false again.
    info["restart"] = needs_restart(app.started, saved);
    // Without a window the test stops at the null pointer and reports false.
    info["fullscreen"] = window && window->is_fullscreen();
    // Only when the start had something to say, so that a normal start answers as it always did.
    if (!app.warnings.empty()) info["warnings"] = app.warnings;
    return http::json_answer(info);
}

// The window's answer comes from its own thread; no runtime thread waits for it.
void on_window(AppState& app, Reply reply, std::move_only_function<Result<void>(MainWindow&)> action) {
    auto window = app.window.get();
    // With no window nothing would ever run the action, so the reply has to be sent here.
    if (!window) return reply(http::error_response(http::unavailable("no window")));
    // `action` can only be moved, so the lambda takes it over, and it is mutable because calling
    // `action` needs non-const access.
    window->post([reply = std::move(reply), action = std::move(action)](MainWindow& w) mutable {
        auto done = action(w);
        reply(done ? no_content() : http::error_response(http::internal_error(done.error())));
    });
}

// Runs inside the posted task, so the state is read just before it is changed, not when the
// request arrives.
Result<void> toggle_maximised(MainWindow& window) {
    return window.is_maximised() ? window.restore() : window.maximise();
}

}  // namespace

http::Router settings_router(std::shared_ptr<AppState> app) {
    http::Router router;
    router.add(Method::get, "/api/app", http::answer_now([app](const Request&) { return get_app(*app); }));
    router.add(Method::post, "/api/app/drag", [app](Request, Reply reply) {
        on_window(*app, std::move(reply), [](MainWindow& w) { return w.begin_drag(); });
    });
    router.add(Method::post, "/api/app/zoom",
               [app](Request, Reply reply) { on_window(*app, std::move(reply), toggle_maximised); });
    router.add(Method::post, "/api/app/language/{lang}", http::answer_now([](const Request&) { return no_content(); }));
    router.add(Method::get, "/api/settings", http::answer_now([app](const Request&) {
                   return http::json_answer(settings_serialize(saved_settings(*app)));
               }));
    router.add(Method::put, "/api/settings",
               http::answer_now([app](const Request& request) { return put_settings(*app, request); }));
    return router;
}

}  // namespace mrv::app
