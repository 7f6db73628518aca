#pragma once
// One forecast run in memory: the cycle, one grid, whole-hour leads, and per lead the wind in
// hundredths of a knot and the sea-level pressure in pascals above 100 000, all 16-bit.
// Built once, then shared read-only.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "wind/lat_lon_grid.hpp"
#include "wind/lead_scale.hpp"
#include "wind/lead_values.hpp"
#include "wind/sample_error.hpp"
#include "wind/utc_time.hpp"

namespace mrv::wind {

// The decoded fields of one lead (wind/lead_fields.hpp): only a run's builders read them.
struct LeadFields;

// Where a position falls in the grid.
struct GridCell {
    std::uint32_t row0 = 0, row1 = 0;  // at or north of the position, and the next row south
    std::uint32_t col0 = 0, col1 = 0;  // at or west of the position, and the next column east
    float fcol = 0;  // weight of col1
    float frow = 0;  // weight of row1
};

// The leads around a time.
struct LeadBracket {
    std::uint32_t i0 = 0, i1 = 0;
    float w = 0;  // weight of i1
};

struct WindSample {
    float u = 0, v = 0;  // m/s
    float speed = 0;  // of (u, v)
    float mean_speed = 0;  // the corners' speeds interpolated
    float direction = 0;  // where the wind comes from, [0, 360)
};

struct LeadSample {
    float u = 0, v = 0, mean_speed = 0;
};

struct WindUv {
    float u = 0, v = 0;
};

struct LeadIndex {
    bool found = false;
    std::size_t index = 0;  // the lead's, or where it would be inserted
};

// The corners of the last cell a reader sampled, at the two leads it read, as floats: positions
// read one after another close together (the candidates of one state) mostly fall in one cell
// and need not read and convert its values again. Values, not copies of the work: what is
// computed from them is computed as without the cache. One per reader; not shared by threads.
struct CellCorners {
    bool valid = false;
    std::uint32_t row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    std::uint32_t i0 = 0, i1 = 0;  // the leads read; i1 == i0 when one was
    float u0[4] = {}, v0[4] = {}, u1[4] = {}, v1[4] = {};  // 00, 01, 10, 11 at i0 and at i1
};

template <class T>
using SampleResult = std::expected<T, SampleError>;

struct Run {
    UtcTime cycle{};
    LatLonGrid grid;
    std::vector<std::uint32_t> leads;  // hours after the cycle, strictly increasing
    LeadValues u, v;  // lead x nj x ni, hundredths of a knot
    std::optional<LeadValues> msl;  // pascals - 100 000
    std::optional<std::vector<LeadScale>> scales;  // one per lead
    std::string model;

    // Builds a run from the decoded fields of its leads, in any order; each field's values
    // are released once stored.
    static Result<Run> from_fields(UtcTime cycle, std::vector<LeadFields> fields);

    // The run followed by further leads of the same cycle, sharing the values of both (nothing
    // is copied but the lead list). The first run is left as it is; a refusal of the cycle,
    // grid or leads leaves it untouched too.
    static Result<Run> append(const Run& run, const Run& added);

    // One line for log events.
    std::string describe() const;

    // Sampling; times are hours after the cycle, positions degrees.
    SampleResult<GridCell> locate(double lat, double lon) const;
    SampleResult<LeadBracket> bracket(double hours) const;
    SampleResult<LeadBracket> bracket_stepped(double hours, std::uint32_t step) const;
    LeadIndex lead_index(std::uint32_t lead) const;
    LeadSample sample_lead(std::size_t lead, const GridCell& cell) const;
    SampleResult<WindSample> sample(double lat, double lon, const LeadBracket& bracket) const;
    // As `sample` without the mean speed (left 0), which costs eight square roots: for the
    // router, which reads only direction and speed.
    SampleResult<WindSample> sample_wind(double lat, double lon, const LeadBracket& bracket) const;
    // The same, to the bit, reading the corners through `cache`.
    SampleResult<WindSample> sample_wind(double lat, double lon, const LeadBracket& bracket, CellCorners& cache) const;
    WindUv corners(std::size_t lead, const GridCell& cell) const;
    SampleResult<WindUv> sample_stepped(const GridCell& cell, double hours, std::uint32_t step) const;
    std::vector<float> u_field(std::size_t lead) const;
    std::vector<float> v_field(std::size_t lead) const;
    std::optional<std::vector<float>> msl_field(std::size_t lead) const;
    float msl_lead(std::size_t lead, const GridCell& cell) const;
    SampleResult<std::optional<float>> pressure_at(double lat, double lon, double hours) const;
};

using SharedRun = std::shared_ptr<const Run>;

// The shape of a run's lists: strictly increasing leads, as many values in each list as the
// leads have grid points, a grid of at least 2 x 1 points.
Result<void> check_shape(const LatLonGrid& grid, const std::vector<std::uint32_t>& leads, std::size_t u_size,
                         std::size_t v_size, std::optional<std::size_t> msl_size);

// The last check before a run exists; the run has no scales and the model "gfs".
Result<Run> check_leads(UtcTime cycle, LatLonGrid grid, std::vector<std::uint32_t> leads, std::vector<std::int16_t> u,
                        std::vector<std::int16_t> v, std::optional<std::vector<std::int16_t>> msl);
// The same check over values already cut into leads.
Result<Run> check_lead_values(UtcTime cycle, LatLonGrid grid, std::vector<std::uint32_t> leads, LeadValues u,
                              LeadValues v, std::optional<LeadValues> msl);

}  // namespace mrv::wind
