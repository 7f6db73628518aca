/*
 * Serves the race list and takes in zones posted for a race, keeping them in memory and in a file.
 * get_races copies what it needs from the shared state under list.mutex and builds the JSON from
 * that. post_zones holds list.posts for its whole read, check, write and store sequence, and takes
 * list.mutex inside it only for the short steps on the state. Code that needs both locks must take
 * them in that order.
 */
#include "api/files/race_routes.hpp"

#include <chrono>
#include <fstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/files/race_json.hpp"
#include "api/files/zones_post.hpp"
#include "base/ascii_case.hpp"
#include "base/log.hpp"
#include "base/text_forms.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

namespace {

using Json = nlohmann::ordered_json;

// None when the file is missing or its time cannot be read; the answer then says null.
std::optional<Instant> modified_time(const std::filesystem::path& path) {
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(modified));
}

Json optional_time(const std::optional<Instant>& t) { return t ? Json(rfc3339(*t)) : Json(nullptr); }

// Only the part before the first semicolon counts, so "application/json; charset=utf-8" passes.
// With no semicolon, find gives npos and substr takes the whole value.
bool is_json_type(std::optional<std::string_view> value) {
    if (!value) return false;
    std::string_view type = value->substr(0, value->find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    return ascii_iequals(type, "application/json");
}

// 18:30 on the 10th gives 00:00 on the 11th; exactly midnight gives the midnight after it.
Instant next_utc_day(Instant now) { return std::chrono::floor<std::chrono::days>(now) + std::chrono::days{1}; }

// A race's own zones win over kept ones, which are looked up only when the list gives none. The
// caller must hold list.mutex.
ZonesSource zones_source(const feed::RaceListState& list, const std::string& id) {
    for (const auto& race : *list.races) {
        if (race.id != id) continue;
        if (!race.zones.empty()) return {.from = "list", .updated = std::nullopt};
        break;
    }
    if (const auto kept = list.kept.find(id); kept != list.kept.end()) {
        return {.from = "game", .updated = kept->second.updated};
    }
    return {};
}

}  // namespace

// Sameness is tested before the day, so sending identical zones again is no error. The limit
// follows the UTC calendar day, not 24 hours: zones kept at 23:50 can be replaced at 00:05.
ZonesChange zones_change_check(const feed::KeptZones* kept, const std::vector<boat::RaceZone>& posted, Instant now) {
    if (!kept) return ZonesChange::take;
    if (feed::same_zones(kept->zones, posted)) return ZonesChange::same;
    if (std::chrono::floor<std::chrono::days>(kept->updated) == std::chrono::floor<std::chrono::days>(now)) {
        return ZonesChange::too_soon;
    }
    return ZonesChange::take;
}

Result<void> write_kept_zones(const std::filesystem::path& zones_path, std::string_view bytes) {
    std::error_code ec;
    // A bare file name has an empty parent, which create_directories would not accept, so the
    // current folder stands in.
    const std::filesystem::path folder = zones_path.has_parent_path() ? zones_path.parent_path() : ".";
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("creating {}: {}", folder.string(), ec.message());
    // The extension is replaced, not added: zones.json is written as zones.part. Being in the same
    // folder, it can be renamed over the old file, which stays whole if the writing fails.
    std::filesystem::path part = zones_path;
    part.replace_extension("part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed by hand so that an error in the last flush is seen by the test below, and before
        // the rename.
        out.close();
        if (!out) return fail("writing {}: the file could not be written", part.string());
    }
    std::filesystem::rename(part, zones_path, ec);
    if (ec) return fail("renaming {} to {}: {}", part.string(), zones_path.string(), ec.message());
    return {};
}

http::Response get_races(feed::FeedState& feed, const boat::Rules& rules) {
    feed::RaceList& list = feed.races;
    const Instant now = feed.clock.now();
    // This shared pointer keeps the races alive through the loop below, even if the list is
    // replaced meanwhile.
    const feed::SharedRaces races = feed::build_races(list, rules, now);
    std::optional<Instant> fetched;
    std::optional<std::string> error;
    std::vector<std::string> left_out;
    {
        const std::lock_guard held(*list.mutex);
        fetched = list.state.fetched;
        error = list.state.error();
        left_out = list.state.left_out;
    }
    Json answer = Json::object();
    answer["now"] = rfc3339(now);
    Json source = Json::object();
    source["source"] = list.address ? *list.address : list.list_path.string();
    source["saved"] = optional_time(modified_time(list.list_path));
    source["fetched"] = optional_time(fetched);
    source["error"] = error ? Json(*error) : Json(nullptr);
    source["leftOut"] = std::move(left_out);
    answer["list"] = std::move(source);
    Json out = Json::array();
    for (const auto& race : *races) {
        ZonesSource zones;
        {
            const std::lock_guard held(*list.mutex);
            zones = zones_source(list.state, race.id);
        }
        out.push_back(race_json(race, zones, rules, now));
    }
    answer["races"] = std::move(out);
    return http::json_answer(answer);
}

