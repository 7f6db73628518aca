-- wrk script: each connection waits 20 ms before its next request, so each connection asks about
-- 50 requests a second (a little less, by the answers' own time); at the end the latency
-- percentiles are printed as figures named by the environment's MRV_FIGURE ("api_health" prints
-- api_health_p50_ms and api_health_p99_ms).
--
-- With MRV_LIVE set, every request asks the progress of the route under way of that name, as the
-- page asks: with the search it saw last and a `from` past every isochrone, so that only what is
-- new comes back. Without it, every request asks the URL given.
local pause_ms = 20
local figure = os.getenv("MRV_FIGURE") or "api"
local live = os.getenv("MRV_LIVE")

function delay()
  return pause_ms
end

if live then
  local search = nil

  function request()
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
end

function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  io.write(string.format("requests: %d in %.1f s (%.1f per second), errors: %d\n", summary.requests, seconds,
    summary.requests / seconds, summary.errors.status + summary.errors.connect + summary.errors.read +
    summary.errors.write + summary.errors.timeout))
  io.write(string.format("figure: %s_p50_ms %.3f ms\n", figure, latency:percentile(50) / 1000))
  io.write(string.format("figure: %s_p99_ms %.3f ms\n", figure, latency:percentile(99) / 1000))
end
