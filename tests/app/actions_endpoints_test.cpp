// The page's native actions asked of the running program, headless: the menu, opening an address,
// saving and the alarm, with the system's opener replaced by a recorder (a desktop entry that
// writes down each address it is given).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "home_files.hpp"
#include "program_calls.hpp"
#include "program_process.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using nlohmann::json;
using test_support::Answer;
using test_support::Call;
using test_support::fetch;
using test_support::TempDir;

// The recorder: the default handler of https:, mailto: and folders in the home's own settings.
void install_recorder(const Home& home, const fs::path& record) {
    const fs::path script = home.root / "recorder.sh";
    // Appends one line per start, so recorders started close together add to the file and do not
    // replace it.
    write_bytes(script, fmt::format("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{}'\n", record.string()));
    // The desktop entry runs the script by its path, which needs the execute bit.
    fs::permissions(script, fs::perms::owner_all);
    // %u hands over a single address per start, which keeps one address to a line.
    write_bytes(home.data_home() / "applications" / "mrv-recorder.desktop",
                fmt::format("[Desktop Entry]\nType=Application\nName=Recorder\nExec={} %u\n"
                            "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n",
                            script.string()));
    const std::string defaults =
        "[Default Applications]\nx-scheme-handler/https=mrv-recorder.desktop\n"
        "x-scheme-handler/mailto=mrv-recorder.desktop\ninode/directory=mrv-recorder.desktop\n";
    // The defaults go in both the config and the data folder, since launchers differ in which of
    // the two they read.
    write_bytes(home.config_home() / "mimeapps.list", defaults);
    write_bytes(home.data_home() / "applications" / "mimeapps.list", defaults);
}

// The lines the recorder wrote, once there are `count` of them (or after a long while).
std::vector<std::string> recorded(const fs::path& record, std::size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 600; ++i) {
        // Each pass reads the file again from the start, so the lines of the pass before must go.
        // 600 passes of 50 ms make about 30 seconds; after that the short list is returned and the
        // caller's comparison fails with what did arrive.
        lines.clear();
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
}

// The memory the process holds in RAM, in KiB, from a line such as "VmRSS:   51200 kB": substr
// drops the six characters of the label, and stoul skips the blanks and stops before the unit. It
// is 0 when no such line can be read.
std::size_t resident_kib(pid_t pid) {
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
    }
    return 0;
}

// One running program with a home of its own. The folder is declared before the process, so it is
// removed only after the process object is gone.
struct Program {
    TempDir dir;
    Home home{dir.path()};
    fs::path record = dir.path() / "record.txt";
    std::unique_ptr<ProgramProcess> program;
    std::uint16_t port = 0;

    explicit Program(const std::map<std::string, std::string>& extra_env = {}) {
        // The recorder has to be in place before the program starts, so that no address can reach
        // the system's real handler.
        install_recorder(home, record);
        program = std::make_unique<ProgramProcess>(program_environment(home, extra_env));
        port = program->port().value_or(0);
        EXPECT_NE(port, 0) << program->err();
    }

    Answer call(const std::string& method, const std::string& path, std::optional<std::string> body = {},
                std::vector<std::string> headers = {}) const {
        // The port is known only once the program runs, so the Host header is added here to
        // whatever headers the caller gives.
        headers.push_back(fmt::format("Host: 127.0.0.1:{}", port));
        return fetch(port, Call{.method = method, .path = path, .headers = headers, .body = std::move(body)});
    }
    // Sends an empty body, which is not the same as passing no body at all.
    Answer post(const std::string& path) const { return call("POST", path, std::string()); }
    json app() const { return json::parse(call("GET", "/api/app").body); }
    // Its log, once it has ended.
    std::string stopped_log() {
        // The program answers nothing after this, so tests call it once their last request is
        // done.
        program->stop();
        return program->err();
    }
};

