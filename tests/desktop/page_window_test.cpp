// The real program on a virtual display, with the page it carries: a first start (a fresh settings
// file that has not welcomed the user) opens its window on the welcome card, whose Start button
// takes the keyboard and saves the welcome.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop/window_program.hpp"
#include "file_host.hpp"
#include "support/free_ports.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_fixture.hpp"

namespace mrv::app::test {
namespace {

using test_support::TempDir;

// The screenshots stay in the build folder, beside the page's other screenshots.
const std::filesystem::path kShots = MRV_SHOTS_DIR;

// Pixels of a screenshot within 2 % of a colour.
long colour_pixels(const std::string& shot, const char* colour) {
    const std::string count =
        trimmed(run(fmt::format("convert {} -fuzz 2% -fill black +opaque '{}' -fill white -opaque '{}' -format "
                                "'%[fx:round(mean*w*h)]' info:",
                                shot, colour, colour)));
    return count.empty() ? 0 : std::stol(count);
}

// Pixels of the page's accent fill (the dark theme's or the light one's, as the system prefers):
// the welcome card's Start button is the only large block of it; the mode chooser draws a focus
// ring of it, the stand-in page none.
long accent_pixels(const std::string& shot) {
    return std::max(colour_pixels(shot, "#4aa3ff"), colour_pixels(shot, "#1f6fd1"));
}

// The middle 500 × 400 pixels of a screenshot.
void centre_of(const std::string& shot, const std::string& out) {
    run(fmt::format("convert {} -gravity center -crop 500x400+0+0 +repage {}", shot, out));
}

// A filled button 32 px high across the card is more than 10 000 pixels; a focus ring around a
// mode card, under 2 000.
constexpr long kStartButton = 5'000;
// "Continue without", a filled button 32 px high, is more than 3 000; the error line's glyphs in
// their exact colour, some hundreds (both counted in the window's middle, where the card stands).
constexpr long kContinueButton = 2'500;
constexpr long kErrorLine = 100;

// Screenshots until one passes the check (or the program has ended): each try takes a second or so.
constexpr int kShotTries = 120;

TEST(DesktopPage, AFreshStartShowsTheWelcomeCard) {
    TempDir dir("mrv-desktop-page");
    const Home home{dir.path()};
    // The weather the card names: a fixture data folder.
    const auto fixture = dir.path() / "fixture";
    const std::string written = run(fmt::format("{} {} 2>&1 && echo fixture-written", MRV_FIXTURE, fixture.string()));
    ASSERT_NE(written.find("fixture-written"), std::string::npos) << written;
    const auto data_dir = fixture / "data";
    ASSERT_TRUE(std::filesystem::is_directory(data_dir));
    // A first start: nothing fetched, the file host and the updates on a closed loopback port.
    write_bytes(home.settings(),
                fmt::format(R"({{"port": {}, "fetch": false, "dataDir": "{}", "filesUrl": "http://127.0.0.1:9/", )"
                            R"("updateUrl": "http://127.0.0.1:9/latest.json", "welcomed": false}})",
                            test_support::free_ports(), data_dir.string()));
    // The request log shows the page's own calls.
    WindowProgram program(MRV_PROGRAM, home, window_environment(home, {{"SPDLOG_LEVEL", "info,mrv_api::http=debug"}}));
    ASSERT_TRUE(program.serving());

    // Inside the shell, the page asks for the application, then the settings, then the updates.
    const auto answered = [&](const std::string& call) {
        return program.err().find(fmt::format("answer {} status=200", call)) != std::string::npos;
    };
    EXPECT_TRUE(eventually([&] { return answered("method=GET path=/api/app/update"); })) << program.err();
    EXPECT_TRUE(answered("method=GET path=/api/app")) << program.err();
    EXPECT_TRUE(answered("method=GET path=/api/settings")) << program.err();
    const std::string log = program.err();
    EXPECT_LT(log.find("answer method=GET path=/api/app status="), log.find("request method=GET path=/api/settings"));

    // One window on view (GTK's hidden leader window carries the program's name too).
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows(/*visible_only=*/true)).empty(); }));
    ASSERT_EQ(windows.size(), 1u);
    const std::string window = windows.front();

    // The card is drawn a moment after the page has its answers.
    std::filesystem::create_directories(kShots);
    const std::string welcome = (kShots / "window-welcome.png").string();
    long filled = 0;
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, welcome);
            return (filled = accent_pixels(welcome)) > kStartButton;
        },
        kShotTries))
        << filled << " accent pixels in " << welcome;
    ASSERT_FALSE(program.ended()) << program.err();
    EXPECT_EQ(trimmed(run("identify -format '%w %h' " + welcome)), "1440 900");
    EXPECT_NE(read_bytes(home.settings()).find(R"("welcomed": false)"), std::string::npos);

    // Start has the focus: Return welcomes the user, which only the card's Start saves.
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Return", window));
    EXPECT_TRUE(eventually([&] { return answered("method=PUT path=/api/settings"); })) << program.err();
    EXPECT_TRUE(eventually([&] {
        return read_bytes(home.settings()).find(R"("welcomed": true)") != std::string::npos;
    })) << read_bytes(home.settings());
    // The card gives way to the mode chooser.
    const std::string started = (kShots / "window-started.png").string();
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, started);
            return (filled = accent_pixels(started)) < kStartButton;
        },
        kShotTries))
        << filled << " accent pixels in " << started;
    ASSERT_FALSE(program.ended()) << program.err();
    EXPECT_EQ(program.stop(), 0);
}

