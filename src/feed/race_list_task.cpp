/*
 * Keeps the saved race list fresh from a detached thread. Each try downloads from the address or
 * else from the copy, writes the bytes to a part file, renames it into place and records the
 * outcome under the list's mutex. After a failure it waits an hour and tries again, until it is
 * too late in the day. Downloading and saving run without the mutex, so questions about the races
 * do not wait for the network.
 */
#include "feed/race_list_task.hpp"

#include <fstream>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/log.hpp"
#include "fetch/race_list_download.hpp"
#include "fetch/race_list_file.hpp"

namespace mrv::feed {

namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr seconds kOneDay{86'400};
constexpr seconds kRetry{3'600};
// Measured from UTC midnight: a try that fails at or after this hour is the day's last.
constexpr std::chrono::hours kLastRetryHour{23};

auto race_task_log() { return logger("mrv_api::races"); }

// The list is replaced only once its new bytes are fully written, so a failed write leaves the old
// file as it was. The part file sits in the same folder, which lets a plain rename put it in
// place.
Result<void> save_list(const std::filesystem::path& data_dir, std::string_view bytes) {
    const std::filesystem::path target = fetch::race_list_path(data_dir);
    if (!target.has_parent_path()) return fail("no parent");
    const std::filesystem::path folder = target.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(Error(ec.message()).context("creating " + folder.string()));
    std::filesystem::path part = target;
    part.replace_extension("part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because buffered bytes may reach the disk only now, and a full
        // disk would show up here rather than at the write.
        out.close();
        if (!out) return fail(Error("the file could not be written").context("writing " + part.string()));
    }
    std::filesystem::rename(part, target, ec);
    if (ec) return fail(Error(ec.message()).context(fmt::format("renaming {} to {}", part.string(), target.string())));
    return {};
}

struct DownloadedList {
    std::string bytes;
    std::string from;
};

Result<DownloadedList> download_with_copy(const RaceList& list) {
    if (!list.address) return fail("no race list address");
    const std::string& address = *list.address;
    auto bytes = fetch::download_race_list(address);
    if (bytes) return DownloadedList{std::move(*bytes), address};
    if (!list.copy_address) return fail(std::move(bytes.error()));
    const std::string first = bytes.error().chain();
    race_task_log()->warn("the race list from {}: {}; the storage's copy", address, first);
    auto copy = fetch::download_race_list(*list.copy_address);
    // The first failure goes along as context, so the reported error tells of both addresses.
    if (!copy) return fail(std::move(copy.error()).context(first + "; and the copy"));
    return DownloadedList{std::move(*copy), *list.copy_address};
}

}  // namespace

nanoseconds next_race_list_fetch(Instant now) {
    // The target is the next day's even just after midnight: at 00:00:10 the wait is 86,420 s, at
    // 23:59:50 it is 40 s.
    const Instant next = std::chrono::floor<std::chrono::days>(now) + std::chrono::days{1} + seconds{30};
    const nanoseconds wait = next - now;
    return wait < nanoseconds::zero() ? nanoseconds{seconds{60}} : wait;
}

std::optional<nanoseconds> file_age(const std::filesystem::path& path, Instant now) {
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const Instant at = std::chrono::time_point_cast<nanoseconds>(std::chrono::file_clock::to_sys(modified));
    // A time ahead of the clock gives no age, and race_list_due then treats the list as due
    // instead of waiting for the clock to catch up.
    if (at > now) return std::nullopt;
    return now - at;
}

bool race_list_due(const std::filesystem::path& list_path, Instant now) {
    const auto age = file_age(list_path, now);
    // The comparison is strict: a list exactly 86,400 s old is not yet due.
    return !age || *age > kOneDay;
}

bool fetch_race_list(FeedState& state, const RaceListWait& wait) {
    RaceList& list = state.races;
    if (!list.address) return false;
    for (;;) {
        auto got = download_with_copy(list);
        Result<void> saved = got ? save_list(state.data_dir, got->bytes) : fail(got.error());
        {
            // Taken only to record the outcome. A failure leaves `fetched` alone, so it still
            // tells when the last good download came.
            const std::lock_guard held(*list.mutex);
            if (saved) {
                list.state.fetched = state.clock.now();
                list.state.download_error.reset();
            } else {
                list.state.download_error = saved.error().chain();
            }
        }
        if (saved) {
            race_task_log()->info("the race list fetched from {} kb={}", got->from, got->bytes.size() / 1000);
            return true;
        }
        race_task_log()->warn("the race list: {}; again in an hour", saved.error().chain());
        const Instant now = state.clock.now();
        // A failure at 22:30 waits and tries again at about 23:30; if that fails too the pass
        // ends, and the task's next one starts at 00:00:30.
        if (now - std::chrono::floor<std::chrono::days>(now) >= kLastRetryHour) return false;
        wait(kRetry);
    }
}

void start_race_list_task(std::shared_ptr<FeedState> state) {
    if (!state->races.address) return;
    // The thread owns a share of the state, which therefore outlives the caller and stays for as
    // long as the thread runs.
    std::thread([state = std::move(state)] {
        const RaceListWait sleep = [](nanoseconds d) { std::this_thread::sleep_for(d); };
        if (race_list_due(state->races.list_path, state->clock.now())) fetch_race_list(*state, sleep);
        for (;;) {
            sleep(next_race_list_fetch(state->clock.now()));
            // The result is not needed: success or failure, the loop goes on to the next day's
            // wait.
            fetch_race_list(*state, sleep);
        }
    }).detach();
}

}  // namespace mrv::feed
