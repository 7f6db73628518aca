#pragma once
// The download engine's models as the feed's tests name them.
#include <string_view>

#include "fetch/model.hpp"

namespace mrv::api::test {

inline const fetch::Model& gfs() { return fetch::gfs_model(); }

inline const fetch::Model& model(std::string_view id) { return *fetch::model_by_id(id); }

}  // namespace mrv::api::test
