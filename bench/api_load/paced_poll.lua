-- wrk script: as paced_health.lua, 20 ms between a connection's requests (about 200 a second on
-- four connections), alternating GET /api/health and the progress of the route under way named
-- by the environment's MRV_LIVE, asked as the page asks: with the search it saw last and a
-- `from` past every isochrone, so that only what is new comes back.
local pause_ms = 20
local live = os.getenv("MRV_LIVE") or "bench1"
local turn = 0
local search = nil

function delay()
  return pause_ms
end

function request()
  turn = turn + 1
  if turn % 2 == 1 then
    return wrk.format("GET", "/api/health")
  end
  local path = "/api/routing/" .. live
  if search then
    path = path .. "?search=" .. search .. "&from=1000000000"
  end
  return wrk.format("GET", path)
end

function response(status, headers, body)
  local s = body and string.match(body, '^{"search":(%d+)')
  if s then
    search = s
  end
end

function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  io.write(string.format("requests: %d in %.1f s (%.1f per second), errors: %d\n", summary.requests, seconds,
    summary.requests / seconds, summary.errors.status + summary.errors.connect + summary.errors.read +
    summary.errors.write + summary.errors.timeout))
  io.write(string.format("figure: api_poll_p50_ms %.3f ms\n", latency:percentile(50) / 1000))
  io.write(string.format("figure: api_poll_p99_ms %.3f ms\n", latency:percentile(99) / 1000))
end
