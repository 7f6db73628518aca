#pragma once
// Where a display field is drawn from for one model: one message, an accumulation between two
// leads, the snow share of the precipitation, or the run's own pressure.
#include <optional>
#include <variant>

#include "fetch/model.hpp"
#include "fetch/variable.hpp"
#include "fields/field_kind.hpp"

namespace mrv::fields {

struct SingleSource {
    fetch::Variable variable;
};
struct AccumulatedSource {
    fetch::Variable apcp;
};
struct SnowShareSource {
    fetch::Variable asnow;
    fetch::Variable apcp;
};
struct RunPressureSource {};

using FieldSource = std::variant<SingleSource, AccumulatedSource, SnowShareSource, RunPressureSource>;

// Whether the key is a known variable that the model's list holds (ASCII case-insensitive).
bool model_offers(const fetch::Model& model, std::string_view key);

// The first source the model offers for the kind; none when it offers none.
std::optional<FieldSource> field_source(FieldKind kind, const fetch::Model& model);

}  // namespace mrv::fields
