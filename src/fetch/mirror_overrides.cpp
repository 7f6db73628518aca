/*
 * Replaces a model's mirrors with the first override whose id matches, adding the closing slash
 * that lets a file key follow the base directly.
 */
#include "fetch/mirror_overrides.hpp"

#include "base/ascii_case.hpp"

namespace mrv::fetch {

std::vector<Mirror> model_mirrors(const Model& model, const MirrorOverrides& overrides) {
    for (const auto& [id, base] : overrides) {
        if (!ascii_iequals(id, model.id)) continue;
        std::string b = base;
        if (!b.ends_with('/')) b.push_back('/');
        return {Mirror{"local", std::move(b)}};
    }
    return {model.mirrors.begin(), model.mirrors.end()};
}

}  // namespace mrv::fetch
