#pragma once
// The pieces of a call to the running program that several tests write: its Host and JSON
// content-type lines, and an answer's body read as JSON.
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/http_client.hpp"

namespace mrv::app::test {

inline constexpr const char* kJson = "Content-Type: application/json";

inline std::string host(std::uint16_t port) { return fmt::format("Host: 127.0.0.1:{}", port); }

// The body as JSON, or a discarded value when it is not JSON.
inline nlohmann::json body_of(const test_support::Answer& answer) {
    return nlohmann::json::parse(answer.body, nullptr, false);
}

}  // namespace mrv::app::test
