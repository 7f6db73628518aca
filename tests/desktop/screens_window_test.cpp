// The page's screens in the real window on a virtual display: the desktop program with the page
// it carries and a line protocol on its standard input (the window probe built with the real
// page), driven as a player would, by the page's own controls, while the test reads the page's
// state through the probe and takes screenshots of the window.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop/window_program.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::Answer;
using test_support::Call;
using test_support::TempDir;

const std::filesystem::path kShots = MRV_SHOTS_DIR;

// Tries of a tenth of a second or more (each asks the page): on a loaded machine the page's map
// and a route take minutes in the window's software renderer.
constexpr int kMinute = 600;

constexpr std::string_view kReloaded = "loading the page again";

// The probe on the fixture's runs, the page seeded as a returning player in VR mode with the side
// panel open on the route tab.
class PageWindow {
public:
    // `fixture` holds the options of the fixture's writer ("--races").
    explicit PageWindow(const std::string& fixture_options = "") : home_{dir_.path()} {
        EXPECT_TRUE(returning_player(MRV_FIXTURE, dir_.path(), home_, /*fetch=*/false, fixture_options));
        // The user's Downloads folder, as the desktop's folder settings name it.
        write_bytes(home_.config_home() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        std::filesystem::create_directories(downloads());
        program_ = std::make_unique<WindowProgram>(
            MRV_PAGE_PROBE, home_, window_environment(home_, {{"SPDLOG_LEVEL", "info,mrv_api::http=debug"}}),
            /*talk=*/true);
    }

    [[nodiscard]] bool serving() const { return program_->serving(); }
    [[nodiscard]] std::uint16_t port() const { return program_->port(); }
    [[nodiscard]] std::string err() const { return program_->err(); }
    [[nodiscard]] std::filesystem::path downloads() const { return home_.home() / "Downloads"; }
    bool ended() { return program_->ended(); }
    // How many times the window has loaded the page again after its process ended.
    [[nodiscard]] int reloads() const { return count_of(err(), kReloaded); }
    std::optional<int> stop() { return program_->stop(); }

    // The value of a script run in the window's page ("value …" or "error …").
    std::string eval(const std::string& script) { return program_->command("eval " + script); }
    // Whether a script's value is true, asked until it is (or the program ended).
    bool becomes_true(const std::string& script, int tries = kMinute) {
        return eventually([&] { return ended() || eval(script) == "value true"; }, tries) && !ended();
    }

private:
    TempDir dir_{"mrv-desktop-screens"};
    Home home_;
    std::unique_ptr<WindowProgram> program_;
};

// The page's one button of that accessible name, clicked.
std::string click_button(const std::string& name) {
    return fmt::format(
        "(() => {{ const b = [...document.querySelectorAll('button')].find((x) => "
        "(x.getAttribute('aria-label') ?? x.textContent.trim()) === '{}'); if (!b) return false; b.click(); "
        "return true; }})()",
        name);
}

// The page's stored keys set as a returning player's, then the page loaded again at `hash`.
std::string seeded(const std::string& keys, const std::string& hash) {
    return fmt::format(
        "(() => {{ const seed = {{{}}}; for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v); "
        "location.hash = '{}'; location.reload(); return true; }})()",
        keys, hash);
}

// A route from 40N 40W through 41.5N 40W to 41.5N 37.5W over two days, as the route tab's own
// end-to-end check asks it: the fixture's west wind of 15 kt makes it gybe and change sail.
const std::string kRouteSeed = seeded(
    "'mrv.mode': 'vr', 'mrv.theme': 'dark', 'mrv.hud.open': '0', 'mrv.side.open': '1', "
    "'mrv.side.tab': 'route', 'mrv.race.none': '1'",
    "overlay=0&particles=0&c=-38,40,6&from=-40.0000,40.0000&via=-40.0000,41.5000&dest=-37.5000,41.5000&days=2");

// The map has drawn everything it was asked for.
constexpr const char* kMapIdle =
    "window.mrv?.map?.loaded() === true && window.mrv.map.areTilesLoaded() && !window.mrv.map.isMoving()";

// A route asked from the route button: its steps in the side panel's route tab, its line on the
// map, in the real window; then its GPX export opens the system's Save dialog, whose Return
// writes the file in the Downloads folder.
TEST(DesktopScreens, ARouteInTheRouteTabThenItsGpxSavedThroughTheDialog) {
    PageWindow page;
    ASSERT_TRUE(page.serving());
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows(/*visible_only=*/true)).empty(); }));
    const std::string window = windows.front();

    ASSERT_TRUE(page.becomes_true("document.readyState === 'complete' && !!document.querySelector('#root')"))
        << page.err();
    ASSERT_EQ(page.eval(kRouteSeed), "value true");
    // The software renderer's compositor can take the page's process down while the map draws;
    // the window then loads the page again, which asks no route by itself: it is asked again.
    const std::string rows = "document.querySelectorAll('.route-table .route-row').length > 10";
    bool routed = false;
    for (int ask = 0; ask < 3 && !routed && !page.ended(); ++ask) {
        const auto reloads = page.reloads();
        ASSERT_TRUE(page.becomes_true("window.mrv?.map?.loaded() === true", 4 * kMinute)) << page.err();
        ASSERT_TRUE(page.becomes_true(click_button("route"), kMinute)) << page.err();
        eventually([&] { return page.ended() || page.reloads() > reloads || page.eval(rows) == "value true"; },
                   4 * kMinute);
        routed = page.reloads() == reloads && page.eval(rows) == "value true";
    }
    ASSERT_TRUE(routed) << page.err();
    EXPECT_EQ(page.eval("document.querySelector('.route-facts')?.textContent.split(' · ').at(-1).startsWith('routed "
                        "in ')"),
              "value true");

    // The held route on the map: its line drawn, then the map settled for the screenshot.
    EXPECT_TRUE(page.becomes_true(
        "window.mrv.map.queryRenderedFeatures({layers: ['route']}).length > 0 && (" + std::string(kMapIdle) + ")",
        2 * kMinute))
        << page.err();
    std::filesystem::create_directories(kShots);
    const std::string tab = (kShots / "window-route-held.png").string();
    run("sleep 2");
    window_shot(window, tab);
    EXPECT_EQ(trimmed(run("identify -format '%w %h' " + tab)), "1440 900");

    // Every step as GPX: the page hands the file to the shell, which asks where to save it.
    ASSERT_EQ(page.eval("(() => { const s = document.querySelector('.route-export select'); if (!s) return false; "
                        "s.value = 'gpx'; s.dispatchEvent(new Event('change', {bubbles: true})); return true; })()"),
              "value true");
    std::string dialog;
    ASSERT_TRUE(eventually(
        [&] {
            const auto found = windows_named("^Save", /*visible_only=*/true);
            if (!found.empty()) dialog = found.front();
            return !dialog.empty() || page.ended();
        },
        kMinute))
        << page.err();
    ASSERT_FALSE(dialog.empty()) << page.err();
    run("sleep 1");  // drawn a moment after it is mapped
    window_shot(dialog, (kShots / "window-route-gpx-save.png").string());
    // Return takes the proposed name; a key sent before the dialog takes keys is lost, so again
    // every two seconds while it stays.
    EXPECT_TRUE(eventually(
        [&] {
            if (windows_named("^Save", /*visible_only=*/true).empty()) return true;
            run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Return 2>/dev/null", dialog));
            run("sleep 2");
            return false;
        },
        30));

    std::filesystem::path saved;
    EXPECT_TRUE(eventually([&] {
        for (const auto& entry : std::filesystem::directory_iterator(page.downloads())) {
            if (entry.path().extension() == ".gpx") saved = entry.path();
        }
        return !saved.empty() && page.err().find("saved path=" + saved.string()) != std::string::npos;
    })) << page.err();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(trimmed(run(fmt::format("xmllint --noout {} 2>&1 && echo well-formed", saved.string()))), "well-formed");
    // Every point of the route, whatever the table shows.
    const std::string points =
        page.eval("String(document.querySelector('.route-export select').title.match(/\\d+/)[0])");
    const std::string gpx = read_bytes(saved);
    std::size_t rtepts = 0;
    for (auto at = gpx.find("<rtept "); at != std::string::npos; at = gpx.find("<rtept ", at + 1)) ++rtepts;
    EXPECT_EQ(points, fmt::format("value {}", rtepts)) << saved;
    EXPECT_EQ(page.eval("document.querySelectorAll('.route-export-error').length === 0"), "value true");
    EXPECT_EQ(page.stop(), 0);
}

