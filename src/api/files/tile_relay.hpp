#pragma once
// GET /tiles/{name}: the coast tile archives. One that lies in the data folder's map/ at the
// request is served from disk; otherwise the request is relayed to the file host's map/ with its
// byte range. A relayed answer is always application/octet-stream with nosniff, whatever the host
// says, so a host (or anyone on a plain-http path to it) cannot run script on the page's origin.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "feed/feed_state.hpp"
#include "http/router.hpp"

namespace mrv::api {

// An answer longer than kTileRelayHeldBytes, as the host declares it, is streamed to the client as
// it arrives; a shorter one is held whole, so that a break in it still answers 502. One whose host
// declares no length is held too (a cut stream of unknown length would look whole), up to
// kTileRelayMaxBytes and refused beyond.
inline constexpr std::size_t kTileRelayHeldBytes = 1u << 20;
inline constexpr std::size_t kTileRelayMaxBytes = 256u << 20;

// "coast.pmtiles" and "coast-gshhg.pmtiles", exactly.
bool is_tile_archive(std::string_view name);

// Answers with the archive of that name from the file host at `files_url`, asked with the request's
// Range when it is visible ASCII. Blocks until the host's answer is over.
void relay_tiles(const std::optional<std::string>& files_url, std::string_view name,
                 std::optional<std::string_view> range, http::Reply reply);

void add_tile_relay(http::Router& router, const std::shared_ptr<const feed::FeedState>& feed);

}  // namespace mrv::api
