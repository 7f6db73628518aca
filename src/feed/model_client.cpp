/*
 * Picks a model's mirror list from its id and the configured overrides, then hands it to the
 * client builder, whose failure goes back to the caller unchanged.
 */
#include "feed/model_client.hpp"

#include <algorithm>
#include <chrono>

#include "base/ascii_case.hpp"
#include "fetch/mirror_overrides.hpp"

namespace mrv::feed {
namespace {

bool overridden(const fetch::MirrorOverrides& overrides, const fetch::Model& model) {
    return std::ranges::any_of(overrides, [&](const auto& entry) { return ascii_iequals(entry.first, model.id); });
}

}  // namespace

Result<fetch::FetchClient> build_model_client(const FetchLoopConfig& config, const fetch::Model& model) {
    // An override entry for GFS wins over the configured GFS mirrors; ids in the overrides match
    // without regard to ASCII case.
    std::vector<fetch::Mirror> mirrors =
        model.id == fetch::gfs_model().id && !overridden(config.mirror_overrides, model)
            ? config.gfs_mirrors
            : fetch::model_mirrors(model, config.mirror_overrides);
    return fetch::FetchClient::build(std::move(mirrors), 3, std::chrono::seconds(120));
}

}  // namespace mrv::feed
