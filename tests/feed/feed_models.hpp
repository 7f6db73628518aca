#pragma once
// The download engine's models as the feed's tests name them.
#include <string_view>

#include "fetch/model.hpp"
#include "support/fetch_shorthand.hpp"

namespace mrv::api::test {

inline const fetch::Model& gfs() { return fetch::gfs_model(); }

using test_support::model;

}  // namespace mrv::api::test
