/*
 * Chooses where a model's display field comes from, preferring a direct variable and falling back
 * to accumulations when the model lacks it. The variable_by_key results are dereferenced only
 * after model_offers has confirmed that the key is known.
 */
#include "fields/field_source.hpp"

#include <algorithm>

#include "base/ascii_case.hpp"

namespace mrv::fields {

bool model_offers(const fetch::Model& model, std::string_view key) {
    if (!fetch::variable_by_key(key)) return false;
    return std::ranges::any_of(model.variables,
                               [&](const fetch::ModelVariable& v) { return ascii_iequals(v.key, key); });
}

std::optional<FieldSource> field_source(FieldKind kind, const fetch::Model& model) {
    auto single = [&](std::string_view key) -> std::optional<FieldSource> {
        if (!model_offers(model, key)) return std::nullopt;
        return SingleSource{*fetch::variable_by_key(key)};
    };
    switch (kind) {
        case FieldKind::clouds: return single("tcdc");
        case FieldKind::rain:
            if (auto s = single("prate")) return s;
            if (model_offers(model, "apcp")) return AccumulatedSource{*fetch::variable_by_key("apcp")};
            return std::nullopt;
        case FieldKind::temp: return single("tmp2");
        case FieldKind::snow:
            if (auto s = single("csnow")) return s;
            // Both are required, since the share relates one to the other; a model with only one
            // of them has no snow source.
            if (model_offers(model, "asnow") && model_offers(model, "apcp")) {
                return SnowShareSource{*fetch::variable_by_key("asnow"), *fetch::variable_by_key("apcp")};
            }
            return std::nullopt;
        // Chosen without consulting the model's variable list, so a source here does not mean that
        // the run holds pressure.
        case FieldKind::pressure: return RunPressureSource{};
    }
    return std::nullopt;
}

}  // namespace mrv::fields
