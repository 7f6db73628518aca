-- wrk script for GET /api/runs: each connection waits 20 ms before its next request, so four
-- connections ask about 200 requests a second (a little less, by the answers' own time); at the end the latency
-- percentiles are printed as figures.
local pause_ms = 20

function delay()
  return pause_ms
end

function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  io.write(string.format("requests: %d in %.1f s (%.1f per second), errors: %d\n", summary.requests, seconds,
    summary.requests / seconds, summary.errors.status + summary.errors.connect + summary.errors.read +
    summary.errors.write + summary.errors.timeout))
  io.write(string.format("figure: api_runs_p50_ms %.3f ms\n", latency:percentile(50) / 1000))
  io.write(string.format("figure: api_runs_p99_ms %.3f ms\n", latency:percentile(99) / 1000))
end
