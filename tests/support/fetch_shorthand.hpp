#pragma once
// What the suites that read runs write shortly: a model the download engine knows, by its id, and
// the leads from one hour to another by a step.
#include <cstdint>
#include <string_view>

#include "fetch/lead_list.hpp"
#include "fetch/model.hpp"

namespace mrv::test_support {

inline const fetch::Model& model(std::string_view id) { return *fetch::model_by_id(id); }

// The leads from `first` to `last` every `step` hours.
inline fetch::LeadList every(std::uint32_t first, std::uint32_t last, std::uint32_t step) {
    fetch::LeadList out;
    for (std::uint32_t h = first; h <= last; h += step) out.push_back(h);
    return out;
}

}  // namespace mrv::test_support
