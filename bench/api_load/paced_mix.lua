-- wrk script: the page's light reads in turn (health, the runs, the wind under the pointer), each
-- connection waiting 20 ms before its next request, so four connections ask about 200 requests a
-- second; at the end the latency percentiles of the mix are printed as figures.
local pause_ms = 20
local paths = {"/api/health", "/api/runs", "/api/wind?lat=45&lon=-30"}
local next_path = 0

function request()
  next_path = next_path % #paths + 1
  return wrk.format("GET", paths[next_path])
end

function delay()
  return pause_ms
end

function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  io.write(string.format("requests: %d in %.1f s (%.1f per second), errors: %d\n", summary.requests, seconds,
    summary.requests / seconds, summary.errors.status + summary.errors.connect + summary.errors.read +
    summary.errors.write + summary.errors.timeout))
  io.write(string.format("figure: api_poll_p50_ms %.3f ms\n", latency:percentile(50) / 1000))
  io.write(string.format("figure: api_poll_p99_ms %.3f ms\n", latency:percentile(99) / 1000))
end