TEST(ActionsEndpoints, TheMenuRunsItsEntriesAndRefusesOthers) {
    Program p;
    // Ids are matched exactly: a capital letter or a trailing blank makes another name. The path
    // is decoded before the lookup, so help%20 is reported as "help " with its blank.
    for (const std::string& id : {std::string("Help"), std::string("help%20"), std::string("nope")}) {
        SCOPED_TRACE(id);
        const Answer answer = p.post("/api/app/menu/" + id);
        EXPECT_EQ(answer.status, 404);
        const std::string shown = id == "help%20" ? "help " : id;
        EXPECT_EQ(body_of(answer), json({{"error", "no menu entry " + shown}}));
    }
    const std::vector<std::string> ids{
        "help",     "beer",           "settings",   "downloads",   "acknowledgements", "export-routes",
        "reload",   "about",          "support",    "privacy",     "feedback",         "chrome-store",
        "copy-log", "report-problem", "log-folder", "data-folder", "check-updates"};
    // A 204 says only that the entry was taken. What it did is read further down, from the
    // recorder for addresses and folders and from the log for dialogs and page events.
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const Answer answer = p.post("/api/app/menu/" + id);
        EXPECT_EQ(answer.status, 204);
        EXPECT_EQ(answer.body, "");
    }
    EXPECT_EQ(p.call("GET", "/api/app/menu/help").status, 405);

    const json app = p.app();
    const std::string version = app["version"];
    // Blanks are written as %20 because this text goes into the subject and body of a mailto
    // address.
    const std::string who = fmt::format("Marovane%20{}%20on%20linux%20x86_64", version);
    // Seven of the entries hand an address to the opener: support, privacy, feedback,
    // chrome-store, report-problem, log-folder and data-folder.
    auto lines = recorded(p.record, 7);
    // The opener starts the recorder once per address, in any order. The program hands folders
    // over as file: addresses; the system's launcher passes a local one on as its path.
    std::vector<std::string> expected{
        "https://marovane.example/support",
        "https://marovane.example/privacy",
        "https://marovane.example/feedback",
        "https://marovane.example/extension",
        // Headless the clipboard refuses, so the mail says nothing of the log.
        fmt::format("mailto:support@marovane.example?subject=A%20problem%20with%20{0}&body=What%20happened%2C%20and%"
                    "20what%20you%20expected%3A%0A%0A%0A%0A{0}.%0A",
                    who),
        app["logDir"].get<std::string>(),
        app["dataDir"].get<std::string>(),
    };
    std::ranges::sort(lines);
    std::ranges::sort(expected);
    EXPECT_EQ(lines, expected);

    // Without a window, a script meant for the page is logged after "no window for", and a dialog
    // is logged with its title and text. The last line looked for is only a beginning, since the
    // reason after it depends on how the connection failed.
    const std::string log = p.stopped_log();
    for (const std::string& line : {
             std::string(
                 "no window for window.dispatchEvent(new CustomEvent('mrv:app', { detail: { open: 'help' } }))"),
             std::string("no window for window.dispatchEvent(new CustomEvent('mrv:app', { detail: { open: "
                         "'acknowledgements' } }))"),
             std::string("no window for window.dispatchEvent(new CustomEvent('mrv:app', { detail: { run: "
                         "'export-routes' } }))"),
             std::string("no window for location.reload()"),
             fmt::format("dialog \"Marovane\": Version {}\n\nWeather from NOAA", version),
             std::string("dialog \"Copy the log\": The clipboard refused the log: no display"),
             std::string("dialog \"Report a problem\": A mail to support@marovane.example opens in your mail app: say "
                         "what happened and what you expected. If no mail opens, write to that address from your "
                         "own mail."),
             // The check runs (here against the default address, which the closed proxy refuses) and
             // answers in its dialog.
             std::string("dialog \"Updates\" (warning): The update could not be checked: "),
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

TEST(ActionsEndpoints, OpensHttpsAddressesOnly) {
    Program p;
    for (const std::string url : {"http://x", "HTTPS://x", "javascript:alert(1)", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        const Answer answer = p.post("/api/app/open?url=" + url);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(body_of(answer), json({{"error", "only https:// addresses are opened"}}));
    }
    // A missing parameter is answered in plain text, whereas an address that is refused gets a
    // JSON error.
    const Answer missing = p.post("/api/app/open");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.header("content-type").value_or(""), "text/plain; charset=utf-8");
    EXPECT_EQ(p.post("/api/app/open?url=https%3A%2F%2Fexample.invalid%2F").status, 204);
    // The address arrives decoded. It is also the only line, so none of the refused ones above had
    // been recorded by then.
    EXPECT_EQ(recorded(p.record, 1), std::vector<std::string>{"https://example.invalid/"});
}

TEST(ActionsEndpoints, SavesOnlyABareNameAndHeadlessAsksNobody) {
    Program p;
    // Decoded, these are ../a.gpx, a\b, C:x, an empty name, two blanks and the two dot folders.
    // The backslash and the colon are refused on Linux too, where a file name could hold them.
    for (const std::string name : {"..%2Fa.gpx", "a%5Cb", "C%3Ax", "", "%20%20", ".", ".."}) {
        SCOPED_TRACE(name);
        const Answer answer = p.call("POST", "/api/app/save?name=" + name, "content");
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(body_of(answer), json({{"error", "a file name, without folders"}}));
    }
    const Answer missing = p.call("POST", "/api/app/save", "content");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.header("content-type").value_or(""), "text/plain; charset=utf-8");
    // Over the common limit, from the page itself: read whole, and headless nobody answers.
    const Answer big = p.call("POST", "/api/app/save?name=%20route.gpx%20", std::string(3 << 20, 'x'),
                              {fmt::format("Origin: http://127.0.0.1:{}", p.port)});
    EXPECT_EQ(big.status, 200) << big.body;
    // A null means that no file was written, which is still a 200.
    EXPECT_EQ(body_of(big), json({{"saved", nullptr}}));
    EXPECT_EQ(p.call("GET", "/api/app/save").status, 405);
}

TEST(ActionsEndpoints, RingsAndSilencesTheAlarm) {
    Program p;
    struct Ring {
        std::string name;
        std::string content_type;
        std::string body;
        long status;
    };
    std::string two_byte_title;
    // Each é takes two bytes in UTF-8, so 100 of them make a title of exactly 200 bytes.
    for (int i = 0; i < 100; ++i) two_byte_title += "\xc3\xa9";
    // The title's limit counts bytes: 100 characters pass and 101 fail, because they come to 201
    // bytes. The statuses part the kinds of refusal: 415 for the content type, 413 for the size,
    // 422 for JSON that lacks a field, and 400 for text that is not JSON or is too long.
    const std::vector<Ring> rings{
        {"a title of 200 bytes", kJson, json({{"title", two_byte_title}, {"body", "b"}}).dump(), 204},
        {"a title of 201 bytes", kJson, json({{"title", two_byte_title + "a"}, {"body", "b"}}).dump(), 400},
        {"a body of 501 bytes", kJson, json({{"title", "t"}, {"body", std::string(501, 'b')}}).dump(), 400},
        {"without a notification", kJson, json({{"title", "t"}, {"body", "b"}, {"notify", false}}).dump(), 204},
        {"another content type", "Content-Type: text/plain", json({{"title", "t"}, {"body", "b"}}).dump(), 415},
        {"not JSON", kJson, "{", 400},
        {"no title", kJson, json({{"body", "b"}}).dump(), 422},
        {"over the body limit", kJson, std::string(3 << 20, ' '), 413},
    };
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.name);
        const Answer answer = p.call("POST", "/api/app/alarm", r.body, {r.content_type});
        EXPECT_EQ(answer.status, r.status) << answer.body;
        // Accepted alarms and texts over their limit are answered with an empty body. The other
        // refusals may carry a message, which is not compared.
        if (r.status == 204 || r.name.starts_with("a title") || r.name.starts_with("a body")) {
            EXPECT_EQ(answer.body, "");
        }
    }
    EXPECT_EQ(p.call("DELETE", "/api/app/alarm").status, 204);
    EXPECT_EQ(p.call("PUT", "/api/app/alarm", "{}", {kJson}).status, 405);
    const std::string log = p.stopped_log();
    EXPECT_NE(log.find("an alarm rings title=" + two_byte_title), std::string::npos) << log;
    // The one accepted alarm with this title is the one sent with notify false, so turning the
    // notification off does not stop the ringing or its log line.
    EXPECT_NE(log.find("an alarm rings title=t"), std::string::npos) << log;
}