http::Response post_zones(feed::FeedState& feed, const boat::Rules& rules, std::string_view id,
                          const http::Request& request) {
    if (!is_json_type(request.headers.find("Content-Type"))) {
        return http::error_response(http::bad_request("the body is a leg's zones as application/json"));
    }
    if (request.body.size() > kZonesBodyLimit) {
        return http::error_response(
            http::bad_request(fmt::format("the body is over {} bytes, or did not arrive whole", kZonesBodyLimit)));
    }
    feed::RaceList& list = feed.races;
    (void)feed::build_races(list, rules, feed.clock.now());
    // Held until return, so two posts cannot start from the same kept map and the later one drop
    // the earlier one's zones.
    const std::lock_guard posting(*list.posts);
    // Read after waiting for the lock, so the day compared is the one on which this post gets its
    // turn.
    const Instant now = feed.clock.now();

    feed::KeptZonesMap kept;
    std::vector<boat::RaceZone> zones;
    ZonesChange change = ZonesChange::take;
    {
        const std::lock_guard held(*list.mutex);
        // Points into the shared list, so it is used only while list.mutex is held; that is why
        // the body is checked inside this block.
        const boat::Race* race = nullptr;
        for (const auto& r : *list.state.races) {
            if (r.id == id) race = &r;
        }
        if (!race) {
            return http::error_response(
                http::not_found(fmt::format("no race {} (GET /api/races lists them)", quoted_literal(id))));
        }
        auto checked = check_zones_post(request.body, *race);
        if (!checked) return http::error_response(http::bad_request(checked.error().chain()));
        zones = std::move(*checked);
        const auto entry = list.state.kept.find(id);
        change = zones_change_check(entry == list.state.kept.end() ? nullptr : &entry->second, zones, now);
        // A copy is edited and written to disk, so list.mutex is not held during the file write
        // and readers need not wait for it.
        kept = list.state.kept;
    }
    Json answer = Json::object();
    answer["race"] = std::string(id);
    answer["zones"] = zones.size();
    if (change == ZonesChange::same) {
        answer["updated"] = false;
        answer["why"] = "the same as those kept";
        return http::json_answer(answer);
    }
    if (change == ZonesChange::too_soon) {
        // "2026-09-11T00:00Z": the next day's start to the minute.
        const std::string from = rfc3339(next_utc_day(now)).substr(0, 16) + "Z";
        return http::error_response(
            http::ApiError{fmt::format("{}'s zones were changed today already: again from {}", id, from), 429});
    }
    // Taken now because the next line moves the zones away, and the log needs the number.
    const std::size_t count = zones.size();
    kept.insert_or_assign(std::string(id), feed::KeptZones{.updated = now, .zones = std::move(zones)});
    const std::string bytes = feed::write_kept_zones_text(kept);
    // The file comes before memory: if it cannot be written, the post answers 500 and the zones
    // being served stay as they were.
    if (auto written = write_kept_zones(list.zones_path, bytes); !written) {
        return http::error_response(http::ApiError{
            fmt::format("keeping the zones in {}: {}", list.zones_path.string(), written.error().chain()), 500});
    }
    {
        const std::lock_guard held(*list.mutex);
        list.state.kept = std::move(kept);
        // Joins the new zones to the races that are in the state now, which may have been replaced
        // since the check above.
        list.state.shared = feed::attach_kept_zones(list.state.races, list.state.kept);
        logger("mrv_api::races")->info("zones kept from a player's game race={} zones={}", id, count);
    }
    answer["updated"] = true;
    return http::json_answer(answer);
}

// The handlers hold the shared pointers, so the feed and the rules live as long as the routes do.
void add_race_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                     const std::shared_ptr<const boat::Rules>& rules) {
    router.add(http::Method::get, "/api/races",
               http::answer_now([feed, rules](const http::Request&) { return get_races(*feed, *rules); }));
    router.add(http::Method::post, "/api/races/{id}/zones",
               http::answer_now([feed, rules](const http::Request& request) {
                   return post_zones(*feed, *rules, request.param("id").value_or(""), request);
               }));
}

}  // namespace mrv::api