// A post of the browser extension's, from its own origin.
Answer extension_post(std::uint16_t port, const std::string& path, const std::string& body) {
    return test_support::fetch(
        port, Call{.method = "POST",
                   .path = path,
                   .headers = {fmt::format("Host: 127.0.0.1:{}", port), "Content-Type: application/json",
                               "Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop"},
                   .body = body});
}

// The game's boat sailing the Jib downwind with autosail off, as the extension posts it from a
// calculation a minute old: a wrong sail on the fixture's race.
std::string wrong_sail_boat() {
    const auto calc =
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - std::chrono::minutes(1));
    return fmt::format(
        R"({{"userId": "me", "name": "Skipper", "race": "779_1", "lat": 45.5, "lon": -27, "heading": 90, "speed": 12, )"
        R"("tws": 16, "twa": 150, "sail": 1, "autosail": false, "options": ["foil", "hull"], "stamina": 80, )"
        R"("calcTime": "{:%FT%TZ}", "source": "game"}})",
        calc);
}

// The page's own alarm in the real window: a wrong sail read from the game rings the chip and the
// red border, and, through the program, the desktop's notification and the window's urgency while
// another window has the focus.
TEST(DesktopScreens, AWrongSailRingsInTheWindowAndOnTheDesktop) {
    TempDir service_dir("mrv-notifications");
    const std::string record = (service_dir.path() / "notified.txt").string();
    const std::string service = trimmed(
        run(fmt::format("'{}/fake_notifications.py' '{}' >/dev/null 2>&1 & echo $!", MRV_DESKTOP_TESTS, record)));
    ASSERT_TRUE(eventually([] {
        return run("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                   "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications")
                   .find("boolean true") != std::string::npos;
    }));
    PageWindow page("--races");
    ASSERT_TRUE(page.serving());
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows(/*visible_only=*/true)).empty(); }));
    const std::string window = windows.front();

    ASSERT_TRUE(page.becomes_true("document.readyState === 'complete' && !!document.querySelector('#root')"))
        << page.err();
    ASSERT_EQ(page.eval(seeded("'mrv.mode': 'vr', 'mrv.theme': 'dark', 'mrv.hud.open': '1', 'mrv.hud.tab': 'router', "
                               "'mrv.race': '779_1'",
                               "overlay=0&particles=0&c=-27,45.5,6&dest=-15,45")),
              "value true");
    ASSERT_TRUE(page.becomes_true("window.mrv?.map?.loaded() === true && !!document.querySelector('.race-header')",
                                  4 * kMinute))
        << page.err();

    // Another window of the program's takes the focus: the alarm must draw the player back.
    const Answer menu =
        test_support::fetch(page.port(), Call{.method = "POST",
                                              .path = "/api/app/menu/copy-log",
                                              .headers = {fmt::format("Host: 127.0.0.1:{}", page.port())},
                                              .body = std::nullopt});
    ASSERT_EQ(menu.status, 204);
    std::vector<std::string> dialogs;
    ASSERT_TRUE(eventually([&] { return !(dialogs = windows_named("^Copy the log$", true)).empty(); }));
    run(fmt::format("xdotool windowactivate --sync {}", dialogs.front()));

    const Answer told = extension_post(page.port(), "/api/game/extension",
                                       R"({"version": "1.4.2", "gameOpen": true, "account": true, "boat": true})");
    ASSERT_EQ(told.status, 204) << told.body;
    const Answer posted = extension_post(page.port(), "/api/game/boat", wrong_sail_boat());
    ASSERT_EQ(posted.status, 200) << posted.body;
    // The page reads the boat again when it is shown.
    page.eval("document.dispatchEvent(new Event('visibilitychange')), true");
    ASSERT_TRUE(
        page.becomes_true("!!document.querySelector('.alarm-chip.ringing') && "
                          "!!document.querySelector('.app.alarm-ringing')",
                          2 * kMinute))
        << page.err();
    const std::string chip = page.eval("document.querySelector('.alarm-chip').textContent");
    EXPECT_TRUE(chip.starts_with("value \u26a0 Jib \u2212")) << chip;

    // The desktop's notification, titled as the chip names the sail, and the window's urgency.
    EXPECT_TRUE(eventually([&] { return read_bytes(record).starts_with("Wrong sail: Jib \u2212"); }))
        << read_bytes(record);
    EXPECT_TRUE(eventually([&] {
        return run("xprop -id " + window + " WM_HINTS").find("urgency") != std::string::npos;
    })) << run("xprop -id " + window + " WM_HINTS");

    // The chip and the red border in the window, once the dialog is closed and the page has drawn
    // the ringing (a loaded machine paints it a while after the page's state has it).
    EXPECT_TRUE(eventually(
        [&] {
            if (windows_named("^Copy the log$", true).empty()) return true;
            run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Return 2>/dev/null",
                            dialogs.front()));
            run("sleep 2");
            return false;
        },
        30));
    run(fmt::format("xdotool windowactivate --sync {} 2>/dev/null", window));
    std::filesystem::create_directories(kShots);
    const std::string shot = (kShots / "window-alarm.png").string();
    long border = 0;
    // A 4 px frame around 1440 × 900 is some 18 000 pixels.
    EXPECT_TRUE(eventually(
        [&] {
            window_shot(window, shot);
            const std::string count = trimmed(
                run(fmt::format("convert {} -fuzz 2% -fill black +opaque '#ff3030' -fill white -opaque '#ff3030' "
                                "-format '%[fx:round(mean*w*h)]' info:",
                                shot)));
            return (border = count.empty() ? 0 : std::stol(count)) > 10'000;
        },
        120))
        << border << " border pixels in " << shot;
    EXPECT_EQ(page.stop(), 0);
    run("kill " + service);
}

}  // namespace
}  // namespace mrv::app::test
