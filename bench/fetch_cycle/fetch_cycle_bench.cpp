// A full GFS cycle over the loopback file host: 209 leads at 0.25 degrees, wind and display
// fields (1 463 messages), fetched by run_units with 4 workers into a fresh data directory,
// against a plain libcurl multi loop asking the same ranges with the same concurrency and
// keeping nothing. The mirror tree is written once into the bench cache and kept.
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>

#include <curl/curl.h>

#include "base/allocator.hpp"
#include "fetch/archive.hpp"
#include "fetch/inventory.hpp"
#include "fetch/lead_list.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/plan.hpp"
#include "fetch/run_units.hpp"
#include "fetch/transfer_loop.hpp"
#include "file_host.hpp"
#include "mirror_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace mrv;
using namespace mrv::fetch;
using Clock = std::chrono::steady_clock;

// Shared by run_units and raw_fetch, so the two speeds are measured with the same number of
// transfers in flight.
constexpr std::size_t kWorkers = 4;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Lead 1 is written through ecCodes; every later lead is a hard link to its file with an
// inventory of its own, so the tree costs one lead of disk.
void ensure_tree(const fs::path& dir, Cycle cycle, const LeadList& leads) {
    // The marker is written last, so a tree left half built has none and is wiped and built again.
    // The test looks at neither the cycle nor the leads: after a change to either, the cached
    // directory has to be deleted by hand.
    if (fs::exists(dir / "complete")) return;
    fs::remove_all(dir);
    const auto grid = fixture_mirror::global_grid(0.25);
    if (auto w = fixture_mirror::write_mirror_tree(dir, gfs_model(), cycle, {0, 1}, grid); !w) {
        std::fprintf(stderr, "fetch_cycle: %s\n", w.error().chain().c_str());
        std::exit(1);
    }
    const FileKey one{&gfs_model(), "0p25", cycle, 1};
    const fs::path file_one = dir / gfs_model().file_path(one, "");
    const std::string idx_one = read_text(dir / *inventory_url(one));
    for (std::uint32_t lead : leads) {
        if (lead <= 1) continue;
        const FileKey key{&gfs_model(), "0p25", cycle, lead};
        // The link shares the bytes of lead 1, so its messages still say one hour; only the
        // inventory written below tells the leads apart. The call throws when the name exists
        // already, which the wipe above rules out.
        fs::create_hard_link(file_one, dir / gfs_model().file_path(key, ""));
        std::string idx;
        std::istringstream lines(idx_one);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find(":1 hour fcst:");
            // The pattern is 13 characters long, and its leading colon keeps it from matching
            // inside ":11 hour fcst:". For lead 120 the text becomes ":120 hour fcst:". The byte
            // offsets in the line stay right because the linked file has the same content.
            if (at != std::string::npos) line.replace(at, 13, ":" + std::to_string(lead) + " hour fcst:");
            idx += line + "\n";
        }
        write_text(dir / *inventory_url(key), idx);
    }
    write_text(dir / "complete", "");
}

struct Request {
    std::string url;
    std::string range;
};

// libcurl takes a return value other than the full size as a write error and ends the transfer, so
// the whole block is reported as consumed.
std::size_t discard(char*, std::size_t size, std::size_t n, void* counted) {
    *static_cast<std::uint64_t*>(counted) += size * n;
    return size * n;
}

// The same ranges, kWorkers in flight, bodies counted and dropped.
std::uint64_t raw_fetch(const std::vector<Request>& requests) {
    CURLM* multi = curl_multi_init();
    std::uint64_t bytes = 0;
    std::size_t next = 0;
    int running = 0;
    std::deque<CURL*> idle;
    // Gives the handle the next request and moves on by one, so a caller first checks that a
    // request is left. The handle must not be in the multi handle at that moment.
    auto start = [&](CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_URL, requests[next].url.c_str());
        curl_easy_setopt(easy, CURLOPT_RANGE, requests[next].range.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
        curl_multi_add_handle(multi, easy);
        ++next;
    };
    for (std::size_t i = 0; i < kWorkers && next < requests.size(); ++i) start(curl_easy_init());
    do {
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The handle is copied out first because removing it invalidates msg. The removal has
            // to come before start, which adds the same handle again with the next URL and range.
            CURL* easy = msg->easy_handle;
            curl_multi_remove_handle(multi, easy);
            if (next < requests.size()) {
                start(easy);
                // curl_multi_perform counted the running transfers before this one was added. If
                // it took the last request while the others had ended, running would be 0 and next
                // equal to the size, and the loop would stop with the transfer never made.
                running = 1;
            } else {
                curl_easy_cleanup(easy);
            }
        }
        if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } while (running || next < requests.size());
    curl_multi_cleanup(multi);
    return bytes;
}

}  // namespace

