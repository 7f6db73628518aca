/*
 * Builds the health answer from two callbacks that are called again at each request, so the land
 * shown can change while the server runs.
 */
#include "api/health.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "http/api_error.hpp"

namespace mrv::api {

http::Response get_health(const LandDescription& land, const LandDescription& from) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["status"] = "ok";
    body["version"] = kApiVersion;
    // Calling an empty std::function throws, so each is tested first; an absent callback and one
    // that returns none both end as null.
    const std::optional<std::string> source = land ? land() : std::nullopt;
    body["land"] = source ? nlohmann::ordered_json(*source) : nlohmann::ordered_json(nullptr);
    const std::optional<std::string> origin = from ? from() : std::nullopt;
    body["landFrom"] = origin ? nlohmann::ordered_json(*origin) : nlohmann::ordered_json(nullptr);
    return http::json_answer(body);
}

void add_health_route(http::Router& router, LandDescription land, LandDescription from) {
    router.add(http::Method::get, "/api/health",
               http::answer_now([land = std::move(land), from = std::move(from)](const http::Request&) {
                   return get_health(land, from);
               }));
}

}  // namespace mrv::api
