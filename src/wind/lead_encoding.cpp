/*
 * Checks that a decoded lead fits its run, then turns its float fields into 16-bit values in
 * places the caller provides. check_lead gives the lead in hours. encode_lead uses up the fields,
 * so their float values must be read before it.
 */
#include "wind/lead_encoding.hpp"

#include <limits>
#include <vector>

#include "wind/encode.hpp"

namespace mrv::wind {

// Swapping with an empty vector gives up the storage itself; clear() would keep the capacity.
void release_values(grib::GribField& f) { std::vector<float>().swap(f.values); }

Result<std::uint32_t> check_lead(UtcTime cycle, const LatLonGrid& grid, bool keep_msl, const LeadFields& e) {
    if (e.u.name != "UGRD" || e.v.name != "VGRD") {
        return fail("expected UGRD and VGRD, got {} and {}", e.u.name, e.v.name);
    }
    if (e.u.reference_time != cycle || e.v.reference_time != cycle) {
        const UtcTime differs = e.u.reference_time != cycle ? e.u.reference_time : e.v.reference_time;
        return fail("field reference time {} is not the cycle {}", utc_seconds_text(differs), utc_seconds_text(cycle));
    }
    if (e.u.lead != e.v.lead) {
        return fail("u and v leads differ: {} vs {}", iso_duration(e.u.lead), iso_duration(e.v.lead));
    }
    if (LatLonGrid::of(e.u) != grid || LatLonGrid::of(e.v) != grid) {
        return fail("all fields of a run must share the grid");
    }
    const std::int64_t seconds = e.u.lead.count();
    // 5400 s leaves 1800 and fails; 10800 s passes and returns 3.
    if (seconds < 0 || seconds % 3600 != 0) {
        return fail("lead {} is not a whole number of hours", iso_duration(e.u.lead));
    }
    if (seconds / 3600 > std::numeric_limits<std::uint32_t>::max()) {
        return fail("lead {} is longer than a run can hold", iso_duration(e.u.lead));
    }
    if (keep_msl && (!e.msl || LatLonGrid::of(*e.msl) != grid || e.msl->lead != e.u.lead)) {
        return fail("msl field does not match u and v");
    }
    return std::uint32_t(seconds / 3600);
}

LeadScale encode_lead(LeadFields& e, const LeadPlaces& to) {
    // Scales come from the floats, so both are taken before any release; u is then dropped before
    // v is encoded.
    const ComponentScale su = ComponentScale::of(e.u.values);
    const ComponentScale sv = ComponentScale::of(e.v.values);
    encode_knots(e.u.values, su, to.u);
    release_values(e.u);
    encode_knots(e.v.values, sv, to.v);
    release_values(e.v);
    // Without a place for pressure, any decoded pressure stays in `e` unreleased.
    if (!to.msl.empty() && e.msl) {
        encode_pressure(e.msl->values, to.msl);
        release_values(*e.msl);
    }
    return LeadScale::of(su, sv);
}

}  // namespace mrv::wind
