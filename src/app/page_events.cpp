/*
 * Builds small JavaScript texts and hands them to the main window for evaluation. The open, run
 * and update builders each shape a detail object and pass it through page_event_script, while
 * push_to_page takes a finished script from any source.
 */
#include "app/page_events.hpp"

#include <memory>
#include <utility>

#include "base/log.hpp"

namespace mrv::app {
namespace {

std::shared_ptr<spdlog::logger> page_events_log() { return logger("mrv_app_lib::actions"); }

}  // namespace

std::string page_event_script(std::string_view detail) {
    // Doubled braces are fmt's escape for literal ones, so only the single pair is filled: `{
    // open: 'help' }` gives `{ detail: { open: 'help' } }`.
    return fmt::format("window.dispatchEvent(new CustomEvent('mrv:app', {{ detail: {} }}))", detail);
}

std::string open_event_script(std::string_view id) { return page_event_script(fmt::format("{{ open: '{}' }}", id)); }

std::string run_event_script(std::string_view job) { return page_event_script(fmt::format("{{ run: '{}' }}", job)); }

std::string update_event_script(const nlohmann::ordered_json& status) {
    std::string text;
    try {
        text = status.dump();
    } catch (const nlohmann::json::exception&) {
        // A text that is not UTF-8 cannot be written as JSON.
        text = "null";
    }
    return page_event_script(fmt::format("{{ update: {} }}", text));
}

void push_to_page(const WindowSlot& slot, std::string script) {
    auto window = slot.get();
    if (!window) {
        page_events_log()->warn("no window for {}", script);
        return;
    }
    window->post([script = std::move(script)](MainWindow& w) {
        // The callback copies the script instead of taking it, because evaluate reads the same
        // text and the warning may be needed later.
        w.evaluate(script, [script](Result<std::string> done) {
            if (!done) page_events_log()->warn("the page did not take {}: {}", script, done.error().chain());
        });
    });
}

}  // namespace mrv::app