// The sea and the land of the map under the fixture's wind of 15 kt (its sinebow colour at 0.4
// opacity), in the palette of the theme the system prefers: the smaller of the two counts, so that
// both must be on the screen, and the wind over them.
long globe_pixels(const std::string& shot) {
    const long dark = std::min(colour_pixels(shot, "#1a596a"), colour_pixels(shot, "#266676"));
    const long light = std::min(colour_pixels(shot, "#6cb3c9"), colour_pixels(shot, "#89c6d0"));
    return std::max(dark, light);
}

// The globe at zoom 1.8 in a 1440 × 900 window: its sea and its land each cover far more than this.
constexpr long kGlobeArea = 20'000;

TEST(DesktopPage, PastTheModeChooserTheWindowShowsTheGlobe) {
    TempDir dir("mrv-desktop-globe");
    const Home home{dir.path()};
    const auto fixture = dir.path() / "fixture";
    const std::string written = run(fmt::format("{} {} 2>&1 && echo fixture-written", MRV_FIXTURE, fixture.string()));
    ASSERT_NE(written.find("fixture-written"), std::string::npos) << written;
    write_bytes(home.settings(),
                fmt::format(R"({{"port": 18708, "fetch": false, "dataDir": "{}", "filesUrl": "http://127.0.0.1:9/", )"
                            R"("updateUrl": "http://127.0.0.1:9/latest.json", "welcomed": true}})",
                            (fixture / "data").string()));
    WindowProgram program(MRV_PROGRAM, home, window_environment(home, {{"SPDLOG_LEVEL", "info,mrv_api::http=debug"}}));
    ASSERT_TRUE(program.serving());
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows(/*visible_only=*/true)).empty(); }));
    const std::string window = windows.front();

    // The mode chooser has the focus on its weather card: Return takes it.
    std::filesystem::create_directories(kShots);
    const std::string chooser = (kShots / "window-chooser.png").string();
    long filled = 0;
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, chooser);
            return (filled = accent_pixels(chooser)) > 0;
        },
        kShotTries))
        << "no focus ring in " << chooser;
    ASSERT_FALSE(program.ended()) << program.err();
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Return", window));

    // The page then loads its map and the wind over it: the globe's sea and land in the wind's colour.
    const std::string globe = (kShots / "window-globe.png").string();
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, globe);
            return (filled = globe_pixels(globe)) > kGlobeArea;
        },
        kShotTries))
        << filled << " pixels of sea or land in " << globe << "\n"
        << program.err();
    ASSERT_FALSE(program.ended()) << program.err();
    EXPECT_TRUE(eventually([&] {
        return program.err().find("path=/data/cities.json status=200") != std::string::npos;
    })) << program.err();
    // A few seconds on, the map has settled: this is the picture to look at.
    run("sleep 8");
    const std::string settled = (kShots / "window-globe-settled.png").string();
    window_shot(window, settled);
    EXPECT_GT(globe_pixels(settled), kGlobeArea) << settled;
    EXPECT_EQ(program.stop(), 0);
}

