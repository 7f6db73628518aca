#pragma once
// Heavy handlers answer from the blocking pool: the work runs there and its result is the answer.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "http/api_error.hpp"
#include "http/http.hpp"

namespace mrv::http {

// Runs `work` on the blocking pool and answers with its result; a task that throws answers 500
// with `context` in front of its reason.
void answer_from_pool(Reply reply, std::string context, std::function<ApiResult<nlohmann::ordered_json>()> work);

// The same for work that writes its own response (headers, 304).
void respond_from_pool(Reply reply, std::string context, std::function<ApiResult<Response>()> work);

}  // namespace mrv::http
