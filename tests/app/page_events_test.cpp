// The scripts the shell runs in the page, and what a push does without a window or when the web
// view refuses it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/page_events.hpp"
#include "base/log_capture.hpp"
#include "script_window.hpp"

namespace mrv::app {
namespace {

// Fixes the exact JavaScript handed to the page, and what the log says when a script cannot be
// delivered. The script builders are compared as plain strings. The two delivery tests send a
// script through push_to_page with a WindowSlot, once empty and once holding a window that refuses
// it. The push gives these tests no result to check, so they start capturing the log before it and
// look there.
TEST(PageEvents, ScriptTexts) {
    // The ordered kind keeps keys as they were added: state, version, notes. The default JSON
    // object would sort them and put notes first, which the expected script does not.
    nlohmann::ordered_json status = nlohmann::ordered_json::object();
    status["state"] = "available";
    status["version"] = "1.4.0";
    status["notes"] = "it's \"new\"";
    // These two bytes are not valid UTF-8, so nlohmann's dump throws on them by default. The
    // expected script carries null in place of the status.
    const nlohmann::ordered_json unwritable = {{"notes", std::string("\xff\xfe")}};
    struct Case {
        std::string name;
        std::string script;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"open help", open_event_script("help"),
         "window.dispatchEvent(new CustomEvent('mrv:app', { detail: { open: 'help' } }))"},
        {"open acknowledgements", open_event_script("acknowledgements"),
         "window.dispatchEvent(new CustomEvent('mrv:app', { detail: { open: 'acknowledgements' } }))"},
        {"an id put in as it is", open_event_script("it's"),
         "window.dispatchEvent(new CustomEvent('mrv:app', { detail: { open: 'it's' } }))"},
        {"run export-routes", run_event_script("export-routes"),
         "window.dispatchEvent(new CustomEvent('mrv:app', { detail: { run: 'export-routes' } }))"},
        {"an update status", update_event_script(status),
         R"(window.dispatchEvent(new CustomEvent('mrv:app', { detail: { update: {"state":"available","version":"1.4.0","notes":"it's \"new\""} } })))"},
        {"an update status that cannot be written", update_event_script(unwritable),
         "window.dispatchEvent(new CustomEvent('mrv:app', { detail: { update: null } }))"},
        {"reload", std::string(kReloadScript), "location.reload()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.script, c.expected);
    }
}

TEST(PageEvents, APushWithoutAWindowIsLostWithAWarning) {
    testing_support::LogCapture log;
    WindowSlot slot;
    push_to_page(slot, open_event_script("help"));
    const std::string text = log.text();
    EXPECT_NE(text.find("no window for window.dispatchEvent(new CustomEvent('mrv:app', { detail: { open: 'help' } }))"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("warn"), std::string::npos) << text;
}

TEST(PageEvents, ARefusedScriptIsLostWithAWarning) {
    testing_support::LogCapture log;
    // The text given here is the refusal that must come back at the end of the log line.
    auto window = std::make_shared<test_window::ScriptWindow>("the page is gone");
    WindowSlot slot;
    slot.set(window);
    push_to_page(slot, std::string(kReloadScript));
    // The refused script is still recorded, which shows that the push reached the window and was
    // not lost earlier, as it is with an empty slot.
    EXPECT_EQ(window->scripts(), std::vector<std::string>{"location.reload()"});
    EXPECT_NE(log.text().find("the page did not take location.reload(): the page is gone"), std::string::npos)
        << log.text();
}

}  // namespace
}  // namespace mrv::app
