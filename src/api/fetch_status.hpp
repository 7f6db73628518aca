#pragma once
// The fetch loop's status by status key (a model id, or "land"). Empty until the fetch loop
// reports its first pass.
#include <map>
#include <string>

namespace mrv::api {

struct ModelStatus {};

using FetchStatus = std::map<std::string, ModelStatus, std::less<>>;

}  // namespace mrv::api
