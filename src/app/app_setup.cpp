#include "app/app_setup.hpp"

#include <string>
#include <utility>
#include <vector>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "app/actions_router.hpp"
#include "app/api_port.hpp"
#include "app/app_api_config.hpp"
#include "app/app_identity.hpp"
#include "app/data_folder.hpp"
#include "app/file_writing.hpp"
#include "app/folders.hpp"
#include "app/install.hpp"
#include "app/settings_router.hpp"
#include "app/setup_logging.hpp"
#include "app/update_check.hpp"
#include "app/update_router.hpp"
#include "app/updates.hpp"
#include "app/window/gtk_main_window.hpp"
#include "base/fatal.hpp"
#include "base/log.hpp"
#include "feed/fetch_loop.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> app_log() { return logger("mrv_app_lib"); }

// Starts what runs beside the API: the daily race-list task (when the race list has an
// address), the land index task and, when fetching is on, the fetch loop's thread with the
// configuration build_state gave (none when fetching is off).
Result<void> start_background_tasks(Runtime& /*runtime*/, const std::shared_ptr<api::ApiState>& state,
                                    const std::optional<feed::FetchLoopConfig>& fetch_loop) {
    return feed::start_fetch_loop(api::feed_of(state), fetch_loop);
}

// The web view's own data (local storage, IndexedDB: the user's routes) stays in the default data
// folder, so that it survives a moved `dataDir`.
std::filesystem::path webview_dir() {
    auto dir = default_data_dir();
    return dir ? *dir / "webview" : std::filesystem::path();
}

// The settings as read, written back in their normal form. A file that cannot be rewritten
// (a read-only folder, an immutable file) leaves the program running on what it read.
Result<Settings> load_settings(const fs::path& path, std::vector<std::string>& warnings) {
    auto settings = settings_read(path);
    if (!settings) return settings;
    if (auto saved = settings_save(*settings, path); !saved) {
        warnings.push_back(
            fmt::format("the settings file cannot be written, so changes to the settings will not be "
                        "kept: {}",
                        saved.error().chain()));
        app_log()->warn("{}", warnings.back());
    }
    return settings;
}

// The data folder the settings name, or the default one when that cannot be used, so that a
// folder gone (an unplugged disk, a typing error) never keeps the program from starting.
Result<fs::path> data_folder(const Settings& settings, std::vector<std::string>& warnings) {
    auto fallback = default_data_dir();
    if (settings.data_dir) {
        auto usable = prepare_data_folder(*settings.data_dir);
        if (usable) return fs::path(*settings.data_dir);
        warnings.push_back(fmt::format("{}: the data is kept in {} until the settings name a folder that can be used",
                                       usable.error().chain(), fallback ? fallback->string() : std::string("?")));
        app_log()->warn("{}", warnings.back());
    }
    if (!fallback) return fail(std::move(fallback.error()));
    if (auto made = create_folder(*fallback); !made) return fail(std::move(made.error()));
    return *fallback;
}

}  // namespace

std::string report_start_failure(const Error& error) {
    std::string text = fmt::format("{} cannot start: {}", kDisplayName, error.chain());
    app_log()->error("{}", text);
    if (!write_all(2, text + "\n")) fatal("writing the start-up failure to standard error");
    return text;
}

Result<Running> app_setup(Runtime& runtime, std::function<void()> window_closed) {
    set_app_version(built_version());
    auto config = config_dir();
    if (!config) return fail(std::move(config.error()));
    auto logs = log_dir();
    if (!logs) return fail(std::move(logs.error()));
    if (auto made = create_folder(*config); !made) return fail(std::move(made.error()));
    if (auto made = create_folder(*logs); !made) return fail(std::move(made.error()));
    if (auto logging = setup_logging(*logs); !logging) return fail(std::move(logging.error()));
    app_log()->info("{} {} starting", kDisplayName, app_version());

    const fs::path settings_path = *config / "settings.json";
    std::vector<std::string> warnings;
    auto settings = load_settings(settings_path, warnings);
    if (!settings) return fail(std::move(settings.error()));

    auto data = data_folder(*settings, warnings);
    if (!data) return fail(std::move(data.error()));

    auto installed = install_page_and_rules(*data);
    if (!installed) return fail(std::move(installed.error()));
    app_log()->info("directories data={} web={} rules={} log={}", data->string(), installed->web.string(),
                    installed->rules.string(), logs->string());

    api::ApiConfig api_config = api_config_from(*settings, *data, installed->rules);
    // Land from the first start: the program's own index stands in until the file host's is in.
    api_config.packaged_land = installed->land;
    auto built = api::build_state(api_config);
    if (!built) return fail(std::move(built.error()));

    auto bound = pick_api_port(runtime.context(), settings->port);
    if (!bound) return fail(std::move(bound.error()));

    if (auto started = start_background_tasks(runtime, built->state, built->fetch_loop); !started) {
        return fail(std::move(started.error()));
    }

    auto updates = updates_start(runtime.context(), UpdaterConfig{.data_dir = *data, .window_coming = has_display()},
                                 settings->update_channel, settings->update_url);

    auto app = std::make_shared<AppState>();
    app->started = *settings;
    app->settings_path = settings_path;
    app->data_dir = *data;
    app->log_dir = *logs;
    app->api = built->state;
    app->port = bound->port;
    app->settings = *settings;
    app->warnings = std::move(warnings);
    app->updates = updates;

    auto router = api::build_router(built->state, installed->web);
    if (!router) return fail(std::move(router.error()));
    router->merge(settings_router(app));
    router->merge(actions_router(app));
    router->merge(update_router(updates));
    bound->server->serve(std::make_shared<const http::Router>(std::move(*router)));
    app_log()->info("the API on http://127.0.0.1:{}", bound->port);

    if (has_display()) {
        auto window = open_main_window({.port = bound->port, .website_data = webview_dir(), .closed = window_closed});
        if (!window) return fail(std::move(window.error()).context("opening the window"));
        app->window.set(*window);
        attach_update_window(*updates, std::move(*window));
    }
    return Running{std::move(app), std::move(bound->server)};
}

}  // namespace mrv::app