// A foreign page can make the program hold no large body: its save is refused, with the program's
// memory grown by far less than the body.
TEST(ActionsEndpoints, AForeignPageIsRefusedAndItsLargeBodyNotHeld) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed blocks aside (256 MB by default) instead of reusing them,
    // so the read buffers of a refused body would count as held memory.
    Program p(std::map<std::string, std::string>{{"ASAN_OPTIONS", "quarantine_size_mb=0"}});
#else
    Program p;
#endif
    const std::string foreign = "Origin: https://example.com";
    EXPECT_EQ(p.call("POST", "/api/app/menu/copy-log", std::string(), {foreign}).status, 403);
    // Measured after a first request, so the memory needed to start answering at all is not
    // counted as growth.
    const std::size_t before = resident_kib(p.program->pid());
    // 100 MiB, six times the 16 MiB of growth allowed below, so a program that kept the body would
    // fail clearly.
    const Answer answer = p.call("POST", "/api/app/save?name=a.gpx", std::string(100 << 20, 'x'), {foreign});
    const std::size_t after = resident_kib(p.program->pid());
    // Either refusal will do, for the foreign origin or for the size; what matters is that the
    // body is not kept.
    EXPECT_TRUE(answer.status == 403 || answer.status == 413) << answer.status;
    EXPECT_LT(after, before + 16 * 1024) << "before " << before << " KiB, after " << after << " KiB";
    // Nor does a body of many tiny chunks grow anything per chunk.
    std::string chunked = fmt::format(
        "POST /api/app/save?name=a.gpx HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n{}\r\nTransfer-Encoding: chunked\r\n"
        "Connection: close\r\n\r\n",
        p.port, foreign);
    // Each chunk takes six bytes to carry one, so 24 MB are sent for 4 MB of content. With 16 MiB
    // allowed for 4 million chunks, keeping even five bytes for each would go over.
    for (int i = 0; i < 4'000'000; ++i) chunked += "1\r\nx\r\n";
    // A chunk of size zero ends the body.
    chunked += "0\r\n\r\n";
    const std::string refused = test_support::raw_exchange(p.port, chunked);
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 403")) << refused.substr(0, 200);
    // Compared with the same first measurement, so the growth from both large requests together
    // has to stay within the limit.
    EXPECT_LT(resident_kib(p.program->pid()), before + 16 * 1024);
    const std::string log = p.stopped_log();
    // When copy-log runs headless it logs this dialog, as the menu test shows, so its absence
    // proves that the refused call at the top did nothing.
    EXPECT_EQ(log.find("dialog \"Copy the log\""), std::string::npos) << log;
}

}  // namespace
}  // namespace mrv::app::test