int main() {
    tune_allocator();  // as the program's start-up does
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    const Cycle cycle = *parse_cycle("2026091006");
    // 121 hourly leads from 0 to 120 and 88 three-hourly ones from 123 to 384 make the 209.
    const LeadList leads = *parse_leads("0-120/1,123-384/3");
    const fs::path cache = fs::path(MRV_BENCH_CACHE) / "fetch_cycle" / "mirror";
    ensure_tree(cache, cycle, leads);
    auto host = filehost::FileHost::start(cache);
    if (!host) {
        std::fprintf(stderr, "fetch_cycle: %s\n", host.error().chain().c_str());
        return 1;
    }
    std::vector<Variable> vars = *parse_variables({});
    for (const Variable& v : display_variables(gfs_model())) vars.push_back(v);

    // The ranges the engine asks, for the raw loop.
    std::vector<Request> requests;
    for (std::uint32_t lead : leads) {
        const FileKey key{&gfs_model(), "0p25", cycle, lead};
        const Inventory inv = *parse_idx(read_text(cache / *inventory_url(key)));
        for (const Variable& v : vars) {
            auto r = locate_message(inv, key, v.key);
            if (!r) continue;
            // Drops the six characters "bytes=": CURLOPT_RANGE takes the bare form, such as
            // "0-499", and writes the prefix itself.
            std::string range = range_header(*r).substr(6);
            requests.push_back({(*host)->address() + gfs_model().file_path(key, ""), range});
        }
    }

    double best_fetch_s = 1e30;
    double best_raw_s = 1e30;
    std::uint64_t fetched_bytes = 0;
    std::uint64_t raw_bytes = 0;
    std::uint64_t messages = 0;
    for (int round = 0; round < 2; ++round) {
        const fs::path data = fs::temp_directory_path() / "mrv-bench-fetch-cycle";
        // Each round starts with no data and no catalogue, so that the second one has every
        // message to fetch again.
        fs::remove_all(data);
        auto catalogue = *Catalogue::open(catalogue_path(data));
        auto plan = *new_plan(gfs_model(), "0p25", {cycle}, leads, vars);
        auto units = *units_to_fetch(plan, data, catalogue);
        auto client = *FetchClient::build({Mirror{"local", (*host)->address()}}, 3, std::chrono::seconds(120));
        // The plan, the units and the client are ready before the clock starts; the time covers
        // the transfer loop and run_units alone.
        const auto t0 = Clock::now();
        TransferLoop loop;
        auto step = loop.run(run_units(std::move(units.units), client, data, catalogue, kWorkers, {}));
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!step || step->failed != 0) {
            std::fprintf(stderr, "fetch_cycle: the engine failed\n");
            return 1;
        }
        best_fetch_s = std::min(best_fetch_s, s);
        fetched_bytes = step->bytes;
        messages = step->fetched;
        fs::remove_all(data);

        const auto r0 = Clock::now();
        raw_bytes = raw_fetch(requests);
        best_raw_s = std::min(best_raw_s, std::chrono::duration<double>(Clock::now() - r0).count());
    }
    // Bytes come from the last round and the time from the faster one, which fits because both
    // rounds ask for the same messages. One MB is 1e6 bytes: 900 000 000 bytes in 2 s give 450
    // MB/s.
    const double mb_s = static_cast<double>(fetched_bytes) / 1e6 / best_fetch_s;
    const double raw_mb_s = static_cast<double>(raw_bytes) / 1e6 / best_raw_s;
    std::printf("messages %llu, %.1f MB\n", static_cast<unsigned long long>(messages),
                static_cast<double>(fetched_bytes) / 1e6);
    std::printf("figure: fetch_cycle_s %.3f s\n", best_fetch_s);
    std::printf("figure: fetch_mb_s %.1f MB/s\n", mb_s);
    std::printf("figure: fetch_raw_mb_s %.1f MB/s\n", raw_mb_s);
    std::printf("figure: fetch_vs_raw_pct %.1f %%\n", 100.0 * mb_s / raw_mb_s);
    return 0;
}
