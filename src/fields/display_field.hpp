#pragma once
// Display fields: the values of one kind at one lead of a run, over the run's grid, in the
// kind's display unit, decoded from the catalogued messages (or the run's own pressure).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "fetch/model.hpp"
#include "fields/field_messages.hpp"
#include "wind/run.hpp"

namespace mrv::fields {

// Immutable once made, shared between the cache and the requests that read it.
struct DisplayField {
    std::vector<float> values;  // ni x nj of the run's grid, row-major, row 0 northernmost
};

using SharedField = std::shared_ptr<const DisplayField>;

// The field's value at a cell: bilinear in f32. Inline: a weather series reads it per point.
inline float value_at_cell(std::span<const float> values, std::uint32_t ni, const wind::GridCell& cell) {
    const auto at = [&](std::uint32_t r, std::uint32_t c) { return values[std::size_t(r) * ni + c]; };
    const float a = at(cell.row0, cell.col0), b = at(cell.row0, cell.col1);
    const float c = at(cell.row1, cell.col0), d = at(cell.row1, cell.col1);
    const float top = a + (b - a) * cell.fcol;
    const float bottom = c + (d - c) * cell.fcol;
    return top + (bottom - top) * cell.frow;
}

// The values of one message: zeros for a message that is not found; the decoded values,
// checked against the run's grid and times and multiplied by the model's scale otherwise.
Result<std::vector<float>> decode_field_message(const std::filesystem::path& data_dir, const wind::Run& run,
                                                const fetch::Model& model, FieldKind kind, const FieldMessage& message,
                                                std::string_view grib_name);

// The share of the precipitation between two leads that fell as snow; 0 where 0.01 mm or less fell.
std::vector<float> snow_share(std::span<const float> asnow_now, std::span<const float> asnow_before,
                              std::span<const float> apcp_now, std::span<const float> apcp_before);

// The field's values from the messages find_field_messages gave; none when one is missing or
// not provided, or for the pressure of a run without pressure.
Result<std::optional<std::vector<float>>> make_field(const std::filesystem::path& data_dir, const wind::Run& run,
                                                     const fetch::Model& model, std::size_t lead_index, FieldKind kind,
                                                     const FieldMessages& messages);

}  // namespace mrv::fields