// Pixels that differ between two screenshots of one size.
long differing_pixels(const std::string& a, const std::string& b) {
    // `compare` prints the count on its error stream and exits 1 when the images differ.
    const std::string count = trimmed(run(fmt::format("compare -metric AE {} {} null: 2>&1 || true", a, b)));
    return count.empty() ? 0 : std::stol(count);
}

// Screenshots of the window until the mode chooser draws its focus ring (or the program ended).
bool chooser_shown(WindowProgram& program, const std::string& window, const std::string& shot) {
    std::filesystem::create_directories(kShots);
    return eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, shot);
            return accent_pixels(shot) > 0;
        },
        kShotTries);
}

// VR mode chosen at the mode chooser, then the key 3 opens the router tab: the page asks the
// boats list, and the panel covers part of the still globe.
TEST(DesktopPage, InVrModeTheRouterTabOpensInTheWindow) {
    TempDir dir("mrv-desktop-router");
    const Home home{dir.path()};
    ASSERT_TRUE(returning_player(MRV_FIXTURE, dir.path(), home, /*fetch=*/false));
    WindowProgram program(MRV_PROGRAM, home, window_environment(home, {{"SPDLOG_LEVEL", "info,mrv_api::http=debug"}}));
    ASSERT_TRUE(program.serving());
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows(/*visible_only=*/true)).empty(); }));
    const std::string window = windows.front();

    const std::string chooser = (kShots / "window-router-chooser.png").string();
    EXPECT_TRUE(chooser_shown(program, window, chooser)) << "no focus ring in " << chooser;
    ASSERT_FALSE(program.ended()) << program.err();
    // The focus moves from the weather card to the VR card.
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Right Return", window));
    EXPECT_TRUE(eventually([&] { return program.err().find("path=/api/boats status=200") != std::string::npos; }))
        << program.err();
    // VR mode opens the races dialog by itself (the test's race list cannot be fetched), which
    // dims the globe and holds the keys: Escape closes it whenever the globe is not seen plain.
    const std::string globe = (kShots / "window-router-globe.png").string();
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, globe);
            if (globe_pixels(globe) > kGlobeArea) return true;
            run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Escape", window));
            return false;
        },
        3 * kShotTries))
        << program.err();
    ASSERT_FALSE(program.ended()) << program.err();
    // The particles off (p), so that the map stands still between two screenshots.
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers p", window));
    // The trails fade over a few frames, later on a busy machine: the map is still once two
    // screenshots a second apart agree.
    const std::string still = (kShots / "window-router-still.png").string();
    long moving = 0;
    EXPECT_TRUE(eventually(
        [&] {
            window_shot(window, globe);
            run("sleep 1");
            window_shot(window, still);
            return (moving = differing_pixels(globe, still)) < 5'000;
        },
        kShotTries / 2))
        << moving << " pixels differ between " << globe << " and " << still;

    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers 3", window));
    const std::string tab = (kShots / "window-router-tab.png").string();
    long changed = 0;
    // The panel is hundreds of pixels wide and most of the window high.
    EXPECT_TRUE(eventually(
        [&] {
            window_shot(window, tab);
            return (changed = differing_pixels(globe, tab)) > 100'000;
        },
        kShotTries))
        << changed << " pixels changed between " << globe << " and " << tab;
    run("sleep 3");
    window_shot(window, tab);
    EXPECT_EQ(program.stop(), 0);
}

