#include "app/settings_put.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/app_api_config.hpp"
#include "app/data_folder.hpp"
#include "base/text_forms.hpp"
#include "feed/fetch_plan_update.hpp"
#include "fetch/model.hpp"
#include "http/api_error.hpp"
#include "http/game_origins.hpp"
#include "http/request_reading.hpp"

namespace mrv::app {
namespace {

using http::ApiError;
using http::ApiResult;

bool known_model(const std::string& id) { return fetch::model_by_id(id) != nullptr; }

// An id the program does not know is refused unless the saved settings already hold it: a hand
// edit or an older version's id must never block other changes.
std::optional<std::string> new_unknown_model(const Settings& saved, const Settings& wanted) {
    for (const std::string& id : wanted.models) {
        if (!known_model(id) && std::ranges::find(saved.models, id) == saved.models.end()) return id;
    }
    return std::nullopt;
}

bool plan_changes(const Settings& before, const Settings& after) {
    return before.models != after.models || before.forecast_days != after.forecast_days ||
           before.keep_days != after.keep_days;
}

// The parts of a change that a start could not use: a data folder that cannot hold the data, a
// game site that is no web origin. Checked only when they change, so that a folder or site saved
// before never blocks other changes.
std::optional<ApiError> unusable_change(const Settings& saved, const Settings& wanted) {
    if (wanted.data_dir && wanted.data_dir != saved.data_dir) {
        if (auto usable = prepare_data_folder(*wanted.data_dir); !usable) {
            return http::bad_request(usable.error().chain());
        }
    }
    for (const std::string& origin : wanted.game_origins) {
        if (!http::is_web_origin(origin) && std::ranges::find(saved.game_origins, origin) == saved.game_origins.end()) {
            return http::bad_request(fmt::format("gameOrigins: {} is not a site's origin, such as https://game.example",
                                                 quoted_literal(origin)));
        }
    }
    return std::nullopt;
}

struct Saved {
    Settings before;
    Settings after;
};

// Merges the body's keys over the saved settings, checks and saves the result, all under the
// settings lock so that accepted changes follow one another.
ApiResult<Saved> merge_and_save(AppState& app, const nlohmann::ordered_json& body) {
    auto held = app.settings_lock.lock();
    nlohmann::ordered_json merged = settings_serialize(app.settings);
    for (const auto& [key, value] : body.items()) merged[key] = value;

    auto read = settings_deserialize(merged);
    if (!read) return std::unexpected(http::bad_request("bad settings: " + read.error().chain()));
    Settings wanted = std::move(*read);
    settings_normalise(wanted);
    if (auto unknown = new_unknown_model(app.settings, wanted)) {
        return std::unexpected(http::bad_request("unknown model " + *unknown));
    }
    if (auto unusable = unusable_change(app.settings, wanted)) return std::unexpected(std::move(*unusable));
    if (auto saved = settings_save(wanted, app.settings_path); !saved) {
        return std::unexpected(http::internal_error(saved.error()));
    }
    Saved change{app.settings, wanted};
    app.settings = std::move(wanted);
    return change;
}

ApiResult<feed::SettingsApplied> apply_to_plan(AppState& app, const Saved& change) {
    if (!plan_changes(change.before, change.after) || change.after.fetch != app.started.fetch) return {};
    // Ids the program does not know stay in the file but never reach the plan, as at start.
    std::vector<std::string> models;
    std::ranges::copy_if(change.after.models, std::back_inserter(models), known_model);
    const char* leads = change.after.forecast_days < 11 ? kLeads10Days : kLeads16Days;
    auto applied = feed::update_fetch_plan(app.api->feed, models, leads, change.after.keep_days);
    if (!applied) return std::unexpected(http::internal_error(applied.error()));
    return std::move(*applied);
}

}  // namespace

http::Response put_settings(AppState& app, const http::Request& request) {
    auto body = http::read_body(request, json::any_value());
    if (!body) return http::refusal_answer(body.error(), http::Family::page);
    if (!body->is_object()) {
        return http::error_response(http::bad_request("the body must be a JSON object of settings"));
    }
    auto change = merge_and_save(app, *body);
    if (!change) return http::error_response(change.error());
    auto applied = apply_to_plan(app, *change);
    if (!applied) return http::error_response(applied.error());

    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    reply["settings"] = settings_serialize(change->after);
    reply["restart"] = needs_restart(app.started, change->after);
    reply["applied"] = feed::settings_applied_json(*applied);
    return http::json_answer(reply);
}

bool needs_restart(const Settings& started, const Settings& saved) {
    return started.port != saved.port || started.data_dir != saved.data_dir || started.keep_gfs != saved.keep_gfs ||
           started.fetch != saved.fetch || started.display_on_demand != saved.display_on_demand ||
           started.files_url != saved.files_url || started.update_channel != saved.update_channel ||
           started.update_url != saved.update_url || started.game_origins != saved.game_origins;
}

}  // namespace mrv::app
