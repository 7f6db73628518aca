#pragma once
// A run built lead by lead from several decoding threads at once. Each lead is encoded as soon
// as it is decoded, straight into its place in the run's lists, so that neither the decoded
// values of every lead nor a second copy of any lead exist while it loads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "base/named_lock.hpp"
#include "wind/lead_fields.hpp"
#include "wind/lead_values.hpp"
#include "wind/run.hpp"

namespace mrv::wind {

class RunBuilder {
public:
    // `leads`: how many leads the run will hold; `keep_msl`: whether every lead brings pressure
    // (when not, pressure is dropped from every lead).
    RunBuilder(UtcTime cycle, std::size_t leads, bool keep_msl);

    // Encodes the lead that goes in place `index` (ascending places hold ascending leads) and
    // releases its values. Safe to call from several threads for different places.
    Result<void> add(std::size_t index, LeadFields fields);

    // The run, once every place holds its lead.
    Result<Run> finish() &&;

private:
    // Sizes the lists for the grid of the first lead added; later leads must share it.
    Result<void> take_grid(const LatLonGrid& grid);

    UtcTime cycle_;
    std::size_t count_;
    bool keep_msl_;
    NamedMutex grid_lock_{"run grid lock"};  // guards grid_ and the sizing of the lists
    std::optional<LatLonGrid> grid_;
    std::vector<std::uint32_t> leads_;
    std::vector<LeadScale> scales_;
    // Sized, not zero-filled, by take_grid; each lead's places are written whole by add.
    LeadValues::Block u_, v_, msl_;
    std::size_t total_ = 0;  // values in each list
    std::vector<char> added_;
};

}  // namespace mrv::wind
