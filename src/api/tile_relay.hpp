#pragma once
// GET /tiles/{name}: the coast tile archives. One that lies in the data folder's map/ at the
// request is served from disk; otherwise the request is relayed to the file host's map/ with its
// byte range. A relayed answer is always application/octet-stream with nosniff, whatever the host
// says, so a host (or anyone on a plain-http path to it) cannot run script on the page's origin.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/api_state.hpp"
#include "api/router.hpp"

namespace mrv::api {

// A relayed answer is held in memory; a larger one is refused rather than exhausting memory.
inline constexpr std::size_t kTileRelayMaxBytes = 256u << 20;

// "coast.pmtiles" and "coast-gshhg.pmtiles", exactly.
bool is_tile_archive(std::string_view name);

// The answer for an archive of that name from the file host at `files_url`, with the request's
// Range when it is visible ASCII.
Response relay_tiles(const std::optional<std::string>& files_url, std::string_view name,
                     std::optional<std::string_view> range);

void add_tile_relay(Router& router, std::shared_ptr<ApiState> state);

}  // namespace mrv::api
