/*
 * Turns the page's requests into desktop work and answers with an empty 204, a small JSON object
 * or an error. Menu entries, addresses and alarms are answered as soon as their handler returns,
 * while a save holds on to its Reply and answers after the dialog and the file write. The save
 * dialog and notifications go to the main context and window changes are posted to the window, so
 * no handler waits for them. The routes share one AppState.
 */
#include "app/actions_router.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/desktop.hpp"
#include "app/menu_actions.hpp"
#include "app/saving.hpp"
#include "app/window/main_context.hpp"
#include "base/log.hpp"
#include "http/api_error.hpp"
#include "http/blocking_pool.hpp"
#include "http/body_gate.hpp"
#include "http/request_reading.hpp"

namespace mrv::app {
namespace {

using http::Family;
using http::Method;
using http::Reply;
using http::Request;
using http::Response;

std::shared_ptr<spdlog::logger> actions_log() { return logger("mrv_app_lib::actions"); }

Response status_only(std::uint16_t status) {
    Response response;
    response.status = status;
    return response;
}

struct OpenQuery {
    std::string url;
};
struct SaveQuery {
    std::string name;
};
struct Alarm {
    std::string title;
    std::string body;
    bool notify = true;
};

// Built on the first call and shared by later ones. Other query keys are ignored, while a missing
// url makes query_or_answer return the error response that the handler passes on.
const json::Record<OpenQuery>& open_query_record() {
    static const auto record = json::Record<OpenQuery>("struct OpenQuery", json::UnknownKeys::ignore)
                                   .required("url", &OpenQuery::url, json::text());
    return record;
}

const json::Record<SaveQuery>& save_query_record() {
    static const auto record = json::Record<SaveQuery>("struct SaveQuery", json::UnknownKeys::ignore)
                                   .required("name", &SaveQuery::name, json::text());
    return record;
}

// A body with just title and body is complete: notify then becomes true, so the alarm also shows a
// desktop notification.
const json::Record<Alarm>& alarm_record() {
    static const auto record = json::Record<Alarm>("struct Alarm", json::UnknownKeys::ignore)
                                   .required("title", &Alarm::title, json::text())
                                   .required("body", &Alarm::body, json::text())
                                   .defaulted("notify", &Alarm::notify, json::boolean(), true);
    return record;
}

// A missing id is looked up as empty text, so it takes the same path as an unknown one:
// menu_action returns false and the answer is not found.
Response menu(AppState& app, const Request& request) {
    const std::string id(request.param("id").value_or(""));
    if (!menu_action(app, id)) return http::error_response(http::not_found(fmt::format("no menu entry {}", id)));
    return status_only(204);
}

Response open_address(const Request& request) {
    auto query = http::query_or_answer(request, open_query_record(), Family::plain_text);
    if (!query) return std::move(query.error());
    // Only web pages: another scheme could start any program the desktop knows.
    if (!query->url.starts_with("https://")) {
        return http::error_response(http::bad_request("only https:// addresses are opened"));
    }
    open_url(std::move(query->url));
    return status_only(204);
}

// A null "saved" means that nothing was written, because the dialog was cancelled or there is no
// window. That is a normal answer, not an error.
Response saved_answer(const std::optional<std::string>& path) {
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    reply["saved"] = path ? nlohmann::ordered_json(*path) : nlohmann::ordered_json(nullptr);
    return http::json_answer(reply);
}

// The dialog answered: the body goes to the place chosen, on the blocking pool.
void write_chosen(std::optional<std::string> location, std::string body, Reply reply) {
    if (!location) return reply(saved_answer(std::nullopt));
    // A dialog can hand back a place that is no local file. There is no path to write to then, so
    // the request ends with a 500 that names the place.
    auto path = local_path(*location);
    if (!path) {
        return reply(http::error_response(http::ApiError{fmt::format("the path chosen: {}", *location), 500}));
    }
    // The job owns the path, the body and the reply, because this function has returned by the
    // time it runs. Each way through it replies exactly once.
    http::blocking_pool().post([path = std::move(*path), body = std::move(body), reply = std::move(reply)]() mutable {
        if (auto written = replace_file(path, body); !written) {
            return reply(http::error_response(
                http::ApiError{fmt::format("writing {}: {}", path.string(), written.error().chain()), 500}));
        }
        actions_log()->info("saved path={} bytes={}", path.string(), body.size());
        reply(saved_answer(path.string()));
    });
}

// The query, the size and the name are checked before the dialog opens, so the user is never asked
// about a save that would be refused anyway.
void save(AppState& app, Request request, Reply reply) {
    auto query = http::query_or_answer(request, save_query_record(), Family::plain_text);
    if (!query) return reply(std::move(query.error()));
    // A body of exactly the limit still passes; one byte more is refused.
    if (request.body.size() > http::kSaveBodyLimit) {
        return reply(http::refusal_answer(
            http::Refusal{http::RefusalKind::too_large, "Failed to buffer the request body: length limit exceeded"},
            Family::plain_text));
    }
    auto name = bare_file_name(query->name);
    if (!name) return reply(http::error_response(http::bad_request("a file name, without folders")));
    // Without a display there is nobody to ask: the dialog ends without an answer.
    if (!app.window.get()) return reply(saved_answer(std::nullopt));
    SaveQuestion question{*name, filter_extension(*name)};
    // The handler returns here with the request still open. Body and reply are moved from closure
    // to closure down to write_chosen, which is why both lambdas are mutable.
    run_on_main_context([question = std::move(question), body = std::move(request.body),
                         reply = std::move(reply)]() mutable {
        ask_save_location(std::move(question), [body = std::move(body),
                                                reply = std::move(reply)](std::optional<std::string> location) mutable {
            write_chosen(std::move(location), std::move(body), std::move(reply));
        });
    });
}

// True asks for attention and false takes it back. Without a window both do nothing, and the
// callers still answer 204.
void ask_attention(AppState& app, bool urgent) {
    auto window = app.window.get();
    if (!window) return;
    // Whether the window is active is read when the posted function runs, not when the request
    // came in.
    window->post([urgent](MainWindow& w) {
        // A window the user is looking at needs no attention.
        if (urgent && w.is_active()) return;
        if (auto done = w.set_urgent(urgent); !done)
            actions_log()->warn("the alarm's attention: {}", done.error().chain());
    });
}

Response ring(AppState& app, const Request& request) {
    auto alarm = http::body_or_answer(request, alarm_record(), Family::plain_text);
    if (!alarm) return std::move(alarm.error());
    // The limits count bytes, not characters: a title may hold 200 ASCII letters, but only 100
    // letters of two bytes each.
    if (alarm->title.size() > 200 || alarm->body.size() > 500) return status_only(400);
    if (alarm->notify) {
        // Title and body are copied, since the alarm is gone once this handler returns and the
        // title is still needed for the log line below.
        run_on_main_context([title = alarm->title, body = alarm->body] {
            if (auto shown = notify_desktop(title, body); !shown) {
                actions_log()->warn("the alarm's notification: {}", shown.error().chain());
            }
        });
    }
    // Not tied to notify: an alarm without a notification still asks for the window's attention.
    ask_attention(app, true);
    actions_log()->info("an alarm rings title={}", alarm->title);
    return status_only(204);
}

}  // namespace

http::Router actions_router(const std::shared_ptr<AppState>& app) {
    http::Router router;
    router.add(Method::post, "/api/app/menu/{id}",
               http::answer_now([app](const Request& request) { return menu(*app, request); }));
    router.add(Method::post, "/api/app/open", http::answer_now(open_address));
    // The one route without answer_now, because its reply comes after the handler has returned.
    router.add(Method::post, http::kSavePath,
               [app](Request request, Reply reply) { save(*app, std::move(request), std::move(reply)); });
    router.add(Method::post, "/api/app/alarm",
               http::answer_now([app](const Request& request) { return ring(*app, request); }));
    router.add(Method::del, "/api/app/alarm", http::answer_now([app](const Request&) {
                   ask_attention(*app, false);
                   return status_only(204);
               }));
    return router;
}

}  // namespace mrv::app