// A first start with fetching on and nothing reachable (every outside address goes to the rig's
// closed proxy): past the mode chooser the first-run card says what failed in the error colour,
// offers "Continue without" as the page's one filled button, and goes when it is pressed.
TEST(DesktopPage, AFirstStartWithoutTheNetworkShowsTheFirstRunCard) {
    TempDir dir("mrv-desktop-first-run");
    const Home home{dir.path()};
    ASSERT_TRUE(returning_player(MRV_FIXTURE, dir.path(), home, /*fetch=*/true, "--empty"));
    WindowProgram program(MRV_PROGRAM, home, window_environment(home, {{"SPDLOG_LEVEL", "info,mrv_api::http=debug"}}));
    ASSERT_TRUE(program.serving());
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows(/*visible_only=*/true)).empty(); }));
    const std::string window = windows.front();

    const std::string chooser = (kShots / "window-first-run-chooser.png").string();
    EXPECT_TRUE(chooser_shown(program, window, chooser)) << "no focus ring in " << chooser;
    ASSERT_FALSE(program.ended()) << program.err();
    // The weather card has the focus.
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Return", window));

    // The card once a download has failed: its error line and the filled "Continue without".
    const std::string card = (kShots / "window-first-run.png").string();
    // Only the window's middle, where the card stands: the toolbar has filled buttons of its own.
    const std::string centre = (dir.path() / "centre.png").string();
    long filled = 0, error = 0;
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, card);
            centre_of(card, centre);
            filled = accent_pixels(centre);
            error = colour_pixels(centre, "#ff6b6b");
            return filled > kContinueButton && error > kErrorLine;
        },
        3 * kShotTries))
        << filled << " accent and " << error << " error pixels in " << card << "\n"
        << program.err();
    ASSERT_FALSE(program.ended()) << program.err();
    EXPECT_NE(program.err().find("path=/api/fetch status=200"), std::string::npos) << program.err();

    // The card holds the focus; its one control takes Tab, and Return continues without the weather.
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Tab Return", window));
    const std::string gone = (kShots / "window-first-run-gone.png").string();
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, gone);
            centre_of(gone, centre);
            return (filled = accent_pixels(centre)) < kContinueButton;
        },
        kShotTries))
        << filled << " accent pixels in " << gone;
    EXPECT_EQ(program.stop(), 0);
}

// The update check's three statuses reach the real page, which shows the toolbar's badge.
TEST(DesktopPage, TheFirstUpdateCheckShowsTheBadge) {
    TempDir dir("mrv-desktop-update");
    const Home home{dir.path()};
    const auto tls = test_support::make_tls(dir.path() / "tls");
    auto host = filehost::FileHost::start(dir.path() / "site", {}, 0, std::nullopt,
                                          filehost::TlsFiles{tls.certificate, tls.key});
    ASSERT_TRUE(host) << host.error().chain();
    write_bytes(dir.path() / "site/app/latest.json",
                fmt::format(R"({{"version":"1.3.3","notes":"Faster routes","pub_date":"2026-12-14T09:00:00Z",)"
                            R"("platforms":{{"linux-x86_64":{{"url":"{}marovane-1.3.3.tar.gz","signature":"s"}}}}}})",
                            (*host)->address()));
    const auto fixture = dir.path() / "fixture";
    const std::string written = run(fmt::format("{} {} 2>&1 && echo fixture-written", MRV_FIXTURE, fixture.string()));
    ASSERT_NE(written.find("fixture-written"), std::string::npos) << written;
    write_bytes(home.settings(),
                fmt::format(R"({{"port": {}, "fetch": false, "dataDir": "{}", "filesUrl": "http://127.0.0.1:9/", )"
                            R"("updateUrl": "{}app/latest.json", "welcomed": true}})",
                            test_support::free_ports(), (fixture / "data").string(), (*host)->address()));
    WindowProgram program(MRV_PROGRAM, home, window_environment(home, {{"CURL_CA_BUNDLE", tls.ca.string()}}));
    ASSERT_TRUE(program.serving());
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows(/*visible_only=*/true)).empty(); }));
    const std::string window = windows.front();
    // Past the mode chooser, to the map and its toolbar.
    std::filesystem::create_directories(kShots);
    const std::string chooser = (kShots / "window-update-chooser.png").string();
    EXPECT_TRUE(eventually(
        [&] {
            if (program.ended()) return true;
            window_shot(window, chooser);
            return accent_pixels(chooser) > 0;
        },
        kShotTries));
    ASSERT_FALSE(program.ended()) << program.err();
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Return", window));

    EXPECT_TRUE(eventually([&] { return program.err().find("an update is out version=1.3.3") != std::string::npos; }))
        << program.err();
    // The page took every status it was sent.
    run("sleep 3");
    EXPECT_EQ(program.err().find("the page did not take"), std::string::npos) << program.err();
    EXPECT_EQ(program.err().find("no window for"), std::string::npos) << program.err();
    const std::string badge = (kShots / "window-update-badge.png").string();
    window_shot(window, badge);
    EXPECT_EQ(program.stop(), 0);
}

}  // namespace
}  // namespace mrv::app::test
