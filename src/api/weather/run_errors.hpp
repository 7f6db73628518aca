#pragma once
// The errors that several forecast handlers share: a cycle that is not loaded, no run at all,
// and a run that cannot be sampled where asked. A value present passes through unchanged.
#include <expected>
#include <optional>
#include <utility>

#include "base/time_forms.hpp"
#include "http/api_error.hpp"
#include "wind/sample_error.hpp"

namespace mrv::api {

// 404 "cycle 2026-09-10T18Z is not loaded" when the run is absent.
template <class T>
http::ApiResult<T> cycle_not_loaded(std::optional<T> run, Instant cycle) {
    if (run) return std::move(*run);
    return std::unexpected(http::not_found("cycle " + cycle_text(cycle) + " is not loaded"));
}

// 503 "no run is loaded" when the value is absent.
template <class T>
http::ApiResult<T> no_run_loaded(std::optional<T> value) {
    if (value) return std::move(*value);
    return std::unexpected(http::unavailable("no run is loaded"));
}

// 400 with the sampling error's own text.
template <class T>
http::ApiResult<T> bad_sample(std::expected<T, wind::SampleError> sample) {
    if (sample) return std::move(*sample);
    return std::unexpected(http::bad_request(sample.error().message()));
}

}  // namespace mrv::api
