#pragma once
// A synthetic forecast run shaped like GFS at 0.25 degrees (209 leads: hourly to 120 h, then
// every 3 h to 384 h): trade winds, westerlies and calms by latitude, a standing high over each
// subtropical ocean and trains of lows moving east in the westerlies. Written once as GRIB2
// messages with a catalogue, then loaded the way the program loads a real run.
#include <chrono>
#include <filesystem>

#include "wind/run.hpp"

namespace mrv::bench {

inline const std::chrono::sys_seconds kSceneCycle = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10);

// Writes the messages and their catalogue under `dir` unless a previous run left them whole.
bool ensure_weather(const std::filesystem::path& dir);

// The run from the catalogue under `dir`, as the wind store loads it.
wind::SharedRun load_weather(const std::filesystem::path& dir);

}  // namespace mrv::bench
