/*
 * Turns the saved list file into the races that callers get. load_race_list sets up paths,
 * addresses and kept zones without reading the list; build_races reads it when its modification
 * time differs from the one last seen, and find_race goes through build_races. Legs are built in
 * parallel, then gathered and sorted on the calling thread. A file that fails leaves the earlier
 * races in place with the error noted. Kept zones are laid over a copy, so `races` stays as the
 * file gave it while `shared` is what is handed out.
 */
#include "feed/race_list.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/log.hpp"
#include "base/text_file.hpp"
#include "base/unicode_trim.hpp"
#include "feed/race_list_entry.hpp"
#include "fetch/race_list_file.hpp"
#include "fetch/url_text.hpp"

namespace mrv::feed {

namespace {

auto races_log() { return logger("mrv_api::races"); }

std::optional<std::string> copy_of_list(const std::optional<std::string>& files_url,
                                        const std::optional<std::string>& address) {
    // There is no copy without a file host, nor when it would be the list's own address, since a
    // second try there would only ask the same place again.
    if (!files_url || trim_unicode(*files_url).empty()) return std::nullopt;
    std::string copy = fetch::join_url(*files_url, "races/list.json");
    if (address && *address == copy) return std::nullopt;
    return copy;
}

KeptZonesMap read_kept_file(const std::filesystem::path& path) {
    auto bytes = read_text_file(path);
    // A file that cannot be read counts as no zones and passes without a log line; one that reads
    // but does not parse is logged.
    if (!bytes) return {};
    auto kept = read_kept_zones(*bytes);
    if (!kept) {
        races_log()->warn("{} does not read ({}): no zones kept", path.string(), kept.error().chain());
        return {};
    }
    return std::move(*kept);
}

struct Built {
    std::vector<boat::Race> races;
    std::vector<std::string> left_out;
};

// A leg that fails costs only itself and ends in `left_out`; an unreadable file or one that is not
// an array fails the whole build.
Result<Built> build_from_file(const std::filesystem::path& path, const boat::Rules& rules, Instant now) {
    auto bytes = read_text_file(path);
    if (!bytes) return fail(std::move(bytes.error()));
    auto elements = json::read_json(*bytes, json::list_of(json::any_value()));
    if (!elements) return fail(elements.error().to_error().context("the race list is not a JSON array"));

    // Counted before any leg is made, because a race's name depends on how many entries share it:
    // the rids "12_1" and "12_2" give "12" a count of 2. From then on the map is only read, so the
    // tasks can share it.
    std::map<std::string, std::size_t, std::less<>> counts;
    for (const auto& element : *elements) {
        if (auto rid = entry_rid(element)) ++counts[race_of_rid(*rid)];
    }
    Built built;
    // Each leg is read and checked on its own, and reading them is most of the build: they are
    // made on the pool, then taken in the list's order.
    std::vector<std::optional<EntryOutcome>> outcomes(elements->size());
    // The vector has its full size beforehand and each task writes only its own slot, so the tasks
    // need no lock.
    tbb::parallel_for(std::size_t{0}, elements->size(),
                      [&](std::size_t i) { outcomes[i] = race_of_entry((*elements)[i], counts, rules, now); });
    for (auto& made : outcomes) {
        if (!made) continue;
        if (made->failure) {
            built.left_out.push_back(std::move(*made->failure));
            continue;
        }
        if (!made->race) continue;
        // Notes of a race that is kept go into `left_out` too, so its size can exceed the number
        // of legs missing.
        for (auto& note : made->notes) built.left_out.push_back(std::move(note));
        built.races.push_back(std::move(*made->race));
    }
    // Races that start together are ordered by id, so their order does not hang on their place in
    // the file.
    std::stable_sort(built.races.begin(), built.races.end(), [](const boat::Race& a, const boat::Race& b) {
        if (a.start_time != b.start_time) return a.start_time < b.start_time;
        return a.id < b.id;
    });
    for (std::size_t i = 1; i < built.races.size(); ++i) {
        if (built.races[i].id == built.races[i - 1].id) {
            return fail("the race id {} twice in the list", built.races[i].id);
        }
    }
    return built;
}

}  // namespace

bool is_list_address(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://");
}

RaceList load_race_list(std::string_view source, const std::filesystem::path& data_dir,
                        const std::optional<std::string>& files_url) {
    RaceList list;
    if (is_list_address(source)) {
        list.address = std::string(source);
        list.list_path = fetch::race_list_path(data_dir);
    } else {
        // Any other source is a local path and leaves `address` empty, which also keeps the
        // download task from starting.
        list.list_path = std::filesystem::path(std::string(source));
    }
    list.zones_path = data_dir / "races" / "zones.json";
    list.copy_address = copy_of_list(files_url, list.address);
    list.state.kept = read_kept_file(list.zones_path);
    return list;
}

SharedRaces attach_kept_zones(const SharedRaces& races, const KeptZonesMap& kept) {
    const bool takes_kept = std::ranges::any_of(
        *races, [&kept](const boat::Race& race) { return race.zones.empty() && kept.contains(race.id); });
    // With nothing to take, the same list is returned and no race is copied. Otherwise the zones
    // go into a new list, since other holders may still be reading this one.
    if (!takes_kept) return races;
    auto out = std::make_shared<std::vector<boat::Race>>(*races);
    for (auto& race : *out) {
        if (!race.zones.empty()) continue;
        if (const auto found = kept.find(race.id); found != kept.end()) race.zones = found->second.zones;
    }
    return out;
}

SharedRaces build_races(RaceList& list, const boat::Rules& rules, Instant now) {
    // Held through the whole build, so callers that arrive meanwhile wait and then get the
    // finished races instead of building them again.
    const std::lock_guard held(*list.mutex);
    RaceListState& state = list.state;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(list.list_path, ec);
    // Without a readable modification time the last races are the answer, which is an empty list
    // before the first build.
    if (ec) return state.shared;
    if (state.read_at == modified) return state.shared;
    // Noted before the file is read: a list that fails is not parsed again at each question, only
    // once it changes, and one replaced during the read shows a different time at the next
    // question.
    state.read_at = modified;

    auto built = build_from_file(list.list_path, rules, now);
    if (!built) {
        const std::string text = built.error().chain();
        races_log()->warn("the race list {} does not read: {}; the races before stay", list.list_path.string(), text);
        state.build_error = text;
        return state.shared;
    }
    races_log()->info("races from {} races={} left_out={}", list.list_path.string(), built->races.size(),
                      built->left_out.size());
    state.races = std::make_shared<const std::vector<boat::Race>>(std::move(built->races));
    state.left_out = std::move(built->left_out);
    state.build_error.reset();
    state.shared = attach_kept_zones(state.races, state.kept);
    return state.shared;
}

std::optional<boat::Race> find_race(RaceList& list, const boat::Rules& rules, std::string_view id, Instant now) {
    // Holding the pointer keeps this list alive through the search even if another thread installs
    // a new one.
    const SharedRaces races = build_races(list, rules, now);
    for (const auto& race : *races) {
        if (race.id == id) return race;
    }
    return std::nullopt;
}

}  // namespace mrv::feed
